// Worked examples and edge cases of the DFT, window, periodogram,
// convolution, correlation and Haar bodies, compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "procedures/transform_helpers.h"
#include "procedures/transform_support.h"
#include "qv_engine/runtime/text.h"
#include "signal_processing/procedures/procedures.h"

namespace transform_examples_test {
namespace {

using namespace transform_test;

// The double nearest to pi, spelled out so phases can be compared bit for bit. A bin on the
// negative real axis is expected at +kPi, not -kPi, as in the "single negative" row, where the one
// sample -5 has phase kPi.
constexpr double kPi = 3.141592653589793;

// Deep comparison: same kinds, Floats bit for bit, Ints by value, lists item
// by item.
void expect_same(const PyValue& got, const PyValue& want, const std::string& what) {
  // The kind check comes first and is fatal, so the accessors below are applied only to values of
  // the kind they read. It also makes I(0) and F(0.0) different, which holds each output to its
  // exact numeric type.
  ASSERT_EQ(static_cast<int>(got.kind()), static_cast<int>(want.kind()))
      << what << ": " << qv::repr_value(got) << " vs " << qv::repr_value(want);
  switch (want.kind()) {
    case qv::PyKind::Float:
      // Comparing bits separates 0.0 from -0.0, which == would treat as equal. A plain 0 inside an
      // expected Floats list therefore also demands a positive zero.
      EXPECT_EQ(bits(got.as_float()), bits(want.as_float()))
          << what << ": " << qv::repr_value(got) << " vs " << qv::repr_value(want);
      break;
    case qv::PyKind::Int:
      EXPECT_EQ(got.as_int(), want.as_int()) << what;
      break;
    case qv::PyKind::List: {
      const auto& g = got.seq().items;
      const auto& w = want.seq().items;
      // This must stay fatal: the loop is bounded by g alone, so a longer result would index past
      // the end of w.
      ASSERT_EQ(g.size(), w.size()) << what;
      // The label grows with the depth, so a mismatch in the third magnitude of the first spectrum
      // example is reported as "1,2,3,4.magnitude[2]".
      for (size_t i = 0; i < g.size(); ++i) expect_same(g[i], w[i], what + "[" + std::to_string(i) + "]");
      break;
    }
    default:
      // Only Float, Int and List can be expected values. Another kind in a table fails here
      // instead of passing unchecked, so a new output kind needs its own case first.
      FAIL() << what << ": unexpected kind";
  }
}

struct Output {
  const char* key;
  PyValue want;
};

// One table row. The key list has to be complete, while outputs may name just some of those keys;
// a row leaves out values that are checked elsewhere with a tolerance or are not its point.
struct Example {
  const char* name;
  sp::ProcBody body;
  std::vector<PyValue> args;
  std::vector<const char*> keys;  // the whole result, in order
  std::vector<Output> outputs;    // the outputs checked
};

// Runs each row through its body and checks the key order, then the listed outputs. A fatal
// failure here skips the remaining rows, yet returns normally to the calling test, so checks
// written after the table still run.
void run_examples(const std::vector<Example>& examples) {
  for (const Example& e : examples) {
    // Twice: a body is a pure function of its inputs.
    for (int run = 0; run < 2; ++run) {
      // Both runs pass the same e.args and are held to the same expected bits, so a result that
      // depended on something left behind by the first run would fail on the second.
      PyResult<PyValue> r = call(e.body, e.args);
      ASSERT_TRUE(r.ok()) << e.name << ": " << failure(r);
      ASSERT_TRUE(r.value().is(qv::PyKind::Dict)) << e.name;
      // The keys are turned into std::string so that the comparison looks at text; comparing const
      // char* elements would compare pointers.
      std::vector<std::string> want_keys(e.keys.begin(), e.keys.end());
      // Order counts as well as content: the same keys in another order fail. This check is not
      // fatal, so the values are still compared afterwards.
      EXPECT_EQ(keys_of(r.value()), want_keys) << e.name;
      for (const Output& o : e.outputs) expect_same(get(r.value(), o.key), o.want, std::string(e.name) + "." + o.key);
    }
  }
}

// The expected dict order, with the peak outputs ahead of the lists. The single-bin body uses the
// shorter names re and im, so the two key lists cannot be swapped.
const std::vector<const char*> kSpectrumKeys = {"peak_magnitude", "peak_bin", "magnitude", "phase", "real", "imag"};
const std::vector<const char*> kBinKeys = {"magnitude", "phase", "re", "im"};

TEST(TransformExamples, DftSpectrum) {
  // The magnitude of bins 1 and 3 of {1, 2, 3, 4}. Bin 1 is 1 - 2i - 3 + 4i = -2 + 2i, so its
  // magnitude is the square root of 8 and its phase is 3*pi/4; bin 3 is the conjugate, with the
  // phase negated.
  const double r8 = 2.8284271247461903;
  // The peak is the lowest bin among equals: "alternating 8" has magnitude 4 at bins 2 and 6 and
  // reports 2. "near tie" shows that nearly equal counts as equal: bin 1 is larger by 2e-10, yet
  // bin 0 is chosen, and peak_magnitude is that bin's own 0.9999999999, not the maximum. "residue
  // cleaned" expects exact zeros in bins 1 and 2 of {1, 1, 1}, where rounded cosines and sines
  // could leave tiny remainders that would also give those bins a meaningless phase.
  run_examples({
      {"1,2,3,4", sp::proc_dft_spectrum, {Floats({1, 2, 3, 4})}, kSpectrumKeys,
       {{"peak_magnitude", F(10.0)},
        {"peak_bin", I(0)},
        {"magnitude", Floats({10.0, r8, 2.0, r8})},
        {"phase", Floats({0.0, 2.356194490192345, kPi, -2.356194490192345})},
        {"real", Floats({10.0, -2.0, -2.0, -2.0})},
        {"imag", Floats({0.0, 2.0, 0.0, -2.0})}}},
      {"alternating 8", sp::proc_dft_spectrum, {Floats({1, 0, -1, 0, 1, 0, -1, 0})}, kSpectrumKeys,
       {{"peak_magnitude", F(4.0)},
        {"peak_bin", I(2)},
        {"magnitude", Floats({0, 0, 4, 0, 0, 0, 4, 0})},
        {"phase", Floats({0, 0, 0, 0, 0, 0, 0, 0})},
        {"real", Floats({0, 0, 4, 0, 0, 0, 4, 0})},
        {"imag", Floats({0, 0, 0, 0, 0, 0, 0, 0})}}},
      {"sine 4", sp::proc_dft_spectrum, {Floats({0, 1, 0, -1})}, kSpectrumKeys,
       {{"peak_bin", I(1)},
        {"peak_magnitude", F(2.0)},
        {"imag", Floats({0.0, -2.0, 0.0, 2.0})},
        {"real", Floats({0, 0, 0, 0})},
        {"phase", Floats({0.0, -1.5707963267948966, 0.0, 1.5707963267948966})}}},
      {"tie", sp::proc_dft_spectrum, {Floats({1, 0})}, kSpectrumKeys,
       {{"magnitude", Floats({1, 1})}, {"peak_bin", I(0)}, {"peak_magnitude", F(1.0)}}},
      {"near tie", sp::proc_dft_spectrum, {Floats({1e-10, -1})}, kSpectrumKeys,
       {{"magnitude", Floats({0.9999999999, 1.0000000001})},
        {"peak_bin", I(0)},
        {"peak_magnitude", F(0.9999999999)}}},
      {"single", sp::proc_dft_spectrum, {Floats({5})}, kSpectrumKeys,
       {{"magnitude", Floats({5})}, {"phase", Floats({0})}, {"peak_bin", I(0)}}},
      {"single negative", sp::proc_dft_spectrum, {Floats({-5})}, kSpectrumKeys,
       {{"phase", Floats({kPi})}, {"real", Floats({-5})}, {"imag", Floats({0})}}},
      {"zeros", sp::proc_dft_spectrum, {Floats({0, 0, 0})}, kSpectrumKeys,
       {{"magnitude", Floats({0, 0, 0})},
        {"phase", Floats({0, 0, 0})},
        {"real", Floats({0, 0, 0})},
        {"imag", Floats({0, 0, 0})},
        {"peak_bin", I(0)},
        {"peak_magnitude", F(0.0)}}},
      {"residue cleaned", sp::proc_dft_spectrum, {Floats({1, 1, 1})}, kSpectrumKeys,
       {{"magnitude", Floats({3, 0, 0})},
        {"real", Floats({3, 0, 0})},
        {"imag", Floats({0, 0, 0})},
        {"phase", Floats({0, 0, 0})}}},
  });
}

// Bin 1 of {1, 2, 3} is -1.5 + 0.866i, with magnitude sqrt(3) and phase 5*pi/6. These involve
// irrational factors, so they get a tolerance of a few units in the last place instead of the bit
// comparison used in the tables.
TEST(TransformExamples, DftSpectrumOfThreeSamples) {
  PyResult<PyValue> r = call(sp::proc_dft_spectrum, {Floats({1, 2, 3})});
  ASSERT_TRUE(r.ok());
  const std::vector<double> mag = doubles(get(r.value(), "magnitude"));
  const std::vector<double> ph = doubles(get(r.value(), "phase"));
  const std::vector<double> re = doubles(get(r.value(), "real"));
  // Bin 0 is the plain sum 1 + 2 + 3, which doubles hold without rounding, so this one can be
  // exact.
  EXPECT_EQ(mag[0], 6.0);
  EXPECT_NEAR(mag[1], 1.7320508075688772, 2e-15);
  EXPECT_NEAR(mag[2], 1.7320508075688772, 2e-15);
  EXPECT_NEAR(ph[1], 2.6179938779914944, 2e-15);
  EXPECT_NEAR(ph[2], -2.6179938779914944, 2e-15);
  EXPECT_NEAR(re[1], -1.5, 2e-15);
}

// Pins the accepting side of the length limit; the "spectrum long" row further down pins the
// rejecting side with 65537 samples. Raising or lowering the limit has to change both.
TEST(TransformExamples, DftSpectrumAcceptsTheLargestLength) {
  std::vector<double> x(65536);
  // The values run from -3 to 3 and repeat every 7 samples. Since 7 does not divide 65536, the
  // last period is cut short and the signal does not fall neatly on a single bin. Just the number
  // of magnitudes is checked.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 7) - 3.0;
  PyResult<PyValue> r = call(sp::proc_dft_spectrum, {Floats(x)});
  ASSERT_TRUE(r.ok()) << failure(r);
  EXPECT_EQ(get(r.value(), "magnitude").seq().items.size(), 65536u);
}

TEST(TransformExamples, DftBin) {
  // The index covers the full range 0 to N-1, so k=3 of four samples is valid and yields the
  // conjugate of k=1. A whole-valued float such as 2.0 is taken as an index, while 1.5 is refused
  // in the message table. "exact sum" needs a correctly rounded sum: adding 0.1, 0.2 and 0.3 from
  // left to right gives 0.6000000000000001, not 0.6.
  run_examples({
      {"k=1", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(1)}, kBinKeys,
       {{"magnitude", F(2.8284271247461903)}, {"phase", F(2.356194490192345)}, {"re", F(-2.0)}, {"im", F(2.0)}}},
      {"k=2", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(2)}, kBinKeys,
       {{"magnitude", F(2.0)}, {"phase", F(kPi)}, {"re", F(-2.0)}, {"im", F(0.0)}}},
      {"k=0", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(0)}, kBinKeys,
       {{"magnitude", F(10.0)}, {"phase", F(0.0)}, {"re", F(10.0)}, {"im", F(0.0)}}},
      {"k=3 accepted", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(3)}, kBinKeys,
       {{"re", F(-2.0)}, {"im", F(-2.0)}}},
      {"k=2.0 accepted", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), F(2.0)}, kBinKeys, {{"re", F(-2.0)}}},
      {"alternating", sp::proc_dft_bin, {Floats({1, 0, -1, 0, 1, 0, -1, 0}), I(2)}, kBinKeys,
       {{"magnitude", F(4.0)}, {"phase", F(0.0)}, {"re", F(4.0)}, {"im", F(0.0)}}},
      {"exact sum", sp::proc_dft_bin, {Floats({0.1, 0.2, 0.3}), I(0)}, kBinKeys,
       {{"re", F(0.6)}, {"magnitude", F(0.6)}, {"im", F(0.0)}}},
  });
}

TEST(TransformExamples, InverseDft) {
  const std::vector<const char*> k = {"real", "imag"};
  // The inverse carries the 1/N factor: sample 0 of "worked" is (10 - 2 - 2 - 2) / 4 = 1.
  // PyValue() in the imaginary place gives the same result as a list of zeros, as the two "dc"
  // rows show. A lone bin 1 has no conjugate partner, so "bin 1" keeps a real imaginary output of
  // 0, 1, 0, -1.
  run_examples({
      {"worked", sp::proc_inverse_dft, {Floats({10, -2, -2, -2}), Floats({0, 2, 0, -2})}, k,
       {{"real", Floats({1, 2, 3, 4})}, {"imag", Floats({0, 0, 0, 0})}}},
      {"dc", sp::proc_inverse_dft, {Floats({4, 0, 0, 0}), PyValue()}, k,
       {{"real", Floats({1, 1, 1, 1})}, {"imag", Floats({0, 0, 0, 0})}}},
      {"dc zeros given", sp::proc_inverse_dft, {Floats({4, 0, 0, 0}), Floats({0, 0, 0, 0})}, k,
       {{"real", Floats({1, 1, 1, 1})}, {"imag", Floats({0, 0, 0, 0})}}},
      {"bin 1", sp::proc_inverse_dft, {Floats({0, 4, 0, 0}), PyValue()}, k,
       {{"real", Floats({1, 0, -1, 0})}, {"imag", Floats({0, 1, 0, -1})}}},
      {"bin 2", sp::proc_inverse_dft, {Floats({0, 0, 4, 0}), PyValue()}, k,
       {{"real", Floats({1, -1, 1, -1})}, {"imag", Floats({0, 0, 0, 0})}}},
      {"single", sp::proc_inverse_dft, {Floats({5}), PyValue()}, k,
       {{"real", Floats({5})}, {"imag", Floats({0})}}},
  });
  // Here bins 1 and 2 are conjugates, so the imaginary parts cancel and are expected as exact
  // zeros. The real parts pass through the rounded sqrt(3)/2 and get a tolerance; sample 0 is (6 -
  // 1.5 - 1.5) / 3 = 1.
  PyResult<PyValue> r = call(sp::proc_inverse_dft, {Floats({6, -1.5, -1.5}),
                                                    Floats({0, 0.8660254037844386, -0.8660254037844386})});
  ASSERT_TRUE(r.ok());
  expect_exact(doubles(get(r.value(), "imag")), {0, 0, 0}, "3-point imag");
  const std::vector<double> re = doubles(get(r.value(), "real"));
  EXPECT_NEAR(re[0], 1.0, 2e-15);
  EXPECT_NEAR(re[1], 2.0, 2e-15);
  EXPECT_NEAR(re[2], 3.0, 2e-15);
}

TEST(TransformExamples, ResolutionAndBinFrequency) {
  // df is fs/N and duration is N/fs: 48000 / 1024 = 46.875 Hz and 1024 / 48000 s. A bin lies at
  // k*fs/N, so bin 100 is at 4687.5 Hz. Bin 512 of 1024 is accepted because the limit N/2 is
  // inclusive; for odd N it rounds down, which makes 2 the last bin of 5.
  run_examples({
      {"48 kHz", sp::proc_frequency_resolution, {F(48000.0), I(1024)}, {"df", "duration"},
       {{"df", F(46.875)}, {"duration", F(0.021333333333333333)}}},
      {"1 kHz", sp::proc_frequency_resolution, {F(1000.0), I(500)}, {"df", "duration"},
       {{"df", F(2.0)}, {"duration", F(0.5)}}},
      {"bin 100", sp::proc_bin_frequency, {I(100), F(48000.0), I(1024)}, {"f_k"}, {{"f_k", F(4687.5)}}},
      {"nyquist", sp::proc_bin_frequency, {I(512), F(48000.0), I(1024)}, {"f_k"}, {{"f_k", F(24000.0)}}},
      {"odd N", sp::proc_bin_frequency, {I(2), F(1000.0), I(5)}, {"f_k"}, {{"f_k", F(400.0)}}},
  });
}

// A point count beyond 64 bits (an integral float) still bounds the bin index.
TEST(TransformExamples, BinIndexBoundBeyondSixtyFourBits) {
  // 5e29 is exactly half of 1e30 as doubles, so "huge N" sits right on the inclusive limit. A
  // conversion of N or k to a 64-bit integer could not represent either value.
  run_examples({
      {"huge N", sp::proc_bin_frequency, {F(5e29), F(1.0), F(1e30)}, {"f_k"}, {{"f_k", F(0.5)}}},
      {"huge N resolution", sp::proc_frequency_resolution, {F(1.0), F(1e30)}, {"df", "duration"},
       {{"df", F(9.999999999999999e-31)}, {"duration", F(1e30)}}},
  });
  PyResult<PyValue> r = call(sp::proc_bin_frequency, {F(1e30), F(1.0), F(1e30)});
  // The limit is half the exact integer that the double 1e30 holds, printed in full. That integer
  // is 1000000000000000019884624838656, which explains the digits after the zeros.
  EXPECT_EQ(failure(r), "Value: bin index must be at most 500000000000000009942312419328");
}

TEST(TransformExamples, WindowCoefficients) {
  const std::vector<const char*> k = {"w", "coherent_gain"};
  // Blackman ends are 0.42 - 0.5 + 0.08, zero on paper. The nearest doubles of those coefficients
  // leave this small negative number, and it is expected as it stands.
  const double bl_end = -1.3877787807814457e-17;
  // Symmetric windows divide by N-1 and periodic ones by N. For a Hann window of length 2 the
  // symmetric form has both samples on its zero ends, so its gain is 0, while the periodic form
  // gives 0 and 1 with gain 0.5. The coherent gain is the mean of w. The values next to 0.5 keep
  // their last-bit error because cos(pi/2) is not quite zero in doubles.
  run_examples({
      {"periodic hann 4", sp::proc_window_coefficients, {S("hann"), I(4), S("periodic")}, k,
       {{"w", Floats({0.0, 0.49999999999999994, 1.0, 0.5000000000000001})}, {"coherent_gain", F(0.5)}}},
      {"symmetric hann 2", sp::proc_window_coefficients, {S("hann"), I(2), S("symmetric")}, k,
       {{"w", Floats({0.0, 0.0})}, {"coherent_gain", F(0.0)}}},
      {"periodic hann 2", sp::proc_window_coefficients, {S("hann"), I(2), S("periodic")}, k,
       {{"w", Floats({0.0, 1.0})}, {"coherent_gain", F(0.5)}}},
      {"rectangular", sp::proc_window_coefficients, {S("rectangular"), I(5), S("periodic")}, k,
       {{"w", Floats({1, 1, 1, 1, 1})}, {"coherent_gain", F(1.0)}}},
      {"rectangular symmetric", sp::proc_window_coefficients, {S("rectangular"), I(3), S("symmetric")}, k,
       {{"w", Floats({1, 1, 1})}, {"coherent_gain", F(1.0)}}},
  });
  // End samples: the exact sums of the coefficients, not cleaned.
  for (int64_t n : {5, 8, 101}) {
    // The end value must not depend on the length, hence odd and even sizes. An angle of a full
    // turn at the last sample has to give the same bits as angle zero at the first.
    PyResult<PyValue> b = call(sp::proc_window_coefficients, {S("blackman"), I(n), S("symmetric")});
    ASSERT_TRUE(b.ok());
    const std::vector<double> w = doubles(get(b.value(), "w"));
    expect_float(F(w.front()), bl_end, "blackman first");
    expect_float(F(w.back()), bl_end, "blackman last");
    PyResult<PyValue> p = call(sp::proc_window_coefficients, {S("blackman"), I(n), S("periodic")});
    ASSERT_TRUE(p.ok());
    // Just the first sample is compared for the periodic form: its last sample lies one step
    // before the end of the period and has an ordinary, length-dependent value.
    expect_float(F(doubles(get(p.value(), "w")).front()), bl_end, "periodic blackman first");
    PyResult<PyValue> h = call(sp::proc_window_coefficients, {S("hamming"), I(n), S("symmetric")});
    ASSERT_TRUE(h.ok());
    const std::vector<double> hw = doubles(get(h.value(), "w"));
    // The Hamming ends are 0.54 - 0.46, which is 0.08000000000000002 in doubles and not the double
    // written 0.08.
    expect_float(F(hw.front()), 0.08000000000000002, "hamming first");
    expect_float(F(hw.back()), 0.08000000000000002, "hamming last");
  }
  PyResult<PyValue> s = call(sp::proc_window_coefficients, {S("hann"), I(4), S("symmetric")});
  ASSERT_TRUE(s.ok());
  const std::vector<double> w = doubles(get(s.value(), "w"));
  // Both Hann ends have to be positive zero by bits, so neither -0.0 nor a small remainder passes.
  // The inner samples are 0.5 - 0.5*cos(2*pi/3) = 0.75 up to rounding, so they get a tolerance.
  EXPECT_EQ(bits(w[0]), bits(0.0));
  EXPECT_EQ(bits(w[3]), bits(0.0));
  EXPECT_NEAR(w[1], 0.75, 3.4e-16);
  EXPECT_NEAR(w[2], 0.75, 3.4e-16);
  // The direct entry of the filter design gives the same dict.
  PyResult<PyValue> d = sp::window_coefficients(S("hann"), I(4), S("periodic"));
  ASSERT_TRUE(d.ok());
  // These are the same bits as in the "periodic hann 4" row, so the direct function and the
  // procedure body cannot drift apart in how they compute w.
  expect_same(get(d.value(), "w"), Floats({0.0, 0.49999999999999994, 1.0, 0.5000000000000001}), "direct");
}

TEST(TransformExamples, WindowConstants) {
  PyResult<PyValue> names = sp::window_names();
  ASSERT_TRUE(names.ok());
  // Comparing the printed form pins the order as well as the names; the error text for an unknown
  // window lists them in this same order.
  EXPECT_EQ(qv::repr_value(names.value()), "['rectangular', 'hann', 'hamming', 'blackman']");
  PyResult<PyValue> widths = sp::mainlobe_widths();
  ASSERT_TRUE(widths.ok());
  // The widths are whole numbers of bins and print as 2, not 2.0, so they are integers here. The
  // mainlobe procedure below returns the same widths as floats.
  EXPECT_EQ(qv::repr_value(widths.value()),
            "{'rectangular': 2, 'hann': 4, 'hamming': 4, 'blackman': 6}");
}

TEST(TransformExamples, WindowMainlobeWidth) {
  // The width in Hz is bins * fs / N: 4 * 8000 / 256 = 125 and 6 * 1000 / 8 = 750, and the first
  // null is half the width in bins. Without a sampling rate the width_hz key is left out
  // altogether, not set to an empty value, so that row has its own key list. Its N of 1000000 is
  // also above the limit of the coefficient procedure, which does not apply here.
  run_examples({
      {"hann 256", sp::proc_window_mainlobe_width, {S("hann"), I(256), F(8000.0)},
       {"width_bins", "first_null_bins", "width_hz"},
       {{"width_bins", F(4.0)}, {"first_null_bins", F(2.0)}, {"width_hz", F(125.0)}}},
      {"blackman 8", sp::proc_window_mainlobe_width, {S("blackman"), I(8), F(1000.0)},
       {"width_bins", "first_null_bins", "width_hz"},
       {{"width_bins", F(6.0)}, {"first_null_bins", F(3.0)}, {"width_hz", F(750.0)}}},
      {"rectangular without fs", sp::proc_window_mainlobe_width, {S("rectangular"), I(1000000), PyValue()},
       {"width_bins", "first_null_bins"}, {{"width_bins", F(2.0)}, {"first_null_bins", F(1.0)}}},
  });
}

TEST(TransformExamples, Periodogram) {
  const std::vector<const char*> k = {"peak_frequency", "freqs", "psd"};
  // The mean is removed first, so "constant" has no power at 0 Hz. Power is |X|^2 / (fs*N),
  // doubled for bins that have a mirror image: in "worked" bin 2 gives 16 / (8*8) = 0.25, doubled
  // to 0.5. The Nyquist bin of an even length has no mirror and stays single: {1, -1} at 10 Hz
  // gives 4 / (10*2) = 0.2. An odd length has no Nyquist bin.
  run_examples({
      {"worked", sp::proc_periodogram, {Floats({1, 0, -1, 0, 1, 0, -1, 0}), F(8.0)}, k,
       {{"peak_frequency", F(2.0)}, {"freqs", Floats({0, 1, 2, 3, 4})}, {"psd", Floats({0, 0, 0.5, 0, 0})}}},
      {"nyquist not doubled", sp::proc_periodogram, {Floats({1, -1}), F(10.0)}, k,
       {{"peak_frequency", F(5.0)}, {"freqs", Floats({0, 5})}, {"psd", Floats({0, 0.2})}}},
      {"constant", sp::proc_periodogram, {Floats({2, 2}), F(1.0)}, k,
       {{"peak_frequency", F(0.0)}, {"psd", Floats({0, 0})}}},
      {"direct nyquist", sp::proc_periodogram, {Floats({1, -1, 1, -1, 1, -1}), F(6.0)}, k,
       {{"peak_frequency", F(3.0)}}},
      {"odd length", sp::proc_periodogram, {Floats({1, 0, 0}), F(3.0)}, k, {{"peak_frequency", F(1.0)}}},
  });
  PyResult<PyValue> d = call(sp::proc_periodogram, {Floats({1, -1, 1, -1, 1, -1}), F(6.0)});
  ASSERT_TRUE(d.ok());
  // Six alternating samples put everything in bin 3: |X| is 6 and 36 / (6*6) = 1. A doubled
  // Nyquist bin would show up as 2.
  EXPECT_EQ(doubles(get(d.value(), "psd"))[3], 1.0);
  PyResult<PyValue> o = call(sp::proc_periodogram, {Floats({1, 0, 0}), F(3.0)});
  ASSERT_TRUE(o.ok());
  const std::vector<double> psd = doubles(get(o.value(), "psd"));
  // Three samples give bins 0 and 1 only. The size is checked fatally because both entries are
  // indexed below.
  ASSERT_EQ(psd.size(), 2u);
  // Subtracting the rounded mean 1/3 leaves a sum of about 1.1e-16 instead of zero. Its square
  // divided by fs*N = 9 is this value, so the periodogram does not clean such remainders, and the
  // 0 Hz bin is not doubled.
  expect_float(F(psd[0]), 1.3695501826753676e-33, "residue of the mean");
  // Bin 1 of {1, 0, 0} has magnitude 1, so its power is 1/9, doubled to 2/9 because for an odd
  // length it has a mirror image.
  EXPECT_NEAR(psd[1], 2.0 / 9.0, 1e-16);
}

TEST(TransformExamples, Convolution) {
  // The linear result has len(x) + len(h) - 1 values: 3 + 2 - 1 = 4. The "exact" rows need each
  // output to be rounded once from its exact sum: the middle one is 1e16 + 1 - 1e16 = 1, whereas a
  // running sum loses the 1 and gives 0. In "circular worked" each output is x[n] plus the next
  // sample, wrapping at the end, so the last is 4 + 1 = 5.
  run_examples({
      {"linear worked", sp::proc_linear_convolution, {Floats({1, 2, 3}), Floats({1, -1})}, {"y", "length"},
       {{"y", Floats({1, 1, 1, -3})}, {"length", I(4)}}},
      {"linear single", sp::proc_linear_convolution, {Floats({2}), Floats({3})}, {"y", "length"},
       {{"y", Floats({6})}, {"length", I(1)}}},
      {"linear exact", sp::proc_linear_convolution, {Floats({1e16, 1, -1e16}), Floats({1, 1, 1})},
       {"y", "length"}, {{"y", Floats({1e16, 1e16, 1.0, -1e16, -1e16})}, {"length", I(5)}}},
      {"circular worked", sp::proc_circular_convolution, {Floats({1, 2, 3, 4}), Floats({1, 0, 0, 1})}, {"y"},
       {{"y", Floats({3, 5, 7, 5})}}},
      {"circular exact", sp::proc_circular_convolution, {Floats({1e16, 1, -1e16}), Floats({1, 1, 1})}, {"y"},
       {{"y", Floats({1, 1, 1})}}},
      {"circular single", sp::proc_circular_convolution, {Floats({5}), Floats({2})}, {"y"},
       {{"y", Floats({10})}}},
  });
}

// Builds a list of Int values for the lags. Floats would not do, since expect_same treats a
// different kind as a mismatch even when the numbers agree.
PyValue Ints(const std::vector<int64_t>& xs) {
  std::vector<PyValue> v;
  for (int64_t x : xs) v.push_back(I(x));
  return L(std::move(v));
}

TEST(TransformExamples, CrossCorrelation) {
  const std::vector<const char*> k = {"peak_lag", "peak_value", "r", "lags"};
  // The value at a lag is the sum of x[n + lag] * y[n], for lags from -(len(y) - 1) to len(x) - 1.
  // In "worked" lag 2 lines y up with the bump in x: 1*1 + 2*2 + 1*1 = 6. A negative peak lag
  // means that x comes earlier than y. Among equal peaks the lowest lag is kept, so "zeros"
  // reports the first lag, -2. The peak value keeps its sign, as in "negative".
  run_examples({
      {"worked", sp::proc_cross_correlation, {Floats({0, 0, 1, 2, 1}), Floats({1, 2, 1})}, k,
       {{"lags", Ints({-2, -1, 0, 1, 2, 3, 4})},
        {"r", Floats({0, 0, 1, 4, 6, 4, 1})},
        {"peak_lag", I(2)},
        {"peak_value", F(6.0)}}},
      {"x leads", sp::proc_cross_correlation, {Floats({1, 0}), Floats({0, 1})}, k,
       {{"lags", Ints({-1, 0, 1})}, {"r", Floats({1, 0, 0})}, {"peak_lag", I(-1)}}},
      {"tie", sp::proc_cross_correlation, {Floats({1, 0, 1}), Floats({1})}, k,
       {{"lags", Ints({0, 1, 2})}, {"r", Floats({1, 0, 1})}, {"peak_lag", I(0)}}},
      {"zeros", sp::proc_cross_correlation, {Floats({0, 0}), Floats({0, 0, 0})}, k,
       {{"r", Floats({0, 0, 0, 0})}, {"peak_lag", I(-2)}, {"peak_value", F(0.0)}}},
      {"negative", sp::proc_cross_correlation, {Floats({1}), Floats({-1})}, k,
       {{"lags", Ints({0})}, {"r", Floats({-1})}, {"peak_lag", I(0)}, {"peak_value", F(-1.0)}}},
      {"self", sp::proc_cross_correlation, {Floats({1, 2, 3}), Floats({1, 2, 3})}, k,
       {{"r", Floats({3, 8, 14, 8, 3})}, {"peak_lag", I(0)}}},
  });
}

TEST(TransformExamples, Haar) {
  const std::vector<double> x = {4, 6, 10, 12, 8, 6, 5, 5};
  // The finest details of x: each pair gives (a - b) / sqrt(2), so 4 and 6 give -1.414 and the
  // equal pair 5, 5 gives 0. These stay the same however many levels are taken.
  const PyValue fine = Floats({-1.4142135623730951, -1.4142135623730951, 1.4142135623730951, 0.0});
  // The pair sums (a + b) / sqrt(2), starting with 10 / sqrt(2) = 7.07. This list serves as the
  // one-level approximation, as the expected result of inverting {16, 12} with {-6, 2}, and as the
  // input of the round trip.
  const PyValue one_level = Floats({7.0710678118654755, 15.556349186104047, 9.899494936611665, 7.0710678118654755});
  const std::vector<const char*> k = {"approximation", "details"};
  // Each level splits the previous approximation, and the details are listed from coarsest to
  // finest, so "fine" is the last entry. Level two turns 7.07 and 15.56 into 16 and -6, and level
  // three turns 16 and 12 into 19.8 and 2.83. Rounding from the sqrt(2) factor is kept, so the
  // round trip returns 4.000000000000001 for 4.
  run_examples({
      {"two levels", sp::proc_haar_dwt, {Floats(x), I(2)}, k,
       {{"approximation", Floats({16.000000000000004, 12.000000000000002})},
        {"details", L({Floats({-6.000000000000001, 2.0}), fine})}}},
      {"one level", sp::proc_haar_dwt, {Floats(x), I(1)}, k,
       {{"approximation", one_level}, {"details", L({fine})}}},
      {"three levels", sp::proc_haar_dwt, {Floats(x), I(3)}, k,
       {{"approximation", Floats({19.798989873223338})},
        {"details", L({Floats({2.8284271247461916}), Floats({-6.000000000000001, 2.0}), fine})}}},
      {"two samples", sp::proc_haar_dwt, {Floats({1, 3}), I(1)}, k,
       {{"approximation", Floats({2.8284271247461903})}, {"details", L({Floats({-1.4142135623730951})})}}},
      {"inverse worked", sp::proc_haar_idwt, {Floats({16, 12}), Floats({-6, 2})}, {"x"}, {{"x", one_level}}},
      {"round trip", sp::proc_haar_idwt, {one_level, fine}, {"x"},
       {{"x", Floats({4.000000000000001, 6.000000000000001, 10.000000000000002, 12.000000000000002,
                      8.000000000000002, 6.0, 5.000000000000001, 5.000000000000001})}}},
  });
}

// One rejected call. The message leaves out the "Value: " prefix, which the loop adds to every
// row, so a case with another error kind does not fit this table.
struct Failure {
  const char* name;
  sp::ProcBody body;
  std::vector<PyValue> args;
  const char* message;
};

// Builds n ones. The rows use it one above a limit, so that the length is the only thing wrong
// with the list.
PyValue many(size_t n) { return Floats(std::vector<double>(n, 1.0)); }

TEST(TransformExamples, MessagesAreVerbatim) {
  // The second item is a boolean, which Python counts as an integer but these list checks refuse.
  const PyValue bad = L({F(1.0), PyValue::from_bool(true)});
  const PyValue nan_list = Floats({1.0, std::nan("")});
  // Rows with two faults pin the order of the checks, since just one message comes back. For
  // bin_frequency N is checked before k and k before fs; for the window, name comes before form
  // and form before N. The Haar length is checked before the levels, whose maximum is log2 of the
  // length: 3 for eight samples, 1 for two. The inverse Haar lists stop at 32768, half of 65536,
  // because the output is twice as long as each input.
  const std::vector<Failure> cases = {
      {"spectrum empty", sp::proc_dft_spectrum, {L({})}, "signal x needs at least 1 values"},
      {"spectrum long", sp::proc_dft_spectrum, {many(65537)}, "signal x allows at most 65536 values"},
      {"spectrum bad", sp::proc_dft_spectrum, {nan_list}, "signal x must be a list of finite numbers"},
      {"spectrum str", sp::proc_dft_spectrum, {S("1, 2")}, "signal x must be a list of finite numbers"},
      {"bin too big", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(4)}, "bin index k must be at most 3"},
      {"bin far too big", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(7)}, "bin index k must be at most 3"},
      {"bin negative", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), I(-1)}, "bin index k must be at least 0"},
      {"bin fraction", sp::proc_dft_bin, {Floats({1, 2, 3, 4}), F(1.5)}, "bin index k must be a whole number"},
      {"bin x first", sp::proc_dft_bin, {L({}), F(1.5)}, "signal x needs at least 1 values"},
      {"inverse re bad", sp::proc_inverse_dft, {bad, PyValue()}, "real parts must be a list of finite numbers"},
      {"inverse re empty", sp::proc_inverse_dft, {L({}), PyValue()}, "real parts needs at least 1 values"},
      {"inverse re long", sp::proc_inverse_dft, {many(65537), PyValue()}, "real parts allows at most 65536 values"},
      {"inverse im bad", sp::proc_inverse_dft, {Floats({1, 2}), bad}, "imaginary parts must be a list of finite numbers"},
      {"inverse im empty", sp::proc_inverse_dft, {Floats({1}), L({})}, "imaginary parts needs at least 1 values"},
      {"inverse im long", sp::proc_inverse_dft, {Floats({1}), many(65537)}, "imaginary parts allows at most 65536 values"},
      {"inverse lengths", sp::proc_inverse_dft, {Floats({1, 2}), Floats({1, 2, 3})},
       "the real and imaginary parts must have the same length"},
      {"resolution N", sp::proc_frequency_resolution, {F(1000.0), I(1)}, "number of points must be at least 2"},
      {"resolution fs first", sp::proc_frequency_resolution, {F(0.0), I(1)},
       "sampling rate must be a positive finite number"},
      {"resolution N fraction", sp::proc_frequency_resolution, {F(1000.0), F(2.5)},
       "number of points must be a whole number"},
      {"bin_frequency k", sp::proc_bin_frequency, {I(900), F(48000.0), I(1024)}, "bin index must be at most 512"},
      {"bin_frequency k before fs", sp::proc_bin_frequency, {I(900), F(0.0), I(1024)},
       "bin index must be at most 512"},
      {"bin_frequency odd N", sp::proc_bin_frequency, {I(3), F(1000.0), I(5)}, "bin index must be at most 2"},
      {"bin_frequency negative k", sp::proc_bin_frequency, {I(-1), F(1000.0), I(8)}, "bin index must be at least 0"},
      {"bin_frequency k fraction", sp::proc_bin_frequency, {F(0.5), F(1000.0), I(8)}, "bin index must be a whole number"},
      {"bin_frequency N first", sp::proc_bin_frequency, {I(-1), F(0.0), I(1)}, "number of points must be at least 2"},
      {"bin_frequency N fraction", sp::proc_bin_frequency, {I(1), F(1.0), F(8.5)}, "number of points must be a whole number"},
      {"bin_frequency fs", sp::proc_bin_frequency, {I(1), F(-1.0), I(8)}, "sampling rate must be a positive finite number"},
      {"window name", sp::proc_window_coefficients, {S("Hann"), I(4), S("symmetric")},
       "window must be one of rectangular, hann, hamming, blackman"},
      {"window not str", sp::proc_window_coefficients, {I(1), I(4), S("symmetric")},
       "window must be one of rectangular, hann, hamming, blackman"},
      {"window name before form", sp::proc_window_coefficients, {S("kaiser"), I(4), S("Periodic")},
       "window must be one of rectangular, hann, hamming, blackman"},
      {"window form", sp::proc_window_coefficients, {S("hann"), I(4), S("Periodic")}, "form must be symmetric or periodic"},
      {"window form before N", sp::proc_window_coefficients, {S("hann"), I(1), S("both")}, "form must be symmetric or periodic"},
      {"window N low", sp::proc_window_coefficients, {S("hann"), I(1), S("symmetric")}, "window length N must be at least 2"},
      {"window N high", sp::proc_window_coefficients, {S("hann"), I(100001), S("symmetric")},
       "window length N must be at most 100000"},
      {"window N fraction", sp::proc_window_coefficients, {S("hann"), F(4.5), S("symmetric")},
       "window length N must be a whole number"},
      {"mainlobe name", sp::proc_window_mainlobe_width, {S("flat"), I(8), PyValue()},
       "window must be one of rectangular, hann, hamming, blackman"},
      {"mainlobe N", sp::proc_window_mainlobe_width, {S("hann"), I(7), PyValue()}, "window length N must be at least 8"},
      {"mainlobe N fraction", sp::proc_window_mainlobe_width, {S("hann"), F(8.5), PyValue()},
       "window length N must be a whole number"},
      {"mainlobe fs", sp::proc_window_mainlobe_width, {S("hann"), I(8), F(0.0)},
       "sampling rate must be a positive finite number"},
      {"periodogram one", sp::proc_periodogram, {Floats({1}), F(1.0)}, "signal x needs at least 2 values"},
      {"periodogram long", sp::proc_periodogram, {many(65537), F(1.0)}, "signal x allows at most 65536 values"},
      {"periodogram bad", sp::proc_periodogram, {bad, F(1.0)}, "signal x must be a list of finite numbers"},
      {"periodogram fs", sp::proc_periodogram, {Floats({1, 2}), F(0.0)}, "sampling rate must be a positive finite number"},
      {"linear x empty", sp::proc_linear_convolution, {L({}), Floats({1})}, "x needs at least 1 values"},
      {"linear x long", sp::proc_linear_convolution, {many(20001), Floats({1})}, "x allows at most 20000 values"},
      {"linear x bool", sp::proc_linear_convolution, {bad, Floats({1})}, "x must be a list of finite numbers"},
      {"linear h empty", sp::proc_linear_convolution, {Floats({1}), L({})}, "h needs at least 1 values"},
      {"linear h long", sp::proc_linear_convolution, {Floats({1}), many(20001)}, "h allows at most 20000 values"},
      {"linear h bad", sp::proc_linear_convolution, {Floats({1}), nan_list}, "h must be a list of finite numbers"},
      {"circular x", sp::proc_circular_convolution, {bad, Floats({1})}, "x must be a list of finite numbers"},
      {"circular h", sp::proc_circular_convolution, {Floats({1}), L({})}, "h needs at least 1 values"},
      {"circular lengths", sp::proc_circular_convolution, {Floats({1, 2, 3, 4}), Floats({1, 2})},
       "circular convolution needs two sequences of the same length N"},
      {"correlation x", sp::proc_cross_correlation, {L({}), Floats({1})}, "x needs at least 1 values"},
      {"correlation y empty", sp::proc_cross_correlation, {Floats({1}), L({})}, "y needs at least 1 values"},
      {"correlation y long", sp::proc_cross_correlation, {Floats({1}), many(20001)}, "y allows at most 20000 values"},
      {"correlation y bad", sp::proc_cross_correlation, {Floats({1}), bad}, "y must be a list of finite numbers"},
      {"haar length", sp::proc_haar_dwt, {Floats({1, 2, 3}), I(1)}, "the length must be a power of two"},
      {"haar length before levels", sp::proc_haar_dwt, {Floats({1, 2, 3, 4, 5, 6}), I(0)},
       "the length must be a power of two"},
      {"haar one value", sp::proc_haar_dwt, {Floats({1}), I(1)}, "signal x needs at least 2 values"},
      {"haar long", sp::proc_haar_dwt, {many(65537), I(1)}, "signal x allows at most 65536 values"},
      {"haar bad", sp::proc_haar_dwt, {bad, I(1)}, "signal x must be a list of finite numbers"},
      {"haar levels high", sp::proc_haar_dwt, {Floats({4, 6, 10, 12, 8, 6, 5, 5}), I(4)},
       "number of levels must be at most 3"},
      {"haar levels two samples", sp::proc_haar_dwt, {Floats({1, 3}), I(2)}, "number of levels must be at most 1"},
      {"haar levels low", sp::proc_haar_dwt, {Floats({4, 6, 10, 12, 8, 6, 5, 5}), I(0)},
       "number of levels must be at least 1"},
      {"haar levels fraction", sp::proc_haar_dwt, {Floats({1, 3}), F(1.5)}, "number of levels must be a whole number"},
      {"idwt lengths", sp::proc_haar_idwt, {Floats({16, 12}), Floats({-6})},
       "the approximation and detail lists must have the same length"},
      {"idwt cA empty", sp::proc_haar_idwt, {L({}), Floats({1})}, "approximation coefficients needs at least 1 values"},
      {"idwt cA long", sp::proc_haar_idwt, {many(32769), Floats({1})},
       "approximation coefficients allows at most 32768 values"},
      {"idwt cA bad", sp::proc_haar_idwt, {bad, Floats({1})}, "approximation coefficients must be a list of finite numbers"},
      {"idwt cD bad", sp::proc_haar_idwt, {Floats({1}), nan_list}, "detail coefficients must be a list of finite numbers"},
      {"idwt cD long", sp::proc_haar_idwt, {Floats({1}), many(32769)}, "detail coefficients allows at most 32768 values"},
  };
  for (const Failure& c : cases) {
    PyResult<PyValue> r = call(c.body, c.args);
    // Not fatal, so one changed message does not hide the others. The whole text is compared,
    // including the parameter name and the limit, so rewording a message in a body means changing
    // its row here.
    EXPECT_EQ(failure(r), std::string("Value: ") + c.message) << c.name;
  }
}

// A missing argument is reported as a Type error, apart from the Value errors above, which concern
// the content of arguments that were given.
TEST(TransformExamples, WrongArgumentCountIsNotAValueError) {
  PyResult<PyValue> r = call(sp::proc_dft_spectrum, {});
  // Fatal because the next line reads the error, which requires a failed result.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, qv::PyErrorKind::Type);
}

}  // namespace
}  // namespace transform_examples_test
