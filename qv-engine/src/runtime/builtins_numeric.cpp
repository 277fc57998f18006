// abs, int, float, .real, .imag, math.atan2 and math.copysign.
#include <cmath>
#include <limits>
#include <string>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/symbolic/core/expr.h"
#include "qv_engine/text/utf8.h"
#include "runtime/arith_detail.h"

namespace qv {

namespace {

// int() of a double: NaN and the infinities are refused with Python's errors.
PyResult<PyValue> int_of_float(double x) {
  // Non-finite values are caught before the call because int_from_float answers them with a
  // different error.
  if (std::isnan(x)) return PyError::value("cannot convert float NaN to integer");
  if (std::isinf(x)) return PyError::overflow();
  return int_from_float(x);
}

// int() of an exact rational: the quotient truncated toward zero.
PyValue int_of_ratio(const Rational& r) {
  BigInt q;
  // Rounding is toward zero, not down: -7/2 gives -3, where floor division would give -4.
  mpz_tdiv_q(q.get_mpz_t(), r.get_num_mpz_t(), r.get_den_mpz_t());
  return value_from_bigint(std::move(q));
}

}  // namespace

PyResult<PyValue> int_from_float(double x) {
  // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow; it drops the
  // fraction, -2.7 becoming -2. A NaN compares false and falls through to the finite check.
  if (std::fabs(x) < 9.2e18) return PyValue::from_int(static_cast<int64_t>(x));
  if (!std::isfinite(x)) return PyError::unsupported("an integer beyond 64 bits");
  // A double this large is an integer already; the conversion is exact.
  BigInt v;
  mpz_set_d(v.get_mpz_t(), x);
  return value_from_bigint(std::move(v));
}

PyResult<PyValue> py_abs(const PyValue& x) {
  switch (x.kind()) {
    case PyKind::Bool:
      return PyValue::from_int(x.as_bool() ? 1 : 0);
    case PyKind::Int: {
      int64_t i = x.as_int();
      if (i >= 0) return x;
      // The magnitude 2^63 is one more than int64_t can hold, so plain negation would overflow;
      // this one value is negated as a big integer.
      if (i == std::numeric_limits<int64_t>::min()) {
        BigInt v = bigint_from_i64(i);
        mpz_neg(v.get_mpz_t(), v.get_mpz_t());
        return value_from_bigint(std::move(v));
      }
      return PyValue::from_int(-i);
    }
    case PyKind::BigInt: {
      // mpz_abs works in place here, so it gets a copy and x keeps its value.
      BigInt v = x.bigint();
      mpz_abs(v.get_mpz_t(), v.get_mpz_t());
      return value_from_bigint(std::move(v));
    }
    case PyKind::Float:
      return PyValue::from_float(std::fabs(x.as_float()));
    case PyKind::Complex: {
      double re = x.re(), im = x.im();
      // An infinite part outweighs a NaN in the other, so the magnitude is infinity rather than
      // NaN.
      if ((std::isnan(re) && std::isinf(im)) || (std::isinf(re) && std::isnan(im)))
        return PyValue::from_float(std::numeric_limits<double>::infinity());
      double m = complex_abs(std::fabs(re), std::fabs(im));
      // Infinity from two finite parts means the magnitude left the double range: 1.5e308 in both
      // parts gives about 2.1e308. An infinite part, by contrast, returns infinity as a normal
      // result.
      if (std::isfinite(re) && std::isfinite(im) && std::isinf(m)) return PyError::overflow();
      return PyValue::from_float(m);
    }
    case PyKind::Fraction: {
      Rational r = x.fraction();
      mpq_abs(r.get_mpq_t(), r.get_mpq_t());
      return value_from_ratio(std::move(r));
    }
    case PyKind::Mpf: {
      BigFloat f = x.mpf();
      mpfr_abs(f.get(), f.get(), MPFR_RNDN);
      return bigfloat_to_value(std::move(f));
    }
    default:
      return arith_detail::unsupported_operand("abs");
  }
}

// Parses decimal text in one validating pass that also counts digits, then converts through
// int64_t or GMP depending on that count. Surrounding white space, one sign and single underscores
// between digits are accepted.
PyResult<PyValue> int_from_text(std::string_view text) {
  auto invalid = [&] {
    // The message quotes the text as passed in, before trimming and sign removal.
    return PyError::value("invalid literal for int() with base 10: " + repr_str(text));
  };
  std::string_view t = trim_white_space(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Tested after the sign is removed, so a lone "+" and "-_1" are refused too. Ruling out a final
  // underscore is also what keeps the t[i + 1] read below in range.
  if (t.empty() || t.front() == '_' || t.back() == '_') return invalid();
  uint64_t digits = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (utf8::is_ascii_digit(c)) {
      ++digits;
    } else if (c == '_') {
      if (t[i + 1] == '_') return invalid();  // never the last character here
    } else {
      return invalid();
    }
  }
  // Underscores and the sign do not count toward the limit, but leading zeros do. The test comes
  // before any conversion work is spent on the text.
  if (digits > kMaxIntTextDigits) {
    return PyError::value("Exceeds the limit (" + std::to_string(kMaxIntTextDigits) +
                          " digits) for integer string conversion: value has " + std::to_string(digits) +
                          " digits; use sys.set_int_max_str_digits() to increase the limit");
  }
  // The largest case, eighteen nines, is below 2^63, so neither the accumulation nor the negation
  // can overflow; nineteen digits could.
  if (digits <= 18) {
    // Fits in 64 bits whatever the digits; no big integer needed.
    int64_t v = 0;
    for (char c : t)
      if (c != '_') v = v * 10 + (c - '0');
    return PyValue::from_int(negative ? -v : v);
  }
  std::string clean;
  clean.reserve(digits + 1);
  // GMP's parser takes a leading minus but no plus, so only the minus is put back.
  if (negative) clean.push_back('-');
  for (char c : t)
    if (c != '_') clean.push_back(c);
  BigInt v;
  if (mpz_set_str(v.get_mpz_t(), clean.c_str(), 10) != 0) return invalid();
  return value_from_bigint(std::move(v));
}

PyResult<PyValue> py_int(const PyValue& x) {
  switch (x.kind()) {
    case PyKind::Bool:
      return PyValue::from_int(x.as_bool() ? 1 : 0);
    case PyKind::Int:
    case PyKind::BigInt:
      return x;
    case PyKind::Float:
      return int_of_float(x.as_float());
    case PyKind::Fraction:
      return int_of_ratio(x.fraction());
    case PyKind::Expr: {
      // An exact rational truncates exactly; any other expression goes
      // through its float value (a free symbol fails that conversion).
      const SymExpr& e = value_expr(x);
      // Going through a double would round integers beyond 2^53 before truncating, so rationals
      // take the exact route.
      if (e.is_rational()) return int_of_ratio(e.rational());
      QV_TRY(double f, value_to_f64(x));
      return int_of_float(f);
    }
    case PyKind::Mpf: {
      // The value is rounded to a double before it is truncated, so precision beyond a double's
      // does not reach the integer.
      QV_TRY(double f, value_to_f64(x));
      return int_of_float(f);
    }
    case PyKind::Str:
      return int_from_text(x.str());
    default:
      return arith_detail::unsupported_operand("int");
  }
}

PyResult<PyValue> py_float(const PyValue& x) {
  if (x.is(PyKind::Str)) {
    // Only strings go to the text parser, and an empty result becomes Python's ValueError wording;
    // every other kind relies on value_to_f64 and passes its error on.
    std::optional<double> f = parse_float_text(x.str());
    if (!f) return PyError::value("could not convert string to float: " + repr_str(x.str()));
    return PyValue::from_float(*f);
  }
  QV_TRY(double f, value_to_f64(x));
  return PyValue::from_float(f);
}

PyResult<PyValue> py_real(const PyValue& x) {
  switch (x.kind()) {
    case PyKind::Bool:
      // A Bool yields a plain Int, so the real part of True is 1, not True.
      return PyValue::from_int(x.as_bool() ? 1 : 0);
    case PyKind::Int:
    case PyKind::BigInt:
    case PyKind::Float:
      return x;
    case PyKind::Complex:
      return PyValue::from_float(x.re());
    default:
      return PyError::type("object has no attribute 'real'");
  }
}

PyResult<PyValue> py_imag(const PyValue& x) {
  switch (x.kind()) {
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
      // The zero follows the operand's type: integer 0 for integers, 0.0 for floats.
      return PyValue::from_int(0);
    case PyKind::Float:
      return PyValue::from_float(0.0);
    case PyKind::Complex:
      return PyValue::from_float(x.im());
    default:
      return PyError::type("object has no attribute 'imag'");
  }
}

PyResult<PyValue> math_atan2(const PyValue& y, const PyValue& x) {
  // y is converted first, so its error is the one reported when both operands fail.
  QV_TRY(double fy, value_to_f64(y));
  QV_TRY(double fx, value_to_f64(x));
  // The signs of both arguments choose the quadrant: y = 1, x = -1 gives 3π/4, where atan(y / x)
  // would give -π/4.
  return PyValue::from_float(std::atan2(fy, fx));
}

PyResult<PyValue> math_copysign(const PyValue& x, const PyValue& y) {
  QV_TRY(double fx, value_to_f64(x));
  QV_TRY(double fy, value_to_f64(y));
  // Only the sign bit of fy matters, so negative zero counts as negative: 3.0 with -0.0 gives
  // -3.0.
  return PyValue::from_float(std::copysign(fx, fy));
}

}  // namespace qv
