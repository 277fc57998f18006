// The evaluation budget, the figure context and the builder's base answer,
// on a small model written here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/runtime/arith.h"
#include "support/fast_figure_clock.h"
#include "support/model_document.h"

namespace qv::figures {
namespace budget_context_test {
namespace {

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]},
  "ratio":{"unit":"1","dim":[]}},
"procedures":[
  {"key":"calc","name":"Calc","primary":"y","structured_example":"solve('calc', x=1)",
   "inputs":[{"symbol":"x","kind":"frequency","meaning":"x","min":0},
             {"symbol":"on","type":"boolean","meaning":"switch","required":false,"choices":["a"]},
             {"symbol":"k","kind":"nowhere","meaning":"k","required":false}],
   "outputs":[{"symbol":"y","kind":"frequency","meaning":"twice x","expr":{"*":[{"n":2},{"s":"x"}]}}]},
  {"key":"many","name":"Many","primary":"a","native":true,
   "inputs":[{"symbol":"x","meaning":"x"}],
   "outputs":[{"symbol":"a","kind":"frequency","meaning":"first"},{"symbol":"b","kind":"frequency"},
              {"symbol":"c","kind":"frequency"},{"symbol":"d","kind":"frequency"}]}
]})DOC";

const Model& model() {
  static const Model m = test_support::load_test_model(kDocument);
  return m;
}

std::vector<GivenInput> x_is(const char* text) { return {{"x", InputValue::text(text)}}; }

TEST(FigureBudget, Creation) {
  struct Case {
    std::optional<uint64_t> given;
    uint64_t want;
  } cases[] = {{std::nullopt, 400}, {0, 1}, {1000, 400}, {7, 7}};
  for (const Case& c : cases) EXPECT_EQ(make_figure_budget(model(), "calc", {}, c.given, {}).budget, c.want);
  EXPECT_FALSE(make_figure_budget(model(), "calc", {}, {}, -1.0).ms);
  EXPECT_FALSE(make_figure_budget(model(), "calc", {}, {}, std::numeric_limits<double>::infinity()).ms);
}

TEST(FigureBudget, AllowanceAndCap) {
  FigureBudget b = make_figure_budget(model(), "calc", {}, {}, {});
  EXPECT_EQ(figure_allowance(b), 0u);
  set_cached_base(b, 150);
  EXPECT_EQ(*b.base, 2000u);
  EXPECT_EQ(figure_allowance(b), 1200000u);
  b.ms = 1;
  EXPECT_EQ(figure_allowance(b), 800000u);
  b.ms = 450;
  EXPECT_EQ(figure_allowance(b), 2000u);
  FigureBudget e = make_figure_budget(model(), "calc", {}, 10, 5.0);
  EXPECT_EQ(evaluation_cap(e), 10u);
  set_cached_base(e, 25000);
  EXPECT_EQ(evaluation_cap(e), 400u);
  FigureBudget huge = make_figure_budget(model(), "calc", {}, {}, {});
  set_cached_base(huge, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(figure_allowance(huge), std::numeric_limits<uint64_t>::max() >> 1);
}

TEST(FigureBudget, FirstSolveSetsBaseAndLaterOnesAreLimited) {
  const FigureClockHold hold;
  FigureBudget b = make_figure_budget(model(), "calc", {}, 1, {});
  std::optional<Answer> a = solve_for_figures(b, x_is("3"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->outcome, Outcome::Solved);
  EXPECT_EQ(*b.base, 2000u);
  EXPECT_EQ(b.charged, 2000u);
  EXPECT_EQ(b.evaluations, 1u);
  EXPECT_FALSE(evaluation_allowed(b));
  EXPECT_EQ(remaining_evaluations(b), 0u);
  b.limit_hit = true;
  EXPECT_FALSE(solve_for_figures(b, x_is("4")));
  EXPECT_FALSE(b.limit_hit);
  EXPECT_EQ(b.evaluations, 1u);

  FigureBudget c = make_figure_budget(model(), "calc", {}, 1, {});
  set_cached_base(c, 10);
  EXPECT_EQ(remaining_evaluations(c), 1u);
  ASSERT_TRUE(solve_for_figures(c, x_is("4")));
  EXPECT_EQ(c.limited_evaluations, 1u);
  EXPECT_EQ(c.charged, c.limited_work);
  EXPECT_EQ(work_budget().limit, std::numeric_limits<uint64_t>::max());

  FigureBudget d = make_figure_budget(model(), "calc", {}, {}, {});
  set_cached_base(d, 10);
  EXPECT_FALSE(solve_for_figures(d, x_is("-1 kHz plus")));  // not SOLVED
  EXPECT_EQ(d.evaluations, 1u);
}

TEST(FigureBudget, ClockAndRequestKey) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  {
    // The clock moved by hand: the cut comes at 250 ms exactly.
    ManualFigureClock clock;
    FigureBudget b = make_figure_budget(model(), "calc", {}, {}, {});
    EXPECT_EQ(elapsed_micros(b), 0u);
    clock.advance(microseconds(249999));
    EXPECT_EQ(elapsed_micros(b), 249999u);
    EXPECT_TRUE(evaluation_allowed(b));
    EXPECT_GT(remaining_evaluations(b), 0u);
    clock.advance(microseconds(1));
    EXPECT_FALSE(evaluation_allowed(b));
    EXPECT_EQ(remaining_evaluations(b), 0u);
    EXPECT_FALSE(solve_for_figures(b, x_is("3")));  // refused: nothing counted
    EXPECT_EQ(b.evaluations, 0u);
    EXPECT_FALSE(b.base);
    b.started += std::chrono::seconds(5);  // a reading before the start counts as 0
    EXPECT_EQ(elapsed_micros(b), 0u);
    // A held clock reads no time passing, for as long as it is held.
    b.started -= std::chrono::seconds(5) + milliseconds(50);
    {
      const FigureClockHold hold;
      EXPECT_EQ(elapsed_micros(b), 0u);
      EXPECT_TRUE(evaluation_allowed(b));
      EXPECT_GT(remaining_evaluations(b), 0u);
    }
    EXPECT_EQ(elapsed_micros(b), 300000u);
    EXPECT_FALSE(evaluation_allowed(b));
  }
  {
    // The first solve, made here, took 10 ms: 24 more of that time fit in
    // what is left of the 250 ms, fewer than the count and the work allow.
    ManualFigureClock clock;
    FigureBudget b = make_figure_budget(model(), "calc", {}, {}, {});
    ASSERT_TRUE(solve_for_figures(b, x_is("3")));
    clock.advance(milliseconds(10));
    EXPECT_EQ(remaining_evaluations(b), 24u);
    clock.advance(milliseconds(110));
    EXPECT_EQ(remaining_evaluations(b), 1u);  // (250 - 120) / 120
  }
  {
    // The machine's clock, at its own speed and run fast: 300 ms have
    // passed at least, and a thousand times as much at a thousand times
    // the speed.
    const uint64_t speed = figure_clock_speed();
    FigureBudget b = make_figure_budget(model(), "calc", {}, {}, {});
    b.started = FigureClock::now() - milliseconds(300);
    set_figure_clock_speed(1);
    EXPECT_GE(elapsed_micros(b), 300000u);
    EXPECT_FALSE(evaluation_allowed(b));
    set_figure_clock_speed(1000);
    EXPECT_GE(elapsed_micros(b), 300000000u);
    set_figure_clock_speed(speed);
  }

  JsonParse p = json_parse(R"({"budget":3,"ms":2,"inputs":{"x":1.50},"key":"calc"})");
  JsonParse q = json_parse(R"({"key":"calc","inputs":{"x":1.50}})");
  ASSERT_TRUE(p.ok && q.ok);
  EXPECT_EQ(request_cache_key(p.value), R"(["calc",{"x":1.50},null])");
  EXPECT_EQ(request_cache_key(p.value), request_cache_key(q.value));
  EXPECT_EQ(request_cache_key(Json::array()), "[null,null,null]");
}

// A budget made on one thread while another starts a hand-moved clock
// starts at the machine's time or at the time that clock stands at, never
// at the time a clock that lived before it was moved to. Each round leaves
// the clock's time a year ahead, then starts a clock while the other thread
// makes budgets; a budget starting in the future read the old time.
TEST(FigureBudget, AClockThatStartsIsReadAtItsOwnTime) {
  constexpr int kRounds = 3000;
  enum Phase : int { kStale, kReading, kDone };
  std::atomic<int> phase{kStale};
  std::atomic<bool> reading{false};
  std::atomic<int> stale{0};
  std::thread reader([&] {
    for (;;) {
      int p;
      while ((p = phase.load()) == kStale) std::this_thread::yield();
      if (p == kDone) return;
      reading = true;
      while (phase.load() == kReading) {
        const FigureClock::time_point started = make_figure_budget(model(), "calc", {}, {}, {}).started;
        if (started > FigureClock::now()) ++stale;
      }
      reading = false;
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    {
      ManualFigureClock before;
      before.advance(std::chrono::hours(24 * 365));
    }
    phase = kReading;
    while (!reading) std::this_thread::yield();
    { const ManualFigureClock clock; }
    phase = kStale;
    while (reading) std::this_thread::yield();
  }
  phase = kDone;
  reader.join();
  EXPECT_EQ(stale.load(), 0);
}

Answer answer_of(std::vector<std::pair<const char*, Json>> values, const char* unit = "Hz") {
  Answer a;
  a.outcome = Outcome::Solved;
  for (auto& [name, v] : values) a.values.push_back({name, v, unit});
  return a;
}

TEST(FigureContext, NumericGroup) {
  struct Case {
    std::vector<const char*> texts;
    const char* unit;
    std::vector<const char*> want;
  } cases[] = {
      {{"10", "300", "2", "250"}, "Hz", {"a", "b", "c"}},
      {{"10", "301", "310", "5"}, "Hz", {"a", "d"}},
      {{"10", "20", "30", "40"}, "1", {"a"}},
      {{"0", "20", "30", "40"}, "Hz", {"a"}},
  };
  for (const Case& c : cases) {
    const char* names[] = {"a", "b", "c", "d"};
    std::vector<std::pair<const char*, Json>> vals;
    for (size_t i = 0; i < 4; ++i) vals.emplace_back(names[i], Json::number(c.texts[i]));
    std::optional<FigureContext> ctx = figure_context(model(), "many", answer_of(vals, c.unit), {});
    ASSERT_TRUE(ctx);
    std::vector<OutputRef> want;
    for (const char* w : c.want) want.push_back(OutputRef::whole(w));
    EXPECT_EQ(ctx->group, want) << c.texts[1];
  }
  auto list = [](size_t n) {
    std::vector<Json> v;
    for (size_t i = 0; i < n; ++i) v.push_back(Json::number("0.5"));
    return Json::array(v);
  };
  std::optional<FigureContext> ctx =
      figure_context(model(), "many", answer_of({{"b", Json::string("x")}, {"a", list(5)}}), {});
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->group.size(), 4u);
  EXPECT_EQ(ctx->group[3], OutputRef::item("a", 3));
  ctx = figure_context(model(), "many", answer_of({{"a", list(7)}}), {});
  ASSERT_TRUE(ctx);
  EXPECT_TRUE(ctx->group.empty());
  EXPECT_FALSE(figure_context(model(), "many", answer_of({}), {}));
}

TEST(FigureContext, SummaryLabelOutputAndInputs) {
  std::optional<FigureContext> ctx = figure_context(
      model(), "many",
      answer_of({{"a", Json::number("3000")}, {"b", Json::number("10000")}, {"form", Json::string("x")},
                 {"c_exact", Json::string("y")}, {"d", Json::boolean(true)}}),
      {});
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->summary, "a = 3000 Hz;  b = 1e+04 Hz");
  EXPECT_EQ(ctx->label_output, "d");
  EXPECT_EQ(ctx->primary, "a");
  EXPECT_EQ(ctx->outputs[0].meaning, "first");
  EXPECT_EQ(ctx->outputs[1].meaning, "");

  // A long list text goes after the number.
  std::vector<Json> longs;
  for (int i = 0; i < 5; ++i) longs.push_back(Json::number("-1234567.891"));
  ctx = figure_context(model(), "many", answer_of({{"a", Json::array(longs)}, {"b", Json::number("5")}}, ""), {});
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->summary, "b = 5;  a = [-1.235e+06, -1.235e+06, -1.235e+06, -1.235e+06,...");

  ctx = figure_context(model(), "calc", answer_of({{"y", Json::number("6")}}), {});
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->inputs.size(), 3u);
  EXPECT_EQ(ctx->inputs[0].type, "number");
  EXPECT_EQ(ctx->inputs[0].unit, "Hz");
  EXPECT_EQ(ctx->inputs[0].min, 0.0);
  EXPECT_EQ(ctx->inputs[1].choices, (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(ctx->inputs[2].unit, "");
}

TEST(FigureBuilder, BaseAnswer) {
  const FigureClockHold hold;
  // A first solve that does not solve gives no figures.
  EXPECT_TRUE(figures_for_answer(model(), "calc", x_is("nonsense"), {}, {}, {}, {}).empty());
  EXPECT_TRUE(figures_for_answer(model(), "no_such_key", x_is("1"), {}, {}, {}, {}).empty());
  // A cached answer that did not solve is solved again; whatever comes out
  // is at most four well-numbered figures.
  CachedAnswer stale{answer_of({}), 5};
  stale.answer.outcome = Outcome::NeedsInput;
  auto figs = figures_for_answer(model(), "calc", x_is("3"), {}, 0, {}, stale);
  EXPECT_LE(figs.size(), 4u);
  for (size_t i = 0; i < figs.size(); ++i) EXPECT_EQ(figs[i].slug, "calc-live-" + std::to_string(i + 1));
}

}  // namespace
}  // namespace budget_context_test
}  // namespace qv::figures
