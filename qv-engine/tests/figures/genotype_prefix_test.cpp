// Genotype inputs and the genotype figures' conditions; text-prefix
// candidates, lengths and labels. The tests that draw hold the figure
// clock, so that a figure left out is left out for the reason named.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "figures/genotype.h"
#include "figures/text_prefix.h"
#include "kind_fixtures.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace genotype_prefix_test {
namespace {

using namespace qv::figures::testing;

TEST(Genotype, ReadingGenotypes) {
  const struct {
    // The texts mark out the rule: surrounding white space is dropped, then the rest must be pairs
    // of one ASCII letter in either case, 16 characters at most. An odd count, a digit, two
    // different letters or an empty text is refused, and so is the accented pair, although it is
    // one letter in both cases.
    const char* text;
    const char* stored;  // nullptr: no genotype
  } cases[] = {
      {"AaBb", "AaBb"},
      {"  aA \t", "aA"},
      {"AaB", nullptr},
      {"AaBbCcDdEeFfGgHhIi", nullptr},  // 18 characters
      {"AaBbCcDdEeFfGgHh", "AaBbCcDdEeFfGgHh"},
      {"A1", nullptr},
      {"\xC3\x89\xC3\xA9", nullptr},
      {"Ab", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto g = read_genotype("m", c.text);
    // After this check a value in g means that stored is not null, so the comparison below never
    // builds a string from a null pointer.
    ASSERT_EQ(g.has_value(), c.stored != nullptr);
    if (g) {
      EXPECT_EQ(g->text, c.stored);
    }
  }
}

TEST(Genotype, GenesAndGenotypes) {
  const struct {
    const char* gene;
    // The order is fixed: both capital, mixed, both small. A mixed gene keeps the user's own
    // spelling, so aA stays aA; when the user has BB or bb the mixed one is written capital first.
    std::vector<std::string> three;
  } cases[] = {
      {"Aa", {"AA", "Aa", "aa"}},
      {"aA", {"AA", "aA", "aa"}},
      {"bb", {"BB", "Bb", "bb"}},
      {"BB", {"BB", "Bb", "bb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(gene_genotypes(c.gene), c.three);
  }
  auto g = read_genotype("m", "AaBb");
  ASSERT_TRUE(g);
  EXPECT_EQ(gene_letters(*g), "ab");
  // Genes are counted from 0, so index 1 of AaBb is Bb, and replacing it gives Aabb.
  EXPECT_EQ(genotype_with_gene(g->genes, 1, "bb"), "Aabb");
  // The letters come in the order written, not sorted. That is why AaBb and BbAa count as having
  // different gene letters in the test below.
  EXPECT_EQ(gene_letters(*read_genotype("f", "BbAa")), "ba");
}

TEST(Genotype, NoFigures) {
  const FigureClockHold hold;
  static const Model model{};
  const struct {
    const char* name;
    std::vector<GivenInput> given;
    // False leaves the context's group empty, so there is no number to chart although both
    // genotypes are readable.
    bool group;
  } cases[] = {
      {"a single genotype", {given("mother", "AaBb")}, true},
      {"different gene letters", {given("mother", "AaBb"), given("father", "BbAa")}, true},
      {"different gene counts", {given("mother", "Aa"), given("father", "AaBb")}, true},
      {"no numeric group", {given("mother", "AaBb"), given("father", "AaBb")}, false},
      // One gene: only the user's own bar and cell have a value.
      {"every solve fails", {given("mother", "Aa"), given("father", "aA")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    // Both inputs are declared in every case; in the first one father is declared but has no given
    // value.
    ctx.inputs = {declared("mother", "text"), declared("father", "text")};
    ctx.given = c.given;
    ctx.outputs = {output("p", "0.25")};
    if (c.group) ctx.group = {OutputRef::whole("p")};
    // The model is empty, so there is nothing under this key to solve with and every solve fails.
    // The 400 evaluations are there so that a short budget is not what keeps the figures away.
    FigureBudget budget = make_figure_budget(model, "absent_key", std::nullopt, 400, std::nullopt);
    set_cached_base(budget, 2000);
    EXPECT_TRUE(genotype_figures(budget, ctx).empty());
  }
}

TEST(Genotype, UserBarsAloneMakeABarChart) {
  const FigureClockHold hold;
  // Two genes: the two highlighted bars carry the user's own value even
  // when every other solve fails.
  static const Model model{};
  // The father's text has spaces around it, and the caption below must show it trimmed, as AaBb.
  const std::vector<GivenInput> g = {given("mother", "AaBb"), given("father", " AaBb ")};
  FigureContext ctx;
  ctx.inputs = {declared("mother", "text"), declared("father", "text")};
  ctx.given = g;
  ctx.outputs = {output("p", "[0.5, 0.25]", "", "probability of the trait")};
  // Items count from 0 while the wording counts from 1: item 1 of [0.5, 0.25] is 0.25, called
  // "entry 2" in the title and p[1] in the caption.
  ctx.group = {OutputRef::item("p", 1)};
  FigureBudget budget = make_figure_budget(model, "absent_key", std::nullopt, 400, std::nullopt);
  set_cached_base(budget, 2000);
  auto figs = genotype_figures(budget, ctx);
  // Of the six bars, Aa and Bb have a value, and that is enough for the chart. The heat map has
  // just the user's own cell and is left out.
  ASSERT_EQ(figs.size(), 1u);
  EXPECT_EQ(figs[0].title, "Probability of the trait, entry 2 for each genotype of each gene of father");
  EXPECT_EQ(figs[0].caption,
            "Each bar: probability of the trait, entry 2 with one gene of father changed to the genotype under it, every "
            "other gene and input as you entered them. Highlighted: your father = AaBb, which gives p[1] = 0.25.");
  // All six genotypes are labelled, also the four whose solve failed.
  for (const char* l : {">AA<", ">Aa<", ">aa<", ">BB<", ">Bb<", ">bb<"}) {
    EXPECT_NE(figs[0].body.find(l), std::string::npos) << l;
  }
  EXPECT_TRUE(well_formed_svg(figs[0].body));

  // With 4 evaluations left and three genes, no bar chart; the heat map
  // needs 8.
  const std::vector<GivenInput> g3 = {given("mother", "AaBbCc"), given("father", "AaBbCc")};
  // The outputs and the group stay as set above; only the genotypes change. Three genes make nine
  // bars, three of them the user's own, so six solves would be needed and 4 are at hand.
  ctx.given = g3;
  FigureBudget small = make_figure_budget(model, "absent_key", std::nullopt, 4, std::nullopt);
  set_cached_base(small, 2000);
  EXPECT_TRUE(genotype_figures(small, ctx).empty());
  // The evaluations are used up even though no figure comes out. A caller cannot count on having
  // them left for another figure.
  EXPECT_EQ(small.evaluations, 0u);
}

TEST(TextPrefix, Candidates) {
  const struct {
    const char* text;
    const char* type;
    // A text is kept when it is declared as text, has at least three characters and holds only
    // letters and spaces. Letters outside ASCII pass; a hyphen, a digit or a tab rules the text
    // out.
    bool kept;
  } cases[] = {
      {"hello world", "text", true},  {"hello-world", "text", false}, {"abc1", "text", false},
      {"hi", "text", false},          {"\xC3\xA9lan", "text", true},  {"hello", "choice", false},
      {"tab\there", "text", false},   {"abc", "text", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<GivenInput> g = {given("w", c.text)};
    FigureContext ctx;
    ctx.inputs = {declared("w", c.type)};
    ctx.given = g;
    EXPECT_EQ(text_prefix_candidates(ctx, 2).size(), c.kept ? 1u : 0u);
  }
  const std::vector<GivenInput> g = {given("a", "one"), given("b", "two"), given("c", "six")};
  FigureContext ctx;
  ctx.inputs = {declared("a", "text"), declared("b", "text"), declared("c", "text")};
  ctx.given = g;
  auto two = text_prefix_candidates(ctx, 2);
  // The second argument is a cap: all three inputs qualify, and the first two are taken in the
  // order given.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].name, "b");
}

TEST(TextPrefix, Lengths) {
  const struct {
    uint64_t length, k;
    // The lengths are spread evenly from 1 to the full length and rounded down. For length 10 and
    // k = 7 the step is 9 / 6 = 1.5, so 1, 2.5, 4, 5.5, 7, 8.5, 10 become 1, 2, 4, 5, 7, 8, 10.
    // With k of 0 or 1 only the full length is left, and an empty text has no lengths.
    std::vector<uint64_t> want;
  } cases[] = {
      {5, 40, {1, 2, 3, 4, 5}},
      {100, 10, {1, 12, 23, 34, 45, 56, 67, 78, 89, 100}},
      {10, 7, {1, 2, 4, 5, 7, 8, 10}},
      {12, 1, {12}},
      {12, 0, {12}},
      {11, 3, {1, 6, 11}},
      {0, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(prefix_lengths(c.length, c.k), c.want);
  }
  // A huge length never gives more than 400 lengths.
  EXPECT_EQ(prefix_lengths(UINT64_MAX, UINT64_MAX).size(), 400u);
  // The last length must be exact even here, where a product such as 399 * (length - 1) would wrap
  // around in 64 bits.
  EXPECT_EQ(prefix_lengths(UINT64_MAX, UINT64_MAX).back(), UINT64_MAX);
}

TEST(TextPrefix, Labels) {
  EXPECT_EQ(prefix_labels({2}, "ab"), std::vector<std::string>{"ab"});
  // Eight letters are too long for a label, so abcdefgh becomes two dots and its last four
  // letters. Neighbouring prefixes differ at their end, so the end is what is kept.
  EXPECT_EQ(prefix_labels({1, 8}, "abcdefghij"), (std::vector<std::string>{"a", "..efgh"}));
  // Lengths count characters, not bytes: the first two characters here take up three bytes.
  EXPECT_EQ(prefix_labels({2}, "\xC3\xA9l\xC3\xA0"), std::vector<std::string>{"\xC3\xA9l"});
}

TEST(TextPrefix, NoFigure) {
  const FigureClockHold hold;
  static const Model model{};
  const struct {
    const char* name;
    std::vector<GivenInput> given;
    uint64_t budget;
  } cases[] = {
      {"two candidates with 8 evaluations", {given("a", "abcd"), given("b", "xyz")}, 8},
      {"three letters whose solves fail", {given("a", "abc")}, 40},
      {"no candidate", {given("a", "12")}, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    ctx.inputs = {declared("a", "text"), declared("b", "text")};
    ctx.given = c.given;
    ctx.outputs = {output("y", "2")};
    ctx.group = {OutputRef::whole("y")};
    FigureBudget budget = make_figure_budget(model, "absent_key", std::nullopt, c.budget, std::nullopt);
    set_cached_base(budget, 2000);
    // Read after the set-up, so that only what the figure call itself spends can show up as a
    // difference.
    const uint64_t before = budget.evaluations;
    EXPECT_FALSE(text_prefix_figure(ctx, budget));
    // The value 8 picks out the two-candidate case; a new case with the same budget would be
    // checked here too. The same two texts take 11 solves in the grid test, more than the 8 on
    // offer.
    if (c.budget == 8) {
      EXPECT_EQ(budget.evaluations, before);  // nothing was solved
    }
  }
}

}  // namespace
}  // namespace genotype_prefix_test
}  // namespace qv::figures
