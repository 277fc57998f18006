// Minimum orders of Butterworth and Chebyshev type I filters for a passband
// and stopband requirements, and the analog Butterworth magnitude.
//
// The order formulas and the magnitude overflow or divide by zero only for
// inputs outside what they can compute (attenuations beyond the float range,
// edges one rounding step apart); those inputs are refused with a sentence
// that names the cause instead of ending as an internal error.
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "procedures/filter_private.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace {

constexpr const char* kStopbandTooLarge =
    "the minimum stopband attenuation (dB) is too large to estimate an order";
constexpr const char* kEdgesTooClose =
    "the passband and stopband edges are too close together to estimate an order";
constexpr const char* kOrderTooLarge = "the required order is too large to compute";

struct OrderSpec {
  PyValue fp, fstop, rp, as;
};

PyResult<OrderSpec> check_order_spec(PyValue fp_in, PyValue fstop_in, PyValue rp_in, PyValue as_in) {
  QV_TRY(PyValue fp, require_positive(std::move(fp_in), "passband edge frequency"));
  QV_TRY(PyValue fstop, require_positive(std::move(fstop_in), "stopband edge frequency"));
  QV_TRY(PyValue rp, require_positive(std::move(rp_in), "maximum passband attenuation (dB)"));
  QV_TRY(PyValue as, require_positive(std::move(as_in), "minimum stopband attenuation (dB)"));
  if (qv::value_eq(fp, fstop)) return PyError::value("the passband and stopband edges must differ");
  QV_TRY(bool no_margin, qv::py_le(as, rp));
  if (no_margin)
    return PyError::value("the stopband attenuation must exceed the passband attenuation");
  return OrderSpec{std::move(fp), std::move(fstop), std::move(rp), std::move(as)};
}

// Below this, 10^(x/10) - 1 has lost more than 20 bits to the leading 1.
constexpr double kSmallExcess = 0x1p-20;

// 10^tenth - 1 as expm1(tenth ln(10)).
PyResult<PyValue> excess_over_one(const PyValue& tenth) {
  QV_TRY(PyValue ln10, qv::math_call("log", I(10)));
  QV_TRY(PyValue exponent, qv::py_mul(tenth, ln10));
  return qv::math_call("expm1", exponent);
}

// The quotient q = (10^(As/10) - 1) / (10^(Rp/10) - 1), and its base-10
// logarithm where q lies beyond the doubles or lost digits on the way (an
// Rp below the normal doubles has an excess below them too).
struct AttenuationQuotient {
  PyValue value;
  std::optional<double> log10_beyond;
};

// 10^(x/10) - 1 of an x whose excess fell below the normal doubles: x ln(10)
// / 10 on a wide exponent range, which it equals to within its square.
PyResult<WideReal> wide_excess(const PyValue& x) {
  return wide_mul(wide_real(x.as_float()), wide_real(0.1 * std::log(10.0)));
}

PyResult<AttenuationQuotient> attenuation_quotient(const PyValue& rp, const PyValue& as) {
  QV_TRY(PyValue as_tenth, qv::py_mul(F(0.1), as));
  PyResult<PyValue> big_a = qv::py_pow(I(10), as_tenth);
  if (!big_a.ok() && big_a.error().kind == qv::PyErrorKind::Overflow)
    return PyError::value(kStopbandTooLarge);
  QV_TRY(PyValue a_pow, std::move(big_a));
  QV_TRY(PyValue rp_tenth, qv::py_mul(F(0.1), rp));
  QV_TRY(PyValue b_pow, qv::py_pow(I(10), rp_tenth));
  QV_TRY(PyValue num, qv::py_sub(a_pow, F(1.0)));
  QV_TRY(PyValue den, qv::py_sub(b_pow, F(1.0)));
  // 10^(x/10) - 1 keeps few of the digits of an attenuation below about
  // 4e-6 dB (none below 1e-16 dB): expm1(x ln(10) / 10) keeps them all.
  if (num.as_float() < kSmallExcess) {
    QV_TRY(PyValue excess, excess_over_one(as_tenth));
    num = std::move(excess);
  }
  if (den.as_float() < kSmallExcess) {
    QV_TRY(PyValue excess, excess_over_one(rp_tenth));
    den = std::move(excess);
  }
  if (full_precision(num.as_float()) && full_precision(den.as_float()) && !is_zero(den)) {
    QV_TRY(PyValue q, qv::py_truediv(num, den));
    if (std::isfinite(q.as_float())) return AttenuationQuotient{std::move(q), std::nullopt};
  }
  // An excess below the normal doubles, or a quotient beyond them: q from
  // the excesses on a wide exponent range.
  WideReal wide_num = wide_real(num.as_float());
  if (!full_precision(num.as_float()) || is_zero(num)) {
    QV_TRY(WideReal w, wide_excess(as));
    wide_num = w;
  }
  WideReal wide_den = wide_real(den.as_float());
  if (!full_precision(den.as_float()) || is_zero(den)) {
    QV_TRY(WideReal w, wide_excess(rp));
    wide_den = w;
  }
  QV_TRY(WideReal wide_q, wide_div(wide_num, wide_den));
  QV_TRY(double log_q, wide_log10(wide_q));
  return AttenuationQuotient{F(wide_to_double(wide_q)), log_q};
}

// int(math.ceil(n)), refusing an order that is not finite.
PyResult<PyValue> ceil_order(const PyValue& n) {
  QV_TRY(PyValue finite, qv::math_call("isfinite", n));
  if (!qv::value_truthy(finite)) return PyError::value(kOrderTooLarge);
  QV_TRY(PyValue up, qv::math_call("ceil", n));
  return qv::py_int(up);
}

// The edge ratio (at least 1), and its base-10 logarithm where the ratio
// itself lies beyond the doubles (an edge of 1e-300 Hz against one of
// 1e10 Hz): the order is then 1, and the formulas take the logarithm.
struct EdgeRatio {
  PyValue value;
  std::optional<double> log10_beyond;
};

PyResult<PyValue> butterworth_order(const EdgeRatio& ratio, const PyValue& rp, const PyValue& as) {
  QV_TRY(AttenuationQuotient q, attenuation_quotient(rp, as));
  PyValue log_q = F(q.log10_beyond.value_or(0.0));
  if (!q.log10_beyond) {
    QV_TRY(PyValue l, qv::math_call("log10", q.value));
    log_q = std::move(l);
  }
  PyValue log_ratio = F(ratio.log10_beyond.value_or(0.0));
  if (!ratio.log10_beyond) {
    QV_TRY(PyValue l, qv::math_call("log10", ratio.value));
    log_ratio = std::move(l);
  }
  QV_TRY(PyValue den, qv::py_mul(I(2), log_ratio));
  QV_TRY(bool flat, qv::py_le(den, I(0)));
  if (flat) return PyError::value(kEdgesTooClose);
  QV_TRY(PyValue n, qv::py_truediv(log_q, den));
  return ceil_order(n);
}

PyResult<PyValue> chebyshev1_order(const EdgeRatio& ratio, const PyValue& rp, const PyValue& as) {
  QV_TRY(AttenuationQuotient q, attenuation_quotient(rp, as));
  QV_TRY(PyValue ln10, qv::math_call("log", I(10)));
  QV_TRY(PyValue ln2, qv::math_call("log", I(2)));
  PyValue num;
  if (q.log10_beyond) {
    // acosh(sqrt(q)) = ln(2 sqrt(q)) to within 1/q for q beyond the doubles.
    QV_TRY(PyValue half_log, qv::py_mul(F(0.5 * *q.log10_beyond), ln10));
    QV_TRY(PyValue ln_twice_root, qv::py_add(half_log, ln2));
    num = std::move(ln_twice_root);
  } else {
    QV_TRY(PyValue root, qv::math_call("sqrt", q.value));
    QV_TRY(PyValue acosh_root, qv::math_call("acosh", root));
    num = std::move(acosh_root);
  }
  PyValue den;
  if (ratio.log10_beyond) {
    // acosh(x) = ln(2 x) to within 1/x^2 for x beyond the doubles.
    QV_TRY(PyValue ln_ratio, qv::py_mul(F(*ratio.log10_beyond), ln10));
    QV_TRY(PyValue ln_twice, qv::py_add(ln_ratio, ln2));
    den = std::move(ln_twice);
  } else {
    // The edge ratio is at least 1; equal to 1 only when the edges are one
    // rounding step apart, where acosh gives 0.
    QV_TRY(bool flat, qv::py_le(ratio.value, F(1.0)));
    if (flat) return PyError::value(kEdgesTooClose);
    QV_TRY(PyValue acosh_ratio, qv::math_call("acosh", ratio.value));
    den = std::move(acosh_ratio);
  }
  if (is_zero(den)) return PyError::value(kEdgesTooClose);
  QV_TRY(PyValue n, qv::py_truediv(num, den));
  return ceil_order(n);
}

// The ratio upper / lower of two edges: the quotient, and where it
// overflowed or an edge lost digits below the doubles (a tangent of zero
// included), its logarithm from the edges on a wide exponent range.
PyResult<EdgeRatio> edge_ratio(const PyValue& upper, const PyValue& lower, WideReal wide_upper,
                               WideReal wide_lower) {
  if (!is_zero(lower)) {
    QV_TRY(PyValue ratio, qv::py_truediv(upper, lower));
    if (std::isfinite(ratio.as_float()) && full_precision(upper.as_float()) && full_precision(lower.as_float()))
      return EdgeRatio{std::move(ratio), std::nullopt};
  }
  QV_TRY(WideReal wide, wide_div(wide_upper, wide_lower));
  QV_TRY(double log_ratio, wide_log10(wide));
  return EdgeRatio{F(wide_to_double(wide)), log_ratio};
}

using OrderFormula = PyResult<PyValue> (*)(const EdgeRatio&, const PyValue&, const PyValue&);

PyValue order_result(PyValue order, bool low) {
  return qv::dict_from_pairs(
      {out("order", std::move(order)), out("type", qv::value_from_str(low ? "lowpass" : "highpass"))});
}

PyResult<PyValue> analog_order(ProcArgs args, const char* key, OrderFormula formula) {
  QV_TRY(auto in, take_args<4>(args, key));
  QV_TRY(OrderSpec s, check_order_spec(std::move(in[0]), std::move(in[1]), std::move(in[2]),
                                       std::move(in[3])));
  QV_TRY(bool low, qv::py_lt(s.fp, s.fstop));
  const PyValue& upper = low ? s.fstop : s.fp;
  const PyValue& lower = low ? s.fp : s.fstop;
  QV_TRY(EdgeRatio ratio, edge_ratio(upper, lower, wide_real(upper.as_float()), wide_real(lower.as_float())));
  QV_TRY(PyValue order, formula(ratio, s.rp, s.as));
  return order_result(std::move(order), low);
}

// tan(pi * f / fs), left to right.
PyResult<PyValue> prewarp(const PyValue& f, const PyValue& fs) {
  QV_TRY(PyValue pf, qv::py_mul(F(transform::kPi), f));
  QV_TRY(PyValue x, qv::py_truediv(pf, fs));
  return qv::math_call("tan", x);
}

// The same on a wide exponent range where the tangent fell below the
// doubles: pi f / fs itself, whose tangent it is to within its square.
PyResult<WideReal> wide_prewarp(const PyValue& f, const PyValue& fs, const PyValue& tangent) {
  if (full_precision(tangent.as_float()) && tangent.as_float() != 0.0) return wide_real(tangent.as_float());
  QV_TRY(WideReal pf, wide_mul(wide_real(transform::kPi), wide_real(f.as_float())));
  return wide_div(pf, wide_real(fs.as_float()));
}

}  // namespace

PyResult<PyValue> proc_butterworth_order_analog(ProcArgs args) {
  return analog_order(args, "butterworth_order_analog", butterworth_order);
}

PyResult<PyValue> proc_chebyshev1_order_analog(ProcArgs args) {
  return analog_order(args, "chebyshev1_order_analog", chebyshev1_order);
}

PyResult<PyValue> proc_butterworth_order_digital(ProcArgs args) {
  QV_TRY(auto in, take_args<5>(args, "butterworth_order_digital"));
  QV_TRY(OrderSpec s, check_order_spec(std::move(in[0]), std::move(in[1]), std::move(in[3]),
                                       std::move(in[4])));
  QV_TRY(PyValue fs, require_positive(std::move(in[2]), "sampling rate"));
  QV_TRY(PyValue half, qv::py_truediv(fs, I(2)));
  QV_TRY(PyValue top, max2(s.fp, s.fstop));
  QV_TRY(bool too_high, qv::py_le(half, top));
  if (too_high) return PyError::value("both edge frequencies must lie below fs/2");
  QV_TRY(PyValue wp, prewarp(s.fp, fs));
  QV_TRY(PyValue ws, prewarp(s.fstop, fs));
  QV_TRY(bool low, qv::py_lt(s.fp, s.fstop));
  // An edge so far below fs that pi f / fs underflows has a tangent below
  // the doubles: the ratio is then taken on a wide exponent range.
  const PyValue& upper = low ? ws : wp;
  const PyValue& lower = low ? wp : ws;
  QV_TRY(WideReal wide_upper, wide_prewarp(low ? s.fstop : s.fp, fs, upper));
  QV_TRY(WideReal wide_lower, wide_prewarp(low ? s.fp : s.fstop, fs, lower));
  QV_TRY(EdgeRatio ratio, edge_ratio(upper, lower, wide_upper, wide_lower));
  QV_TRY(PyValue order, butterworth_order(ratio, s.rp, s.as));
  return order_result(std::move(order), low);
}

PyResult<PyValue> proc_butterworth_magnitude(ProcArgs args) {
  QV_TRY(auto in, take_args<3>(args, "butterworth_magnitude"));
  QV_TRY(PyValue n, require_whole(std::move(in[0]), "order", 1, 30));
  QV_TRY(PyValue fc, require_positive(std::move(in[1]), "cutoff frequency"));
  QV_TRY(PyValue f, require_nonnegative(std::move(in[2]), "frequency"));
  QV_TRY(PyValue ratio, qv::py_truediv(f, fc));
  QV_TRY(PyValue twice, qv::py_mul(I(2), n));
  PyResult<PyValue> r_pow = qv::py_pow(ratio, twice);
  if (!r_pow.ok() && r_pow.error().kind != qv::PyErrorKind::Overflow) return r_pow.error();
  // (f / fc)^(2N) beyond the doubles (f / fc itself may be): the magnitude
  // is 1 / sqrt(r) and the attenuation 10 log10(r), the 1 beside r being
  // far below r's last digit, with r on a wide exponent range.
  if (!r_pow.ok() || !std::isfinite(r_pow.value().as_float())) {
    QV_TRY(WideReal wide_ratio, wide_div(wide_real(f.as_float()), wide_real(fc.as_float())));
    WideReal wide_r = wide_real(1.0);
    for (int64_t k = 0, count = 2 * n.as_int(); k < count; ++k) {
      QV_TRY(WideReal next, wide_mul(wide_r, wide_ratio));
      wide_r = next;
    }
    QV_TRY(WideReal root, wide_root(wide_r, 2));
    QV_TRY(WideReal magnitude, wide_div(wide_real(1.0), root));
    QV_TRY(double log_r, wide_log10(wide_r));
    QV_TRY(PyValue attenuation, qv::py_mul(I(10), F(log_r)));
    return qv::dict_from_pairs({out("magnitude", F(wide_to_double(magnitude))),
                                out("attenuation_db", std::move(attenuation))});
  }
  PyValue r = std::move(r_pow).value();
  QV_TRY(PyValue one_r, qv::py_add(I(1), r));
  QV_TRY(PyValue root, qv::math_call("sqrt", one_r));
  QV_TRY(PyValue magnitude, qv::py_truediv(I(1), root));
  QV_TRY(PyValue lp, qv::math_call("log1p", r));
  QV_TRY(PyValue scaled, qv::py_mul(I(10), lp));
  QV_TRY(PyValue ln10, qv::math_call("log", I(10)));
  QV_TRY(PyValue attenuation, qv::py_truediv(scaled, ln10));
  return qv::dict_from_pairs(
      {out("magnitude", std::move(magnitude)), out("attenuation_db", std::move(attenuation))});
}

}  // namespace sp
