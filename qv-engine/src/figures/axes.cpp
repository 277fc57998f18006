// Axes, ticks, legend row and path data of the charts.
#include <climits>
#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

namespace {

int32_t sat_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(x);
}


}  // namespace

PlotAxis x_axis(double min, double max, bool log) { return PlotAxis{min, max, 96, 504, log}; }
PlotAxis y_axis(double min, double max, bool log) { return PlotAxis{min, max, 278, 44, log}; }

double axis_position(const PlotAxis& axis, double v) {
  double t = 0;
  if (axis.log)
    t = (std::log10(v) - std::log10(axis.min)) / (std::log10(axis.max) - std::log10(axis.min));
  else
    t = (v - axis.min) / (axis.max - axis.min);
  return axis.pixel_min + t * (axis.pixel_max - axis.pixel_min);
}

std::vector<double> axis_ticks(const PlotAxis& axis) {
  std::vector<double> ticks;
  if (axis.log) {
    const int64_t a = sat_i32(std::ceil(std::log10(axis.min)));
    const int64_t b = sat_i32(std::floor(std::log10(axis.max)));
    const int64_t n = b - a + 1 >= 2 ? b - a + 1 : 1;
    const int64_t s = std::max<int64_t>((n + 5) / 6, 1);
    if (b < a) {
      ticks.push_back(axis.min * std::sqrt(axis.max / axis.min));
      return ticks;
    }
    for (int64_t k = a; k <= b; k += s) ticks.push_back(std::pow(10.0, static_cast<double>(k)));
    return ticks;
  }
  const double span = axis.max - axis.min;
  if (!(span > 0) || !std::isfinite(span)) {
    ticks.push_back(axis.min);
    return ticks;
  }
  const double raw = span / 5;
  const double m = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / m;
  const double mult = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
  const double step = m * mult;
  double t = std::ceil(axis.min / step) * step;
  const double eps = 1e-9 * step;
  while (t <= axis.max + eps && ticks.size() < 12) {
    ticks.push_back(std::fabs(t) < eps ? 0.0 : t);
    t = t + step;
  }
  return ticks;
}

void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y,
               std::string_view x_label, std::string_view y_label, std::string_view note) {
  // A tick whose place cannot be computed is left out, so that every
  // coordinate written is a number.
  if (x) {
    for (double v : axis_ticks(*x)) {
      const double px = axis_position(*x, v);
      if (!std::isfinite(px)) continue;
      const std::string p = svg_f1(px);
      body += "<line class=\"qvp-g\" x1=\"" + p + "\" y1=\"44\" x2=\"" + p + "\" y2=\"278\"/><text class=\"qvp-t\" x=\"" +
              p + "\" y=\"298\" text-anchor=\"middle\">" + xml_escape(format_sig(v, 4)) + "</text>";
    }
  }
  if (y) {
    for (double v : axis_ticks(*y)) {
      const double py = axis_position(*y, v);
      if (!std::isfinite(py)) continue;
      const std::string p = svg_f1(py);
      body += "<line class=\"qvp-g\" x1=\"96\" y1=\"" + p + "\" x2=\"504\" y2=\"" + p +
              "\"/><text class=\"qvp-t\" x=\"90\" y=\"" + svg_f1(py + 5) + "\" text-anchor=\"end\">" +
              xml_escape(format_sig(v, 4)) + "</text>";
    }
  }
  body += "<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  if (!x_label.empty())
    body += "<text class=\"qvp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">" +
            xml_escape(shorten_text(x_label, 62)) + "</text>";
  if (!y_label.empty())
    body += "<text class=\"qvp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">" +
            xml_escape(shorten_text(y_label, 34)) + "</text>";
  draw_note(body, note);
}

void draw_note(std::string& body, std::string_view note) {
  if (note.empty()) return;
  body += "<text class=\"qvp-mt\" x=\"96\" y=\"20\">" + xml_escape(note) + "</text>";
}

void draw_legend(std::string& body, std::span<const LegendEntry> entries) {
  double x = 504;
  size_t drawn = 0;
  for (size_t k = entries.size(); k-- > 0 && drawn < 4;) {
    const LegendEntry& e = entries[k];
    if (e.label.empty()) continue;
    const std::string s = shorten_text(e.label, 22);
    x = x - (7.0 * static_cast<double>(char_count(s)) + 22);
    body += "<rect class=\"" + xml_escape(e.cls) + "\" x=\"" + svg_f1(x) +
            "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" x=\"" + svg_f1(x + 16) + "\" y=\"37\">" +
            xml_escape(s) + "</text>";
    ++drawn;
  }
}

std::string path_data(std::span<const LinePoint> points, const PlotAxis& x, const PlotAxis& y) {
  std::string out;
  bool pen_down = false;
  bool have_last = false;
  double last_y = 0, last_py = 0;
  for (const LinePoint& p : points) {
    if (!p.present || (x.log && !(p.x > 0)) || (y.log && !(p.y > 0))) {
      pen_down = false;
      continue;
    }
    const double px = axis_position(x, p.x);
    const double py = axis_position(y, p.y);
    if (!std::isfinite(px) || !std::isfinite(py)) {
      pen_down = false;
      continue;
    }
    bool move = !pen_down;
    if (have_last && last_y * p.y < 0 && std::fabs(py - last_py) > 140.4) move = true;
    out += move ? "M" : "L";
    out += svg_f1(px);
    out += ",";
    out += svg_f1(py);
    out += " ";
    pen_down = true;
    have_last = true;
    last_y = p.y;
    last_py = py;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace qv::figures
