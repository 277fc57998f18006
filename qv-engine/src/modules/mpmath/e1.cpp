// The exponential integral E1(x) for real x >= 0 on big floats: a power
// series below 20 and a continued fraction from 20 on.
#include <cmath>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace {

using mp_detail::prec_bits;

// Checked in mp_e1 only after the special arguments, so e1 of NaN, zero or +infinity is answered
// at any precision.
constexpr uint64_t kMaxE1Bits = 300;

BigFloat special_value(int which) {
  BigFloat r(2);
  if (which > 0)
    mpfr_set_inf(r.get(), 1);
  else if (which == 0)
    mpfr_set_zero(r.get(), 1);
  return r;  // NaN for which < 0
}

// -gamma - ln x - sum_(j>=1) (-x)^j / (j j!), at ws bits.
PyResult<BigFloat> e1_series(const BigFloat& x, double xf, uint64_t ws) {
  const mpfr_prec_t w = prec_bits(ws);
  const BigFloat gamma = bigfloat_from_decimal(kEulerGammaText, ws);
  BigFloat t(w), s(w), u(w), neg_x(w);
  mpfr_set_ui(t.get(), 1, MPFR_RNDN);
  mpfr_set_zero(s.get(), 1);
  mpfr_neg(neg_x.get(), x.get(), MPFR_RNDN);
  // At ws = 128 this is 2^-132, so the last term added is negligible against the sum at the
  // working precision.
  const double eps = std::pow(2.0, -static_cast<double>(ws) - 4.0);
  bool done = false;
  for (unsigned long j = 1; j < 100000; ++j) {
    // t carries (-x)^j / j! from one pass to the next, and u is that divided by j once more. For x
    // = 2 the terms u are -2, 1, -0.444..., so s runs -2, -1, -1.444...
    mpfr_mul(t.get(), t.get(), neg_x.get(), MPFR_RNDN);
    mpfr_div_ui(t.get(), t.get(), j, MPFR_RNDN);
    mpfr_div_ui(u.get(), t.get(), j, MPFR_RNDN);
    mpfr_add(s.get(), s.get(), u.get(), MPFR_RNDN);
    // The factor x / j in t can exceed 1 while j is below x, so a small term proves nothing until
    // j has passed x.
    if (static_cast<double>(j) > xf) {
      if (mpfr_zero_p(u.get()) ||
          std::fabs(bigfloat_to_f64(u)) <= std::fabs(bigfloat_to_f64(s)) * eps) {
        done = true;
        break;
      }
    }
  }
  if (!done) return PyError::unsupported("mpmath.e1 series did not converge");
  BigFloat r(w), lx(w);
  mpfr_log(lx.get(), x.get(), MPFR_RNDN);
  mpfr_neg(r.get(), gamma.get(), MPFR_RNDN);
  mpfr_sub(r.get(), r.get(), lx.get(), MPFR_RNDN);
  mpfr_sub(r.get(), r.get(), s.get(), MPFR_RNDN);
  return r;
}

// e^-x times the continued fraction 1/(x+1- 1/(x+3- 4/(x+5- ...))), at wc
// bits (modified Lentz).
PyResult<BigFloat> e1_fraction(const BigFloat& x, uint64_t wc) {
  const mpfr_prec_t w = prec_bits(wc);
  BigFloat b(w), c(w), d(w), h(w), tmp(w), delta(w);
  mpfr_add_ui(b.get(), x.get(), 1, MPFR_RNDN);
  // A huge start value stands in for infinity: in the first pass a / c then vanishes against b,
  // leaving c = b.
  mpfr_set_d(c.get(), 1e300, MPFR_RNDN);  // exact at any precision >= 53
  mpfr_ui_div(d.get(), 1, b.get(), MPFR_RNDN);
  mpfr_set(h.get(), d.get(), MPFR_RNDN);
  const double eps = std::pow(2.0, -static_cast<double>(wc));
  bool done = false;
  for (long j = 1; j <= 99999; ++j) {
    const long a = -(j * j);
    // b steps through x+3, x+5, ... while a is -1, -4, -9, ... For x = 20, h starts at 1/21 =
    // 0.047619; the first pass has b = 23 and delta = 23 / (23 - 1/21) = 1.002075, giving h =
    // 0.047718.
    mpfr_add_ui(b.get(), b.get(), 2, MPFR_RNDN);
    mpfr_mul_si(tmp.get(), d.get(), a, MPFR_RNDN);
    mpfr_add(tmp.get(), tmp.get(), b.get(), MPFR_RNDN);
    mpfr_ui_div(d.get(), 1, tmp.get(), MPFR_RNDN);
    mpfr_si_div(tmp.get(), a, c.get(), MPFR_RNDN);
    mpfr_add(c.get(), b.get(), tmp.get(), MPFR_RNDN);
    mpfr_mul(delta.get(), c.get(), d.get(), MPFR_RNDN);
    mpfr_mul(h.get(), h.get(), delta.get(), MPFR_RNDN);
    mpfr_sub_ui(tmp.get(), delta.get(), 1, MPFR_RNDN);
    if (std::fabs(bigfloat_to_f64(tmp)) < eps) {
      done = true;
      break;
    }
  }
  if (!done) return PyError::unsupported("mpmath.e1 continued fraction did not converge");
  // Taking the precision of x keeps the negation exact, so no error enters the exponent before
  // mp_exp.
  BigFloat neg_x(x.precision());
  mpfr_neg(neg_x.get(), x.get(), MPFR_RNDN);
  const BigFloat ex = mp_exp(neg_x, wc);
  BigFloat r(w);
  mpfr_mul(r.get(), h.get(), ex.get(), MPFR_RNDN);
  return r;
}

}  // namespace

// Settles special arguments first, then picks the method by size, computes with guard bits and
// rounds the result down to the context precision p.
PyResult<PyValue> mp_e1(const PyValue& xv) {
  const uint64_t p = mp_precision();
  const uint64_t w0 = p > 64 ? p : 64;
  std::optional<BigFloat> conv;
  if (!xv.is(PyKind::Mpf)) {
    conv = value_to_bigfloat(xv);
    if (!conv) return PyError::type("e1 of a non-number");
  }
  // x may refer into conv, which must therefore outlive every use of x.
  const BigFloat& x = xv.is(PyKind::Mpf) ? xv.mpf() : *conv;
  mpfr_srcptr v = x.get();
  if (mpfr_nan_p(v)) return bigfloat_to_value(special_value(-1));
  // Tested before the sign bit, so negative zero also gives +infinity instead of the
  // negative-argument error.
  if (mpfr_zero_p(v)) return bigfloat_to_value(special_value(1));
  if (mpfr_signbit(v)) return PyError::unsupported("mpmath.e1 of a negative argument (complex)");
  if (mpfr_inf_p(v)) return bigfloat_to_value(special_value(0));
  if (p > kMaxE1Bits) return PyError::unsupported("mpmath.e1 above 300 bits");

  const double xf = bigfloat_to_f64(x);
  PyResult<BigFloat> r = PyError::other("");
  if (xf < 20.0) {
    // The series cancels about 3 bits per unit of x: add them as guard bits.
    const uint64_t t = static_cast<uint64_t>(3.0 * (xf < 20.0 ? xf : 20.0));
    // For p = 53 and x = 10 this is 64 + 30 + 64 = 158 bits.
    r = e1_series(x, xf, w0 + t + 64);
  } else {
    r = e1_fraction(x, w0 + 32);
  }
  if (!r.ok()) return std::move(r).take_error();

  // The MPFR overflow flag is sticky, so a flag left by earlier work has to be cleared for the
  // tests below to speak of these roundings alone.
  mpfr_clear_overflow();
  const BigFloat rw = bigfloat_round(r.value(), w0);
  if (mpfr_overflow_p()) {
    mpfr_clear_overflow();
    return PyError::overflow();
  }
  if (p <= 53) return PyValue::from_float(bigfloat_to_f64(rw));
  BigFloat rp = bigfloat_round(rw, p);
  if (mpfr_overflow_p()) {
    mpfr_clear_overflow();
    return PyError::overflow();
  }
  return bigfloat_to_value(std::move(rp));
}

}  // namespace qv
