// The sweep figure: the answer re-solved while one quantity runs over a
// range, every other input as entered.
#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/chart.h"
#include "figures/labels.h"
#include "figures/sweep_follow.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {
namespace {

std::string unit_part(const SweepCandidate& c) {
  return c.unit.empty() || c.unit == "1" ? std::string() : " " + c.unit;
}

// Where a staircase's line turns in a gap, the order may run off to
// infinity between the two values, and no riser joins them: the pen lifts
// there, where the line rises ever faster towards the gap from both sides
// (a pole, which a followed staircase closes in on until the gap is
// narrower than a pixel, its values there perhaps still on the plot) or,
// where the sweep's gaps could not all be checked, across any gap it turns
// in wider than the follow's least step (a pole may stand between two such
// values). Of the two gaps beside a value the line turns at, it turns in the
// one where the lines through the values beside it meet. A staircase that
// only steps down from its top keeps its riser.
void break_at_poles(std::vector<LinePoint>& points, double lo, double hi, bool log_x, bool followed) {
  auto axis = [&](double x) { return log_x ? std::log(x) : x; };
  const double least = (axis(hi) - axis(lo)) * kNarrowestStep;
  auto present = [&](std::size_t i) { return i < points.size() && points[i].present; };
  auto y = [&](std::size_t i) { return points[i].y; };
  // Whether the lines through a - 1, a and through b, b + 1 meet inside the
  // gap (a, b), sloping towards each other.
  auto meet_inside = [&](std::size_t a, std::size_t b) {
    const double x0 = axis(points[a - 1].x), xa = axis(points[a].x), xb = axis(points[b].x), x1 = axis(points[b + 1].x);
    const double left = (y(a) - y(a - 1)) / (xa - x0), right = (y(b + 1) - y(b)) / (x1 - xb);
    if (!(left * right < 0)) return false;
    const double x = (y(b) - y(a) + left * xa - right * xb) / (left - right);
    return x > xa && x < xb;
  };
  // The gaps (i - 1, i) that hold a pole, by i.
  std::vector<bool> pole(points.size(), false);
  for (std::size_t b = 2; b + 1 < points.size(); ++b) {
    const std::size_t a = b - 1;
    if (!present(a - 1) || !present(a) || !present(b) || !present(b + 1) || y(a) == y(b) || !meet_inside(a, b)) continue;
    const bool faster_left = a >= 2 && present(a - 2) && std::fabs(y(a) - y(a - 1)) > std::fabs(y(a - 1) - y(a - 2));
    const bool faster_right = present(b + 2) && std::fabs(y(b) - y(b + 1)) > std::fabs(y(b + 1) - y(b + 2));
    if ((faster_left && faster_right) || (!followed && axis(points[b].x) - axis(points[a].x) > least)) pole[b] = true;
  }
  std::vector<LinePoint> out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (pole[i]) out.push_back(LinePoint::gap());
    out.push_back(points[i]);
  }
  points = std::move(out);
}

}  // namespace

std::optional<FigureDraft> sweep_figure(FigureBudget& budget, const FigureContext& ctx,
                                        const SweepCandidate& cand, std::size_t n, std::optional<uint64_t> reserve,
                                        bool later) {
  if (cand.plot_outputs.empty() && !cand.shading_output) return std::nullopt;
  const double v = cand.value;
  SweepSamples run = sweep_samples(budget, ctx, cand, n, reserve, later);
  // A line through values between which the curve swings in many places
  // would draw a curve the answer does not have.
  if (run.unreadable) return std::nullopt;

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
  // Values all within rounding of zero, against the size the probes and the
  // sweeps before found the output to take, are the residue of an exact
  // zero: a line through them would draw the rounding, so the curve is flat
  // at zero. Whole numbers of the answer are exact: never residue, though a
  // probe or a sweep before met a value near a pole of theirs.
  const bool integers =
      !run.integers.empty() && std::all_of(run.integers.begin(), run.integers.end(), [](bool b) { return b; });
  const bool residue =
      any_y && residue_of_zero(budget, cand, std::max(std::fabs(ymax), std::fabs(ymin)), integers);
  const bool flat =
      residue || !any_y || std::max(std::fabs(ymax), std::fabs(ymin)) * 1e-12 >= ymax - ymin;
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
      // An output of whole numbers (a filter's order) is a staircase over a
      // quantity that varies continuously; over a whole-number quantity its
      // values are all there is.
      s.integers = j < run.integers.size() && run.integers[j];
      s.steps = s.integers && !cand.whole;
      // Followed between its values, the sweep placed its jumps (a stepped
      // quantity's staircase too, followed as one that varies
      // continuously); a stepped quantity's other curves are known only
      // between values a riser apart.
      s.jumps_placed = s.steps && (!cand.step || run.continuous);
      std::size_t present = 0;
      for (const auto* p : kept) {
        if (j < p->ys.size() && p->ys[j] && std::isfinite(*p->ys[j])) {
          s.points.push_back(LinePoint::at(p->x, *p->ys[j]));
          ++present;
        } else {
          s.points.push_back(LinePoint::gap());
        }
      }
      if (s.jumps_placed) break_at_poles(s.points, lo, hi, cand.log && lo > 0, run.followed);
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
             ctx.summary, cand.whole || (cand.step.has_value() && !run.continuous), cand.log);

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
  if (run.narrowed_from) {
    caption += " Over the whole range, " + format_sig(run.narrowed_from->first, 4) + " to " +
               format_sig(run.narrowed_from->second, 4) + unit_part(cand) +
               (run.many_turns ? ", the curve turns more often than this chart's width can show"
                               : ", the curve swings faster than the evaluations left for this figure can follow") +
               ", so the sweep is narrowed around your value.";
  }
  if (!run.followed) {
    caption += " Between the values computed here the curve may swing further than the line shows.";
  }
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
