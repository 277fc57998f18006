// The bar chart body shared by the bar figures.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

namespace {

// One drawn bar with its value label.
struct DrawnBar {
  size_t category = 0;
  size_t series = 0;
  double x = 0;  // left edge
  double width = 0;
  double top = 0;
  double height = 0;
  bool label_above = true;  // else under a bar that hangs below zero
  std::string label;
  double label_width = 0;
  double label_centre = 0;
};

constexpr double kBarLabelAscent = kTextAscent * text_style::kBarValue.size;
constexpr double kBarLabelDescent = kTextDescent * text_style::kBarValue.size;
// A value label stands 4 above its bar, or 13 below the baseline of a bar
// hanging below zero; it keeps half a unit from every bar and a unit inside
// the plot area.
constexpr double kBarLabelRise = 4;
constexpr double kBarLabelDrop = 13;
constexpr double kBarClearance = 0.5;
constexpr double kPlotInset = 1;
// The height of one more line of value labels.
constexpr double kBarLabelRow = kBarLabelAscent + kBarLabelDescent + kTextGap;
// Room a label needs between its bar and the plot's edge.
constexpr double kRoomAbove = kBarLabelRise + kBarLabelAscent + kPlotInset;
constexpr double kRoomBelow = kBarLabelDrop + kBarLabelDescent + kPlotInset;

// Where a value label is written: its centre and its baseline.
struct LabelPlace {
  double centre = 0;
  double baseline = 0;
};

TextBox bar_label_box(const DrawnBar& b, LabelPlace at) {
  return {at.centre - b.label_width / 2, at.centre + b.label_width / 2, at.baseline - kBarLabelAscent,
          at.baseline + kBarLabelDescent};
}

// The value labels' places. A label stands over its own bar: its middle at
// the bar's middle, moved inward where the label would leave the plot, or
// sideways off a neighbour, only as far as its middle stays over the bar.
// It stands on the first line beyond the bar's end (above it, or below a
// bar that hangs under zero), or moved past what is in the way no further
// than the second line; inside the plot area, clear of every bar and of
// the labels placed before it. A label with no such place is left out, so
// that none stands where it could be taken for another bar's.
std::vector<std::optional<LabelPlace>> place_bar_labels(std::span<const DrawnBar> bars) {
  std::vector<TextBox> bar_boxes;
  for (const DrawnBar& b : bars) bar_boxes.push_back({b.x, b.x + b.width, b.top, b.top + b.height});
  std::vector<std::optional<LabelPlace>> places(bars.size());
  std::vector<TextBox> placed;
  // The first obstacle a label's box meets, with the room it keeps from it.
  auto obstacle = [&](const TextBox& box) -> std::pair<const TextBox*, double> {
    for (const TextBox& other : placed)
      if (boxes_meet(widened(box, kTextGap), other)) return {&other, kTextGap};
    for (const TextBox& other : bar_boxes)
      if (boxes_meet(widened(box, kBarClearance), other)) return {&other, kBarClearance};
    return {nullptr, 0};
  };
  for (size_t i = 0; i < bars.size(); ++i) {
    const DrawnBar& b = bars[i];
    const double half = b.label_width / 2;
    // Centres over the bar that keep the label inside the plot.
    auto usable = [&](double c) {
      return c >= b.x && c <= b.x + b.width && c - half >= surface::kPlotLeft + kPlotInset &&
             c + half <= surface::kPlotRight - kPlotInset;
    };
    if (!usable(b.label_centre)) continue;
    const double first = b.label_above ? b.top - kBarLabelRise : b.top + b.height + kBarLabelDrop;
    // The baseline of the second line, and a little for the rounding of the
    // steps that reach it.
    const double second = b.label_above ? first - kBarLabelRow : first + kBarLabelRow;
    constexpr double kLineSlack = 1e-9;
    LabelPlace at{b.label_centre, first};
    // Each step moves the label past one obstacle, so the walk ends.
    for (size_t steps = 0; steps <= 2 * bars.size() + 1 && !places[i]; ++steps) {
      if (b.label_above ? at.baseline < second - kLineSlack : at.baseline > second + kLineSlack) break;
      const TextBox box = bar_label_box(b, at);
      if (box.y0 < surface::kPlotTop + kPlotInset || box.y1 > surface::kPlotBottom - kPlotInset) break;
      const auto [hit, clearance] = obstacle(box);
      if (hit == nullptr) {
        places[i] = at;
        break;
      }
      // Beside the obstacle at the same height, on either side.
      for (double c : {hit->x0 - clearance - half - 0.05, hit->x1 + clearance + half + 0.05}) {
        const LabelPlace side{c, at.baseline};
        if (usable(c) && obstacle(bar_label_box(b, side)).first == nullptr) {
          places[i] = side;
          break;
        }
      }
      if (places[i]) break;
      // Else past the obstacle, away from the bar.
      if (b.label_above)
        at.baseline = std::min(at.baseline - 0.1, hit->y0 - clearance - kBarLabelDescent);
      else
        at.baseline = std::max(at.baseline + 0.1, hit->y1 + clearance + kBarLabelAscent);
    }
    if (places[i]) placed.push_back(bar_label_box(b, *places[i]));
  }
  return places;
}

// The range widened, where it must be, so that the highest bar labelled
// above it keeps room_above units below the plot's top and the lowest bar
// labelled below it room_below units above the plot's bottom (on a
// logarithmic axis in the logarithms of the values).
void widen_for_labels(double& lo, double& hi, bool log, std::optional<double> top_value,
                      std::optional<double> bottom_value, double room_above, double room_below) {
  auto to = [&](double v) { return log ? std::log10(v) : v; };
  auto from = [&](double v) { return log ? std::pow(10.0, v) : v; };
  double a = to(lo), b = to(hi);
  const double up = room_above / surface::kPlotHeight;
  const double down = room_below / surface::kPlotHeight;
  // Each step meets one end's need exactly and moves the other's a little;
  // with both needs together under 60% of the plot the steps soon settle.
  for (int k = 0; k < 32; ++k) {
    bool changed = false;
    if (top_value && (to(*top_value) - a) / (b - a) > 1 - up) {
      b = (to(*top_value) - up * a) / (1 - up);
      changed = true;
    }
    if (bottom_value && (to(*bottom_value) - a) / (b - a) < down) {
      a = (to(*bottom_value) - down * b) / (1 - down);
      changed = true;
    }
    if (!changed) break;
  }
  if (std::isfinite(from(a)) && std::isfinite(from(b)) && from(b) > from(a)) {
    lo = from(a);
    hi = from(b);
  }
}

}  // namespace

void bar_chart(std::string& body, std::span<const std::string> categories, std::span<const BarSeries> series,
               std::span<const uint64_t> highlights, std::string_view x_label, std::string_view y_label,
               std::string_view note) {
  const size_t c = categories.size();
  if (c == 0) return;
  bool any = false;
  double lo = 0, hi = 0;
  bool have_range = false;
  for (const auto& s : series) {
    for (size_t i = 0; i < s.values.size() && i < c; ++i) {
      if (!s.values[i]) continue;
      any = true;
      const double v = *s.values[i];
      if (std::isnan(v)) continue;
      if (!have_range) { lo = hi = v; have_range = true; }
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (!any) return;
  bool log = false;
  if (have_range && lo > 0 && hi / lo > 10000 && std::isfinite(hi)) {
    log = true;
    lo = lo / 1.3;
    hi = hi * 1.3;
  } else {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (!(hi > lo) || !std::isfinite(hi - lo)) {
      const double w = lo == 0 ? 1.0 : 0.1 * std::fabs(lo);
      lo -= w;
      hi += w;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
      // Infinite values: keep a finite frame; such bars fall outside it.
      lo = -1;
      hi = 1;
    }
    const double m = 0.06 * (hi - lo);
    lo -= m;
    hi += m;
  }

  const size_t s = std::max<size_t>(series.size(), 1);
  const double slot = 408.0 / static_cast<double>(c);
  const double M = std::min(0.78 * slot / static_cast<double>(s), 60.0);
  const double drawn = std::max(M - 1, 1.0);
  const size_t N = std::max<size_t>((c + 13) / 14, 1);
  const size_t cut = c < 9 ? 12 : 6;
  const bool value_labels = s * c <= 16;
  const bool use_highlights = series.size() == 1 && !highlights.empty();

  // The bars on an axis from lo to hi.
  auto lay_out = [&](const PlotAxis& y) {
    std::vector<DrawnBar> bars;
    const double O = log ? 278.0 : axis_position(y, 0.0);
    for (size_t r = 0; r < c; ++r) {
      const double cx = (static_cast<double>(r) + 0.5) * slot + 96;
      for (size_t u = 0; u < series.size(); ++u) {
        const auto& vals = series[u].values;
        if (r >= vals.size() || !vals[r]) continue;
        const double v = *vals[r];
        if (log && !(v > 0)) continue;
        const double V = axis_position(y, v);
        if (!std::isfinite(V)) continue;  // keeps every SVG number finite
        DrawnBar b;
        b.category = r;
        b.series = u;
        b.x = cx - static_cast<double>(s) * M / 2 + static_cast<double>(u) * M;
        b.width = drawn;
        b.top = std::min(V, O);
        b.height = std::max(std::fabs(V - O), 0.5);
        b.label_above = log || v >= 0;
        if (value_labels) {
          b.label = format_sig(v, 4);
          b.label_width = text_width(b.label, text_style::kBarValue);
          // Centred over the bar, moved inward where it would leave the plot
          // (a label wider than the plot has no centre).
          const double lo_centre = surface::kPlotLeft + kPlotInset + b.label_width / 2;
          const double hi_centre = surface::kPlotRight - kPlotInset - b.label_width / 2;
          b.label_centre =
              lo_centre > hi_centre ? std::nan("") : std::clamp(b.x + M / 2, lo_centre, hi_centre);
        }
        bars.push_back(std::move(b));
      }
    }
    return bars;
  };

  PlotAxis y = readable_y_axis(y_axis(lo, hi, log), y_label);
  std::vector<DrawnBar> bars = lay_out(y);
  std::vector<std::optional<LabelPlace>> places(bars.size());
  if (value_labels && !bars.empty()) {
    // The values whose labels need room at the plot's top and bottom.
    std::optional<double> top_value, bottom_value;
    for (const DrawnBar& b : bars) {
      const double v = *series[b.series].values[b.category];
      if (b.label_above && (!top_value || v > *top_value)) top_value = v;
      if (!b.label_above && (!bottom_value || v < *bottom_value)) bottom_value = v;
    }
    // The range grows a row of labels at a time until every label has a
    // place, while the bars keep at least 40% of the plot's height; failing
    // that, the layout that places the most labels stands.
    const double base_lo = lo, base_hi = hi;
    size_t best = 0;
    for (int rows = 0;; ++rows) {
      const double above = top_value ? kRoomAbove + rows * kBarLabelRow : 0;
      const double below = bottom_value ? kRoomBelow + rows * kBarLabelRow : 0;
      if (above + below > 0.6 * surface::kPlotHeight) break;
      double a = base_lo, b = base_hi;
      widen_for_labels(a, b, log, top_value, bottom_value, above, below);
      const PlotAxis wider = readable_y_axis(y_axis(a, b, log), y_label);
      std::vector<DrawnBar> laid = lay_out(wider);
      std::vector<std::optional<LabelPlace>> placed = place_bar_labels(laid);
      const size_t count =
          static_cast<size_t>(std::count_if(placed.begin(), placed.end(), [](const auto& p) { return p.has_value(); }));
      if (rows == 0 || count > best) {
        best = count;
        y = wider;
        bars = std::move(laid);
        places = std::move(placed);
      }
      if (best == bars.size()) break;
    }
  }
  draw_axes(body, std::nullopt, y, x_label, y_label, note);

  size_t next = 0;
  for (size_t r = 0; r < c; ++r) {
    const double cx = (static_cast<double>(r) + 0.5) * slot + 96;
    for (; next < bars.size() && bars[next].category == r; ++next) {
      const DrawnBar& b = bars[next];
      std::string_view cls = bar_class(b.series);
      if (use_highlights) {
        const bool hl = std::find(highlights.begin(), highlights.end(), r) != highlights.end();
        cls = hl ? "qvp-b" : "qvp-b4";
      }
      body += "<rect class=\"";
      body += cls;
      body += "\" x=\"" + svg_f1(b.x) + "\" y=\"" + svg_f1(b.top) + "\" width=\"" + svg_f1(drawn) + "\" height=\"" +
              svg_f1(b.height) + "\"/>";
      // A label with no place over its bar clear of the others is not written.
      if (places[next])
        body += "<text class=\"qvp-bt\" x=\"" + svg_f1(places[next]->centre) + "\" y=\"" + svg_f1(places[next]->baseline) +
                "\" text-anchor=\"middle\">" + xml_escape(b.label) + "</text>";
    }
    if (r % N == 0) {
      // Cut to the width of the label's share of the row as well.
      const double room = slot * static_cast<double>(N) - kTextGap;
      body += "<text class=\"qvp-t\" x=\"" + svg_f1(cx) + "\" y=\"298\" text-anchor=\"middle\">" +
              xml_escape(fit_text(shorten_text(categories[r], cut), room, text_style::kTick)) + "</text>";
    }
  }
  if (series.size() >= 2) {
    std::vector<LegendEntry> entries;
    for (size_t u = 0; u < series.size(); ++u) {
      entries.push_back(LegendEntry{series[u].label, std::string(bar_class(u))});
    }
    draw_legend(body, entries);
  }
}

std::string choice_bars_body(std::span<const std::string> choices, std::span<const std::optional<double>> values,
                             std::optional<uint64_t> highlighted, std::string_view x_label,
                             std::string_view y_label, std::string_view note) {
  std::string body;
  BarSeries s{"", std::vector<std::optional<double>>(values.begin(), values.end())};
  std::vector<uint64_t> hl;
  if (highlighted) hl.push_back(*highlighted);
  bar_chart(body, choices, std::span<const BarSeries>(&s, 1), hl, x_label, y_label, note);
  return body;
}

std::vector<std::string> choice_value_labels(std::span<const std::string> choices,
                                             std::span<const std::optional<double>> values) {
  std::vector<std::string> out;
  const size_t n = std::min(choices.size(), values.size());
  for (size_t i = 0; i < n; ++i) {
    out.push_back(choices[i] + ": " + (values[i] ? format_sig(*values[i], 4) : std::string("no answer")));
  }
  return out;
}

}  // namespace qv::figures
