// The bar chart body shared by the bar figures.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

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
  const PlotAxis y = y_axis(lo, hi, log);
  draw_axes(body, std::nullopt, y, x_label, y_label, note);

  const size_t s = std::max<size_t>(series.size(), 1);
  const double slot = 408.0 / static_cast<double>(c);
  const double M = std::min(0.78 * slot / static_cast<double>(s), 60.0);
  const double drawn = std::max(M - 1, 1.0);
  const double O = log ? 278.0 : axis_position(y, 0.0);
  const size_t N = std::max<size_t>((c + 13) / 14, 1);
  const size_t cut = c < 9 ? 12 : 6;
  const bool value_labels = s * c <= 16;
  const bool use_highlights = series.size() == 1 && !highlights.empty();
  for (size_t r = 0; r < c; ++r) {
    const double cx = (static_cast<double>(r) + 0.5) * slot + 96;
    for (size_t u = 0; u < series.size(); ++u) {
      const auto& vals = series[u].values;
      if (r >= vals.size() || !vals[r]) continue;
      const double v = *vals[r];
      if (log && !(v > 0)) continue;
      const double V = axis_position(y, v);
      if (!std::isfinite(V)) continue;  // keeps every SVG number finite
      const double x = cx - static_cast<double>(s) * M / 2 + static_cast<double>(u) * M;
      const double top = std::min(V, O);
      const double height = std::max(std::fabs(V - O), 0.5);
      std::string_view cls = bar_class(u);
      if (use_highlights) {
        const bool hl = std::find(highlights.begin(), highlights.end(), r) != highlights.end();
        cls = hl ? "qvp-b" : "qvp-b4";
      }
      body += "<rect class=\"";
      body += cls;
      body += "\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(top) + "\" width=\"" + svg_f1(drawn) +
              "\" height=\"" + svg_f1(height) + "\"/>";
      if (value_labels) {
        double baseline = (log || v >= 0) ? top - 4 : top + std::fabs(V - O) + 13;
        baseline = std::max(baseline, 55.0);
        body += "<text class=\"qvp-bt\" x=\"" + svg_f1(x + M / 2) + "\" y=\"" + svg_f1(baseline) +
                "\" text-anchor=\"middle\">" + xml_escape(format_sig(v, 4)) + "</text>";
      }
    }
    if (r % N == 0) {
      body += "<text class=\"qvp-t\" x=\"" + svg_f1(cx) + "\" y=\"298\" text-anchor=\"middle\">" +
              xml_escape(shorten_text(categories[r], cut)) + "</text>";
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
