// Small filter designs: the windowed-sinc FIR low-pass, the second-order
// notch and the first-order low-pass mapped by the bilinear transform.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "qv_engine/modules/fraction/fraction.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace {
constexpr double kTinyCutoff = 0x1p-900;

// Every notch of this design is narrower than fs/2. At f0/Q = fs/2 and past
// it the formula gives no such notch: a pole on the unit circle (at fs/2,
// and at every whole multiple of fs/2), a pole outside it (between fs/2 and
// fs, and so on), or, past fs, both poles inside and a notch f0/Q - k fs
// wide, narrower than asked.
constexpr const char* kTooWide =
    "the notch bandwidth f0/Q must lie below fs/2, since no notch of this design is that wide: at fs/2 or "
    "more its formula puts a pole on or outside the unit circle, or gives a narrower notch than asked";
constexpr const char* kTooNear =
    "the notch bandwidth f0/Q must lie further below fs/2, since at these values rounding puts a pole "
    "outside the unit circle";
// Where f0/Q stands well below fs/2, it is f0 itself, within a few roundings
// of 0 or of fs/2, whose rounded coefficients put a pole outside.
constexpr const char* kEdgeRounded =
    "the notch frequency must lie further from 0 and from fs/2, since at these values rounding puts a pole "
    "outside the unit circle";

// The factors the unit reader multiplies a number by for the SI prefixes it
// knows (G, M, k, c, m, u, n, p, f), with the power of ten each stands for.
struct PrefixScale {
  double factor;
  int power;
};
constexpr PrefixScale kPrefixScales[] = {{1e9, 9},   {1e6, 6},   {1e3, 3},     {1e-2, -2},   {1e-3, -3},
                                         {1e-6, -6}, {1e-9, -9}, {1e-12, -12}, {1e-15, -15}};

// The significant digits of a float's repr ("50.0" and "0.2" have one,
// "3640.8999999999996" seventeen).
int significant_digits(std::string_view text) {
  text = text.substr(0, text.find_first_of("eE"));
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

qv::Rational power_of_ten(int power) {
  qv::BigInt p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(power < 0 ? -power : power));
  if (power >= 0) return qv::Rational(p);
  qv::Rational r(qv::BigInt(1), p);
  r.canonicalize();
  return r;
}

// The value a finite double was written as: the shortest decimal that gives
// it back (as repr writes it). A value given with an SI prefix reaches the
// procedure as the product the unit reader formed in doubles, which need not
// be the double nearest the value meant ("3.6409 kHz" gives
// 3640.8999999999996 Hz): where `prefixed` is set, a number of fewer digits
// that gives x back through a prefix's factor is taken instead.
std::optional<qv::Rational> value_as_written(double x, bool prefixed) {
  const std::string own = qv::repr_float(x);
  std::optional<qv::Rational> best = qv::fraction_from_decimal_text(own);
  if (!best || !prefixed) return best;
  int fewest = significant_digits(own);
  for (const PrefixScale& p : kPrefixScales) {
    // The number read lies within a unit or two in the last place of
    // x / factor.
    double number = x / p.factor;
    for (int i = 0; i < 2; ++i) number = std::nextafter(number, -HUGE_VAL);
    for (int step = 0; step < 5; ++step, number = std::nextafter(number, HUGE_VAL)) {
      if (!std::isfinite(number) || number * p.factor != x) continue;
      const std::string text = qv::repr_float(number);
      const int digits = significant_digits(text);
      if (digits >= fewest) continue;
      const std::optional<qv::Rational> r = qv::fraction_from_decimal_text(text);
      if (!r) continue;
      best = *r * power_of_ten(p.power);
      fewest = digits;
    }
  }
  return best;
}

// 2 f0 >= Q fs, decided exactly on the values as written, so that a Q of
// 0.2, stored a little above 1/5, counts as 1/5. The two frequencies may
// have been given with a prefix; Q, a plain number, has none. Those
// readings are looked for only within rounding of the edge, where they can
// decide it. Not finite counts as reaching it (the inputs are checked
// before).
bool typed_bandwidth_reaches_half_rate(double f0, double q, double fs) {
  const bool near_edge = !(std::fabs(2.0 * f0 - q * fs) > 1e-12 * (q * fs));
  const std::optional<qv::Rational> f = value_as_written(f0, near_edge);
  const std::optional<qv::Rational> r = value_as_written(q, false);
  const std::optional<qv::Rational> s = value_as_written(fs, near_edge);
  if (!f || !r || !s) return true;
  return 2 * *f >= *r * *s;
}

// 2 f0 >= Q fs on the exact binary values of the doubles given.
bool stored_bandwidth_reaches_half_rate(double f0, double q, double fs) {
  if (!std::isfinite(f0) || !std::isfinite(q) || !std::isfinite(fs)) return true;
  return qv::Rational(2) * qv::Rational(f0) >= qv::Rational(q) * qv::Rational(fs);
}

// Whether a root of z^2 + a1 z + a2 lies strictly outside the unit circle,
// judged on the exact values of the rounded coefficients: all lie in the
// closed disk exactly when |a2| <= 1 and |a1| <= 1 + a2.
bool pole_outside_unit_circle(double a1, double a2) {
  if (!std::isfinite(a1) || !std::isfinite(a2)) return true;
  const qv::Rational r1(a1);
  const qv::Rational r2(a2);
  return abs(r2) > 1 || abs(r1) > 1 + r2;
}
}  // namespace

PyResult<PyValue> proc_fir_window_design(ProcArgs args) {
  QV_TRY(auto in, take_args<4>(args, "fir_window_design"));
  QV_TRY(PyValue n, require_whole(std::move(in[0]), "number of taps", 1, 10001));
  QV_TRY(PyValue fc, require_positive(std::move(in[1]), "cutoff frequency"));
  QV_TRY(PyValue fs, require_positive(std::move(in[2]), "sampling rate"));
  QV_TRY(PyValue half, qv::py_truediv(fs, I(2)));
  QV_TRY(bool too_high, qv::py_le(half, fc));
  if (too_high) return PyError::value("the cutoff must lie below fs/2");
  PyValue w;
  QV_TRY(bool several, qv::py_lt(I(1), n));
  if (several) {
    QV_TRY(PyValue coefficients,
           window_coefficients(std::move(in[3]), n, qv::value_from_str("symmetric")));
    QV_TRY(PyValue samples, qv::py_getitem(coefficients, qv::value_from_str("w")));
    w = std::move(samples);
  } else {
    w = qv::list_from_vec({F(1.0)});
  }
  QV_TRY(PyValue two_fc, qv::py_mul(I(2), fc));
  QV_TRY(PyValue c, qv::py_truediv(two_fc, fs));
  // Far below fs (2 fc / fs under 2^-900) every sinc is exactly 1 and c only
  // scales the taps, which are then scaled to unit gain: c, which may have
  // lost its digits below the doubles or vanished, is left out.
  const PyValue gain = c.as_float() < kTinyCutoff ? F(1.0) : c;
  QV_TRY(PyValue n_less, qv::py_sub(n, I(1)));
  QV_TRY(PyValue m, qv::py_truediv(n_less, I(2)));
  QV_TRY(int64_t taps, qv::value_to_i64(n));
  std::vector<PyValue> h;
  h.reserve(static_cast<size_t>(taps));
  for (int64_t i = 0; i < taps; ++i) {
    QV_TRY(PyValue offset, qv::py_sub(I(i), m));
    QV_TRY(PyValue x, qv::py_mul(c, offset));
    PyValue sinc = F(1.0);
    if (!is_zero(x)) {
      QV_TRY(PyValue arg, qv::py_mul(F(transform::kPi), x));
      QV_TRY(PyValue sine, qv::math_call("sin", arg));
      QV_TRY(PyValue divisor, qv::py_mul(F(transform::kPi), x));
      QV_TRY(PyValue ratio, qv::py_truediv(sine, divisor));
      sinc = std::move(ratio);
    }
    QV_TRY(PyValue cs, qv::py_mul(gain, sinc));
    QV_TRY(PyValue wn, qv::py_getitem(w, I(i)));
    QV_TRY(PyValue tap, qv::py_mul(cs, wn));
    push_value(h, std::move(tap));
  }
  QV_TRY(PyValue total, qv::py_fsum(qv::list_from_vec(h)));
  // Two hann taps are both zero: nothing is left to scale to unit DC gain.
  if (is_zero(total))
    return PyError::value(
        "the windowed taps sum to 0, so they cannot be scaled to a DC gain of 1: use more taps or "
        "another window");
  std::vector<PyValue> taps_out;
  taps_out.reserve(h.size());
  for (const PyValue& v : h) {
    QV_TRY(PyValue scaled, qv::py_truediv(v, total));
    QV_TRY(PyValue rounded, round_sig12(scaled));
    taps_out.push_back(std::move(rounded));
  }
  return qv::dict_from_pairs({out("h", qv::list_from_vec(std::move(taps_out)))});
}

PyResult<PyValue> proc_notch_filter_design(ProcArgs args) {
  QV_TRY(auto in, take_args<3>(args, "notch_filter_design"));
  QV_TRY(PyValue f0, require_positive(std::move(in[0]), "notch frequency"));
  QV_TRY(PyValue q, require_positive(std::move(in[1]), "quality factor"));
  QV_TRY(PyValue fs, require_positive(std::move(in[2]), "sampling rate"));
  QV_TRY(PyValue half, qv::py_truediv(fs, I(2)));
  QV_TRY(bool too_high, qv::py_le(half, f0));
  if (too_high) return PyError::value("the notch frequency must lie below fs/2");
  // The half bandwidth w0 / 2Q reaches pi/2 where f0/Q reaches fs/2: there
  // tan(w0 / 2Q) is infinite and the denominator tends to z^2 - 1, poles on
  // the unit circle; beyond it the tangent turns negative (a pole outside
  // the circle), is 0 at pi (b = a, poles on the zeros) and, past pi,
  // starts over (a narrower notch, f0/Q - fs wide, with its poles inside).
  // Decided on the values as written, so that f0/Q = fs/2 as typed is
  // refused however its decimals were rounded to doubles.
  if (typed_bandwidth_reaches_half_rate(f0.as_float(), q.as_float(), fs.as_float()))
    return PyError::value(kTooWide);
  // Below the edge as written, the doubles the values were rounded to can
  // still reach it: the poles of that design lie on or past the circle.
  if (stored_bandwidth_reaches_half_rate(f0.as_float(), q.as_float(), fs.as_float()))
    return PyError::value(kTooNear);
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(transform::kPi)));
  QV_TRY(PyValue angle, qv::py_mul(two_pi, f0));
  QV_TRY(PyValue w0, qv::py_truediv(angle, fs));
  QV_TRY(PyValue w0_q, qv::py_truediv(w0, q));
  QV_TRY(PyValue half_bw, qv::py_truediv(w0_q, I(2)));
  QV_TRY(PyValue beta, qv::math_call("tan", half_bw));
  // Within a few roundings of f0/Q = fs/2 the computed half bandwidth can
  // pass pi/2 although f0/Q lies below fs/2: its tangent is then negative.
  // (A tangent of 0, from a half bandwidth lost below the doubles, gives
  // g = 1 and b equal to a, as a very narrow notch nearly does.)
  if (!(beta.as_float() >= 0.0) || !std::isfinite(beta.as_float())) return PyError::value(kTooNear);
  QV_TRY(PyValue one_beta, qv::py_add(I(1), beta));
  QV_TRY(PyValue g, qv::py_truediv(I(1), one_beta));
  QV_TRY(PyValue minus_2g, qv::py_mul(I(-2), g));
  QV_TRY(PyValue cos_b, qv::math_call("cos", w0));
  QV_TRY(PyValue b1, qv::py_mul(minus_2g, cos_b));
  QV_TRY(PyValue minus_2g_a, qv::py_mul(I(-2), g));
  QV_TRY(PyValue cos_a, qv::math_call("cos", w0));
  QV_TRY(PyValue a1, qv::py_mul(minus_2g_a, cos_a));
  QV_TRY(PyValue two_g, qv::py_mul(I(2), g));
  QV_TRY(PyValue a2, qv::py_sub(two_g, I(1)));
  // Close to that edge, with f0 near 0 or fs/2 also further from it, the
  // rounded coefficients can put a pole just outside the circle. A pole
  // rounded onto the circle is kept: it lies on a zero of b, or as near one
  // as the rounding of cos(w0) allows (a notch at 0 or fs/2 in all but
  // name, or a Q so large that b equals a), where the exact design has it
  // just inside.
  if (pole_outside_unit_circle(a1.as_float(), a2.as_float()))
    return PyError::value(2.0 * f0.as_float() < 0.999 * q.as_float() * fs.as_float() ? kEdgeRounded : kTooNear);
  PyValue b = qv::list_from_vec({g, std::move(b1), g});
  PyValue a = qv::list_from_vec({F(1.0), std::move(a1), std::move(a2)});
  return qv::dict_from_pairs({out("b", std::move(b)), out("a", std::move(a))});
}

PyResult<PyValue> proc_bilinear_rc_lowpass(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "bilinear_rc_lowpass"));
  QV_TRY(PyValue fc, require_positive(std::move(in[0]), "cutoff frequency"));
  QV_TRY(PyValue fs, require_positive(std::move(in[1]), "sampling rate"));
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(transform::kPi)));
  QV_TRY(PyValue wc, qv::py_mul(two_pi, fc));
  QV_TRY(PyValue k, qv::py_mul(I(2), fs));
  QV_TRY(PyValue sum0, qv::py_add(wc, k));
  QV_TRY(PyValue b0, qv::py_truediv(wc, sum0));
  QV_TRY(PyValue sum1, qv::py_add(wc, k));
  QV_TRY(PyValue b1, qv::py_truediv(wc, sum1));
  QV_TRY(PyValue diff, qv::py_sub(wc, k));
  QV_TRY(PyValue sum2, qv::py_add(wc, k));
  QV_TRY(PyValue a1, qv::py_truediv(diff, sum2));
  return qv::dict_from_pairs(
      {out("b0", std::move(b0)), out("b1", std::move(b1)), out("a1", std::move(a1))});
}

}  // namespace sp
