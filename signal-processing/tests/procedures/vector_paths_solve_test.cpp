// Whole solves of the vector capabilities from text inputs, with the plain
// paths and with the general ones: the same answer (outcome, message, every
// output's JSON) and the same work, with no limit and under figure-like
// budgets that stop the solve part-way.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"

namespace vector_paths_solve_test {
namespace {

using qv::GivenInput;
using qv::InputValue;

// Solves the same problem twice from text inputs, once with the general paths forced and once
// without, and requires the two records to match. signal_text builds the sample lists, and
// solve_once runs the solver and packs answer text, step count and limit flag into a Solved. The
// work budget is shared by all runs, so solve_once measures steps as a difference and leaves the
// budget unlimited with its flag down. One test repeats the comparison under allowances that run
// out; the other does so with a cancellation flag already raised.
std::string signal_text(int64_t n, double phase) {
  std::string text;
  for (int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    if (i) text += ", ";
    text += qv::repr_float(std::sin(0.37 * t + phase) + 0.25 * std::cos(1.3 * t));
  }
  return text;
}

struct Solved {
  std::string answer;  // outcome, message and outputs as one text
  uint64_t steps = 0;
  bool limit_reached = false;
  // The defaulted comparison covers text, steps and flag together, so one ASSERT_EQ on two runs
  // checks all three.
  bool operator==(const Solved&) const = default;
};

Solved solve_once(const char* key, const std::vector<GivenInput>& inputs, bool general,
                  std::optional<uint64_t> allowance = std::nullopt) {
  // Built just for a general run and alive until the function returns, so it covers the whole
  // solve; for a plain run the optional stays empty.
  std::optional<sp::plain::GeneralPathsOnly> guard;
  if (general) guard.emplace();
  qv::WorkBudget& w = qv::work_budget();
  const uint64_t before = w.count;
  if (allowance) {
    // The count is a running total that is not reset, so the allowance is added to its present
    // value.
    w.limit = before + *allowance;
    w.limit_reached = false;
  }
  const qv::Answer a = qv::solve(sp::registered_model(), key, inputs);
  Solved s;
  s.steps = w.count - before;
  // Has to be read before the flag is cleared below, or a stopped run would look complete.
  s.limit_reached = w.limit_reached;
  w.limit = std::numeric_limits<uint64_t>::max();
  // A run without an allowance doesn't clear the flag itself, so one left up here would show in
  // the next result.
  w.limit_reached = false;
  s.answer = std::string(qv::outcome_text(a.outcome)) + " | " + a.message;
  // Outputs are appended in the answer's own order, so a changed order counts as a difference, as
  // does a changed value.
  for (const qv::ValueEntry& e : a.values) s.answer += " | " + e.symbol + "=" + qv::json_write(e.value);
  return s;
}

struct SolveCase {
  const char* key;
  std::vector<GivenInput> inputs;
};

TEST(VectorPathsSolve, AnswersAndWorkMatchGeneralPath) {
  // 64 is a power of two and 60 is not, so the transform capabilities are solved both by the FFT
  // and by the direct sum. The 17 samples serve as the shorter operand of the convolutions and the
  // correlation.
  const std::string x64 = signal_text(64, 0.1), x60 = signal_text(60, 0.1), h = signal_text(17, 0.7);
  const std::vector<SolveCase> cases = {
      {"dft_spectrum", {{"x", InputValue::text(x64)}}},
      {"dft_spectrum", {{"x", InputValue::text(x60)}}},
      {"dft_bin", {{"x", InputValue::text(x60)}, {"k", InputValue::integer(7)}}},
      {"inverse_dft", {{"re_", InputValue::text(x64)}}},
      {"inverse_dft", {{"re_", InputValue::text(x60)}, {"im", InputValue::text(signal_text(60, 0.4))}}},
      {"periodogram", {{"x", InputValue::text(x60)}, {"fs", InputValue::text("8 kHz")}}},
      {"analytic_envelope", {{"x", InputValue::text(x64)}}},
      {"linear_convolution", {{"x", InputValue::text(x60)}, {"h", InputValue::text(h)}}},
      {"circular_convolution", {{"x", InputValue::text(h)}, {"h", InputValue::text(signal_text(17, 0.2))}}},
      {"cross_correlation", {{"x", InputValue::text(x60)}, {"y", InputValue::text(h)}}},
      {"fir_filter_output", {{"b", InputValue::text("0.25, 0.5, 0.25")}, {"x", InputValue::text(x60)}}},
      {"iir_filter_output",
       {{"b", InputValue::text("0.0675, 0.135, 0.0675")}, {"a", InputValue::text("1, -1.143, 0.4128")},
        {"x", InputValue::text(x60)}}},
      {"impulse_response", {{"b", InputValue::text("1")}, {"a", InputValue::text("1, -0.5")}, {"n", InputValue::integer(40)}}},
      {"step_response", {{"b", InputValue::text("1")}, {"a", InputValue::text("1, -0.5")}, {"n", InputValue::integer(40)}}},
      {"moving_average", {{"x", InputValue::text(x60)}, {"M", InputValue::integer(5)}}},
      {"window_coefficients",
       {{"window", InputValue::text("blackman")}, {"N", InputValue::integer(64)}, {"form", InputValue::text("periodic")}}},
      {"dft_spectrum", {{"x", InputValue::text("1, 2, oops")}}},
      // Vector capabilities without a plain body of their own still meet the
      // plain validator and residual.
      {"dbm_power_sum", {{"levels", InputValue::text("10, 10, -3.5")}}},
      {"dc_gain", {{"b", InputValue::text("1, 2, 1")}, {"a", InputValue::text("1, -0.5, 0.25")}}},
      {"frequency_response",
       {{"b", InputValue::text("1, 1")}, {"f", InputValue::text("1000 Hz")}, {"fs", InputValue::text("8000 Hz")}}},
      {"group_delay",
       {{"b", InputValue::text("1, 2, 3, 2, 1")}, {"f", InputValue::text("500 Hz")}, {"fs", InputValue::text("8000 Hz")}}},
      {"haar_dwt", {{"x", InputValue::text(x64)}, {"levels", InputValue::integer(3)}}},
      {"haar_idwt", {{"cA", InputValue::text("16, 12")}, {"cD", InputValue::text("-6, 2")}}},
      {"noise_figure_cascade", {{"nf_db", InputValue::text("2, 6, 10")}, {"gain_db", InputValue::text("15, 20, 10")}}},
      {"poles_zeros", {{"b", InputValue::text("1, -1")}, {"a", InputValue::text("1, -0.9")}}},
      {"signal_statistics", {{"x", InputValue::text(x60)}}},
      {"thd", {{"V", InputValue::text("10, 0.5, 0.3, 0.1")}}},
  };
  // The general run goes first and without a limit, because its step count sets the allowances
  // below.
  for (const SolveCase& c : cases) {
    const Solved general = solve_once(c.key, c.inputs, true);
    const Solved plain = solve_once(c.key, c.inputs, false);
    ASSERT_EQ(plain, general) << c.key;
    // For a solve of 1000 steps these are 200, 500 and 999: two stops well inside and one a single
    // step short of the end. Both paths must stop there with the same text, count and flag.
    for (uint64_t allowance : {general.steps / 5, general.steps / 2, general.steps - 1}) {
      ASSERT_EQ(solve_once(c.key, c.inputs, false, allowance), solve_once(c.key, c.inputs, true, allowance))
          << c.key << " with " << allowance << " of " << general.steps << " steps";
    }
  }
}

// A raised cancellation flag stops a whole solve with the same answer on
// both paths.
TEST(VectorPathsSolve, RaisedFlagGivesGeneralPathAnswer) {
  // The flag is polled at intervals of steps, not at every one, so the inputs are long enough for
  // a poll to happen before the solve ends.
  const std::string x = signal_text(1000, 0.1);
  const std::vector<SolveCase> cases = {
      {"dft_spectrum", {{"x", InputValue::text(x)}}},
      {"periodogram", {{"x", InputValue::text(x)}, {"fs", InputValue::text("8 kHz")}}},
      {"linear_convolution", {{"x", InputValue::text(x)}, {"h", InputValue::text(signal_text(300, 0.7))}}},
      {"iir_filter_output",
       {{"b", InputValue::text("0.0675, 0.135, 0.0675")}, {"a", InputValue::text("1, -1.143, 0.4128")},
        {"x", InputValue::text(x)}}},
  };
  // Raised before the first solve, and declared before the scope that holds its address, so it
  // outlives that scope.
  std::atomic<bool> flag{true};
  qv::CancelScope scope(&flag);
  for (const SolveCase& c : cases) {
    const Solved general = solve_once(c.key, c.inputs, true);
    const Solved plain = solve_once(c.key, c.inputs, false);
    // Compares the text alone, not the steps: the paths needn't notice the flag at the same count.
    EXPECT_EQ(plain.answer, general.answer) << c.key;
    // Two solves that both ran to the end would also agree, so these checks make sure the flag
    // really stopped them; a cancelled run is reported through the work limit's flag.
    EXPECT_TRUE(general.limit_reached) << c.key;
    EXPECT_TRUE(plain.limit_reached) << c.key;
  }
}

}  // namespace
}  // namespace vector_paths_solve_test
