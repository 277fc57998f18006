// Fourier series and transforms: harmonics of standard waveforms, the
// spectra of a rectangular and of a one-sided exponential pulse, total
// harmonic distortion, and the analytic envelope of a sampled signal.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "procedures/comm_private.h"
#include "procedures/transform_helpers.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// The three waveforms a caller may name. proc_fourier_series_harmonic tests for square and
// triangle and handles whatever else passes its membership check as a sawtooth, so a name added
// here also needs a branch of its own there.
PyResult<PyValue> init_waveform_names() {
  return qv::list_from_vec(
      {qv::value_from_str("square"), qv::value_from_str("triangle"), qv::value_from_str("sawtooth")});
}

}  // namespace

PyResult<PyValue> const_waveform_names() {
  // Built on a thread's first call and kept for that thread, so threads do not share the cell. It
  // holds the whole PyResult, so a failure to build the list would be kept and returned again as
  // well.
  thread_local const PyResult<PyValue> cell = init_waveform_names();
  return cell;
}

// Picks the Fourier coefficient of one harmonic from a closed formula for each waveform, with no
// summing or integration. A square wave of peak 1 at n = 3 gives an amplitude of 4 / (3 pi) =
// 0.4244, a relative value of 1/3 and an rms of 0.3001.
PyResult<PyValue> proc_fourier_series_harmonic(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "fourier_series_harmonic"));
  PyValue waveform = std::move(a[0]);
  QV_TRY(PyValue names, const_waveform_names());
  QV_TRY(bool known, qv::py_contains(names, waveform));
  if (!known) return PyError::value("waveform must be square, triangle or sawtooth");
  QV_TRY(PyValue amp, require_positive(std::move(a[1]), "peak amplitude"));
  QV_TRY(PyValue n, require_whole(std::move(a[2]), "harmonic number", 1, 1000));
  const PyValue pi = F(kPi);
  // These zeros are the answer for the even harmonics of the square and the triangle, whose
  // branches then assign nothing: n = 2 returns 0 for all three outputs, not an error.
  PyValue amplitude = F(0.0);
  PyValue relative = F(0.0);
  if (qv::value_eq(waveform, qv::value_from_str("square"))) {
    // Odd harmonics only: 4A / (n pi), relative 1/n.
    QV_TRY(PyValue parity, qv::py_mod(n, I(2)));
    if (qv::value_truthy(parity)) {
      QV_TRY(PyValue num, qv::py_mul(I(4), amp));
      QV_TRY(PyValue den, qv::py_mul(n, pi));
      QV_TRY(PyValue v, qv::py_truediv(num, den));
      QV_TRY(PyValue r, qv::py_truediv(F(1.0), n));
      amplitude = std::move(v);
      relative = std::move(r);
    }
  } else if (qv::value_eq(waveform, qv::value_from_str("triangle"))) {
    // Odd harmonics only: 8A / (pi^2 n^2), relative 1/n^2.
    QV_TRY(PyValue parity, qv::py_mod(n, I(2)));
    if (qv::value_truthy(parity)) {
      QV_TRY(PyValue num, qv::py_mul(I(8), amp));
      QV_TRY(PyValue pi2, qv::py_pow(pi, I(2)));
      QV_TRY(PyValue pi2n, qv::py_mul(pi2, n));
      // n is multiplied in twice to give pi^2 n^2. At n = 3 and a peak of 1 the amplitude is 8 /
      // (9 pi^2) = 0.0901 and the relative value 1/9.
      QV_TRY(PyValue den, qv::py_mul(pi2n, n));
      QV_TRY(PyValue v, qv::py_truediv(num, den));
      QV_TRY(PyValue nn, qv::py_mul(n, n));
      QV_TRY(PyValue r, qv::py_truediv(F(1.0), nn));
      amplitude = std::move(v);
      relative = std::move(r);
    }
  } else {
    // Sawtooth: every harmonic, 2A / (n pi), relative 1/n.
    QV_TRY(PyValue num, qv::py_mul(I(2), amp));
    QV_TRY(PyValue den, qv::py_mul(n, pi));
    QV_TRY(PyValue v, qv::py_truediv(num, den));
    QV_TRY(PyValue r, qv::py_truediv(F(1.0), n));
    amplitude = std::move(v);
    relative = std::move(r);
  }
  // The rms of this one sinusoidal harmonic, its peak over sqrt(2), not that of the whole
  // waveform.
  QV_TRY(PyValue root2, qv::math_call("sqrt", I(2)));
  QV_TRY(PyValue rms, qv::py_truediv(amplitude, root2));
  return result_dict(out("amplitude", std::move(amplitude)), out("relative", std::move(relative)),
                     out("rms", std::move(rms)));
}

// Evaluates X = A tau sinc(f tau) for a real spectrum, so the phase shows only as the sign of X.
// With A = 2, tau = 0.5 and f = 1, f tau is 0.5, the sinc is 2/pi = 0.6366, X is 0.6366 and the
// first null lies at 2.
PyResult<PyValue> proc_rect_pulse_spectrum(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "rect_pulse_spectrum"));
  QV_TRY(PyValue amp, require_real(std::move(a[0]), "amplitude"));
  QV_TRY(PyValue tau, require_positive(std::move(a[1]), "pulse width"));
  QV_TRY(PyValue f, require_nonnegative(std::move(a[2]), "frequency"));
  // A negative amplitude is accepted and flips the sign of X; only 0 is refused, as its spectrum
  // would vanish at every frequency.
  if (qv::value_eq(amp, I(0))) return PyError::value("the amplitude must not be 0");
  const PyValue pi = F(kPi);
  QV_TRY(PyValue ft, qv::py_mul(f, tau));
  // sinc(f tau) = sin(pi f tau) / (pi f tau), 1 at f tau = 0 (also when the
  // product underflows).
  PyValue sinc = F(1.0);
  if (!qv::value_eq(ft, I(0))) {
    QV_TRY(PyValue arg, qv::py_mul(pi, ft));
    // At whole values of f tau the rounded pi leaves a sine near 1e-16 and not an exact 0, so X at
    // a null is a tiny residue.
    QV_TRY(PyValue s, qv::math_call("sin", arg));
    QV_TRY(PyValue den, qv::py_mul(pi, ft));
    QV_TRY(PyValue q, qv::py_truediv(s, den));
    sinc = std::move(q);
  }
  QV_TRY(PyValue at, qv::py_mul(amp, tau));
  QV_TRY(PyValue x, qv::py_mul(at, sinc));
  QV_TRY(PyValue at2, qv::py_mul(amp, tau));
  QV_TRY(PyValue x2, qv::py_mul(at2, sinc));
  // The absolute value is needed for a negative amplitude and also for a positive one in the side
  // lobes where the sinc is negative, such as 1 < f tau < 2.
  QV_TRY(PyValue magnitude, qv::py_abs(x2));
  QV_TRY(PyValue first_null, qv::py_truediv(F(1.0), tau));
  return result_dict(out("X", std::move(x)), out("magnitude", std::move(magnitude)),
                     out("first_null", std::move(first_null)));
}

// Gives the same complex value in polar and in rectangular form, each worked out from w directly.
// At w = 1 the magnitude is A tau / sqrt(2), the phase -pi/4, and re and im are A tau / 2 and -A
// tau / 2.
PyResult<PyValue> proc_exponential_pulse_spectrum(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "exponential_pulse_spectrum"));
  QV_TRY(PyValue amp, require_positive(std::move(a[0]), "amplitude"));
  QV_TRY(PyValue tau, require_positive(std::move(a[1]), "time constant"));
  QV_TRY(PyValue f, require_nonnegative(std::move(a[2]), "frequency"));
  // w = 2 pi f tau; X(f) = A tau / (1 + j w).
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(kPi)));
  QV_TRY(PyValue two_pi_f, qv::py_mul(two_pi, f));
  QV_TRY(PyValue w, qv::py_mul(two_pi_f, tau));
  QV_TRY(PyValue ww, qv::py_mul(w, w));
  QV_TRY(PyValue d, qv::py_add(I(1), ww));
  QV_TRY(PyValue at, qv::py_mul(amp, tau));
  QV_TRY(PyValue rd, qv::math_call("sqrt", d));
  QV_TRY(PyValue magnitude, qv::py_truediv(at, rd));
  QV_TRY(PyValue atn, qv::math_call("atan", w));
  QV_TRY(PyValue neg_atn, qv::py_unary_neg(atn));
  // At f = 0 the negated arctangent is -0.0; adding 0.0 turns it into plain 0.0 and leaves other
  // values unchanged.
  QV_TRY(PyValue phase, qv::py_add(neg_atn, F(0.0)));
  QV_TRY(PyValue at2, qv::py_mul(amp, tau));
  QV_TRY(PyValue ww2, qv::py_mul(w, w));
  QV_TRY(PyValue d2, qv::py_add(I(1), ww2));
  QV_TRY(PyValue re, qv::py_truediv(at2, d2));
  QV_TRY(PyValue neg_a, qv::py_unary_neg(amp));
  QV_TRY(PyValue nat, qv::py_mul(neg_a, tau));
  QV_TRY(PyValue natw, qv::py_mul(nat, w));
  QV_TRY(PyValue ww3, qv::py_mul(w, w));
  QV_TRY(PyValue d3, qv::py_add(I(1), ww3));
  QV_TRY(PyValue im_q, qv::py_truediv(natw, d3));
  // The same step as for the phase: at f = 0 the numerator is -A tau times 0, a negative zero that
  // must not reach the output.
  QV_TRY(PyValue im, qv::py_add(im_q, F(0.0)));
  return result_dict(out("magnitude", std::move(magnitude)), out("phase", std::move(phase)),
                     out("re", std::move(re)), out("im", std::move(im)));
}

// Entry 0 of the list is the fundamental and the rest are the harmonics; the minimum length of 2
// guarantees at least one harmonic. For [10, 3, 4] the ratio is sqrt(9 + 16) / 10 = 0.5, or 50
// percent.
PyResult<PyValue> proc_thd(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "thd"));
  QV_TRY(PyValue v, require_number_list(std::move(a[0]), "harmonic amplitudes", 2, 10000));
  QV_TRY(PyValue v0, qv::py_getitem(v, I(0)));
  // The fundamental is the divisor further down, so 0 is refused here, while a harmonic may be 0.
  QV_TRY(bool no_fundamental, qv::py_le(v0, I(0)));
  bool bad = no_fundamental;
  if (!bad) {
    QV_TRY(std::vector<PyValue> items, qv::value_iter(v));
    std::vector<bool> negative;
    negative.reserve(items.size());
    for (const PyValue& item : items) {
      QV_TRY(bool below, qv::py_lt(item, I(0)));
      negative.push_back(below);
    }
    for (bool b : negative) bad = bad || b;
  }
  if (bad) return PyError::value("the amplitudes must be >= 0 and the fundamental > 0");
  // sqrt(V1^2 + V2^2 + ...) / V0, the squares summed exactly.
  QV_TRY(PyValue harmonics, qv::py_slice(v, 1, std::nullopt, std::nullopt));
  QV_TRY(std::vector<PyValue> hs, qv::value_iter(harmonics));
  std::vector<PyValue> squares;
  for (const PyValue& h : hs) {
    QV_TRY(PyValue sq, qv::py_mul(h, h));
    push_value(squares, std::move(sq));
  }
  QV_TRY(PyValue s, qv::py_fsum(qv::list_from_vec(std::move(squares))));
  QV_TRY(PyValue root, qv::math_call("sqrt", s));
  QV_TRY(PyValue fundamental, qv::py_getitem(v, I(0)));
  QV_TRY(PyValue thd, qv::py_truediv(root, fundamental));
  QV_TRY(PyValue percent, qv::py_mul(I(100), thd));
  // Harmonics whose squares fall below the doubles, or a ratio that does:
  // the norm taken scaled, the ratio and its decibels on a wide exponent
  // range. Harmonics that are all zero keep the ordinary path.
  std::vector<double> amplitudes(hs.size());
  double largest = 0.0;
  for (size_t i = 0; i < hs.size(); ++i) {
    amplitudes[i] = hs[i].as_float();
    largest = std::max(largest, std::fabs(amplitudes[i]));
  }
  // In doubles, harmonics of 1e-200 have squares that vanish to 0, although against a fundamental
  // of 1e-190 the true ratio is 1e-10. The test on the largest harmonic catches small squares, the
  // one on the ratio catches a tiny quotient of ordinary numbers.
  if (largest != 0.0 && (largest < kSquareFloor || below_normal(thd.as_float()))) {
    QV_TRY(WideReal sum, wide_sum_of_squares(amplitudes));
    QV_TRY(WideReal norm, wide_root(sum, 2));
    QV_TRY(WideReal ratio, wide_div(norm, wide_real(fundamental.as_float())));
    QV_TRY(WideReal hundredfold, wide_mul(ratio, wide_real(100.0)));
    // The logarithm is taken of the wide ratio before it is narrowed to a double, so the decibels
    // do not depend on whether the ratio itself survives that conversion.
    QV_TRY(double log_ratio, wide_log10(ratio));
    QV_TRY(PyValue wide_db, qv::py_mul(F(20.0), F(log_ratio)));
    return result_dict(out("thd", F(wide_to_double(ratio))), out("percent", F(wide_to_double(hundredfold))),
                       out("db", std::move(wide_db)));
  }
  PyValue db;
  // A ratio of 0 has no logarithm, so only a positive one goes to amplitude_db.
  QV_TRY(bool positive, qv::py_lt(I(0), thd));
  if (positive) {
    QV_TRY(PyValue d, amplitude_db(thd));
    db = std::move(d);
  } else {
    // No harmonic content: minus infinity decibels.
    QV_TRY(PyValue inf, const_inf());
    QV_TRY(PyValue neg_inf, qv::py_unary_neg(inf));
    db = std::move(neg_inf);
  }
  return result_dict(out("thd", std::move(thd)), out("percent", std::move(percent)),
                     out("db", std::move(db)));
}

// Transforms the signal, removes its negative frequencies, transforms back and reads the envelope
// as the modulus and the Hilbert transform as the imaginary part. For [1, 0, -1, 0] the spectrum
// is [0, 2, 0, 2], weighted [0, 4, 0, 0]; the way back over 4 gives 1, j, -1, -j, hence an
// envelope of all ones and a Hilbert transform of [0, 1, 0, -1].
PyResult<PyValue> proc_analytic_envelope(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "analytic_envelope"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 1, 65536));
  QV_TRY(PyValue n_val, qv::py_len(x));
  // The chop scale: the exact sum of |x[n]|.
  QV_TRY(std::vector<PyValue> samples, qv::value_iter(x));
  std::vector<PyValue> magnitudes;
  for (const PyValue& s : samples) {
    QV_TRY(PyValue m, qv::py_abs(s));
    push_value(magnitudes, std::move(m));
  }
  // Summed over the whole signal, so that every output sample is chopped against the same scale,
  // even where the signal itself passes through 0.
  QV_TRY(PyValue scale, qv::py_fsum(qv::list_from_vec(std::move(magnitudes))));
  QV_TRY(PyValue spectrum, dft_transform(x, I(-1)));
  // Weights of the analytic signal: DC (and Nyquist for even N) once, the
  // positive frequencies twice, the negative ones not at all.
  QV_TRY(int64_t n, qv::value_to_i64(n_val));
  QV_TRY(PyValue parity, qv::py_mod(n_val, I(2)));
  const bool even = qv::value_eq(parity, I(0));
  QV_TRY(PyValue half_val, qv::py_floordiv(n_val, I(2)));
  QV_TRY(int64_t half, qv::value_to_i64(half_val));
  // Filled with zeros first, so the bins above the middle, which hold the negative frequencies,
  // need no loop of their own.
  std::vector<PyValue> h(static_cast<size_t>(n), F(0.0));
  h[0] = F(1.0);
  if (even) {
    // For N = 4 the weights become 1, 2, 1, 0; for N = 2 the loop is empty and they are 1, 1.
    h[static_cast<size_t>(half)] = F(1.0);
    for (int64_t k = 1; k < half; ++k) h[static_cast<size_t>(k)] = F(2.0);
  } else {
    // An odd length has no Nyquist bin, so bin `half` is an ordinary positive frequency and is
    // doubled too: N = 5 gives 1, 2, 2, 0, 0, and N = 1 keeps just the DC weight.
    for (int64_t k = 1; k < half + 1; ++k) h[static_cast<size_t>(k)] = F(2.0);
  }
  QV_TRY(PyValue pairs, qv::py_zip(spectrum, qv::list_from_vec(std::move(h))));
  QV_TRY(std::vector<PyValue> bins, qv::value_iter(pairs));
  std::vector<PyValue> weighted;
  for (const PyValue& bin : bins) {
    QV_TRY(PyValue xk, qv::py_getitem(bin, I(0)));
    QV_TRY(PyValue hk, qv::py_getitem(bin, I(1)));
    QV_TRY(PyValue yk, qv::py_mul(xk, hk));
    push_value(weighted, std::move(yk));
  }
  QV_TRY(PyValue z, dft_transform(qv::list_from_vec(std::move(weighted)), I(1)));
  QV_TRY(std::vector<PyValue> zs, qv::value_iter(z));
  std::vector<PyValue> envelope;
  std::vector<PyValue> hilbert;
  for (const PyValue& zn : zs) {
    // The forward and backward transforms together multiply the samples by N; this division
    // restores their size and must come before the chop, whose scale is in units of the signal.
    QV_TRY(PyValue scaled, qv::py_truediv(zn, n_val));
    QV_TRY(PyValue xa, chop_complex(scaled, scale));
    QV_TRY(PyValue mag, qv::py_abs(xa));
    QV_TRY(PyValue im, qv::py_imag(xa));
    push_value(envelope, std::move(mag));
    push_value(hilbert, std::move(im));
  }
  return result_dict(out("envelope", qv::list_from_vec(std::move(envelope))),
                     out("hilbert", qv::list_from_vec(std::move(hilbert))));
}

}  // namespace sp
