// A short-text output over a grid of two varied inputs, each cell coloured
// by the text the output takes there.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace {

// Solves the capability over a grid of two varied inputs and colours each cell by the short text
// the output takes there. All solving comes first and gathers the cells and the distinct texts; a
// text's place in that list then sets its colour in both the cells and the legend. The axes, the
// marker of the user's inputs and the legend are added after the cells. Too small a budget, too
// few cells or an unsuitable number of texts gives no figure.
struct GridCell {
  std::size_t column = 0;
  std::size_t row = 0;
  std::string text;
};

// Picks k values evenly by index and keeps both ends: six values and k = 3 take indices 0, 2 and
// 5. The k < 2 test also prevents a division by zero.
std::vector<double> thin_values(const std::vector<double>& L, std::size_t k) {
  if (L.size() <= k || k < 2) return L;
  std::vector<double> out;
  for (std::size_t i = 0; i < k; ++i) out.push_back(L[i * (L.size() - 1) / (k - 1)]);
  return out;
}

// Needs a list that is not empty, in ascending order. A range without width is widened first, then
// 6 percent is added per side: the single value 5 becomes 4.5 to 5.5, then 4.44 to 5.56.
std::pair<double, double> padded(const std::vector<double>& L) {
  double lo = L.front(), hi = L.back();
  if (lo >= hi || !std::isfinite(hi - lo)) {
    const double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo -= w;
    hi += w;
  }
  const double m = 0.06 * (hi - lo);
  return {lo - m, hi + m};
}

// Cells meet halfway between neighbours, and the outer ones reach half a gap further: with
// upper_edge, values 1, 3, 7 give 0 to 2, 2 to 5 and 5 to 9.
double lower_edge(const std::vector<double>& L, std::size_t v) {
  if (v == 0) return L.size() == 1 ? L[0] : L[0] - (L[1] - L[0]) / 2;
  return (L[v - 1] + L[v]) / 2;
}

double upper_edge(const std::vector<double>& L, std::size_t v) {
  if (v + 1 < L.size()) return (L[v] + L[v + 1]) / 2;
  return L.size() == 1 ? L[v] : L[v] + (L[v] - L[v - 1]) / 2;
}

}  // namespace

std::optional<FigureDraft> two_input_grid_figure(FigureBudget& budget, const FigureContext& ctx,
                                                 const SweepCandidate& a, const SweepCandidate& b) {
  const uint64_t r = remaining_evaluations(budget);
  // Uses about 60 percent of the remaining evaluations, or up to 25 when that is more: 100 left
  // allow 60 and a 7 x 7 grid, 30 left allow 25 and 5 x 5.
  const uint64_t c = std::max<uint64_t>(std::min<uint64_t>(r, 25), static_cast<uint64_t>(0.6 * static_cast<double>(r)));
  const auto s = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(std::min<uint64_t>(c, 121)))));
  if (s < 5) return std::nullopt;
  const std::size_t k = std::min<std::size_t>(s, 11);
  // Thinning holds each axis to k values, so the loops make at most k * k solves.
  const auto xs = thin_values(sweep_values(a, k - 1), k);
  const auto ys = thin_values(sweep_values(b, k - 1), k);
  if (xs.empty() || ys.empty()) return std::nullopt;

  std::vector<GridCell> cells;
  std::vector<std::string> legend_texts;
  for (std::size_t row = 0; row < ys.size(); ++row) {
    for (std::size_t col = 0; col < xs.size(); ++col) {
      const auto with_a = inputs_with_value(ctx.given, a, xs[col]);
      const auto answer = solve_for_figures(budget, inputs_with_value(with_a, b, ys[row]));
      if (!answer || !a.shading_output) continue;
      const auto outs = answer_outputs(*budget.model, budget.key, *answer);
      const auto text = named_short_text(outs, a.shading_output);
      if (!text) continue;
      if (std::find(legend_texts.begin(), legend_texts.end(), *text) == legend_texts.end()) {
        // A fifth text ends the figure at once, though the evaluations made so far are spent.
        if (legend_texts.size() >= 4) return std::nullopt;
        legend_texts.push_back(*text);
      }
      cells.push_back(GridCell{col, row, *text});
    }
  }
  if (legend_texts.size() < 2 || cells.size() < 8) return std::nullopt;

  const auto [xlo, xhi] = padded(xs);
  const auto [ylo, yhi] = padded(ys);
  FigureDraft d;
  for (const auto& cell : cells) {
    // Outer cells can reach past the padded range, so their edges are clamped to the plot area.
    // The y axis runs upward, so the upper edge gives the top.
    const double left = std::max(96 + 408 * (lower_edge(xs, cell.column) - xlo) / (xhi - xlo), 96.0);
    const double right = std::min(96 + 408 * (upper_edge(xs, cell.column) - xlo) / (xhi - xlo), 504.0);
    const double top = std::max(278 - 234 * (upper_edge(ys, cell.row) - ylo) / (yhi - ylo), 44.0);
    const double bottom = std::min(278 - 234 * (lower_edge(ys, cell.row) - ylo) / (yhi - ylo), 278.0);
    // Written as a negation so that NaN edges are skipped too.
    if (!(right > left) || !(bottom > top)) continue;
    const auto idx = static_cast<std::size_t>(
        std::find(legend_texts.begin(), legend_texts.end(), cell.text) - legend_texts.begin());
    d.body += "<rect class=\"" + std::string(bar_class(idx)) + "\" x=\"" + svg_f1(left) + "\" y=\"" + svg_f1(top) +
              "\" width=\"" + svg_f1(right - left) + "\" height=\"" + svg_f1(bottom - top) + "\"/>";
  }
  draw_axes(d.body, x_axis(xlo, xhi), y_axis(ylo, yhi), sweep_axis_label(a), sweep_axis_label(b), ctx.summary);
  const double X = 96 + 408 * (a.value - xlo) / (xhi - xlo);
  const double Y = 278 - 234 * (b.value - ylo) / (yhi - ylo);
  if (std::isfinite(X) && std::isfinite(Y)) {
    d.body += "<circle class=\"qvp-k\" cx=\"" + svg_f1(X) + "\" cy=\"" + svg_f1(Y) +
              "\" r=\"8\"/><circle class=\"qvp-m\" cx=\"" + svg_f1(X) + "\" cy=\"" + svg_f1(Y) + "\" r=\"4\"/>";
  }
  std::vector<LegendEntry> legend;
  for (std::size_t j = 0; j < legend_texts.size(); ++j) legend.push_back({legend_texts[j], std::string(bar_class(j))});
  draw_legend(d.body, legend);
  const std::string L = output_label(ctx.outputs, *a.shading_output);
  d.title = shorten_text(capitalize_first(L), 50) + " over " + sweep_label(a) + " and " + sweep_label(b);
  d.caption = capitalize_first(L) + " for " + std::to_string(cells.size()) + " of " + std::to_string(xs.size()) + " x " +
              std::to_string(ys.size()) + " combinations of " + sweep_label(a) + " and " + sweep_label(b) +
              " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
              named_short_text(ctx.outputs, a.shading_output).value_or("") + ". Blank cells admit no answer.";
  return d;
}

}  // namespace qv::figures
