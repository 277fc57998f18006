// What the sweeps of a slow answer whose curve swings far too fast for its
// evaluations spend, on a model written here: each solve moves the
// hand-moved figure clock on by a fixed time, as a long filter's response
// takes, and the curve ripples thousands of times over each sweep's range.
// The evaluations go to the sweeps that are drawn, narrowed around the
// user's values; a sweep the clock leaves too little for is given up after
// its first few values.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "native_fixture.h"
#include "qv_engine/figures/builder.h"

namespace qv::figures {
namespace sweep_cost_test {
namespace {

using namespace qv::figures::testing;

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"ripple","name":"Ripple","primary":"y","native":true,
   "inputs":[{"symbol":"f","meaning":"frequency"},{"symbol":"s","meaning":"sampling rate"}],
   "outputs":[{"symbol":"y","meaning":"gain"}]}
]})DOC";

constexpr double kUserF = 3;
constexpr double kUserS = 8;

// The evaluations made with f, and with s, away from the user's value; the
// clock each solve moves on and how far.
struct Spent {
  int f = 0;
  int s = 0;
};
thread_local Spent t_spent;
thread_local ManualFigureClock* t_clock = nullptr;
thread_local std::chrono::microseconds t_solve_time{0};

void dispatch(NativeResult& r, std::string_view key, const NativeInputs& in) {
  if (t_clock != nullptr) t_clock->advance(t_solve_time);
  if (key != "ripple") return;
  const double f = arg_number(in, "f"), s = arg_number(in, "s");
  if (!near(f, kUserF)) ++t_spent.f;
  if (!near(s, kUserS)) ++t_spent.s;
  if (!(s > 0)) {
    r = NativeResult::failed("the sampling rate must be positive");
    return;
  }
  // Three incommensurate ripples of f / s, as the response of a filter with
  // a few thousand taps: no even spread of values over a range of f or s
  // resolves them.
  const double u = f / s;
  const double y = 2.5 + std::cos(2 * M_PI * 1999.3 * u) + 0.7 * std::cos(2 * M_PI * 1409.1 * u) +
                   0.4 * std::cos(2 * M_PI * 3011.7 * u);
  r = NativeResult::done({{"y", number_json(y)}}, 0);
}

const Model& model() {
  static const Model m = native_model(kDocument, dispatch);
  return m;
}

struct Outcome {
  bool over_f = false;
  bool over_s = false;
  Spent spent;
  std::string captions;
};

Outcome figures_at(std::chrono::microseconds solve_time) {
  ManualFigureClock clock;
  t_clock = &clock;
  t_solve_time = solve_time;
  t_spent = {};
  const std::vector<GivenInput> given{text_input("f", "3"), text_input("s", "8")};
  const std::vector<FigureRecord> figs =
      figures_for_answer(model(), "ripple", given, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  t_clock = nullptr;
  Outcome out;
  out.spent = t_spent;
  for (const FigureRecord& fig : figs) {
    out.over_f = out.over_f || fig.title == "Gain as frequency varies";
    out.over_s = out.over_s || fig.title == "Gain as sampling rate varies";
    out.captions += "\n  " + fig.caption;
  }
  return out;
}

// With a millisecond a solve, both sweeps are drawn, each narrowed around the
// user's value to a range its evaluations follow.
TEST(FigureSweepCost, ACurveTooFastForItsEvaluationsIsNarrowedInBothSweeps) {
  const Outcome o = figures_at(std::chrono::milliseconds(1));
  EXPECT_TRUE(o.over_f) << o.captions;
  EXPECT_TRUE(o.over_s) << o.captions;
  EXPECT_EQ(o.captions.find("may swing further"), std::string::npos) << o.captions;
}

// With two milliseconds a solve, the clock has room for one narrowed sweep:
// it is drawn, and the sweep the clock leaves too little for spends no more
// than its first few values (and the two probes) before it is given up.
TEST(FigureSweepCost, ASweepThatCannotBeDrawnSpendsLittle) {
  const Outcome o = figures_at(std::chrono::milliseconds(2));
  EXPECT_TRUE(o.over_f || o.over_s) << o.captions;
  if (!o.over_f) {
    EXPECT_LE(o.spent.f, 20) << o.captions;
  }
  if (!o.over_s) {
    EXPECT_LE(o.spent.s, 20) << o.captions;
  }
}

}  // namespace
}  // namespace sweep_cost_test
}  // namespace qv::figures
