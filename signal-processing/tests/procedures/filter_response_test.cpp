// Difference equations, moving average, DC gain and the responses on the
// unit circle: the documented values, the edges and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "procedures/filter_support.h"

namespace filter_response_test {
namespace {

using namespace filter_test;

// Feeds the filter bodies small inputs whose answers can be worked out by hand, and pins both the
// numbers and the wording of refusals. A test lists its cases in a table, sends the arguments
// through call, and then reads the result dict by key or compares the failure text. Comparison is
// to the bit by default; a relative tolerance appears where cosines, logarithms or unit-circle
// sums bring in rounding. The tables share only the constants here and the V and kList text
// helpers, so a case can be added without touching another test.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

// The function pointer lets five different bodies run through one loop. The result must be a dict
// with key as its single entry, holding the output list.
struct ListCase {
  const char* what;
  sp::ProcBody body;
  std::vector<PyValue> args;
  const char* key;
  std::vector<double> want;  // compared bit for bit
};

// With b = [1] and a = [1, -0.5] the recursion is y[n] = x[n] + 0.5 y[n-1], so an impulse gives 1,
// 0.5, 0.25, 0.125 and a step gives the running sums 1, 1.5, 1.75, 1.875. These values are exact
// in binary, which is why no tolerance is needed.
TEST(FilterDifference, OutputsBitForBit) {
  // The moving average divides by M even while the window is still filling: for 3, 6, 9, 12 and M
  // = 3 the first outputs are 3/3 = 1 and 9/3 = 3, not 3 and 4.5. An M longer than x follows the
  // same rule, so 2, 4 with M = 3 gives 2/3 and 6/3.
  const std::vector<ListCase> cases = {
      {"iir", sp::proc_iir_filter_output, {Floats({1}), Floats({1, -0.5}), Floats({1, 0, 0, 0})}, "y",
       {1.0, 0.5, 0.25, 0.125}},
      {"fir", sp::proc_fir_filter_output, {Floats({0.5, 0.5}), Floats({1, 2, 3, 4})}, "y",
       {0.5, 1.5, 2.5, 3.5}},
      {"impulse", sp::proc_impulse_response, {Floats({1}), Floats({1, -0.5}), I(5)}, "h",
       {1.0, 0.5, 0.25, 0.125, 0.0625}},
      {"step", sp::proc_step_response, {Floats({1}), Floats({1, -0.5}), I(4)}, "s",
       {1.0, 1.5, 1.75, 1.875}},
      // a = [2] divides the FIR output by 2.
      {"a0 = 2", sp::proc_iir_filter_output, {Floats({1, 3}), Floats({2}), Floats({1, 1, 2})}, "y",
       {0.5, 2.0, 2.5}},
      // b longer than x: only the terms with k <= n enter.
      {"long b", sp::proc_iir_filter_output, {Floats({3, 5, 7, 9}), Floats({2}), Floats({4})}, "y",
       {6.0}},
      {"impulse n = 1", sp::proc_impulse_response, {Floats({3, 1}), Floats({4, 1}), I(1)}, "h",
       {0.75}},
      // One exact sum per sample: a running sum would give 0.0 for y[2].
      {"exact sum", sp::proc_fir_filter_output, {Floats({1, 1, 1}), Floats({-1e16, 1, 1e16})}, "y",
       {-1e16, -1e16 + 1, 1.0}},
      {"whole-valued float n", sp::proc_step_response, {Floats({2}), Floats({1}), F(2.0)}, "s",
       {2.0, 2.0}},
      {"moving 3", sp::proc_moving_average, {Floats({3, 6, 9, 12}), I(3)}, "y", {1.0, 3.0, 6.0, 9.0}},
      {"moving 2", sp::proc_moving_average, {Floats({2, 4}), I(2)}, "y", {1.0, 3.0}},
      {"moving longer than x", sp::proc_moving_average, {Floats({2, 4}), I(3)}, "y",
       {0.6666666666666666, 2.0}},
      // fsum of the one sample -0.0 is 0.0, as in Python.
      {"moving 1", sp::proc_moving_average, {L({I(2), F(-0.0), F(7.5)}), I(1)}, "y", {2.0, 0.0, 7.5}},
  };
  for (const ListCase& c : cases) {
    PyResult<PyValue> r = call(c.body, c.args);
    // The assertion leaves the test here on a refusal, because the lines below read r.value().
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    // Comparing the whole key list also catches an extra key, which a lookup by name would miss.
    EXPECT_EQ(keys_of(r.value()), std::vector<std::string>{c.key}) << c.what;
    expect_exact(doubles(get(r.value(), c.key)), c.want, c.what);
  }
}

// The failure field holds the complete text, kind prefix included, so a changed word or a
// different kind of error fails the case.
struct Refusal {
  const char* what;
  sp::ProcBody body;
  std::vector<PyValue> args;
  std::string failure;
};

// Adds the kind prefix that failure() reports, so the tables hold only the sentence itself.
std::string V(const std::string& m) { return "Value: " + m; }
// Starts with a space because an argument name goes in front: V("b" + kList) reads "Value: b must
// be a list of finite numbers". The names differ between bodies, such as "b" for the IIR output
// and "coefficients b" for the FIR output.
const std::string kList = " must be a list of finite numbers";

// Besides the wording, the table fixes the order of the checks. In "first bad input wins" b, a[0]
// and x are all bad and only b is reported; in "dc b first" the NaN in b is reported before the
// zero denominator sum.
TEST(FilterDifference, RefusalsVerbatim) {
  // The size cases sit one step past the limit: 100001 samples against 100000, and 1001
  // coefficients against 1000. A zero a[0] is refused as 0.0, -0.0 or the integer 0, and booleans
  // do not count as numbers.
  const std::vector<Refusal> cases = {
      {"a0 zero", sp::proc_iir_filter_output, {Floats({1}), Floats({0, 1}), Floats({1})},
       V("a[0] must not be 0")},
      {"a0 -0.0", sp::proc_impulse_response, {Floats({1}), Floats({-0.0, 1}), I(3)},
       V("a[0] must not be 0")},
      {"a0 int 0", sp::proc_step_response, {Floats({1}), L({I(0), I(1)}), I(3)}, V("a[0] must not be 0")},
      {"n too large", sp::proc_impulse_response, {Floats({1}), Floats({1}), I(100001)},
       V("number of samples must be at most 100000")},
      {"n fractional", sp::proc_step_response, {Floats({1}), Floats({1}), F(2.5)},
       V("number of samples must be a whole number")},
      {"n zero", sp::proc_step_response, {Floats({1}), Floats({1}), I(0)},
       V("number of samples must be at least 1")},
      {"b inf", sp::proc_iir_filter_output, {Floats({kInf}), Floats({1}), Floats({1})}, V("b" + kList)},
      {"a nan", sp::proc_iir_filter_output, {Floats({1}), Floats({kNan}), Floats({1})}, V("a" + kList)},
      {"x bool", sp::proc_iir_filter_output, {Floats({1}), Floats({1}), L({B(true)})},
       V("input x" + kList)},
      {"fir b bool", sp::proc_fir_filter_output, {L({B(false)}), Floats({1})},
       V("coefficients b" + kList)},
      {"fir x nan", sp::proc_fir_filter_output, {Floats({1}), Floats({kNan})}, V("input x" + kList)},
      {"fir b empty", sp::proc_fir_filter_output, {L({}), Floats({1})},
       V("coefficients b needs at least 1 values")},
      {"iir b too long", sp::proc_iir_filter_output,
       {Floats(std::vector<double>(1001, 1.0)), Floats({1}), Floats({1})},
       V("b allows at most 1000 values")},
      {"first bad input wins", sp::proc_iir_filter_output, {Floats({kInf}), Floats({0}), F(1)},
       V("b" + kList)},
      {"moving M too large", sp::proc_moving_average, {Floats({1}), I(100001)},
       V("window length M must be at most 100000")},
      {"moving M zero", sp::proc_moving_average, {Floats({1}), I(0)},
       V("window length M must be at least 1")},
      {"moving x", sp::proc_moving_average, {S("1, 2"), I(1)}, V("signal x" + kList)},
      {"dc pole at 1", sp::proc_dc_gain, {Floats({1}), Floats({1, -1})},
       V("the sum of the denominator coefficients is 0 (a pole at z = 1): the DC gain is infinite")},
      {"dc b first", sp::proc_dc_gain, {Floats({kNan}), Floats({1, -1})}, V("b" + kList)},
      {"dc a", sp::proc_dc_gain, {Floats({1}), L({})}, V("a needs at least 1 values")},
  };
  for (const Refusal& c : cases) EXPECT_EQ(failure(call(c.body, c.args)), c.failure) << c.what;
}

struct GainCase {
  std::vector<PyValue> args;
  double gain;
  double gain_db;
};

TEST(FilterDcGain, ValuesBitForBit) {
  // The first gain is 4 / 0.75 = 5.33. The second is negative, and its decibels come from the
  // magnitude, 20 log10(0.5). In the third the denominator sums to 1 only if added exactly: left
  // to right, 1e16 + 1 rounds back to 1e16 and the sum would be 0, which is the refused pole at z
  // = 1. A zero numerator sum is a valid result with -inf dB.
  const std::vector<GainCase> cases = {
      {{Floats({1, 2, 1}), Floats({1, -0.5, 0.25})}, 5.333333333333333, 14.539974558725246},
      {{Floats({-1, 0.5}), N()}, -0.5, -6.020599913279624},
      {{Floats({3}), Floats({1e16, 1, -1e16})}, 3.0, 20.0 * std::log10(3.0)},
      {{Floats({1, -1}), N()}, 0.0, -kInf},
  };
  for (const GainCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_dc_gain, c.args);
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"gain", "gain_db"}));
    expect_float(get(r.value(), "gain"), c.gain, "gain");
    // The case with gain 3 takes its expected decibels from std::log10 at run time, so it is
    // allowed 1e-15 relative; the others are compared exactly. The choice goes by the gain value,
    // so another case with gain 3.0 would get the tolerance too.
    if (c.gain != 3.0) expect_float(get(r.value(), "gain_db"), c.gain_db, "gain_db");
    else expect_near_rel(num(get(r.value(), "gain_db")), c.gain_db, 1e-15, "gain_db");
  }
}

// frequency_response and group_delay take (b, f, fs, a).
struct ResponseCase {
  const char* what;
  std::vector<PyValue> args;
  // The phase is in radians, as the expected -kPi / 8 shows.
  double magnitude, magnitude_db, phase;
  double tolerance;  // relative; 0 for bit for bit
};

TEST(FilterResponse, MagnitudeAndPhase) {
  // For b = [1, 1] at 1000 Hz of 8000 Hz the angle is w = pi/4, and 1 + e^(-jw) has magnitude 2
  // cos(w/2) and phase -w/2, hence the pi/8. The one-pole gain is 1 / (1 - 0.9), which in doubles
  // is 10.000000000000002 rather than 10.
  const std::vector<ResponseCase> cases = {
      {"two-tap average", {Floats({1, 1}), F(1000), F(8000), N()}, 2 * std::cos(kPi / 8),
       20 * std::log10(2 * std::cos(kPi / 8)), -kPi / 8, 1e-15},
      {"one pole at f = 0", {Floats({1}), F(0), F(1000), Floats({1, -0.9})}, 10.000000000000002,
       20 * std::log10(10.000000000000002), 0.0, 0},
      {"zero chopped at fs/2", {Floats({1, 1}), F(4000), F(8000), N()}, 0.0, -kInf, 0.0, 0},
      {"slack above fs/2 accepted", {Floats({1}), F(4000 * (1 + 0.5e-12)), F(8000), N()}, 1.0, 0.0,
       0.0, 0},
  };
  for (const ResponseCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_frequency_response, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"magnitude", "magnitude_db", "phase"}));
    const double got[3] = {num(get(r.value(), "magnitude")), num(get(r.value(), "magnitude_db")),
                           num(get(r.value(), "phase"))};
    const double want[3] = {c.magnitude, c.magnitude_db, c.phase};
    for (int i = 0; i < 3; ++i) {
      // An expected zero or infinity is compared by its bits even when a tolerance is set: a
      // relative margin around 0 is empty, and the difference of two infinities is NaN. This also
      // fixes the sign of a zero phase.
      if (c.tolerance == 0 || std::isinf(want[i]) || want[i] == 0)
        EXPECT_EQ(bits(got[i]), bits(want[i])) << c.what << " #" << i << ": " << got[i];
      else
        expect_near_rel(got[i], want[i], c.tolerance, c.what);
    }
  }
}

TEST(FilterResponse, GroupDelay) {
  // The symmetric filter delays by its centre, 2 samples, up to rounding.
  PyResult<PyValue> sym = call(sp::proc_group_delay, {Floats({1, 2, 3, 2, 1}), F(500), F(8000), N()});
  ASSERT_TRUE(sym.ok()) << failure(sym);
  EXPECT_EQ(keys_of(sym.value()), (std::vector<std::string>{"samples", "seconds"}));
  expect_near_rel(num(get(sym.value(), "samples")), 2.0, 1e-14, "samples");
  expect_near_rel(num(get(sym.value(), "seconds")), 0.00025, 1e-14, "seconds");
  // kA / A = -0.5 / 0.5 exactly.
  PyResult<PyValue> pole = call(sp::proc_group_delay, {Floats({1}), F(0), F(1000), Floats({1, -0.5})});
  ASSERT_TRUE(pole.ok()) << failure(pole);
  // At f = 0, A = 1 - 0.5 and the index-weighted sum kA is 1 * (-0.5). The numerator adds 0, so
  // the delay is 0 - (-1) = 1 sample, or 1/1000 s.
  expect_float(get(pole.value(), "samples"), 1.0, "samples");
  expect_float(get(pole.value(), "seconds"), 0.001, "seconds");
  // Without a the denominator adds nothing: a pure delay of 3 samples.
  PyResult<PyValue> delay = call(sp::proc_group_delay, {Floats({0, 0, 0, 1}), F(1234), F(8000), N()});
  ASSERT_TRUE(delay.ok()) << failure(delay);
  expect_near_rel(num(get(delay.value(), "samples")), 3.0, 1e-15, "delay");
}

// Both bodies get the same arguments, and they differ in the first two cases only. A zero on the
// circle leaves the response defined, with magnitude 0, while the group delay would divide by that
// zero.
TEST(FilterResponse, RefusalsVerbatim) {
  const std::string band = V("the frequency must lie between 0 and fs/2");
  const std::string pole = V("the denominator vanishes at this frequency (a pole on the unit circle)");
  const std::string undefined =
      V("the group delay is undefined at a zero or pole on the unit circle");
  struct Case {
    const char* what;
    std::vector<PyValue> args;
    // An empty string means the call must succeed.
    std::string response, delay;
  };
  // Of 4000 Hz, a relative excess of 2e-12 is refused, while the 0.5e-12 in MagnitudeAndPhase
  // passes, so the slack lies between them. "fs before f" has both values bad and expects the
  // sentence about fs.
  const std::vector<Case> cases = {
      {"zero at fs/2", {Floats({1, 1}), F(4000), F(8000), N()}, "", undefined},
      {"pole at z = 1", {Floats({1}), F(0), F(8000), Floats({1, -1})}, pole, undefined},
      {"beyond the slack", {Floats({1}), F(4000 * (1 + 2e-12)), F(8000), N()}, band, band},
      {"fs zero", {Floats({1}), F(10), F(0), N()}, V("sampling rate must be a positive finite number"),
       V("sampling rate must be a positive finite number")},
      {"fs before f", {Floats({1}), F(-1), F(0), N()}, V("sampling rate must be a positive finite number"),
       V("sampling rate must be a positive finite number")},
      {"f negative", {Floats({1}), F(-1), F(8000), N()}, V("frequency must be a finite number >= 0"),
       V("frequency must be a finite number >= 0")},
      {"b empty", {L({}), F(1), F(8000), N()}, V("b needs at least 1 values"),
       V("b needs at least 1 values")},
      {"a bad", {Floats({1}), F(1), F(8000), L({S("x")})}, V("a" + kList), V("a" + kList)},
      {"b too long", {Floats(std::vector<double>(10001, 1.0)), F(1), F(8000), N()},
       V("b allows at most 10000 values"), V("b allows at most 10000 values")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(call(sp::proc_frequency_response, c.args)), c.response) << c.what;
    EXPECT_EQ(failure(call(sp::proc_group_delay, c.args)), c.delay) << c.what;
  }
}

}  // namespace
}  // namespace filter_response_test
