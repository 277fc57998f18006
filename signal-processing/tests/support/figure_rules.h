#pragma once
// Test-only: the rules every figure of an answer keeps, checked from what a
// reader sees in its SVG and caption and from the capability solved again.
// A sweep's line stays within 14 px of the curve between its drawn points,
// in the plot's own units (a logarithmic axis in log10); on a logarithmic
// y axis every null of the curve inside the drawn range reaches the bottom
// of the drawn curve; the capability's main figure comes first; a caption
// hedges ("the curve may swing further") only a line not known to follow,
// never a straight one; no sweep draws only what rounding left of an exact
// zero; a caption says "narrowed" only of a drawn range narrower than the
// range it names; bar value labels stand by their own bars; texts stand
// inside the picture and apart; a curve of whole numbers is a staircase on
// whole ticks; a y axis is logarithmic exactly where the values apart from
// dips span decades (1000 times overall, 30 times above the low tenth), its
// floor set by no null. Each rule is a function over data a test
// can also make by hand, so that the checker itself can be shown to catch
// a planted fault.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../../qv-engine/tests/support/figure_text.h"
#include "qv_engine/figures/text_width.h"

namespace figure_rules {

enum class Rule {
  Follow,
  LogNull,
  FirstFigure,
  Hedge,
  Residue,
  Narrowed,
  BarLabels,
  Texts,
  Staircase,
  LogScale,
  OneLine,
  NarrowedPastNeed,
  Kept,
  Risers,
  RunOff,
  Folds
};

inline constexpr Rule kAllRules[] = {Rule::Follow,    Rule::LogNull,  Rule::FirstFigure, Rule::Hedge,
                                     Rule::Residue,   Rule::Narrowed, Rule::BarLabels,   Rule::Texts,
                                     Rule::Staircase, Rule::LogScale, Rule::OneLine,     Rule::NarrowedPastNeed,
                                     Rule::Kept,      Rule::Risers,   Rule::RunOff,      Rule::Folds};

inline const char* rule_name(Rule r) {
  switch (r) {
    case Rule::Follow: return "follow";
    case Rule::LogNull: return "log-null";
    case Rule::FirstFigure: return "first-figure";
    case Rule::Hedge: return "hedge";
    case Rule::Residue: return "residue";
    case Rule::Narrowed: return "narrowed";
    case Rule::BarLabels: return "bar-labels";
    case Rule::Texts: return "texts";
    case Rule::Staircase: return "staircase";
    case Rule::LogScale: return "log-scale";
    case Rule::OneLine: return "one-line";
    case Rule::NarrowedPastNeed: return "narrowed-past-need";
    case Rule::Kept: return "kept";
    case Rule::Risers: return "risers";
    case Rule::RunOff: return "run-off";
    case Rule::Folds: return "folds";
  }
  return "?";
}

// A line that stands farther than this from the curve, in drawing units,
// has left it.
inline constexpr double kOffCurve = 14;
// A null reaches the bottom when the line there comes within this of the
// lowest point the curve is drawn at (positions are written to a tenth).
inline constexpr double kNullSlack = 1.5;
// What rounding leaves of an exact zero, against the size the value has
// for inputs near those given (as the explanations judge "0 within
// rounding").
inline constexpr double kResidue = 1e-13;
// The hedge a caption writes under a line whose gaps were not all checked.
inline constexpr std::string_view kHedge = "Between the values computed here the curve may swing further than the line shows.";

inline constexpr double kPlotTop = 44, kPlotBottom = 278, kPlotLeft = 96, kPlotRight = 504;

inline std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// A tick label read as a number ("1e-05", "−3", "2.5"); none for another
// text.
inline std::optional<double> label_value(std::string text) {
  for (size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
  if (text.empty()) return std::nullopt;
  size_t used = 0;
  try {
    const double v = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

// One axis of a chart as drawn: position = a + b * u, with u the value or
// its log10 on a logarithmic axis.
struct AxisMap {
  bool log = false;
  double a = 0, b = 1;

  double unit(double v) const { return log ? std::log10(v) : v; }
  double position(double v) const { return a + b * unit(v); }
  double value(double position) const {
    const double u = (position - a) / b;
    return log ? std::pow(10.0, u) : u;
  }
};

// The axis through labelled ticks (value, position): logarithmic when every
// label is a power of ten and each is ten times the one before or more
// (the ticks of a linear axis are a step of 1, 2 or 5 apart, never such a
// ratio). Needs two ticks or more.
inline std::optional<AxisMap> axis_through(std::vector<std::pair<double, double>> ticks) {
  if (ticks.size() < 2) return std::nullopt;
  std::sort(ticks.begin(), ticks.end());
  bool log = true;
  for (size_t i = 0; i < ticks.size() && log; ++i) {
    const double v = ticks[i].first;
    const double e = v > 0 ? std::round(std::log10(v)) : 0;
    log = v > 0 && std::fabs(v / std::pow(10.0, e) - 1) < 1e-9 &&
          (i == 0 || v >= 9.99 * ticks[i - 1].first);
  }
  AxisMap m;
  m.log = log;
  // Least squares through the ticks.
  double su = 0, sp = 0, suu = 0, sup = 0;
  const double n = static_cast<double>(ticks.size());
  for (const auto& [v, p] : ticks) {
    const double u = m.unit(v);
    su += u;
    sp += p;
    suu += u * u;
    sup += u * p;
  }
  const double d = n * suu - su * su;
  if (!(std::fabs(d) > 0)) return std::nullopt;
  m.b = (n * sup - su * sp) / d;
  m.a = (sp - m.b * su) / n;
  if (!std::isfinite(m.a) || !std::isfinite(m.b) || m.b == 0) return std::nullopt;
  return m;
}

struct Vertex {
  double x = 0, y = 0;
  bool move = false;  // the pen lifted before it
};

// A line chart as drawn: its two axes and its curves (qvp-c, qvp-c2, ...),
// in the order written.
struct LineChart {
  AxisMap x, y;
  std::vector<std::vector<Vertex>> curves;
  // The values of the labelled y ticks, ascending.
  std::vector<double> y_ticks;
};

inline std::vector<Vertex> path_vertices(const std::string& d) {
  std::vector<Vertex> out;
  size_t i = 0;
  while (i < d.size()) {
    const size_t end = std::min(d.find(' ', i), d.size());
    const std::string point = d.substr(i + 1, end - i - 1);
    const size_t comma = point.find(',');
    if (comma != std::string::npos)
      out.push_back({figure_text::number(point.substr(0, comma)), figure_text::number(point.substr(comma + 1)), d[i] == 'M'});
    i = end + 1;
  }
  return out;
}

// The chart of a sweep's SVG: x ticks are the grid lines across the plot's
// height with a label centred on them at the baseline 298 (labels moved
// inward at the picture's edges are not counted), y ticks the lines across
// its width with a label ending at x 90 on the baseline 5 below.
inline std::optional<LineChart> read_line_chart(std::string_view svg) {
  std::vector<double> x_lines, y_lines;
  figure_text::for_each_tag(svg, "<line class=\"qvp-g\"", [&](std::string_view tag) {
    using figure_text::attribute;
    if (attribute(tag, "y1") == "44" && attribute(tag, "y2") == "278" && attribute(tag, "x1") == attribute(tag, "x2"))
      x_lines.push_back(figure_text::number(attribute(tag, "x1")));
    if (attribute(tag, "x1") == "96" && attribute(tag, "x2") == "504" && attribute(tag, "y1") == attribute(tag, "y2"))
      y_lines.push_back(figure_text::number(attribute(tag, "y1")));
  });
  std::vector<std::pair<double, double>> xs, ys;
  for (const figure_text::DrawnText& t : figure_text::drawn_texts(svg)) {
    if (t.cls != "qvp-t") continue;
    const std::optional<double> v = label_value(t.text);
    if (!v) continue;
    if (t.baseline == 298 && t.anchor == "middle")
      for (double p : x_lines)
        if (std::fabs(p - t.x) < 0.06) xs.emplace_back(*v, p);
    if (t.anchor == "end" && t.x == 90)
      for (double p : y_lines)
        if (std::fabs(p + 5 - t.baseline) < 0.06) ys.emplace_back(*v, p);
  }
  const std::optional<AxisMap> x = axis_through(xs), y = axis_through(ys);
  if (!x || !y) return std::nullopt;
  LineChart c{*x, *y, {}, {}};
  for (const auto& t : ys) c.y_ticks.push_back(t.first);
  std::sort(c.y_ticks.begin(), c.y_ticks.end());
  const size_t group = svg.find("<g clip-path=");
  if (group == std::string_view::npos) return c;
  const size_t group_end = svg.find("</g>", group);
  for (size_t pos = svg.find("<path class=\"qvp-c", group); pos < group_end;
       pos = svg.find("<path class=\"qvp-c", pos + 1))
    c.curves.push_back(path_vertices(figure_text::attribute(svg.substr(pos, svg.find('>', pos) - pos), "d")));
  return c;
}

// The value of the curve a chart draws at x; none where the inputs admit
// no answer.
using Curve = std::function<std::optional<double>(double)>;

// One place of the curve, solved again: where it stands along x (drawing
// units), its value there, and the drawn line's height there.
struct Sample {
  double px = 0;
  double x = 0;
  std::optional<double> y;
  double line = 0;
  bool vertex = false;  // at a drawn point
};

// How many places inside each gap between two drawn points are solved
// again (besides the points themselves).
inline constexpr int kBetween = 3;

// A height in drawing units kept to the plot and a unit beyond (what lies
// further is cut off by the plot's clip): a value of 0 or less on a
// logarithmic axis lies below the bottom.
inline double shown_height(const AxisMap& y, double v) {
  const double p = y.log && !(v > 0) ? kPlotBottom + 1 : y.position(v);
  return std::clamp(p, kPlotTop - 1, kPlotBottom + 1);
}

// How far a height stands from the drawn line within kAcross left and
// right of it: 0 inside the heights the line takes there, else the
// distance to the nearest of them. None where no stretch of line is drawn.
// A step may be drawn steep across a gap of 1/256 of the plot's width (its
// two values that close around the jump): every height of such a stretch
// is the line's own anywhere inside it.
inline constexpr double kAcross = (kPlotRight - kPlotLeft) / 256;

inline std::optional<double> line_distance(const std::vector<Vertex>& path, double px, double py) {
  double lo = 1e300, hi = -1e300;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i + 1].move) continue;
    const Vertex &a = path[i], &b = path[i + 1];
    const double x0 = std::max(std::min(a.x, b.x), px - kAcross), x1 = std::min(std::max(a.x, b.x), px + kAcross);
    if (x0 > x1) continue;
    for (double x : {x0, x1}) {
      const double t = b.x != a.x ? (x - a.x) / (b.x - a.x) : 0;
      for (double y : b.x != a.x ? std::vector<double>{a.y + t * (b.y - a.y)} : std::vector<double>{a.y, b.y}) {
        y = std::clamp(y, kPlotTop - 1, kPlotBottom + 1);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
    }
  }
  if (lo > hi) return std::nullopt;
  return py < lo ? lo - py : py > hi ? py - hi : 0;
}

// The curve solved at every drawn point and at kBetween places inside each
// drawn stretch of line, in drawing order.
// A sweep over whole values (or a list of them) is solved at its drawn
// points only: the line between them joins values, it draws no curve.
inline std::vector<Sample> curve_samples(const LineChart& chart, const std::vector<Vertex>& path, const Curve& curve,
                                         bool between = true) {
  std::vector<Sample> out;
  for (size_t i = 0; i < path.size(); ++i) {
    const bool joined = i + 1 < path.size() && !path[i + 1].move;
    const int parts = joined && between ? kBetween + 1 : 1;
    for (int k = 0; k < parts; ++k) {
      const double t = static_cast<double>(k) / parts;
      Sample s;
      s.px = path[i].x + (joined ? t * (path[i + 1].x - path[i].x) : 0);
      s.line = path[i].y + (joined ? t * (path[i + 1].y - path[i].y) : 0);
      s.x = chart.x.value(s.px);
      s.y = curve(s.x);
      s.vertex = k == 0;
      out.push_back(s);
    }
  }
  return out;
}

// The line leaves the curve: a place where the curve, solved again, stands
// farther than kOffCurve above or below the drawn line (line_distance). One line for the curve, with the farthest place and
// how many places are off.
inline std::optional<std::string> follow_problem(const LineChart& chart, const std::vector<Vertex>& path,
                                                 const std::vector<Sample>& samples) {
  double worst = 0;
  const Sample* at = nullptr;
  size_t off = 0, checked = 0;
  for (const Sample& s : samples) {
    if (!s.y || !std::isfinite(*s.y)) continue;
    const std::optional<double> found = line_distance(path, s.px, shown_height(chart.y, *s.y));
    if (!found) continue;  // a lone point
    const double d = *found;
    ++checked;
    if (d > kOffCurve) {
      ++off;
      if (d > worst) {
        worst = d;
        at = &s;
      }
    }
  }
  if (!at) return std::nullopt;
  return "the curve at x = " + num(at->x) + " is " + num(*at->y) + " (drawn at y " + num(shown_height(chart.y, *at->y)) +
         ") but the line stands at y " + num(std::clamp(at->line, kPlotTop - 1, kPlotBottom + 1)) + ": " + num(worst) +
         " px away (more than " + num(kOffCurve) + "); " + std::to_string(off) + " of " + std::to_string(checked) +
         " places solved again are off" + (chart.y.log ? " (log y axis)" : "") + (chart.x.log ? " (log x axis)" : "");
}

// How far from its jump a staircase's riser may stand where its sweep
// followed it (the caption does not hedge): a few pixels.
inline constexpr double kRiserOff = 3;

// A followed staircase's riser away from its jump: beside each riser of one
// step (values a whole unit apart, both on the plot, the riser taller than
// twice kRiserOff), the curve solved
// again kRiserOff to its left holds the level before it, and kRiserOff to
// its right the level after it, where the drawn levels reach that far.
inline std::optional<std::string> riser_problem(const LineChart& chart, const std::vector<Vertex>& path,
                                                const Curve& curve) {
  auto on_plot = [](double y) { return y > kPlotTop && y < kPlotBottom; };
  for (size_t i = 1; i + 2 < path.size(); ++i) {
    const Vertex &before = path[i - 1], &a = path[i], &b = path[i + 1], &after = path[i + 2];
    // A riser: a level up to it, a vertical stroke, a level after it.
    if (a.move || b.move || after.move || a.x != b.x || a.y == b.y || before.y != a.y || after.y != b.y) continue;
    // A riser no taller than twice the distance misses its staircase by at
    // most half its height wherever it stands.
    if (!on_plot(a.y) || !on_plot(b.y) || std::fabs(a.y - b.y) <= 2 * kRiserOff) continue;
    // + 0.0 writes a level rounded from below zero as 0, not -0.
    const double ya = std::round(chart.y.value(a.y)) + 0.0, yb = std::round(chart.y.value(b.y)) + 0.0;
    if (std::fabs(ya - yb) != 1) continue;
    for (const auto& [px, level] : {std::make_pair(a.x - kRiserOff, ya), std::make_pair(a.x + kRiserOff, yb)}) {
      if (px < before.x || px > after.x) continue;
      const double x = chart.x.value(px);
      const std::optional<double> y = curve(x);
      if (y && std::isfinite(*y) && *y != level)
        return "the staircase is " + num(*y) + " at x = " + num(x) + ", " + num(kRiserOff) +
               " px from the riser drawn between " + num(ya) + " and " + num(yb) + ", where its line holds " +
               num(level);
    }
  }
  return std::nullopt;
}

// On a logarithmic y axis, each null of the curve inside the drawn range:
// a dip where the curve, solved again at its lowest, is 0, lies below the
// plot, or is a billionth of the curve's largest drawn value or less. The
// line there must reach the lowest height the curve is drawn at. The dips
// come from the samples; each is searched for its lowest value (golden
// section, in the plot's units).
inline std::vector<std::string> log_null_problems(const LineChart& chart, const std::vector<Vertex>& path,
                                                  const std::vector<Sample>& samples, const Curve& curve,
                                                  double lowest_drawn) {
  std::vector<std::string> out;
  if (!chart.y.log || samples.size() < 3) return out;
  // The largest value drawn: what lies above the plot (a pole) is cut off.
  double largest = 0;
  for (const Sample& s : samples)
    if (s.y && std::isfinite(*s.y)) largest = std::max(largest, std::min(*s.y, chart.y.value(kPlotTop)));
  const double bottom_value = chart.y.value(kPlotBottom);
  auto level = [&](std::optional<double> y) { return !y ? 1e300 : *y > 0 ? std::log10(*y) : -1e300; };
  for (size_t i = 1; i + 1 < samples.size(); ++i) {
    const Sample &l = samples[i - 1], &c = samples[i], &r = samples[i + 1];
    if (!c.y || !l.y || !r.y) continue;
    if (!(level(c.y) <= level(l.y) && level(c.y) < level(r.y))) continue;
    // The lowest value in [l, r], searched along the drawn x.
    double a = l.px, b = r.px, low_px = c.px;
    double low = *c.y;
    constexpr double kGolden = 0.6180339887498949;
    double x1 = b - kGolden * (b - a), x2 = a + kGolden * (b - a);
    auto value = [&](double px) {
      const std::optional<double> y = curve(chart.x.value(px));
      const double v = y ? *y : 1e300;
      if (v < low) {
        low = v;
        low_px = px;
      }
      return y ? level(y) : 1e300;
    };
    double f1 = value(x1), f2 = value(x2);
    for (int k = 0; k < 60 && low > 0 && b - a > 1e-12 * (r.px - l.px + 1); ++k) {
      if (f1 < f2) {
        b = x2;
        x2 = x1;
        f2 = f1;
        x1 = b - kGolden * (b - a);
        f1 = value(x1);
      } else {
        a = x1;
        x1 = x2;
        f1 = f2;
        x2 = a + kGolden * (b - a);
        f2 = value(x2);
      }
    }
    if (!(low <= 0 || low < bottom_value || low <= 1e-9 * largest)) continue;
    // The lowest the line comes between the neighbouring places, or within
    // kAcross beside them: a null is drawn as the line's tip where the
    // values closest to it stand, which may be a fraction of a pixel from
    // the null itself (the narrowest stretch the chart draws steep).
    double reached = -1e300;
    bool gap = false;
    for (size_t k = 0; k < path.size(); ++k) {
      if (path[k].x < l.px - kAcross || path[k].x > r.px + kAcross) continue;
      reached = std::max(reached, path[k].y);
      gap = gap || path[k].move;
    }
    reached = std::max(reached, std::max(l.line, r.line));
    if (reached >= std::min(lowest_drawn, kPlotBottom) - kNullSlack) continue;
    out.push_back("the null near x = " + num(chart.x.value(low_px)) + " (the curve is " + num(low) +
                  " there) is drawn down to y " + num(reached) + " (the value " + num(chart.y.value(reached)) +
                  "), " + num(std::min(lowest_drawn, kPlotBottom) - reached) +
                  " px above the curve's lowest drawn point at y " + num(std::min(lowest_drawn, kPlotBottom)) +
                  (gap ? "; the line is broken there" : ""));
  }
  return out;
}

// A curve of whole numbers (a filter's order) read as a slope: a y tick
// between two whole values, or, over a quantity that varies continuously, a
// drawn stretch that is neither level nor upright (a staircase holds each
// value level and rises at its jumps).
inline std::vector<std::string> staircase_problems(const LineChart& chart, const std::vector<Vertex>& path,
                                                   bool continuous) {
  std::vector<std::string> out;
  for (double t : chart.y_ticks)
    if (std::fabs(t - std::round(t)) > 1e-9 * std::max(1.0, std::fabs(t)))
      out.push_back("a y tick reads " + num(t) + " on a curve of whole numbers");
  if (!continuous) return out;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Vertex &a = path[i], &b = path[i + 1];
    if (b.move || std::fabs(b.x - a.x) <= 0.05 || std::fabs(b.y - a.y) <= 0.05) continue;
    out.push_back("the curve of whole numbers slopes from (" + num(a.x) + ", " + num(a.y) + ") to (" + num(b.x) +
                  ", " + num(b.y) + "), reading " + num(chart.y.value(a.y)) + " to " + num(chart.y.value(b.y)) +
                  " where it holds whole values");
    break;
  }
  return out;
}

// A staircase broken apart: the pen lifts between two drawn values (or
// leaves one alone) where the curve, solved again at places between them,
// answers at every one and stays between the two values: the whole numbers
// pass one by one from one value to the other there, and a riser should
// join them. Where the curve runs beyond both (an order running off to
// infinity) or gives no answer, the pen may lift.
inline constexpr int kBreakPlaces = 7;

inline std::vector<std::string> staircase_break_problems(const LineChart& chart, const std::vector<Vertex>& path,
                                                         const Curve& curve) {
  std::vector<std::string> out;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    if (!path[k + 1].move) continue;
    const double x0 = chart.x.value(path[k].x), x1 = chart.x.value(path[k + 1].x);
    const std::optional<double> y0 = curve(x0), y1 = curve(x1);
    if (!y0 || !y1 || !std::isfinite(*y0) || !std::isfinite(*y1) || !(x1 > x0)) continue;
    const double lo = std::min(*y0, *y1), hi = std::max(*y0, *y1);
    bool between = true;
    for (int i = 1; i <= kBreakPlaces && between; ++i) {
      const double x = chart.x.log ? x0 * std::pow(x1 / x0, static_cast<double>(i) / (kBreakPlaces + 1))
                                   : x0 + (x1 - x0) * i / (kBreakPlaces + 1);
      const std::optional<double> y = curve(x);
      between = y && std::isfinite(*y) && *y >= lo && *y <= hi;
    }
    if (!between) continue;
    out.push_back("the staircase breaks apart between x = " + num(x0) + " and " + num(x1) + " (values " + num(*y0) +
                  " and " + num(*y1) + "), where the curve passes through the whole numbers between them");
  }
  return out;
}

// The scale rule of a line chart's y axis, as the charts state it: the axis
// is logarithmic where no value is negative and the values apart from zeros
// and dips (a value with the curve more than 100 times higher somewhere on
// each side of it: a null and the steep sides into it) span more than 1000
// times overall and more than 30 times above the low tenth (the value below
// which a tenth of their weight lies, each value weighed by half the x
// distance to its neighbours along the x axis as drawn); its floor is the least of those values, the
// axis reaching 1.3 times beyond it. A curve is given as (x, y) places in
// order of x, each curve of a chart on its own: the values at the drawn
// points (between them a pole may reach values no drawn point shows).
struct ScaleFacts {
  bool negative = false;
  double most = 0, least = 0, low = 0;
  bool any = false;
};

inline ScaleFacts scale_facts(const std::vector<std::vector<std::pair<double, double>>>& curves) {
  ScaleFacts f;
  struct Weighed {
    double y, w;
  };
  std::vector<Weighed> kept;
  double total = 0;
  for (const auto& c : curves) {
    const size_t n = c.size();
    std::vector<double> left(n), right(n);
    for (size_t i = 0; i < n; ++i) left[i] = std::max(i ? left[i - 1] : c[i].second, c[i].second);
    for (size_t i = n; i-- > 0;) right[i] = std::max(i + 1 < n ? right[i + 1] : c[i].second, c[i].second);
    for (size_t i = 0; i < n; ++i) {
      const double y = c[i].second;
      if (y < 0) f.negative = true;
      if (!(y > 0) || (100 * y < left[i] && 100 * y < right[i])) continue;
      const double w = ((i > 0 ? c[i].first - c[i - 1].first : 0) + (i + 1 < n ? c[i + 1].first - c[i].first : 0)) / 2;
      kept.push_back({y, std::fabs(w)});
      total += std::fabs(w);
    }
  }
  if (kept.empty()) return f;
  std::sort(kept.begin(), kept.end(), [](const Weighed& a, const Weighed& b) { return a.y < b.y; });
  f.any = true;
  f.least = kept.front().y;
  f.most = kept.back().y;
  f.low = f.least;
  double seen = 0;
  if (total > 0)
    for (const Weighed& k : kept) {
      seen += k.w;
      f.low = k.y;
      if (seen >= 0.1 * total) break;
    }
  return f;
}

// The values a chart drew, from the places of a curve solved again: on a
// logarithmic axis the value each drawn point's height reads (to a fraction
// of a percent), or, at the plot's bottom, where a null or a value below the
// floor stands, the value solved again there; on a linear axis, whose
// heights read small values coarsely, each point solved again, or the value
// its height reads where that stands off the point (a pole, or a jump a
// rounding of the point's place away).
// A point drawn at the bottom stands where its place, written to a tenth of
// a unit, says within half a tenth: beside a null, whose curve falls
// steeply, the least value there (with `curve`) is the one drawn.
inline std::vector<std::pair<double, double>> drawn_values(const LineChart& chart, const std::vector<Sample>& samples,
                                                           const Curve* curve = nullptr) {
  std::vector<std::pair<double, double>> out;
  for (const Sample& s : samples) {
    if (!s.vertex || !s.y || !std::isfinite(*s.y)) continue;
    if (chart.y.log) {
      double y = *s.y;
      if (curve != nullptr && s.line >= kPlotBottom - 0.05)
        for (double d : {-0.05, 0.05})
          if (const std::optional<double> v = (*curve)(chart.x.value(s.px + d)); v && std::isfinite(*v)) y = std::min(y, *v);
      out.emplace_back(s.x, s.line >= kPlotBottom - 0.05 ? std::max(y, 0.0) : chart.y.value(s.line));
      continue;
    }
    out.emplace_back(s.x, std::fabs(chart.y.position(*s.y) - s.line) <= kOffCurve ? *s.y : chart.y.value(s.line));
  }
  return out;
}

// How clearly the values must fall on one side of the scale rule before a
// chart on the other side breaks it (the values solved again here are not
// quite the ones the chart drew), and how far below the floor a
// logarithmic axis may reach before a null sets its scale.
inline constexpr double kScaleMargin = 1.5;
inline constexpr double kFloorMargin = 10;

// The highest value a staircase's linear axis keeps: where the values span
// more than eight times the spread between the two values below which a
// tenth and nine tenths of the x range lie (each value weighed by half the x
// distance to its neighbours), the higher of those two (a pole's run-off
// leaves through the top); else the largest value.
inline double staircase_top(const std::vector<std::vector<std::pair<double, double>>>& curves) {
  std::vector<std::pair<double, double>> weighed;  // (value, weight)
  double total = 0;
  for (const auto& c : curves)
    for (size_t i = 0; i < c.size(); ++i) {
      const double w =
          std::fabs((i > 0 ? c[i].first - c[i - 1].first : 0) + (i + 1 < c.size() ? c[i + 1].first - c[i].first : 0)) / 2;
      weighed.emplace_back(c[i].second, w);
      total += w;
    }
  if (weighed.empty()) return 0;
  std::sort(weighed.begin(), weighed.end());
  const double lo = weighed.front().first, hi = weighed.back().first;
  if (!(total > 0)) return hi;
  double seen = 0, q10 = lo, q90 = hi;
  bool low_found = false;
  for (const auto& [y, w] : weighed) {
    seen += w;
    if (!low_found && seen >= 0.1 * total) {
      q10 = y;
      low_found = true;
    }
    if (seen >= 0.9 * total) {
      q90 = y;
      break;
    }
  }
  return q90 > q10 && hi - lo > 8 * (q90 - q10) ? q90 : hi;
}

// A y axis is logarithmic exactly where the values apart from zeros and dips
// span decades; a staircase's (`staircase`: every curve one of whole numbers
// over a quantity that varies continuously) where the values its linear
// axis keeps (up to `staircase_top`) do, with the user's own value
// (`marker`, which the chart marks): a pole's run-off leaves through the top
// of a linear axis, and makes no logarithmic one, while an order of
// thousands at the user's value beside the pole, with the steps around it,
// spans the decades of one.
inline std::optional<std::string> log_scale_problem(const LineChart& chart,
                                                    const std::vector<std::vector<std::pair<double, double>>>& curves,
                                                    bool staircase = false, std::optional<double> marker = std::nullopt) {
  // Each value weighs what it covers of the x axis as drawn: in log x on a
  // logarithmic one.
  std::vector<std::vector<std::pair<double, double>>> kept = curves;
  if (chart.x.log)
    for (auto& c : kept)
      for (auto& p : c) p.first = p.first > 0 ? std::log(p.first) : -1e300;
  if (staircase) {
    const double top = staircase_top(kept);
    for (auto& c : kept) std::erase_if(c, [&](const auto& p) { return p.second > top; });
    // The user's value weighs nothing along the x axis.
    if (marker && std::isfinite(*marker)) kept.push_back({{0.0, *marker}});
  }
  const ScaleFacts f = scale_facts(kept);
  if (!f.any) return std::nullopt;
  const std::string facts = "the values apart from zeros and dips span " + num(f.most / f.least) +
                            " times, and " + num(f.most / f.low) + " times above the low tenth" +
                            (f.negative ? ", and some are negative" : "");
  if (chart.y.log) {
    if (f.negative || f.most / f.least < 1000 / kScaleMargin || f.most / f.low < 30 / kScaleMargin)
      return "the y axis is logarithmic, yet " + facts;
    const double bottom = chart.y.value(kPlotBottom);
    if (bottom < f.least / (1.3 * kFloorMargin))
      return "the logarithmic y axis reaches down to " + num(bottom) +
             ", far below the least value outside the dips (" + num(f.least) + "): a null sets its scale";
    if (bottom > kScaleMargin * f.least)
      return "the logarithmic y axis starts at " + num(bottom) + ", above " + num(f.least) +
             ", a value outside the dips it should show";
    return std::nullopt;
  }
  if (!f.negative && f.most / f.least > 1000 * kScaleMargin && f.most / f.low > 30 * kScaleMargin)
    return "the y axis is linear, yet " + facts;
  return std::nullopt;
}

// A caption hedges a line that is straight and followed: every drawn point
// on one line in the plot's units and the curve, solved between them,
// within a unit of it.
inline std::optional<std::string> hedge_problem(std::string_view caption, const LineChart& chart,
                                                const std::vector<Vertex>& path, const std::vector<Sample>& samples) {
  if (caption.find(kHedge) == std::string_view::npos || path.size() < 2) return std::nullopt;
  const Vertex a = path.front(), b = path.back();
  if (!(b.x > a.x)) return std::nullopt;
  auto on_line = [&](double px) { return a.y + (px - a.x) / (b.x - a.x) * (b.y - a.y); };
  for (const Vertex& v : path)
    if (v.move && &v != &path.front()) return std::nullopt;
  double most = 0;
  for (const Vertex& v : path) most = std::max(most, std::fabs(v.y - on_line(v.x)));
  for (const Sample& s : samples) {
    if (!s.y || !std::isfinite(*s.y)) return std::nullopt;
    most = std::max(most, std::fabs(chart.y.position(*s.y) - on_line(s.px)));
  }
  if (most > 1) return std::nullopt;
  return "the caption says \"" + std::string(kHedge) + "\" under a straight line the curve follows (" +
         std::to_string(samples.size()) + " places solved again, all within " + num(most) + " px of it)";
}

// A sweep of nothing but rounding residue: the largest value the curve
// takes over the drawn range is at most kResidue of the size the same value
// has for inputs near the user's.
inline std::optional<std::string> residue_problem(double largest_drawn, double nearby_size) {
  if (!(nearby_size > 0) || !(largest_drawn <= kResidue * nearby_size)) return std::nullopt;
  return "every value drawn is rounding residue of an exact zero: at most " + num(largest_drawn) +
         " where inputs near yours give " + num(nearby_size);
}

// What rounding leaves of an exact zero in a bar, against the size the
// answer's own sweeps draw its output at nearby (the lobes beside a null,
// not the curve's peak: a share ten times looser than kResidue).
inline constexpr double kBarResidue = 1e-12;

// Bars of nothing but rounding residue: every value the caption of the
// outputs' bars lists ("name (meaning) = value; ...") is at most
// kBarResidue of the largest size the answer's sweeps draw those outputs
// at (`sizes`, by output name; the bars share one unit), and not every one
// an exact zero, which the bars draw as it is.
inline std::optional<std::string> bars_residue_problem(std::string_view caption,
                                                       const std::map<std::string, double>& sizes) {
  std::string_view body;
  for (std::string_view head : {"Every answer of one unit for your inputs: ", "The answer for your inputs: "}) {
    if (caption.substr(0, head.size()) == head) body = caption.substr(head.size());
  }
  if (body.empty()) return std::nullopt;
  body = body.substr(0, body.find(". Your inputs:"));
  double size = 0, largest = 0;
  while (!body.empty()) {
    const std::string_view item = body.substr(0, body.find("; "));
    body = item.size() < body.size() ? body.substr(item.size() + 2) : std::string_view{};
    const auto eq = item.rfind(" = ");
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string value(item.substr(eq + 3));
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(v)) return std::nullopt;
    largest = std::max(largest, std::fabs(v));
    if (const auto it = sizes.find(std::string(item.substr(0, item.find(" ("))));
        it != sizes.end())
      size = std::max(size, it->second);
  }
  if (!(largest > 0) || !(largest <= kBarResidue * size)) return std::nullopt;
  return "every bar is rounding residue of an exact zero: at most " + num(largest) + " where the sweeps draw " +
         num(size);
}

// The numbers of "runs from A to B" and of "Over the whole range, C to D".
inline std::optional<std::pair<double, double>> range_after(std::string_view caption, std::string_view head) {
  const size_t at = caption.find(head);
  if (at == std::string_view::npos) return std::nullopt;
  std::string rest(caption.substr(at + head.size()));
  const size_t to = rest.find(" to ");
  if (to == std::string::npos) return std::nullopt;
  const std::optional<double> lo = label_value(rest.substr(0, to));
  std::string hi_text = rest.substr(to + 4);
  hi_text = hi_text.substr(0, hi_text.find_first_of(" ,"));
  const std::optional<double> hi = label_value(hi_text);
  if (!lo || !hi) return std::nullopt;
  return std::make_pair(*lo, *hi);
}

// The swept quantity a sweep's caption names: "... as LABEL runs from ...,
// every other input as you entered it"; empty for another figure.
inline std::string swept_label(std::string_view caption) {
  const size_t runs = caption.find(" runs from ");
  if (runs == std::string_view::npos || caption.find(", every other input as you entered it (") == std::string_view::npos)
    return {};
  const size_t as = caption.rfind(" as ", runs);
  if (as == std::string_view::npos) return {};
  return std::string(caption.substr(as + 4, runs - as - 4));
}

// The main sweep (the one the figures rank first, when its curve is not
// flat) is missing or not drawn first. Captions in order of the figures.
inline std::optional<std::string> first_figure_problem(const std::vector<std::string>& captions,
                                                       const std::vector<std::string>& titles, const std::string& main) {
  if (main.empty() || (!captions.empty() && swept_label(captions.front()) == main)) return std::nullopt;
  for (size_t i = 1; i < captions.size(); ++i)
    if (swept_label(captions[i]) == main)
      return "the main sweep, over " + main + ", is drawn as figure " + std::to_string(i + 1) + ", after '" +
             titles.front() + "'";
  std::string drawn;
  for (const std::string& t : titles) drawn += (drawn.empty() ? "'" : ", '") + t + "'";
  return "the main sweep, over " + main + ", is missing (drawn: " + (drawn.empty() ? "none" : drawn) + ")";
}

// "Narrowed" said of a drawn range that is not narrower than the range
// named as the whole.
inline std::optional<std::string> narrowed_problem(std::string_view caption) {
  if (caption.find("narrowed") == std::string_view::npos) return std::nullopt;
  const auto drawn = range_after(caption, " runs from ");
  const auto whole = range_after(caption, "Over the whole range, ");
  if (!drawn || !whole) return std::nullopt;
  const double tol = 1e-3 * std::fabs(whole->second - whole->first);
  if (drawn->first > whole->first + tol || drawn->second < whole->second - tol) return std::nullopt;
  return "the caption says the sweep is narrowed, yet it runs from " + num(drawn->first) + " to " +
         num(drawn->second) + ", the whole range named (" + num(whole->first) + " to " + num(whole->second) + ")";
}

// A first sweep narrowed past need: drawn from fewer than a quarter of the
// evaluations it was allowed (`allowed`), where half of them, as values
// spread evenly over a range twice as wide about the user's value as the one
// drawn (within the whole range the caption names) and joined by straight
// lines, stand within kOffCurve of the curve solved again at kBetween places
// between each two, in the chart's own units. The other half would have
// checked their gaps: the sweep could have drawn that range followed, and
// spent its evaluations on narrowing further than its line needed.
inline std::optional<std::string> narrowed_past_need_problem(std::string_view caption, const LineChart& chart,
                                                             double user, uint64_t allowed, const Curve& curve) {
  if (caption.find("narrowed") == std::string_view::npos) return std::nullopt;
  const auto drawn = range_after(caption, " runs from ");
  const auto whole = range_after(caption, "Over the whole range, ");
  const size_t open = caption.find(" (", caption.find(" runs from "));
  if (!drawn || !whole || open == std::string_view::npos) return std::nullopt;
  const std::optional<double> solutions =
      label_value(std::string(caption.substr(open + 2, caption.find(' ', open + 2) - open - 2)));
  if (!solutions || !(4 * *solutions < static_cast<double>(allowed))) return std::nullopt;
  const uint64_t count = allowed / 2;
  auto u = [&](double x) { return chart.x.log ? std::log(x) : x; };
  auto from_u = [&](double a) { return chart.x.log ? std::exp(a) : a; };
  if (chart.x.log && !(drawn->first > 0 && whole->first > 0 && user > 0)) return std::nullopt;
  const double lo = from_u(std::max(u(whole->first), u(user) - 2 * (u(user) - u(drawn->first))));
  const double hi = from_u(std::min(u(whole->second), u(user) + 2 * (u(drawn->second) - u(user))));
  const auto n = static_cast<size_t>(count);
  if (!(u(hi) - u(lo) > 1.05 * (u(drawn->second) - u(drawn->first)))) return std::nullopt;
  std::vector<std::pair<double, double>> values;
  for (size_t i = 0; i < n; ++i) {
    const double x = from_u(u(lo) + (u(hi) - u(lo)) * static_cast<double>(i) / static_cast<double>(n - 1));
    const std::optional<double> y = curve(x);
    if (!y || !std::isfinite(*y)) return std::nullopt;  // gaps of no answer: not judged
    values.emplace_back(x, *y);
  }
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    for (int k = 1; k <= kBetween; ++k) {
      const double t = static_cast<double>(k) / (kBetween + 1);
      const double x = from_u(u(values[i].first) + t * (u(values[i + 1].first) - u(values[i].first)));
      const std::optional<double> y = curve(x);
      if (!y || !std::isfinite(*y)) return std::nullopt;
      const double line = shown_height(chart.y, values[i].second) +
                          t * (shown_height(chart.y, values[i + 1].second) - shown_height(chart.y, values[i].second));
      if (std::fabs(shown_height(chart.y, *y) - line) > kOffCurve) return std::nullopt;
    }
  }
  return "narrowed to " + num(drawn->first) + " to " + num(drawn->second) + " and drawn from " + num(*solutions) +
         " solutions of the " + std::to_string(allowed) + " evaluations it was allowed, yet " + std::to_string(n) +
         " values spread evenly over " + num(lo) + " to " + num(hi) + " follow the curve within " + num(kOffCurve) +
         " px";
}

// A figure lost: an answer with room for another figure draws no sweep
// over one of its first two ranked candidates whose curve a sweep can draw
// (`drawable`, their labels): the evaluations spent before it left it too
// few, or a fallback took its place.
inline std::optional<std::string> kept_problem(const std::vector<std::string>& captions,
                                               const std::vector<std::string>& drawable) {
  // The builder tries a later sweep only while at most two figures stand:
  // an answer with two figures of other kinds besides leaves it no turn.
  const auto others = std::count_if(captions.begin(), captions.end(), [](const std::string& c) { return swept_label(c).empty(); });
  if (others > 1) return std::nullopt;
  for (const std::string& label : drawable) {
    if (std::any_of(captions.begin(), captions.end(), [&](const std::string& c) { return swept_label(c) == label; }))
      continue;
    return "no sweep over " + label + " is drawn, though its curve can be and the answer has room for it (" +
           std::to_string(captions.size()) + " figures)";
  }
  return std::nullopt;
}

// A sweep that draws bands alone (no curve) over a candidate whose curve a
// sweep can draw (`drawable`): the curve lost, as if the values were the
// rounding residue of a zero.
inline std::optional<std::string> bands_only_problem(std::string_view caption, const std::optional<LineChart>& chart,
                                                     const std::vector<std::string>& drawable) {
  const std::string label = swept_label(caption);
  if (label.empty() || std::find(drawable.begin(), drawable.end(), label) == drawable.end()) return std::nullopt;
  if (chart && !chart->curves.empty()) return std::nullopt;
  return "the sweep over " + label + " draws bands alone, though its curve can be drawn";
}

// A staircase's run-off that stops below the top of the plot: where the
// curve, solved again at places between two neighbouring drawn points,
// stands above the plot's top at one of them at least, and more than a
// step above the curve at both points (a pole, its value on the pole
// perhaps giving no answer; not the next step of a riser placed a few
// pixels off), the line on each side of a pen lift there reaches the top
// (within half a unit), and a level drawn across it stands at the top.
inline std::vector<std::string> run_off_problems(const LineChart& chart, const std::vector<Vertex>& path,
                                                 const Curve& curve) {
  std::vector<std::string> out;
  const double top_value = chart.y.value(kPlotTop);
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const double x0 = chart.x.value(path[k].x), x1 = chart.x.value(path[k + 1].x);
    if (!(x1 > x0)) continue;
    const std::optional<double> y0 = curve(x0), y1 = curve(x1);
    const double ends = std::max(y0 && std::isfinite(*y0) ? *y0 : chart.y.value(path[k].y),
                                 y1 && std::isfinite(*y1) ? *y1 : chart.y.value(path[k + 1].y));
    bool above = false;
    for (int i = 1; i <= kBreakPlaces && !above; ++i) {
      const double x = chart.x.log ? x0 * std::pow(x1 / x0, static_cast<double>(i) / (kBreakPlaces + 1))
                                   : x0 + (x1 - x0) * i / (kBreakPlaces + 1);
      const std::optional<double> y = curve(x);
      above = y && std::isfinite(*y) && *y > top_value && *y > ends + 1;
    }
    if (!above) continue;
    if (!path[k + 1].move) {
      if (std::max(path[k].y, path[k + 1].y) > kPlotTop + 0.5)
        out.push_back("the line crosses the pole between x = " + num(x0) + " and " + num(x1) + " at y " +
                      num(std::max(path[k].y, path[k + 1].y)) + " (the value " +
                      num(chart.y.value(std::max(path[k].y, path[k + 1].y))) + "), below the plot's top (the value " +
                      num(top_value) + ")");
      continue;
    }
    for (const auto& [v, side] : {std::make_pair(path[k], "left"), std::make_pair(path[k + 1], "right")}) {
      if (v.y <= kPlotTop + 0.5) continue;
      out.push_back("the run-off " + std::string(side) + " of the pole between x = " + num(x0) + " and " + num(x1) +
                    " stops at y " + num(v.y) + " (the value " + num(chart.y.value(v.y)) +
                    "), below the plot's top (the value " + num(top_value) + ")");
    }
  }
  return out;
}

// How near the line comes to a fold of straight pieces: within the
// tolerance its sweep follows the curve to (3.5 % of the plot's height).
inline constexpr double kFoldSlack = 0.035 * (kPlotBottom - kPlotTop);

// A fold of straight pieces (a corner of the alias frequency) inside the
// drawn range that the line cuts short: where the curve solved again comes
// to a lowest or highest place between its neighbouring places and, searched
// there, turns at a corner of straight pieces (its slope just before the
// turn and just after it each the slope of the chord to the place beside,
// to a millionth), the line comes within kFoldSlack of the corner.
inline std::vector<std::string> fold_problems(const LineChart& chart, const std::vector<Vertex>& path,
                                              const std::vector<Sample>& samples, const Curve& curve) {
  std::vector<std::string> out;
  if (chart.y.log || samples.size() < 3) return out;
  for (size_t i = 1; i + 1 < samples.size(); ++i) {
    const Sample &l = samples[i - 1], &c = samples[i], &r = samples[i + 1];
    if (!l.y || !c.y || !r.y) continue;
    const double sign = *c.y <= *l.y && *c.y < *r.y ? 1 : *c.y >= *l.y && *c.y > *r.y ? -1 : 0;
    if (sign == 0) continue;
    // The extreme in [l, r] (golden section along the drawn x).
    double a = l.px, b = r.px;
    constexpr double kGolden = 0.6180339887498949;
    auto f = [&](double px) {
      const std::optional<double> y = curve(chart.x.value(px));
      return y && std::isfinite(*y) ? sign * *y : 1e300;
    };
    double x1 = b - kGolden * (b - a), x2 = a + kGolden * (b - a), f1 = f(x1), f2 = f(x2);
    for (int k = 0; k < 80 && b - a > 1e-9; ++k) {
      if (f1 < f2) {
        b = x2, x2 = x1, f2 = f1, x1 = b - kGolden * (b - a), f1 = f(x1);
      } else {
        a = x1, x1 = x2, f1 = f2, x2 = a + kGolden * (b - a), f2 = f(x2);
      }
    }
    const double at = (a + b) / 2, peak = sign * f(at);
    if (!(std::fabs(peak) < 1e299)) continue;
    // A corner: straight on each side, up to the places beside.
    auto slope = [&](double p0, double p1) {
      const std::optional<double> y0 = curve(chart.x.value(p0)), y1 = curve(chart.x.value(p1));
      return y0 && y1 ? (*y1 - *y0) / (p1 - p0) : std::nan("");
    };
    const double d = std::min(at - l.px, r.px - at) / 64;
    if (!(d > 0)) continue;
    const double left_near = slope(at - d, at), left_chord = slope(l.px, at);
    const double right_near = slope(at, at + d), right_chord = slope(at, r.px);
    auto same = [](double u, double v) { return std::fabs(u - v) <= 1e-6 * std::max(std::fabs(u), std::fabs(v)); };
    if (!same(left_near, left_chord) || !same(right_near, right_chord) || !(left_near * right_near < 0)) continue;
    const double height = shown_height(chart.y, peak);
    if (height <= kPlotTop || height >= kPlotBottom) continue;
    const std::optional<double> found = line_distance(path, at, height);
    if (!found || *found <= kFoldSlack) continue;
    out.push_back("the fold at x = " + num(chart.x.value(at)) + " (the curve is " + num(peak) + " there, drawn at y " +
                  num(height) + ") is cut short: the line comes no nearer than " + num(*found) + " px");
  }
  return out;
}

// Bar value labels by their own bars (within two text lines of the bar's
// end, centred over it; the first, last and tallest bar labelled).
// The shared bar label rules allow a label further away where every other
// bar under it carries its own; here none stands further than two lines.
inline std::vector<std::string> bar_label_problems(std::string_view svg) {
  std::vector<std::string> out;
  for (std::string& p : figure_text::bar_value_label_problems(svg))
    if (p.find("more than two lines") == std::string::npos) out.push_back(std::move(p));
  using namespace qv::figures;
  const double line = text_style::kBarValue.size * (kTextAscent + kTextDescent) + kTextGap;
  constexpr double kWritten = 0.1 + 1e-9;
  for (const figure_text::BarValueLabel& l : figure_text::bar_value_labels(svg)) {
    // An upright label reads upward from its bar's end, a line wide over the
    // bar: the shared rules hold its near edge within two lines.
    if (std::isnan(l.text.baseline)) continue;
    const figure_text::Box& t = l.text.box;
    // How far the label's far side stands from the bar's end.
    const double beyond = t.y1 <= l.bar.y0 + kWritten   ? l.bar.y0 - t.y0
                          : t.y0 >= l.bar.y1 - kWritten ? t.y1 - l.bar.y1
                                                        : 0;
    if (beyond > 2 * line + kWritten)
      out.push_back("bar value label '" + l.text.text + "' reaches " + num(beyond) + " beyond its bar's end (the bar from x " +
                    num(l.bar.x0) + " to " + num(l.bar.x1) + ", y " + num(l.bar.y0) + " to " + num(l.bar.y1) +
                    "), more than two text lines (" + num(2 * line) + ")");
  }
  return out;
}

// Texts inside the picture, over no other text, and the gaps kept.
inline std::vector<std::string> text_problems(std::string_view svg) {
  std::vector<std::string> out = figure_text::text_rule_problems(svg);
  for (std::string& p : figure_text::text_gap_problems(svg, qv::figures::kTextGap)) out.push_back(std::move(p));
  return out;
}

}  // namespace figure_rules
