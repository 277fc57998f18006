// The sweep figure: the answer re-solved while one quantity runs over a
// range, every other input as entered.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {
namespace {

struct SweepPoint {
  double x = 0;
  std::vector<std::optional<double>> ys;
  std::optional<std::string> shade;

  bool answered() const {
    return shade.has_value() || std::any_of(ys.begin(), ys.end(), [](const auto& y) { return y.has_value(); });
  }
};

struct SweepRun {
  FigureBudget& budget;
  const FigureContext& ctx;
  const SweepCandidate& cand;
  std::vector<SweepPoint> points;
  std::vector<double> too_long;

  SweepPoint user_point() const {
    SweepPoint p;
    p.x = cand.value;
    for (const auto& r : cand.plot_outputs) p.ys.push_back(output_number(ctx.outputs, r));
    p.shade = named_short_text(ctx.outputs, cand.shading_output);
    return p;
  }

  // One evaluation; gives whether it was made.
  void evaluate(double x) {
    const auto answer = solve_for_figures(budget, inputs_with_value(ctx.given, cand, x));
    SweepPoint p;
    p.x = x;
    if (answer) {
      const auto outs = answer_outputs(*budget.model, budget.key, *answer);
      for (const auto& r : cand.plot_outputs) p.ys.push_back(output_number(outs, r));
      p.shade = named_short_text(outs, cand.shading_output);
    } else if (budget.limit_hit) {
      too_long.push_back(x);
      return;
    } else {
      p.ys.assign(cand.plot_outputs.size(), std::nullopt);
    }
    points.push_back(std::move(p));
  }

  void sort_points() {
    if (points.size() >= 2) {
      std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    }
  }

  void pass(const std::vector<double>& values) {
    const double v = cand.value;
    const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
    for (std::size_t i : coarse_to_fine_order(values.size())) {
      const double x = values[i];
      const bool seen = std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.x == x; }) ||
                        std::find(too_long.begin(), too_long.end(), x) != too_long.end();
      if (seen) continue;
      if (std::fabs(x - v) <= tol) {
        if (std::none_of(points.begin(), points.end(), [&](const auto& p) { return p.x == v; })) {
          points.push_back(user_point());
        }
        continue;
      }
      if (!evaluation_allowed(budget)) continue;
      evaluate(x);
    }
    sort_points();
  }

  void walk(std::size_t n) {
    points.push_back(user_point());
    std::size_t made = 0;
    const std::size_t limit = 4 * std::max<std::size_t>(n, 24);
    const double v = cand.value;
    for (int k = 1; k <= 400; ++k) {
      bool stop = false;
      for (double x : {v - k, v + k}) {
        const auto answered =
            std::count_if(points.begin(), points.end(), [](const auto& p) { return p.answered(); });
        if (answered >= 16 || made >= limit || !evaluation_allowed(budget)) {
          stop = true;
          break;
        }
        if ((cand.min && x < *cand.min) || (cand.max && x > *cand.max)) continue;
        evaluate(x);
        ++made;
      }
      if (stop) break;
    }
    sort_points();
  }
};

std::string unit_part(const SweepCandidate& c) {
  return c.unit.empty() || c.unit == "1" ? std::string() : " " + c.unit;
}

}  // namespace

std::optional<FigureDraft> sweep_figure(FigureBudget& budget, const FigureContext& ctx,
                                        const SweepCandidate& cand, std::size_t n) {
  if (cand.plot_outputs.empty() && !cand.shading_output) return std::nullopt;
  const double v = cand.value;
  SweepRun run{budget, ctx, cand, {}, {}};
  const auto values = sweep_values(cand, std::max<std::size_t>(n, 3));
  if (cand.dense) {
    run.walk(n);
  } else {
    run.pass(values);
    const auto a = static_cast<std::size_t>(
        std::count_if(run.points.begin(), run.points.end(), [](const auto& p) { return p.answered(); }));
    const std::size_t N = run.points.size();
    if (!cand.whole && !cand.step && !cand.explicit_values && a > 0 && 2 * a < N &&
        remaining_evaluations(budget) >= 8) {
      std::size_t f = N, l = 0;
      for (std::size_t i = 0; i < N; ++i) {
        if (!run.points[i].answered()) continue;
        if (f == N) f = i;
        l = i;
      }
      const double x_lo = run.points[f == 0 ? 0 : f - 1].x;
      const double x_hi = run.points[std::min(l + 1, N - 1)].x;
      const uint64_t r = remaining_evaluations(budget);
      const uint64_t m = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(r, 8), r / 2), 25);
      std::vector<double> extra;
      for (uint64_t i = 1; i + 1 <= m && m >= 2; ++i) {
        extra.push_back(x_lo + static_cast<double>(i) * (x_hi - x_lo) / static_cast<double>(m));
      }
      run.pass(extra);
    }
  }

  std::vector<const SweepPoint*> answered;
  for (const auto& p : run.points) {
    if (p.answered()) answered.push_back(&p);
  }
  const std::size_t need = (cand.whole || cand.step) ? 2 : 3;
  if (answered.size() < need) return std::nullopt;

  std::vector<std::string> distinct;
  for (const auto* p : answered) {
    if (p->shade && std::find(distinct.begin(), distinct.end(), *p->shade) == distinct.end()) {
      distinct.push_back(*p->shade);
    }
  }
  const bool useful_shading = distinct.size() >= 2 && distinct.size() <= 4;

  bool any_y = false;
  double ymin = 0, ymax = 0;
  for (const auto* p : answered) {
    for (const auto& y : p->ys) {
      if (!y || std::isnan(*y)) continue;
      if (!any_y) { ymin = ymax = *y; any_y = true; }
      ymin = std::min(ymin, *y);
      ymax = std::max(ymax, *y);
    }
  }
  const bool flat = !any_y || std::max(std::fabs(ymax), std::fabs(ymin)) * 1e-12 >= ymax - ymin;
  if (flat && !useful_shading) return std::nullopt;

  double x_min = answered.front()->x, x_max = answered.front()->x;
  for (const auto* p : answered) {
    x_min = std::min(x_min, p->x);
    x_max = std::max(x_max, p->x);
  }
  const double lo = std::min(x_min, v), hi = std::max(x_max, v);
  std::vector<const SweepPoint*> kept;
  for (const auto& p : run.points) {
    if (p.x >= lo && p.x <= hi) kept.push_back(&p);
  }

  std::vector<LineSeries> series;
  if (!flat) {
    for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) {
      LineSeries s{output_ref_label(cand.plot_outputs[j]), {}};
      std::size_t present = 0;
      for (const auto* p : kept) {
        if (j < p->ys.size() && p->ys[j] && std::isfinite(*p->ys[j])) {
          s.points.push_back(LinePoint::at(p->x, *p->ys[j]));
          ++present;
        } else {
          s.points.push_back(LinePoint::gap());
        }
      }
      if (present >= 2) series.push_back(std::move(s));
    }
  }
  std::vector<BandPoint> bands;
  if (useful_shading) {
    for (const auto* p : kept) bands.push_back(BandPoint{p->x, p->shade});
  }

  std::optional<double> y0;
  if (!cand.plot_outputs.empty()) y0 = output_number(ctx.outputs, cand.plot_outputs[0]);
  const std::string first_label = cand.plot_outputs.empty() ? std::string() : output_ref_label(cand.plot_outputs[0]);

  std::string y_label;
  if (!series.empty()) {
    if (cand.plot_outputs.size() == 1 || series.size() == 1) {
      const std::string axis = output_axis_label(ctx.outputs, cand.plot_outputs[0]);
      if (char_count(axis) < 35) {
        y_label = axis;
      } else {
        y_label = first_label;
        const OutputEntry* o = find_output(ctx.outputs, cand.plot_outputs[0].name);
        if (o && !o->unit.empty() && o->unit != "1") y_label += " (" + o->unit + ")";
      }
    } else {
      y_label = "Value";
      const OutputEntry* o = find_output(ctx.outputs, cand.plot_outputs[0].name);
      if (!cand.plot_outputs[0].entry && o && !o->unit.empty() && o->unit != "1") {
        y_label += " (" + o->unit + ")";
      }
    }
  }

  const std::string label = sweep_label(cand);
  const bool marker_on = !flat && y0.has_value() && std::isfinite(*y0);
  LinePoint marker = marker_on ? LinePoint::at(v, *y0) : LinePoint::gap();
  std::string marker_text = marker_on ? first_label + " = " + format_sig(*y0, 4) + " at " + label + " = " +
                                            format_sig(v, 4)
                                      : "your " + label + " = " + format_sig(v, 4);

  FigureDraft draft;
  plot_frame(draft.body, series, bands, lo, hi, sweep_axis_label(cand), y_label, marker, marker_text,
             ctx.summary, cand.whole || cand.step.has_value(), cand.log);

  std::string T;
  if (!cand.plot_outputs.empty() && !flat) {
    T = output_axis_label(ctx.outputs, cand.plot_outputs[0]);
  } else if (cand.shading_output) {
    T = output_label(ctx.outputs, *cand.shading_output);
  }
  draft.title = capitalize_first(shorten_text(strip_unit_suffix(T), 60)) + " as " +
                decapitalize_first_word(shorten_text(cand.label, 50)) + " varies";

  std::string caption = capitalize_first(strip_unit_suffix(T)) + " as " + label + " runs from " +
                        format_sig(x_min, 4) + " to " + format_sig(x_max, 4) + unit_part(cand) +
                        ", every other input as you entered it (" + std::to_string(answered.size()) +
                        " solutions).";
  const auto unanswered = std::count_if(kept.begin(), kept.end(), [](const auto* p) { return !p->answered(); });
  if (unanswered > 0) {
    caption += " Values in this range where the inputs admit no answer (" + std::to_string(unanswered) + " of " +
               std::to_string(kept.size()) + ") are left out.";
  }
  const auto slow =
      std::count_if(run.too_long.begin(), run.too_long.end(), [&](double x) { return x >= lo && x <= hi; });
  if (slow > 0) {
    caption += " " + std::to_string(slow) + (slow == 1 ? " value" : " values") +
               " that would take too long to compute here " + (slow == 1 ? "is" : "are") + " left out.";
  }
  if (marker_on) {
    caption += " Marked: your " + label + " = " + format_sig(v, 4) + unit_part(cand) + " gives " + first_label +
               " = " + format_sig(*y0, 4) + ".";
  }
  if (useful_shading) {
    std::string texts;
    for (std::size_t i = 0; i < distinct.size(); ++i) texts += (i ? ", " : "") + distinct[i];
    caption += " Shaded by " + decapitalize_first_word(output_label(ctx.outputs, *cand.shading_output)) + ": " +
               texts + ".";
  }
  draft.caption = std::move(caption);
  return draft;
}

}  // namespace qv::figures
