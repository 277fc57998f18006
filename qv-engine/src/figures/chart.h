#pragma once
// Axes, ticks, legend and path data shared by the charts, and the line chart
// body.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"

namespace qv::figures {

// The output entry of that name, or null.
inline const OutputEntry* find_output(std::span<const OutputEntry> outputs, std::string_view name) {
  for (const auto& o : outputs) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

struct PlotAxis {
  double min = 0;
  double max = 1;
  double pixel_min = 0;
  double pixel_max = 1;
  bool log = false;
  // A linear axis of whole numbers (such as a filter's order): its ticks
  // stand a whole step of 1 or more apart, never between two whole values.
  bool whole = false;
};

// The two axes every chart uses: larger y values lie higher.
PlotAxis x_axis(double min, double max, bool log = false);
PlotAxis y_axis(double min, double max, bool log = false);

// One point of a curve; an absent point is a gap.
struct LinePoint {
  bool present = false;
  double x = 0;
  double y = 0;

  static LinePoint at(double x, double y) { return {true, x, y}; }
  static LinePoint gap() { return {}; }
};

// The box a text or a shape takes on the drawing surface.
struct TextBox {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

inline bool boxes_meet(const TextBox& a, const TextBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
inline TextBox widened(const TextBox& b, double by) { return {b.x0 - by, b.x1 + by, b.y0 - by, b.y1 + by}; }

enum class TextAnchor : uint8_t { Start, Middle, End };

// The box a text of that drawn width takes with its anchor at x on the
// baseline: its width, and the ascent and descent the style reserves.
TextBox text_box(double x, double baseline, TextAnchor anchor, double width, TextStyle style);

// Two values that differ by no more than a few units in the last place of
// the larger: one value rounded two ways, which an axis takes as one.
inline bool same_up_to_rounding(double a, double b) {
  constexpr double kRounding = 8 * std::numeric_limits<double>::epsilon();
  return std::fabs(b - a) <= kRounding * std::max(std::fabs(a), std::fabs(b));
}

struct LegendEntry {
  std::string label;
  std::string cls;  // a class name such as "qvp-b2"
};

// The drawing coordinate of a data value (not clamped; may be non-finite).
double axis_position(const PlotAxis& axis, double v);
// Tick values, strictly increasing.
std::vector<double> axis_ticks(const PlotAxis& axis);
// The labels of an axis's ticks (in increasing order): four significant
// digits, or as many more as it takes for neighbouring labels to differ.
std::vector<std::string> tick_labels(std::span<const double> ticks);
// A linear y axis whose scale can be read: where fewer than two of its grid
// lines would carry a label (labels that tell the ticks of a narrow range
// apart are too wide for the room left of the plot), the range widened
// about its middle until every line carries one (failing that, two or
// more). The y-axis label decides the room. A logarithmic axis as it is.
PlotAxis readable_y_axis(const PlotAxis& y, std::string_view y_label);
// Grid lines with tick labels, the frame, the axis labels and the note line.
// The boxes of the texts written are added to `texts` when it is given. A y
// tick label that would come within the text gap of a box in `clear_of`
// (a text the chart writes in the margin beside the plot) is left out.
void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y,
               std::string_view x_label, std::string_view y_label, std::string_view note,
               std::vector<TextBox>* texts = nullptr, std::span<const TextBox> clear_of = {});
// The boxes of the y tick labels draw_axes writes for that axis and y-axis
// label.
std::vector<TextBox> y_tick_label_boxes(const PlotAxis& y, std::string_view y_label);
void draw_note(std::string& body, std::string_view note);
// The last four labelled entries, laid out leftward from the right edge.
void draw_legend(std::string& body, std::span<const LegendEntry> entries);
// The widest gap across a jump a staircase's riser is drawn in, in drawing
// units, where the jumps were not closed in on (a quantity stepped, not
// followed between its values): a riser midway then stands within a unit of
// its jump; across a wider gap the jump's place is not known and the pen
// lifts. A followed staircase has its jumps closed in on as far as the same
// rule asks, on the range the chart draws across the plot's width (the
// follow's least step, kNarrowestStep).
inline constexpr double kStepRiser = surface::kPlotWidth / 256;
// Whether a staircase joins two neighbouring values, both placed: one level,
// a jump its sweep placed (`jumps_placed`), or one between values within
// kStepRiser of each other.
bool step_joined(const LinePoint& a, const LinePoint& b, const PlotAxis& x, bool jumps_placed);
// "M x,y L x,y ..." of the placeable points; empty when none. On a
// logarithmic y axis a zero or a value below the axis, a null of the curve,
// stands at the bottom of the plot. A staircase (`steps`) holds each value
// level up to its jump, drawn as a riser midway between the two values
// around it where the staircase joins them (step_joined): whatever its
// height where its sweep placed its jumps (a quantity of whole numbers
// passes through every whole number between two of its values where it
// moves one way between them, and the follow closes in on a jump a riser
// so placed would misplace by more than its tolerance); else the pen lifts
// across the jump. The pen lifts too at an absent point, where the
// function breaks.
std::string path_data(std::span<const LinePoint> points, const PlotAxis& x, const PlotAxis& y, bool steps = false,
                      bool jumps_placed = false);

// One curve of a line chart. A curve of whole numbers (`integers`, such as
// a filter's order) gives the y axis whole ticks when every curve is one; it
// is drawn as a staircase (`steps`) where the x values between its points
// exist (a quantity that varies continuously), its jumps placed where its
// sweep followed it (`jumps_placed`), with a dot on a value that no level
// or riser joins to another.
struct LineSeries {
  std::string label;
  std::vector<LinePoint> points;
  bool integers = false;
  bool steps = false;
  bool jumps_placed = false;
};

// One sample of the band track; consecutive samples with one label form a band.
struct BandPoint {
  double x = 0;
  std::optional<std::string> label;
};

// Where a text is set: the x of its anchor, its baseline and its anchor.
struct TextPlace {
  double x = 0;
  double baseline = 0;
  TextAnchor anchor = TextAnchor::Start;
};

// The place of the label of a point at x px, a text of the drawn width in
// the style, whose first place starts at first_x (right of the point) on
// first_baseline. A place is free when the label lies inside the picture,
// keeps the text gap across from every text in `texts` and line_gap above
// and below them, and covers no mark in `marks` (the points' dots). The
// first place when it is free; else the label ends as far left of the point
// as it would start right of it; else it is moved inward to fit the
// picture; else the same at the nearest height that is free, a unit at a
// time above and below. Where no place is free, the first one moved inward.
TextPlace place_point_label(double px, double first_x, double first_baseline, double width, TextStyle style,
                            double line_gap, std::span<const TextBox> texts, std::span<const TextBox> marks);
// The opening of an SVG text element at that place, up to its content:
// <text class="..." x="..." y="..." text-anchor="...">, the anchor left out
// when it is the start.
std::string text_element_start(std::string_view cls, const TextPlace& place);

// One value of a curve, weighed by the share of the x range it stands for;
// in a dip when the curve stands more than 100 times higher somewhere on
// each side of it (a null and the steep sides leading into it).
struct CurveValue {
  double y = 0;
  double weight = 0;
  bool dip = false;
};
// The curve's present points, in order of x, as values weighed by half the
// distance to each neighbour along the x axis drawn (in log x where
// `log_x`: the share of the plot's width each value holds; a lone point
// weighs nothing).
void add_curve_values(std::span<const LinePoint> points, std::vector<CurveValue>& out, bool log_x = false);
// The value below which the share of the weight lies (`total` the weight
// of all): the first of the values, sorted ascending, whose weight with all
// below it exceeds that share. Values that weigh one each give the value at
// the place ⌊n × share⌋ of n: the counted deciles.
double weight_share_value(std::span<const CurveValue> sorted, double total, double share);
// The floor of a logarithmic y axis for these values, or none where a linear
// axis suits them. Logarithmic where no value is negative and the values
// apart from zeros and dips span decades: the largest is more than 1000
// times the least of them, and more than 30 times the low tenth (the value
// below which a tenth of their weight lies). A few samples near a zero (a
// fold, a null) thus do not switch the scale; a stop band or an error rate
// does. The floor is the least of those values: the nulls below it are
// drawn reaching the bottom of the plot.
std::optional<double> log_axis_floor(std::span<const CurveValue> values);
// How far a logarithmic y axis reaches beyond its floor and its largest
// value, as a factor: a value below floor / kLogAxisMargin stands at the
// plot's bottom.
inline constexpr double kLogAxisMargin = 1.3;
// How far a linear y axis reaches beyond its values at each end, as a share
// of their span.
inline constexpr double kLinearAxisMargin = 0.06;

// The values a linear y axis spans (before its margins): all of them, or,
// where a few lie far beyond the rest (more than eight times the spread of
// the middle eight tenths), the middle eight tenths widened by their spread
// on each side, and the marker's value, when given, within it. The chart
// clips what lies beyond.
std::pair<double, double> linear_axis_values(std::span<const double> ys, std::optional<double> marker);

// The values a staircase's linear y axis spans (before its margins): as
// `linear_axis_values`, with the deciles weighed by the share of the x range
// each value holds (`CurveValue::weight`), so that a pole's run-off, where
// the sweep computed many values over a narrow stretch, is cut off the top.
std::pair<double, double> staircase_axis_values(std::span<const CurveValue> values, std::optional<double> marker);
// The share of the x range, a pixel of the plot's width, above which a
// staircase's logarithmic y axis ends: what the values above it hold is a
// pole's run-off (`log_staircase_top`).
inline constexpr double kRunOffShare = 1 / surface::kPlotWidth;
double log_staircase_top(std::span<const CurveValue> values, std::optional<double> marker);
// The y values a line chart draws its curves on, before the axis's margins:
// logarithmic from `log_floor` up to `top`, or linear over [lo, hi] (what
// lies beyond clipped); `any` where some value or the marker can be placed.
// Where every curve is a staircase (`LineSeries::steps`) the linear range is
// `staircase_axis_values`, and the axis is logarithmic only where the values
// within it span decades, up to `log_staircase_top`. The sweeps follow their curves on this same scale.
struct LineChartYValues {
  bool any = false;
  std::optional<double> log_floor;
  double lo = 0;
  double hi = 0;
  double top = 0;
};
// Where the x axis is logarithmic (`log_x`), each value weighs what it
// covers of it in log x.
LineChartYValues line_chart_y_values(std::span<const LineSeries> series, std::optional<double> marker,
                                     bool log_x = false);

// The axis ranges a line chart chooses (exposed for the charts and tests).
PlotAxis line_chart_x_axis(double x_min, double x_max, bool discrete, bool x_log);
// The y axis takes the y-axis label, whose room decides which tick labels
// can be written.
std::optional<PlotAxis> line_chart_y_axis(std::span<const LineSeries> series, const LinePoint& marker,
                                          std::string_view y_label, bool log_x = false);

// The complete body of a line chart. The marker is drawn when present.
void plot_frame(std::string& body, std::span<const LineSeries> series, std::span<const BandPoint> bands,
                double x_min, double x_max, std::string_view x_label, std::string_view y_label,
                const LinePoint& marker, std::string_view marker_label, std::string_view note, bool discrete,
                bool x_log);

}  // namespace qv::figures
