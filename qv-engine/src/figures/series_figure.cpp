// The series figure: list-valued outputs against an x list of the answer, or
// entry by entry.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/utf8.h"
#include "qv_engine/text/text.h"

namespace qv::figures {
namespace {

// The entry points into the context's outputs and is not owned, so those outputs must outlive the
// candidate.
struct ListCandidate {
  const OutputEntry* entry;
  std::vector<double> values;
};

bool has_fraction(const std::vector<double>& xs) {
  return std::any_of(xs.begin(), xs.end(), [](double v) { return v - std::trunc(v) != 0; });
}

// Decides whether two lists may share a chart by their names: equal, both shorter than three
// bytes, or alike in their first or last three code points. For example, gain_db and phase_db
// share the tail "_db". Comparing code points keeps a multi-byte character from matching in part.
bool related_names(std::string_view a, std::string_view b) {
  if (a == b || (a.size() < 3 && b.size() < 3)) return true;
  const std::u32string x = utf8::code_points(a), y = utf8::code_points(b);
  std::size_t head = 0;
  while (head < x.size() && head < y.size() && x[head] == y[head]) ++head;
  std::size_t tail = 0;
  while (tail < x.size() && tail < y.size() && x[x.size() - 1 - tail] == y[y.size() - 1 - tail]) ++tail;
  return head >= 3 || tail >= 3;
}

// Gives the range 6 percent of room at each end, after opening one that is empty or not finite: 0
// to 10 becomes -0.6 to 10.6, and 5 to 5 is first opened to 4.5 to 5.5, then widened to 4.44 to
// 5.56.
void widen_with_margin(double& lo, double& hi) {
  if (!(hi > lo) || !std::isfinite(hi - lo)) {
    const double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo -= w;
    hi += w;
  }
  const double m = 0.06 * (hi - lo);
  lo -= m;
  hi += m;
}

// Draws up to three lists as curves over X. Each partner must have as many values as X, because
// they are read by the same index; series_figure checks this before calling.
std::optional<FigureDraft> plotted_against(const FigureContext& ctx, const ListCandidate& X,
                                           const std::vector<const ListCandidate*>& partners) {
  const std::size_t n = X.values.size();
  double xlo = *std::min_element(X.values.begin(), X.values.end());
  double xhi = *std::max_element(X.values.begin(), X.values.end());
  // The vertical range starts from zero rather than from the first value, so the zero line that
  // the stems stand on lies inside the plot.
  double ylo = 0, yhi = 0;
  for (const auto* p : partners) {
    for (double v : p->values) {
      ylo = std::min(ylo, v);
      yhi = std::max(yhi, v);
    }
  }
  widen_with_margin(xlo, xhi);
  widen_with_margin(ylo, yhi);
  const std::string y_label = partners.size() == 1
                                  ? output_axis_label(ctx.outputs, OutputRef::whole(partners[0]->entry->name))
                                  : std::string("Value");
  const PlotAxis xa = x_axis(xlo, xhi), ya = readable_y_axis(y_axis(ylo, yhi), y_label);
  const std::string x_label = output_axis_label(ctx.outputs, OutputRef::whole(X.entry->name));
  FigureDraft d;
  draw_axes(d.body, xa, ya, x_label, y_label, ctx.summary);
  const double zero = axis_position(ya, 0);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < partners.size(); ++i) {
    names.push_back(partners[i]->entry->name);
    std::vector<LinePoint> pts;
    for (std::size_t k = 0; k < n; ++k) pts.push_back(LinePoint::at(X.values[k], partners[i]->values[k]));
    d.body += "<path class=\"" + std::string(curve_class(i)) + "\" d=\"" + path_data(pts, xa, ya) + "\"/>";
    // The curve runs through all n points, but dots stop after 200 and stems are drawn for at most
    // 40 points, which keeps long lists legible and the markup small.
    for (std::size_t k = 0; k < n && k < 200; ++k) {
      const double px = axis_position(xa, X.values[k]), py = axis_position(ya, partners[i]->values[k]);
      if (n <= 40) {
        d.body += "<line class=\"qvp-g\" x1=\"" + svg_f1(px) + "\" y1=\"" + svg_f1(zero) + "\" x2=\"" + svg_f1(px) +
                  "\" y2=\"" + svg_f1(py) + "\"/>";
      }
      d.body += "<circle class=\"" + std::string(dot_class(i)) + "\" cx=\"" + svg_f1(px) + "\" cy=\"" + svg_f1(py) +
                "\" r=\"3.5\"/>";
    }
  }
  // A single curve is already named by the y axis label, so a legend is drawn from two curves on.
  if (partners.size() >= 2) {
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < partners.size(); ++i) legend.push_back({names[i], std::string(bar_class(i))});
    draw_legend(d.body, legend);
  }
  d.title = shorten_text(strip_unit_suffix(y_label), 50) + " against " +
            decapitalize_first_word(shorten_text(strip_unit_suffix(x_label), 50));
  d.caption = "The computed " + join_texts(names, " and ") + " plotted against " + X.entry->name + " (" +
              std::to_string(n) + " points, from your inputs).";
  return d;
}

}  // namespace

// Collects the numeric lists, then looks for one that can serve as an x axis for others. If there
// is none, the first list is drawn entry by entry, together with similar ones.
std::optional<FigureDraft> series_figure(const FigureContext& ctx) {
  std::vector<ListCandidate> lists;
  for (const auto& o : ctx.outputs) {
    if (!o.value.is_array()) continue;
    const auto& items = o.value.items();
    // A single entry makes no series, and lists over 400 entries are passed over entirely, not cut
    // short.
    if (items.size() < 2 || items.size() > 400) continue;
    auto nums = json_numbers(items);
    if (!nums) continue;
    lists.push_back(ListCandidate{&o, std::move(*nums)});
  }
  if (lists.empty()) return std::nullopt;

  for (const auto& X : lists) {
    const auto& xs = X.values;
    if (xs.size() < 4) continue;
    bool increasing = true;
    // The values must rise strictly: a repeated value, as in 1, 2, 2, 3, rules the list out as an
    // x axis. Lists are tried in output order, and the first with a partner wins.
    for (std::size_t i = 1; i < xs.size() && increasing; ++i) increasing = xs[i] > xs[i - 1];
    if (!increasing) continue;
    std::vector<const ListCandidate*> partners;
    for (const auto& Y : lists) {
      if (partners.size() >= 3) break;
      // A partner needs at least one value that is not whole, so lists of counts or indices alone
      // are not plotted as curves.
      if (Y.entry->name != X.entry->name && Y.values.size() == xs.size() && has_fraction(Y.values)) {
        partners.push_back(&Y);
      }
    }
    if (!partners.empty()) return plotted_against(ctx, X, partners);
  }

  // The first list sets the terms for the rest: same length, same unit, both with or both without
  // fractions, and a related name. It meets its own terms, so the group is never empty and L comes
  // first in it.
  const ListCandidate& L = lists[0];
  const std::size_t n = L.values.size();
  std::vector<const ListCandidate*> group;
  for (const auto& C : lists) {
    if (group.size() >= 3) break;
    if (C.values.size() == n && C.entry->unit == L.entry->unit &&
        has_fraction(C.values) == has_fraction(L.values) && related_names(C.entry->name, L.entry->name)) {
      group.push_back(&C);
    }
  }
  std::vector<std::string> categories;
  // The first output holding exactly n strings names the entries, with each name shortened to fit;
  // otherwise they are numbered from 1.
  for (const auto& o : ctx.outputs) {
    if (!o.value.is_array() || o.value.items().size() != n) continue;
    const auto& items = o.value.items();
    if (!std::all_of(items.begin(), items.end(), [](const Json& j) { return j.is_string(); })) continue;
    for (const auto& j : items) categories.push_back(shorten_text(j.as_string(), 10));
    break;
  }
  if (categories.empty()) {
    for (std::size_t i = 1; i <= n; ++i) categories.push_back(std::to_string(i));
  }
  std::string y_label;
  if (group.size() == 1) {
    y_label = output_axis_label(ctx.outputs, OutputRef::whole(L.entry->name));
  } else {
    y_label = "Value";
    // A unit of "1" marks a plain number and is left off the label.
    if (!L.entry->unit.empty() && L.entry->unit != "1") y_label += " (" + L.entry->unit + ")";
  }
  FigureDraft d;
  std::vector<std::string> names;
  for (const auto* g : group) names.push_back(g->entry->name);
  // Up to 40 entries get a bar each. Longer lists become lines over the entry numbers 1 to n,
  // without the category names.
  if (n <= 40) {
    std::vector<BarSeries> bars;
    for (const auto* g : group) {
      bars.push_back(BarSeries{g->entry->name, std::vector<std::optional<double>>(g->values.begin(), g->values.end())});
    }
    bar_chart(d.body, categories, bars, {}, "Entry", y_label, ctx.summary);
  } else {
    std::vector<LineSeries> lines;
    for (const auto* g : group) {
      LineSeries s{g->entry->name, {}};
      for (std::size_t i = 0; i < n; ++i) s.points.push_back(LinePoint::at(static_cast<double>(i + 1), g->values[i]));
      lines.push_back(std::move(s));
    }
    plot_frame(d.body, lines, {}, 1, static_cast<double>(n), "Entry", y_label, LinePoint::gap(), "", ctx.summary,
               true, false);
  }
  d.title = group.size() == 1 ? computed_title(strip_unit_suffix(y_label)) : "The computed " + join_texts(names, ", ");
  std::vector<std::string> firsts;
  // The caption quotes the first list's leading eight values. The dots after them appear from nine
  // entries on, so a list of exactly eight reads as complete.
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 8); ++i) firsts.push_back(format_sig(L.values[i], 4));
  d.caption = "Every entry of " + join_texts(names, ", ") + " as computed for your inputs (" + std::to_string(n) +
              " entries" + (group.size() > 1 ? ", " + L.entry->name + " first" : std::string()) + ": " +
              join_texts(firsts, ", ") + (n >= 9 ? ", ..." : "") + ").";
  return d;
}

}  // namespace qv::figures
