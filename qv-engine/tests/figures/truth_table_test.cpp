// Truth tables and Karnaugh maps: sizes, cells, rings and the Gray-code
// order; the rewriting of assignment texts; when the figure gives up (the
// figure clock held, so that it gives up for the reason named).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "figures/boolean_formula.h"
#include "figures/truth_table.h"
#include "figures/truth_table_figure.h"
#include "kind_fixtures.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace truth_table_test {
namespace {

using namespace qv::figures::testing;

// Checks the drawing functions by searching their SVG text for exact coordinates, classes and
// labels, then the text helpers and the conditions under which the figure is withheld. Tables and
// Karnaugh maps are drawn straight from hand-made values, so no solving is involved there. The
// assignment tests parse a text into entries and pass both to the rewriting step, which needs the
// same text the entries came from. The last tests build a FigureContext and look at what the
// figure reads from it.
TEST(TruthTableBody, Sizes) {
  // The separator stands after the variable columns, at x0 + variables * w: 188 + 1 * 72 and 40 +
  // 4 * 55 both give 260. Its length covers the header and the rows: 3 * 24 = 72 takes it from 148
  // to 220, and 17 * 300/17 takes it from 34 to 334.
  const struct {
    const char* name;
    std::vector<std::string> vars;
    std::size_t columns;
    const char* expect;
  } cases[] = {
      // h = 24, y0 = 148, w = 72, x0 = 188, fs = 14: the separator at x 260.
      {"one variable", {"a"}, 1, "<line class=\"qvp-g\" x1=\"260.0\" y1=\"148.0\" x2=\"260.0\" y2=\"220.0\"/>"},
      {"one variable header", {"a"}, 1, "<text class=\"qvp-bt\" x=\"224.0\" y=\"165.3\" text-anchor=\"middle\" font-size=\"14\">a</text>"},
      // h = 300/17, y0 = 34, w = 55, x0 = 40, font size 13.
      {"four and four", {"a", "b", "c", "d"}, 4, "x1=\"260.0\" y1=\"34.0\" x2=\"260.0\" y2=\"334.0\""},
      {"four and four font", {"a", "b", "c", "d"}, 4, "font-size=\"13\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TruthColumn> cols;
    // Two values fill the table of one variable. With four variables there are 16 rows, and the
    // values run out after the second.
    for (std::size_t k = 0; k < c.columns; ++k) cols.push_back(TruthColumn{"v" + std::to_string(k), {1.0, 0.0}});
    const std::string body = truth_table_body(c.vars, cols, std::nullopt, "");
    EXPECT_NE(body.find(c.expect), std::string::npos) << body;
    EXPECT_TRUE(well_formed_svg(body));
  }
}

// Columns may be shorter than the table or empty. A missing value must be drawn as a dash and not
// read past the end of the vector.
TEST(TruthTableBody, CellsDashesRingAndLabels) {
  const std::vector<std::string> vars = {"a", "b", "c", "d"};
  const std::vector<TruthColumn> cols = {
      TruthColumn{"a_long_formula_name", {-0.0, 0.5}},  // shorter than 16 rows: dashes follow
      TruthColumn{"y", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      TruthColumn{"z", {}},
      TruthColumn{"w", {}},
  };
  std::string body = truth_table_body(vars, cols, std::nullopt, "");
  EXPECT_NE(body.find(">a_lon...</text>"), std::string::npos);  // cut to 8 characters at w = 55
  // Negative zero takes the fill of a zero while its text keeps the sign.
  EXPECT_NE(body.find("<rect class=\"qvp-b4\""), std::string::npos);  // -0 is a zero
  EXPECT_NE(body.find(">-0</text>"), std::string::npos);
  EXPECT_NE(body.find(">0.5</text>"), std::string::npos);
  // The first column lacks 14 of its 16 values, y lacks none, and z and w lack all 16.
  EXPECT_EQ(count_of(body, ">-</text>"), 14u + 16u + 16u);
  EXPECT_EQ(body.find("qvp-k"), std::string::npos);  // no ring
  EXPECT_EQ(body.find("qvp-mt"), std::string::npos);  // no note
  EXPECT_TRUE(well_formed_svg(body));

  // The same table with a ring and a note, both of which the first drawing had to leave out.
  body = truth_table_body(vars, cols, 3, "y = 1");
  EXPECT_EQ(count_of(body, "<rect class=\"qvp-k\""), 1u);
  EXPECT_NE(body.find("<text class=\"qvp-mt\" x=\"96\" y=\"20\">y = 1</text>"), std::string::npos);
  EXPECT_TRUE(well_formed_svg(body));
}

TEST(KarnaughMap, GrayOrderAndSizes) {
  const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
  // Five variables need 2^5 = 32 cells, indexed by the assignment read as a binary number with a
  // as the highest bit. Cells start without a value.
  std::vector<std::optional<double>> cells(32);
  // The top bits 00 give the row and the low bits 101 the column. The Gray order 000, 001, 011,
  // 010, 110, 111, 101, 100 puts 101 at position 6, so x = 120 + 6 * 47.5 = 405.
  cells[5] = 1;  // bits 00101: grid row 0, grid column 6 (header 101)
  std::string body = karnaugh_map_body(five, cells, 5, "");
  // o = 47.5, u = 120: column 6 starts at 405.
  EXPECT_NE(body.find("<rect class=\"qvp-b\" x=\"405.0\" y=\"74.0\" width=\"45.5\" height=\"45.5\"/>"),
            std::string::npos)
      << body;
  // The ring stands 2 outside the cell on each side: 405 - 2 = 403 and 45.5 + 4 = 49.5.
  EXPECT_NE(body.find("<rect class=\"qvp-k\" x=\"403.0\" y=\"72.0\" width=\"49.5\" height=\"49.5\"/>"),
            std::string::npos);
  EXPECT_NE(body.find(">c d e</text>"), std::string::npos);
  EXPECT_NE(body.find("text-anchor=\"end\">a b</text>"), std::string::npos);
  // The 31 cells without a value have a class of their own, so an unknown cell is not drawn like a
  // 0 or a 1.
  EXPECT_EQ(count_of(body, "<rect class=\"qvp-f\""), 31u);
  std::string headers;
  for (const char* h : {"000", "001", "011", "010", "110", "111", "101", "100"}) headers += std::string(">") + h + "</text>";
  std::string got;
  // Collects header texts in drawing order, so the comparison below fails if the columns are right
  // but in the wrong order. The slice runs from the closing '>' of the tag to the end of
  // "</text>".
  for (std::size_t i = body.find("qvp-lt"); i != std::string::npos; i = body.find("qvp-lt", i + 1)) {
    const std::size_t a = body.find('>', i), b = body.find("</text>", a);
    const std::string t = body.substr(a, b - a + 7);
    // One '>' plus three digits plus the seven characters of "</text>" make 11.
    if (t.size() == 11) got += t;  // the three-digit column headers
  }
  EXPECT_EQ(got, headers);
  EXPECT_TRUE(well_formed_svg(body));

  const std::vector<std::string> six = {"a", "b", "c", "d", "e", "f"};
  // Six variables give 64 cells in the tightest grid tested. A cell is 2 narrower than its step,
  // so a step of 30 leaves a width of 28.
  body = karnaugh_map_body(six, std::vector<std::optional<double>>(64, 0.0), std::nullopt, "");
  EXPECT_NE(body.find("x=\"190.0\" y=\"74.0\" width=\"28.0\""), std::string::npos);  // o = 30, u = 190
  EXPECT_NE(body.find("font-size=\"12\""), std::string::npos);
  EXPECT_TRUE(well_formed_svg(body));
}

TEST(TruthTableBody, BinaryDigits) {
  // The second argument is the number of digits wanted, with the highest bit first.
  EXPECT_EQ(binary_digits(5, 3), "101");
  EXPECT_EQ(binary_digits(2, 2), "10");
  EXPECT_EQ(binary_digits(0, 0), "");
}

// The replacement word keeps the user's style: upper case, capitalised, single letter or digit. A
// mixed spelling such as "tRUE" has no style to keep and falls back to lower case.
TEST(TruthTableFigure, TruthWords) {
  const struct {
    const char* user;
    int bit;
    const char* want;
  } cases[] = {
      {"TRUE", 0, "FALSE"}, {"True", 0, "False"}, {"T", 0, "F"},   {"tRUE", 0, "false"},
      {"1", 0, "0"},        {"0", 1, "1"},        {"f", 1, "t"},   {"false", 1, "true"},
      {"F", 1, "T"},        {"FALSE", 1, "TRUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(truth_word(c.user, c.bit), c.want);
  }
}

TEST(TruthTableFigure, RewriteAssignment) {
  const std::string text = "a : TRUE; b=0;";
  auto entries = assignment_variables(text);
  ASSERT_TRUE(entries);
  // FALSE is one character longer than TRUE, so the place of b's value moves during the rewrite
  // although its entry holds the old offset. Spacing, the colon and the closing semicolon must
  // survive.
  EXPECT_EQ(rewrite_assignment(text, *entries, {0, 1}), "a : FALSE; b=1;");
  // Writing back the user's own bits must reproduce the text exactly, with the upper-case word
  // kept.
  EXPECT_EQ(rewrite_assignment(text, *entries, {1, 0}), text);
}

Model empty_model() { return Model{}; }

TEST(TruthTableFigure, GivesUp) {
  const FigureClockHold hold;
  static const Model model = empty_model();
  const struct {
    const char* name;
    std::vector<OutputEntry> outputs;
    const char* input;
    uint64_t budget;
  } cases[] = {
      {"no outputs", {}, "a=1, b=0", 400},
      {"no number or boolean output", {output("s", "\"x\"")}, "a=1, b=0", 400},
      {"assignment of three with 6 evaluations", {output("y", "0.5")}, "a=1, b=0, c=1", 6},
      {"every solve fails", {output("y", "0.5")}, "a=1, b=0, c=1", 400},
      {"formula mode needs a boolean", {output("y", "0.5")}, "a and b", 400},
      {"seven variables", {output("y", "true")}, "a and b and c and d and e and f and g", 400},
      {"no formula", {output("y", "true")}, "hello", 400},
      {"no constant accepted", {output("y", "true")}, "a or b", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GivenInput> g = {given("f", c.input)};
    FigureContext ctx;
    ctx.outputs = c.outputs;
    ctx.primary = "y";
    ctx.inputs = {declared("f", "text")};
    ctx.given = g;
    FigureBudget budget = make_figure_budget(model, "absent_key", std::nullopt, c.budget, std::nullopt);
    set_cached_base(budget, 2000);
    EXPECT_FALSE(truth_table_figure(budget, ctx));
  }
}

TEST(TruthTableFigure, TextInputsAndShownValue) {
  // The declared kind decides and not the form of the value: n is given as text but declared
  // integer and is dropped, while t is given as a number but declared text and is kept as "2.5".
  const std::vector<GivenInput> g = {given("f", "a and b"), given("n", "3"), GivenInput{"t", InputValue::number(2.5)}};
  FigureContext ctx;
  ctx.inputs = {declared("f", "text"), declared("n", "integer"), declared("t", "text")};
  ctx.given = g;
  auto texts = text_inputs(ctx);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].name, "f");
  EXPECT_EQ(texts[1].text, "2.5");
  const std::vector<OutputEntry> outs = {output("b", "false"), output("x", "1e400"), output("y", "0.5")};
  EXPECT_EQ(shown_value(outs, "b"), 0.0);
  // 1e400 is beyond the range of a double, so the output counts as having no value to show. A name
  // that is absent, such as z, gives the same answer.
  EXPECT_FALSE(shown_value(outs, "x"));
  EXPECT_EQ(shown_value(outs, "y"), 0.5);
  EXPECT_FALSE(shown_value(outs, "z"));
}

}  // namespace
}  // namespace truth_table_test
}  // namespace qv::figures
