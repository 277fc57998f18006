// Big floats into and out of values, rounding to the working precision, and
// the binary operators with an mpf operand.
#include <algorithm>
#include <string>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/fault.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Far above any working precision plus guard bits; a request beyond it is a
// broken invariant, not something to try to allocate.
constexpr uint64_t kMaxInternalBits = uint64_t(1) << 24;

// A precision the big-float package accepts.
mpfr_prec_t clamp_prec(uint64_t p) {
  if (p > kMaxInternalBits) throw ProgramFault("big-float precision out of range");
  if (p < static_cast<uint64_t>(MPFR_PREC_MIN)) return MPFR_PREC_MIN;
  return static_cast<mpfr_prec_t>(p);
}

using utf8::ascii_iequal;


// Sign, digits with an optional point (at least one digit), optional
// exponent; or inf, infinity, nan in any case after an optional sign.
bool decimal_number_text(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::string_view rest = t.substr(i);
  if (ascii_iequal(rest, "inf") || ascii_iequal(rest, "infinity") || ascii_iequal(rest, "nan"))
    return true;
  size_t digits = 0;
  while (i < t.size() && utf8::is_ascii_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && utf8::is_ascii_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && utf8::is_ascii_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

}  // namespace

BigFloat bigfloat_from_decimal(std::string_view text, uint64_t prec) {
  BigFloat r(clamp_prec(prec));  // NaN until read
  if (!decimal_number_text(text)) return r;
  std::string s(text);
  char* end = nullptr;
  mpfr_strtofr(r.get(), s.c_str(), &end, 10, MPFR_RNDN);
  if (end != s.c_str() + s.size()) mpfr_set_nan(r.get());
  return r;
}

BigFloat bigfloat_round(const BigFloat& x, uint64_t p) {
  // p = 0, or at least as many bits as x has: nothing to round.
  if (p == 0 || p >= static_cast<uint64_t>(x.precision())) return x;
  // Nearest with ties to even; NaN, infinities and zeros stay as they are,
  // and a carry past the largest exponent gives an infinity of x's sign.
  BigFloat r(clamp_prec(p));
  mpfr_set(r.get(), x.get(), MPFR_RNDN);
  return r;
}

PyValue bigfloat_to_value(BigFloat f) {
  const uint64_t p = mp_precision();
  if (p <= 53) return PyValue::from_float(bigfloat_to_f64(f));
  if (static_cast<uint64_t>(f.precision()) <= p) return value_from_bigfloat_box(std::move(f));
  return value_from_bigfloat_box(bigfloat_round(f, p));
}

namespace {

// Exponent integral: zero, or a finite number with no mantissa bit below the
// binary point (so a nonzero magnitude below 1 is not).
bool integral(mpfr_srcptr b) { return mpfr_zero_p(b) || (mpfr_number_p(b) && mpfr_integer_p(b)); }

PyResult<PyValue> mpf_pow(mpfr_srcptr a, mpfr_srcptr b, mpfr_prec_t w) {
  BigFloat r(w);
  if (integral(b) && mpfr_cmpabs_ui(b, 1000000000) < 0) {
    const long n = mpfr_get_si(b, MPFR_RNDN);  // exact: |n| < 1e9
    if (mpfr_zero_p(a) && n < 0) return PyError::zero_division();
    if (n >= 0) {
      mpfr_pow_ui(r.get(), a, static_cast<unsigned long>(n), MPFR_RNDN);
    } else {
      BigFloat t(w);
      mpfr_pow_ui(t.get(), a, static_cast<unsigned long>(-n), MPFR_RNDN);
      mpfr_ui_div(r.get(), 1, t.get(), MPFR_RNDN);
    }
    return bigfloat_to_value(std::move(r));
  }
  // Not integral, or integral but too large for repeated squaring.
  if (mpfr_nan_p(a) || (mpfr_inf_p(a) && mpfr_sgn(a) > 0)) {
    mpfr_pow(r.get(), a, b, MPFR_RNDN);
    return bigfloat_to_value(std::move(r));
  }
  if (mpfr_signbit(a)) return PyError::unsupported("a complex power (mpc) of a negative mpf");
  if (mpfr_zero_p(a)) {
    if (!mpfr_nan_p(b) && mpfr_sgn(b) < 0) return PyError::zero_division();
    mpfr_set_zero(r.get(), 1);
    return bigfloat_to_value(std::move(r));
  }
  mpfr_pow(r.get(), a, b, MPFR_RNDN);
  return bigfloat_to_value(std::move(r));
}

}  // namespace

std::optional<PyResult<PyValue>> mpf_binary_op(const PyValue& a, const PyValue& b,
                                               std::string_view op) {
  if (!a.is(PyKind::Mpf) && !b.is(PyKind::Mpf)) return std::nullopt;
  if (a.is(PyKind::Complex) || b.is(PyKind::Complex)) return std::nullopt;
  enum class Op { Add, Sub, Mul, Div, Pow } kind;
  if (op == "+") kind = Op::Add;
  else if (op == "-") kind = Op::Sub;
  else if (op == "*") kind = Op::Mul;
  else if (op == "/") kind = Op::Div;
  else if (op == "**") kind = Op::Pow;
  else return std::nullopt;  // not an operator served here

  // An mpf operand is used as it is; the other is converted.
  std::optional<BigFloat> ca, cb;
  if (!a.is(PyKind::Mpf)) ca = value_to_bigfloat(a);
  if (!b.is(PyKind::Mpf)) cb = value_to_bigfloat(b);
  if ((!a.is(PyKind::Mpf) && !ca) || (!b.is(PyKind::Mpf) && !cb))
    return PyResult<PyValue>(PyError::type("unsupported operand type(s) for " + std::string(op)));
  mpfr_srcptr x = a.is(PyKind::Mpf) ? a.mpf().get() : ca->get();
  mpfr_srcptr y = b.is(PyKind::Mpf) ? b.mpf().get() : cb->get();

  // 64 guard bits above the working precision, at least 117 in all.
  const uint64_t p = mp_precision();
  const mpfr_prec_t w = clamp_prec(std::max<uint64_t>(p, 53) + 64);
  BigFloat r(w);
  switch (kind) {
    case Op::Add:
      mpfr_add(r.get(), x, y, MPFR_RNDN);
      break;
    case Op::Sub:
      mpfr_sub(r.get(), x, y, MPFR_RNDN);
      break;
    case Op::Mul:
      mpfr_mul(r.get(), x, y, MPFR_RNDN);
      break;
    case Op::Div:
      if (mpfr_zero_p(y)) return PyResult<PyValue>(PyError::zero_division());
      mpfr_div(r.get(), x, y, MPFR_RNDN);
      break;
    case Op::Pow:
      return mpf_pow(x, y, w);
  }
  return PyResult<PyValue>(bigfloat_to_value(std::move(r)));
}

}  // namespace qv
