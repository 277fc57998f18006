// Axes, ticks, legend row and path data of the charts.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "figures/chart.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

namespace {

int32_t sat_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// Room of the texts around the plot: the note line from x 96 to the right
// edge, the x-axis label centred at 300, the y-axis label centred at 161
// (rotated), the legend row from its right end to the y-axis label's column.
constexpr double kNoteWidth = surface::kWidth - kTextEdge - surface::kPlotLeft;
constexpr double kXLabelWidth = 2 * (surface::kWidth - kTextEdge - 300);
constexpr double kYLabelWidth = 2 * (161 - kTextEdge);
constexpr double kLegendLeft = 24;

// An x tick label centred on its tick, moved inward as far as it must to
// stay inside the picture.
double tick_label_centre(double px, double width) {
  const double lo = kTextEdge + width / 2;
  const double hi = surface::kWidth - kTextEdge - width / 2;
  return lo > hi ? surface::kWidth / 2 : std::clamp(px, lo, hi);
}

// Every how many x ticks a label is written: 1 when the labels stand apart,
// else the smallest step whose labels do.
template <typename Left, typename Right>
size_t x_tick_label_step(size_t n, Left left, Right right) {
  for (size_t step = 1; step < n; ++step) {
    bool apart = true;
    for (size_t i = step; i < n && apart; i += step) apart = left(i) >= right(i - step) + kTextGap;
    if (apart) return step;
  }
  return std::max<size_t>(n, 1);
}

// Ends of a linear axis, both finite, whose difference is past the largest
// double: such an axis is measured in halves of its values.
bool spans_past_largest_double(const PlotAxis& axis) {
  return !axis.log && std::isfinite(axis.min) && std::isfinite(axis.max) && std::isinf(axis.max - axis.min);
}

// The step between the ticks of a linear axis over that span: a fifth of
// it, rounded to 1, 2 or 5 times a power of ten. Near the bottom of the
// float range the power of ten rounds (or vanishes) and the step may come
// out 0: the span itself is the step then.
double linear_tick_step(double span) {
  const double raw = span / 5;
  const double m = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / m;
  const double mult = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
  const double step = m * mult;
  return step > 0 && std::isfinite(step) ? step : span;
}

// The ticks of an axis that can be placed, with their positions: a tick
// whose place cannot be computed is left out, so that every coordinate
// written is a number.
std::vector<std::pair<double, double>> placed_ticks(const PlotAxis& axis) {
  std::vector<std::pair<double, double>> out;  // (value, position)
  for (double v : axis_ticks(axis)) {
    const double p = axis_position(axis, v);
    if (std::isfinite(p)) out.emplace_back(v, p);
  }
  return out;
}

std::vector<std::string> placed_tick_labels(const std::vector<std::pair<double, double>>& ticks) {
  std::vector<double> values;
  for (const auto& t : ticks) values.push_back(t.first);
  return tick_labels(values);
}

// The y-axis label as it is written: cut to its characters and its room.
std::string y_label_text(std::string_view y_label) {
  return fit_text(shorten_text(y_label, 34), kYLabelWidth, text_style::kAxisLabel);
}

// One y tick with its label, and whether the label is written.
struct YTick {
  double py;
  std::string label;
  double left;  // where the label starts (it ends at x 90)
  bool beside_label;
  bool written;
};

// The y ticks and the x of the rotated y-axis label. The label stands in
// the column left of the tick labels, moved further left where a tick label
// reaches into that column; a tick label that would still run into it, or
// out of the picture, is not written.
struct YTickLayout {
  std::vector<YTick> ticks;
  double label_x = 16;
};

YTickLayout lay_out_y_ticks(const PlotAxis& y, std::string_view y_text) {
  YTickLayout out;
  const double size = text_style::kTick.size;
  const double y_label_half = text_width(y_text, text_style::kAxisLabel) / 2;
  const std::vector<std::pair<double, double>> placed = placed_ticks(y);
  std::vector<std::string> labels = placed_tick_labels(placed);
  for (size_t i = 0; i < placed.size(); ++i) {
    const double py = placed[i].second;
    const double left = 90 - text_width(labels[i], text_style::kTick);
    const bool beside = !y_text.empty() && py + 5 - kTextAscent * size < 161 + y_label_half &&
                        py + 5 + kTextDescent * size > 161 - y_label_half;
    out.ticks.push_back({py, std::move(labels[i]), left, beside, true});
  }
  const double descent = kTextDescent * text_style::kAxisLabel.size;
  const double leftmost_x = kTextEdge + kTextAscent * text_style::kAxisLabel.size;
  for (const YTick& t : out.ticks)
    if (t.beside_label)
      out.label_x = std::min(out.label_x, std::max(std::floor((t.left - kTextGap - descent) * 10) / 10, leftmost_x));
  for (YTick& t : out.ticks)
    t.written = !(t.left < kTextEdge || (t.beside_label && t.left < out.label_x + descent + kTextGap));
  return out;
}

// How well the scale of a y axis can be read: not at all (two grid lines
// or more, fewer than two of them labelled); readable (two labelled grid
// lines or more, or fewer than two lines; labels of neighbours differ);
// wholly labelled (every grid line labelled).
enum class YScale : uint8_t { Unreadable, Readable, WhollyLabelled };

YScale y_scale(const PlotAxis& y, std::string_view y_text) {
  const YTickLayout layout = lay_out_y_ticks(y, y_text);
  const auto written =
      static_cast<size_t>(std::count_if(layout.ticks.begin(), layout.ticks.end(), [](const YTick& t) { return t.written; }));
  if (written == layout.ticks.size()) return YScale::WhollyLabelled;
  return written >= 2 || layout.ticks.size() < 2 ? YScale::Readable : YScale::Unreadable;
}

// The next larger step of the 1, 2, 5 series after a step of that series:
// 1, 2, 5, 10, 20, 50, 100 and so on. Among subnormal numbers a power of
// ten is not what pow gives, and the series' next step may round to the
// step itself or below: twice the step is next then, so that the result
// is always larger (or infinite).
double next_tick_step(double step) {
  const double m = std::pow(10.0, std::floor(std::log10(step)));
  const double r = step / m;
  const double next = r < 1.5 ? 2 * m : r < 3.5 ? 5 * m : 10 * m;
  return next > step ? next : 2 * step;
}

}  // namespace

PlotAxis x_axis(double min, double max, bool log) { return PlotAxis{min, max, 96, 504, log}; }
PlotAxis y_axis(double min, double max, bool log) { return PlotAxis{min, max, 278, 44, log}; }

double axis_position(const PlotAxis& axis, double v) {
  double t = 0;
  if (axis.log)
    t = (std::log10(v) - std::log10(axis.min)) / (std::log10(axis.max) - std::log10(axis.min));
  else if (spans_past_largest_double(axis))
    t = (v / 2 - axis.min / 2) / (axis.max / 2 - axis.min / 2);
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
  // A span past the largest double is measured in halves, its step twice
  // a step of the series there.
  const bool halved = spans_past_largest_double(axis);
  const double span = halved ? axis.max / 2 - axis.min / 2 : axis.max - axis.min;
  double step = halved ? 2 * linear_tick_step(span) : linear_tick_step(span);
  if (axis.whole) step = std::max(step, 1.0);
  if (!(span > 0) || !std::isfinite(span) || !std::isfinite(step)) {
    ticks.push_back(axis.min);
    return ticks;
  }
  double t = std::ceil(axis.min / step) * step;
  const double eps = 1e-9 * step;
  while (t <= axis.max + eps && ticks.size() < 12) {
    ticks.push_back(std::fabs(t) < eps ? 0.0 : t);
    // A step below the values' last place leaves t where it was: the ticks
    // stop rather than stand on one value.
    const double next = t + step;
    if (!(next > t)) break;
    t = next;
  }
  return ticks;
}

PlotAxis readable_y_axis(const PlotAxis& y, std::string_view y_label) {
  if (y.log) return y;
  const std::string y_text = y_label_text(y_label);
  if (y_scale(y, y_text) != YScale::Unreadable) return y;
  // Widened about its middle, a step of the 1, 2, 5 series at a time, to
  // five such steps: each holds the whole range before it. The values
  // stand in the middle, nearly level, where the labels show no change.
  // The first range whose every grid line is labelled stands (so that the
  // step is one the labels can show), else the first that is readable.
  const double mid = y.min / 2 + y.max / 2;
  double step = linear_tick_step(y.max - y.min);
  std::optional<PlotAxis> readable;
  // Each step is larger than the last, so the walk ends at the top of the
  // float range (some 2,000 steps from its bottom) if not before.
  while (std::isfinite(step) && step > 0) {
    const double next = next_tick_step(step);
    if (!(next > step)) break;
    step = next;
    const PlotAxis wider{mid - 2.5 * step, mid + 2.5 * step, y.pixel_min, y.pixel_max, false, y.whole};
    if (!std::isfinite(wider.min) || !std::isfinite(wider.max)) break;
    const YScale scale = y_scale(wider, y_text);
    if (scale == YScale::WhollyLabelled) return wider;
    if (scale == YScale::Readable && !readable) readable = wider;
  }
  return readable.value_or(y);
}

std::vector<std::string> tick_labels(std::span<const double> ticks) {
  std::vector<std::string> labels;
  for (unsigned digits = 4; digits <= 17; ++digits) {
    labels.clear();
    for (double v : ticks) labels.push_back(format_sig(v, digits));
    bool apart = true;
    for (size_t i = 1; i < labels.size() && apart; ++i) apart = labels[i] != labels[i - 1];
    if (apart) break;
  }
  return labels;
}

TextBox text_box(double x, double baseline, TextAnchor anchor, double width, TextStyle style) {
  const double left = anchor == TextAnchor::Start ? x : anchor == TextAnchor::End ? x - width : x - width / 2;
  return {left, left + width, baseline - kTextAscent * style.size, baseline + kTextDescent * style.size};
}

std::vector<TextBox> y_tick_label_boxes(const PlotAxis& y, std::string_view y_label) {
  std::vector<TextBox> out;
  for (const YTick& t : lay_out_y_ticks(y, y_label_text(y_label)).ticks)
    if (t.written) out.push_back(text_box(90, t.py + 5, TextAnchor::End, 90 - t.left, text_style::kTick));
  return out;
}

void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y,
               std::string_view x_label, std::string_view y_label, std::string_view note,
               std::vector<TextBox>* texts, std::span<const TextBox> clear_of) {
  auto note_box = [&](const TextBox& b) {
    if (texts) texts->push_back(b);
  };
  if (x) {
    struct XTick {
      double px;
      std::string label;
      double centre;
      double width;
    };
    const std::vector<std::pair<double, double>> placed = placed_ticks(*x);
    std::vector<std::string> labels = placed_tick_labels(placed);
    std::vector<XTick> ticks;
    for (size_t i = 0; i < placed.size(); ++i) {
      const double px = placed[i].second;
      const double w = text_width(labels[i], text_style::kTick);
      ticks.push_back({px, std::move(labels[i]), tick_label_centre(px, w), w});
    }
    const size_t step = x_tick_label_step(ticks.size(), [&](size_t i) { return ticks[i].centre - ticks[i].width / 2; },
                                          [&](size_t i) { return ticks[i].centre + ticks[i].width / 2; });
    for (size_t i = 0; i < ticks.size(); ++i) {
      const std::string p = svg_f1(ticks[i].px);
      body += "<line class=\"qvp-g\" x1=\"" + p + "\" y1=\"44\" x2=\"" + p + "\" y2=\"278\"/>";
      if (i % step == 0) {
        body += "<text class=\"qvp-t\" x=\"" + svg_f1(ticks[i].centre) + "\" y=\"298\" text-anchor=\"middle\">" +
                xml_escape(ticks[i].label) + "</text>";
        note_box(text_box(ticks[i].centre, 298, TextAnchor::Middle, ticks[i].width, text_style::kTick));
      }
    }
  }
  const std::string x_text = fit_text(shorten_text(x_label, 62), kXLabelWidth, text_style::kAxisLabel);
  const std::string y_text = y_label_text(y_label);
  double label_x = 16;
  const double y_label_half = text_width(y_text, text_style::kAxisLabel) / 2;
  if (y) {
    const YTickLayout layout = lay_out_y_ticks(*y, y_text);
    label_x = layout.label_x;
    for (const YTick& t : layout.ticks) {
      const std::string p = svg_f1(t.py);
      body += "<line class=\"qvp-g\" x1=\"96\" y1=\"" + p + "\" x2=\"504\" y2=\"" + p + "\"/>";
      if (!t.written) continue;
      const TextBox box = text_box(90, t.py + 5, TextAnchor::End, 90 - t.left, text_style::kTick);
      if (std::any_of(clear_of.begin(), clear_of.end(),
                      [&](const TextBox& other) { return boxes_meet(widened(box, kTextGap), other); }))
        continue;
      body += "<text class=\"qvp-t\" x=\"90\" y=\"" + svg_f1(t.py + 5) + "\" text-anchor=\"end\">" +
              xml_escape(t.label) + "</text>";
      note_box(box);
    }
  }
  body += "<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  if (!x_text.empty()) {
    body += "<text class=\"qvp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">" + xml_escape(x_text) + "</text>";
    note_box(text_box(300, 326, TextAnchor::Middle, text_width(x_text, text_style::kAxisLabel), text_style::kAxisLabel));
  }
  if (!y_text.empty()) {
    body += "<text class=\"qvp-l\" transform=\"translate(" + (label_x == 16 ? "16" : svg_f1(label_x)) +
            ",161.0) rotate(-90)\" text-anchor=\"middle\">" + xml_escape(y_text) + "</text>";
    // Turned upright, the text's ascent lies left of its baseline.
    const double size = text_style::kAxisLabel.size;
    note_box({label_x - kTextAscent * size, label_x + kTextDescent * size, 161 - y_label_half, 161 + y_label_half});
  }
  if (!note.empty()) {
    const std::string shown = fit_text(note, kNoteWidth, text_style::kNote);
    note_box(text_box(96, 20, TextAnchor::Start, text_width(shown, text_style::kNote), text_style::kNote));
  }
  draw_note(body, note);
}

void draw_note(std::string& body, std::string_view note) {
  if (note.empty()) return;
  body += "<text class=\"qvp-mt\" x=\"96\" y=\"20\">" + xml_escape(fit_text(note, kNoteWidth, text_style::kNote)) +
          "</text>";
}

void draw_legend(std::string& body, std::span<const LegendEntry> entries) {
  double x = 504;
  size_t drawn = 0;
  for (size_t k = entries.size(); k-- > 0 && drawn < 4;) {
    const LegendEntry& e = entries[k];
    if (e.label.empty()) continue;
    const std::string s = shorten_text(e.label, 22);
    // Seven units a character, or more where the text is wider, so that it
    // ends a unit or more before the swatch to its right.
    const double room = std::max(7.0 * static_cast<double>(char_count(s)), text_width(s, text_style::kLegend) - 5);
    x = x - (room + 22);
    // Entries that would reach into the y-axis label's column are left out.
    if (x < kLegendLeft) break;
    body += "<rect class=\"" + xml_escape(e.cls) + "\" x=\"" + svg_f1(x) +
            "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" x=\"" + svg_f1(x + 16) + "\" y=\"37\">" +
            xml_escape(s) + "</text>";
    ++drawn;
  }
}

bool step_joined(const LinePoint& a, const LinePoint& b, const PlotAxis& x, bool jumps_placed) {
  return a.y == b.y || jumps_placed || std::fabs(axis_position(x, b.x) - axis_position(x, a.x)) <= kStepRiser;
}

std::string path_data(std::span<const LinePoint> points, const PlotAxis& x, const PlotAxis& y, bool steps,
                      bool jumps_placed) {
  std::string out;
  bool pen_down = false;
  bool have_last = false;
  double last_y = 0, last_px = 0, last_py = 0;
  const LinePoint* last = nullptr;
  for (const LinePoint& p : points) {
    // On a logarithmic y axis a zero, or a value below the axis, is a null
    // of the curve: drawn at the bottom of the plot.
    const bool at_bottom = y.log && (p.y == 0 || (p.y > 0 && p.y < y.min));
    if (!p.present || (x.log && !(p.x > 0)) || (y.log && !(p.y > 0) && !at_bottom)) {
      pen_down = false;
      continue;
    }
    const double px = axis_position(x, p.x);
    const double py = at_bottom ? y.pixel_min : axis_position(y, p.y);
    if (!std::isfinite(px) || !std::isfinite(py)) {
      pen_down = false;
      continue;
    }
    bool move = !pen_down;
    if (!steps && have_last && last_y * p.y < 0 && std::fabs(py - last_py) > 140.4) move = true;
    if (steps && !move && p.y != last_y) {
      if (step_joined(*last, p, x, jumps_placed)) {
        const std::string riser = svg_f1((last_px + px) / 2);
        out += "L" + riser + "," + svg_f1(last_py) + " L" + riser + "," + svg_f1(py) + " ";
      } else {
        move = true;
      }
    }
    out += move ? "M" : "L";
    out += svg_f1(px);
    out += ",";
    out += svg_f1(py);
    out += " ";
    pen_down = true;
    have_last = true;
    last_y = p.y;
    last_px = px;
    last_py = py;
    last = &p;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace qv::figures
