// How the varied figures spend a small evaluation budget, on the embedded
// model: the low-budget rule of probing, sweeps without evaluations left,
// and the size of the two-input grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "signal_processing/registered_model.h"

namespace {

using namespace qv::figures;

struct Run {
  std::vector<qv::GivenInput> given;
  FigureBudget budget;
  std::optional<FigureContext> ctx;
};

std::unique_ptr<Run> start(const std::string& key, std::vector<qv::GivenInput> given, std::optional<uint64_t> n) {
  const qv::Model& m = sp::registered_model();
  auto r = std::make_unique<Run>(Run{std::move(given), make_figure_budget(m, key, std::nullopt, n, std::nullopt), {}});
  if (auto a = solve_for_figures(r->budget, r->given)) r->ctx = figure_context(m, key, *a, r->given);
  return r;
}

qv::GivenInput text(std::string name, std::string value) {
  return {std::move(name), qv::InputValue::text(std::move(value))};
}

TEST(FigureBudgetUse, LowBudgetProbing) {
  struct Case {
    uint64_t budget;
    bool explicit_values;
  };
  for (const Case c : {Case{10, false}, Case{6, true}}) {
    auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, c.budget);
    ASSERT_TRUE(r->ctx);
    auto cands = sweep_candidates(r->given, r->ctx->inputs, 400);
    ASSERT_EQ(cands.size(), 2u);
    const uint64_t before = r->budget.evaluations;
    const auto ranked = candidate_probing(r->budget, *r->ctx, cands);
    EXPECT_EQ(r->budget.evaluations, before);  // no probe at all
    ASSERT_EQ(ranked.size(), 1u) << c.budget;
    EXPECT_EQ(ranked[0].name, "f");
    EXPECT_EQ(ranked[0].plot_outputs, r->ctx->group);
    EXPECT_EQ(ranked[0].explicit_values.has_value(), c.explicit_values) << c.budget;
    if (ranked[0].explicit_values) {
      ASSERT_EQ(ranked[0].explicit_values->size(), 2u);
      EXPECT_DOUBLE_EQ((*ranked[0].explicit_values)[0], 4.9);
      EXPECT_DOUBLE_EQ((*ranked[0].explicit_values)[1], 9.1);
    }
  }
}

TEST(FigureBudgetUse, SweepWithoutEvaluationsLeftDrawsNothing) {
  auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, 1);
  ASSERT_TRUE(r->ctx);
  EXPECT_EQ(remaining_evaluations(r->budget), 0u);
  auto cands = candidate_probing(r->budget, *r->ctx, sweep_candidates(r->given, r->ctx->inputs, 0));
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_FALSE(sweep_figure(r->budget, *r->ctx, cands[0], 9).has_value());
}

TEST(FigureBudgetUse, FullProbingRanksAndScales) {
  auto r = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, std::nullopt);
  ASSERT_TRUE(r->ctx);
  const auto ranked =
      candidate_probing(r->budget, *r->ctx, sweep_candidates(r->given, r->ctx->inputs, remaining_evaluations(r->budget)));
  ASSERT_FALSE(ranked.empty());
  for (const auto& c : ranked) EXPECT_FALSE(c.plot_outputs.empty()) << c.name;
  EXPECT_LE(r->budget.evaluations, 1u + 2u * 15u);
}

TEST(FigureBudgetUse, TwoInputGridSize) {
  // The stability of a one-pole filter over its pole and its zero.
  struct Case {
    std::optional<uint64_t> budget;
    bool figure;
  };
  for (const Case c : {Case{25, false}, Case{std::nullopt, true}}) {
    auto r = start("poles_zeros", {text("a", "1, -0.9"), text("b", "1, -1")}, c.budget);
    ASSERT_TRUE(r->ctx);
    auto cands = sweep_candidates(r->given, r->ctx->inputs, 400);
    const SweepCandidate* pole = nullptr;
    const SweepCandidate* zero = nullptr;
    for (const auto& k : cands) {
      if (k.name == "a" && k.entry == 1u) pole = &k;
      if (k.name == "b" && k.entry == 1u) zero = &k;
    }
    ASSERT_TRUE(pole && zero);
    SweepCandidate a = *pole;
    a.shading_output = "stability";
    const uint64_t before = r->budget.evaluations;
    const auto d = two_input_grid_figure(r->budget, *r->ctx, a, *zero);
    EXPECT_EQ(d.has_value(), c.figure);
    if (!c.figure) {
      EXPECT_EQ(r->budget.evaluations, before);
      continue;
    }
    ASSERT_TRUE(d);
    EXPECT_NE(d->title.find(" over a[2] and b[2]"), std::string::npos) << d->title;
    EXPECT_NE(d->caption.find("Blank cells admit no answer."), std::string::npos);
    EXPECT_NE(d->body.find("class=\"qvp-k\""), std::string::npos);
    EXPECT_LE(r->budget.evaluations - before, 121u);
  }
}

}  // namespace
