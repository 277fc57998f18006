#pragma once
// Helpers shared by the filter bodies: the direct-form difference equation,
// polynomial expansion and roots, the 12-digit rounding of designed
// coefficients, and small conveniences over the runtime's values.
//
// Every routine computes through the runtime's operators and returns the
// first error met, unchanged; none keeps state.
#include <cstdint>
#include <utility>
#include <vector>

#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/sort.h"
#include "qv_engine/runtime/value.h"

namespace sp::filters {

using namespace transform;

inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }

// Equal to the int 0 by value (0, 0.0, -0.0 and 0j all are).
inline bool is_zero(const PyValue& v) { return qv::value_eq(v, I(0)); }

// The items of a list the body built or validated itself.
inline const std::vector<PyValue>& items(const PyValue& list) { return list.seq().items; }

// y[n] = (sum of b[k] x[n-k] - sum of a[k] y[n-k], k >= 1) / a[0], each sample
// one exact sum, zero initial conditions; as many samples as x. Value
// "a[0] must not be 0" first of all.
PyResult<PyValue> difference_filter(const PyValue& b, const PyValue& a, const PyValue& x);

// Coefficients of the product of (1 - r x) over the roots, ascending powers,
// as Complex values; no roots give [1+0j].
PyResult<PyValue> poly_from_roots(const PyValue& roots);

// 0.0 below 1e-15 in magnitude, else x written with 12 significant digits
// and read back (never -0.0).
PyResult<PyValue> round_sig12(const PyValue& x);

// All complex roots of a polynomial given highest power first: the roots at
// zero, then closed forms up to degree 2, above that a simultaneous
// (Durand-Kerner) iteration with Newton polishing. Value "the polynomial is
// identically zero" when nothing but zeros is given.
PyResult<PyValue> polynomial_roots(const PyValue& coefficients);

// The real roots as floats ascending, then the complex roots by rounded real
// part, the positive imaginary part of a pair first.
PyResult<PyValue> order_roots(const PyValue& roots);

}  // namespace sp::filters
