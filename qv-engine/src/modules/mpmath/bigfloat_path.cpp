// The elementary functions of one real argument on big floats at the
// working precision (above 53 bits), giving Mpf values.
#include <cmath>
#include <string>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace {

using mp_detail::prec_bits;

// Evaluates a named function of one real argument with MPFR once the working precision exceeds 53
// bits. The entry point maps the name to an enumerator, gets the argument as a BigFloat and
// switches on the function; logarithms, quotients and the two functions that cancel near zero have
// helpers, and the others round to p bits directly. An empty optional tells the caller to carry on
// with its general path, whereas an error inside the optional is the final answer.
enum class BigFn {
  Log, Exp, Sin, Cos, Tan, Sec, Csc, Cot, Sqrt, Asin, Acos, Atan,
  Sinh, Cosh, Tanh, Fabs, Expm1, Log1p
};

// Names absent here, such as log10, ceil and erf, give nullopt and are then computed in doubles
// even at high precision.
std::optional<BigFn> big_fn(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name == "ln") return BigFn::Log;
      break;
    case 3:
      if (name == "log") return BigFn::Log;
      if (name == "exp") return BigFn::Exp;
      if (name == "sin") return BigFn::Sin;
      if (name == "cos") return BigFn::Cos;
      if (name == "tan") return BigFn::Tan;
      if (name == "sec") return BigFn::Sec;
      if (name == "csc") return BigFn::Csc;
      if (name == "cot") return BigFn::Cot;
      break;
    case 4:
      if (name == "sqrt") return BigFn::Sqrt;
      if (name == "asin") return BigFn::Asin;
      if (name == "acos") return BigFn::Acos;
      if (name == "atan") return BigFn::Atan;
      if (name == "sinh") return BigFn::Sinh;
      if (name == "cosh") return BigFn::Cosh;
      if (name == "tanh") return BigFn::Tanh;
      if (name == "fabs") return BigFn::Fabs;
      break;
    case 5:
      if (name == "expm1") return BigFn::Expm1;
      if (name == "log1p") return BigFn::Log1p;
      break;
  }
  return std::nullopt;
}

// Stands for a result off the real axis, such as the square root of -4. The caller returns it as
// it is and does not fall back to cmath.
PyError mpc_error() { return PyError::unsupported("mpc"); }

bool finite_zero(mpfr_srcptr v) { return mpfr_zero_p(v) != 0; }

BigFloat one() {
  BigFloat o(2);
  mpfr_set_ui(o.get(), 1, MPFR_RNDN);
  return o;
}

// Natural logarithm on the real axis: -infinity at zero, "mpc" below it.
PyResult<PyValue> real_log(mpfr_srcptr x, uint64_t p) {
  BigFloat r(prec_bits(p));
  // Zero is tested before the sign, because -0 has its sign bit set and would otherwise be refused
  // as negative.
  if (finite_zero(x)) {
    mpfr_set_inf(r.get(), -1);
    return bigfloat_to_value(std::move(r));
  }
  // A NaN may carry a sign bit too, so it is excluded here and comes out of mpfr_log as NaN.
  if (!mpfr_nan_p(x) && mpfr_signbit(x)) return mpc_error();
  mpfr_log(r.get(), x, MPFR_RNDN);
  return bigfloat_to_value(std::move(r));
}

// num / den at p bits; ZeroDivision for a finite zero divisor.
PyResult<PyValue> big_quotient(const BigFloat& num, const BigFloat& den, uint64_t p) {
  if (finite_zero(den.get())) return PyError::zero_division();
  BigFloat r(prec_bits(p));
  mpfr_div(r.get(), num.get(), den.get(), MPFR_RNDN);
  return bigfloat_to_value(std::move(r));
}

// expm1 and log1p with guard bits for the cancellation near zero.
PyResult<PyValue> expm1_log1p(std::string_view name, bool is_expm1, const BigFloat& xb,
                              uint64_t p) {
  mpfr_srcptr x = xb.get();
  // Returning x itself keeps the sign of -0. It also keeps zero away from mpfr_get_exp below,
  // which is defined for nonzero finite numbers only.
  if (finite_zero(x)) {
    BigFloat r(prec_bits(p));
    mpfr_set(r.get(), x, MPFR_RNDN);
    return bigfloat_to_value(std::move(r));
  }
  const double xf = bigfloat_to_f64(xb);
  uint64_t extra = 16;
  if (xf != 0.0 && !std::isnan(xf) && std::fabs(xf) < 1.0) {
    // Counts the leading bits that cancel: for x = 2^-20, lead is 20 and extra is 36, so the work
    // is done at p + 100 bits.
    const double lead = std::ceil(-fm_log2(std::fabs(xf)));
    // The cap leaves room for the 16 added after it, so the sum cannot wrap.
    extra = (lead >= 1.8e19 ? UINT64_MAX - 16 : static_cast<uint64_t>(lead)) + 16;
  } else if (xf == 0.0 && mpfr_number_p(x)) {
    // Nonzero but below the double range: its leading zero bits come from
    // the big float's own exponent (x = m * 2^e with 1/2 <= |m| < 1), so a
    // tiny argument is refused rather than cancelled to zero.
    const int64_t e = static_cast<int64_t>(mpfr_get_exp(x));
    // For x = 2^-2000 the exponent e is -1999, which gives extra = 2000 + 16 = 2016.
    extra = static_cast<uint64_t>(1 - e) + 16;
  }
  // The smallest magnitude still accepted is 2^-4080, where extra is exactly 4096.
  if (extra > 4096)
    return PyError::unsupported("mpmath." + std::string(name) + " of a tiny argument");
  const uint64_t q = p + extra + 64;
  BigFloat t(prec_bits(q));
  if (is_expm1) {
    BigFloat e = mp_exp(xb, q);
    mpfr_sub_ui(t.get(), e.get(), 1, MPFR_RNDN);
  } else {
    mpfr_add_ui(t.get(), x, 1, MPFR_RNDN);
    if (mpfr_nan_p(t.get())) {
      // NaN through the logarithm.
    } else if (finite_zero(t.get())) {
      // The sum is zero only for x = -1, where the logarithm is -infinity.
      mpfr_set_inf(t.get(), -1);
    } else if (mpfr_signbit(t.get())) {
      return mpc_error();
    } else {
      mpfr_log(t.get(), t.get(), MPFR_RNDN);
    }
  }
  BigFloat r(prec_bits(p));
  // MPFR's overflow flag is sticky, so it is cleared first; the test below then sees only an
  // overflow raised by rounding to p bits.
  mpfr_clear_overflow();
  mpfr_set(r.get(), t.get(), MPFR_RNDN);
  if (mpfr_overflow_p()) {
    mpfr_clear_overflow();
    return PyError::overflow();
  }
  return bigfloat_to_value(std::move(r));
}

}  // namespace

std::optional<PyResult<PyValue>> mp_detail::bigfloat_path(std::string_view name, const PyValue& arg) {
  const uint64_t p = mp_precision();
  if (p <= 53) return std::nullopt;
  const std::optional<BigFn> fn = big_fn(name);
  if (!fn) return std::nullopt;
  std::optional<BigFloat> converted;
  if (!arg.is(PyKind::Mpf)) {
    converted = value_to_bigfloat(arg);
    if (!converted) return std::nullopt;  // Complex, Str, ...: the general path
  }
  // x points into xb, which may refer to the local converted value, so converted must live until
  // the switch is done.
  const BigFloat& xb = arg.is(PyKind::Mpf) ? arg.mpf() : *converted;
  mpfr_srcptr x = xb.get();

  BigFloat r(prec_bits(p));
  switch (*fn) {
    case BigFn::Log:
      return real_log(x, p);
    case BigFn::Exp:
      return PyResult<PyValue>(bigfloat_to_value(mp_exp(xb, p)));
    case BigFn::Sin:
      return PyResult<PyValue>(bigfloat_to_value(mp_sin(xb, p)));
    case BigFn::Cos:
      return PyResult<PyValue>(bigfloat_to_value(mp_cos(xb, p)));
    case BigFn::Tan:
      mpfr_tan(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Atan:
      mpfr_atan(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Sinh:
      mpfr_sinh(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Cosh:
      mpfr_cosh(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Tanh:
      mpfr_tanh(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Sec:
      return big_quotient(one(), mp_cos(xb, p), p);
    case BigFn::Csc:
      return big_quotient(one(), mp_sin(xb, p), p);
    case BigFn::Cot:
      return big_quotient(mp_cos(xb, p), mp_sin(xb, p), p);
    case BigFn::Sqrt:
      // The test comes before the sign test because a NaN can have its sign bit set. r is left as
      // constructed, which relies on a new BigFloat being NaN, as mpfr_init2 makes it.
      if (mpfr_nan_p(x)) break;  // NaN stays NaN
      if (mpfr_signbit(x)) return PyResult<PyValue>(mpc_error());
      mpfr_sqrt(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Asin:
    case BigFn::Acos:
      if (std::fabs(bigfloat_to_f64(xb)) > 1.0) return PyResult<PyValue>(mpc_error());
      if (*fn == BigFn::Asin)
        mpfr_asin(r.get(), x, MPFR_RNDN);
      else
        mpfr_acos(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Fabs:
      mpfr_abs(r.get(), x, MPFR_RNDN);
      break;
    case BigFn::Expm1:
      return expm1_log1p(name, true, xb, p);
    case BigFn::Log1p:
      return expm1_log1p(name, false, xb, p);
  }
  return PyResult<PyValue>(bigfloat_to_value(std::move(r)));
}

}  // namespace qv
