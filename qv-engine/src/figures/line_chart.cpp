// The line chart body: curves, bands, the user's own point, axes and legend.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "figures/chart.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"

namespace qv::figures {

namespace {


// The ratio of the largest value to the least beyond which a y axis is
// logarithmic; the ratio the largest must also keep to the low tenth's (the
// value below which a tenth of the x range lies), so that a few values near
// a zero do not make the scale; the share of the weight that low tenth is;
// and how many times higher a curve stands on both sides of a value in a dip.
constexpr double kLogSpan = 1000;
constexpr double kLowTenthSpan = 30;
constexpr double kLowShare = 0.1;
constexpr double kDipDepth = 100;

// Widens an empty or unusable range around its low end.
void widen(double& lo, double& hi) {
  if (!(lo < hi) || !std::isfinite(hi - lo)) {
    const double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo -= w;
    hi += w;
  }
}

// The finite values, sorted by height, with the x range they weigh in all.
std::pair<std::vector<CurveValue>, double> finite_by_height(std::span<const CurveValue> values) {
  std::vector<CurveValue> kept;
  double total = 0;
  for (const CurveValue& v : values) {
    if (!std::isfinite(v.y)) continue;
    kept.push_back(v);
    total += v.weight;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CurveValue& a, const CurveValue& b) { return a.y < b.y; });
  return {std::move(kept), total};
}

}  // namespace

double weight_share_value(std::span<const CurveValue> sorted, double total, double share) {
  if (sorted.empty()) return 0;
  double seen = 0;
  for (const CurveValue& v : sorted) {
    seen += v.weight;
    if (seen > share * total) return v.y;
  }
  return sorted.back().y;
}

void add_curve_values(std::span<const LinePoint> points, std::vector<CurveValue>& out, bool log_x) {
  std::vector<LinePoint> present;
  for (const LinePoint& p : points)
    if (p.present && std::isfinite(p.y) && std::isfinite(p.x) && (!log_x || p.x > 0)) present.push_back(p);
  // Where each value stands along the axis drawn: the logarithm of x on a
  // logarithmic x axis.
  if (log_x)
    for (LinePoint& p : present) p.x = std::log(p.x);
  const std::size_t n = present.size();
  // The highest value up to each point, from the left and from the right.
  std::vector<double> left_high(n), right_high(n);
  for (std::size_t i = 0; i < n; ++i) left_high[i] = std::max(i ? left_high[i - 1] : present[i].y, present[i].y);
  for (std::size_t i = n; i-- > 0;)
    right_high[i] = std::max(i + 1 < n ? right_high[i + 1] : present[i].y, present[i].y);
  for (std::size_t i = 0; i < n; ++i) {
    const double left = i > 0 ? present[i].x - present[i - 1].x : 0;
    const double right = i + 1 < n ? present[i + 1].x - present[i].x : 0;
    const double w = (std::fabs(left) + std::fabs(right)) / 2;
    const double y = present[i].y;
    const bool dip = kDipDepth * y < left_high[i] && kDipDepth * y < right_high[i];
    out.push_back({y, std::isfinite(w) ? w : 0, dip});
  }
}

std::optional<double> log_axis_floor(std::span<const CurveValue> values) {
  std::vector<CurveValue> kept;
  double total = 0;
  for (const CurveValue& v : values) {
    if (!std::isfinite(v.y)) continue;
    if (v.y < 0) return std::nullopt;
    if (v.y > 0 && !v.dip) {
      kept.push_back(v);
      total += v.weight;
    }
  }
  if (kept.empty()) return std::nullopt;
  std::stable_sort(kept.begin(), kept.end(), [](const CurveValue& a, const CurveValue& b) { return a.y < b.y; });
  const double least = kept.front().y, most = kept.back().y;
  // Without weights (points of one x), every value counts alike.
  const double low = total > 0 ? weight_share_value(kept, total, kLowShare) : least;
  if (!(most / least > kLogSpan) || !(most / low > kLowTenthSpan)) return std::nullopt;
  return least;
}

PlotAxis line_chart_x_axis(double x_min, double x_max, bool discrete, bool x_log) {
  // A range end that is not a number cannot be drawn: take the other end.
  if (!std::isfinite(x_min) && !std::isfinite(x_max)) {
    x_min = 0;
    x_max = 1;
  } else if (!std::isfinite(x_min)) {
    x_min = x_max;
  } else if (!std::isfinite(x_max)) {
    x_max = x_min;
  }
  // Ends that differ only by rounding are one value.
  if (same_up_to_rounding(x_min, x_max)) x_max = x_min;
  const bool margin = x_min == x_max || discrete;
  if (x_log && x_min > 0 && x_max > x_min) {
    if (margin) {
      x_min /= 1.3;
      x_max *= 1.3;
    }
    return x_axis(x_min, x_max, true);
  }
  widen(x_min, x_max);
  if (margin) {
    const double d = 0.06 * (x_max - x_min);
    x_min -= d;
    x_max += d;
  }
  return x_axis(x_min, x_max, false);
}

std::pair<double, double> linear_axis_values(std::span<const double> ys, std::optional<double> marker) {
  if (ys.empty()) return {0, 0};
  double lo = *std::min_element(ys.begin(), ys.end());
  double hi = *std::max_element(ys.begin(), ys.end());
  const size_t n = ys.size();
  if (n > 9) {
    // The deciles counted: each value weighs one.
    std::vector<CurveValue> sorted;
    for (double y : ys) sorted.push_back({y, 1});
    std::stable_sort(sorted.begin(), sorted.end(), [](const CurveValue& a, const CurveValue& b) { return a.y < b.y; });
    const double count = static_cast<double>(n);
    const double qlo = weight_share_value(sorted, count, kLowShare);
    const double qhi = weight_share_value(sorted, count, 1 - kLowShare);
    // Deciles apart only by rounding hold one value: nothing lies far
    // beyond a spread that is not there.
    if (qhi > qlo && !same_up_to_rounding(qlo, qhi) && hi - lo > 8 * (qhi - qlo)) {
      lo = std::max(lo, qlo - (qhi - qlo));
      hi = std::min(hi, qhi + (qhi - qlo));
      if (marker) {
        lo = std::min(lo, *marker);
        hi = std::max(hi, *marker);
      }
    }
  }
  return {lo, hi};
}

// The values a staircase's linear y axis spans: as `linear_axis_values`,
// the deciles weighed by the share of the x range each value holds rather
// than counted. A staircase's sweep computes many values where its order runs
// off towards a pole (closing in on it) and few along its long level
// stretches: counted, the values of a pole's narrow run-off would set the
// axis and squash the steps around the user's value; weighed, they are cut
// off the top and the run-off leaves through it.
std::pair<double, double> staircase_axis_values(std::span<const CurveValue> values, std::optional<double> marker) {
  const auto [kept, total] = finite_by_height(values);
  if (kept.empty()) return marker ? std::make_pair(*marker, *marker) : std::make_pair(0.0, 0.0);
  double lo = kept.front().y, hi = kept.back().y;
  if (total > 0) {
    // The values below which a tenth, and nine tenths, of the weight lie.
    const double qlo = weight_share_value(kept, total, kLowShare);
    const double qhi = weight_share_value(kept, total, 1 - kLowShare);
    // A run-off leaves through the top: the axis ends where nine tenths of
    // the x range lie below, so that the steps the curve takes along most of
    // its range stay readable.
    if (qhi > qlo && !same_up_to_rounding(qlo, qhi) && hi - lo > 8 * (qhi - qlo)) {
      lo = std::max(lo, qlo - (qhi - qlo));
      hi = qhi;
    }
  }
  if (marker) {
    lo = std::min(lo, *marker);
    hi = std::max(hi, *marker);
  }
  return {lo, hi};
}

// The top of a staircase's logarithmic y axis: the highest value that
// holds at least a pixel's share of the x range above it, and the
// marker's. The values that hold less are a pole's run-off, closed in on
// within a pixel of the pole: however high they reach, the chart draws the
// steps around the user's value and lets the run-off leave through the top,
// as a linear axis does (`staircase_axis_values`), never stretching its
// decades to the run-off's last value.
double log_staircase_top(std::span<const CurveValue> values, std::optional<double> marker) {
  const auto [kept, total] = finite_by_height(values);
  const double top = marker ? *marker : -std::numeric_limits<double>::infinity();
  if (kept.empty()) return top;
  const double at = total > 0 ? weight_share_value(kept, total, 1 - kRunOffShare) : kept.back().y;
  return std::max(top, at);
}

LineChartYValues line_chart_y_values(std::span<const LineSeries> series, std::optional<double> marker, bool log_x) {
  LineChartYValues out;
  // Values that are not finite cannot be placed, so they do not shape the range.
  std::vector<double> ys;
  for (const LineSeries& s : series)
    for (const LinePoint& p : s.points)
      if (p.present && std::isfinite(p.y)) ys.push_back(p.y);
  if (marker && !std::isfinite(*marker)) marker.reset();
  if (marker) ys.push_back(*marker);
  if (ys.empty()) return out;
  out.any = true;
  out.top = *std::max_element(ys.begin(), ys.end());
  std::vector<CurveValue> weighed;
  for (const LineSeries& s : series) add_curve_values(s.points, weighed, log_x);
  const bool staircase =
      std::any_of(series.begin(), series.end(), [](const LineSeries& s) { return !s.points.empty(); }) &&
      std::all_of(series.begin(), series.end(), [](const LineSeries& s) { return s.steps || s.points.empty(); });
  if (staircase) {
    // A staircase is read on whole steps: logarithmic only where the values
    // its linear axis would keep span decades, never because a pole's
    // run-off does (that leaves through the top of a linear axis).
    std::tie(out.lo, out.hi) = staircase_axis_values(weighed, marker);
    std::vector<CurveValue> below;
    for (const CurveValue& v : weighed)
      if (v.y <= out.hi) below.push_back(v);
    if (marker) below.push_back({*marker, 0});
    if (const auto floor = log_axis_floor(below)) {
      out.log_floor = floor;
      out.top = log_staircase_top(weighed, marker);
    } else {
      out.top = std::min(out.top, out.hi);
    }
    return out;
  }
  if (marker) weighed.push_back({*marker, 0});
  out.log_floor = log_axis_floor(weighed);
  if (!out.log_floor) std::tie(out.lo, out.hi) = linear_axis_values(ys, marker);
  return out;
}

std::optional<PlotAxis> line_chart_y_axis(std::span<const LineSeries> series, const LinePoint& marker,
                                          std::string_view y_label, bool log_x) {
  const bool has_marker = marker.present && std::isfinite(marker.y);
  const LineChartYValues values =
      line_chart_y_values(series, has_marker ? std::optional<double>(marker.y) : std::nullopt, log_x);
  if (!values.any) return std::nullopt;
  if (values.log_floor) return y_axis(*values.log_floor / kLogAxisMargin, values.top * kLogAxisMargin, true);
  double lo = values.lo, hi = values.hi;
  // Values that differ only by rounding are one value: such a range is
  // widened as a flat one is, and the curve draws flat.
  if (same_up_to_rounding(lo, hi)) hi = lo;
  widen(lo, hi);
  const double d = kLinearAxisMargin * (hi - lo);
  // Curves of whole numbers only are read on whole ticks.
  PlotAxis axis = y_axis(lo - d, hi + d, false);
  axis.whole =
      std::any_of(series.begin(), series.end(), [](const LineSeries& s) { return !s.points.empty(); }) &&
      std::all_of(series.begin(), series.end(), [](const LineSeries& s) { return s.integers || s.points.empty(); });
  // A change too small for tick labels that fit to show draws level over
  // a range they can tell apart.
  return readable_y_axis(axis, y_label);
}

void plot_frame(std::string& body, std::span<const LineSeries> series, std::span<const BandPoint> bands,
                double x_min, double x_max, std::string_view x_label, std::string_view y_label,
                const LinePoint& marker, std::string_view marker_label, std::string_view note, bool discrete,
                bool x_log) {
  const PlotAxis xa = line_chart_x_axis(x_min, x_max, discrete, x_log);
  const std::optional<PlotAxis> ya = line_chart_y_axis(series, marker, y_label, xa.log);

  std::vector<TextBox> band_legend;  // where the band legend's rows stand
  if (!bands.empty()) {
    std::vector<std::string> labels;
    auto label_index = [&](const std::string& l) {
      auto it = std::find(labels.begin(), labels.end(), l);
      if (it != labels.end()) return static_cast<size_t>(it - labels.begin());
      labels.push_back(l);
      return labels.size() - 1;
    };
    size_t i = 0;
    while (i < bands.size()) {
      if (!bands[i].label) {
        ++i;
        continue;
      }
      const std::string& label = *bands[i].label;
      size_t l = i;
      while (l + 1 < bands.size() && bands[l + 1].label && *bands[l + 1].label == label) ++l;
      const size_t k = label_index(label);
      const double left_x = i == 0 ? bands[0].x : (bands[i - 1].x + bands[i].x) / 2;
      const double right_x = l + 1 < bands.size() ? (bands[l].x + bands[l + 1].x) / 2 : bands[l].x;
      const double left = std::max(axis_position(xa, left_x), 96.0);
      const double right = std::min(axis_position(xa, right_x), 504.0);
      if (std::isfinite(left) && std::isfinite(right) && right > left)
        body += "<rect class=\"" + std::string(band_class(k)) + "\" x=\"" + svg_f1(left) + "\" y=\"44\" width=\"" +
                svg_f1(right - left) + "\" height=\"234\"/>";
      i = l + 1;
    }
    const size_t m = std::min<size_t>(labels.size(), 4);
    for (size_t j = 0; j < m; ++j) {
      const double y = 270.0 - 16.0 * static_cast<double>(m - 1) + 16.0 * static_cast<double>(j);
      const std::string text = shorten_text(labels[j], 40);
      // The swatch stands on a backing of the figure's own background, so
      // that the band it lies over does not tint it, and within the frame's
      // outline, so that it shows over its own band too.
      const std::string swatch_at = " x=\"104\" y=\"" + svg_f1(y - 9) + "\" width=\"12\" height=\"10\"/>";
      body += "<rect " + std::string(kBackgroundFill) + swatch_at + "<rect class=\"" + std::string(band_class(j)) +
              "\"" + swatch_at + "<rect class=\"qvp-f\"" + swatch_at + "<text class=\"qvp-lt\" x=\"120\" y=\"" +
              svg_f1(y) + "\">" + xml_escape(text) + "</text>";
      const double size = text_style::kLegend.size;
      band_legend.push_back({104, 120 + text_width(text, text_style::kLegend), y - kTextAscent * size,
                             y + kTextDescent * size});
    }
  }

  draw_axes(body, xa, ya, x_label, y_label, note);
  if (!ya) return;

  body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
          "<g clip-path=\"url(#CLIPID)\">";
  for (size_t i = 0; i < series.size(); ++i) {
    const LineSeries& s = series[i];
    const std::string d = path_data(s.points, xa, *ya, s.steps, s.jumps_placed);
    if (!d.empty()) body += "<path class=\"" + std::string(curve_class(i)) + "\" d=\"" + d + "\"/>";
    const size_t present = static_cast<size_t>(
        std::count_if(s.points.begin(), s.points.end(), [](const LinePoint& p) { return p.present; }));
    const bool all_dots = discrete || (present >= 1 && present <= 12);
    if (!all_dots && !s.steps) continue;
    // A value of a staircase that no level or riser joins to another stands
    // alone: a dot shows it.
    auto alone = [&](size_t k) {
      auto joined = [&](size_t j) {
        return j < s.points.size() && s.points[j].present &&
               step_joined(s.points[k], s.points[j], xa, s.jumps_placed);
      };
      return !joined(k - 1) && !joined(k + 1);
    };
    size_t visited = 0;
    for (size_t k = 0; k < s.points.size(); ++k) {
      const LinePoint& p = s.points[k];
      if (!p.present) continue;
      if (!all_dots && !alone(k)) continue;
      if (visited++ == 64) break;
      if (ya->log && !(p.y > 0)) continue;
      const double cx = axis_position(xa, p.x);
      const double cy = axis_position(*ya, p.y);
      if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
      body += "<circle class=\"" + std::string(dot_class(i)) + "\" cx=\"" + svg_f1(cx) + "\" cy=\"" + svg_f1(cy) +
              "\" r=\"3\"/>";
    }
  }
  body += "</g>";

  if (series.size() >= 2) {
    std::vector<LegendEntry> entries;
    for (size_t i = 0; i < series.size(); ++i) entries.push_back({series[i].label, std::string(bar_class(i))});
    draw_legend(body, entries);
  }

  if (marker.present && (!ya->log || marker.y > 0)) {
    const double mx = axis_position(xa, marker.x);
    const double my = axis_position(*ya, marker.y);
    if (std::isfinite(mx) && std::isfinite(my)) {
      const std::string s = shorten_text(marker_label, 40);
      const double w = std::max(9.0 * static_cast<double>(char_count(s)), text_width(s, text_style::kNote));
      // Beside the point on its right, else on its left, else centred in the
      // plot; above the point, or below it near the top. Where that place
      // would cover the band legend, the next of these places that does not,
      // against the plot's right or left side last. A text too wide to pass
      // the legend at those heights moves further away from the point, up or
      // down, the nearest height first.
      struct Place {
        double x;
        std::string_view anchor;
      };
      std::vector<Place> across;
      if (mx + 10 + w <= 504) across.push_back({mx + 10, "start"});
      if (mx - 10 - w >= 96) across.push_back({mx - 10, "end"});
      across.push_back({300, "middle"});
      across.push_back({504 - kTextGap, "end"});
      across.push_back({96 + kTextGap, "start"});
      const double ascent = kTextAscent * text_style::kNote.size;
      const double descent = kTextDescent * text_style::kNote.size;
      const double first_y = my < 74 ? my + 22 : my - 10;
      const double other_y = my < 74 ? my - 10 : my + 22;
      double tx = across.front().x;
      std::string_view anchor = across.front().anchor;
      double ty = first_y;
      const TextBox dot{mx - 6, mx + 6, my - 6, my + 6};
      // The first place across at this baseline that stays in the plot,
      // clear of the legend and off the marker's dot, if any.
      auto place_at = [&](double yy) {
        if (yy - ascent < surface::kPlotTop || yy + descent > surface::kPlotBottom) return false;
        for (const Place& p : across) {
          const double left = p.anchor == "start" ? p.x : p.anchor == "end" ? p.x - w : p.x - w / 2;
          const TextBox box{left, left + w, yy - ascent, yy + descent};
          if (boxes_meet(box, dot) ||
              std::any_of(band_legend.begin(), band_legend.end(),
                          [&](const TextBox& b) { return boxes_meet(widened(box, kTextGap), b); }))
            continue;
          tx = p.x;
          anchor = p.anchor;
          ty = yy;
          return true;
        }
        return false;
      };
      if (!place_at(first_y) && !place_at(other_y)) {
        // A unit at a time away from the point, on both sides of it.
        const double away = first_y < my ? -1 : 1;
        for (double k = 1; k <= surface::kPlotHeight; ++k)
          if (place_at(first_y + away * k) || place_at(other_y - away * k)) break;
      }
      body += "<circle class=\"qvp-m\" cx=\"" + svg_f1(mx) + "\" cy=\"" + svg_f1(my) +
              "\" r=\"6\"/><text class=\"qvp-mt\" x=\"" + svg_f1(tx) + "\" y=\"" + svg_f1(ty) +
              "\" text-anchor=\"" + std::string(anchor) + "\">" + xml_escape(s) + "</text>";
    }
  }
}

}  // namespace qv::figures
