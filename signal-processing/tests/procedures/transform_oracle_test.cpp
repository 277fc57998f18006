// The transform, window, periodogram, convolution and correlation bodies
// against NumPy's fft, convolve and correlate and SciPy's windows and
// periodogram (fixture made by tools/oracle/procedures_transforms/generate.py;
// the spectra there are cleaned as the bodies clean them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "procedures/transform_support.h"
#include "qv_engine/runtime/builtins.h"
#include "signal_processing/procedures/procedures.h"
#include "support/oracle_cases.h"

namespace transform_oracle_test {
namespace {

using namespace transform_test;

// Runs the procedure bodies on stored inputs and compares their outputs with stored reference
// results. for_kind picks the records whose first word names the kind and passes each to a lambda,
// which takes parameters from the record's words and arrays from its data, runs the body through
// call() and reads named outputs with get(). Most tolerances are a small factor times a bound on
// the size of the result, computed from the inputs by sum_abs, so that large and small signals are
// held to the same relative accuracy.
const std::vector<OracleCase>& oracle_cases() {
  // A function-local static: the fixture is read on the first call and shared by the tests after
  // that.
  static const std::vector<OracleCase> cases =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/procedures_transforms/transforms.txt");
  return cases;
}

// The sum of magnitudes bounds any DFT bin of xs, since twiddles have magnitude 1: for 1, -2, 3 no
// bin exceeds 6. The callers use it as the scale of the rounding error.
double sum_abs(const std::vector<double>& xs) {
  std::vector<double> a;
  for (double x : xs) a.push_back(std::fabs(x));
  return qv::fsum_doubles(a);
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double tol,
                  const std::string& what) {
  // Must come before the loop, which indexes want by got's length. ASSERT leaves just this
  // function; the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  // The tolerance is absolute and inclusive, so an all-zero input, whose scale is 0, demands
  // equality. A NaN difference fails the comparison.
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LE(std::fabs(got[i] - want[i]), tol) << what << "[" << i << "]: " << got[i] << " vs " << want[i];
}

// Runs every case of one kind through `check`; at least one must exist.
template <class Check>
void for_kind(const char* kind, Check check) {
  int count = 0;
  for (const OracleCase& c : oracle_cases()) {
    if (c.words.empty() || c.words[0] != kind) continue;
    ++count;
    check(c, std::string(kind) + " at line " + std::to_string(c.line));
  }
  // Without this count a misspelled kind or an empty fixture would pass with nothing checked.
  EXPECT_GT(count, 0) << kind;
}

TEST(TransformOracle, DftSpectrumMatchesNumpy) {
  for_kind("dft_spectrum", [](const OracleCase& c, const std::string& what) {
    const std::vector<double>& x = c.data.at("x");
    const double s = sum_abs(x);
    PyResult<PyValue> r = call(sp::proc_dft_spectrum, {Floats(x)});
    // An ASSERT inside the lambda ends this case alone; for_kind still runs the following ones.
    ASSERT_TRUE(r.ok()) << what << failure(r);
    const std::vector<double> re = doubles(get(r.value(), "real"));
    const std::vector<double> im = doubles(get(r.value(), "imag"));
    const std::vector<double> mag = doubles(get(r.value(), "magnitude"));
    const std::vector<double> ph = doubles(get(r.value(), "phase"));
    expect_close(re, c.data.at("real"), 1e-13 * s, what + " real");
    expect_close(im, c.data.at("imag"), 1e-13 * s, what + " imag");
    for (size_t k = 0; k < re.size(); ++k) {
      const double m = std::hypot(c.data.at("real")[k], c.data.at("imag")[k]);
      EXPECT_LE(std::fabs(mag[k] - m), 1e-13 * s) << what << " magnitude " << k;
      // The phase of a bin near zero is mostly rounding noise, so it is checked just for bins
      // above a millionth of the scale.
      if (m > 1e-6 * s) {
        const double p = std::atan2(c.data.at("imag")[k], c.data.at("real")[k]);
        // An error e in the parts turns the angle by about e / m, so the tolerance grows as the
        // bin shrinks: with m = 0.01 s it is 1e-10.
        EXPECT_LE(std::fabs(ph[k] - p), 1e-12 * s / m) << what << " phase " << k;
      }
    }
  });
}

TEST(TransformOracle, DftBinMatchesNumpy) {
  for_kind("dft_bin", [](const OracleCase& c, const std::string& what) {
    const std::vector<double>& x = c.data.at("x");
    const double s = sum_abs(x);
    const int64_t k = std::stoll(c.words.at(1));
    PyResult<PyValue> r = call(sp::proc_dft_bin, {Floats(x), I(k)});
    ASSERT_TRUE(r.ok()) << what << failure(r);
    // The record holds the one bin k, so its reference arrays are read at index 0.
    EXPECT_LE(std::fabs(get(r.value(), "re").as_float() - c.data.at("real")[0]), 1e-13 * s) << what;
    EXPECT_LE(std::fabs(get(r.value(), "im").as_float() - c.data.at("imag")[0]), 1e-13 * s) << what;
  });
}

TEST(TransformOracle, InverseDftMatchesNumpy) {
  for_kind("inverse_dft", [](const OracleCase& c, const std::string& what) {
    // re_ and im are the input spectrum; real and imag are the expected samples.
    const std::vector<double>& re = c.data.at("re_");
    const std::vector<double>& im = c.data.at("im");
    std::vector<double> mags;
    for (size_t i = 0; i < re.size(); ++i) mags.push_back(std::hypot(re[i], im[i]));
    // The inverse divides by N, so the bound does too: for bins 3+4i and 0 it is (5 + 0) / 2 =
    // 2.5.
    const double s = qv::fsum_doubles(mags) / static_cast<double>(re.size());
    PyResult<PyValue> r = call(sp::proc_inverse_dft, {Floats(re), Floats(im)});
    ASSERT_TRUE(r.ok()) << what << failure(r);
    expect_close(doubles(get(r.value(), "real")), c.data.at("real"), 1e-13 * s, what + " real");
    expect_close(doubles(get(r.value(), "imag")), c.data.at("imag"), 1e-13 * s, what + " imag");
  });
}

TEST(TransformOracle, WindowsMatchScipy) {
  for_kind("window", [](const OracleCase& c, const std::string& what) {
    const int64_t n = std::stoll(c.words.at(2));
    PyResult<PyValue> r =
        call(sp::proc_window_coefficients, {S(c.words.at(1).c_str()), I(n), S(c.words.at(3).c_str())});
    ASSERT_TRUE(r.ok()) << what << failure(r);
    const std::vector<double>& want = c.data.at("w");
    expect_close(doubles(get(r.value(), "w")), want, 1e-15, what);
    // The coherent gain is the mean of the samples, so the reference value is derived from w
    // instead of being stored.
    const double mean = qv::fsum_doubles(want) / static_cast<double>(want.size());
    EXPECT_LE(std::fabs(get(r.value(), "coherent_gain").as_float() - mean), 1e-15) << what;
  });
}

TEST(TransformOracle, PeriodogramMatchesScipy) {
  for_kind("periodogram", [](const OracleCase& c, const std::string& what) {
    const std::vector<double>& x = c.data.at("x");
    const double fs = parse_double(c.words.at(1));
    const double n = static_cast<double>(x.size());
    const double mean = qv::fsum_doubles(x) / n;
    std::vector<double> centred;
    for (double v : x) centred.push_back(v - mean);
    // The scale is taken after removing the mean, so that a large constant offset doesn't loosen
    // the check: 101, 99 gives 2, not 200.
    const double s = sum_abs(centred);
    PyResult<PyValue> r = call(sp::proc_periodogram, {Floats(x), F(fs)});
    ASSERT_TRUE(r.ok()) << what << failure(r);
    const std::vector<double> psd = doubles(get(r.value(), "psd"));
    // 2 s² / (fs N) bounds a one-sided density, as no bin's magnitude exceeds s.
    expect_close(psd, c.data.at("psd"), 1e-13 * 2.0 * s * s / (fs * n), what + " psd");
    expect_close(doubles(get(r.value(), "freqs")), c.data.at("freqs"), 1e-13 * fs, what + " freqs");
    // The peak frequency is that of a largest value.
    const double peak = *std::max_element(psd.begin(), psd.end());
    const double f = get(r.value(), "peak_frequency").as_float();
    // Inverts f = k fs / N; rounding absorbs the error in f. With fs = 8000 and N = 64, 1000 Hz is
    // bin 8.
    const size_t idx = static_cast<size_t>(std::llround(f * n / fs));
    ASSERT_LT(idx, psd.size()) << what;
    // Compares values and not indices, because rounding may decide which of several nearly equal
    // bins is the peak.
    EXPECT_GE(psd[idx], peak - 1e-9 * peak) << what;
  });
}

TEST(TransformOracle, ConvolutionMatchesNumpy) {
  for (const char* kind : {"linear_convolution", "circular_convolution"}) {
    // The std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    const sp::ProcBody body =
        std::string(kind) == "linear_convolution" ? sp::proc_linear_convolution : sp::proc_circular_convolution;
    for_kind(kind, [body](const OracleCase& c, const std::string& what) {
      const std::vector<double>& x = c.data.at("x");
      const std::vector<double>& h = c.data.at("h");
      PyResult<PyValue> r = call(body, {Floats(x), Floats(h)});
      ASSERT_TRUE(r.ok()) << what << failure(r);
      // No output sample can exceed the product of the two sums, which makes it the error scale.
      expect_close(doubles(get(r.value(), "y")), c.data.at("y"), 1e-13 * sum_abs(x) * sum_abs(h), what);
    });
  }
}

TEST(TransformOracle, CrossCorrelationMatchesNumpy) {
  for_kind("cross_correlation", [](const OracleCase& c, const std::string& what) {
    const std::vector<double>& x = c.data.at("x");
    const std::vector<double>& y = c.data.at("y");
    PyResult<PyValue> r = call(sp::proc_cross_correlation, {Floats(x), Floats(y)});
    ASSERT_TRUE(r.ok()) << what << failure(r);
    const std::vector<double> rr = doubles(get(r.value(), "r"));
    const double scale = sum_abs(x) * sum_abs(y);
    expect_close(rr, c.data.at("r"), 1e-13 * scale, what);
    const std::vector<double> lags = doubles(get(r.value(), "lags"));
    ASSERT_EQ(lags.size(), rr.size());
    // Lags run from -(M-1) to N-1: for 5 samples of x and 3 of y, from -2 to 4, seven in all. The
    // size is converted to double before the minus sign, as negating an unsigned value would wrap.
    EXPECT_EQ(lags.front(), -static_cast<double>(y.size() - 1)) << what;
    EXPECT_EQ(lags.back(), static_cast<double>(x.size() - 1)) << what;
    const double peak = *std::max_element(rr.begin(), rr.end());
    // Exact, since the peak must be one of the values reported in r; it is the largest signed
    // value, not the largest magnitude.
    EXPECT_EQ(get(r.value(), "peak_value").as_float(), peak) << what;
  });
}

}  // namespace
}  // namespace transform_oracle_test
