#pragma once
// Small shared pieces of the expression code.
#include <cmath>

#include "qv_engine/engine/expr/expr_tree.h"

namespace qv::expr {

// Equal to zero and not NaN.
inline bool is_zero(double x) { return x == 0.0; }
inline double modulus(Complex z) { return std::hypot(z.re, z.im); }

// An evaluation failure carried to another result type.
template <class T, class U>
Result<T> pass_fail(const Result<U>& o) {
  return fail(o.error());
}

}  // namespace qv::expr
