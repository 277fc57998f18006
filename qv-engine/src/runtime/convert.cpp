// Numeric conversions of values: doubles, complex pairs, 64-bit integers,
// exact rationals and big floats, and the roundings behind them.
//
// Doubles are made from big integers, rationals and big floats by hand, with
// the runtime's own rounding rules (never mpz_get_d / mpq_get_d / mpfr_get_d,
// which truncate or follow MPFR's rounding instead).
#include "qv_engine/runtime/convert.h"

#include <gmp.h>

#include <bit>
#include <climits>
#include <cmath>
#include <string>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/symbolic/core/expr.h"

namespace qv {

static_assert(GMP_NUMB_BITS == 64, "limb access assumes 64-bit limbs without nails");

namespace {

// An expression's double: its float evaluation with no symbol values. An
// integer power that overflows passes on as an infinity.
PyResult<double> expr_to_f64(const PyValue& v) {
  auto r = expr_eval_f64(value_expr(v), SymbolLookup());
  if (!r) return PyError::type("Cannot convert expression to float");
  return *r;
}

// ldexp with an exponent clamped far outside the double range, so that huge
// shifts neither overflow an int nor change the result (inf or 0 either way).
double scale2(double m, int64_t e) {
  if (e > 4000) e = 4000;
  if (e < -4000) e = -4000;
  return std::ldexp(m, static_cast<int>(e));
}

// The top 64 bits of |v| (leading bit set when |v| >= 2^63) with every lower
// bit folded into the lowest one, and how many bits were dropped.
struct Top64 {
  uint64_t bits = 0;
  uint64_t shift = 0;
};

Top64 top64_sticky(const BigInt& v) {
  mpz_srcptr z = v.get_mpz_t();
  size_t n = mpz_size(z);
  Top64 t;
  if (n == 0) return t;
  uint64_t len = mpz_sizeinbase(z, 2);
  if (len <= 64) {
    t.bits = mpz_getlimbn(z, 0);
    return t;
  }
  t.shift = len - 64;
  size_t li = t.shift / 64;
  unsigned off = static_cast<unsigned>(t.shift % 64);
  uint64_t lo = mpz_getlimbn(z, static_cast<mp_size_t>(li));
  uint64_t top;
  bool sticky;
  if (off == 0) {
    top = lo;
    sticky = false;
  } else {
    uint64_t hi = li + 1 < n ? mpz_getlimbn(z, static_cast<mp_size_t>(li + 1)) : 0;
    top = (lo >> off) | (hi << (64 - off));
    sticky = (lo & ((uint64_t(1) << off) - 1)) != 0;
  }
  // Any set bit below the kept limb: scan from the bottom, which stops at the
  // first non-zero limb.
  if (!sticky && li > 0) sticky = mpz_scan1(z, 0) < li * 64;
  t.bits = top | (sticky ? 1u : 0u);
  return t;
}

}  // namespace

double bigint_to_f64_unchecked(const BigInt& v) {
  Top64 t = top64_sticky(v);
  // The 64-bit to double conversion rounds to nearest even; with the sticky
  // bit below the 53 kept bits that is the correct rounding of the whole
  // magnitude. The scaling is exact or overflows to infinity.
  double m = static_cast<double>(t.bits);
  double r = scale2(m, t.shift > 4000 ? 4000 : static_cast<int64_t>(t.shift));
  return sgn(v) < 0 ? -r : r;
}

double rational_to_f64(const Rational& r) {
  mpz_srcptr n = r.get_num_mpz_t();
  mpz_srcptr d = r.get_den_mpz_t();
  int sign = mpz_sgn(n);
  if (sign == 0) return 0.0;
  int64_t a = static_cast<int64_t>(mpz_sizeinbase(n, 2));
  int64_t b = static_cast<int64_t>(mpz_sizeinbase(d, 2));
  // Scale so that q = floor(|n| * 2^s / d) lies in [2^62, 2^64): 63 or 64
  // bits, with the remainder as a sticky bit.
  int64_t s = 63 - (a - b);
  mpz_t num, den, q, rem;
  mpz_inits(num, den, q, rem, nullptr);
  mpz_abs(num, n);
  mpz_set(den, d);
  if (s >= 0) {
    mpz_mul_2exp(num, num, static_cast<mp_bitcnt_t>(s));
  } else {
    mpz_mul_2exp(den, den, static_cast<mp_bitcnt_t>(-s));
  }
  mpz_tdiv_qr(q, rem, num, den);
  uint64_t qv = mpz_getlimbn(q, 0);
  bool sticky = mpz_sgn(rem) != 0;
  mpz_clears(num, den, q, rem, nullptr);

  // The value is (qv + frac) * 2^-s. Keep 53 bits, or fewer where the unit
  // of the last place is the subnormal 2^-1074.
  int64_t len = 64 - std::countl_zero(qv);
  int64_t drop = std::max<int64_t>(len - 53, s - 1074);
  double result;
  if (drop > 64) {
    result = 0.0;  // below half the smallest subnormal
  } else {
    uint64_t kept = drop == 64 ? 0 : qv >> drop;
    uint64_t rest = drop == 64 ? qv : qv & ((uint64_t(1) << drop) - 1);
    uint64_t half = uint64_t(1) << (drop - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1)))) ++kept;
    result = scale2(static_cast<double>(kept), drop - s);
  }
  return sign < 0 ? -result : result;
}

PyResult<double> value_to_f64(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
      return v.as_bool() ? 1.0 : 0.0;
    case PyKind::Int:
      return static_cast<double>(v.as_int());
    case PyKind::BigInt: {
      double r = bigint_to_f64_unchecked(v.bigint());
      if (std::isinf(r)) return PyError::overflow();
      return r;
    }
    case PyKind::Float:
      return v.as_float();
    case PyKind::Fraction:
      return rational_to_f64(v.fraction());
    case PyKind::Expr:
      return expr_to_f64(v);
    case PyKind::Mpf:
      return bigfloat_to_f64(v.mpf());
    default:
      return PyError::type("a number is required");
  }
}

std::optional<Complex> value_to_complex(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Complex:
      return Complex{v.re(), v.im()};
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    case PyKind::Float:
    case PyKind::Fraction:
    case PyKind::Mpf:
    case PyKind::Expr: {
      auto r = value_to_f64(v);
      if (!r.ok()) return std::nullopt;
      return Complex{r.value(), 0.0};
    }
    default:
      return std::nullopt;
  }
}

PyResult<int64_t> value_to_i64(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
      return int64_t(v.as_bool() ? 1 : 0);
    case PyKind::Int:
      return v.as_int();
    case PyKind::BigInt:
      return PyError::unsupported("an integer beyond 64 bits");
    default:
      return PyError::type("an integer is required");
  }
}

std::optional<Rational> value_to_ratio(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
      return Rational(v.as_bool() ? 1 : 0);
    case PyKind::Int: {
      Rational r;
      mpq_set_z(r.get_mpq_t(), bigint_from_i64(v.as_int()).get_mpz_t());
      return r;
    }
    case PyKind::BigInt: {
      Rational r;
      mpq_set_z(r.get_mpq_t(), v.bigint().get_mpz_t());
      return r;
    }
    case PyKind::Fraction:
      return v.fraction();
    default:
      return std::nullopt;
  }
}

std::optional<BigFloat> value_to_bigfloat(const PyValue& v) {
  uint64_t wp = mp_precision();
  uint64_t p = wp < 64 ? 64 : wp;
  auto prec = static_cast<mpfr_prec_t>(p);
  switch (v.kind()) {
    case PyKind::Bool:
    case PyKind::Int: {
      BigFloat f(prec);
      long i = v.is(PyKind::Bool) ? (v.as_bool() ? 1 : 0) : static_cast<long>(v.as_int());
      static_assert(sizeof(long) == sizeof(int64_t), "a long holds every 64-bit integer");
      mpfr_set_si(f.get(), i, MPFR_RNDN);
      return f;
    }
    case PyKind::BigInt:
      return bigfloat_from_decimal(v.bigint().get_str(10), p);
    case PyKind::Float: {
      BigFloat f(prec);
      mpfr_set_d(f.get(), v.as_float(), MPFR_RNDN);
      return f;
    }
    case PyKind::Fraction: {
      BigFloat num = bigfloat_from_decimal(v.fraction().get_num().get_str(10), p);
      BigFloat den = bigfloat_from_decimal(v.fraction().get_den().get_str(10), p);
      BigFloat f(prec);
      mpfr_div(f.get(), num.get(), den.get(), MPFR_RNDN);
      return f;
    }
    case PyKind::Mpf:
      return v.mpf();
    default:
      return std::nullopt;
  }
}

PyResult<Rational> float_integer_ratio(double x) {
  if (std::isnan(x)) return PyError::value("cannot convert NaN to integer ratio");
  if (std::isinf(x)) return PyError::overflow();
  uint64_t bits = std::bit_cast<uint64_t>(x);
  bool neg = (bits >> 63) != 0;
  uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  int exp_field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mant;
  int e;
  if (exp_field == 0) {
    mant = frac;
    e = -1074;
  } else {
    mant = frac | (uint64_t(1) << 52);
    e = exp_field - 1075;
  }
  if (mant == 0) return Rational(0);
  // Reduce by the common power of two.
  if (e < 0) {
    int tz = std::countr_zero(mant);
    int take = std::min(tz, -e);
    mant >>= take;
    e += take;
  }
  BigInt num;
  mpz_import(num.get_mpz_t(), 1, 1, sizeof(uint64_t), 0, 0, &mant);
  BigInt den(1);
  if (e >= 0) {
    mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(e));
  } else {
    mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-e));
  }
  if (neg) num = -num;
  Rational r;
  mpq_set_num(r.get_mpq_t(), num.get_mpz_t());
  mpq_set_den(r.get_mpq_t(), den.get_mpz_t());
  return r;  // already reduced: the numerator is odd whenever den > 1
}

double bigfloat_to_f64(const BigFloat& f) {
  mpfr_srcptr x = f.get();
  if (mpfr_nan_p(x)) return std::nan("");
  if (mpfr_inf_p(x)) return mpfr_signbit(x) ? -HUGE_VAL : HUGE_VAL;
  if (mpfr_zero_p(x)) return 0.0;
  // The mantissa limbs, most significant last, leading bit set.
  size_t limbs = (static_cast<size_t>(mpfr_get_prec(x)) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;
  const mp_limb_t* d = x->_mpfr_d;
  uint64_t top = d[limbs - 1];
  bool lower = false;
  for (size_t i = 0; i + 1 < limbs && !lower; ++i) lower = d[i] != 0;
  uint64_t m = top >> 11;
  uint64_t rest = top & 0x7FF;
  if (rest > 0x400 || (rest == 0x400 && (lower || (m & 1)))) ++m;
  // value = 0.1xxx * 2^exp, so the 53-bit integer scales by 2^(exp - 53);
  // scalbn rounds once more in the subnormal range.
  int64_t e = static_cast<int64_t>(mpfr_get_exp(x)) - 53;
  if (e > 4000) e = 4000;
  if (e < -4000) e = -4000;
  double r = std::scalbn(static_cast<double>(m), static_cast<int>(e));
  return mpfr_signbit(x) ? -r : r;
}

PyResult<PyValue> value_from_bigint_limited(BigInt v) {
  if (bigint_bit_length(v) > kMaxIntResultBits) return PyError::unsupported("an integer beyond 64 bits");
  return value_from_bigint(std::move(v));
}

}  // namespace qv
