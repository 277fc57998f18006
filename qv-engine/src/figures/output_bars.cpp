// Bar figures drawn from the answer alone: the members of a record output,
// and the outputs of one unit side by side.
#include <algorithm>
#include <cmath>
#include <map>

#include "figures/labels.h"
#include "figures/sweep_follow.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

std::optional<FigureDraft> record_bars_figure(const FigureContext& ctx, std::size_t min_count) {
  for (const auto& o : ctx.outputs) {
    if (!o.value.is_object()) continue;
    if (o.value.find("re") && o.value.find("im")) continue;
    const auto& members = o.value.members();
    if (members.size() < min_count || members.size() > 30) continue;
    std::vector<std::pair<std::string, double>> numeric;
    for (const auto& [key, value] : members) {
      if (auto v = finite_number(value)) numeric.emplace_back(key, *v);
    }
    if (numeric.size() < min_count || numeric.empty()) continue;
    std::vector<std::string> categories;
    BarSeries series{o.name, {}};
    std::string texts;
    for (std::size_t i = 0; i < numeric.size(); ++i) {
      categories.push_back(shorten_text(numeric[i].first, 10));
      series.values.push_back(numeric[i].second);
      texts += (i ? ", " : "") + numeric[i].first + " " + format_sig(numeric[i].second, 4);
    }
    const std::string y_label = output_axis_label(ctx.outputs, OutputRef::whole(o.name));
    FigureDraft d;
    bar_chart(d.body, categories, std::span<const BarSeries>(&series, 1), {}, "", y_label, ctx.summary);
    d.title = computed_title(strip_unit_suffix(y_label));
    d.caption = capitalize_first(strip_unit_suffix(y_label)) + " for your inputs: " + texts + ".";
    return d;
  }
  return std::nullopt;
}

std::optional<FigureDraft> side_by_side_figure(const FigureContext& ctx, std::size_t min_count,
                                               const FigureBudget* budget) {
  // The size the sweeps of this request found the outputs of each unit to
  // take: a value other than zero within kResidueShare of it is the
  // rounding residue of an exact zero (a spectrum at an exact null), and a
  // bar of it says nothing.
  std::map<std::string, double> unit_size;
  if (budget != nullptr) {
    for (const auto& o : ctx.outputs) {
      const auto it = budget->plotted_magnitudes.find(output_ref_label(OutputRef::whole(o.name)));
      if (it != budget->plotted_magnitudes.end()) unit_size[o.unit] = std::max(unit_size[o.unit], it->second);
    }
  }
  std::vector<std::pair<const OutputEntry*, double>> numeric;
  for (const auto& o : ctx.outputs) {
    const auto v = finite_number(o.value);
    if (!v) continue;
    const auto size = unit_size.find(o.unit);
    // A whole number of the answer (an order, a count) is exact: never
    // residue, whatever size a value near a pole gave the sweeps.
    if (*v != 0 && size != unit_size.end() && std::fabs(*v) <= kResidueShare * size->second &&
        !output_is_integer(ctx.outputs, OutputRef::whole(o.name)))
      continue;
    numeric.emplace_back(&o, *v);
  }
  if (numeric.empty()) return std::nullopt;
  std::vector<std::pair<const OutputEntry*, double>> group;
  for (const auto& p : numeric) {
    std::vector<std::pair<const OutputEntry*, double>> g;
    for (const auto& q : numeric) {
      if (q.first->unit == p.first->unit) g.push_back(q);
    }
    if (g.size() > group.size()) group = std::move(g);
  }
  const std::size_t s = group.size();
  if (s < min_count || s == 0) return std::nullopt;
  if (group.size() > 12) group.resize(12);
  std::vector<std::string> categories;
  BarSeries series{"", {}};
  std::string texts;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const OutputEntry& o = *group[i].first;
    categories.push_back(shorten_text(o.name, 12));
    series.values.push_back(group[i].second);
    texts += (i ? "; " : "") + o.name + " (" + (o.meaning.empty() ? o.name : o.meaning) + ") = " +
             format_sig(group[i].second, 4);
  }
  const std::string& unit = group[0].first->unit;
  const std::string y_label = unit.empty() || unit == "1" ? std::string("Value") : "Value (" + unit + ")";
  FigureDraft d;
  bar_chart(d.body, categories, std::span<const BarSeries>(&series, 1), {}, "", y_label, ctx.summary);
  std::string prefix;
  if (s == 1) {
    d.title = computed_title(strip_unit_suffix(output_axis_label(ctx.outputs, OutputRef::whole(group[0].first->name))));
    prefix = "The answer";
  } else {
    d.title = "The computed values side by side";
    prefix = "Every answer of one unit";
  }
  d.caption = prefix + " for your inputs: " + texts + ".";
  return d;
}

}  // namespace qv::figures
