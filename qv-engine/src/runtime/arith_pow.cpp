// Powers: exact integer and fraction powers under size limits, float powers
// with Python's special cases, and complex powers.
#include <cmath>
#include <string_view>
#include <utility>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"
#include "runtime/arith_detail.h"

namespace qv {

using arith_detail::is_machine_int;
using arith_detail::is_real_for_float_step;
using arith_detail::is_symbolic;
using arith_detail::machine_int;
using arith_detail::unsupported_operand;

namespace {

PyError beyond_64_bits() { return PyError::unsupported("an integer beyond 64 bits"); }

// The numerator or denominator of an exact fraction power may hold at most
// this many bits (a guard on memory: Fraction(10**1000000, 3) ** 100000 would
// need gigabytes).
constexpr uint64_t kMaxFractionPowerBits = uint64_t(1) << 27;

// Lets complex_pow tell an overflow from an infinity or NaN that was already in the operands.
bool all_finite(Complex z, Complex w) {
  return std::isfinite(z.re) && std::isfinite(z.im) && std::isfinite(w.re) && std::isfinite(w.im);
}

// z ** n for n >= 0 by binary powering with per-operation rounding.
Complex complex_ipow(Complex z, int64_t n) {
  // p holds z to the power mask, and r collects the powers whose bit is set in n: for n = 5, r
  // becomes z, then z * z^4. n = 0 leaves 1. The caller keeps n at 100 or less, so mask cannot
  // overflow.
  Complex r{1.0, 0.0};
  Complex p = z;
  for (int64_t mask = 1; mask <= n; mask *= 2) {
    if (n & mask) r = complex_mul(r, p);
    p = complex_mul(p, p);
  }
  return r;
}

// Computes the power without judging overflow, which complex_pow does afterwards. Real whole
// exponents up to 100 in size use repeated multiplication; the rest use polar form.
PyResult<Complex> complex_pow_unchecked(Complex z, Complex w) {
  const double a = z.re, b = z.im, c = w.re, d = w.im;
  if (d == 0.0 && c == std::trunc(c) && std::fabs(c) <= 100.0) {
    const int64_t n = static_cast<int64_t>(c);
    if (n > 0) return complex_ipow(z, n);
    // Also reached for n = 0, where it divides 1 by 1, so a zero base gives 1. With a negative n a
    // zero base makes complex_div report the zero division.
    return complex_div({1.0, 0.0}, complex_ipow(z, -n));
  }
  if (c == 0.0 && d == 0.0) return Complex{1.0, 0.0};
  if (a == 0.0 && b == 0.0) {
    if (c < 0.0 || d != 0.0) return PyError::zero_division();
    return Complex{0.0, 0.0};
  }
  // With z = m * e^(it), the result has length m^c / e^(t*d) and angle c*t + d*ln(m). For i ** i,
  // m = 1 and t = pi/2, so the length is e^(-pi/2), about 0.2079, and the angle is 0. The zero
  // base had to leave earlier because ln(0) is not finite.
  const double m = std::hypot(a, b);
  double len = fm_pow(m, c);
  const double t = std::atan2(b, a);
  double phase = c * t;
  if (d != 0.0) {
    len = len / fm_exp(t * d);
    phase = phase + fm_log(m) * d;
  }
  return Complex{len * std::cos(phase), len * std::sin(phase)};
}

// The Int n of a Bool, Int, or Fraction with denominator 1 exponent.
enum class Exponent { Found, None, Error };
// n is set only on Found and err only on Error. None covers fractions that are not whole and the
// other kinds, including Float and BigInt, and sends py_pow to doubles.
Exponent integral_exponent(const PyValue& b, int64_t& n, PyError& err) {
  switch (b.kind()) {
    case PyKind::Bool: n = b.as_bool() ? 1 : 0; return Exponent::Found;
    case PyKind::Int: n = b.as_int(); return Exponent::Found;
    case PyKind::Fraction: {
      const Rational& q = b.fraction();
      if (q.get_den() != 1) return Exponent::None;
      BigInt num = q.get_num();
      if (!bigint_fits_i64(num)) {
        err = beyond_64_bits();
        return Exponent::Error;
      }
      n = bigint_to_i64(num);
      return Exponent::Found;
    }
    default: return Exponent::None;
  }
}

// Unlike is_real_for_float_step this admits Fraction, so Fraction(1, 4) ** Fraction(1, 2) can be
// computed in doubles.
bool is_float_step_base(PyKind k) {
  return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float ||
         k == PyKind::Fraction || k == PyKind::Mpf;
}

// Both operands as doubles, a first; the first conversion error is the result.
PyResult<PyValue> float_pow_step(const PyValue& a, const PyValue& b) {
  QV_TRY(double x, value_to_f64(a));
  QV_TRY(double y, value_to_f64(b));
  return float_pow(x, y);
}

// A negative exponent gives a Float, as 2 ** -1 = 0.5. Otherwise the result is exact, and bases
// -1, 0 and 1 are answered before the exponent limit because their powers never grow.
PyResult<PyValue> machine_int_pow(int64_t x, int64_t n) {
  if (n < 0) {
    if (x == 0) return PyError::zero_division();
    return float_pow(static_cast<double>(x), static_cast<double>(n));
  }
  if (x == -1) return PyValue::from_int((n & 1) ? -1 : 1);
  if (x == 0) return PyValue::from_int(n == 0 ? 1 : 0);
  if (x == 1) return PyValue::from_int(1);
  // Here |x| is at least 2, so the result would need more than 2^32 bits; it is refused before any
  // multiplication.
  if (n >= (int64_t(1) << 32)) return beyond_64_bits();
  // Square and multiply: 3 ** 5 takes result 3, squares base to 9 and 81, then gets 3 * 81 = 243.
  // After an overflow the stored value has wrapped, so the big-integer path restarts from x and n
  // instead of continuing.
  int64_t result = 1, base = x;
  for (int64_t rest = n; rest != 0;) {
    if (rest & 1) {
      if (__builtin_mul_overflow(result, base, &result))
        return bigint_pow(bigint_from_i64(x), static_cast<uint64_t>(n));
    }
    rest >>= 1;
    // Stops before a squaring that nothing would use. For 2 ** 32 the result is complete while
    // base is 2^32, and squaring that would overflow needlessly.
    if (rest == 0) break;
    if (__builtin_mul_overflow(base, base, &base))
      return bigint_pow(bigint_from_i64(x), static_cast<uint64_t>(n));
  }
  return PyValue::from_int(result);
}

}  // namespace

// A non-finite part counts as overflow only when both operands were finite; infinities and NaNs
// passed in may carry through to the result.
PyResult<Complex> complex_pow(Complex z, Complex w) {
  QV_TRY(Complex r, complex_pow_unchecked(z, w));
  if ((!std::isfinite(r.re) || !std::isfinite(r.im)) && all_finite(z, w))
    return PyError::overflow();
  return r;
}

// The order of tests matters: anything to the power 0 is 1, even NaN, and 1.0 to the power NaN is
// 1. A zero base with a finite negative exponent fails, while an infinite exponent goes on to
// fm_pow.
PyResult<PyValue> float_pow(double x, double y) {
  if (y == 0.0) return PyValue::from_float(1.0);
  if (std::isnan(x)) return PyValue::from_float(NAN);
  if (std::isnan(y)) return PyValue::from_float(x == 1.0 ? 1.0 : NAN);
  const bool y_finite = std::isfinite(y);
  if (y_finite && y < 0.0 && x == 0.0) return PyError::zero_division();
  // A negative base with a fractional exponent has no real result, so the value is Complex: -8.0
  // to the power 1/3 gives about 1 + 1.732i.
  if (y_finite && x < 0.0 && y != std::trunc(y)) {
    QV_TRY(Complex r, complex_pow({x, 0.0}, {y, 0.0}));
    return PyValue::from_complex(r.re, r.im);
  }
  const double r = fm_pow(x, y);
  if (std::isinf(r) && std::isfinite(x) && y_finite) return PyError::overflow();
  return PyValue::from_float(r);
}

// Refuses oversized results before computing them. A k-bit x is at least 2^(k-1) in size, so the
// power has more than (k-1)*n bits: for 10 ** 100, k = 4 and the bound is 300.
PyResult<PyValue> bigint_pow(const BigInt& x, uint64_t n) {
  const uint64_t k = bigint_bit_length(x);
  if (k <= 1) {
    // 0, 1 and -1: no size to check, the exponent may be anything.
    if (k == 0) return PyValue::from_int(n == 0 ? 1 : 0);
    if (sgn(x) > 0) return PyValue::from_int(1);
    return PyValue::from_int((n & 1) ? -1 : 1);
  }
  // Taken in 128 bits because the product of two 64-bit values could wrap and slip under the
  // limit.
  const unsigned __int128 bits = static_cast<unsigned __int128>(k - 1) * n;
  if (bits > kMaxIntResultBits) return beyond_64_bits();
  BigInt r;
  mpz_pow_ui(r.get_mpz_t(), x.get_mpz_t(), static_cast<unsigned long>(n));
  return value_from_bigint(std::move(r));
}

// A negative exponent swaps numerator and denominator and uses |n|: (-2/3) ** -3 becomes 3/-2,
// then -3/2, then -27/8.
PyResult<Rational> fraction_pow(const Rational& q, int64_t n) {
  if (n < -kMaxFractionExponent || n > kMaxFractionExponent)
    return PyError::unsupported("an exact power beyond 100000");
  const uint64_t e = n < 0 ? uint64_t(-n) : uint64_t(n);  // |n| <= 100000 here
  if (n < 0 && sgn(q) == 0) return PyError::zero_division();
  BigInt num = n < 0 ? q.get_den() : q.get_num();
  BigInt den = n < 0 ? q.get_num() : q.get_den();
  // GMP rationals need a positive denominator, and the swap may have put a negative numerator
  // there, so the sign moves up.
  if (sgn(den) < 0) {
    num = -num;
    den = -den;
  }
  const uint64_t nb = bigint_bit_length(num), db = bigint_bit_length(den);
  const uint64_t widest = nb > db ? nb : db;
  // Estimates the wider part's size from below before computing it. At exponent 100000 the limit
  // of 2^27 bits admits parts of up to 1343 bits, since 1342 * 100000 still fits.
  if (widest > 1 && (widest - 1) * e > kMaxFractionPowerBits) return beyond_64_bits();
  Rational r;
  mpz_pow_ui(mpq_numref(r.get_mpq_t()), num.get_mpz_t(), static_cast<unsigned long>(e));
  mpz_pow_ui(mpq_denref(r.get_mpq_t()), den.get_mpz_t(), static_cast<unsigned long>(e));
  // Powers of coprime integers stay coprime: already reduced.
  return r;
}

// Mpf and symbolic operands come first, then complex, fractions, machine integers, big integers
// and doubles. The first two may answer none, and the later rules then still apply.
PyResult<PyValue> py_pow(const PyValue& a, const PyValue& b) {
  const PyKind ka = a.kind(), kb = b.kind();
  if (ka == PyKind::Mpf || kb == PyKind::Mpf) {
    if (auto r = mpf_binary_op(a, b, "**")) return std::move(*r);
  }
  if (is_symbolic(ka) || is_symbolic(kb)) {
    if (auto r = arith_detail::symbolic_binary_op(a, b, "**")) return std::move(*r);
  }
  if (auto c = coerce_complex_pair(a, b)) {
    QV_TRY(Complex r, complex_pow(c->first, c->second));
    return PyValue::from_complex(r.re, r.im);
  }
  if (ka == PyKind::Fraction || kb == PyKind::Fraction) {
    int64_t n = 0;
    PyError err;
    switch (integral_exponent(b, n, err)) {
      case Exponent::Error: return err;
      case Exponent::None:
        if (is_float_step_base(ka)) return float_pow_step(a, b);
        return unsupported_operand("**");
      case Exponent::Found: break;
    }
    switch (ka) {
      case PyKind::Bool:
      case PyKind::Int:
      case PyKind::BigInt:
        // The exponent is now an Int and the base an integer, so the second call takes an integer
        // path and 2 ** Fraction(3, 1) is the integer 8.
        if (n >= 0) return py_pow(a, PyValue::from_int(n));
        {
          // With a Fraction exponent a negative power stays exact: 2 ** Fraction(-1, 1) is 1/2,
          // while 2 ** -1 between integers gives the Float 0.5.
          QV_TRY(Rational r, fraction_pow(Rational(*value_to_bigint(a)), n));
          return value_from_ratio(std::move(r));
        }
      case PyKind::Fraction: {
        QV_TRY(Rational r, fraction_pow(a.fraction(), n));
        return value_from_ratio(std::move(r));
      }
      case PyKind::Float:
      case PyKind::Mpf: return float_pow_step(a, b);
      default: return unsupported_operand("**");
    }
  }
  if (is_machine_int(ka) && is_machine_int(kb)) return machine_int_pow(machine_int(a), machine_int(b));
  if (auto p = coerce_bigint_pair(a, b)) {
    const BigInt& x = p->first;
    const BigInt& n = p->second;
    if (sgn(n) < 0) return float_pow_step(a, b);
    // Bases 0, 1 and -1 are settled before the exponent has to fit 64 bits, as their powers stay
    // small; -1 needs only the exponent's parity.
    if (sgn(x) == 0) return PyValue::from_int(0);
    if (x == 1) return PyValue::from_int(1);
    if (x == -1) return PyValue::from_int(mpz_odd_p(n.get_mpz_t()) ? -1 : 1);
    if (!bigint_fits_i64(n)) return beyond_64_bits();
    return bigint_pow(x, static_cast<uint64_t>(bigint_to_i64(n)));
  }
  if (is_real_for_float_step(ka) && is_real_for_float_step(kb)) return float_pow_step(a, b);
  return unsupported_operand("**");
}

}  // namespace qv
