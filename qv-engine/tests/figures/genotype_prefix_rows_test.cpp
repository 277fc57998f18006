// The genotype and text-prefix figures with a stand-in capability: what is
// solved, what is drawn and how the captions read. The figure clock is
// held in every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "figures/genotype.h"
#include "figures/text_prefix.h"
#include "kind_fixtures.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/figures/budget.h"

namespace qv::figures {
namespace genotype_prefix_rows_test {
namespace {

using namespace qv::figures::testing;

// The model is a function-local static, built on the first call and alive until the program ends,
// so nothing in a returned budget can outlive it. The count n is what a test hands out as
// evaluations.
FigureBudget budget_of(uint64_t n) {
  static const Model model{};
  FigureBudget b = make_figure_budget(model, "stand_in", std::nullopt, n, std::nullopt);
  set_cached_base(b, 2000);
  return b;
}

// A missing name and a value that is not text both come back as "". A solve therefore cannot tell
// them apart, which lets letters() ask for v even when a test gives only w.
std::string text_of(std::span<const GivenInput> inputs, std::string_view name) {
  for (const auto& g : inputs) {
    if (g.name == name) return g.value.is_text() ? g.value.as_text() : "";
  }
  return "";
}

// p = the count of capital letters of mother and father together.
FigureSolve capitals(std::vector<std::string>& seen, int fail_after = 1000) {
  // The recorder is captured by reference, so the vector must outlive the returned solve. The
  // limit is captured by value.
  return [&seen, fail_after](std::span<const GivenInput> inputs) -> std::optional<std::vector<OutputEntry>> {
    const std::string m = text_of(inputs, "mother"), f = text_of(inputs, "father");
    seen.push_back(m + "|" + f);
    // The call is recorded before this check, so failed solves count in seen too. With fail_after
    // = 3, calls 1 to 3 answer and every call from the fourth on gives nullopt.
    if (static_cast<int>(seen.size()) > fail_after) return std::nullopt;
    // Both strings are counted: AaBb with AABb gives 2 + 3 = 5. Either parent can thus change p.
    const auto caps = std::count_if(m.begin(), m.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) +
                      std::count_if(f.begin(), f.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return std::vector<OutputEntry>{output("p", std::to_string(caps))};
  };
}

TEST(GenotypeRows, BarsAndHeatMap) {
  const FigureClockHold hold;
  std::vector<std::string> seen;
  const std::vector<GivenInput> g = {given("mother", "AaBb"), given("father", "AaBb")};
  FigureContext ctx;
  ctx.inputs = {declared("mother", "text"), declared("father", "text")};
  ctx.given = g;
  // The 4 agrees with what capitals() would return for AaBb and AaBb, 2 + 2, so the user's own
  // bars and cell fit in with the solved ones.
  ctx.outputs = {output("p", "4", "", "Number of capitals")};
  ctx.group = {OutputRef::whole("p")};
  FigureBudget budget = budget_of(400);
  // Both charts write into the same recorder, bars first. The index checks below depend on that
  // order.
  auto figs = genotype_figures_using(budget, ctx, capitals(seen));
  ASSERT_EQ(figs.size(), 2u);
  // Bars: the father (last genotype) varied; 4 solves, the Aa and Bb bars are the user's own.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"AaBb|AABb", "AaBb|aaBb", "AaBb|AaBB", "AaBb|Aabb"}));
  EXPECT_EQ(figs[0].title, "Number of capitals for each genotype of each gene of father");
  // The caption puts the output's meaning in mid-sentence with a small first letter, while the
  // title keeps the capital.
  EXPECT_EQ(figs[0].caption,
            "Each bar: number of capitals with one gene of father changed to the genotype under it, every other gene "
            "and input as you entered them. Highlighted: your father = AaBb, which gives p = 4.");
  // The closing quote belongs to the needle: without it, longer class names that start the same
  // way would be counted as well.
  EXPECT_EQ(count_of(figs[0].body, "qvp-b\""), 2u);  // the two highlighted bars
  EXPECT_TRUE(well_formed_svg(figs[0].body));
  // Heat map: 8 solves, the middle cell is the user's own.
  ASSERT_EQ(seen.size(), 12u);
  // Indexes 0 to 3 are the bar solves, so 4 is the first cell of the map. Three genotypes by three
  // make 9 cells, less the user's own 8, and 4 + 8 = 12 puts the last cell, aa by aa, at index 11.
  EXPECT_EQ(seen[4], "AABb|AABb");
  EXPECT_EQ(seen[11], "aaBb|aaBb");
  EXPECT_EQ(figs[1].title, "Number of capitals for every genotype of the first gene of mother and father");
  EXPECT_EQ(figs[1].caption,
            "Each cell: number of capitals with the first gene of mother (row) and of father (column) as labelled, "
            "every other gene and input as you entered them (your mother = AaBb, father = AaBb; p = 4).");
  for (const char* l : {"mother AA", "mother Aa", "mother aa"}) {  // column labels are cut to their end
    EXPECT_NE(figs[1].body.find(l), std::string::npos) << l;
  }
  EXPECT_TRUE(well_formed_svg(figs[1].body));
}

TEST(GenotypeRows, TooFewValues) {
  const FigureClockHold hold;
  // The father is written small letter first on purpose; the checks at the end expect that
  // spelling back in the caption and on the bar.
  const std::vector<GivenInput> g = {given("mother", "Aa"), given("father", "aA")};
  FigureContext ctx;
  ctx.inputs = {declared("mother", "text"), declared("father", "text")};
  ctx.given = g;
  ctx.outputs = {output("p", "2")};
  ctx.group = {OutputRef::whole("p")};
  // The bar chart's two solves succeed; of the heat map's eight only the
  // first does: with the user's own cell that is 2 values, so no map.
  std::vector<std::string> seen;
  FigureBudget budget = budget_of(400);
  // One gene gives three bars, and aA is the user's own, so calls 1 and 2 solve AA and aa. Call 3
  // is the map's first cell, and from call 4 on the solve fails.
  auto figs = genotype_figures_using(budget, ctx, capitals(seen, 3));
  ASSERT_EQ(figs.size(), 1u);
  EXPECT_NE(figs[0].caption.find("your father = aA"), std::string::npos);
  // The middle bar reads aA as entered, not Aa, in line with what gene_genotypes gives for "aA".
  for (const char* l : {">AA<", ">aA<", ">aa<"}) EXPECT_NE(figs[0].body.find(l), std::string::npos) << l;
}

// y = the number of letters of w (and, with two texts, 10 times those of v).
FigureSolve letters(std::vector<std::string>& seen, int fail_at = -1) {
  // As in capitals(), seen is held by reference and must stay alive as long as the solve is used.
  return [&seen, fail_at](std::span<const GivenInput> inputs) -> std::optional<std::vector<OutputEntry>> {
    const std::string w = text_of(inputs, "w"), v = text_of(inputs, "v");
    seen.push_back(w + "|" + v);
    // Here one single call fails and later ones answer again, unlike the cut-off in capitals().
    // The default -1 never matches, since the size is at least 1 after the push.
    if (static_cast<int>(seen.size()) == fail_at) return std::nullopt;
    // The factor 10 keeps the two texts apart in y: "abcd" with "xyz" gives 4 + 10 * 3 = 34. Sizes
    // are bytes, which equal letters for the ASCII texts used here.
    return std::vector<OutputEntry>{output("y", std::to_string(w.size() + 10 * v.size()))};
  };
}

TEST(TextPrefixRows, Line) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    const char* text;
    // Three evaluations for eleven letters go with the lengths 1, 6 and 11. The last is the full
    // input, whose value is already in the outputs, so only "a" and "abcdef" are solved.
    uint64_t budget;
    // Failing call 2 leaves values for "a" and the full "abc" only, and two points are not drawn
    // as a line.
    int fail_at;
    std::vector<std::string> solved;
    bool drawn;
  } cases[] = {
      {"eleven letters with three evaluations", "abcdefghijk", 3, -1, {"a|", "abcdef|"}, true},
      {"three letters", "abc", 40, -1, {"a|", "ab|"}, true},
      {"three letters, one solve fails", "abc", 40, 2, {"a|", "ab|"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    const std::vector<GivenInput> g = {given("w", c.text)};
    FigureContext ctx;
    ctx.inputs = {declared("w", "text")};
    ctx.given = g;
    // The value is the text's length, the same as letters() would give. The "(letters)" in the
    // meaning must not turn up in the title or caption, which say just "Length".
    ctx.outputs = {output("y", std::to_string(std::string(c.text).size()), "", "Length (letters)")};
    ctx.group = {OutputRef::whole("y")};
    FigureBudget budget = budget_of(c.budget);
    auto d = text_prefix_figure_using(ctx, budget, letters(seen, c.fail_at));
    // This is compared before the early exit below, so the case without a figure has its solves
    // checked as well.
    EXPECT_EQ(seen, c.solved);
    ASSERT_EQ(d.has_value(), c.drawn);
    if (!d) continue;
    EXPECT_EQ(d->title, "Length for growing prefixes of w");
    EXPECT_EQ(d->caption, "Length for the first 1, 2, ... letters of w; the last point is your full input (y = " +
                              std::to_string(std::string(c.text).size()) + ").");
    EXPECT_NE(d->body.find("your full input"), std::string::npos);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(TextPrefixRows, FlatLineGivesNoFigure) {
  const FigureClockHold hold;
  std::vector<std::string> seen;
  // Only the number of calls matters in this test, so an empty string is recorded in place of the
  // inputs.
  FigureSolve flat = [&seen](std::span<const GivenInput>) -> std::optional<std::vector<OutputEntry>> {
    seen.push_back("");
    return std::vector<OutputEntry>{output("y", "7")};
  };
  const std::vector<GivenInput> g = {given("w", "abcd")};
  FigureContext ctx;
  ctx.inputs = {declared("w", "text")};
  ctx.given = g;
  ctx.outputs = {output("y", "7")};
  ctx.group = {OutputRef::whole("y")};
  FigureBudget budget = budget_of(40);
  EXPECT_FALSE(text_prefix_figure_using(ctx, budget, flat));
  // The prefixes a, ab and abc were all solved: that the line is flat shows only once the values
  // are in.
  EXPECT_EQ(seen.size(), 3u);
}

TEST(TextPrefixRows, Grid) {
  const FigureClockHold hold;
  std::vector<std::string> seen;
  const std::vector<GivenInput> g = {given("w", "abcd"), given("v", "xyz")};
  FigureContext ctx;
  ctx.inputs = {declared("w", "text"), declared("v", "text")};
  ctx.given = g;
  // 34 is 4 + 10 * 3, the value letters() has for the full pair.
  ctx.outputs = {output("y", "34", "", "Score of the pair")};
  ctx.group = {OutputRef::whole("y")};
  FigureBudget budget = budget_of(400);
  auto d = text_prefix_figure_using(ctx, budget, letters(seen));
  ASSERT_TRUE(d);
  EXPECT_EQ(seen.size(), 11u);  // 4 by 3 cells, the last one the user's own
  EXPECT_EQ(seen.front(), "a|x");
  // The corner abcd|xyz is skipped as the user's own. Ending on abcd|xy shows that v runs fastest;
  // with w fastest the last solve would be abc|xyz.
  EXPECT_EQ(seen.back(), "abcd|xy");
  EXPECT_EQ(d->title, "Score of the pair for the prefixes of w and v");
  EXPECT_EQ(d->caption,
            "Each cell: score of the pair for the first letters of w (row, its last letters shown) and of v "
            "(column); the bottom-right cell is your full input.");
  EXPECT_TRUE(well_formed_svg(d->body));
}

}  // namespace
}  // namespace genotype_prefix_rows_test
}  // namespace qv::figures
