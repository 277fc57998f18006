#pragma once
// Axes, ticks, legend and path data shared by the charts, and the line chart
// body.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/figures/context.h"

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

struct LegendEntry {
  std::string label;
  std::string cls;  // a class name such as "qvp-b2"
};

// The drawing coordinate of a data value (not clamped; may be non-finite).
double axis_position(const PlotAxis& axis, double v);
// Tick values in increasing order.
std::vector<double> axis_ticks(const PlotAxis& axis);
// Grid lines with tick labels, the frame, the axis labels and the note line.
void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y,
               std::string_view x_label, std::string_view y_label, std::string_view note);
void draw_note(std::string& body, std::string_view note);
// The last four labelled entries, laid out leftward from the right edge.
void draw_legend(std::string& body, std::span<const LegendEntry> entries);
// "M x,y L x,y ..." of the placeable points; empty when none.
std::string path_data(std::span<const LinePoint> points, const PlotAxis& x, const PlotAxis& y);

// One curve of a line chart.
struct LineSeries {
  std::string label;
  std::vector<LinePoint> points;
};

// One sample of the band track; consecutive samples with one label form a band.
struct BandPoint {
  double x = 0;
  std::optional<std::string> label;
};

// The axis ranges a line chart chooses (exposed for the charts and tests).
PlotAxis line_chart_x_axis(double x_min, double x_max, bool discrete, bool x_log);
std::optional<PlotAxis> line_chart_y_axis(std::span<const LineSeries> series, const LinePoint& marker);

// The complete body of a line chart. The marker is drawn when present.
void plot_frame(std::string& body, std::span<const LineSeries> series, std::span<const BandPoint> bands,
                double x_min, double x_max, std::string_view x_label, std::string_view y_label,
                const LinePoint& marker, std::string_view marker_label, std::string_view note, bool discrete,
                bool x_log);

}  // namespace qv::figures
