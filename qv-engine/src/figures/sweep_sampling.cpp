// The values of a sweep: evenly spread over the candidate's range (or, for
// a whole-number quantity, walked out from the user's value), then followed
// between them where the quantity varies continuously (sweep_follow.cpp).
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "figures/chart.h"
#include "figures/sweep_follow.h"
#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace {

// The values the follow may add: this many times the values asked for.
constexpr uint64_t kFollowFactor = 8;
// The evenly spread values computed before a sweep that swings too fast for
// the evaluations it could be granted is told from one that can be
// followed (the rest are computed only when it can be).
constexpr std::size_t kFirstValues = 17;
// The share of what a sweep keeps for the figures after it that the follow
// of its whole range may take besides its own allowance: a half.
constexpr uint64_t kStretchShare = 2;

}  // namespace

// Whether the values so far are a staircase: every plot output that took
// a value took integers of the answer only.
bool SweepRun::staircase() const {
  bool any = false;
  for (std::size_t j = 0; j < integers.size(); ++j) {
    if (!valued[j]) continue;
    if (!integers[j]) return false;
    any = true;
  }
  return any;
}

void SweepRun::note_values(std::span<const OutputEntry> outs) {
  for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) {
    if (!output_number(outs, cand.plot_outputs[j])) continue;
    valued[j] = true;
    if (!output_is_integer(outs, cand.plot_outputs[j])) integers[j] = false;
  }
}

SweepPoint SweepRun::user_point() const {
  SweepPoint p;
  p.x = cand.value;
  for (const auto& r : cand.plot_outputs) p.ys.push_back(output_number(ctx.outputs, r));
  p.shade = named_short_text(ctx.outputs, cand.shading_output);
  return p;
}

// One evaluation; gives whether it was made.
void SweepRun::evaluate(double x) {
  const auto answer = solve_for_figures(budget, inputs_with_value(ctx.given, cand, x));
  SweepPoint p;
  p.x = x;
  if (answer) {
    const auto outs = answer_outputs(*budget.model, budget.key, *answer);
    note_values(outs);
    for (const auto& r : cand.plot_outputs) {
      p.ys.push_back(output_number(outs, r));
      if (p.ys.back() && std::isfinite(*p.ys.back())) {
        double& most = budget.plotted_magnitudes[output_ref_label(r)];
        most = std::max(most, std::fabs(*p.ys.back()));
      }
    }
    p.shade = named_short_text(outs, cand.shading_output);
  } else if (budget.limit_hit) {
    too_long.push_back(x);
    return;
  } else {
    p.ys.assign(cand.plot_outputs.size(), std::nullopt);
  }
  points.push_back(std::move(p));
}

bool SweepRun::seen(double x) const {
  return std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.x == x; }) ||
         std::find(too_long.begin(), too_long.end(), x) != too_long.end();
}

// Sorts the points by x, keeping the order of equal ones. The points stand
// sorted up to those computed since the last sort (often one): only those
// are sorted, and merged in.
void SweepRun::sort_points() {
  const auto by_x = [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; };
  const auto unsorted = std::is_sorted_until(points.begin(), points.end(), by_x);
  if (unsorted == points.end()) return;
  scale_memo.reset();
  std::stable_sort(unsorted, points.end(), by_x);
  std::inplace_merge(points.begin(), unsorted, points.end(), by_x);
}

// Computes the values, coarse to fine: the first `first` of them in that
// order (an even spread of fewer values), or all.
void SweepRun::pass(const std::vector<double>& values, std::size_t first) {
  const double v = cand.value;
  const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
  std::vector<std::size_t> order = coarse_to_fine_order(values.size());
  if (order.size() > first) order.resize(first);
  for (std::size_t i : order) {
    const double x = values[i];
    if (seen(x)) continue;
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

void SweepRun::walk(std::size_t n) {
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

FollowScale SweepRun::scale(double lo, double hi) const {
  // The values only grow while a sweep is followed, and none changes: the
  // scale of the same range over as many values, in the same order, is the
  // one taken last.
  if (scale_memo && scale_memo->lo == lo && scale_memo->hi == hi && scale_memo->values == points.size())
    return scale_memo->scale;
  FollowScale s = measure_scale(lo, hi);
  scale_memo = ScaleMemo{lo, hi, points.size(), s};
  return s;
}

FollowScale SweepRun::measure_scale(double lo, double hi) const {
  // The curves as the line chart will draw them: a staircase where every
  // value is an integer of the answer.
  std::vector<LineSeries> series;
  double ymin = std::numeric_limits<double>::infinity(), ymax = -std::numeric_limits<double>::infinity();
  const bool steps = staircase();
  for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) {
    LineSeries curve;
    curve.steps = steps;
    for (const auto& p : points) {
      if (p.x < lo || p.x > hi || j >= p.ys.size() || !p.ys[j] || !std::isfinite(*p.ys[j])) continue;
      curve.points.push_back(LinePoint::at(p.x, *p.ys[j]));
      ymin = std::min(ymin, *p.ys[j]);
      ymax = std::max(ymax, *p.ys[j]);
    }
    series.push_back(std::move(curve));
  }
  FollowScale s;
  if (!(ymin <= ymax)) return s;
  std::optional<double> marker;
  if (!cand.plot_outputs.empty()) marker = output_number(ctx.outputs, cand.plot_outputs[0]);
  if (marker && !std::isfinite(*marker)) marker.reset();
  const LineChartYValues values = line_chart_y_values(series, marker, log_x);
  if (values.log_floor) {
    s.log = true;
    s.floor = *values.log_floor;
    s.span = s.at(values.top) - s.at(*values.log_floor);
  } else {
    s.lo = values.lo;
    s.hi = values.hi;
    s.span = s.hi - s.lo;
    s.cut_low = s.lo > ymin;
    s.cut_high = s.hi < ymax;
  }
  return s;
}

// How far the curve at c stands from the line between a and b, as a share
// of the scale's height; the farthest of the plot outputs.
double SweepRun::deviation(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b, const FollowScale& s) const {
  const double width = axis(b.x) - axis(a.x);
  if (!(width > 0) || !(s.span > 0)) return 0;
  const double t = (axis(c.x) - axis(a.x)) / width;
  double most = 0;
  for (std::size_t j = 0; j < c.ys.size() && j < a.ys.size() && j < b.ys.size(); ++j) {
    const auto &ya = a.ys[j], &yb = b.ys[j], &yc = c.ys[j];
    if (!ya || !yb || !yc || !std::isfinite(*ya) || !std::isfinite(*yb) || !std::isfinite(*yc)) continue;
    const double line = s.at(*ya) + t * (s.at(*yb) - s.at(*ya));
    most = std::max(most, std::fabs(s.at(*yc) - line));
  }
  return most / s.span;
}

bool residue_of_zero(const FigureBudget& budget, const SweepCandidate& cand, double largest, bool integers) {
  if (integers) return false;
  double size = cand.probed_magnitude;
  if (!cand.plot_outputs.empty()) {
    const auto it = budget.plotted_magnitudes.find(output_ref_label(cand.plot_outputs[0]));
    if (it != budget.plotted_magnitudes.end()) size = std::max(size, it->second);
  }
  return size > 0 && largest <= kResidueShare * size;
}

bool SweepPoint::answered() const {
  return shade.has_value() || std::any_of(ys.begin(), ys.end(), [](const auto& y) { return y.has_value(); });
}

SweepSamples sweep_samples(FigureBudget& budget, const FigureContext& ctx, const SweepCandidate& cand,
                           std::size_t n, std::optional<uint64_t> reserve, bool later) {
  SweepRun run{budget, ctx, cand, {}, {}};
  run.note_values(ctx.outputs);
  const auto values = sweep_values(cand, std::max<std::size_t>(n, 3));
  const bool continuous = !cand.whole && !cand.step && !cand.explicit_values && !cand.dense;
  run.log_x = cand.log && !values.empty() && values.front() > 0;
  SweepSamples out;
  if (cand.dense) {
    run.walk(n);
  } else {
    // A curve followed between its values is first computed at fewer of
    // them: where those already show the curve swinging faster than the
    // whole range could be followed with what the follow would be allowed
    // besides what it keeps for narrowing, the rest are left out. Where the
    // clock or the work allowance, not the count of evaluations, bounds
    // what is left (a slow answer), the evaluations then go to narrowing
    // the sweep at once; where a sweep before this one had the first claim
    // on them (a `later` one, not a staircase: its steps cost nothing like
    // its turns), the whole range is still followed from the fewer values,
    // its checks counting its turns.
    bool sparse = false;
    bool short_of_evaluations = false;
    if (continuous && !cand.plot_outputs.empty() && values.size() > kFirstValues) {
      run.pass(values, kFirstValues);
      double lo = cand.value, hi = cand.value;
      for (const auto& p : run.points) {
        if (!p.answered()) continue;
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
      const uint64_t rest = values.size() - kFirstValues;
      const uint64_t r = remaining_evaluations(budget);
      const uint64_t cap = evaluation_cap(budget);
      const bool slow = r < (cap > budget.evaluations ? cap - budget.evaluations : 0);
      const uint64_t left = r > rest ? r - rest : 0;
      const uint64_t spend = reserve ? left - std::min(left, *reserve) : 2 * left / 3;
      const uint64_t allowance = std::min<uint64_t>(spend, kFollowFactor * std::max<std::size_t>(n, 3));
      const bool fast = lo < hi && least_follow_cost(run.points, lo, hi) > allowance - allowance / kKeptForNarrowing;
      short_of_evaluations = fast && slow;
      sparse = fast && later && !run.staircase();
    }
    if (!short_of_evaluations && !sparse) run.pass(values);
    const auto a = static_cast<std::size_t>(
        std::count_if(run.points.begin(), run.points.end(), [](const auto& p) { return p.answered(); }));
    const std::size_t N = run.points.size();
    if (continuous && a > 0 && 2 * a < N && remaining_evaluations(budget) >= 8) {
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
    // A continuous curve is followed between its values: up to eight times
    // the values asked for more, and never more than two thirds of the
    // evaluations left, the rest kept for the figures still to come; or all
    // but the reserve asked for.
    // A staircase over a number whose probes found it stepping (its
    // outputs changed only once it moved by a half or a whole: a round
    // value such as 1 kHz) still varies continuously between the steps:
    // it is followed as well, so that its risers stand where its order
    // changes and a run-off towards a pole is drawn, not dots a step apart.
    const bool followed_between =
        continuous || (cand.step && !cand.whole && !cand.explicit_values && !cand.dense && run.staircase());
    out.continuous = followed_between;
    // Values that are all the rounding residue of an exact zero give no
    // figure (unless it shades): they are not followed.
    double largest = -1;
    for (const auto& p : run.points) {
      for (const auto& y : p.ys) {
        if (y && !std::isnan(*y)) largest = std::max(largest, std::fabs(*y));
      }
    }
    const bool residue = largest >= 0 && !cand.shading_output && residue_of_zero(budget, cand, largest, run.staircase());
    if (followed_between && !cand.plot_outputs.empty() && !residue) {
      auto answered_range = [&] {
        double lo = cand.value, hi = cand.value;
        for (const auto& p : run.points) {
          if (!p.answered()) continue;
          lo = std::min(lo, p.x);
          hi = std::max(hi, p.x);
        }
        return std::make_pair(lo, hi);
      };
      auto [lo, hi] = answered_range();
      if (lo < hi && (!run.log_x || lo > 0)) {
        const uint64_t left = remaining_evaluations(budget);
        const uint64_t spend = reserve ? left - std::min(left, *reserve) : 2 * left / 3;
        const uint64_t most = kFollowFactor * std::max<std::size_t>(n, 3);
        const uint64_t allowance = std::min<uint64_t>(spend, most);
        // The whole range's follow may take up to half of what is kept for
        // the figures after this one besides: the sweep has the first claim
        // on the evaluations where they draw its whole range.
        const uint64_t stretch = std::min<uint64_t>((left - std::min(left, spend)) / kStretchShare, most - allowance);
        SweepFollow follow(run, allowance, stretch);
        // Where the answers break off and the line runs off towards the
        // break (a pole the sweep sampled exactly, where the capability
        // gives no answer), the line is taken up to it first: the range
        // followed then reaches as far as the answers do. What the follow
        // keeps for narrowing is kept here too.
        if (!short_of_evaluations && !values.empty()) {
          follow.reach_breaks(values.front(), values.back(), allowance / kKeptForNarrowing);
          follow.reach_poles(values.front(), values.back(), allowance / kKeptForNarrowing);
          std::tie(lo, hi) = answered_range();
        }
        const std::pair<double, double> drawn = follow.follow(lo, hi, short_of_evaluations);
        const double a = drawn.first, b = drawn.second;
        out.followed = follow.followed();
        // Not followed: a line that turns at more than a quarter of its
        // values is as likely to show the spacing of the values as the
        // curve.
        const auto [turned, drawn_values] = line_turns(run.points, a, b);
        out.unreadable = !out.followed && (follow.rough() ||
                                           kTurnsShareDivisor * static_cast<std::size_t>(turned) > drawn_values);
        // Narrowed only where the range drawn falls short of the whole by
        // more than a step the chart draws steep: a window that came out as
        // wide as the whole range (its ends a rounding off the whole's), or a
        // sweep cut short by the clock, keeps the whole range and says
        // nothing of narrowing. The caption trusts this alone.
        const double least = (run.axis(hi) - run.axis(lo)) * kNarrowestStep;
        if (run.axis(a) - run.axis(lo) > least || run.axis(hi) - run.axis(b) > least) {
          out.narrowed_from = std::make_pair(lo, hi);
          out.many_turns = follow.many_turns() || follow.shows_many_turns(lo, hi);
          std::erase_if(run.points, [&](const SweepPoint& p) { return p.x < a || p.x > b; });
          run.scale_memo.reset();
        }
      }
    }
  }
  for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) out.integers.push_back(run.integers[j] && run.valued[j]);
  out.points = std::move(run.points);
  out.too_long = std::move(run.too_long);
  return out;
}

}  // namespace qv::figures

