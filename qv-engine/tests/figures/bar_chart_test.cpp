// The bar chart and heat map bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/text_width.h"
#include "support/figure_text.h"

namespace qv::figures {
namespace bar_chart_test {
namespace {

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::string bars(std::vector<std::string> cats, std::vector<BarSeries> series, std::vector<uint64_t> hl = {}) {
  std::string body;
  bar_chart(body, cats, series, hl, "", "", "");
  return body;
}

TEST(BarChart, Layout) {
  const std::string b = bars({"a", "b"}, {{"", {3.0, 5.0}}});
  EXPECT_NE(b.find("x=\"168.0\""), std::string::npos) << b;
  EXPECT_NE(b.find("x=\"372.0\""), std::string::npos);
  EXPECT_NE(b.find("width=\"59.0\""), std::string::npos);
  EXPECT_NE(b.find("x=\"198.0\" y=\"") , std::string::npos);
  EXPECT_NE(b.find(">3</text>"), std::string::npos);
  EXPECT_NE(b.find(">5</text>"), std::string::npos);
}

TEST(BarChart, EdgeCases) {
  struct Case {
    std::vector<std::string> cats;
    std::vector<BarSeries> series;
    std::vector<uint64_t> hl;
    std::string must;
    size_t bars;
    size_t value_labels;
  };
  std::vector<std::string> thirty(30, "category");
  std::vector<std::optional<double>> thirty_v(30, 1.0);
  std::vector<std::string> six(6, "c");
  std::vector<std::optional<double>> six_v(6, 2.0);
  const std::vector<Case> cases = {
      {{"a", "b"}, {{"", {0.0, 0.0}}}, {}, "height=\"0.5\"", 2, 2},
      {{"a", "b"}, {{"", {1.0, 20000.0}}}, {}, "height=\"", 2, 2},
      {{"a", "b"}, {{"", {-2.0, 4.0}}}, {}, "", 2, 2},
      // Cut to six characters, then to the label's share of the row (three
      // slots of 13.6) so that neighbouring labels stand apart.
      {thirty, {{"", thirty_v}}, {}, ">cat\u2026</text>", 30, 0},
      {six, {{"x", six_v}, {"y", six_v}, {"z", six_v}}, {}, "qvp-b3", 21, 0},  // 18 bars, 3 swatches
      {{"a", "b", "c"}, {{"", {1.0, 2.0, 3.0}}}, {1}, "class=\"qvp-b4\"", 3, 3},
      {{"a", "b"}, {{"", {1.0, std::nullopt}}}, {}, "", 1, 1},
  };
  for (const auto& c : cases) {
    const std::string b = bars(c.cats, c.series, c.hl);
    EXPECT_EQ(count(b, "<rect class=\"qvp-b"), c.bars) << b;
    EXPECT_EQ(count(b, "qvp-bt"), c.value_labels) << b;
    EXPECT_NE(b.find(c.must), std::string::npos) << b;
    EXPECT_EQ(b.find("nan"), std::string::npos);
    EXPECT_EQ(b.find("inf"), std::string::npos);
  }
  // 30 categories: a label at every third category.
  EXPECT_EQ(count(bars(thirty, {{"", thirty_v}}), "y=\"298\""), 10u);
  EXPECT_TRUE(bars({}, {{"", {1.0}}}).empty());
  EXPECT_TRUE(bars({"a"}, {{"", {std::nullopt}}}).empty());
}

// The figure rules a bar chart keeps, one failure each.
void expect_rules(const std::string& body, const std::string& what) {
  for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << what << ": " << p;
  for (const std::string& p : figure_text::bar_value_label_problems(body)) ADD_FAILURE() << what << ": " << p;
  for (const std::string& p : figure_text::bar_height_problems(body)) ADD_FAILURE() << what << ": " << p;
}

TEST(BarChart, ValueLabelsStandApartInsideThePictureAndClearOfBars) {
  std::vector<std::string> sixteen(16, "c");
  std::vector<std::optional<double>> same(16, 0.1234), rising, alternating;
  for (int i = 0; i < 16; ++i) rising.push_back(0.1 + 0.01 * i);
  for (int i = 0; i < 8; ++i) alternating.push_back(i % 2 ? 0.1112 : 0.1097);
  struct Case {
    const char* what;
    std::vector<std::string> cats;
    std::vector<BarSeries> series;
    size_t labels;  // how many find a place
  } cases[] = {
      {"two series with a tall neighbour", {"1", "2", "3"},
       {{"b", {0.09763, 0.1953, 0.09763}}, {"a", {1.0, -0.9428, 0.3333}}}, 6},
      // Labels twice as wide as a slot: on the first line and the second
      // over their own bars, the others left out.
      {"nearly equal neighbours", {"1", "2", "3", "4", "5", "6", "7", "8"},
       {{"b", alternating}, {"a", std::vector<std::optional<double>>(alternating.rbegin(), alternating.rend())}}, 10},
      {"logarithmic axis", {"a", "b"}, {{"", {1.0, 20000.0}}}, 2},
      {"bars hanging below zero", {"a", "b", "c"}, {{"", {-2.0, -2.2, 4.0}}}, 3},
      {"sixteen equal bars", sixteen, {{"", same}}, 6},
      {"sixteen rising bars", sixteen, {{"", rising}}, 10},
  };
  for (const Case& c : cases) {
    const std::string b = bars(c.cats, c.series);
    expect_rules(b, c.what);
    size_t labels = 0;
    for (const figure_text::DrawnText& t : figure_text::drawn_texts(b)) {
      if (t.cls != "qvp-bt") continue;
      ++labels;
      // Inside the plot's height; the margin beside the plot gives room at
      // its sides.
      EXPECT_GE(t.box.y0, 44) << c.what << ": " << t.text;
      EXPECT_LE(t.box.y1, 278) << c.what << ": " << t.text;
      EXPECT_GE(t.box.x0, kTextEdge) << c.what << ": " << t.text;
      EXPECT_LE(t.box.x1, 520 - kTextEdge) << c.what << ": " << t.text;
    }
    EXPECT_EQ(labels, c.labels) << c.what << "\n" << b;
  }
  // Room for the label of the tallest bar: with the usual margin of 6% the
  // bar would reach 56.5 and its label over the plot's top; the axis grows
  // until the bar stops at 44 + 4 + 13 x 0.76 + 1.
  const std::string b = bars({"a", "b"}, {{"", {3.0, 5.0}}});
  EXPECT_NE(b.find("<rect class=\"qvp-b\" x=\"372.0\" y=\"58.9\""), std::string::npos) << b;
  EXPECT_NE(b.find("<text class=\"qvp-bt\" x=\"402.0\" y=\"54.9\" text-anchor=\"middle\">5</text>"),
            std::string::npos)
      << b;
}

// Sixteen bars whose value labels are about twice as wide as a bar's slot:
// the envelope of a 16-sample signal, and the magnitudes of the DFT of a
// raised cosine typed to four decimals (8 and 4 among rounding residues and
// zeros). Each label written stands centred over its own bar, within two
// lines of its end, with two digits where three find no such place; a
// label with none clear of the others and of the bars is left out rather
// than moved over a neighbour or lines above its bar, unless it is the
// first bar's, the last bar's or the tallest's.
TEST(BarChart, ValueLabelsStandOverTheirOwnBars) {
  struct Case {
    const char* what;
    std::vector<std::optional<double>> values;
    std::vector<std::string> labels;  // those written, left to right
  };
  const Case cases[] = {
      {"envelope",
       {1.357, 0.826, 0.3057, 0.4849, 0.6418, 1.483, 1.805, 0.8408, 0.7928, 1.183, 0.1445, 1.332, 1.767, 1.289, 1.73,
        1.953},
       {"1.357", "0.83", "0.4849", "1.5", "1.805", "0.84", "1.183", "1.3", "1.767", "1.3", "1.7", "1.953"}},
      {"DFT magnitudes",
       {8, 3.999921, 0, 3.854e-05, 0, 0.0002251, 0, 0.0003426, 0, 0.0003426, 0, 0.0002251, 0, 3.854e-05, 0,
        3.999921},
       {"8", "4", "0", "3.854e-05", "0", "0", "0.0003426", "0", "0", "0.0002251", "0", "0", "4"}},
  };
  std::vector<std::string> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back(std::to_string(i));
  for (const Case& c : cases) {
    std::string b;
    bar_chart(b, entries, std::vector<BarSeries>{{"", c.values}}, {}, "Entry", "Value", "");
    expect_rules(b, c.what);
    std::vector<std::string> written;
    for (const figure_text::BarValueLabel& l : figure_text::bar_value_labels(b)) written.push_back(l.text.text);
    EXPECT_EQ(written, c.labels) << c.what << "\n" << b;
    EXPECT_EQ(count(b, "qvp-bt"), c.labels.size()) << c.what;
  }
}

// The first bar, the last and the tallest carry their values, centred over
// them, where the room next to them is short: a label wider than its slot
// at the plot's edge reaches into the margin beside the plot; beside a
// taller neighbour it stands on the second line, or takes fewer digits, or
// is written upright over its bar; a y tick label in its way gives way to
// it. The bars keep the plot's height.
TEST(BarChart, TheFirstTheLastAndTheTallestBarCarryTheirValues) {
  struct Label {
    size_t bar;  // left to right
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<std::string> cats;
    std::vector<BarSeries> series;
    std::vector<Label> labels;         // among those written
    std::vector<std::string> y_ticks;  // the y tick labels written
  };
  std::vector<std::string> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back(std::to_string(i));
  const std::vector<std::string> twelve(entries.begin(), entries.begin() + 12);
  const Case cases[] = {
      // The magnitudes of the DFT of two impulses, the peak the first bin.
      {"the peak at the plot's left edge, the last bar short beside a tall one",
       twelve,
       {{"", {72490, 34056, 64451, 55376, 44303, 70452, 29534, 70452, 44303, 55376, 64451, 34056}}},
       {{0, "7.249e+04"}, {10, "6.445e+04"}, {11, "3.406e+04"}},
       {"0", "2e+04", "4e+04", "6e+04"}},
      // A second-order filter's b and a.
      {"a small first bar beside a tall one",
       {"1", "2", "3"},
       {{"b", {0.09763, 0.1953, 0.09763}}, {"a", {1.0, -0.9428, 0.3333}}},
       {{0, "0.0976"}, {1, "1"}, {5, "0.3333"}},
       {"-1", "-0.5", "0", "0.5", "1"}},
      {"the first bar's label where the tick label 1.5 stands",
       entries,
       {{"", {1.357, 0.826, 0.3057, 0.4849, 0.6418, 1.483, 1.805, 0.8408, 0.7928, 1.183, 0.1445, 1.332, 1.767, 1.289,
              1.73, 1.953}}},
       {{0, "1.357"}, {15, "1.953"}},
       {"0", "0.5", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b;
    bar_chart(b, c.cats, c.series, {}, "Entry", "Value", "");
    expect_rules(b, c.what);
    const std::vector<figure_text::Box> drawn = figure_text::bar_chart_bars(b);
    const std::vector<figure_text::BarValueLabel> labels = figure_text::bar_value_labels(b);
    for (const Label& want : c.labels) {
      ASSERT_LT(want.bar, drawn.size());
      const figure_text::Box& bar = drawn[want.bar];
      const auto found = std::find_if(labels.begin(), labels.end(), [&](const figure_text::BarValueLabel& l) {
        return l.bar.x0 == bar.x0 && l.bar.y0 == bar.y0;
      });
      ASSERT_NE(found, labels.end()) << "bar " << want.bar << "\n" << b;
      EXPECT_EQ(found->text.text, want.text) << "bar " << want.bar;
    }
    EXPECT_EQ(figure_text::axis_ticks_of(b).y_labels, c.y_ticks) << b;
  }
}

// Values at the edges of the float range: subnormal ones, where the steps
// of a widened y axis stop growing, and huge ones, whose range may reach
// past the largest double. The chart is drawn, its numbers finite, every
// bar in the plot and its first, last and tallest bars labelled.
TEST(BarChart, ValuesAtTheEdgesOfTheFloatRangeAreDrawn) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::vector<std::optional<double>> cases[] = {
      {1e-320, 5e-321, 2.5e-321, 1.25e-321, 6e-322}, {0.0, 0.0, 1e-320, 0.0}, {tiny, 2 * tiny, tiny},
      {-1e-320, 3e-320},  {1e300, 5e299, -2e299}};
  for (const auto& values : cases) {
    std::vector<std::string> cats;
    for (size_t i = 0; i < values.size(); ++i) cats.push_back(std::to_string(i));
    std::string b;
    bar_chart(b, cats, std::vector<BarSeries>{{"", values}}, {}, "Entry", "Value", "");
    SCOPED_TRACE(b);
    EXPECT_EQ(count(b, "<rect class=\"qvp-b"), values.size());
    EXPECT_EQ(b.find("nan"), std::string::npos);
    EXPECT_EQ(b.find("inf"), std::string::npos);
    for (const std::string& p : figure_text::bar_value_label_problems(b)) ADD_FAILURE() << p;
    for (const figure_text::Box& bar : figure_text::bar_chart_bars(b)) {
      EXPECT_GE(bar.y0, 44);
      EXPECT_LE(bar.y1, 278);
    }
  }
  // Values whose range reaches past the largest double: the range cannot
  // grow past it, so a bar near it leaves no room for a label beyond its
  // end. The bars are drawn, each in the plot, their labels where they
  // find room.
  const std::vector<std::optional<double>> at_the_top[] = {{1.7e308, 1e308, -1.7e308}, {1.79e308, -1.7e308, 1.7e308}};
  for (const auto& values : at_the_top) {
    std::string b;
    bar_chart(b, std::vector<std::string>{"1", "2", "3"}, std::vector<BarSeries>{{"", values}}, {}, "Entry", "Value",
              "");
    SCOPED_TRACE(b);
    const std::vector<figure_text::Box> bars = figure_text::bar_chart_bars(b);
    EXPECT_EQ(bars.size(), 3u);
    for (const figure_text::Box& bar : bars) {
      EXPECT_GE(bar.y0, 44);
      EXPECT_LE(bar.y1, 278);
    }
    EXPECT_EQ(b.find("nan"), std::string::npos);
    EXPECT_EQ(b.find("inf"), std::string::npos);
    EXPECT_TRUE(figure_text::text_rule_problems(b).empty());
  }
}

TEST(BarChart, NonFiniteValuesStayOutOfTheSvg) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string b = bars({"a", "b", "c"}, {{"", {inf, 1.0, std::nan("")}}});
  EXPECT_EQ(b.find("NaN"), std::string::npos) << b;
  EXPECT_EQ(b.find("\"inf"), std::string::npos) << b;
  EXPECT_EQ(b.find("\"-inf"), std::string::npos) << b;
}

TEST(HeatMap, Layout) {
  std::string b;
  std::vector<std::vector<double>> m = {{1, -2}, {0, 4}};
  std::vector<std::string> labels = {"r1", "r2"};
  matrix_heat_map(b, m, labels, labels, "");
  EXPECT_NE(b.find("x=\"237.0\" y=\"52.0\" width=\"69.0\""), std::string::npos) << b;
  EXPECT_NE(b.find("fill-opacity=\"0.32\""), std::string::npos);
  EXPECT_NE(b.find("fill-opacity=\"0.51\""), std::string::npos);
  EXPECT_NE(b.find("fill-opacity=\"0.12\""), std::string::npos);
  EXPECT_NE(b.find("fill-opacity=\"0.90\""), std::string::npos);
  EXPECT_EQ(count(b, "qvp-hn"), 1u);
  EXPECT_NE(b.find("font-size=\"14\""), std::string::npos);
  EXPECT_NE(b.find("font-size=\"12\""), std::string::npos);
}

TEST(HeatMap, ValuesOnlyForSmallGrids) {
  struct Case { size_t r, c; bool values; };
  for (const Case k : {Case{12, 12, true}, Case{13, 12, false}, Case{40, 40, false}}) {
    std::vector<std::vector<double>> m(k.r, std::vector<double>(k.c, 1.0));
    m[0][0] = std::nan("");
    std::string b;
    matrix_heat_map(b, m, {}, {}, "");
    EXPECT_EQ(b.find("qvp-ht") != std::string::npos, k.values) << k.r;
    EXPECT_EQ(count(b, "class=\"qvp-f\""), 1u);
  }
  std::string b;
  std::vector<std::vector<double>> m = {{1, 2}};
  std::vector<std::string> cols = {"abcdefghijkl", "x"};
  std::vector<std::string> rows = {"abcdefghijklmn"};
  matrix_heat_map(b, m, rows, cols, "");
  EXPECT_NE(b.find(">..ghijkl<"), std::string::npos) << b;
  EXPECT_NE(b.find(">abcdefg...<"), std::string::npos) << b;
}

}  // namespace
}  // namespace bar_chart_test
}  // namespace qv::figures
