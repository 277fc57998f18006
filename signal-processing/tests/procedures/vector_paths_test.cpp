// The plain-number paths of the vector bodies against their general paths:
// every body on inputs of several lengths (powers of two and not, real and
// complex, with and without optional inputs, values that overflow) must give
// the same result bit for bit, take the same number of work steps, and stop
// with the same outcome and count under budgets that run out part-way.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procedures/transform_helpers.h"
#include "procedures/transform_support.h"
#include "procedures/plain_vectors.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/procedures/procedures.h"

namespace vector_paths_test {
namespace {

using namespace transform_test;

// One run of a body: its result, the steps it took and whether the budget
// stopped it.
struct Run {
  PyResult<PyValue> result = PyValue();
  uint64_t steps = 0;
  bool limit_reached = false;
};

// Calls the body on copies of the arguments, on the plain paths or on the
// general ones, under an allowance of steps (none: no limit).
Run run(sp::ProcBody body, const std::vector<PyValue>& args, bool general,
        std::optional<uint64_t> allowance = std::nullopt) {
  std::optional<sp::plain::GeneralPathsOnly> guard;
  if (general) guard.emplace();
  qv::WorkBudget& w = qv::work_budget();
  const uint64_t before = w.count;
  if (allowance) {
    w.limit = before + *allowance;
    w.limit_reached = false;
  }
  Run r;
  r.result = call_copies(body, "body", args);
  r.steps = w.count - before;
  r.limit_reached = w.limit_reached;
  w.limit = std::numeric_limits<uint64_t>::max();
  w.limit_reached = false;
  return r;
}

// Bit-for-bit equality of two values: the same kinds, the same bits of every
// double (signed zeros and NaN payloads included), the same keys in order.
::testing::AssertionResult same_value(const PyValue& a, const PyValue& b, const std::string& at) {
  if (a.kind() != b.kind())
    return ::testing::AssertionFailure() << at << ": kinds " << qv::type_name(a.kind()) << " vs "
                                         << qv::type_name(b.kind());
  switch (a.kind()) {
    case PyKind::Float:
      if (bits(a.as_float()) != bits(b.as_float()))
        return ::testing::AssertionFailure() << at << ": " << a.as_float() << " vs " << b.as_float();
      return ::testing::AssertionSuccess();
    case PyKind::Complex:
      if (bits(a.re()) != bits(b.re()) || bits(a.im()) != bits(b.im()))
        return ::testing::AssertionFailure() << at << ": (" << a.re() << ", " << a.im() << ") vs (" << b.re()
                                             << ", " << b.im() << ")";
      return ::testing::AssertionSuccess();
    case PyKind::Int:
      if (a.as_int() != b.as_int())
        return ::testing::AssertionFailure() << at << ": " << a.as_int() << " vs " << b.as_int();
      return ::testing::AssertionSuccess();
    case PyKind::Str:
      if (a.str() != b.str()) return ::testing::AssertionFailure() << at << ": texts differ";
      return ::testing::AssertionSuccess();
    case PyKind::List:
    case PyKind::Tuple: {
      const std::vector<PyValue>& xa = a.is(PyKind::List) ? a.seq().items : a.tuple().items;
      const std::vector<PyValue>& xb = b.is(PyKind::List) ? b.seq().items : b.tuple().items;
      if (xa.size() != xb.size())
        return ::testing::AssertionFailure() << at << ": lengths " << xa.size() << " vs " << xb.size();
      for (size_t i = 0; i < xa.size(); ++i) {
        ::testing::AssertionResult r = same_value(xa[i], xb[i], at + "[" + std::to_string(i) + "]");
        if (!r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    case PyKind::Dict: {
      const std::vector<qv::DictPair>& pa = a.dict().pairs;
      const std::vector<qv::DictPair>& pb = b.dict().pairs;
      if (pa.size() != pb.size()) return ::testing::AssertionFailure() << at << ": key counts differ";
      for (size_t i = 0; i < pa.size(); ++i) {
        ::testing::AssertionResult k = same_value(pa[i].first, pb[i].first, at + " key");
        if (!k) return k;
        ::testing::AssertionResult v =
            same_value(pa[i].second, pb[i].second, at + "." + std::string(pa[i].first.str()));
        if (!v) return v;
      }
      return ::testing::AssertionSuccess();
    }
    default:
      return ::testing::AssertionFailure() << at << ": unexpected kind " << qv::type_name(a.kind());
  }
}

::testing::AssertionResult same_run(const Run& plain, const Run& general, const std::string& what) {
  if (plain.steps != general.steps)
    return ::testing::AssertionFailure() << what << ": steps " << plain.steps << " vs " << general.steps;
  if (plain.limit_reached != general.limit_reached)
    return ::testing::AssertionFailure() << what << ": limit reached " << plain.limit_reached << " vs "
                                         << general.limit_reached;
  if (plain.result.ok() != general.result.ok())
    return ::testing::AssertionFailure() << what << ": outcome \"" << failure(plain.result) << "\" vs \""
                                         << failure(general.result) << "\"";
  if (!plain.result.ok()) {
    if (failure(plain.result) != failure(general.result))
      return ::testing::AssertionFailure() << what << ": \"" << failure(plain.result) << "\" vs \""
                                           << failure(general.result) << "\"";
    return ::testing::AssertionSuccess();
  }
  return same_value(plain.result.value(), general.result.value(), what);
}

struct BodyCase {
  std::string name;
  sp::ProcBody body;
  std::vector<PyValue> args;
};

// Both paths with no limit, then under allowances that stop the general
// path at several points (none, the first steps, a spread of points inside,
// one short of the end, exactly the end).
void expect_same_paths(const BodyCase& c) {
  const Run general = run(c.body, c.args, true);
  const Run plain = run(c.body, c.args, false);
  ASSERT_TRUE(same_run(plain, general, c.name));
  const uint64_t total = general.steps;
  std::vector<uint64_t> allowances = {0, 1, 2, 3, total / 2, total - 1, total, total + 1};
  std::mt19937_64 rng(total * 31 + c.name.size());
  for (int i = 0; i < 6 && total > 0; ++i) allowances.push_back(rng() % total);
  for (uint64_t allowance : allowances) {
    if (allowance > total + 1) continue;
    const Run g = run(c.body, c.args, true, allowance);
    const Run p = run(c.body, c.args, false, allowance);
    ASSERT_TRUE(same_run(p, g, c.name + " with " + std::to_string(allowance) + " of " +
                                   std::to_string(total) + " steps"));
  }
}

// n samples of a test signal: a few tones, some exact zeros and repeats, so
// that quarter turns, ties and cancellations all occur.
std::vector<double> signal(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    switch (rng() % 8) {
      case 0: x[i] = 0.0; break;
      case 1: x[i] = std::round(u(rng) * 8.0); break;
      default: x[i] = std::sin(0.37 * t + 0.1) + 0.25 * std::cos(1.3 * t) + 1e-3 * u(rng); break;
    }
  }
  return x;
}

// Samples whose sums overflow, or whose bins have finite parts of a
// magnitude beyond the float range.
std::vector<double> huge_signal(size_t n) {
  std::vector<double> x(n, 0.0);
  for (size_t i = 0; i < n; ++i) x[i] = (i % 3 == 1) ? -1.5e308 : (i % 3 == 0 ? 1.5e308 : 1e200);
  return x;
}

const std::vector<size_t> kPowerLengths = {1, 2, 4, 8, 64, 512};
const std::vector<size_t> kOtherLengths = {3, 5, 6, 12, 100, 255};

std::vector<size_t> all_lengths() {
  std::vector<size_t> out = kPowerLengths;
  out.insert(out.end(), kOtherLengths.begin(), kOtherLengths.end());
  return out;
}

TEST(VectorPathsTransforms, DftSpectrumMatchesGeneralPath) {
  for (size_t n : all_lengths()) {
    expect_same_paths({"dft_spectrum n=" + std::to_string(n), sp::proc_dft_spectrum, {LF(signal(n, n))}});
  }
  expect_same_paths({"dft_spectrum all zero", sp::proc_dft_spectrum, {LF({0.0, -0.0, 0.0})}});
  expect_same_paths({"dft_spectrum ints", sp::proc_dft_spectrum, {L({I(1), I(2), I(3), I(4)})}});
  for (size_t n : {4, 6, 8}) {
    expect_same_paths({"dft_spectrum huge n=" + std::to_string(n), sp::proc_dft_spectrum, {LF(huge_signal(n))}});
  }
  // Magnitudes far apart, so that the bins' sums need more than a
  // compensated sum to come out exact.
  expect_same_paths({"dft_spectrum spread magnitudes", sp::proc_dft_spectrum,
                     {LF({1.0, 1e-20, -3.3, 7e-30, 0.1, 2e15, 1e-300, -2e15, 5e-324, 0.3, 1e-17})}});
  // A bin (1.5e308, 1.5e308): finite parts, magnitude beyond the range.
  expect_same_paths({"dft_spectrum magnitude overflow", sp::proc_dft_spectrum, {LF({1.5e308, 0.0, 0.0, 1.5e308})}});
  // Magnitudes below 1e-300, where the peak's tolerance is taken scaled.
  std::vector<double> tiny = signal(10, 8);
  for (double& v : tiny) v *= 1e-303;
  expect_same_paths({"dft_spectrum tiny", sp::proc_dft_spectrum, {LF(tiny)}});
}

TEST(VectorPathsTransforms, DftBinMatchesGeneralPath) {
  for (size_t n : {1, 4, 7, 64, 255}) {
    const std::vector<double> x = signal(n, 7 * n);
    for (int64_t k : {int64_t{0}, int64_t{1}, static_cast<int64_t>(n / 4), static_cast<int64_t>(n / 2),
                      static_cast<int64_t>(n) - 1}) {
      if (k < 0 || k >= static_cast<int64_t>(n)) continue;
      expect_same_paths({"dft_bin n=" + std::to_string(n) + " k=" + std::to_string(k), sp::proc_dft_bin,
                         {LF(x), I(k)}});
    }
  }
  expect_same_paths({"dft_bin huge", sp::proc_dft_bin, {LF(huge_signal(6)), I(2)}});
  expect_same_paths({"dft_bin k beyond", sp::proc_dft_bin, {LF({1, 2, 3}), I(3)}});
}

TEST(VectorPathsTransforms, InverseDftMatchesGeneralPath) {
  for (size_t n : all_lengths()) {
    const std::string at = " n=" + std::to_string(n);
    expect_same_paths({"inverse_dft" + at, sp::proc_inverse_dft, {LF(signal(n, 3 * n)), LF(signal(n, 5 * n))}});
    expect_same_paths({"inverse_dft without im" + at, sp::proc_inverse_dft, {LF(signal(n, 3 * n)), N()}});
  }
  expect_same_paths({"inverse_dft huge", sp::proc_inverse_dft, {LF(huge_signal(8)), LF(huge_signal(8))}});
  expect_same_paths({"inverse_dft magnitude overflow", sp::proc_inverse_dft, {LF({1.0, 1.5e308}), LF({0.0, 1.5e308})}});
  expect_same_paths({"inverse_dft lengths differ", sp::proc_inverse_dft, {LF({1, 2}), LF({1, 2, 3})}});
}

TEST(VectorPathsTransforms, PeriodogramMatchesGeneralPath) {
  for (size_t n : all_lengths()) {
    if (n < 2) continue;
    expect_same_paths({"periodogram n=" + std::to_string(n), sp::proc_periodogram, {LF(signal(n, 11 * n)), F(8000.0)}});
  }
  expect_same_paths({"periodogram constant", sp::proc_periodogram, {LF({2, 2, 2}), F(3.0)}});
  // |X[1]| = 2e200: its square overflows.
  expect_same_paths({"periodogram power overflow", sp::proc_periodogram, {LF({1e200, -1e200}), F(10.0)}});
  expect_same_paths({"periodogram huge", sp::proc_periodogram, {LF(huge_signal(9)), F(1.0)}});
  expect_same_paths({"periodogram tiny rate", sp::proc_periodogram, {LF(signal(6, 1)), F(5e-324)}});
  // Densities below the doubles, from squares that underflow, from a divisor
  // fs N that overflows, and from samples scaled up before the transform.
  std::vector<double> tiny = signal(12, 3), subnormal = signal(9, 4);
  for (double& v : tiny) v *= 1e-170;
  for (double& v : subnormal) v *= 1e-315;
  for (double fs : {8.0, 1e-300}) {
    expect_same_paths({"periodogram tiny samples fs=" + std::to_string(fs), sp::proc_periodogram, {LF(tiny), F(fs)}});
    expect_same_paths({"periodogram subnormal samples fs=" + std::to_string(fs), sp::proc_periodogram,
                       {LF(subnormal), F(fs)}});
  }
  expect_same_paths({"periodogram divisor overflow", sp::proc_periodogram, {LF(signal(8, 5)), F(4e307)}});
}

TEST(VectorPathsTransforms, AnalyticEnvelopeMatchesGeneralPath) {
  for (size_t n : all_lengths())
    expect_same_paths({"analytic_envelope n=" + std::to_string(n), sp::proc_analytic_envelope, {LF(signal(n, 13 * n))}});
}

TEST(VectorPathsTransforms, DftTransformOfComplexAndMixedElements) {
  // Complex and Float elements take the plain path; Ints and mixed kinds the
  // general one in both modes.
  std::vector<PyValue> complex_items, mixed_items;
  const std::vector<double> re = signal(12, 1), im = signal(12, 2);
  for (size_t i = 0; i < re.size(); ++i) {
    complex_items.push_back(i % 3 == 0 ? F(re[i]) : C(re[i], im[i]));
    mixed_items.push_back(i % 2 == 0 ? I(static_cast<int64_t>(i)) : C(re[i], -0.0));
  }
  std::vector<PyValue> complex16 = complex_items;
  complex16.resize(16, C(-0.0, -0.0));
  for (const auto& [name, items] : std::vector<std::pair<std::string, std::vector<PyValue>>>{
           {"complex 12", complex_items}, {"complex 16", complex16}, {"mixed", mixed_items}}) {
    for (int64_t sign : {-1, 1}) {
      auto body = [](sp::ProcArgs args) { return sp::dft_transform(args[0], args[1]); };
      expect_same_paths({"dft_transform " + name + " sign " + std::to_string(sign), body, {L(items), I(sign)}});
    }
  }
}

TEST(VectorPathsConvolution, ConvolutionAndCorrelationMatchGeneralPath) {
  const std::vector<std::pair<size_t, size_t>> sizes = {{1, 1}, {3, 5}, {5, 3}, {64, 17}, {200, 300}};
  for (const auto& [nx, nh] : sizes) {
    const std::string at = " " + std::to_string(nx) + "x" + std::to_string(nh);
    const PyValue x = LF(signal(nx, nx)), h = LF(signal(nh, 100 + nh));
    expect_same_paths({"linear_convolution" + at, sp::proc_linear_convolution, {x, h}});
    expect_same_paths({"cross_correlation" + at, sp::proc_cross_correlation, {x, h}});
  }
  for (size_t n : {1, 7, 64, 100}) {
    expect_same_paths({"circular_convolution n=" + std::to_string(n), sp::proc_circular_convolution,
                       {LF(signal(n, n)), LF(signal(n, 2 * n))}});
  }
  // Cancellation that only an exact sum gets right, and products that
  // overflow (an infinite correlation has no peak: "StopIteration").
  const PyValue cancel = LF({1e16, 1, -1e16}), ones = LF({1, 1, 1});
  expect_same_paths({"linear_convolution cancel", sp::proc_linear_convolution, {cancel, ones}});
  expect_same_paths({"circular_convolution cancel", sp::proc_circular_convolution, {cancel, ones}});
  const PyValue huge = LF(huge_signal(7));
  expect_same_paths({"linear_convolution huge", sp::proc_linear_convolution, {huge, huge}});
  expect_same_paths({"circular_convolution huge", sp::proc_circular_convolution, {huge, huge}});
  expect_same_paths({"cross_correlation huge", sp::proc_cross_correlation, {huge, huge}});
  // Products below the doubles: the correlation from scaled samples.
  std::vector<double> tiny_x = signal(30, 6), tiny_y = signal(17, 7);
  for (double& v : tiny_x) v *= 1e-170;
  for (double& v : tiny_y) v *= 3e-160;
  expect_same_paths({"cross_correlation tiny", sp::proc_cross_correlation, {LF(tiny_x), LF(tiny_y)}});
  expect_same_paths({"cross_correlation tiny and zero", sp::proc_cross_correlation,
                     {LF(tiny_x), LF({0.0, 1e-300, 0.0})}});
  expect_same_paths({"linear_convolution tiny", sp::proc_linear_convolution, {LF(tiny_x), LF(tiny_y)}});
  tiny_y.resize(tiny_x.size(), 2e-161);
  expect_same_paths({"circular_convolution tiny", sp::proc_circular_convolution, {LF(tiny_x), LF(tiny_y)}});
  expect_same_paths({"circular_convolution lengths differ", sp::proc_circular_convolution, {LF({1, 2}), ones}});
}

TEST(VectorPathsFilters, DifferenceEquationBodiesMatchGeneralPath) {
  const PyValue b3 = LF({0.0675, 0.135, 0.0675}), a3 = LF({1, -1.143, 0.4128});
  for (size_t n : {1, 2, 17, 500}) {
    const std::string at = " n=" + std::to_string(n);
    const PyValue x = LF(signal(n, 17 * n));
    expect_same_paths({"iir_filter_output" + at, sp::proc_iir_filter_output, {b3, a3, x}});
    expect_same_paths({"fir_filter_output" + at, sp::proc_fir_filter_output, {LF(signal(20, 3)), x}});
    expect_same_paths({"impulse_response" + at, sp::proc_impulse_response, {b3, a3, I(static_cast<int64_t>(n))}});
    expect_same_paths({"step_response" + at, sp::proc_step_response, {b3, a3, I(static_cast<int64_t>(n))}});
  }
  // Long feedback, a[0] other than 1, and coefficients longer than x.
  expect_same_paths({"iir_filter_output long a", sp::proc_iir_filter_output,
                     {LF(signal(40, 5)), LF({2.0, 0.1, -0.2, 0.05, 0.01}), LF(signal(30, 6))}});
  expect_same_paths({"iir_filter_output unstable", sp::proc_iir_filter_output, {LF({1}), LF({1, -3}), LF(signal(800, 2))}});
  expect_same_paths({"iir_filter_output a0 zero", sp::proc_iir_filter_output, {b3, LF({-0.0, 1}), LF({1, 2})}});
  // Short sums (fewer than eight terms) with three feedback terms: ones the
  // inline method settles, ones it leaves to the general method (cancelling
  // terms far apart in size), and magnitudes near the float range.
  const PyValue a4 = LF({1, -0.5, 0.25, -0.125});
  expect_same_paths({"iir_filter_output short sums", sp::proc_iir_filter_output, {b3, a4, LF(signal(300, 8))}});
  expect_same_paths({"iir_filter_output cancelling", sp::proc_iir_filter_output,
                     {LF({1e16, 1, -1e16}), a4, LF({1, 1e-3, 1, -2, 1e300, 3, 1e-300, 1, 1, 1})}});
  expect_same_paths({"iir_filter_output huge", sp::proc_iir_filter_output, {b3, a4, LF(huge_signal(12))}});
  // Values past the bound below which sums skip their magnitude check, met
  // in the middle of a run (later sums then check theirs), and terms whose
  // sum overflows in the general order only (1e308 + 1e308 - 1e308).
  std::vector<double> spike = signal(300, 9);
  spike[150] = 1e300;
  expect_same_paths({"iir_filter_output spike", sp::proc_iir_filter_output, {b3, a3, LF(spike)}});
  expect_same_paths({"iir_filter_output overflow in order", sp::proc_iir_filter_output,
                     {LF({1}), LF({1, -1, 1}), LF({1e308, 0, 1e308, 1})}});
  expect_same_paths({"iir_filter_output huge coefficient", sp::proc_iir_filter_output,
                     {LF({1e300, 1}), LF({1, -0.5, 1e-300}), LF(signal(50, 10))}});
  // Signed zeros in the first term of the sums, which starts each short sum.
  expect_same_paths({"iir_filter_output signed zeros", sp::proc_iir_filter_output,
                     {LF({-0.0, 0.5, -0.0}), a3, LF({0.0, -0.0, 1, -0.0, 0.0, -1e-300, 0.0, -0.0})}});
  expect_same_paths({"fir_filter_output signed zeros", sp::proc_fir_filter_output,
                     {LF({-0.0, -0.0}), LF({-0.0, 0.0, -0.0, 2})}});
  expect_same_paths({"fir_filter_output huge", sp::proc_fir_filter_output, {LF(huge_signal(4)), LF(huge_signal(9))}});
  for (int64_t m : {1, 7, 400}) {
    expect_same_paths({"moving_average M=" + std::to_string(m), sp::proc_moving_average,
                       {LF(signal(300, 4)), I(m)}});
  }
  expect_same_paths({"moving_average huge", sp::proc_moving_average, {LF(huge_signal(10)), I(3)}});
}

TEST(VectorPathsWindows, WindowSamplesMatchGeneralPath) {
  for (const char* window : {"rectangular", "hann", "hamming", "blackman"}) {
    for (int64_t n : {2, 3, 17, 256, 1001}) {
      for (const char* form : {"symmetric", "periodic"}) {
        expect_same_paths({std::string("window_coefficients ") + window + " " + form + " N=" + std::to_string(n),
                           sp::proc_window_coefficients, {S(window), I(n), S(form)}});
      }
    }
  }
  expect_same_paths({"window_coefficients bad name", sp::proc_window_coefficients, {S("Hann"), I(8), S("periodic")}});
  expect_same_paths({"fir_window_design", sp::proc_fir_window_design, {I(51), F(1000.0), F(8000.0), S("hamming")}});
}

// Bulk steps poll an installed cancellation flag as single steps do: they
// pass while it is down (the count as without a flag) and fail as the work
// limit once it is raised (within one poll interval).
TEST(VectorPathsCancel, BulkStepsPollTheFlag) {
  std::atomic<bool> flag{false};
  qv::WorkBudget& w = qv::work_budget();
  qv::CancelScope scope(&flag);
  const uint64_t before = w.count;
  for (uint64_t n : {uint64_t{1}, uint64_t{4095}, uint64_t{10000}, qv::kCancelPollSteps * 3})
    ASSERT_TRUE(sp::plain::charge(n).ok()) << n;
  EXPECT_EQ(w.count - before, 1 + 4095 + 10000 + qv::kCancelPollSteps * 3);
  EXPECT_FALSE(w.limit_reached);
  flag.store(true);
  const qv::PyStatus stopped = sp::plain::charge(qv::kCancelPollSteps + 1);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message, "work limit");
  EXPECT_TRUE(w.limit_reached);
  // Every later charge fails too, however small.
  EXPECT_FALSE(sp::plain::charge(1).ok());
  w.limit_reached = false;
}

// A raised flag stops the plain bodies with the general path's outcome, and a
// flag that stays down changes neither path's result nor its steps.
TEST(VectorPathsCancel, FlagStopsPlainBodiesLikeGeneralOnes) {
  const std::vector<BodyCase> cases = {
      {"dft_spectrum fft", sp::proc_dft_spectrum, {LF(signal(4096, 1))}},
      {"dft_spectrum direct", sp::proc_dft_spectrum, {LF(signal(255, 2))}},
      {"linear_convolution", sp::proc_linear_convolution, {LF(signal(200, 3)), LF(signal(300, 4))}},
      {"iir_filter_output", sp::proc_iir_filter_output,
       {LF({0.0675, 0.135, 0.0675}), LF({1, -1.143, 0.4128}), LF(signal(5000, 5))}},
      {"window_coefficients", sp::proc_window_coefficients, {S("blackman"), I(4001), S("symmetric")}},
  };
  for (const BodyCase& c : cases) {
    const vector_paths_test::Run unflagged = run(c.body, c.args, false);
    std::atomic<bool> flag{false};
    {
      qv::CancelScope scope(&flag);
      const vector_paths_test::Run general = run(c.body, c.args, true);
      const vector_paths_test::Run plain = run(c.body, c.args, false);
      ASSERT_TRUE(same_run(plain, general, c.name + " flag down"));
      ASSERT_TRUE(same_run(plain, unflagged, c.name + " flag down against no flag"));
    }
    flag.store(true);
    qv::CancelScope scope(&flag);
    const vector_paths_test::Run general = run(c.body, c.args, true);
    const vector_paths_test::Run plain = run(c.body, c.args, false);
    ASSERT_FALSE(general.result.ok()) << c.name;
    ASSERT_FALSE(plain.result.ok()) << c.name;
    EXPECT_EQ(failure(plain.result), failure(general.result)) << c.name;
    EXPECT_TRUE(plain.limit_reached) << c.name;
    EXPECT_TRUE(general.limit_reached) << c.name;
  }
}

}  // namespace
}  // namespace vector_paths_test
