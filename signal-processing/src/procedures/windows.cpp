// Windows and spectral estimation: cosine-sum window samples, main-lobe
// widths and the one-sided periodogram, with the per-thread window constants.
#include <algorithm>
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
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/sort.h"
#include "qv_engine/runtime/text.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace transform;

namespace {

constexpr const char* kWindowNames[4] = {"rectangular", "hann", "hamming", "blackman"};

PyResult<PyValue> init_window_names() {
  std::vector<PyValue> names;
  for (const char* name : kWindowNames) push_value(names, qv::value_from_str(name));
  return qv::list_from_vec(std::move(names));
}

PyResult<PyValue> init_mainlobe_widths() {
  // Null-to-null widths, in bins, of the DFT-even windows.
  constexpr int64_t widths[4] = {2, 4, 4, 6};
  std::vector<qv::DictPair> pairs;
  for (size_t i = 0; i < 4; ++i) pairs.push_back(out(kWindowNames[i], I(widths[i])));
  return qv::dict_from_pairs(std::move(pairs));
}

// The cosine-sum coefficients a_0, a_1, a_2 of each window, built per call.
PyValue coefficient_table() {
  const std::vector<std::vector<double>> table = {
      {1.0}, {0.5, 0.5}, {0.54, 0.46}, {0.42, 0.5, 0.08}};
  std::vector<qv::DictPair> pairs;
  for (size_t i = 0; i < 4; ++i) {
    std::vector<PyValue> coefficients;
    for (double c : table[i]) push_value(coefficients, F(c));
    pairs.push_back(out(kWindowNames[i], qv::list_from_vec(std::move(coefficients))));
  }
  return qv::dict_from_pairs(std::move(pairs));
}

// A Value error naming the accepted windows when `window` is none of them.
PyResult<qv::Unit> check_window(const PyValue& window) {
  QV_TRY(PyValue widths, mainlobe_widths());
  QV_TRY(bool known, qv::py_contains(widths, window));
  if (known) return qv::Unit{};
  QV_TRY(PyValue names, window_names());
  const PyValue join_arg[1] = {names};
  QV_TRY(PyValue joined, qv::py_call_method(qv::value_from_str(", "), "join", join_arg));
  std::string m = "window must be one of ";
  m += qv::str_value(joined);
  return PyError::value(std::move(m));
}

// Separate from any sine of the same angle, as the math module calls it.
[[gnu::noinline]] double window_cosine(double a) { return std::cos(a); }

// The window samples from the coefficients a_k, on doubles: per sample and
// coefficient the same six operators (charged in advance), then the exact
// sum of the terms; the coherent gain last.
PyResult<PyValue> plain_window(const std::vector<double>& a, int64_t count, int64_t m) {
  const size_t terms = a.size();
  QV_CHECK(plain::charge(6 * terms * static_cast<uint64_t>(count)));
  std::vector<double> c(terms), angle_step(terms);
  const double two_pi = 2.0 * transform::kPi;
  for (size_t k = 0; k < terms; ++k) {
    c[k] = ((k % 2 == 0) ? 1.0 : -1.0) * a[k];
    angle_step[k] = two_pi * static_cast<double>(k);
  }
  const double md = static_cast<double>(m);
  std::vector<double> w(static_cast<size_t>(count));
  double sample_terms[3];
  for (int64_t i = 0; i < count; ++i) {
    const double nd = static_cast<double>(i);
    for (size_t k = 0; k < terms; ++k) sample_terms[k] = c[k] * window_cosine((angle_step[k] * nd) / md);
    w[static_cast<size_t>(i)] = plain::exact_sum(std::span<const double>(sample_terms, terms));
  }
  const double total = plain::exact_sum(w);
  QV_CHECK(plain::charge(1));
  const double gain = total / static_cast<double>(count);
  return qv::dict_from_pairs({out("w", plain::float_list(w)), out("coherent_gain", F(gain))});
}

// Samples below this are scaled up by a power of two before the transform,
// so that its products keep their digits.
constexpr double kTinySample = 0x1p-900;

// The densities where the ordinary formula lost them below the doubles:
// bins whose squared magnitude or density fell below the normal doubles (a
// zero from a divisor fs N that overflowed included), or every bin when the
// samples were scaled up by 2^shift. Those densities are taken on a wide
// exponent range and rounded once; the others keep their values. The peak is
// then found among the wide densities relative to the largest, with the
// relative tolerance of first_peak_index.
struct DensityFix {
  std::vector<double> psd;
  int64_t index = 0;
};

PyResult<std::optional<DensityFix>> fix_lost_densities(std::span<const plain::Cplx> bins, double fs, size_t n,
                                                       int64_t shift, std::span<const double> psd) {
  const size_t count = psd.size();
  // A bin whose larger part is below 2^-511 has a square below the normal
  // doubles (or at most twice the smallest normal, which the wide path
  // keeps as well).
  auto lost = [&](size_t k) {
    const double part = std::max(std::fabs(bins[k].re), std::fabs(bins[k].im));
    return shift != 0 || (part != 0.0 && (part < kSquareFloor || below_normal(psd[k])));
  };
  size_t first_lost = 0;
  while (first_lost < count && !lost(first_lost)) ++first_lost;
  if (first_lost == count) return std::optional<DensityFix>();
  QV_TRY(WideReal divisor, wide_mul(wide_real(fs), wide_real(static_cast<double>(n))));
  std::vector<WideReal> wide(count);
  WideReal largest;
  DensityFix fix{std::vector<double>(psd.begin(), psd.end()), 0};
  for (size_t k = 0; k < count; ++k) {
    const double magnitude = qv::complex_abs(std::fabs(bins[k].re), std::fabs(bins[k].im));
    const WideReal m = wide_scaled(wide_real(magnitude), -shift);
    QV_TRY(WideReal power, wide_mul(m, m));
    QV_TRY(WideReal p, wide_div(power, divisor));
    if (k != 0 && !(n % 2 == 0 && k == n / 2)) p = wide_scaled(p, 1);
    wide[k] = p;
    if (wide_less(largest, p)) largest = p;
    if (lost(k)) fix.psd[k] = wide_to_double(p);
  }
  std::vector<double> relative(count, 0.0);
  if (largest.m != 0.0) {
    for (size_t k = 0; k < count; ++k) {
      QV_TRY(WideReal r, wide_div(wide[k], largest));
      relative[k] = wide_to_double(r);
    }
  }
  const plain::PeakSearch search = plain::first_peak(relative, 1.0);
  QV_CHECK(plain::charge(search.steps));
  fix.index = search.index.value_or(0);
  return std::optional<DensityFix>(std::move(fix));
}

// The periodogram of validated samples and sampling rate, on doubles.
PyResult<PyValue> plain_periodogram(const std::vector<double>& xs, double fs, int64_t shift) {
  const size_t n = xs.size();
  const double nd = static_cast<double>(n);
  const double total = plain::exact_sum(xs);
  QV_CHECK(plain::charge(1));
  const double mean = total / nd;
  QV_CHECK(plain::charge(n));
  std::vector<plain::Cplx> centred(n);
  for (size_t i = 0; i < n; ++i) centred[i] = plain::Cplx{xs[i] - mean, 0.0};
  QV_TRY(std::vector<plain::Cplx> bins, plain::transform(std::move(centred), -1));
  QV_CHECK(plain::charge(1));
  const size_t count = n / 2 + 1;
  const bool n_even = n % 2 == 0;
  // Steps are counted as the loop goes, so that an error of abs or of the
  // power is met after exactly the steps taken before it.
  std::vector<double> psd(count);
  uint64_t steps = 0;
  for (size_t k = 0; k < count; ++k) {
    PyResult<double> mag = plain::complex_magnitude(bins[k].re, bins[k].im);
    if (!mag.ok()) {
      QV_CHECK(plain::charge(steps));
      return std::move(mag).take_error();
    }
    PyResult<PyValue> power = qv::float_pow(mag.value(), 2.0);
    if (!power.ok()) {
      QV_CHECK(plain::charge(steps));
      return std::move(power).take_error();
    }
    steps += 2;
    const double divisor = fs * nd;
    if (divisor == 0.0) {
      QV_CHECK(plain::charge(steps));
      return PyError::zero_division();
    }
    double p = power.value().as_float() / divisor;
    if (k != 0 && !(n_even && k == n / 2)) {
      steps += 1;
      p = p * 2.0;
    }
    psd[k] = p;
  }
  QV_CHECK(plain::charge(steps));
  QV_TRY(std::optional<DensityFix> fix, fix_lost_densities(bins, fs, n, shift, psd));
  int64_t index = 0;
  if (fix) {
    psd = std::move(fix->psd);
    index = fix->index;
  } else {
    const double peak = plain::first_max(psd);
    QV_CHECK(plain::charge(count - 1));
    const plain::PeakSearch search = plain::first_peak(psd, peak);
    QV_CHECK(plain::charge(search.steps));
    if (!search.index) return PyError::overflow();  // values that overflowed
    index = *search.index;
  }
  QV_CHECK(plain::charge(2));
  const double peak_frequency = (static_cast<double>(index) * fs) / nd;
  QV_CHECK(plain::charge(2 * count));
  std::vector<double> freqs(count);
  for (size_t k = 0; k < count; ++k) freqs[k] = (static_cast<double>(k) * fs) / nd;
  return qv::dict_from_pairs({out("peak_frequency", F(peak_frequency)), out("freqs", plain::float_list(freqs)),
                              out("psd", plain::float_list(psd))});
}

}  // namespace

PyResult<PyValue> window_names() {
  thread_local const PyResult<PyValue> cell = init_window_names();
  return cell;
}

PyResult<PyValue> mainlobe_widths() {
  thread_local const PyResult<PyValue> cell = init_mainlobe_widths();
  return cell;
}

PyResult<PyValue> window_coefficients(PyValue window, PyValue n_in, PyValue form) {
  QV_CHECK(check_window(window));
  std::vector<PyValue> forms;
  push_value(forms, qv::value_from_str("symmetric"));
  push_value(forms, qv::value_from_str("periodic"));
  QV_TRY(bool form_ok, qv::py_contains(qv::tuple_from_vec(std::move(forms)), form));
  if (!form_ok) return PyError::value("form must be symmetric or periodic");
  QV_TRY(PyValue n, require_whole(std::move(n_in), "window length N", 2, 100000));
  PyValue m = n;
  if (qv::value_eq(form, qv::value_from_str("symmetric"))) {
    QV_TRY(PyValue m_sym, qv::py_sub(n, I(1)));
    m = std::move(m_sym);
  }
  QV_TRY(PyValue a, qv::py_getitem(coefficient_table(), window));
  if (plain::enabled() && n.is(qv::PyKind::Int) && m.is(qv::PyKind::Int)) {
    std::optional<std::vector<double>> coefficients = plain::floats_of(a);
    if (coefficients && coefficients->size() <= 3) return plain_window(*coefficients, n.as_int(), m.as_int());
  }
  QV_TRY(PyValue enumerated, qv::py_enumerate(a));
  QV_TRY(std::vector<PyValue> ka, qv::value_iter(enumerated));
  QV_TRY(int64_t count, qv::value_to_i64(n));
  std::vector<PyValue> w;
  w.reserve(static_cast<size_t>(count));
  std::vector<PyValue> terms;
  for (int64_t i = 0; i < count; ++i) {
    const PyValue nv = I(i);
    terms.clear();
    for (const PyValue& pair : ka) {
      QV_TRY(PyValue k, qv::py_getitem(pair, I(0)));
      QV_TRY(PyValue a_k, qv::py_getitem(pair, I(1)));
      QV_TRY(PyValue sign, qv::py_pow(I(-1), k));
      QV_TRY(PyValue c, qv::py_mul(sign, a_k));
      QV_TRY(PyValue t1, qv::py_mul(I(2), F(kPi)));
      QV_TRY(PyValue t2, qv::py_mul(t1, k));
      QV_TRY(PyValue t3, qv::py_mul(t2, nv));
      QV_TRY(PyValue angle, qv::py_truediv(t3, m));
      QV_TRY(PyValue cosine, qv::math_call("cos", angle));
      QV_TRY(PyValue term, qv::py_mul(c, cosine));
      push_value(terms, std::move(term));
    }
    QV_TRY(PyValue sample, qv::py_fsum(qv::list_from_vec(terms)));
    push_value(w, std::move(sample));
  }
  PyValue w_list = qv::list_from_vec(std::move(w));
  QV_TRY(PyValue total, qv::py_fsum(w_list));
  QV_TRY(PyValue gain, qv::py_truediv(total, n));
  return qv::dict_from_pairs({out("w", std::move(w_list)), out("coherent_gain", std::move(gain))});
}

PyResult<PyValue> proc_window_coefficients(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "window_coefficients"));
  return window_coefficients(std::move(a[0]), std::move(a[1]), std::move(a[2]));
}

PyResult<PyValue> proc_window_mainlobe_width(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "window_mainlobe_width"));
  const PyValue& window = a[0];
  QV_CHECK(check_window(window));
  QV_TRY(PyValue n, require_whole(std::move(a[1]), "window length N", 8, std::nullopt));
  QV_TRY(PyValue widths, mainlobe_widths());
  QV_TRY(PyValue width_int, qv::py_getitem(widths, window));
  QV_TRY(PyValue width_bins, qv::py_float(width_int));
  QV_TRY(PyValue first_null, qv::py_truediv(width_bins, I(2)));
  PyValue result = qv::dict_from_pairs(
      {out("width_bins", width_bins), out("first_null_bins", std::move(first_null))});
  if (!qv::py_is(a[2], PyValue::none())) {
    QV_TRY(PyValue fs, require_positive(std::move(a[2]), "sampling rate"));
    QV_TRY(PyValue wf, qv::py_mul(width_bins, fs));
    QV_TRY(PyValue width_hz, qv::py_truediv(wf, n));
    QV_CHECK(qv::py_setitem(result, qv::value_from_str("width_hz"), std::move(width_hz)));
  }
  return result;
}

PyResult<PyValue> proc_periodogram(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "periodogram"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 2, 65536));
  QV_TRY(PyValue fs, require_positive(std::move(a[1]), "sampling rate"));
  // Samples so small that the transform's products would lose digits are
  // scaled up exactly; the densities are scaled back on a wide range.
  int64_t shift = 0;
  if (std::optional<std::vector<double>> xs = plain::floats_of(x)) {
    shift = tiny_shift(*xs, kTinySample);
    if (shift != 0) {
      for (double& v : *xs) v = std::ldexp(v, static_cast<int>(shift));
      x = plain::float_list(*xs);
    }
    if (plain::enabled() && fs.is(qv::PyKind::Float)) return plain_periodogram(*xs, fs.as_float(), shift);
  }
  QV_TRY(PyValue n, qv::py_len(x));
  QV_TRY(PyValue total, qv::py_fsum(x));
  QV_TRY(PyValue mean, qv::py_truediv(total, n));
  QV_TRY(std::vector<PyValue> samples, qv::value_iter(x));
  std::vector<PyValue> centred;
  centred.reserve(samples.size());
  for (const PyValue& v : samples) {
    QV_TRY(PyValue c, qv::py_sub(v, mean));
    push_value(centred, std::move(c));
  }
  QV_TRY(PyValue bins, dft_transform(qv::list_from_vec(std::move(centred)), I(-1)));
  QV_TRY(PyValue half, qv::py_floordiv(n, I(2)));
  QV_TRY(PyValue k_count, qv::py_add(half, I(1)));
  QV_TRY(int64_t count, qv::value_to_i64(k_count));
  QV_TRY(PyValue parity, qv::py_mod(n, I(2)));
  const bool n_even = qv::value_eq(parity, I(0));
  std::vector<PyValue> psd;
  psd.reserve(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    const PyValue kv = I(k);
    QV_TRY(PyValue xk, qv::py_getitem(bins, kv));
    QV_TRY(PyValue mag, qv::py_abs(xk));
    QV_TRY(PyValue power, qv::py_pow(mag, I(2)));
    QV_TRY(PyValue divisor, qv::py_mul(fs, n));
    QV_TRY(PyValue p, qv::py_truediv(power, divisor));
    // One-sided: every bin but DC and (for an even length) Nyquist also
    // stands for its negative-frequency mirror.
    if (k != 0 && !(n_even && qv::value_eq(kv, half))) {
      QV_TRY(PyValue doubled, qv::py_mul(p, I(2)));
      p = std::move(doubled);
    }
    push_value(psd, std::move(p));
  }
  std::optional<DensityFix> fix;
  if (fs.is(qv::PyKind::Float)) {
    std::optional<std::vector<plain::Cplx>> bin_values = plain::complexes_of(bins);
    std::vector<double> densities(psd.size());
    bool all_floats = true;
    for (size_t k = 0; k < psd.size(); ++k) {
      all_floats = all_floats && psd[k].is(qv::PyKind::Float);
      densities[k] = all_floats ? psd[k].as_float() : 0.0;
    }
    if (bin_values && all_floats) {
      QV_TRY(std::optional<DensityFix> f,
             fix_lost_densities(*bin_values, fs.as_float(), samples.size(), shift, densities));
      fix = std::move(f);
    }
  }
  PyValue psd_list = qv::list_from_vec(std::move(psd));
  PyValue idx = I(0);
  if (fix) {
    psd_list = plain::float_list(fix->psd);
    idx = I(fix->index);
  } else {
    QV_TRY(PyValue peak, max_of(psd_list));
    QV_TRY(PyValue found, first_peak_index(psd_list, peak));
    idx = std::move(found);
  }
  QV_TRY(PyValue idx_fs, qv::py_mul(idx, fs));
  QV_TRY(PyValue peak_frequency, qv::py_truediv(idx_fs, n));
  std::vector<PyValue> freqs;
  freqs.reserve(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    QV_TRY(PyValue kfs, qv::py_mul(I(k), fs));
    QV_TRY(PyValue f, qv::py_truediv(kfs, n));
    push_value(freqs, std::move(f));
  }
  return qv::dict_from_pairs({out("peak_frequency", std::move(peak_frequency)),
                              out("freqs", qv::list_from_vec(std::move(freqs))),
                              out("psd", std::move(psd_list))});
}

}  // namespace sp
