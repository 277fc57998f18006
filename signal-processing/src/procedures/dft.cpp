// DFT and FFT bodies: the whole spectrum of a sequence, one bin, the inverse
// transform, the frequency resolution and the frequency of a bin.
//
// Every sum is exact and rounded once, quarter-turn twiddles are exact, and
// each complex result is cleaned against a scale S that bounds it, so the
// outputs carry no rounding residue such as 1e-16 and no -0.0.
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "procedures/exact_sum.h"
#include "procedures/plain_transforms.h"
#include "procedures/plain_vectors.h"
#include "procedures/transform_helpers.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace transform;

namespace {

// Longest list the two transforms and the single bin accept. Each of the three validates its
// arguments first, then tries a route on doubles, and otherwise works on runtime values. Both
// routes return the same keys in the same order, so a change to one has to be made in the other.
constexpr int64_t kMaxSamples = 65536;

// The exact sum of |v| over the items of a list.
PyResult<PyValue> sum_of_magnitudes(const PyValue& list) {
  // The total bounds every DFT bin, because each twiddle has magnitude 1. For x = [3, -4] it is 7,
  // and the bins are -1 and 7.
  QV_TRY(std::vector<PyValue> items, qv::value_iter(list));
  std::vector<PyValue> mags;
  mags.reserve(items.size());
  for (const PyValue& v : items) {
    // The entries may be complex: proc_inverse_dft passes its spectrum here, where 3+4j counts as
    // 5.
    QV_TRY(PyValue m, qv::py_abs(v));
    push_value(mags, std::move(m));
  }
  return qv::py_fsum(qv::list_from_vec(std::move(mags)));
}

// The phase of a cleaned complex value, in (-pi, pi].
PyResult<PyValue> phase_of(const PyValue& z) {
  QV_TRY(PyValue im, qv::py_imag(z));
  QV_TRY(PyValue re, qv::py_real(z));
  // The input has to be cleaned first. An imaginary part of -0.0 beside a negative real part would
  // give -pi instead of pi, and rounding residue in a zero bin would give an arbitrary angle
  // instead of 0.
  return qv::math_atan2(im, re);
}

// require_whole with an upper bound that is a runtime Int (a BigInt when the
// bound passes 64 bits), with the message of the validator.
PyResult<PyValue> require_whole_up_to(PyValue value, std::string_view label, int64_t lower,
                                      const PyValue& upper) {
  if (upper.is(qv::PyKind::Int)) return require_whole(std::move(value), label, lower, upper.as_int());
  // Wholeness and the lower bound are still checked by the validator, so only the comparison with
  // the big upper bound is left to do here.
  QV_TRY(PyValue v, require_whole(std::move(value), label, lower, std::nullopt));
  QV_TRY(bool above, qv::py_lt(upper, v));
  // The comparison is strict, so a value equal to the bound is accepted.
  if (above) {
    std::string m(label);
    m += " must be at most ";
    m += qv::str_value(upper);
    return PyError::value(std::move(m));
  }
  return v;
}

// The exact sum of |x[i]|.
double plain_sum_of_magnitudes(std::span<const double> xs) {
  std::vector<double> mags(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) mags[i] = std::fabs(xs[i]);
  return plain::exact_sum(mags);
}

// dft_spectrum of validated samples, on doubles.
PyResult<PyValue> plain_dft_spectrum(const std::vector<double>& xs) {
  // Requires at least one sample, which the caller's validator ensures: with n = 0 the peak search
  // below would read one magnitude that does not exist.
  const size_t n = xs.size();
  const double s = plain_sum_of_magnitudes(xs);
  std::vector<plain::Cplx> z(n);
  for (size_t i = 0; i < n; ++i) z[i] = plain::Cplx{xs[i], 0.0};
  QV_TRY(std::vector<plain::Cplx> bins, plain::transform(std::move(z), -1));
  // One tolerance serves all bins, taken from the bound on their size and not from each bin's own
  // value. For samples [3, -4] it is 7e-11.
  const double tol = 1e-11 * s;
  if (!std::isfinite(tol)) {
    // chop_complex fails at its first step, on the first bin.
    QV_CHECK(plain::charge(1));
    return PyError::overflow();
  }
  // The charge covers all n cleanings and is made before any of them.
  QV_CHECK(plain::charge(plain::kChopSteps * n));
  std::vector<double> real(n), imag(n), magnitude(n), phase(n);
  for (size_t k = 0; k < n; ++k) {
    real[k] = plain::chop_part(bins[k].re, tol);
    imag[k] = plain::chop_part(bins[k].im, tol);
  }
  for (size_t k = 0; k < n; ++k) {
    // Magnitudes come from the cleaned parts, and only after all bins are cleaned, which is the
    // order of the runtime route in proc_dft_spectrum.
    QV_TRY(magnitude[k], plain::complex_magnitude(real[k], imag[k]));
  }
  // h = N // 2 + 1, then the peak over bins 0 .. N // 2.
  QV_CHECK(plain::charge(1));
  // N = 8 gives h = 5 (bins 0 to 4), N = 5 gives h = 3 (bins 0 to 2) and N = 1 gives h = 1. For N
  // of at least 1, h never exceeds N, so the span stays inside the magnitudes.
  const size_t h = n / 2 + 1;
  const plain::PeakSearch peak = plain::first_peak(std::span<const double>(magnitude.data(), h), s);
  // The cost is known only after the search, and it is charged before a missing peak is reported.
  QV_CHECK(plain::charge(peak.steps));
  if (!peak.index) return PyError::overflow();  // values that overflowed
  const double peak_magnitude = magnitude[static_cast<size_t>(*peak.index)];
  for (size_t k = 0; k < n; ++k) phase[k] = std::atan2(imag[k], real[k]);
  return qv::dict_from_pairs({out("peak_magnitude", F(peak_magnitude)), out("peak_bin", I(*peak.index)),
                              out("magnitude", plain::float_list(magnitude)),
                              out("phase", plain::float_list(phase)), out("real", plain::float_list(real)),
                              out("imag", plain::float_list(imag))});
}

// The cleaned bin, its magnitude and phase, as dft_bin returns them.
PyResult<PyValue> bin_result(plain::Cplx bin, double scale) {
  // The factor matches the one in plain_dft_spectrum, and the scale is again the sum over the
  // whole signal, so a bin is cleaned by the same threshold whether it is asked for alone or
  // within the spectrum.
  const double tol = 1e-11 * scale;
  if (!std::isfinite(tol)) {
    QV_CHECK(plain::charge(1));  // chop_complex fails at its first step
    return PyError::overflow();
  }
  QV_CHECK(plain::charge(plain::kChopSteps));
  const double re = plain::chop_part(bin.re, tol);
  const double im = plain::chop_part(bin.im, tol);
  // Magnitude and phase are both taken from the cleaned parts, so the four outputs agree: a bin
  // cleaned to zero has magnitude 0 and phase 0.
  QV_TRY(double magnitude, plain::complex_magnitude(re, im));
  return qv::dict_from_pairs({out("magnitude", F(magnitude)), out("phase", F(std::atan2(im, re))),
                              out("re", F(re)), out("im", F(im))});
}

// inverse_dft of the validated parts (equal lengths), on doubles.
PyResult<PyValue> plain_inverse_dft(const std::vector<double>& re, const std::vector<double>& im) {
  // The length of re governs every loop, so im must be just as long; proc_inverse_dft checks this
  // before the call.
  const size_t n = re.size();
  std::vector<plain::Cplx> spectrum(n);
  std::vector<double> mags(n);
  for (size_t k = 0; k < n; ++k) {
    spectrum[k] = plain::Cplx{re[k], im[k]};
    QV_TRY(mags[k], plain::complex_magnitude(re[k], im[k]));
  }
  const double total = plain::exact_sum(mags);
  const double count = static_cast<double>(n);
  QV_CHECK(plain::charge(1));
  // A sample is the sum of N rotated bins divided by N, so the mean magnitude bounds it. Spectrum
  // [7, -1] gives s = 8 / 2 = 4, and the samples are 3 and 4.
  const double s = total / count;
  QV_TRY(std::vector<plain::Cplx> y, plain::transform(std::move(spectrum), 1));
  // Per sample: the division by N, then the cleaning.
  const double tol = 1e-11 * s;
  if (!std::isfinite(tol)) {
    // The first sample's division, then chop_complex's first step.
    QV_CHECK(plain::charge(2));
    return PyError::overflow();
  }
  // Each sample costs one step for its division and kChopSteps for its cleaning.
  QV_CHECK(plain::charge((1 + plain::kChopSteps) * n));
  std::vector<double> real(n), imag(n);
  for (size_t i = 0; i < n; ++i) {
    // The division has to come before the cleaning, because tol is derived from s, which is
    // already divided by N.
    QV_TRY(qv::Complex scaled, qv::complex_div({y[i].re, y[i].im}, {count, 0.0}));
    real[i] = plain::chop_part(scaled.re, tol);
    imag[i] = plain::chop_part(scaled.im, tol);
  }
  return qv::dict_from_pairs({out("real", plain::float_list(real)), out("imag", plain::float_list(imag))});
}

}  // namespace

// For x = [3, -4] the scale is 7 and the bins are -1 and 7, so the peak is bin 1 with magnitude 7,
// and the phases are pi and 0.
PyResult<PyValue> proc_dft_spectrum(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "dft_spectrum"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 1, kMaxSamples));
  if (plain::enabled()) {
    // When the samples cannot be had as doubles, control falls through to the runtime values
    // below.
    if (std::optional<std::vector<double>> xs = plain::floats_of(x)) return plain_dft_spectrum(*xs);
  }
  QV_TRY(PyValue s, sum_of_magnitudes(x));
  QV_TRY(PyValue bins, dft_transform(x, I(-1)));
  QV_TRY(std::vector<PyValue> raw, qv::value_iter(bins));
  std::vector<PyValue> cleaned;
  cleaned.reserve(raw.size());
  for (const PyValue& z : raw) {
    // Everything returned is derived from these cleaned bins; the raw ones are not read again.
    QV_TRY(PyValue c, chop_complex(z, s));
    push_value(cleaned, std::move(c));
  }
  std::vector<PyValue> magnitude;
  magnitude.reserve(cleaned.size());
  for (const PyValue& z : cleaned) {
    QV_TRY(PyValue m, qv::py_abs(z));
    push_value(magnitude, std::move(m));
  }
  PyValue magnitude_list = qv::list_from_vec(std::move(magnitude));
  // The peak is searched over bins 0 .. N // 2 only; the upper half mirrors
  // the lower one for real samples.
  QV_TRY(PyValue n, qv::py_len(x));
  QV_TRY(PyValue half, qv::py_floordiv(n, I(2)));
  QV_TRY(PyValue h, qv::py_add(half, I(1)));
  QV_TRY(int64_t h_count, qv::value_to_i64(h));
  QV_TRY(PyValue lower, qv::py_slice(magnitude_list, 0, h_count, std::nullopt));
  QV_TRY(PyValue peak_bin, first_peak_index(lower, s));
  // The searched slice starts at bin 0, so its index is valid in the full list without an offset.
  QV_TRY(PyValue peak_magnitude, qv::py_getitem(magnitude_list, peak_bin));
  std::vector<PyValue> phase;
  phase.reserve(cleaned.size());
  for (const PyValue& z : cleaned) {
    QV_TRY(PyValue p, phase_of(z));
    push_value(phase, std::move(p));
  }
  QV_TRY(std::vector<PyValue> real, real_parts(cleaned));
  QV_TRY(std::vector<PyValue> imag, imag_parts(cleaned));
  return qv::dict_from_pairs({out("peak_magnitude", std::move(peak_magnitude)),
                              out("peak_bin", std::move(peak_bin)),
                              out("magnitude", std::move(magnitude_list)),
                              out("phase", qv::list_from_vec(std::move(phase))),
                              out("real", qv::list_from_vec(std::move(real))),
                              out("imag", qv::list_from_vec(std::move(imag)))});
}

// For x = [1, 2, 3, 4] and k = 1 the terms are 1, -2j, -3 and 4j, so the bin is -2+2j with phase 3
// pi / 4.
PyResult<PyValue> proc_dft_bin(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "dft_bin"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 1, kMaxSamples));
  QV_TRY(PyValue n, qv::py_len(x));
  QV_TRY(PyValue last, qv::py_sub(n, I(1)));
  // Unlike the peak search, this admits the upper half of the spectrum: k runs up to N - 1.
  QV_TRY(PyValue k, require_whole_up_to(std::move(a[1]), "bin index k", 0, last));
  QV_TRY(int64_t count, qv::value_to_i64(n));
  // The kind is tested because as_int below needs a runtime Int.
  if (plain::enabled() && k.is(qv::PyKind::Int)) {
    if (std::optional<std::vector<double>> xs = plain::floats_of(x)) {
      std::vector<plain::Cplx> z(xs->size());
      for (size_t i = 0; i < z.size(); ++i) z[i] = plain::Cplx{(*xs)[i], 0.0};
      QV_TRY(plain::Cplx bin, plain::direct_bin(z, k.as_int(), -1));
      return bin_result(bin, plain_sum_of_magnitudes(*xs));
    }
  }
  // One direct sum for every length, powers of two included.
  std::vector<PyValue> terms;
  terms.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const PyValue iv = I(i);
    QV_TRY(PyValue xn, qv::py_getitem(x, iv));
    // The product can reach 65535 * 65535 = 4294836225, which passes 32 bits but is far inside 64.
    QV_TRY(PyValue kn, qv::py_mul(k, iv));
    QV_TRY(PyValue w, twiddle(kn, n, I(-1)));
    QV_TRY(PyValue t, qv::py_mul(xn, w));
    push_value(terms, std::move(t));
  }
  // The terms are collected first so that they can be summed exactly and rounded once; a running
  // total would round at each addition.
  QV_TRY(PyValue bin, exact_complex_sum(terms));
  QV_TRY(PyValue s, sum_of_magnitudes(x));
  QV_TRY(PyValue z, chop_complex(bin, s));
  QV_TRY(PyValue magnitude, qv::py_abs(z));
  QV_TRY(PyValue phase, phase_of(z));
  QV_TRY(PyValue re, qv::py_real(z));
  QV_TRY(PyValue im, qv::py_imag(z));
  return qv::dict_from_pairs({out("magnitude", std::move(magnitude)), out("phase", std::move(phase)),
                              out("re", std::move(re)), out("im", std::move(im))});
}

PyResult<PyValue> proc_inverse_dft(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "inverse_dft"));
  QV_TRY(PyValue re_list, require_number_list(std::move(a[0]), "real parts", 1, kMaxSamples));
  PyValue im_list;
  // None stands for a spectrum with no imaginary parts: a list of zeros as long as the real parts,
  // which then passes the length check.
  if (qv::py_is(a[1], PyValue::none())) {
    QV_TRY(PyValue len, qv::py_len(re_list));
    std::vector<PyValue> zero;
    push_value(zero, F(0.0));
    QV_TRY(PyValue zeros, qv::py_mul(qv::list_from_vec(std::move(zero)), len));
    im_list = std::move(zeros);
  } else {
    QV_TRY(PyValue checked, require_number_list(std::move(a[1]), "imaginary parts", 1, kMaxSamples));
    im_list = std::move(checked);
  }
  QV_TRY(PyValue re_len, qv::py_len(re_list));
  QV_TRY(PyValue im_len, qv::py_len(im_list));
  // This must precede both routes: zip would silently drop the tail of the longer list, and
  // plain_inverse_dft would index past the end of a shorter im.
  if (!qv::value_eq(re_len, im_len))
    return PyError::value("the real and imaginary parts must have the same length");
  if (plain::enabled()) {
    std::optional<std::vector<double>> re = plain::floats_of(re_list);
    std::optional<std::vector<double>> im = plain::floats_of(im_list);
    // Both lists must convert; if either does not, the whole computation uses runtime values.
    if (re && im) return plain_inverse_dft(*re, *im);
  }
  QV_TRY(PyValue pairs, qv::py_zip(re_list, im_list));
  QV_TRY(std::vector<PyValue> pair_items, qv::value_iter(pairs));
  std::vector<PyValue> spectrum;
  spectrum.reserve(pair_items.size());
  for (const PyValue& pair : pair_items) {
    QV_TRY(PyValue re, qv::py_getitem(pair, I(0)));
    QV_TRY(PyValue im, qv::py_getitem(pair, I(1)));
    const PyValue parts[2] = {re, im};
    QV_TRY(PyValue c, qv::py_complex(parts));
    push_value(spectrum, std::move(c));
  }
  PyValue spectrum_list = qv::list_from_vec(std::move(spectrum));
  QV_TRY(PyValue n, qv::py_len(spectrum_list));
  QV_TRY(PyValue total, sum_of_magnitudes(spectrum_list));
  // The same bound as in plain_inverse_dft: the mean magnitude of the spectrum.
  QV_TRY(PyValue s, qv::py_truediv(total, n));
  QV_TRY(PyValue y, dft_transform(spectrum_list, I(1)));
  QV_TRY(std::vector<PyValue> samples, qv::value_iter(y));
  std::vector<PyValue> cleaned;
  cleaned.reserve(samples.size());
  for (const PyValue& v : samples) {
    QV_TRY(PyValue scaled, qv::py_truediv(v, n));
    QV_TRY(PyValue z, chop_complex(scaled, s));
    push_value(cleaned, std::move(z));
  }
  QV_TRY(std::vector<PyValue> real, real_parts(cleaned));
  QV_TRY(std::vector<PyValue> imag, imag_parts(cleaned));
  return qv::dict_from_pairs({out("real", qv::list_from_vec(std::move(real))),
                              out("imag", qv::list_from_vec(std::move(imag)))});
}

// For fs = 8000 and N = 400, df is 20 and the duration 0.05. Each is its own quotient of the
// inputs, so neither inherits the other's rounding.
PyResult<PyValue> proc_frequency_resolution(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "frequency_resolution"));
  QV_TRY(PyValue fs, require_positive(std::move(a[0]), "sampling rate"));
  QV_TRY(PyValue n, require_whole(std::move(a[1]), "number of points", 2, std::nullopt));
  QV_TRY(PyValue df, qv::py_truediv(fs, n));
  QV_TRY(PyValue duration, qv::py_truediv(n, fs));
  return qv::dict_from_pairs({out("df", std::move(df)), out("duration", std::move(duration))});
}

// For k = 3, fs = 8000 and N = 16 the result is 24000 / 16 = 1500. The highest k allowed there is
// 8, which gives 4000, half the sampling rate.
PyResult<PyValue> proc_bin_frequency(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "bin_frequency"));
  // N first: the bound of k depends on it.
  QV_TRY(PyValue n, require_whole(std::move(a[2]), "number of points", 2, std::nullopt));
  QV_TRY(PyValue half, qv::py_floordiv(n, I(2)));
  QV_TRY(PyValue k, require_whole_up_to(std::move(a[0]), "bin index", 0, half));
  // Checked last, so when the bin index is also out of range the error reported is the one about
  // the index.
  QV_TRY(PyValue fs, require_positive(std::move(a[1]), "sampling rate"));
  // Multiplying before dividing matters for rounding: with k = 3, fs = 1.0 and N = 10, 3.0 / 10
  // gives 0.3, while 3 * (1.0 / 10) gives 0.30000000000000004.
  QV_TRY(PyValue kfs, qv::py_mul(k, fs));
  QV_TRY(PyValue f_k, qv::py_truediv(kfs, n));
  return qv::dict_from_pairs({out("f_k", std::move(f_k))});
}

}  // namespace sp
