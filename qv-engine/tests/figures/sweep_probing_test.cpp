// Probing and ranking of sweep candidates, and the sweep figure's evaluation
// passes and caption, on a model written here whose dispatcher decides where
// the capability answers, fails or runs past its work limit. Every
// evaluation goes through the request's real figure budget, whose clock
// each test holds, so that the machine's speed sizes no pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figures/sweep_follow.h"
#include "kind_fixtures.h"
#include "native_fixture.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace sweep_probing_test {
namespace {

using namespace qv::figures::testing;

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"curve","name":"Curve","primary":"y","native":true,
   "inputs":[{"symbol":"a","meaning":"alpha"}],
   "outputs":[{"symbol":"y","meaning":"level"},{"symbol":"band","meaning":"band of alpha"}]},
  {"key":"steps","name":"Steps","primary":"y","native":true,
   "inputs":[{"symbol":"n","type":"integer","meaning":"count"}],
   "outputs":[{"symbol":"y","meaning":"level"}]},
  {"key":"capped","name":"Capped steps","primary":"y","native":true,
   "inputs":[{"symbol":"n","type":"integer","meaning":"count","max":45}],
   "outputs":[{"symbol":"y","meaning":"level"}]},
  {"key":"pair","name":"Pair","primary":"y","native":true,
   "inputs":[{"symbol":"a","meaning":"alpha"},{"symbol":"b","meaning":"beta"}],
   "outputs":[{"symbol":"y","meaning":"level"},{"symbol":"over","meaning":"beta above 1.2"}]}
]})DOC";

enum class Shape { Line, Flat, Decade, Jump, Halves, Comb, Step, Stair, Pole, Saw };

// How the fixture answers, set by each case.
struct Behaviour {
  Shape shape = Shape::Line;
  bool shaded = false;                           // curve gives "band" as "low" below 2.5, "high" from there
  std::vector<std::pair<double, double>> fails;  // open intervals of a without an answer
  std::vector<double> slow;                      // values of a that work past any figure limit
  bool fifths = false;                           // steps answers only for multiples of 5
  double pole = 0;                               // where a Pole staircase runs off to infinity
  bool slowly = false;                           // a Pole's run-off climbs as a logarithm does
};
thread_local Behaviour t_behaviour;
thread_local std::vector<double> t_seen;

Behaviour shaped(Shape shape, bool shaded = false) {
  Behaviour b;
  b.shape = shape;
  b.shaded = shaded;
  return b;
}
Behaviour failing(std::vector<std::pair<double, double>> intervals) {
  Behaviour b;
  b.fails = std::move(intervals);
  return b;
}
Behaviour slow_at(std::vector<double> values) {
  Behaviour b;
  b.slow = std::move(values);
  return b;
}
// A staircase that runs off to infinity at `at` from both sides, shaded
// "low" below it and "high" above (a filter's order, and its kind, where its
// two band edges meet), with no answer in the intervals `fails`.
Behaviour pole_at(double at, std::vector<std::pair<double, double>> fails = {}) {
  Behaviour b;
  b.shape = Shape::Pole;
  b.shaded = true;
  b.pole = at;
  b.fails = std::move(fails);
  return b;
}
Behaviour in_fifths() {
  Behaviour b;
  b.fifths = true;
  return b;
}  // every value evaluated, in order

void dispatch(NativeResult& r, std::string_view key, const NativeInputs& in) {
  const Behaviour& b = t_behaviour;
  if (key == "curve") {
    const double a = arg_number(in, "a");
    t_seen.push_back(a);
    for (const auto& [lo, hi] : b.fails)
      if (a > lo && a < hi) {
        r = NativeResult::failed("alpha out of reach");
        return;
      }
    if (std::find(b.slow.begin(), b.slow.end(), a) != b.slow.end() && !burn_work(10000000)) {
      r = NativeResult::failed("work limit");
      return;
    }
    double y = 3 * a + 1;
    switch (b.shape) {
      case Shape::Line: break;
      case Shape::Flat: y = 7; break;
      case Shape::Decade:
        if (!(a > 0)) {
          r = NativeResult::failed("alpha must be positive");
          return;
        }
        y = std::floor(std::log10(a));
        break;
      case Shape::Jump: y = a > 3.5 ? 1 : 0; break;
      case Shape::Halves: y = std::fmod(std::round(2 * a), 2.0); break;
      // Forty swings in every 0.375: zero at each value of an even sweep of
      // 0.5 to 3.5 in nine values.
      case Shape::Comb: y = std::sin(2 * M_PI * (a - 0.5) * 40 / 0.375); break;
      // A plateau at 1, a jump at 2.6 (between two values of an even sweep
      // of 0.5 to 3.5 in nine values) and a plateau at 3.
      case Shape::Step: y = a > 2.6 ? 3 : 1; break;
      // The same step as whole numbers of the answer (a filter's order): a
      // staircase.
      case Shape::Stair: y = a > 2.6 ? 3 : 1; break;
      // Whole numbers growing as 1 / sqrt|a - pole| on each side of the
      // pole (as the order of a Chebyshev filter does where its two band
      // edges meet), which gives no answer.
      case Shape::Pole:
        if (a == b.pole) {
          r = NativeResult::failed("the edges meet");
          return;
        }
        y = b.slowly ? std::floor(-0.5 * std::log2(std::fabs(a - b.pole))) + 1
                     : std::min(std::floor(2 / std::sqrt(std::fabs(a - b.pole))) + 1, 1e15);
        break;
      // Runs off to infinity towards each of 0.875, 1.625, 2.375 and 3.125
      // from below, where it gives no answer, and starts low again above.
      case Shape::Saw: {
        const double next = 0.875 + 0.75 * std::ceil((a - 0.875) / 0.75);
        if (a == next) {
          r = NativeResult::failed("alpha on a pole");
          return;
        }
        y = 1 / (next - a);
        break;
      }
    }
    const bool whole = b.shape == Shape::Stair || b.shape == Shape::Pole;
    std::vector<NativeOutput> outs{
        {"y", whole ? Json::number(std::to_string(static_cast<int64_t>(y))) : number_json(y)}};
    const double shade_at = b.shape == Shape::Pole ? b.pole : 2.5;
    if (b.shaded) outs.push_back({"band", Json::string(a < shade_at ? "low" : "high")});
    r = NativeResult::done(std::move(outs), 0);
  } else if (key == "steps" || key == "capped") {
    const double n = arg_number(in, "n");
    t_seen.push_back(n);
    if (b.fifths && std::fmod(n, 5.0) != 0) {
      r = NativeResult::failed("count must be a multiple of 5");
      return;
    }
    r = NativeResult::done({{"y", number_json(b.shape == Shape::Flat ? 7 : n)}}, 0);
  } else if (key == "pair") {
    const double a = arg_number(in, "a"), c = arg_number(in, "b");
    r = NativeResult::done({{"y", number_json(10 * a + c)}, {"over", Json::boolean(c > 1.2)}}, 0);
  }
}

const Model& model() {
  static const Model m = native_model(kDocument, dispatch);
  return m;
}

std::unique_ptr<Request> start(const char* key, const char* input, const char* value, Behaviour behaviour,
                               std::optional<uint64_t> budget = std::nullopt) {
  t_behaviour = std::move(behaviour);
  auto r = request(model(), key, {text_input(input, value)}, budget);
  t_seen.clear();
  return r;
}

std::vector<SweepCandidate> probed(Request& r) {
  return candidate_probing(r.budget, *r.ctx, sweep_candidates(r.given, r.ctx->inputs, 400));
}

// The winning probe group sets the candidate's scale, and with it the range
// of its sweep.
TEST(FigureProbing, TheWinningGroupSetsTheScale) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    const char* key;
    const char* input;
    const char* value;
    Behaviour behaviour;
    bool step, wide, log, dense;
    std::pair<double, double> range;
  } cases[] = {
      {"any change nearby: no scale", "curve", "a", "2", Behaviour{}, false, false, false, false, {0.5, 3.5}},
      {"a change between halves: the step", "curve", "a", "2", shaped(Shape::Halves), true, false, false, false, {-2, 6}},
      {"a change only far out: wide", "curve", "a", "2", shaped(Shape::Jump), false, true, false, false, {-2, 6}},
      {"a change only by decades: log", "curve", "a", "2", shaped(Shape::Decade), false, false, true, false, {0.2, 20}},
      {"answers only at multiples of 5: the walk", "steps", "n", "40", in_fifths(), false, false, false, true,
       {20, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = start(c.key, c.input, c.value, c.behaviour);
    ASSERT_TRUE(r->ctx);
    const std::vector<SweepCandidate> ranked = probed(*r);
    ASSERT_EQ(ranked.size(), 1u);
    const SweepCandidate& k = ranked[0];
    EXPECT_EQ(k.step.has_value(), c.step);
    EXPECT_EQ(k.wide, c.wide);
    EXPECT_EQ(k.log, c.log);
    EXPECT_EQ(k.dense, c.dense);
    ASSERT_EQ(k.plot_outputs.size(), 1u);
    EXPECT_EQ(k.plot_outputs[0], OutputRef::whole("y"));
    const auto [lo, hi] = sweep_range(k);
    EXPECT_DOUBLE_EQ(lo, c.range.first);
    EXPECT_DOUBLE_EQ(hi, c.range.second);
  }
}

// The walk of a whole candidate: six near groups, then up to 40 values
// outward until 8 answer.
TEST(FigureProbing, TheWalkAndWhenItGivesUp) {
  const FigureClockHold hold;
  auto fifths = start("steps", "n", "40", in_fifths());
  ASSERT_EQ(probed(*fifths).size(), 1u);
  const std::vector<double> near_values = {24, 56, 39, 41, 38, 42, 37, 43, 36, 44, 34, 46};
  ASSERT_GE(t_seen.size(), near_values.size());
  EXPECT_EQ(std::vector<double>(t_seen.begin(), t_seen.begin() + 12), near_values);
  // The walk alternates below and above and stops at its eighth answer,
  // which comes at its last value.
  std::vector<double> answered;
  for (size_t i = 12; i < t_seen.size(); ++i)
    if (std::fmod(t_seen[i], 5.0) == 0) answered.push_back(t_seen[i]);
  EXPECT_EQ(answered, (std::vector<double>{35, 45, 30, 50, 25, 55, 20, 60}));
  EXPECT_EQ(t_seen.size(), 12u + 40u);

  // Every value answers but nothing changes: the walk stops after its first
  // 8 values and the candidate is dropped.
  auto flat = start("steps", "n", "40", shaped(Shape::Flat));
  EXPECT_TRUE(probed(*flat).empty());
  EXPECT_EQ(std::vector<double>(t_seen.begin() + 12, t_seen.end()),
            (std::vector<double>{39, 41, 38, 42, 37, 43, 36, 44}));
}

// A change of a yes/no output adds 1 to the score, so that candidate is
// swept first and shades its sweep with that output.
TEST(FigureProbing, AChangedYesNoOutputRanksFirst) {
  const FigureClockHold hold;
  t_behaviour = {};
  auto r = request(model(), "pair", {text_input("a", "1"), text_input("b", "1")});
  ASSERT_TRUE(r->ctx);
  const std::vector<SweepCandidate> ranked = probed(*r);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].name, "b");
  EXPECT_EQ(ranked[1].name, "a");
  EXPECT_EQ(ranked[0].shading_output, "over");
}

std::optional<FigureDraft> sweep_of(Request& r, bool shade_plot_only = false, std::size_t points = 9) {
  std::vector<SweepCandidate> c = sweep_candidates(r.given, r.ctx->inputs, 400);
  EXPECT_EQ(c.size(), 1u);
  if (c.empty()) return std::nullopt;
  c[0].plot_outputs = {OutputRef::whole("y")};
  if (r.ctx->label_output) c[0].shading_output = r.ctx->label_output;
  if (shade_plot_only) c[0].plot_outputs.clear();
  t_seen.clear();
  return sweep_figure(r.budget, *r.ctx, c[0], points);
}

// Nine values from 0.5 to 3.5 in steps of 0.375, the user's 2 among them not
// solved again; then one check inside every gap between two answered values,
// where the straight line is followed at once.
TEST(FigureSweep, CaptionParts) {
  const FigureClockHold hold;
  const std::string head = "Level as a runs from 0.5 to 3.5, every other input as you entered it (";
  const std::string marked = " Marked: your a = 2 gives y = 7.";
  const struct {
    const char* name;
    Behaviour behaviour;
    std::string caption;  // empty: no figure
  } cases[] = {
      {"every value answers", Behaviour{}, head + "17 solutions)." + marked},
      {"values inside the range without an answer",
       failing({{2.3, 2.9}}),
       head + "12 solutions). Values in this range where the inputs admit no answer (2 of 14) are left out." + marked},
      {"one value stopped at its work limit",
       slow_at({2.75}),
       head + "15 solutions). 1 value that would take too long to compute here is left out." + marked},
      {"two values stopped at their work limit",
       slow_at({1.25, 2.75}),
       head + "13 solutions). 2 values that would take too long to compute here are left out." + marked},
      {"a short-text output that changes shades the range",
       shaped(Shape::Line, true),
       head + "17 solutions)." + marked + " Shaded by band of alpha: low, high."},
      {"a flat output without shading gives no figure", shaped(Shape::Flat), ""},
      {"a flat output with shading shows the bands alone",
       shaped(Shape::Flat, true),
       "Band of alpha as a runs from 0.5 to 3.5, every other input as you entered it (17 solutions). Shaded by band "
       "of alpha: low, high."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = start("curve", "a", "2", c.behaviour);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = sweep_of(*r);
    EXPECT_EQ(std::count(t_seen.begin(), t_seen.end(), 2.0), 0);
    if (c.caption.empty()) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_TRUE(well_formed_svg(d->body));
    EXPECT_EQ(d->body.find("qvp-m\"") != std::string::npos, c.caption.find("Marked:") != std::string::npos);
  }
}

// When fewer than half of the values answer, the values left are spent
// between the neighbours of the answered stretch.
TEST(FigureSweep, RefinementSamplesTheAnsweredStretch) {
  const FigureClockHold hold;
  auto r = start("curve", "a", "2", failing({{0, 1.95}, {2.8, 9}}));
  ASSERT_TRUE(r->ctx);
  const std::optional<FigureDraft> d = sweep_of(*r);
  ASSERT_TRUE(d.has_value());
  // First pass: the eight values other than the user's; 2.375 and 2.75
  // answer. The second pass divides 1.625 to 3.125 into 25 steps; then the
  // gaps between answered values are checked, all inside that stretch.
  ASSERT_EQ(t_seen.size(), 8u + 24u + 16u);
  for (size_t i = 8; i < t_seen.size(); ++i) {
    EXPECT_GT(t_seen[i], 1.625);
    EXPECT_LT(t_seen[i], 3.125);
  }
  size_t answered = 1;  // the user's point
  for (double x : t_seen) answered += x > 1.95 && x < 2.8;
  EXPECT_GT(answered, 3u);
  EXPECT_NE(d->caption.find("(" + std::to_string(answered) + " solutions)"), std::string::npos) << d->caption;
}

// A curve that swings forty times between two values of the even sweep is
// zero at every one of them (and at every value of 41 over that range). The
// checks between them find it: with the
// evaluations to spare, the sweep narrows to a range around the user's value
// where its line stays within a few hundredths of the curve's height; with
// too few, no line is drawn at all rather than the flat one the values alone
// would give.
TEST(FigureSweep, ACurveThatRepeatsWithTheValuesSpacingIsFollowedOrNotDrawn) {
  const FigureClockHold hold;
  {
    auto r = start("curve", "a", "2", shaped(Shape::Comb));
    ASSERT_TRUE(r->ctx);
    std::vector<SweepCandidate> c = sweep_candidates(r->given, r->ctx->inputs, 400);
    ASSERT_EQ(c.size(), 1u);
    c[0].plot_outputs = {OutputRef::whole("y")};
    const SweepSamples s = sweep_samples(r->budget, *r->ctx, c[0], 41);
    EXPECT_TRUE(s.followed);
    ASSERT_TRUE(s.narrowed_from.has_value());
    std::vector<std::pair<double, double>> line;
    for (const auto& p : s.points)
      if (p.ys.at(0)) line.emplace_back(p.x, *p.ys[0]);
    ASSERT_GE(line.size(), 9u);
    EXPECT_LT(line.front().first, 2.0);
    EXPECT_GT(line.back().first, 2.0);
    double worst = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      for (int k = 1; k < 10; ++k) {
        const double t = k / 10.0, x = line[i].first + t * (line[i + 1].first - line[i].first);
        const double y = std::sin(2 * M_PI * (x - 0.5) * 40 / 0.375);
        worst = std::max(worst, std::fabs(y - (line[i].second + t * (line[i + 1].second - line[i].second))));
      }
    }
    EXPECT_LE(worst, 0.15) << "of the curve's height of 2";
    const std::optional<FigureDraft> d = sweep_of(*start("curve", "a", "2", shaped(Shape::Comb)), false, 41);
    ASSERT_TRUE(d.has_value());
    EXPECT_NE(d->caption.find("so the sweep is narrowed around your value."), std::string::npos) << d->caption;
  }
  {
    auto r = start("curve", "a", "2", shaped(Shape::Comb), 20);
    ASSERT_TRUE(r->ctx);
    EXPECT_FALSE(sweep_of(*r, false, 41).has_value());
  }
}

// Too few evaluations left to check every gap: a line whose values lie on
// one straight line is proved straight by three checks inside its gaps and
// drawn without a hedge; a comb that is exactly 0.0 at every value fails
// them and gives no figure; a curve that turns at a value is hedged.
TEST(FigureSweep, AStraightLineIsProvedWithAFewChecks) {
  const FigureClockHold hold;
  {
    auto r = start("curve", "a", "2", Behaviour{}, 14);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = sweep_of(*r);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caption,
              "Level as a runs from 0.5 to 3.5, every other input as you entered it (12 solutions). Marked: your a "
              "= 2 gives y = 7.");
  }
  {
    auto r = start("curve", "a", "2", shaped(Shape::Comb), 14);
    ASSERT_TRUE(r->ctx);
    EXPECT_FALSE(sweep_of(*r).has_value());
  }
}

// The evaluations a sweep is asked to leave are left: a curve that swings
// too fast to follow spends the rest, never the reserve.
TEST(FigureSweep, TheReserveIsLeftForTheFiguresAfter) {
  const FigureClockHold hold;
  for (uint64_t reserve : {uint64_t{0}, uint64_t{50}, uint64_t{130}}) {
    auto r = start("curve", "a", "2", shaped(Shape::Comb));
    ASSERT_TRUE(r->ctx);
    std::vector<SweepCandidate> c = sweep_candidates(r->given, r->ctx->inputs, 400);
    ASSERT_EQ(c.size(), 1u);
    c[0].plot_outputs = {OutputRef::whole("y")};
    const uint64_t before = remaining_evaluations(r->budget);
    (void)sweep_samples(r->budget, *r->ctx, c[0], 41, reserve);
    EXPECT_GE(remaining_evaluations(r->budget), std::min(reserve, before - 41)) << reserve;
  }
}

// A step between two plateaus: the sweep's two values around the jump lie
// within 1/256 of the range, whether every gap can be checked at once (no
// hedge) or only once the evaluations kept back for narrowing find no room
// to narrow (30: what is left finishes the checks, no hedge); on a budget
// too tight for either the plateaus are still drawn, hedged.
TEST(FigureSweep, AStepsTwoValuesStandWithinA256thOfTheRange) {
  const FigureClockHold hold;
  const struct {
    std::optional<uint64_t> budget;
    bool jump_closed;
    bool hedged;
  } cases[] = {{std::nullopt, true, false}, {30, true, false}, {14, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget ? std::to_string(*c.budget) : std::string("400"));
    auto r = start("curve", "a", "2", shaped(Shape::Step), c.budget);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = sweep_of(*r);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caption.find("may swing further") != std::string::npos, c.hedged) << d->caption;
    std::vector<double> xs = t_seen;
    xs.push_back(2);
    std::sort(xs.begin(), xs.end());
    double below = 0.5, above = 3.5;
    for (double x : xs) {
      if (x <= 2.6) below = std::max(below, x);
      if (x > 2.6) above = std::min(above, x);
    }
    if (c.jump_closed) {
      EXPECT_LE(above - below, 3.0 / 256) << below << " to " << above;
    } else {
      EXPECT_GT(above - below, 3.0 / 256) << below << " to " << above;
    }
  }
}

// The vertices of a sweep's drawn line, (x, y) in the plot's pixels, one
// list for each stretch the pen draws without lifting.
std::vector<std::vector<std::pair<double, double>>> drawn_lines(const FigureDraft& d) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  const std::size_t path = d.body.find("<path class=\"qvp-c\" d=\"");
  if (path == std::string::npos) return lines;
  const std::string data = d.body.substr(path + 23, d.body.find('"', path + 23) - path - 23);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != 'M' && data[i] != 'L') continue;
    if (data[i] == 'M') lines.emplace_back();
    std::size_t used = 0;
    const double x = std::stod(data.substr(i + 1), &used);
    const double y = std::stod(data.substr(i + 2 + used));
    if (!lines.empty()) lines.back().emplace_back(x, y);
  }
  return lines;
}

// Where a value of the sweep of a over 0.5 to 3.5 stands across the plot.
double pixel_of(double a) { return surface::kPlotLeft + surface::kPlotWidth * (a - 0.5) / 3; }

// A staircase is one line wherever the engine answers on both sides of a
// riser: where its follow placed the jump, and where too few evaluations
// were left to place it (the riser then stands midway between the two
// values, the levels beside it answers all the same). The pen lifts only
// at a value without an answer and at a pole, where the order runs off to
// infinity between two values.
TEST(FigureSweep, AStaircaseIsOneLineButAtNoAnswerAndAtAPole) {
  const FigureClockHold hold;
  Behaviour gap = shaped(Shape::Stair);
  gap.fails = {{1.2, 1.3}};
  const struct {
    const char* what;
    Behaviour behaviour;
    std::optional<uint64_t> budget;
    std::size_t lines;
  } cases[] = {
      {"the jump placed", shaped(Shape::Stair), std::nullopt, 1},
      {"the jump left unplaced", shaped(Shape::Stair), 14, 1},
      {"no answer at one value", gap, std::nullopt, 2},
      {"a pole", pole_at(2.57), std::nullopt, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = start("curve", "a", "2", c.behaviour, c.budget);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = sweep_of(*r);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caption.find("may swing further") != std::string::npos, c.budget.has_value()) << d->caption;
    EXPECT_EQ(drawn_lines(*d).size(), c.lines) << d->body;
  }
}

// Closing in on the places where the answers break off beside a pole, and
// on the poles of a staircase, stops where what the allowance has left is
// what the follow keeps for narrowing: a sweep with several of them keeps
// that for narrowing should its follow fail.
TEST(FigureSweep, ClosingInOnBreaksAndPolesLeavesWhatIsKeptForNarrowing) {
  const FigureClockHold hold;
  const struct {
    const char* what;
    Behaviour behaviour;
    bool poles;  // closing in on a staircase's poles, else on breaks
  } cases[] = {
      {"four breaks, each run off towards from below", shaped(Shape::Saw), false},
      {"a pole a hair above the user's value", pole_at(2.001), true},
  };
  constexpr uint64_t kAllowance = 30, kKeep = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = start("curve", "a", "2", c.behaviour);
    ASSERT_TRUE(r->ctx);
    std::vector<SweepCandidate> cands = sweep_candidates(r->given, r->ctx->inputs, 400);
    ASSERT_EQ(cands.size(), 1u);
    cands[0].plot_outputs = {OutputRef::whole("y")};
    SweepRun run{r->budget, *r->ctx, cands[0], {}, {}};
    run.note_values(r->ctx->outputs);
    run.pass(sweep_values(cands[0], 41));
    SweepFollow follow(run, kAllowance);
    const std::size_t before = t_seen.size();
    if (c.poles) {
      follow.reach_poles(0.5, 3.5, kKeep);
    } else {
      follow.reach_breaks(0.5, 3.5, kKeep);
    }
    const std::size_t spent = t_seen.size() - before;
    EXPECT_GT(spent, 0u);
    EXPECT_LE(spent, kAllowance - kKeep);
  }
}

// On each side of a pole the staircase's run-off leaves the plot through
// its top (the values nearest the pole beyond it), however close the pole
// stands to a value of the sweep or to the user's own value (which the
// axis keeps in view, high as it is), and where the pole is sampled
// exactly (no answer on it). On a slow answer's budget too, where the
// follow of the whole range finds too little left to check its gaps: the
// pole is closed in on before the follow spends anything.
TEST(FigureSweep, ARunOffBesideAPoleLeavesThePlotOnBothSides) {
  const FigureClockHold hold;
  const struct {
    const char* what;
    double pole;
    const char* value;
    std::optional<uint64_t> budget;
  } cases[] = {
      {"midway between two values", 2.5625, "2", std::nullopt},
      {"a hair above a value", 2.3755, "2", std::nullopt},
      {"a hair below a value", 2.7495, "2", std::nullopt},
      {"beside the user's value", 2.01, "2", std::nullopt},
      {"a hair beside the user's value", 2.001, "2", std::nullopt},
      {"on a value", 2.75, "2", std::nullopt},
      {"midway between two values, a slower answer", 2.5625, "2", 24},
      {"midway between two values, a slow answer", 2.5625, "2", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = start("curve", "a", c.value, pole_at(c.pole), c.budget);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = sweep_of(*r);
    ASSERT_TRUE(d.has_value());
    // The drawn vertices nearest the pole on each side.
    std::optional<std::pair<double, double>> left, right;
    for (const auto& line : drawn_lines(*d))
      for (const auto& v : line) {
        if (v.first < pixel_of(c.pole) && (!left || v.first >= left->first)) left = v;
        if (v.first > pixel_of(c.pole) && (!right || v.first < right->first)) right = v;
      }
    ASSERT_TRUE(left && right) << d->body;
    EXPECT_LT(left->second, surface::kPlotTop) << "left of the pole: " << left->first << ", " << left->second;
    EXPECT_LT(right->second, surface::kPlotTop) << "right of the pole: " << right->first << ", " << right->second;
  }
}

// A staircase whose run-off beside a pole climbs as a logarithm does (half
// a step each time the distance to the pole halves) is not chased to the
// edge of the plot: no number of halvings the doubles hold takes it there,
// and a halving that takes it no further than the one before stops the
// closing in. Few evaluations are spent within the narrowest gap of the
// pole.
TEST(FigureSweep, ARunOffClimbingAsALogarithmIsNotChased) {
  const FigureClockHold hold;
  constexpr double kPole = 2.5625;
  Behaviour slowly = pole_at(kPole);
  slowly.slowly = true;
  auto r = start("curve", "a", "2", slowly);
  ASSERT_TRUE(r->ctx);
  const std::size_t before = t_seen.size();
  const std::optional<FigureDraft> d = sweep_of(*r);
  ASSERT_TRUE(d.has_value());
  std::size_t near = 0;
  for (std::size_t i = before; i < t_seen.size(); ++i)
    if (std::fabs(t_seen[i] - kPole) < 3.0 * kNarrowestGap) ++near;
  EXPECT_LE(near, 12u) << t_seen.size() - before << " evaluations";
}

// The whole-number walk of a dense candidate: outward from the user's value,
// within the declared maximum, until 16 points answer.
TEST(FigureSweep, DenseWalkStaysWithinTheBounds) {
  const FigureClockHold hold;
  auto r = start("capped", "n", "40", Behaviour{});
  ASSERT_TRUE(r->ctx);
  std::vector<SweepCandidate> c = sweep_candidates(r->given, r->ctx->inputs, 400);
  ASSERT_EQ(c.size(), 1u);
  c[0].dense = true;
  c[0].plot_outputs = {OutputRef::whole("y")};
  const std::optional<FigureDraft> d = sweep_figure(r->budget, *r->ctx, c[0], 9);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(t_seen, (std::vector<double>{39, 41, 38, 42, 37, 43, 36, 44, 35, 45, 34, 33, 32, 31, 30}));
  EXPECT_EQ(d->caption.rfind("Level as n runs from 30 to 45, every other input as you entered it (16 solutions).", 0),
            0u)
      << d->caption;
}

}  // namespace
}  // namespace sweep_probing_test
}  // namespace qv::figures
