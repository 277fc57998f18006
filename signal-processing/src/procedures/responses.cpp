// Responses on the unit circle: magnitude and phase at one frequency, and the
// group delay, from the numerator and denominator evaluated at e^{jw}.
#include <cmath>
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/constants.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace {

struct CircleValues {
  PyValue sum;         // S = sum of c[k] e^{-jwk}
  PyValue derivative;  // D = sum of k c[k] e^{-jwk}
};

// complex(fsum of the real parts, fsum of the imaginary parts). The terms
// are Complex values, so their parts are the floats math.fsum would read.
PyResult<PyValue> response_complex_sum(const std::vector<PyValue>& terms) {
  std::vector<double> re;
  std::vector<double> im;
  re.reserve(terms.size());
  im.reserve(terms.size());
  for (const PyValue& t : terms) {
    if (!t.is(qv::PyKind::Complex)) return PyError::type("unsupported operand for complex");
    re.push_back(t.re());
    im.push_back(t.im());
  }
  return PyValue::from_complex(qv::fsum_doubles(re), qv::fsum_doubles(im));
}

// S = sum of c[k] e^{-jwk}, and with want_derivative also D = sum of
// k c[k] e^{-jwk}. The frequency response never reads D, so it is not formed
// there (an overflow in that unused sum cannot fail the response).
PyResult<CircleValues> poly_on_unit_circle(const PyValue& c, const PyValue& w, bool want_derivative) {
  QV_TRY(PyValue minus_j, qv::py_unary_neg(C(0.0, 1.0)));
  QV_TRY(PyValue jw, qv::py_mul(minus_j, w));
  const std::vector<PyValue>& cs = items(c);
  std::vector<PyValue> t;
  t.reserve(cs.size());
  for (size_t k = 0; k < cs.size(); ++k) {
    QV_TRY(PyValue exponent, qv::py_mul(jw, I(static_cast<int64_t>(k))));
    QV_TRY(PyValue e, qv::cmath_call("exp", exponent));
    QV_TRY(PyValue term, qv::py_mul(cs[k], e));
    t.push_back(std::move(term));
  }
  CircleValues out_values;
  if (want_derivative) {
    std::vector<PyValue> u;
    u.reserve(t.size());
    for (size_t k = 0; k < t.size(); ++k) {
      QV_TRY(PyValue term, qv::py_mul(I(static_cast<int64_t>(k)), t[k]));
      u.push_back(std::move(term));
    }
    QV_TRY(PyValue d, response_complex_sum(u));
    out_values.derivative = std::move(d);
  }
  QV_TRY(PyValue s, response_complex_sum(t));
  out_values.sum = std::move(s);
  return out_values;
}

// fsum of abs(v) over the coefficients (a validated list of floats).
PyResult<PyValue> abs_sum(const PyValue& c) {
  std::vector<double> mags;
  mags.reserve(items(c).size());
  for (const PyValue& v : items(c)) {
    QV_TRY(PyValue m, qv::py_abs(v));
    QV_TRY(double x, qv::value_to_f64(m));
    mags.push_back(x);
  }
  return PyValue::from_float(qv::fsum_doubles(mags));
}

// Coefficients whose largest magnitude lies below 2^-960 make products with
// e^{-jwk} among the subnormals, which keep few digits or none: such a list
// is lifted by a power of two to a largest magnitude of about 1, which
// scales its sum on the unit circle exactly. The exponent of that power, or
// 0 when the list is left as it is.
int coefficient_lift(const PyValue& c) {
  std::vector<double> values;
  values.reserve(items(c).size());
  for (const PyValue& v : items(c)) values.push_back(v.as_float());
  return static_cast<int>(tiny_shift(values, 0x1p-960));
}

PyValue lifted(const PyValue& c, int e) { return e == 0 ? c : scaled_floats(items(c), e); }

// A non-zero Complex z on the wide range: w 2^e with the larger part of w
// in [1, 2).
WideComplex normalised(const PyValue& z) { return wide_complex(z.re(), z.im(), 0); }

// The mantissa w of a wide value as a Complex.
PyValue mantissa(const WideComplex& z) { return C(z.re, z.im); }

// 20 log10(2): the level of a factor of two in dB.
constexpr double kDbPerOctave = 6.020599913279624;

// Whether both parts of a Complex lie below the normal doubles.
bool parts_below_normal(const PyValue& z) { return below_normal(z.re()) && below_normal(z.im()); }

struct Opening {
  PyValue b, a, fs, w;
};

// Validation of b, a (default [1.0]), fs and f, the band check, and
// w = 2 pi f / fs.
PyResult<Opening> opening(std::array<PyValue, 4>& in) {
  Opening o;
  QV_TRY(PyValue b, require_number_list(std::move(in[0]), "b", 1, 10000));
  o.b = std::move(b);
  if (in[3].is(qv::PyKind::None)) {
    o.a = qv::list_from_vec({F(1.0)});
  } else {
    QV_TRY(PyValue a, require_number_list(std::move(in[3]), "a", 1, 10000));
    o.a = std::move(a);
  }
  QV_TRY(PyValue fs, require_positive(std::move(in[2]), "sampling rate"));
  QV_TRY(PyValue f, require_nonnegative(std::move(in[1]), "frequency"));
  QV_TRY(PyValue half, qv::py_truediv(fs, I(2)));
  QV_TRY(PyValue bound, qv::py_mul(half, F(1.0 + 1e-12)));
  QV_TRY(bool above, qv::py_lt(bound, f));
  if (above) return PyError::value("the frequency must lie between 0 and fs/2");
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(transform::kPi)));
  QV_TRY(PyValue angle, qv::py_mul(two_pi, f));
  QV_TRY(PyValue w, qv::py_truediv(angle, fs));
  o.fs = std::move(fs);
  o.w = std::move(w);
  return o;
}

}  // namespace

PyResult<PyValue> proc_frequency_response(ProcArgs args) {
  QV_TRY(auto in, take_args<4>(args, "frequency_response"));
  QV_TRY(Opening o, opening(in));
  const int b_lift = coefficient_lift(o.b);
  const int a_lift = coefficient_lift(o.a);
  const PyValue b = lifted(o.b, b_lift);
  const PyValue a = lifted(o.a, a_lift);
  QV_TRY(CircleValues num, poly_on_unit_circle(b, o.w, false));
  QV_TRY(PyValue b_scale, abs_sum(b));
  QV_TRY(PyValue big_b, chop_complex(num.sum, b_scale));
  QV_TRY(CircleValues den, poly_on_unit_circle(a, o.w, false));
  QV_TRY(PyValue a_scale, abs_sum(a));
  QV_TRY(PyValue big_a, chop_complex(den.sum, a_scale));
  if (is_zero(big_a))
    return PyError::value("the denominator vanishes at this frequency (a pole on the unit circle)");
  // Lists lifted by different powers, or a quotient among the subnormals or
  // below them: the quotient of the two sums each brought to about 1,
  // h = w 2^e, gives the magnitude, its level as 20 log10|w| + 20 e log10(2),
  // and the phase.
  const bool b_vanishes = is_zero(big_b);
  const bool lifted_apart = b_lift != a_lift && !b_vanishes;
  PyValue h;
  if (!lifted_apart) {
    QV_TRY(PyValue quotient, qv::py_truediv(big_b, big_a));
    h = std::move(quotient);
  }
  if (lifted_apart || (!b_vanishes && h.is(qv::PyKind::Complex) && parts_below_normal(h))) {
    const WideComplex nb = normalised(big_b), na = normalised(big_a);
    // Within a few thousand of 0: the exponents of two doubles and two lifts.
    const int e = static_cast<int>(nb.e - na.e) - b_lift + a_lift;
    QV_TRY(PyValue w, qv::py_truediv(mantissa(nb), mantissa(na)));
    QV_TRY(PyValue w_magnitude, qv::py_abs(w));
    QV_TRY(PyValue w_db, amplitude_db(w_magnitude));
    QV_TRY(PyValue shift_db, qv::py_mul(F(kDbPerOctave), I(e)));
    QV_TRY(PyValue magnitude_db, qv::py_add(w_db, shift_db));
    QV_TRY(PyValue im, qv::py_imag(w));
    QV_TRY(PyValue re, qv::py_real(w));
    QV_TRY(PyValue phase, qv::math_atan2(im, re));
    return qv::dict_from_pairs({out("magnitude", F(std::ldexp(w_magnitude.as_float(), e))),
                                out("magnitude_db", std::move(magnitude_db)), out("phase", std::move(phase))});
  }
  if (is_zero(h)) {
    QV_TRY(PyValue inf, const_inf());
    QV_TRY(PyValue neg_inf, qv::py_unary_neg(inf));
    return qv::dict_from_pairs({out("magnitude", F(0.0)), out("magnitude_db", std::move(neg_inf)),
                                out("phase", F(0.0))});
  }
  QV_TRY(PyValue magnitude, qv::py_abs(h));
  QV_TRY(PyValue magnitude_db, amplitude_db(magnitude));
  QV_TRY(PyValue im, qv::py_imag(h));
  QV_TRY(PyValue re, qv::py_real(h));
  QV_TRY(PyValue phase, qv::math_atan2(im, re));
  return qv::dict_from_pairs({out("magnitude", std::move(magnitude)),
                              out("magnitude_db", std::move(magnitude_db)),
                              out("phase", std::move(phase))});
}

PyResult<PyValue> proc_group_delay(ProcArgs args) {
  QV_TRY(auto in, take_args<4>(args, "group_delay"));
  QV_TRY(Opening o, opening(in));
  QV_TRY(CircleValues num, poly_on_unit_circle(o.b, o.w, true));
  QV_TRY(CircleValues den, poly_on_unit_circle(o.a, o.w, true));
  const char* undefined = "the group delay is undefined at a zero or pole on the unit circle";
  QV_TRY(PyValue b_mag, qv::py_abs(num.sum));
  QV_TRY(PyValue b_scale, abs_sum(o.b));
  QV_TRY(PyValue b_floor, qv::py_mul(F(1e-12), b_scale));
  QV_TRY(bool b_vanishes, qv::py_le(b_mag, b_floor));
  if (b_vanishes) return PyError::value(undefined);
  QV_TRY(PyValue a_mag, qv::py_abs(den.sum));
  QV_TRY(PyValue a_scale, abs_sum(o.a));
  QV_TRY(PyValue a_floor, qv::py_mul(F(1e-12), a_scale));
  QV_TRY(bool a_vanishes, qv::py_le(a_mag, a_floor));
  if (a_vanishes) return PyError::value(undefined);
  QV_TRY(PyValue kb, qv::py_truediv(num.derivative, num.sum));
  QV_TRY(PyValue ka, qv::py_truediv(den.derivative, den.sum));
  QV_TRY(PyValue kb_re, qv::py_real(kb));
  QV_TRY(PyValue ka_re, qv::py_real(ka));
  QV_TRY(PyValue samples, qv::py_sub(kb_re, ka_re));
  QV_TRY(PyValue seconds, qv::py_truediv(samples, o.fs));
  return qv::dict_from_pairs({out("samples", std::move(samples)), out("seconds", std::move(seconds))});
}

}  // namespace sp
