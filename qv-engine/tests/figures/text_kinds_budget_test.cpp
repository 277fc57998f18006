// The truth-table, genotype and text-prefix figures through the request's
// real figure budget and the engine's solve, on a model written here: what
// each solves and how many evaluations it spends, what a budget too small
// for a figure leaves out, and how a row that is rejected or runs past its
// work limit shows. Each test holds the figure clock: the counts it checks
// are the budget's, not the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kind_fixtures.h"
#include "native_fixture.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace text_kinds_budget_test {
namespace {

using namespace qv::figures::testing;

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"assign","name":"Assignment","primary":"y","native":true,
   "inputs":[{"symbol":"f","type":"text","meaning":"assignment"}],
   "outputs":[{"symbol":"y","meaning":"weighted count"}]},
  {"key":"logic","name":"Formula","primary":"ok","native":true,
   "inputs":[{"symbol":"f","type":"text","meaning":"formula"}],
   "outputs":[{"symbol":"ok","meaning":"satisfied"},{"symbol":"witness","meaning":"a satisfying assignment"}]},
  {"key":"cross","name":"Cross","primary":"p","native":true,
   "inputs":[{"symbol":"mother","type":"text","meaning":"genotype of the mother"},
             {"symbol":"father","type":"text","meaning":"genotype of the father"}],
   "outputs":[{"symbol":"p","meaning":"number of capitals"}]},
  {"key":"word","name":"Word","primary":"v","native":true,
   "inputs":[{"symbol":"w","type":"text","meaning":"word"}],
   "outputs":[{"symbol":"v","meaning":"vowel count"}]},
  {"key":"words","name":"Words","primary":"v","native":true,
   "inputs":[{"symbol":"w","type":"text","meaning":"word"},{"symbol":"u","type":"text","meaning":"other word"}],
   "outputs":[{"symbol":"v","meaning":"letter count"}]}
]})DOC";

// Texts the fixture rejects, and texts whose solve works past any limit.
struct Behaviour {
  std::vector<std::string> rejected;
  std::vector<std::string> slow;
};
thread_local Behaviour t_behaviour;
thread_local std::vector<std::string> t_seen;  // the texts solved, in order

bool listed(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// "1", "0", "true", "false", or "x and y" / "x or y" over those.
std::optional<bool> constant_formula(const std::string& text) {
  auto constant = [](std::string_view t) -> std::optional<bool> {
    if (t == "1" || t == "true") return true;
    if (t == "0" || t == "false") return false;
    return std::nullopt;
  };
  const size_t a = text.find(' ');
  if (a == std::string::npos) return constant(text);
  const size_t b = text.find(' ', a + 1);
  if (b == std::string::npos) return std::nullopt;
  const auto x = constant(std::string_view(text).substr(0, a));
  const auto y = constant(std::string_view(text).substr(b + 1));
  const std::string_view op = std::string_view(text).substr(a + 1, b - a - 1);
  if (!x || !y) return std::nullopt;
  if (op == "and") return *x && *y;
  if (op == "or") return *x || *y;
  return std::nullopt;
}

size_t count_of_chars(const std::string& s, bool (*pick)(char)) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), pick));
}

void dispatch(NativeResult& r, std::string_view key, const NativeInputs& in) {
  const Behaviour& b = t_behaviour;
  std::string seen;
  for (const char* name : {"f", "mother", "father", "w", "u"}) {
    const std::string t = arg_text(in, name);
    if (!t.empty()) seen += (seen.empty() ? "" : "|") + t;
  }
  t_seen.push_back(seen);
  if (listed(b.rejected, seen)) {
    r = NativeResult::failed("rejected");
    return;
  }
  if (listed(b.slow, seen) && !burn_work(10000000)) {
    r = NativeResult::failed("work limit");
    return;
  }
  if (key == "assign") {
    // Half a unit plus one for every entry set to 1.
    const std::string f = arg_text(in, "f");
    double ones = 0.5;
    for (size_t at = f.find('='); at != std::string::npos; at = f.find('=', at + 1)) {
      size_t v = at + 1;
      while (v < f.size() && f[v] == ' ') ++v;
      ones += v < f.size() && f[v] == '1';
    }
    r = NativeResult::done({{"y", number_json(ones)}}, 0);
  } else if (key == "logic") {
    const std::string f = arg_text(in, "f");
    if (const std::optional<bool> v = constant_formula(f)) {
      r = NativeResult::done({{"ok", Json::boolean(*v)}}, 0);
    } else {
      r = NativeResult::done({{"ok", Json::boolean(true)},
                              {"witness", Json::object({{"a", Json::boolean(true)}, {"b", Json::boolean(true)}})}},
                             0);
    }
  } else if (key == "cross") {
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    r = NativeResult::done(
        {{"p", number_json(static_cast<double>(count_of_chars(arg_text(in, "mother"), capital) +
                                               count_of_chars(arg_text(in, "father"), capital)))}},
        0);
  } else if (key == "word") {
    const auto vowel = [](char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; };
    r = NativeResult::done({{"v", number_json(static_cast<double>(count_of_chars(arg_text(in, "w"), vowel)))}}, 0);
  } else if (key == "words") {
    const double n = static_cast<double>(arg_text(in, "w").size() + 10 * arg_text(in, "u").size());
    r = NativeResult::done({{"v", number_json(n)}}, 0);
  }
}

const Model& model() {
  static const Model m = native_model(kDocument, dispatch);
  return m;
}

std::unique_ptr<Request> start(const char* key, std::vector<GivenInput> given, uint64_t budget,
                               Behaviour behaviour = {}) {
  t_behaviour = std::move(behaviour);
  auto r = request(model(), key, std::move(given), budget);
  t_seen.clear();
  return r;
}

TEST(FigureKindsThroughBudget, TruthTableOfAnAssignment) {
  const FigureClockHold hold;
  const std::string caption_head =
      "Weighted count for each of the 8 assignments of 0 and 1 to a, b, c, each computed with that assignment as f "
      "and your other inputs as entered; ";
  const std::string caption_tail = " give a nonzero value. Ringed row: your f (a=1, b=0, c=1) gives y = 2.5.";
  const struct {
    const char* name;
    uint64_t budget;
    Behaviour behaviour;
    const char* nonzero;  // nullptr: no figure
    size_t dashes;
  } cases[] = {
      {"one evaluation short of the 7 rows", 6, {}, nullptr, 0},
      {"every row but the user's solved", 7, {}, "8 of 8", 0},
      {"a rejected row is a dash", 7, {{"a=0, b=0, c=0"}, {}}, "7 of 8", 1},
      {"a row past its work limit is a dash", 7, {{}, {"a=1, b=1, c=1"}}, "7 of 8", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = start("assign", {text_input("f", "a=1, b=0, c=1")}, c.budget, c.behaviour);
    ASSERT_TRUE(r->ctx);
    const std::optional<FigureDraft> d = truth_table_figure(r->budget, *r->ctx);
    if (c.nonzero == nullptr) {
      EXPECT_FALSE(d.has_value());
      EXPECT_EQ(r->budget.evaluations, 0u);
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(r->budget.evaluations, 7u);  // the user's row comes from the answer
    ASSERT_EQ(t_seen.size(), 7u);
    EXPECT_EQ(t_seen.front(), "a=0, b=0, c=0");
    EXPECT_EQ(t_seen.back(), "a=1, b=1, c=1");
    EXPECT_FALSE(listed(t_seen, "a=1, b=0, c=1"));
    EXPECT_EQ(d->caption, caption_head + c.nonzero + caption_tail);
    EXPECT_EQ(count_of(d->body, ">-</text>"), c.dashes);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(FigureKindsThroughBudget, TruthTableOfAFormula) {
  const FigureClockHold hold;
  auto r = start("logic", {text_input("f", "a and b")}, 20);
  ASSERT_TRUE(r->ctx);
  const std::optional<FigureDraft> d = truth_table_figure(r->budget, *r->ctx);
  ASSERT_TRUE(d.has_value());
  // The constant 1, the column probe with 0, then the four rows.
  EXPECT_EQ(t_seen, (std::vector<std::string>{"1", "0", "0 and 0", "0 and 1", "1 and 0", "1 and 1"}));
  EXPECT_EQ(r->budget.evaluations, 6u);
  EXPECT_EQ(d->title, "Truth table of f over a, b");
  EXPECT_EQ(d->caption,
            "Every assignment of true (1) and false (0) to a, b (4 rows), each computed with the variables of f "
            "replaced by those values. Column f: the formula's value in that row; 1 of 4 rows make it true. Ringed: "
            "witness (a = 1, b = 1).");
  // Too small a budget for the rows and the probes: no figure, nothing spent.
  auto small = start("logic", {text_input("f", "a and b")}, 4);
  EXPECT_FALSE(truth_table_figure(small->budget, *small->ctx).has_value());
  EXPECT_EQ(small->budget.evaluations, 0u);
}

TEST(FigureKindsThroughBudget, GenotypeBarsAndHeatMap) {
  const FigureClockHold hold;
  auto r = start("cross", {text_input("mother", "AaBb"), text_input("father", "AaBb")}, 400);
  ASSERT_TRUE(r->ctx);
  const std::vector<FigureDraft> figs = genotype_figures(r->budget, *r->ctx);
  ASSERT_EQ(figs.size(), 2u);
  // The bars vary the father, the last genotype: 4 solves, his own Aa and
  // Bb from the answer; the heat map 8, its middle cell from the answer.
  EXPECT_EQ(r->budget.evaluations, 12u);
  ASSERT_EQ(t_seen.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(t_seen.begin(), t_seen.begin() + 4),
            (std::vector<std::string>{"AaBb|AABb", "AaBb|aaBb", "AaBb|AaBB", "AaBb|Aabb"}));
  EXPECT_FALSE(listed(t_seen, "AaBb|AaBb"));
  EXPECT_EQ(figs[0].caption,
            "Each bar: number of capitals with one gene of father changed to the genotype under it, every other gene "
            "and input as you entered them. Highlighted: your father = AaBb, which gives p = 4.");
  EXPECT_EQ(figs[1].caption,
            "Each cell: number of capitals with the first gene of mother (row) and of father (column) as labelled, "
            "every other gene and input as you entered them (your mother = AaBb, father = AaBb; p = 4).");
  for (const FigureDraft& d : figs) EXPECT_TRUE(well_formed_svg(d.body));
}

// The bars need twice the genes in evaluations, the heat map 8, each judged
// by what remains when its turn comes.
TEST(FigureKindsThroughBudget, GenotypeFiguresWithinASmallBudget) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    const char* genotype;
    uint64_t budget;
    std::vector<std::string> titles;  // the start of each title
    uint64_t evaluations;
  } cases[] = {
      {"after the bars fewer than 8 remain", "AaBb", 11, {"Number of capitals for each genotype"}, 4},
      {"too few for the bars of 5 genes, enough for the map", "AaBbCcDdEe", 9,
       {"Number of capitals for every genotype of the first gene"}, 8},
      {"too few for either", "AaBbCcDdEe", 7, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = start("cross", {text_input("mother", c.genotype), text_input("father", c.genotype)}, c.budget);
    ASSERT_TRUE(r->ctx);
    const std::vector<FigureDraft> figs = genotype_figures(r->budget, *r->ctx);
    ASSERT_EQ(figs.size(), c.titles.size());
    for (size_t i = 0; i < figs.size(); ++i) EXPECT_EQ(figs[i].title.rfind(c.titles[i], 0), 0u) << figs[i].title;
    EXPECT_EQ(r->budget.evaluations, c.evaluations);
  }
}

TEST(FigureKindsThroughBudget, TextPrefixLineAndGrid) {
  const FigureClockHold hold;
  // One text: its prefixes along a line, the full text from the answer.
  auto line = start("word", {text_input("w", "banana")}, 400);
  ASSERT_TRUE(line->ctx);
  std::optional<FigureDraft> d = text_prefix_figure(*line->ctx, line->budget);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(t_seen, (std::vector<std::string>{"b", "ba", "ban", "bana", "banan"}));
  EXPECT_EQ(line->budget.evaluations, 5u);
  EXPECT_EQ(d->caption, "Vowel count for the first 1, 2, ... letters of w; the last point is your full input (v = 3).");
  EXPECT_TRUE(well_formed_svg(d->body));

  // Three evaluations left: the prefixes 1, 3 and 6, the last one the user's.
  auto short_line = start("word", {text_input("w", "banana")}, 3);
  EXPECT_TRUE(text_prefix_figure(*short_line->ctx, short_line->budget).has_value());
  EXPECT_EQ(t_seen, (std::vector<std::string>{"b", "ban"}));

  // Two texts: a grid over both, 4 by 3 less the user's cell; with 8
  // evaluations left (a side of 2) no figure at all.
  auto grid = start("words", {text_input("w", "abcd"), text_input("u", "xyz")}, 400);
  d = text_prefix_figure(*grid->ctx, grid->budget);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(grid->budget.evaluations, 11u);
  EXPECT_EQ(d->title, "Letter count for the prefixes of w and u");
  auto tight = start("words", {text_input("w", "abcd"), text_input("u", "xyz")}, 8);
  EXPECT_FALSE(text_prefix_figure(*tight->ctx, tight->budget).has_value());
  EXPECT_EQ(tight->budget.evaluations, 0u);
}

}  // namespace
}  // namespace text_kinds_budget_test
}  // namespace qv::figures
