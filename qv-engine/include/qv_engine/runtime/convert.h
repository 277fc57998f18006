#pragma once
// Numeric conversions between values and doubles, complex pairs, 64-bit
// integers, exact rationals and big floats.
#include <cstdint>
#include <optional>
#include <utility>

#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/value.h"

namespace qv {

PyResult<double> value_to_f64(const PyValue& v);
std::optional<Complex> value_to_complex(const PyValue& v);
PyResult<int64_t> value_to_i64(const PyValue& v);
std::optional<Rational> value_to_ratio(const PyValue& v);
// At max(working precision, 64) bits; an Mpf as it is.
std::optional<BigFloat> value_to_bigfloat(const PyValue& v);
PyResult<Rational> float_integer_ratio(double x);
// Nearest double by the runtime's own rounding (never mpfr_get_d).
double bigfloat_to_f64(const BigFloat& f);
// Unsupported "an integer beyond 64 bits" past 4194304 bits.
inline constexpr uint64_t kMaxIntResultBits = 4194304;
PyResult<PyValue> value_from_bigint_limited(BigInt v);
// Nearest double of a big integer (round half to even), infinite past the
// double range (the caller decides whether that is an Overflow).
double bigint_to_f64_unchecked(const BigInt& v);
// Nearest double of an exact rational (round half to even, gradual
// underflow; beyond the range an infinity).
double rational_to_f64(const Rational& r);

}  // namespace qv
