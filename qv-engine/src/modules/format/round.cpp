// round(x) and round(x, ndigits): exact, ties to even.
#include <charconv>
#include <cmath>
#include <limits>

#include "qv_engine/modules/format/format.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// A double's fraction has at most 1074 binary and so at most 1074 decimal
// places: rounding to that many or more keeps every digit.
constexpr int64_t kAllPlaces = 1074;

BigInt pow10(uint64_t k) {
  BigInt p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(k));
  return p;
}

PyResult<PyValue> round_fraction(const Rational& x, bool has_ndigits, int64_t ndigits) {
  if (!has_ndigits) return value_from_bigint(round_half_even(x));
  if (ndigits > 10000 || ndigits < -10000) return PyError::unsupported("round to beyond 10000 digits");
  if (ndigits >= 0) {
    const BigInt p = pow10(static_cast<uint64_t>(ndigits));
    Rational scaled(x.get_num() * p, x.get_den());
    scaled.canonicalize();
    Rational r(round_half_even(scaled), p);
    r.canonicalize();
    return value_from_ratio(std::move(r));
  }
  const BigInt p = pow10(static_cast<uint64_t>(-ndigits));
  Rational scaled(x.get_num(), x.get_den() * p);
  scaled.canonicalize();
  BigInt n = round_half_even(scaled) * p;
  return value_from_ratio(Rational(n));
}

// x rounded to `places` decimals: the exact text with ties to even, read
// back as the nearest double.
double round_places(double x, int places) {
  char buf[1500];  // sign, 309 integer digits, point, < 1074 places
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, places);
  double out = x;
  std::from_chars(buf, res.ptr, out);
  return out;
}

// Near the top of the float range the product rint(x / 10^k) * 10^k can
// overflow although the rounded value is finite: round the exact value of x
// instead. A result past the float range (1.7e308 to -308 places would give
// 2e308) is an Overflow error.
PyResult<PyValue> round_float_exact(double x, unsigned long k) {
  QV_TRY(Rational q, float_integer_ratio(x));
  const BigInt p = pow10(k);
  Rational scaled(q.get_num(), q.get_den() * p);
  scaled.canonicalize();
  const BigInt n = round_half_even(scaled) * p;
  const double d = bigint_to_f64_unchecked(n);
  if (std::isinf(d)) return PyError::overflow();
  return PyValue::from_float(sgn(n) == 0 ? std::copysign(0.0, x) : d);
}

PyResult<PyValue> round_float(double x, int64_t ndigits) {
  if (!std::isfinite(x)) return PyValue::from_float(x);
  if (ndigits < 0) {
    // k = -ndigits as a double: exact enough, since any k past 308 already
    // makes 10^k infinite.
    const double k = -static_cast<double>(ndigits);
    const double p = std::pow(10.0, k);
    if (std::isinf(p)) return PyValue::from_float(std::copysign(0.0, x));
    const double r = std::rint(x / p) * p;
    if (std::isinf(r)) return round_float_exact(x, static_cast<unsigned long>(-ndigits));
    return PyValue::from_float(r);
  }
  if (static_cast<uint64_t>(ndigits) > kMaxFloatPrecision) return PyError::unsupported(kRoundTooFar);
  if (ndigits >= kAllPlaces) return PyValue::from_float(x);
  return PyValue::from_float(round_places(x, static_cast<int>(ndigits)));
}

}  // namespace

BigInt round_half_even(const Rational& x) {
  BigInt fl, rem;
  mpz_fdiv_qr(fl.get_mpz_t(), rem.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  // x - fl = rem / den with 0 <= rem < den; compare 2 * rem with den.
  const int c = cmp(rem * 2, x.get_den());
  if (c > 0 || (c == 0 && mpz_odd_p(fl.get_mpz_t()))) fl += 1;
  return fl;
}

PyResult<PyValue> py_round(const PyValue& x, bool has_ndigits, int64_t ndigits) {
  switch (x.kind()) {
    case PyKind::Int:
    case PyKind::BigInt:
      return x;
    case PyKind::Fraction:
      return round_fraction(x.fraction(), has_ndigits, ndigits);
    default:
      break;
  }
  QV_TRY(double v, value_to_f64(x));
  if (has_ndigits) return round_float(v, ndigits);
  if (std::isnan(v)) return PyError::value("cannot convert float NaN to integer");
  if (std::isinf(v)) return PyError::overflow();
  return int_from_float(std::rint(v));
}

}  // namespace qv
