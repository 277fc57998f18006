// Ticks, axes, legend row, path data and the line chart body.
#include <gtest/gtest.h>

#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/text_width.h"
#include "qv_engine/num/float_text.h"
#include "support/figure_text.h"

namespace qv::figures {
namespace axes_test {
namespace {

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

TEST(FigureAxes, Ticks) {
  struct Case {
    double lo, hi;
    bool log;
    std::vector<double> want;
  } cases[] = {
      {0, 10, false, {0, 2, 4, 6, 8, 10}},
      {0, 7, false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {5, 5, false, {5}},
      {0.5, 2000, true, {1, 10, 100, 1000}},
      {1e-6, 1e6, true, {1e-6, 1e-3, 1, 1e3, 1e6}},
      {2, 8, true, {4}},
  };
  for (const Case& c : cases) {
    std::vector<double> got = axis_ticks(x_axis(c.lo, c.hi, c.log));
    ASSERT_EQ(got.size(), c.want.size()) << c.lo << " " << c.hi;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12 * std::fabs(c.want[i])) << i;
  }
  std::vector<double> sym = axis_ticks(x_axis(-0.7, 0.7));
  ASSERT_EQ(sym.size(), 7u);
  EXPECT_EQ(sym[3], 0.0);
  EXPECT_EQ(format_sig(sym[3], 4), "0");
  EXPECT_EQ(format_sig(sym[0], 4), "-0.6");
  // Extreme ranges stay bounded.
  EXPECT_LE(axis_ticks(x_axis(-1e308, 1e308)).size(), 12u);
  EXPECT_EQ(axis_ticks(x_axis(std::nan(""), 1)).size(), 1u);
}

TEST(FigureAxes, DrawAxesSkipsUnplaceableTicks) {
  std::string body;
  draw_axes(body, x_axis(0, 10), y_axis(0, 10), "Time (s)", "", "y = 1");
  EXPECT_EQ(count(body, "<line class=\"qvp-g\""), 12u);
  EXPECT_NE(body.find("<line class=\"qvp-g\" x1=\"96.0\" y1=\"44\" x2=\"96.0\" y2=\"278\"/><text class=\"qvp-t\" "
                      "x=\"96.0\" y=\"298\" text-anchor=\"middle\">0</text>"),
            std::string::npos);
  EXPECT_NE(body.find("<line class=\"qvp-g\" x1=\"96\" y1=\"44.0\" x2=\"504\" y2=\"44.0\"/><text class=\"qvp-t\" "
                      "x=\"90\" y=\"49.0\" text-anchor=\"end\">10</text>"),
            std::string::npos);
  EXPECT_NE(body.find("<text class=\"qvp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Time (s)</text>"),
            std::string::npos);
  EXPECT_EQ(body.find("rotate(-90)"), std::string::npos);
  EXPECT_NE(body.find("<text class=\"qvp-mt\" x=\"96\" y=\"20\">y = 1</text>"), std::string::npos);
  std::string bad;
  draw_axes(bad, x_axis(0, 0), std::nullopt, "", "", "");
  EXPECT_EQ(bad, "<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>");
}

TEST(FigureAxes, Legend) {
  std::string body;
  std::vector<LegendEntry> one = {{"Voltage", "qvp-b"}};
  draw_legend(body, one);
  EXPECT_EQ(body,
            "<rect class=\"qvp-b\" x=\"433.0\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" "
            "x=\"449.0\" y=\"37\">Voltage</text>");
  std::vector<LegendEntry> six;
  for (int i = 1; i <= 6; ++i) six.push_back({"e" + std::to_string(i), "qvp-b"});
  six.insert(six.begin() + 4, LegendEntry{"", "qvp-b"});
  body.clear();
  draw_legend(body, six);
  EXPECT_EQ(count(body, "<rect"), 4u);
  EXPECT_EQ(body.find(">e2<"), std::string::npos);
  EXPECT_LT(body.find(">e6<"), body.find(">e3<"));
}

// The texts of a body, each with its box (see support/figure_text.h).
std::vector<figure_text::DrawnText> texts_of(const std::string& body) { return figure_text::drawn_texts(body); }

const figure_text::DrawnText* text_named(const std::vector<figure_text::DrawnText>& texts, const std::string& t) {
  for (const auto& d : texts)
    if (d.text == t) return &d;
  return nullptr;
}

TEST(FigureAxes, TextsStayInsideThePictureAndApart) {
  const std::string long_label = "Doppler shift of the echo returned by the moving target (Hz)";
  struct Case {
    const char* what;
    std::optional<PlotAxis> x, y;
    std::string x_label, y_label, note;
  } cases[] = {
      {"right-most x tick label", x_axis(0, 12100), y_axis(0, 1), "Frequency (Hz)", "Gain", "a = 1"},
      {"crowded x tick labels", x_axis(0, 1.1e-5), y_axis(0, 1), "", "", ""},
      {"wide x tick labels", x_axis(-1.1e300, 0), std::nullopt, "", "", ""},
      {"y tick labels beside the y label", x_axis(0, 1), y_axis(10500, 13500), "", "carson_bandwidth (Hz)", ""},
      {"y tick labels too wide for the room", x_axis(0, 1), y_axis(-1.6e300, -1e300), "", long_label, ""},
      {"long note and labels", x_axis(0, 1), y_axis(0, 1), std::string(62, 'W'), std::string(34, 'W'),
       "b = [0.09763, 0.1953, 0.09763];  a = [1, -0.9428, 0.3333]"},
  };
  for (const Case& c : cases) {
    std::string body;
    draw_axes(body, c.x, c.y, c.x_label, c.y_label, c.note);
    for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << c.what << ": " << p;
    // Every grid line stays, labelled or not.
    const size_t ticks = (c.x ? axis_ticks(*c.x).size() : 0) + (c.y ? axis_ticks(*c.y).size() : 0);
    EXPECT_EQ(count(body, "<line class=\"qvp-g\""), ticks) << c.what;
  }

  // The label of the last tick moves inward just as far as it must.
  std::string body;
  draw_axes(body, x_axis(0, 12100), std::nullopt, "", "", "");
  const std::vector<figure_text::DrawnText> texts = texts_of(body);
  const auto* last = text_named(texts, "1.2e+04");
  ASSERT_NE(last, nullptr);
  EXPECT_NEAR(last->box.x1, 520 - kTextEdge, 0.05);  // the centre is written to a tenth
  EXPECT_NE(body.find("<line class=\"qvp-g\" x1=\"500.6\""), std::string::npos) << body;
  // Crowded labels: every second one, the first kept.
  body.clear();
  draw_axes(body, x_axis(0, 1.1e-5), std::nullopt, "", "", "");
  EXPECT_EQ(count(body, "class=\"qvp-t\""), 6u) << body;
  EXPECT_NE(body.find(">0</text>"), std::string::npos);
  EXPECT_EQ(body.find(">1e-06</text>"), std::string::npos);
  // Tick labels that reach into the y label's column move it left; they
  // are all kept.
  body.clear();
  draw_axes(body, std::nullopt, y_axis(10500, 13500), "", "carson_bandwidth (Hz)", "");
  EXPECT_EQ(count(body, "class=\"qvp-t\""), 7u) << body;
  EXPECT_NE(body.find("translate(14.9,161.0) rotate(-90)"), std::string::npos) << body;
  // The summary line: cut at the last whole value that fits.
  body.clear();
  draw_note(body, "b = [0.09763, 0.1953, 0.09763];  a = [1, -0.9428, 0.3333]");
  EXPECT_EQ(body, "<text class=\"qvp-mt\" x=\"96\" y=\"20\">b = [0.09763, 0.1953, 0.09763];  a = [1,\xE2\x80\xA6</text>");
}

TEST(FigureAxes, LegendTextsEndBeforeTheNextSwatch) {
  struct Case {
    std::vector<LegendEntry> entries;
    size_t drawn;
  } cases[] = {
      {{{"Pt", "qvp-b"}, {"Psb", "qvp-b2"}, {"Pusb", "qvp-b3"}}, 3},
      {{{"WWWW", "qvp-b"}, {"MMMM", "qvp-b2"}, {"WWWW", "qvp-b3"}}, 3},
      // Four wide labels do not fit beside each other: the first two are
      // left out rather than drawn over the y-axis label's column.
      {{{std::string(12, 'W'), "qvp-b"}, {std::string(12, 'W'), "qvp-b2"}, {std::string(12, 'W'), "qvp-b3"},
        {std::string(12, 'W'), "qvp-b4"}},
       2},
  };
  for (const Case& c : cases) {
    std::string body;
    draw_legend(body, c.entries);
    EXPECT_EQ(count(body, "<rect"), c.drawn) << body;
    const std::vector<figure_text::Box> swatches = figure_text::bar_boxes(body);
    const std::vector<figure_text::DrawnText> texts = texts_of(body);
    ASSERT_EQ(texts.size(), swatches.size());
    // Drawn from the right: each text ends before the swatch drawn before it.
    for (size_t i = 1; i < texts.size(); ++i) EXPECT_LT(texts[i].box.x1, swatches[i - 1].x0) << body;
    for (const auto& b : swatches) EXPECT_GE(b.x0, 24) << body;
    EXPECT_TRUE(figure_text::text_rule_problems(body).empty()) << body;
  }
}

TEST(FigureAxes, PathData) {
  const PlotAxis x = x_axis(0, 4), y = y_axis(0, 10);
  std::vector<LinePoint> pts = {LinePoint::at(1, 1), LinePoint::at(2, 4), LinePoint::gap(), LinePoint::at(3, 9)};
  EXPECT_EQ(path_data(pts, x, y), "M198.0,254.6 L300.0,184.4 M402.0,67.4");
  std::vector<LinePoint> jump = {LinePoint::at(1, 8), LinePoint::at(2, -8), LinePoint::at(3, -7)};
  EXPECT_EQ(path_data(jump, x, y_axis(-10, 10)), "M198.0,67.4 M300.0,254.6 L402.0,242.9");
  std::vector<LinePoint> odd = {LinePoint::at(1, std::nan("")), LinePoint::at(0, 1), LinePoint::at(2, 1)};
  EXPECT_EQ(path_data(odd, x_axis(0.1, 10, true), y), "M361.4,254.6");
  EXPECT_EQ(path_data({}, x, y), "");
}

struct Chart {
  std::vector<LineSeries> series;
  std::vector<BandPoint> bands;
  LinePoint marker;
  std::string label;
  bool discrete = false;
};

std::string draw(const Chart& c, double lo, double hi) {
  std::string body;
  plot_frame(body, c.series, c.bands, lo, hi, "x", "y", c.marker, c.label, "note", c.discrete, false);
  return body;
}

LineSeries ramp(size_t n, std::string label = "") {
  LineSeries s{std::move(label), {}};
  for (size_t i = 0; i < n; ++i) s.points.push_back(LinePoint::at(static_cast<double>(i), static_cast<double>(i)));
  return s;
}

TEST(FigureLineChart, Ranges) {
  PlotAxis a = line_chart_x_axis(5, 5, false, false);
  EXPECT_NEAR(a.min, 4.44, 1e-12);
  EXPECT_NEAR(a.max, 5.56, 1e-12);
  a = line_chart_x_axis(1, 10, true, false);
  EXPECT_NEAR(a.min, 0.46, 1e-12);
  EXPECT_NEAR(a.max, 10.54, 1e-12);
  a = line_chart_x_axis(2, 20, false, true);
  EXPECT_TRUE(a.log);
  EXPECT_EQ(a.min, 2);
  a = line_chart_x_axis(std::nan(""), INFINITY, false, false);
  EXPECT_TRUE(std::isfinite(a.min) && std::isfinite(a.max) && a.min < a.max);

  auto y_of = [](std::vector<double> ys) {
    LineSeries s;
    for (size_t i = 0; i < ys.size(); ++i) s.points.push_back(LinePoint::at(static_cast<double>(i), ys[i]));
    std::vector<LineSeries> one = {s};
    return *line_chart_y_axis(one, LinePoint::gap());
  };
  PlotAxis y = y_of({1, 10, 5000});
  EXPECT_TRUE(y.log);
  EXPECT_DOUBLE_EQ(y.min, 1 / 1.3);
  EXPECT_DOUBLE_EQ(y.max, 6500);
  y = y_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000});
  EXPECT_NEAR(y.min, -1.02, 1e-12);
  EXPECT_NEAR(y.max, 18.02, 1e-12);
  y = y_of({0, 0, 0});
  EXPECT_NEAR(y.min, -1.12, 1e-12);
  EXPECT_NEAR(y.max, 1.12, 1e-12);
  y = y_of({1, INFINITY, 3});
  EXPECT_TRUE(std::isfinite(y.min) && std::isfinite(y.max));
  std::vector<LineSeries> none = {LineSeries{"", {LinePoint::gap()}}};
  EXPECT_FALSE(line_chart_y_axis(none, LinePoint::gap()));
}

TEST(FigureLineChart, DotsLegendAndClip) {
  Chart c;
  c.series = {ramp(12, "a"), ramp(13, "b")};
  std::string body = draw(c, 0, 12);
  EXPECT_EQ(count(body, "class=\"qvp-d\""), 12u);
  EXPECT_EQ(count(body, "class=\"qvp-d2\""), 0u);
  EXPECT_NE(body.find("<clipPath id=\"CLIPID\">"), std::string::npos);
  EXPECT_NE(body.find("<g clip-path=\"url(#CLIPID)\">"), std::string::npos);
  c.series = {ramp(100)};
  c.discrete = true;
  EXPECT_EQ(count(draw(c, 0, 99), "<circle class=\"qvp-d\""), 64u);
  c.discrete = false;
  c.series = {ramp(20, "s1"), ramp(20, "s2"), ramp(20, "s3"), ramp(20, "s4"), ramp(20, "s5")};
  body = draw(c, 0, 19);
  EXPECT_EQ(count(body, "<path class=\"qvp-c\""), 2u);
  EXPECT_EQ(body.find(">s1</text>"), std::string::npos);
  EXPECT_NE(body.find(">s5</text>"), std::string::npos);
  c.series = {LineSeries{"", {LinePoint::gap()}}};
  body = draw(c, 0, 1);
  EXPECT_EQ(body.find("clipPath"), std::string::npos);
  EXPECT_NE(body.find("qvp-f"), std::string::npos);
}

TEST(FigureLineChart, BandsAndMarker) {
  Chart c;
  c.series = {ramp(4)};
  c.bands = {{0, "A"}, {1, "A"}, {2, "B"}, {3, std::nullopt}};
  std::string body = draw(c, 0, 3);
  // x axis 0..3 over 408 units: band A 0..1.5, band B 1.5..2.5.
  EXPECT_NE(body.find("<rect class=\"qvp-s\" x=\"96.0\" y=\"44\" width=\"204.0\" height=\"234\"/>"),
            std::string::npos);
  EXPECT_NE(body.find("<rect class=\"qvp-s2\" x=\"300.0\" y=\"44\" width=\"136.0\" height=\"234\"/>"),
            std::string::npos);
  // Each legend swatch on a backing of the figure's background, within an
  // outline.
  EXPECT_NE(body.find("<rect fill=\"#ffffff\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/>"
                      "<rect class=\"qvp-s\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/>"
                      "<rect class=\"qvp-f\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/><text "
                      "class=\"qvp-lt\" x=\"120\" y=\"254.0\">A</text>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("x=\"120\" y=\"270.0\">B</text>"), std::string::npos);

  Chart m;
  m.series = {ramp(2)};
  // x from 0 to 1.04: the marker at x = 1 lies at 96 + 408 / 1.04 = 488.3.
  m.marker = LinePoint::at(1, 0.5);
  m.label = "0123456789";
  body = draw(m, 0, 1.04);
  EXPECT_NE(body.find("text-anchor=\"end\">0123456789</text>"), std::string::npos);
  m.marker = LinePoint::at(0, 0.5);
  EXPECT_NE(draw(m, 0, 1.04).find("text-anchor=\"start\">0123456789</text>"), std::string::npos);
  m.label = std::string(60, 'w');
  m.marker = LinePoint::at(0.5, 0.5);
  EXPECT_NE(draw(m, 0, 1.04).find("x=\"300.0\""), std::string::npos);
}

TEST(FigureLineChart, MarkerTextStandsClearOfTheBandLegend) {
  // A point low in the middle of the plot whose text is too long to stand
  // beside it: centred above it, it would cover the band legend's first row.
  Chart c;
  c.series = {LineSeries{"", {LinePoint::at(0, 1.8), LinePoint::at(1, 0.71), LinePoint::at(2, 0.71)}}};
  c.bands = {{0, "unstable"}, {1, "stable"}, {2, "stable"}};
  c.marker = LinePoint::at(1, 0.71);
  c.label = "radius = 0.7071 at a1 = -1.2";
  const std::string body = draw(c, 0, 2);
  EXPECT_TRUE(figure_text::text_rule_problems(body).empty()) << body;
  const std::vector<figure_text::DrawnText> texts = texts_of(body);
  const auto* text = text_named(texts, c.label);
  ASSERT_NE(text, nullptr);
  // Moved against the plot's right side, at the height chosen first.
  EXPECT_NEAR(text->box.x1, 504 - kTextGap, 0.05);
  EXPECT_NE(body.find("text-anchor=\"end\">" + c.label), std::string::npos) << body;
}

// A text too wide to pass the band legend at either height beside its point
// (the plot is 408 wide, the text some 350): it moves away from the point,
// the nearest height first, and keeps the gap to the legend.
TEST(FigureLineChart, WideMarkerTextMovesPastTheBandLegend) {
  struct Case {
    const char* what;
    std::vector<BandPoint> bands;
    double first, y;    // the curve's first value, and the point's
    bool above_legend;  // the text stands just above the legend's first row
  };
  const Case cases[] = {
      {"two rows, point at the legend's height", {{0, "unstable"}, {1, "stable"}, {2, "stable"}}, 1.8, 0.894,
       true},
      {"two rows, point just below the legend's top", {{0, "unstable"}, {1, "stable"}, {2, "stable"}}, 1.8,
       0.95, true},
      {"four rows",
       {{0, "grows without bound"}, {0.5, "oscillates"}, {1, "decays slowly"}, {2, "decays quickly"}},
       1.8,
       1.0,
       true},
      {"point high: the text stands below it, far from the legend", {{0, "unstable"}, {2, "stable"}}, 0.8,
       1.6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chart chart;
    chart.series = {LineSeries{"", {LinePoint::at(0, c.first), LinePoint::at(1, c.y), LinePoint::at(2, c.y)}}};
    chart.bands = c.bands;
    chart.marker = LinePoint::at(1, c.y);
    chart.label = "max_pole_radius = 0.8944 at a[1] = -1.6";
    const std::string body = draw(chart, 0, 2);
    for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << p;
    for (const std::string& p : figure_text::text_gap_problems(body, kTextGap)) ADD_FAILURE() << p;
    const std::vector<figure_text::DrawnText> texts = texts_of(body);
    const auto* text = text_named(texts, chart.label);
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->box.y0, 44);
    EXPECT_LE(text->box.y1, 278);
    if (!c.above_legend) continue;
    double legend_top = 278;
    for (const figure_text::LegendEntry& e : figure_text::legend_entries(body)) legend_top = std::min(legend_top, e.box.y0);
    // The nearest height: a unit at a time, so at most a unit (and the
    // tenth the position is written to) further than the gap.
    EXPECT_LE(text->box.y1, legend_top - kTextGap + 0.05);
    EXPECT_GE(text->box.y1, legend_top - kTextGap - 1.05);
  }
}

}  // namespace
}  // namespace axes_test
}  // namespace qv::figures
