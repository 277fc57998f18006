// How the varied figures spend a small evaluation budget, on the embedded
// model: the low-budget rule of probing, sweeps without evaluations left,
// and the size of the two-input grid. Each test holds the figure clock:
// what it checks is sized by the evaluation budget alone.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "signal_processing/registration/registered_model.h"

namespace figure_budget_use_test {
namespace {

using namespace qv::figures;

// One answered call and what the figure functions need after it. `ctx` stays empty when the solve
// gives no answer, so each test asserts it before dereferencing.
struct Run {
  std::vector<qv::GivenInput> given;
  FigureBudget budget;
  std::optional<FigureContext> ctx;
};

// Solves the call through the figure budget, so one evaluation is already spent on return: a
// budget of 10 leaves 9. An `n` of nullopt sets no explicit evaluation limit.
std::unique_ptr<Run> start(const std::string& key, std::vector<qv::GivenInput> given, std::optional<uint64_t> n) {
  const qv::Model& m = sp::registered_model();
  auto r = std::make_unique<Run>(Run{std::move(given), make_figure_budget(m, key, std::nullopt, n, std::nullopt), {}});
  // Reads `r->given` because `given` was moved from on the line above.
  if (auto a = solve_for_figures(r->budget, r->given)) r->ctx = figure_context(m, key, *a, r->given);
  return r;
}

qv::GivenInput text(std::string name, std::string value) {
  return {std::move(name), qv::InputValue::text(std::move(value))};
}

TEST(FigureBudgetUse, LowBudgetProbing) {
  // A named local, so the hold lasts until the test ends; an unnamed temporary would be gone after
  // this statement.
  const FigureClockHold hold;
  struct Case {
    uint64_t budget;
    bool explicit_values;
  };
  for (const Case c : {Case{10, false}, Case{6, true}}) {
    auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, c.budget);
    ASSERT_TRUE(r->ctx);
    // 400 stands in place of the evaluations really left (9 or 5), so both f and fs are offered
    // and the cut to one candidate below is the work of candidate_probing.
    auto cands = sweep_candidates(r->given, r->ctx->inputs, 400);
    ASSERT_EQ(cands.size(), 2u);
    const uint64_t before = r->budget.evaluations;
    const auto ranked = candidate_probing(r->budget, *r->ctx, cands);
    EXPECT_EQ(r->budget.evaluations, before);  // no probe at all
    ASSERT_EQ(ranked.size(), 1u) << c.budget;
    EXPECT_EQ(ranked[0].name, "f");
    // With no probe to tell which outputs respond, the candidate keeps the whole group.
    EXPECT_EQ(ranked[0].plot_outputs, r->ctx->group);
    EXPECT_EQ(ranked[0].explicit_values.has_value(), c.explicit_values) << c.budget;
    if (ranked[0].explicit_values) {
      ASSERT_EQ(ranked[0].explicit_values->size(), 2u);
      // The smaller budget fixes two values around the 7 kHz given: 0.7 x 7 = 4.9 and 1.3 x 7 =
      // 9.1.
      EXPECT_DOUBLE_EQ((*ranked[0].explicit_values)[0], 4.9);
      EXPECT_DOUBLE_EQ((*ranked[0].explicit_values)[1], 9.1);
    }
  }
}

TEST(FigureBudgetUse, SweepWithoutEvaluationsLeftDrawsNothing) {
  const FigureClockHold hold;
  // The solve inside start uses up the single evaluation.
  auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, 1);
  ASSERT_TRUE(r->ctx);
  EXPECT_EQ(remaining_evaluations(r->budget), 0u);
  auto cands = candidate_probing(r->budget, *r->ctx, sweep_candidates(r->given, r->ctx->inputs, 0));
  // A candidate still comes back with nothing left, so the refusal checked next comes from
  // sweep_figure itself.
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_FALSE(sweep_figure(r->budget, *r->ctx, cands[0], 9).has_value());
}

TEST(FigureBudgetUse, FullProbingRanksAndScales) {
  const FigureClockHold hold;
  auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, std::nullopt);
  ASSERT_TRUE(r->ctx);
  const auto ranked =
      candidate_probing(r->budget, *r->ctx, sweep_candidates(r->given, r->ctx->inputs, remaining_evaluations(r->budget)));
  ASSERT_FALSE(ranked.empty());
  for (const auto& c : ranked) EXPECT_FALSE(c.plot_outputs.empty()) << c.name;
  // The 1 is the solve in start; probing may add at most 30, for 31 in all.
  EXPECT_LE(r->budget.evaluations, 1u + 2u * 15u);
}

TEST(FigureBudgetUse, TwoInputGridSize) {
  const FigureClockHold hold;
  // The stability of a one-pole filter over its pole and its zero.
  struct Case {
    std::optional<uint64_t> budget;
    bool figure;
  };
  // A budget of 25 leaves 24 after the solve, far short of the 121 cells of an 11 x 11 grid.
  for (const Case c : {Case{25, false}, Case{std::nullopt, true}}) {
    auto r = start("poles_zeros", {text("a", "1, -0.9"), text("b", "1, -1")}, c.budget);
    ASSERT_TRUE(r->ctx);
    auto cands = sweep_candidates(r->given, r->ctx->inputs, 400);
    // These point into `cands`, which must stay unchanged until the grid is drawn.
    const SweepCandidate* pole = nullptr;
    const SweepCandidate* zero = nullptr;
    for (const auto& k : cands) {
      // Entries count from 0, so entry 1 of "1, -0.9" is -0.9; entry 0 is the leading 1.
      if (k.name == "a" && k.entry == 1u) pole = &k;
      if (k.name == "b" && k.entry == 1u) zero = &k;
    }
    ASSERT_TRUE(pole && zero);
    // A copy, so that choosing the output to shade leaves the candidate list as it was.
    SweepCandidate a = *pole;
    a.shading_output = "stability";
    const uint64_t before = r->budget.evaluations;
    const auto d = two_input_grid_figure(r->budget, *r->ctx, a, *zero);
    EXPECT_EQ(d.has_value(), c.figure);
    if (!c.figure) {
      // The grid is refused before any cell is solved, not abandoned partway.
      EXPECT_EQ(r->budget.evaluations, before);
      continue;
    }
    ASSERT_TRUE(d);
    EXPECT_NE(d->title.find(" over a[1] and b[1]"), std::string::npos) << d->title;
    EXPECT_NE(d->caption.find("Blank cells admit no answer."), std::string::npos);
    // The cells that answered, of the whole grid: "for 121 of 11 x 11".
    const std::regex count(R"( for (\d+) of 11 x 11 combinations of a\[1\] and b\[1\] around your inputs )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(d->caption, m, count)) << d->caption;
    EXPECT_GE(std::stoi(m[1].str()), 8) << d->caption;
    EXPECT_LE(std::stoi(m[1].str()), 121) << d->caption;
    EXPECT_NE(d->body.find("class=\"qvp-k\""), std::string::npos);
    // At most one evaluation for each cell.
    EXPECT_LE(r->budget.evaluations - before, 121u);
  }
}

TEST(FigureBudgetUse, BarsOverChoices) {
  const FigureClockHold hold;
  struct Case {
    std::string window;
    std::optional<uint64_t> budget;
    bool figure;
    // Read only when a figure is drawn; the loop moves on before it otherwise.
    bool highlighted;
  };
  const std::vector<Case> cases = {
      {"hann", std::nullopt, true, true},
      {"  HANN ", std::nullopt, true, true},  // trimmed and lower-cased
      {"hann", 3, false, false},              // 2 evaluations left for 3 other choices
      {"hann", 4, true, true},
  };
  for (const auto& c : cases) {
    auto r = start("window_coefficients", {qv::GivenInput{"N", qv::InputValue::integer(4)}, text("window", c.window)},
                   c.budget);
    ASSERT_TRUE(r->ctx) << c.window;
    const uint64_t before = r->budget.evaluations;
    const auto d = bars_over_choices(r->budget, *r->ctx);
    // A 0 in the failure message means that no limit was given.
    ASSERT_EQ(d.has_value(), c.figure) << c.window << " " << c.budget.value_or(0);
    if (!d) {
      // All or nothing: with 2 evaluations left for 3 choices, neither is spent.
      EXPECT_EQ(r->budget.evaluations, before);
      continue;
    }
    EXPECT_EQ(r->budget.evaluations - before, 3u);  // the user's choice is not solved again
    // Compares two booleans, so a missing highlight fails, including for "  HANN ", which must
    // still match its choice.
    EXPECT_EQ(d->body.find("class=\"qvp-b4\"") != std::string::npos, c.highlighted);
    EXPECT_NE(d->caption.find("for every choice of window, every other input as you entered it (highlighted: your "
                              "choice). rectangular: "),
              std::string::npos)
        << d->caption;
  }
}

}  // namespace
}  // namespace figure_budget_use_test
