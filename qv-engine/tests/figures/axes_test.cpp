// Ticks, axes, legend row, path data and the line chart body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>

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

// An axis whose range is a few units in the last place of its values: the
// step falls below the values' last place, and repeated addition would
// stand every tick on one value. Ticks close in value take as many digits
// as it takes to read apart.
TEST(FigureAxes, TicksNeverShareAPlaceOrALabel) {
  const double v = 0.7483314773547882;
  const double ulp_range[] = {std::nextafter(v, 1.0), std::nextafter(std::nextafter(v, 1.0), 1.0), v + 1e-15};
  for (double hi : ulp_range) {
    const std::vector<double> ticks = axis_ticks(y_axis(v, hi));
    ASSERT_FALSE(ticks.empty()) << hi;
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_LT(ticks[i - 1], ticks[i]) << hi;
    // Drawn: a grid line for each, their labels (those that fit) each its
    // own, none on another.
    std::string body;
    draw_axes(body, x_axis(v, hi), y_axis(v, hi), "x", "y", "");
    const figure_text::AxisTicks drawn = figure_text::axis_ticks_of(body);
    EXPECT_EQ(drawn.y_lines.size(), ticks.size()) << hi;
    EXPECT_EQ(drawn.x_lines.size(), ticks.size()) << hi;
    for (const std::vector<std::string>* labels : {&drawn.x_labels, &drawn.y_labels})
      for (size_t i = 1; i < labels->size(); ++i) EXPECT_NE((*labels)[i - 1], (*labels)[i]) << hi;
    const std::vector<figure_text::DrawnText> texts = figure_text::drawn_texts(body);
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(figure_text::meet(texts[i].box, texts[j].box)) << texts[i].text << " " << texts[j].text;
  }
  struct Case {
    std::vector<double> ticks;
    std::vector<std::string> labels;
  } cases[] = {
      {{0, 2, 4}, {"0", "2", "4"}},
      {{0.25, 0.5, 0.75}, {"0.25", "0.5", "0.75"}},
      {{1.2e4, 1.4e4}, {"1.2e+04", "1.4e+04"}},
      // A magnitude that changes by a part in ten million over the sweep.
      {{3.99999996, 3.99999998, 4, 4.00000002}, {"3.99999996", "3.99999998", "4", "4.00000002"}},
      {{v, std::nextafter(v, 1.0)}, {"0.7483314773547882", "0.7483314773547883"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tick_labels(c.ticks), c.labels);
  // Drawn: one label for each tick, each its own.
  std::string body;
  draw_axes(body, x_axis(0, 1), y_axis(3.99999995, 4.00000005), "", "|H|", "");
  EXPECT_NE(body.find(">3.99999998</text>"), std::string::npos) << body;
  for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << p;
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

// The label of a point at (300, 150), 100 wide in the marker style (15
// units high: 11.4 above the baseline, 3.6 below), first placed from x 309
// on the baseline 142.
TEST(FigureAxes, PointLabelTakesTheNearestFreePlace) {
  const TextStyle style = text_style::kNote;
  const TextBox dot{294, 306, 144, 156};
  struct Case {
    const char* what;
    double px, width;
    std::vector<TextBox> texts, marks;
    TextPlace want;
  } cases[] = {
      {"free", 300, 100, {}, {dot}, {309, 142, TextAnchor::Start}},
      {"leaves the picture on the right: ends left of the point", 450, 100, {}, {}, {441, 142, TextAnchor::End}},
      {"too wide for either side: moved inward", 300, 400, {}, {}, {118, 142, TextAnchor::Start}},
      {"a text 3 units right of the first place: the gap keeps it off", 300, 100, {{412, 450, 130, 145}}, {},
       {291, 142, TextAnchor::End}},
      {"a text just above: a line apart is no overlap", 300, 100, {{309, 409, 115, 130.6}}, {},
       {309, 142, TextAnchor::Start}},
      // Clear above it from the baseline 121, below it from 158: the
      // nearer one, a unit at a time.
      {"a text across both sides: the nearest free height", 300, 100, {{150, 450, 125, 146}}, {dot},
       {309, 158, TextAnchor::Start}},
      {"another point's dot on the first place", 300, 100, {}, {{340, 352, 130, 142}},
       {291, 142, TextAnchor::End}},
  };
  for (const Case& c : cases) {
    const TextPlace got = place_point_label(c.px, c.px + 9, 142, c.width, style, 0, c.texts, c.marks);
    EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.what;
    EXPECT_NEAR(got.baseline, c.want.baseline, 1e-9) << c.what;
    EXPECT_EQ(got.anchor, c.want.anchor) << c.what;
  }
  // With a gap above and below too, the text just above moves.
  const std::vector<TextBox> above = {{309, 409, 115, 130.6}};
  EXPECT_EQ(place_point_label(300, 309, 142, 100, style, kTextGap, above, {}).anchor, TextAnchor::End);
  EXPECT_EQ(text_element_start("qvp-mt", {291, 142, TextAnchor::End}),
            "<text class=\"qvp-mt\" x=\"291.0\" y=\"142.0\" text-anchor=\"end\">");
  EXPECT_EQ(text_element_start("qvp-bt", {8.25, 20, TextAnchor::Start}), "<text class=\"qvp-bt\" x=\"8.2\" y=\"20.0\">");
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

// A staircase holds each value level to a riser midway between two values
// of different heights. Where its sweep placed its jumps, however far apart
// the two stand (a quantity of whole numbers passes through every one
// between them); else only where they stand within kStepRiser of each other
// (one unit apart here), the pen lifted across a jump whose place is not
// known. The pen lifts at an absent point either way. An ordinary line joins
// the same values by slopes.
TEST(FigureAxes, StaircasePathData) {
  const PlotAxis x = x_axis(0, 408), y = y_axis(0, 10);
  const std::vector<LinePoint> pts = {LinePoint::at(0, 3),   LinePoint::at(100, 3), LinePoint::at(101, 4),
                                      LinePoint::at(200, 4), LinePoint::at(260, 2), LinePoint::at(300, 2),
                                      LinePoint::gap(),      LinePoint::at(400, 9)};
  EXPECT_EQ(path_data(pts, x, y, true, true),
            "M96.0,207.8 L196.0,207.8 L196.5,207.8 L196.5,184.4 L197.0,184.4 L296.0,184.4 L326.0,184.4 L326.0,231.2 "
            "L356.0,231.2 L396.0,231.2 M496.0,67.4");
  EXPECT_EQ(path_data(pts, x, y, true),
            "M96.0,207.8 L196.0,207.8 L196.5,207.8 L196.5,184.4 L197.0,184.4 L296.0,184.4 M356.0,231.2 L396.0,231.2 "
            "M496.0,67.4");
  EXPECT_EQ(path_data(pts, x, y),
            "M96.0,207.8 L196.0,207.8 L197.0,184.4 L296.0,184.4 L356.0,231.2 L396.0,231.2 M496.0,67.4");
  EXPECT_TRUE(step_joined(pts[0], pts[1], x, false));
  EXPECT_TRUE(step_joined(pts[1], pts[2], x, false));
  EXPECT_TRUE(step_joined(LinePoint::at(0, 1), LinePoint::at(kStepRiser, 2), x, false));
  EXPECT_FALSE(step_joined(LinePoint::at(0, 1), LinePoint::at(kStepRiser + 0.1, 2), x, false));
  EXPECT_FALSE(step_joined(pts[3], pts[4], x, false));
  EXPECT_TRUE(step_joined(pts[3], pts[4], x, true));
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

// An axis of whole numbers ticks whole values only, a step of 1 or more,
// where an ordinary one would tick fifths; the line chart gives it to
// curves that are all of whole numbers, and draws a staircase's lone values
// as dots.
TEST(FigureLineChart, WholeNumbersAreAStaircaseOnWholeTicks) {
  PlotAxis y = y_axis(2.94, 4.06);
  const std::vector<double> fifths = axis_ticks(y);
  EXPECT_EQ(tick_labels(fifths), (std::vector<std::string>{"3", "3.2", "3.4", "3.6", "3.8", "4"}));
  y.whole = true;
  EXPECT_EQ(axis_ticks(y), (std::vector<double>{3, 4}));
  y = y_axis(0, 30);
  y.whole = true;
  EXPECT_EQ(axis_ticks(y), (std::vector<double>{0, 5, 10, 15, 20, 25, 30}));

  LineSeries order{"order", {}};
  order.integers = order.steps = true;
  for (int i = 0; i < 40; ++i) order.points.push_back(LinePoint::at(i, i < 20 ? 4 : 3));
  LineSeries smooth = ramp(40);
  const std::vector<LineSeries> both = {order, smooth}, one = {order};
  const auto whole_axis = line_chart_y_axis(one, LinePoint::gap(), "order");
  ASSERT_TRUE(whole_axis.has_value());
  EXPECT_TRUE(whole_axis->whole);
  for (double t : axis_ticks(*whole_axis)) EXPECT_EQ(t, std::round(t));
  const auto mixed = line_chart_y_axis(both, LinePoint::gap(), "y");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_FALSE(mixed->whole);

  // Where the sweep placed the jumps (4 to 3, and to 7 and back), each is
  // a riser midway, however wide its gap: one line, no dots. A value between
  // two absent ones stands alone: a dot shows it.
  Chart c;
  order.jumps_placed = true;
  c.series = {order};
  std::string body = draw(c, 0, 39);
  EXPECT_EQ(count(body, "<circle class=\"qvp-d\""), 0u);
  EXPECT_EQ(count(body, " M"), 0u) << body;
  c.series[0].points[20] = LinePoint::at(20, 7);
  body = draw(c, 0, 39);
  EXPECT_EQ(count(body, "<circle class=\"qvp-d\""), 0u) << body;
  EXPECT_EQ(count(body, " M"), 0u) << body;
  c.series[0].points[19] = c.series[0].points[21] = LinePoint::gap();
  body = draw(c, 0, 39);
  EXPECT_EQ(count(body, "<circle class=\"qvp-d\""), 1u) << body;
  EXPECT_EQ(count(body, " M"), 2u) << body;
  // Where it did not (a stepped quantity), a jump in a gap a unit wide on a
  // chart 39 units wide (ten pixels) has no riser: each level is drawn
  // alone, and a value between two jumps gets a dot.
  c.series = {order};
  c.series[0].jumps_placed = false;
  body = draw(c, 0, 39);
  EXPECT_EQ(count(body, "<circle class=\"qvp-d\""), 0u);
  EXPECT_EQ(count(body, " M"), 1u) << body;
  c.series[0].points[20] = LinePoint::at(20, 7);
  body = draw(c, 0, 39);
  EXPECT_EQ(count(body, "<circle class=\"qvp-d\""), 1u) << body;
  EXPECT_EQ(count(body, " M"), 2u) << body;
}

// A staircase over a logarithmic x axis, 31 values a tenth of a decade
// apart from 1 to 1000: its order climbs a step a third of a decade along
// the first 29, then runs off to 500 and 1000 over the last fifteenth of the
// axis drawn. Weighed by what each value covers of that axis, the run-off is
// a sliver: the axis ends at the ninth decile and the run-off leaves through
// the top. Weighed by linear x, the last two values would hold a third of
// the weight and squash the steps. The deciles counted and weighed are read
// alike: ten values weighing one each put the first decile at the second.
TEST(FigureLineChart, AStaircaseIsWeighedAlongTheAxisDrawn) {
  std::vector<LineSeries> series(1);
  series[0].steps = series[0].integers = true;
  for (int i = 0; i <= 30; ++i) {
    const double y = i == 29 ? 500 : i == 30 ? 1000 : 1 + std::floor(i / 3.0);
    series[0].points.push_back(LinePoint::at(std::pow(10.0, i / 10.0), y));
  }
  const LineChartYValues log_x = line_chart_y_values(series, std::nullopt, true);
  EXPECT_FALSE(log_x.log_floor.has_value());
  EXPECT_LE(log_x.hi, 10);
  const LineChartYValues linear_x = line_chart_y_values(series, std::nullopt, false);
  EXPECT_EQ(linear_x.hi, 1000);
  std::vector<CurveValue> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({static_cast<double>(i), 1});
  EXPECT_EQ(weight_share_value(ten, 10, 0.1), 1);
  EXPECT_EQ(weight_share_value(ten, 10, 0.9), 9);
}

// A staircase on a logarithmic y axis: an order that climbs from 4 to
// thousands towards a pole at x = 1000 over 250 to 1750 (as 1 / |ln(x /
// 1000)|), closed in on from both sides until its last values (up to some
// 1e16) stand within a hair of the pole. Those values hold far less than a
// pixel of the plot's width: the axis ends at the highest value that holds
// a pixel, or the user's 4610 at x = 999 above it, so that the steps fill
// the plot and the run-off leaves through the top; never at the run-off's
// last value. Where the top step holds many pixels it is the top.
TEST(FigureLineChart, AStaircasesLogarithmicAxisEndsAtTheSteps) {
  auto order = [](double x) { return std::ceil(4.61 / std::max(std::fabs(std::log(x / 1000)), 1e-16)); };
  std::vector<LineSeries> series(1);
  series[0].steps = series[0].integers = true;
  for (int i = 0; i <= 40; ++i) {
    const double x = 250 + 37.5 * i;
    if (x != 1000) series[0].points.push_back(LinePoint::at(x, order(x)));
  }
  for (int k = 1; k <= 44; ++k) {
    const double d = 37.5 * std::pow(0.5, k);
    series[0].points.push_back(LinePoint::at(1000 - d, order(1000 - d)));
    series[0].points.push_back(LinePoint::at(1000 + d, order(1000 + d)));
  }
  std::sort(series[0].points.begin(), series[0].points.end(),
            [](const LinePoint& a, const LinePoint& b) { return a.x < b.x; });
  ASSERT_GT(series[0].points.back().x, 1700);
  const LineChartYValues v = line_chart_y_values(series, 4610.0);
  ASSERT_TRUE(v.log_floor.has_value());
  EXPECT_EQ(*v.log_floor, 4);
  EXPECT_EQ(v.top, 4610);
  // Without the user's value the top is the highest value a pixel holds:
  // some hundreds, a few pixels from the pole.
  std::vector<CurveValue> weighed;
  add_curve_values(series[0].points, weighed);
  const double top = log_staircase_top(weighed, std::nullopt);
  EXPECT_GE(top, 300);
  EXPECT_LT(top, 4610);
  // A staircase whose top step (2000, from x = 1800 on) holds a tenth of
  // the range: that step is the top.
  std::vector<LineSeries> wide(1);
  wide[0].steps = wide[0].integers = true;
  for (int i = 0; i <= 20; ++i) wide[0].points.push_back(LinePoint::at(i, i >= 18 ? 2000 : 1 + i));
  const LineChartYValues w = line_chart_y_values(wide, std::nullopt);
  ASSERT_TRUE(w.log_floor.has_value());
  EXPECT_EQ(w.top, 2000);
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
    return *line_chart_y_axis(one, LinePoint::gap(), "y");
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
  EXPECT_FALSE(line_chart_y_axis(none, LinePoint::gap(), "y"));
}

// The largest pole radius of z^2 + 0.23 z + 0.56 as the first coefficient
// runs from 0.023 to 2.3 (a logarithmic sweep): while the poles are complex
// it is sqrt(0.56) whatever the coefficient, computed as one of two doubles
// a unit in the last place apart; beyond 1.5 the poles are real and the
// radius rises to 2.02. The user's coefficient is 0.23.
struct SweepValue {
  double x, y;
};
constexpr SweepValue kFlatThenRising[] = {
    {0.023, 0.74833147735478833}, {0.025806424448945157, 0.74833147735478833}, {0.028955284471265847, 0.74833147735478833},
    {0.032488363526323352, 0.74833147735478833}, {0.036452543426605609, 0.74833147735478822}, {0.040900426430895226, 0.74833147735478822},
    {0.045891033244284229, 0.74833147735478822}, {0.051490586187071807, 0.74833147735478833}, {0.057773387924720344, 0.74833147735478833},
    {0.064822807419082445, 0.74833147735478833}, {0.072732386183872733, 0.74833147735478833}, {0.08160707952372237, 0.74833147735478833},
    {0.091564649227304368, 0.74833147735478833}, {0.10273722619472153, 0.74833147735478833}, {0.11527306373427262, 0.74833147735478833},
    {0.12933850479378028, 0.74833147735478833}, {0.14512018923044445, 0.74833147735478833}, {0.16282753040835174, 0.74833147735478833},
    {0.18269549398658477, 0.74833147735478833}, {0.20498771577076147, 0.74833147735478833}, {0.23000000000000001, 0.74833147735478822},
    {0.25806424448945164, 0.74833147735478833}, {0.28955284471265857, 0.74833147735478833}, {0.32488363526323344, 0.74833147735478833},
    {0.3645254342660561, 0.74833147735478833}, {0.40900426430895226, 0.74833147735478833}, {0.45891033244284241, 0.74833147735478833},
    {0.5149058618707183, 0.74833147735478822}, {0.57773387924720332, 0.74833147735478833}, {0.6482280741908244, 0.74833147735478833},
    {0.72732386183872733, 0.74833147735478822}, {0.8160707952372237, 0.74833147735478833}, {0.91564649227304407, 0.74833147735478822},
    {1.0273722619472152, 0.74833147735478833}, {1.1527306373427262, 0.74833147735478833}, {1.2933850479378031, 0.74833147735478833},
    {1.451201892304445, 0.74833147735478833}, {1.6282753040835176, 1.1347934121211123}, {1.8269549398658471, 1.4373487213631344},
    {2.0498771577076149, 1.7252949812825011}, {2.3000000000000003, 2.0232124598286494},
};

LineSeries series_of(std::span<const SweepValue> values) {
  LineSeries s;
  for (const SweepValue& v : values) s.points.push_back(LinePoint::at(v.x, v.y));
  return s;
}

LineSeries series_of(const std::vector<double>& ys) {
  LineSeries s;
  for (size_t i = 0; i < ys.size(); ++i) s.points.push_back(LinePoint::at(static_cast<double>(i), ys[i]));
  return s;
}

// The y of each vertex of a path, as written.
std::vector<std::string> vertex_ys(const std::string& path) {
  std::vector<std::string> out;
  for (size_t at = path.find(','); at != std::string::npos; at = path.find(',', at + 1))
    out.push_back(path.substr(at + 1, path.find(' ', at) - at - 1));
  return out;
}

TEST(FigureLineChart, ValuesApartOnlyByRoundingAreOneValue) {
  const std::vector<LineSeries> rising = {series_of(kFlatThenRising)};
  const LinePoint marker = LinePoint::at(0.23, 0.74833147735478822);
  const std::optional<PlotAxis> y = line_chart_y_axis(rising, marker, "Largest pole radius |p|");
  ASSERT_TRUE(y);
  EXPECT_FALSE(y->log);
  // Every value in view, the rise beyond 1.5 included.
  for (const SweepValue& v : kFlatThenRising) {
    EXPECT_GE(v.y, y->min) << v.x;
    EXPECT_LE(v.y, y->max) << v.x;
  }
  // The radius of the complex poles draws as one flat line.
  const std::vector<std::string> ys = vertex_ys(path_data(rising[0].points, x_axis(0.023, 2.3, true), *y));
  ASSERT_EQ(ys.size(), std::size(kFlatThenRising));
  for (size_t i = 1; i < 37; ++i) EXPECT_EQ(ys[i], ys[0]) << i;
  EXPECT_EQ(ys.back(), "56.5");  // the top of the range, inside the margin
  std::string body;
  plot_frame(body, rising, {}, 0.023, 2.3, "a1", "Largest pole radius |p|", marker, "radius = 0.7483 at a1 = 0.23",
             "", false, true);
  for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << p;

  auto axis_of = [](const std::vector<double>& values) {
    const std::vector<LineSeries> one = {series_of(values)};
    return *line_chart_y_axis(one, LinePoint::gap(), "y");
  };
  const double v = 0.7483314773547882, next = std::nextafter(v, 1.0);
  const double r = 0.8, r_next = std::nextafter(r, 1.0);
  std::vector<double> alternating, few = {v, next, v}, with_outliers, tiny_spread;
  for (int i = 0; i < 20; ++i) alternating.push_back(i % 3 == 0 ? next : v);
  for (int i = 0; i < 18; ++i) with_outliers.push_back(i % 2 == 0 ? r : r_next);
  with_outliers.push_back(0.2);
  with_outliers.push_back(1.9);
  for (int k = 0; k <= 20; ++k) tiny_spread.push_back(4 * (1 + 1e-7 * k / 20));
  // Flat up to rounding: the axis of a flat curve, with or without enough
  // values for the trim.
  for (const std::vector<double>* values : {&alternating, &few}) {
    const PlotAxis a = axis_of(*values), flat = axis_of(std::vector<double>(values->size(), v));
    EXPECT_EQ(a.min, flat.min);
    EXPECT_EQ(a.max, flat.max);
  }
  // Deciles one value up to rounding: nothing is cut, the outliers stay.
  const PlotAxis outliers = axis_of(with_outliers);
  EXPECT_LE(outliers.min, 0.2);
  EXPECT_GE(outliers.max, 1.9);
  // A real spread of a part in ten million keeps its own axis: its range
  // with the margin.
  const PlotAxis tiny = axis_of(tiny_spread);
  const double lo = tiny_spread.front(), hi = tiny_spread.back();
  EXPECT_EQ(tiny.min, lo - 0.06 * (hi - lo));
  EXPECT_EQ(tiny.max, hi + 0.06 * (hi - lo));
  // The x axis takes ends apart only by rounding as one value too.
  const PlotAxis x = line_chart_x_axis(v, next, false, false), x_flat = line_chart_x_axis(v, v, false, false);
  EXPECT_EQ(x.min, x_flat.min);
  EXPECT_EQ(x.max, x_flat.max);
}

// Sweeps of many shapes, drawn from a seeded generator: long runs of one
// value rounded two or three ways, ramps, real spreads of a few parts in a
// million, and far outliers. Every value lies inside the plot unless the
// trim cuts it as an outlier (deciles apart by more than rounding, and the
// range more than eight times their spread); a sweep whose values differ
// only by rounding draws flat; the axes' texts keep the figure rules.
TEST(FigureLineChart, EveryValueTheTrimKeepsIsInView) {
  std::mt19937_64 random(49);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto chance = [&](double p) { return uniform(0, 1) < p; };
  size_t flat_sweeps = 0, trimmed = 0;
  for (int round = 0; round < 400; ++round) {
    const size_t n = 3 + random() % 39;
    const double level = std::pow(10.0, uniform(-6, 6)) * (chance(0.2) ? -1 : 1);
    const int shape = static_cast<int>(random() % 4);
    std::vector<double> ys;
    for (size_t i = 0; i < n; ++i) {
      double y = level;
      for (int k = static_cast<int>(random() % 3); k > 0; --k) y = std::nextafter(y, INFINITY);
      if (shape == 1) y = level * (1 + 3e-6 * static_cast<double>(i));         // a real small spread
      if (shape == 2 && i + 4 >= n) y = level * (1 + 0.4 * static_cast<double>(i + 4 - n));  // a rise at the end
      if (shape == 3) y = level * uniform(0.5, 1.5);
      if (chance(0.05)) y = level * uniform(-50, 50);  // a far outlier
      ys.push_back(y);
    }
    const std::vector<LineSeries> one = {series_of(ys)};
    const PlotAxis axis = *line_chart_y_axis(one, LinePoint::gap(), "y");
    std::vector<double> sorted = ys;
    std::sort(sorted.begin(), sorted.end());
    const double lo = sorted.front(), hi = sorted.back();
    double keep_lo = lo, keep_hi = hi;
    if (!axis.log && n > 9) {
      const double qlo = sorted[n / 10], qhi = sorted[9 * n / 10];
      if (!same_up_to_rounding(qlo, qhi) && hi - lo > 8 * (qhi - qlo)) {
        keep_lo = std::max(lo, qlo - (qhi - qlo));
        keep_hi = std::min(hi, qhi + (qhi - qlo));
        ++trimmed;
      }
    }
    for (double y : ys)
      if (y >= keep_lo && y <= keep_hi) {
        EXPECT_GE(y, axis.min) << round;
        EXPECT_LE(y, axis.max) << round;
      }
    if (same_up_to_rounding(lo, hi)) {
      ++flat_sweeps;
      const std::vector<std::string> drawn = vertex_ys(path_data(one[0].points, x_axis(0, 50), axis));
      for (const std::string& py : drawn) EXPECT_EQ(py, drawn.front()) << round;
    }
    std::string body;
    plot_frame(body, one, {}, 0, static_cast<double>(n - 1), "x", "y", LinePoint::gap(), "", "", false, false);
    for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << round << ": " << p;
  }
  EXPECT_GT(flat_sweeps, 25u);
  EXPECT_GT(trimmed, 20u);
}

// Curves that change by a part in a million or less: labels that tell such
// close ticks apart are too wide for the room left of the plot. Such an
// axis widens about its middle, a step at a time, until every grid line
// carries a label; a change far below what the labels show draws level in
// it. A change whose labels fit keeps its own range: a droop of 4e-7 read
// with seven digits.
TEST(FigureLineChart, NearlyFlatCurvesDrawLevelOnAScaleThatCanBeRead) {
  const double pi = 3.141592653589793;
  auto curve = [](auto y_at) {
    std::vector<double> ys;
    for (int i = 0; i <= 20; ++i) ys.push_back(y_at(static_cast<double>(i) / 20));
    return ys;
  };
  struct Case {
    const char* what;
    std::vector<double> ys;
    const char* y_label;
    double spread;  // widened: the most height the curve takes; else 0
  };
  const Case cases[] = {
      {"a pulse spectrum at 0 to 1 Hz", curve([&](double f) { return 1e-4 / std::sqrt(1 + std::pow(2 * pi * f * 1e-4, 2)); }),
       "|X(f)|", 5},
      {"the same under a long axis label",
       curve([&](double f) { return 1e-4 / std::sqrt(1 + std::pow(2 * pi * f * 1e-4, 2)); }),
       "Magnitude of the spectrum |X(f)| (V/Hz)", 5},
      // A rise of 4e-7 read on labels a millionth apart.
      {"a standing wave ratio near 1", curve([](double t) { return (1 + 2e-7 * (0.5 + t)) / (1 - 2e-7 * (0.5 + t)); }),
       "Voltage standing wave ratio", 60},
      {"a negative level", curve([](double t) { return -3.2 - 1e-9 * t; }), "y", 5},
      {"a large level", curve([](double t) { return 6.02214076e23 * (1 + 1e-10 * t); }), "Count", 5},
      {"a droop of 4e-7", curve([](double t) { return 1 / std::sqrt(1 + std::pow(0.05 + 0.1 * t, 8)); }), "|H(f)|",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LineSeries> one = {series_of(c.ys)};
    const PlotAxis axis = *line_chart_y_axis(one, LinePoint::gap(), c.y_label);
    const double lo = *std::min_element(c.ys.begin(), c.ys.end()), hi = *std::max_element(c.ys.begin(), c.ys.end());
    EXPECT_FALSE(axis.log);
    EXPECT_LE(axis.min, lo);
    EXPECT_GE(axis.max, hi);
    std::string body;
    plot_frame(body, one, {}, 0, 1, "x", c.y_label, LinePoint::gap(), "", "", false, false);
    for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << p;
    for (const std::string& p : figure_text::axis_scale_problems(body)) ADD_FAILURE() << p << "\n" << body;
    const std::vector<std::string> ys = vertex_ys(path_data(one[0].points, x_axis(0, 1), axis));
    double top = 278, bottom = 44;
    for (const std::string& y : ys) {
      top = std::min(top, std::stod(y));
      bottom = std::max(bottom, std::stod(y));
    }
    if (c.spread > 0) {
      EXPECT_LT(bottom - top, c.spread);
      const figure_text::AxisTicks ticks = figure_text::axis_ticks_of(body);
      EXPECT_EQ(ticks.y_labels.size(), ticks.y_lines.size()) << body;
    } else {
      EXPECT_EQ(axis.min, lo - 0.06 * (hi - lo));
      EXPECT_EQ(axis.max, hi + 0.06 * (hi - lo));
      EXPECT_GT(bottom - top, 200);
    }
  }
  // An axis that reads as it is, and a logarithmic one, stay as they are:
  // every grid line labelled, or two of them (0.5 and 0.50000002 of five
  // lines 0.5 apart in the ninth place, the others too wide beside "|H|").
  struct Kept {
    PlotAxis y;
    size_t lines, labelled;
  };
  const Kept kept[] = {{y_axis(0, 10), 6, 6},
                       {y_axis(3.99999995, 4.00000005), 5, 5},
                       {y_axis(0.5, 0.50000002), 5, 2},
                       {y_axis(1e-30, 1e30, true), 6, 6}};
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.y.max);
    const PlotAxis same = readable_y_axis(k.y, "|H|");
    EXPECT_EQ(same.min, k.y.min);
    EXPECT_EQ(same.max, k.y.max);
    EXPECT_EQ(same.log, k.y.log);
    std::string body;
    draw_axes(body, std::nullopt, k.y, "", "|H|", "");
    const figure_text::AxisTicks ticks = figure_text::axis_ticks_of(body);
    EXPECT_EQ(ticks.y_lines.size(), k.lines);
    EXPECT_EQ(ticks.y_labels.size(), k.labelled);
  }
  // A widened axis takes the steps of the 1, 2, 5 series in turn, 10 after
  // 5: a change of 2e-9 about 4 reads on steps of 1e-8, where every line
  // is labelled, rather than on steps of 2e-8.
  const PlotAxis widened = readable_y_axis(y_axis(4 - 1e-9, 4 + 1e-9), "|H|");
  std::string body;
  draw_axes(body, std::nullopt, widened, "", "|H|", "");
  EXPECT_EQ(figure_text::axis_ticks_of(body).y_labels,
            (std::vector<std::string>{"3.99999998", "3.99999999", "4", "4.00000001", "4.00000002"}));
  EXPECT_NEAR(widened.max - widened.min, 5e-8, 1e-15);
}

// Axes over ranges at the edges of the float range: subnormal values,
// where a power of ten is not what pow gives and a step of the 1, 2, 5
// series may round to itself, and values near the largest double, where a
// wider range overflows, and the span itself may. Widening ends, the ticks
// stand in the range, each above the last, and every value has its place.
TEST(FigureAxes, AxesOverSubnormalAndHugeRangesEnd) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::pair<double, double> ranges[] = {{-6e-322, 1.06e-320}, {0, 1e-320},      {0, 5 * tiny},
                                              {-tiny, tiny},        {0, 2 * tiny},     {1e-300, 1.0000001e-300},
                                              {0, 1e300},           {-1.7e308, 1.7e308}, {1.7e308, 1.79e308},
                                              {0, 1.7e308}, {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()}};
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(std::to_string(lo) + " " + std::to_string(hi));
    const PlotAxis y = readable_y_axis(y_axis(lo, hi), "y");
    EXPECT_TRUE(std::isfinite(y.min) && std::isfinite(y.max) && y.max > y.min) << y.min << " " << y.max;
    EXPECT_LE(y.min, lo);
    EXPECT_GE(y.max, hi);
    const std::vector<double> ticks = axis_ticks(y);
    ASSERT_FALSE(ticks.empty());
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i], ticks[i - 1]);
    std::string body;
    draw_axes(body, std::nullopt, y, "", "y", "");
    EXPECT_EQ(body.find("nan"), std::string::npos) << body;
    EXPECT_EQ(body.find("inf"), std::string::npos) << body;
    // Every value of the range has its place in the plot.
    for (const double v : {lo, hi, lo / 2 + hi / 2}) {
      const double p = axis_position(y, v);
      EXPECT_TRUE(p >= 44 - 1e-9 && p <= 278 + 1e-9) << v << " at " << p;
    }
  }
}

// A y tick label that a text in the margin beside the plot stands over
// gives way; its grid line stays.
TEST(FigureAxes, TickLabelsGiveWayToATextBesideThePlot) {
  std::string body;
  const TextBox beside{60, 140, 180, 190};  // over the label of 4, from y 178.8 to 192.8
  draw_axes(body, std::nullopt, y_axis(0, 10), "", "y", "", nullptr, std::span<const TextBox>(&beside, 1));
  const figure_text::AxisTicks ticks = figure_text::axis_ticks_of(body);
  EXPECT_EQ(ticks.y_lines.size(), 6u);
  EXPECT_EQ(ticks.y_labels, (std::vector<std::string>{"0", "2", "6", "8", "10"})) << body;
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
    for (const std::string& p : figure_text::marker_height_problems(body)) ADD_FAILURE() << p;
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

// A point low in the plot, beside the band legend's second row, whose text
// is too wide to stand beside it: above the point (its first height) the
// text would cover the legend's first row, and below it would leave the
// plot. It moves up, away from the point, to the nearest height clear of
// the legend; the heights between the two first ones, beside and over the
// point, are never taken, and the text never covers the dot.
TEST(FigureLineChart, MarkerTextMovesAwayFromItsPoint) {
  Chart c;
  c.series = {LineSeries{"", {LinePoint::at(0, 1.0), LinePoint::at(1, 0.523), LinePoint::at(2, 0.5)}}};
  c.bands = {{0, "unstable"}, {1, "stable"}, {2, "stable"}};
  c.marker = LinePoint::at(1, 0.523);
  c.label = "max_pole_radius = 0.5477 at a[0] = 1";
  const std::string body = draw(c, 0, 2);
  for (const std::string& p : figure_text::text_rule_problems(body)) ADD_FAILURE() << p;
  for (const std::string& p : figure_text::text_gap_problems(body, kTextGap)) ADD_FAILURE() << p;
  for (const std::string& p : figure_text::marker_height_problems(body)) ADD_FAILURE() << p;
  const std::optional<figure_text::ChartMarker> m = figure_text::chart_marker(body);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->cy, 256, 0.5);  // beside the second row
  double legend_top = 278;
  for (const figure_text::LegendEntry& e : figure_text::legend_entries(body)) legend_top = std::min(legend_top, e.box.y0);
  EXPECT_LE(m->text.box.y1, legend_top - kTextGap + 0.05);
  EXPECT_GE(m->text.box.y1, legend_top - kTextGap - 1.05);
  EXPECT_EQ(m->text.anchor, "middle");
}

}  // namespace
}  // namespace axes_test
}  // namespace qv::figures
