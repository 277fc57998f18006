// The truth-table figure's rows with a stand-in capability: assignment mode
// rewrites the user's text, formula mode finds the constants, the formula
// columns and the ring. The figure clock is held in every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "figures/boolean_formula.h"
#include "figures/truth_table_figure.h"
#include "kind_fixtures.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/figures/budget.h"

namespace qv::figures {
namespace truth_table_rows_test {
namespace {

using namespace qv::figures::testing;

// Drives the truth-table figure with small hand-written solvers, so that the title, caption, ring
// and number of solves can be checked without a real model. A test fills a FigureContext with
// outputs, declared inputs and given inputs, then passes it with a budget and a solver to
// truth_table_figure_using. The solver looks up input f, records its text in a vector and answers
// from that text alone. That vector shows afterwards which rewritten texts the figure asked for
// and in what order.
const GivenInput* find_input(std::span<const GivenInput> inputs, std::string_view name) {
  for (const auto& g : inputs) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

// "x", "x and y", "x or y" over the constants 1, 0, true, false; nothing else.
std::optional<bool> tiny_eval(const std::string& text) {
  // Accepts the digit and the word spelling of a constant. A variable name such as "a" gives
  // nullopt, so a formula with a variable left in it has no value.
  auto constant = [](const std::string& t) -> std::optional<bool> {
    if (t == "1" || t == "true") return true;
    if (t == "0" || t == "false") return false;
    return std::nullopt;
  };
  const std::size_t a = text.find(' ');
  // No space means a single term. Otherwise the text is cut at its first two spaces: "true or
  // false" has a = 4 and b = 7, which gives "true", "or" and "false".
  if (a == std::string::npos) return constant(text);
  const std::size_t b = text.find(' ', a + 1);
  if (b == std::string::npos) return std::nullopt;
  // Everything after the second space is one operand, so a longer formula such as "1 and 0 or 1"
  // looks up "0 or 1" as a constant and is refused.
  auto x = constant(text.substr(0, a)), y = constant(text.substr(b + 1));
  const std::string op = text.substr(a + 1, b - a - 1);
  if (!x || !y) return std::nullopt;
  if (op == "and") return *x && *y;
  if (op == "or") return *x || *y;
  return std::nullopt;
}

// Makes a budget of n evaluations. The model is static, so it outlives the budgets built from it.
FigureBudget big_budget(uint64_t n) {
  static const Model model{};
  FigureBudget b = make_figure_budget(model, "stand_in", std::nullopt, n, std::nullopt);
  set_cached_base(b, 2000);
  return b;
}

// The figure replaces the 0s and 1s in the user's own text and solves again for the other rows.
// Three variables make 8 rows, and the user's row takes its value from ctx.outputs.
TEST(TruthTableRows, AssignmentMode) {
  const FigureClockHold hold;
  std::vector<std::string> seen;
  // y = half the number of true values in the assignment.
  FigureSolve solve = [&](std::span<const GivenInput> inputs) -> std::optional<std::vector<OutputEntry>> {
    // find_input returns null for a missing name, so a context used with this solver must give an
    // input called f.
    const std::string text = find_input(inputs, "f")->value.as_text();
    // Recorded before parsing, so the vector counts solves that fail as well.
    seen.push_back(text);
    auto entries = assignment_variables(text);
    if (!entries) return std::nullopt;
    int ones = 0;
    // value_start is an offset into text. For "a=1, b=0, c=1" the loop counts 2 ones and y becomes
    // "2.5", the same value the context lists for the user's row. The results run from 0.5 to 3.5,
    // which is why the caption counts 8 of 8 as nonzero.
    for (const auto& e : *entries) ones += text.substr(e.value_start, 1) == "1" ? 1 : 0;
    return std::vector<OutputEntry>{output("y", std::to_string(ones) + ".5")};
  };
  const std::vector<GivenInput> g = {given("f", "a=1, b=0, c=1")};
  FigureContext ctx;
  ctx.primary = "y";
  ctx.outputs = {output("y", "2.5")};
  ctx.inputs = {declared("f", "text")};
  ctx.given = g;

  FigureBudget six = big_budget(6);
  // Seven solves are needed, 8 rows less the user's own. With 6 the figure gives up before the
  // first solve, as the empty vector shows, and spends nothing on a table it cannot finish.
  EXPECT_FALSE(truth_table_figure_using(six, ctx, solve));
  EXPECT_TRUE(seen.empty());

  FigureBudget seven = big_budget(7);
  auto d = truth_table_figure_using(seven, ctx, solve);
  ASSERT_TRUE(d);
  ASSERT_EQ(seen.size(), 7u);  // the user's row is not solved again
  // Rows count upward in binary with a as the highest digit. The user's row 101 would come sixth
  // and is left out, so index 6 already holds 111.
  EXPECT_EQ(seen[0], "a=0, b=0, c=0");
  EXPECT_EQ(seen[6], "a=1, b=1, c=1");
  EXPECT_EQ(d->title, "Truth table: y for every value of a, b, c");
  EXPECT_EQ(d->caption,
            "Y for each of the 8 assignments of 0 and 1 to a, b, c, each computed with that assignment as f and your "
            "other inputs as entered; 8 of 8 give a nonzero value. Ringed row: your f (a=1, b=0, c=1) gives y = "
            "2.5.");
  // The row with no ones gives 0.5, so this finds a computed value and not the user's 2.5.
  EXPECT_NE(d->body.find(">0.5</text>"), std::string::npos);
  EXPECT_EQ(count_of(d->body, "<rect class=\"qvp-k\""), 1u);
  EXPECT_TRUE(well_formed_svg(d->body));

  // Every solve failing leaves one value: no figure.
  FigureSolve none = [](std::span<const GivenInput>) -> std::optional<std::vector<OutputEntry>> {
    return std::nullopt;
  };
  // The budget is ample here, so the missing figure comes from the failing solves and not from a
  // lack of evaluations.
  FigureBudget again = big_budget(400);
  EXPECT_FALSE(truth_table_figure_using(again, ctx, none));
}

// ok = the value of formula f; formula g never matters.
FigureSolve formula_solver(std::vector<std::string>& seen, bool digits_refused) {
  // The returned solver keeps a reference to seen, so the vector must outlive it. The flag is
  // copied.
  return [&seen, digits_refused](std::span<const GivenInput> inputs) -> std::optional<std::vector<OutputEntry>> {
    const std::string f = find_input(inputs, "f")->value.as_text();
    seen.push_back(f);
    // Stands for a model that reads true and false but not 1 and 0. The text is already recorded,
    // so the refused attempt stays visible in seen.
    if (digits_refused && f.find_first_of("01") != std::string::npos) return std::nullopt;
    auto v = tiny_eval(f);
    if (!v) return std::nullopt;
    return std::vector<OutputEntry>{output("ok", *v ? "true" : "false")};
  };
}

// The solver reads f and ignores g. With "a and b" and "c or a" the answer therefore follows f
// alone: a and b must both be 1 while c is free, which makes 2 of 8 rows true.
TEST(TruthTableRows, FormulaMode) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    std::vector<GivenInput> given;
    bool digits_refused;
    const char* title;
    const char* caption;
  } cases[] = {
      {"one formula that matters",
       {given("f", "a and b")},
       false,
       "Truth table of f over a, b",
       "Every assignment of true (1) and false (0) to a, b (4 rows), each computed with the variables of f replaced "
       "by those values. Column f: the formula's value in that row; 1 of 4 rows make it true. Ringed: assign (a = "
       "1, b = 0)."},
      {"two formulas, one matters",
       {given("f", "a and b"), given("g", "c or a")},
       false,
       "Truth table of f and g over a, b, c",
       "Every assignment of true (1) and false (0) to a, b, c (8 rows), each computed with the variables of f and g "
       "replaced by those values. Columns f: each formula's value in that row; column ok (the check): the answer "
       "for that row's values alone; 2 of 8 rows give true. Ringed: assign (a = 1, b = 0, c = 0)."},
      {"digits refused, words accepted",
       {given("f", "a or b")},
       true,
       "Truth table of f over a, b",
       "Every assignment of true (1) and false (0) to a, b (4 rows), each computed with the variables of f replaced "
       "by those values. Column f: the formula's value in that row; 3 of 4 rows make it true. Ringed: assign (a = "
       "1, b = 0)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    FigureContext ctx;
    ctx.primary = "ok";
    // The assign record picks the ringed row and mixes a boolean with a number, both read as bits.
    // It does not name c, and the case with three variables still rings, with c shown as 0.
    ctx.outputs = {output("ok", "false", "", "The check"), output("assign", R"({"a": true, "b": 0})")};
    ctx.inputs = {declared("f", "text"), declared("g", "text")};
    ctx.given = c.given;
    FigureBudget budget = big_budget(400);
    auto d = truth_table_figure_using(budget, ctx, formula_solver(seen, c.digits_refused));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, c.title);
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_EQ(count_of(d->body, "<rect class=\"qvp-k\""), 1u);
    EXPECT_TRUE(well_formed_svg(d->body));
    if (c.digits_refused) {
      // Row a = 1, b = 0 of "a or b" must have been asked for in words, which shows that the
      // figure changed its spelling after the digits were refused.
      EXPECT_NE(std::find(seen.begin(), seen.end(), "true or false"), seen.end());
    }
  }
}

// A record that names something outside the formula, holds a value that is no truth value, or
// names nothing must not ring a row. The table itself is still drawn, so a bad record costs the
// ring and not the figure.
TEST(TruthTableRows, RecordsThatDoNotRing) {
  const FigureClockHold hold;
  const char* records[] = {R"({"a": true, "x": 0})", R"({"a": "yes"})", "{}"};
  for (const char* r : records) {
    SCOPED_TRACE(r);
    std::vector<std::string> seen;
    const std::vector<GivenInput> g = {given("f", "a and b")};
    FigureContext ctx;
    ctx.primary = "ok";
    ctx.outputs = {output("ok", "false"), output("assign", r)};
    ctx.inputs = {declared("f", "text")};
    ctx.given = g;
    FigureBudget budget = big_budget(400);
    auto d = truth_table_figure_using(budget, ctx, formula_solver(seen, false));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption.find("Ringed"), std::string::npos);
  }
}

}  // namespace
}  // namespace truth_table_rows_test
}  // namespace qv::figures
