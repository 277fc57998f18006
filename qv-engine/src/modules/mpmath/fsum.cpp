// fsum above 53 bits: one big-float accumulator with 64 guard bits.
#include <mpfr.h>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

// Adds the items in order at the working precision plus 64 bits and rounds once, at the end, to
// the working precision. Below high precision it returns nullopt before reading an item, and the
// first failed conversion ends the sum.
std::optional<PyResult<PyValue>> mp_fsum(std::span<const PyValue> items) {
  if (!mp_high_precision()) return std::nullopt;
  BigFloat acc(static_cast<mpfr_prec_t>(mp_precision() + 64));
  mpfr_set_zero(acc.get(), 1);
  for (const PyValue& item : items) {
    std::optional<BigFloat> x = value_to_bigfloat(item);
    if (!x) return PyResult<PyValue>(PyError::type("fsum of a non-number"));
    mpfr_add(acc.get(), acc.get(), x->get(), MPFR_RNDN);
  }
  return PyResult<PyValue>(bigfloat_to_value(bigfloat_round(acc, mp_precision())));
}

}  // namespace qv
