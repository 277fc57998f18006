// The values of a sweep: evenly spread over the candidate's range, then
// more where the curve bends between them, until the line through them
// follows the curve in the units the chart draws it in; narrowed around the
// user's value where the whole range swings too fast for the evaluations
// allowed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "figures/chart.h"
#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace {

// How far a line through the values may stand from the curve between them,
// as a share of the curve's height in the units the chart draws (a plot is
// somewhat taller than that).
constexpr double kFollowTolerance = 0.035;
// A check that deviates by more than this share of the tolerance passes only
// barely: beside a turn of the line its halves are checked again.
constexpr double kBarelyFollowed = 0.9;
// A gap wider than this share of a stretch between two neighbouring turns of
// the line nearby may hide a swing of the curve from its check: its halves
// are checked again, and theirs, up to this many times.
constexpr double kTurnsApart = 0.5;
constexpr int kCoarseChecks = 2;
// A gap narrower than this share of the range is not split again: a jump or
// a null narrower than a pixel is drawn as the line's steep stretch.
constexpr double kNarrowestGap = 1.0 / 1024;
// A step between level stretches is drawn steep enough once its gap is
// narrower than this share of the range.
constexpr double kNarrowestStep = 1.0 / 256;
// Values placed evenly over a narrowed range before its gaps are checked,
// at the least; and values in each window that looks for how fast the curve
// swings.
constexpr std::size_t kNarrowedValues = 17;
constexpr std::size_t kProbeValues = 10;
// Each window that looks for how fast the curve swings is this many times
// narrower than the one before it.
constexpr double kWindowShrink = 4;
// A window whose values turn at most this many times holds about a swing and
// a half of the curve: few enough to space values by.
constexpr int kWindowTurns = 2;
// Values a third of a window apart for each turn it holds.
constexpr double kValuesPerTurn = 3;
// The share of the whole range's evaluations kept back while the whole range
// is tried: half of what is allowed, for narrowing should it fail.
constexpr uint64_t kKeptForNarrowing = 2;
// Where inside a gap its check stands: from kCheckFrom, over kCheckSpread of
// the gap, moved by the golden ratio from one check to the next, so that no
// two gaps in a row are checked at one place.
constexpr double kCheckFrom = 0.38;
constexpr double kCheckSpread = 0.24;
constexpr double kGoldenShare = 0.6180339887498949;
// A gap whose line turns inside it is checked where the lines beside it
// meet, unless that lies within this share of the gap from an end.
constexpr double kTurnMargin = 0.05;
// A round of checks where the curve was found turning inside at least this
// share of its gaps (or of the gaps the range started with, when the round
// checks fewer: the few gaps around corners and nulls being closed in on)
// proves nothing about the gaps it passed: they are checked again.
constexpr double kRoughShare = 0.25;
// Answered values the followed stretch around the user's value must hold to
// be drawn on its own.
constexpr std::size_t kLeastFollowedStretch = 8;
// Values of a line taken for straight when they stand off the line through
// its ends by no more than this share of their height (rounding), and the
// checks inside its gaps that prove it straight when the gaps cannot all be
// checked.
constexpr double kStraightTolerance = 1e-9;
constexpr std::size_t kStraightChecks = 3;
// The values a followed staircase may spend on jumps left between values
// further apart than a riser is drawn.
constexpr std::size_t kJumpValues = 16;
// Times a null of a logarithmic plot is looked for again between the values
// closest to it.
constexpr int kNullSearches = 3;
// Times the nulls are looked for and the gaps beside the values found
// followed.
constexpr int kNullPasses = 2;
// A line through the values turns at more than this share of them: as likely
// to show their spacing as the curve.
constexpr std::size_t kTurnsShareDivisor = 4;
// A scale whose height changes more than this many times is another scale.
constexpr double kScaleChange = 1.5;
// The values the follow may add: this many times the values asked for.
constexpr uint64_t kFollowFactor = 8;
// The least evaluations a turn of the curve costs to follow: about three
// values around it, and a check inside each of their gaps.
constexpr uint64_t kFollowCostPerTurn = 2 * static_cast<uint64_t>(kValuesPerTurn);
// Values whose line turns at least this many times as often as the line
// through every other one of them: the turns grow with the values, and the
// curve turns at least twice as often as they show.
constexpr double kTurnGrowth = 1.5;
// The evenly spread values computed before a sweep that swings too fast is
// told from one that can be followed (the rest are computed only when it
// can be).
constexpr std::size_t kFirstValues = 17;

bool has_finite_y(const SweepPoint& p) {
  return std::any_of(p.ys.begin(), p.ys.end(), [](const auto& y) { return y && std::isfinite(*y); });
}

// The times the line through the first plot output's values of [lo, hi]
// changes direction, and how many values it goes through.
std::pair<int, std::size_t> line_turns(const std::vector<SweepPoint>& points, double lo, double hi) {
  std::vector<double> ys;
  for (const auto& p : points) {
    if (p.x < lo || p.x > hi || p.ys.empty() || !p.ys[0] || !std::isfinite(*p.ys[0])) continue;
    ys.push_back(*p.ys[0]);
  }
  int n = 0;
  for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
    if ((ys[i] - ys[i - 1]) * (ys[i + 1] - ys[i]) < 0) ++n;
  }
  return {n, ys.size()};
}

// The least evaluations that following the curve over [lo, hi] would take
// beyond the values there, judged from the values: none where their line
// turns at no more than a quarter of them (they resolve the curve, or
// nearly); else a few for each turn they show, and twice as many turns where
// the line through every other value turns markedly less often (the turns
// grow with the values, so the curve swings faster than they show).
uint64_t least_follow_cost(const std::vector<SweepPoint>& points, double lo, double hi) {
  const auto [turned, values] = line_turns(points, lo, hi);
  if (kTurnsShareDivisor * static_cast<std::size_t>(turned) <= values) return 0;
  std::vector<SweepPoint> every_other;
  std::size_t k = 0;
  for (const auto& p : points) {
    if (p.x < lo || p.x > hi || p.ys.empty() || !p.ys[0] || !std::isfinite(*p.ys[0])) continue;
    if (k++ % 2 == 0) every_other.push_back(p);
  }
  const int half_turned = line_turns(every_other, lo, hi).first;
  const bool growing = static_cast<double>(turned) >= kTurnGrowth * static_cast<double>(half_turned);
  const uint64_t turns = static_cast<uint64_t>(turned) * (growing ? 2 : 1);
  const uint64_t cost = kFollowCostPerTurn * turns;
  return cost > values ? cost - values : 0;
}

// The vertical scale the line chart gives the values: logarithmic where the
// values apart from their zeros span decades (`log_axis_floor`), with every
// value below the axis's floor drawn at its bottom; else linear over the
// values the axis spans (`linear_axis_values`), what lies beyond clipped.
struct FollowScale {
  bool log = false;
  double floor = 0;
  double lo = 0;
  double hi = 0;
  double span = 0;
  // Whether a linear scale leaves out values far below or above the rest.
  bool cut_low = false;
  bool cut_high = false;

  double at(double y) const { return log ? std::log10(std::max(y, floor)) : std::clamp(y, lo, hi); }
  // Whether a height in the scale's units lies within what the chart shows,
  // or within half its height beyond (where a peak not yet computed may
  // reach) on a side where the chart leaves out no values (a pole's).
  bool near(double u) const {
    const double bottom = log ? std::log10(floor) : lo, top = log ? bottom + span : hi;
    return u >= bottom - (cut_low ? 0 : span / 2) && u <= top + (cut_high ? 0 : span / 2);
  }
};

struct SweepRun {
  FigureBudget& budget;
  const FigureContext& ctx;
  const SweepCandidate& cand;
  std::vector<SweepPoint> points;
  std::vector<double> too_long;
  bool log_x = false;
  // For each plot output: every value it took an integer of the answer,
  // and at least one value.
  std::vector<bool> integers = std::vector<bool>(cand.plot_outputs.size(), true);
  std::vector<bool> valued = std::vector<bool>(cand.plot_outputs.size(), false);

  // Whether the values so far are a staircase: every plot output that took
  // a value took integers of the answer only.
  bool staircase() const {
    bool any = false;
    for (std::size_t j = 0; j < integers.size(); ++j) {
      if (!valued[j]) continue;
      if (!integers[j]) return false;
      any = true;
    }
    return any;
  }

  void note_values(std::span<const OutputEntry> outs) {
    for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) {
      if (!output_number(outs, cand.plot_outputs[j])) continue;
      valued[j] = true;
      if (!output_is_integer(outs, cand.plot_outputs[j])) integers[j] = false;
    }
  }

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

  bool seen(double x) const {
    return std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.x == x; }) ||
           std::find(too_long.begin(), too_long.end(), x) != too_long.end();
  }

  // Sorts the points by x, keeping the order of equal ones. The points stand
  // sorted up to those computed since the last sort (often one): only those
  // are sorted, and merged in.
  void sort_points() {
    const auto by_x = [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; };
    const auto unsorted = std::is_sorted_until(points.begin(), points.end(), by_x);
    if (unsorted == points.end()) return;
    std::stable_sort(unsorted, points.end(), by_x);
    std::inplace_merge(points.begin(), unsorted, points.end(), by_x);
  }

  // Computes the values, coarse to fine: the first `first` of them in that
  // order (an even spread of fewer values), or all.
  void pass(const std::vector<double>& values, std::size_t first = std::numeric_limits<std::size_t>::max()) {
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

  // Where x stands along the sweep's axis: its logarithm on a logarithmic
  // sweep, so that a gap is split where the chart draws its middle.
  double axis(double x) const { return log_x ? std::log(x) : x; }
  double from_axis(double a) const { return log_x ? std::exp(a) : a; }

  FollowScale scale(double lo, double hi) const {
    std::vector<double> ys;
    std::vector<CurveValue> values;
    for (std::size_t j = 0; j < cand.plot_outputs.size(); ++j) {
      std::vector<LinePoint> curve;
      for (const auto& p : points) {
        if (p.x < lo || p.x > hi || j >= p.ys.size() || !p.ys[j] || !std::isfinite(*p.ys[j])) continue;
        ys.push_back(*p.ys[j]);
        curve.push_back(LinePoint::at(p.x, *p.ys[j]));
      }
      add_curve_values(curve, values);
    }
    FollowScale s;
    if (ys.empty()) return s;
    const double ymax = *std::max_element(ys.begin(), ys.end());
    if (const auto floor = log_axis_floor(values)) {
      s.log = true;
      s.floor = *floor;
      s.span = s.at(ymax) - s.at(*floor);
    } else {
      std::optional<double> marker;
      if (!cand.plot_outputs.empty()) marker = output_number(ctx.outputs, cand.plot_outputs[0]);
      if (marker && !std::isfinite(*marker)) marker.reset();
      std::tie(s.lo, s.hi) = linear_axis_values(ys, marker);
      s.span = s.hi - s.lo;
      s.cut_low = s.lo > *std::min_element(ys.begin(), ys.end());
      s.cut_high = s.hi < ymax;
    }
    return s;
  }

  // How far the curve at c stands from the line between a and b, as a share
  // of the scale's height; the farthest of the plot outputs.
  double deviation(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b, const FollowScale& s) const {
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
};

// Checks the gaps between neighbouring values of a continuous sweep: inside
// each gap one more value is computed, at a place that shifts from gap to
// gap so that a curve repeating with the spacing of the values cannot hide,
// and a gap where the curve stands off the line is split there and checked
// again. When the gaps cannot all be checked within the evaluations allowed,
// the range is narrowed around the user's value to one whose gaps can be.
class SweepFollow {
 public:
  SweepFollow(SweepRun& run, uint64_t allowance) : run_(run), allowance_(allowance) {}

  // Follows the curve over [lo, hi]; gives the range finally drawn. With
  // `too_fast` (the values already show the curve swinging faster than the
  // allowance can follow over the whole range), or when the values show it
  // here, the whole range is not tried: the evaluations go to the narrowing.
  std::pair<double, double> follow(double lo, double hi, bool too_fast) {
    const double full_lo = run_.axis(lo), full_hi = run_.axis(hi);
    double a = full_lo, b = full_hi;
    const uint64_t kept = allowance_ / kKeptForNarrowing;
    too_fast = too_fast || least_follow_cost(run_.points, lo, hi) > allowance_ - kept;
    if (!too_fast && follow_range(lo, hi, kept)) {
      followed_ = true;
      settle_nulls(lo, hi);
      locate_jumps(lo, hi);
      return {lo, hi};
    }
    // A line whose values lie on one straight line, and whose checks in a
    // few gaps do too, is that line: drawn whole, with nothing to hedge.
    if (straight(lo, hi)) {
      followed_ = true;
      return {lo, hi};
    }
    // The curve swings too fast over the whole range for what is allowed.
    // Find how fast it swings near the user's value: values in ever narrower
    // windows around it, a quarter as wide each time, until a window's
    // values turn at most twice. Their places are shifted off an even grid,
    // so that a curve repeating with the grid's spacing cannot look smooth.
    const double v = run_.axis(run_.cand.value);
    double window = b - a;
    double shrink = kWindowShrink;
    while (allowance_ >= kProbeValues + 2 * kNarrowedValues && evaluation_allowed(run_.budget)) {
      window /= shrink;
      shrink = kWindowShrink;
      const double wa = std::max(full_lo, std::min(v - window / 2, full_hi - window));
      const double wb = std::min(full_hi, wa + window);
      // A window whose values already turn too often is passed over without
      // probing it.
      if (turns(run_.from_axis(wa), run_.from_axis(wb)) > kWindowTurns) continue;
      for (std::size_t i = 0; i < kProbeValues; ++i) {
        const double share = (static_cast<double>(i) + check_share()) / static_cast<double>(kProbeValues);
        const double x = run_.from_axis(wa + share * (wb - wa));
        if (run_.seen(x) || !evaluation_allowed(run_.budget)) continue;
        run_.evaluate(x);
        --allowance_;
      }
      run_.sort_points();
      const auto [turned, held] = line_turns(run_.points, run_.from_axis(wa), run_.from_axis(wb));
      if (turned > kWindowTurns) {
        // Values that turn at more than a quarter of them do not resolve the
        // curve: it swings many times in the window, and the next one is
        // narrower by the shrink twice over.
        if (kTurnsShareDivisor * static_cast<std::size_t>(turned) > held) shrink = kWindowShrink * kWindowShrink;
        continue;
      }
      // The window holds at most about a swing and a half of the curve, and
      // at least a quarter of one (the window four times as wide held more):
      // values a third of it apart for each turn, at least one, over as wide
      // a range as what is left can fill with room for their checks. A range
      // that still cannot be followed sends the search to narrower windows.
      const double spacing = window / (kValuesPerTurn * std::max(turned, 1));
      // Every gap costs a check or more, the gaps of the values already there
      // too.
      auto seeds = std::max<std::size_t>(static_cast<std::size_t>(allowance_ / 4), kNarrowedValues);
      double na = a, nb = b;
      for (int fit = 0; fit < 3; ++fit) {
        const double wanted = std::min(b - a, spacing * static_cast<double>(seeds - 1));
        na = std::max(full_lo, std::min(v - wanted / 2, full_hi - wanted));
        nb = std::min(full_hi, na + wanted);
        const auto there = static_cast<uint64_t>(std::count_if(
            run_.points.begin(), run_.points.end(),
            [&](const auto& p) { return run_.axis(p.x) >= na && run_.axis(p.x) <= nb; }));
        const uint64_t room = allowance_ > 2 * there ? (allowance_ - 2 * there) / 3 : 0;
        seeds = std::max<std::size_t>(static_cast<std::size_t>(room), kNarrowedValues);
      }
      // A window too narrow to hold two values apart leaves nothing to draw.
      if (!(nb > na) || !(run_.from_axis(nb) > run_.from_axis(na))) break;
      for (std::size_t i = 0; i < seeds; ++i) {
        const double x = run_.from_axis(na + (nb - na) * static_cast<double>(i) / static_cast<double>(seeds - 1));
        if (run_.seen(x) || allowance_ == 0 || !evaluation_allowed(run_.budget)) continue;
        run_.evaluate(x);
        --allowance_;
      }
      run_.sort_points();
      a = na;
      b = nb;
      if (follow_range(run_.from_axis(a), run_.from_axis(b), 0)) {
        followed_ = true;
        settle_nulls(run_.from_axis(a), run_.from_axis(b));
        locate_jumps(run_.from_axis(a), run_.from_axis(b));
        return {run_.from_axis(a), run_.from_axis(b)};
      }
      window = std::min(window, b - a);
    }
    keep_followed_stretch(a, b);
    // What is left goes to the jumps of a line that will be drawn: not to
    // one the sweep gives no figure for (found rough, or turning at more than
    // a quarter of its values).
    const auto [turned, held] = line_turns(run_.points, run_.from_axis(a), run_.from_axis(b));
    if (!followed_ && !rough_ && kTurnsShareDivisor * static_cast<std::size_t>(turned) <= held) {
      close_in_on_jumps(run_.from_axis(a), run_.from_axis(b));
    }
    return {run_.from_axis(a), run_.from_axis(b)};
  }

  // Whether the last checks found the curve turning inside many gaps.
  bool rough() const { return rough_; }
  bool followed() const { return followed_; }

 private:
  struct Check {
    double a, c, b;
    // Where the check stands at the meeting of the lines beside the gap: the
    // height they meet at, in the scale's units.
    std::optional<double> fold;
  };

  // Where inside a gap its check stands: between 0.38 and 0.62 of it, never
  // at one place for every gap.
  double check_share() {
    const double f = static_cast<double>(checks_++) * kGoldenShare;
    return kCheckFrom + kCheckSpread * (f - std::floor(f));
  }

  // Whether the answered values of [lo, hi] lie on the straight line
  // through its first and last within rounding, and so do values computed
  // inside a few gaps spread over the range: the curve is that line. Spends
  // at most kStraightChecks evaluations, whatever is left of the allowance.
  bool straight(double lo, double hi) {
    // The points are named by their places in the sorted list, taken anew
    // after the checks are computed: an evaluation grows the list and the
    // sort moves its points.
    const auto& pts = run_.points;
    auto on_line = [&](const std::vector<std::size_t>& at) {
      const SweepPoint& a = pts[at.front()];
      const SweepPoint& b = pts[at.back()];
      double height = 0;
      for (std::size_t i : at) {
        const SweepPoint& p = pts[i];
        for (std::size_t j = 0; j < p.ys.size() && j < a.ys.size(); ++j) {
          if (p.ys[j] && a.ys[j]) height = std::max(height, std::fabs(*p.ys[j] - *a.ys[j]));
        }
      }
      const double width = run_.axis(b.x) - run_.axis(a.x);
      if (!(width > 0)) return false;
      for (std::size_t i : at) {
        const SweepPoint& p = pts[i];
        const double t = (run_.axis(p.x) - run_.axis(a.x)) / width;
        for (std::size_t j = 0; j < p.ys.size(); ++j) {
          if (j >= a.ys.size() || j >= b.ys.size()) return false;
          const auto &ya = a.ys[j], &yb = b.ys[j], &y = p.ys[j];
          if (!ya || !yb || !y || !std::isfinite(*ya) || !std::isfinite(*yb) || !std::isfinite(*y)) return false;
          if (std::fabs(*y - (*ya + t * (*yb - *ya))) > kStraightTolerance * height) return false;
        }
      }
      return true;
    };
    auto answered_in = [&]() {
      std::vector<std::size_t> at;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].x < lo || pts[i].x > hi) continue;
        if (!pts[i].answered()) return std::vector<std::size_t>{};
        at.push_back(i);
      }
      return at;
    };
    const std::vector<std::size_t> before = answered_in();
    if (before.size() < 3 || !on_line(before)) return false;
    // The gaps checked: spread over the range, a check each.
    std::vector<double> checks;
    for (std::size_t k = 0; k < kStraightChecks; ++k) {
      const std::size_t i = (before.size() - 1) * (2 * k + 1) / (2 * kStraightChecks);
      const double a = run_.axis(pts[before[i]].x), b = run_.axis(pts[before[i + 1]].x);
      checks.push_back(run_.from_axis(a + check_share() * (b - a)));
    }
    const std::size_t answered_before = before.size();
    for (double x : checks) {
      if (run_.seen(x)) continue;
      if (!evaluation_allowed(run_.budget)) return false;
      run_.evaluate(x);
      allowance_ = allowance_ > 0 ? allowance_ - 1 : 0;
    }
    run_.sort_points();
    const std::vector<std::size_t> after = answered_in();
    return after.size() >= answered_before + checks.size() && on_line(after);
  }

  // With too few evaluations left to check every gap, what is left goes to
  // the jumps of a staircase where the line rises or falls the most: the
  // steepest is split where its check stands, again and
  // again, until each jump lies within a gap of 1/256 of the range (drawn
  // steep) or the line's rise in every gap is within the follow's tolerance.
  // A check that holds one end's value leaves the jump in the other half.
  void close_in_on_jumps(double lo, double hi) {
    const double least_step = (run_.axis(hi) - run_.axis(lo)) * kNarrowestStep;
    while (allowance_ > 0 && evaluation_allowed(run_.budget)) {
      const FollowScale s = run_.scale(lo, hi);
      if (!(s.span > 0)) return;
      // Where the line turns at its highest value or its lowest, the curve
      // may run off the chart between the values (a pole): the gaps on each
      // side of such a turn are closed in on before any jump.
      const auto [top_turn, bottom_turn] = extreme_turns(lo, hi);
      // A jump is a gap with a level stretch of the line on at least one
      // side: the step of a staircase, not a steep stretch of a smooth curve.
      const auto& pts = run_.points;
      auto level = [&](std::size_t i, std::size_t j) { return pts[i].x >= lo && pts[j].x <= hi && pts[i].ys == pts[j].ys; };
      // The steepest gap, by the place of its right end in the list.
      std::optional<std::size_t> steepest;
      double most = kFollowTolerance;
      for (std::size_t i = 1; i < pts.size(); ++i) {
        const SweepPoint &prev = pts[i - 1], &p = pts[i];
        if (prev.x < lo || p.x > hi || prev.ys.empty() || p.ys.empty() || !prev.ys[0] || !p.ys[0] ||
            !std::isfinite(*prev.ys[0]) || !std::isfinite(*p.ys[0]) ||
            !(run_.axis(p.x) - run_.axis(prev.x) > least_step) || followed_gaps_.count({prev.x, p.x})) {
          continue;
        }
        const bool extreme = prev.x == top_turn || p.x == top_turn || prev.x == bottom_turn || p.x == bottom_turn;
        const bool jump = (i >= 2 && level(i - 2, i - 1)) || (i + 1 < pts.size() && level(i, i + 1));
        if (!extreme && !jump) continue;
        const double rise = extreme ? 1 + kFollowTolerance : std::fabs(s.at(*p.ys[0]) - s.at(*prev.ys[0])) / s.span;
        if (rise > most) {
          most = rise;
          steepest = i;
        }
      }
      if (!steepest) return;
      const double a = pts[*steepest - 1].x, b = pts[*steepest].x;
      const std::optional<double> checked = check_inside(a, b);
      if (!checked) continue;
      const double c = *checked;
      run_.sort_points();
      const SweepPoint* pc = point_at(c);
      const SweepPoint* na = point_at(a);
      const SweepPoint* nb = point_at(b);
      if (!pc || !na || !nb) {
        followed_gaps_.insert({a, b});
      } else if (pc->ys == na->ys) {
        followed_gaps_.insert({a, c});
      } else if (pc->ys == nb->ys) {
        followed_gaps_.insert({c, b});
      }
    }
  }

  // On a logarithmic plot a null of the curve (an exact zero, near which
  // |y| = s |x - x0|) reaches the bottom only where a value was computed at
  // it or below the axis's floor; between two values the line stops at the
  // nearer one's height, however well the gap passed its check. So each
  // lowest value of the line above the floor (lower than the values beside
  // it, or an end of the line lower than the one value beside it) is taken
  // as the nearest value to a null, which lies on the side where the line is
  // less steep (there it crosses the null), and is found from the steeper
  // side's slope; at an end, from the slope before the value beside it,
  // where that is the steeper. The curve is computed there, and again from
  // each value found at least twice as deep, a few times, so that the line
  // reaches the null's depth; a rounded lowest value, which the search
  // does not deepen so, is searched no further.
  // Gives whether it computed any value.
  bool reach_nulls(double lo, double hi) {
    // The values the last round computed, with the depth each was found
    // from.
    std::vector<std::pair<double, double>> found;
    bool computed = false;
    for (int round = 0; round < kNullSearches; ++round) {
      const FollowScale s = run_.scale(lo, hi);
      if (!s.log) break;
      const auto& pts = run_.points;
      auto y_of = [&](std::size_t i) -> std::optional<double> {
        if (i >= pts.size() || pts[i].x < lo || pts[i].x > hi || pts[i].ys.empty() || !pts[i].ys[0] ||
            !std::isfinite(*pts[i].ys[0])) {
          return std::nullopt;
        }
        return pts[i].ys[0];
      };
      const std::size_t none = pts.size();
      // (where to compute, the depth it is searched from)
      std::vector<std::pair<double, double>> wanted;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto y = y_of(i);
        if (!y || !(*y > s.floor / kLogAxisMargin)) continue;
        const std::size_t l = i > 0 ? i - 1 : none, r = i + 1;
        const auto yl = y_of(l), yr = y_of(r);
        if ((!yl && !yr) || (yl && !(*y < *yl)) || (yr && !(*y < *yr))) continue;
        if (round > 0 && std::none_of(found.begin(), found.end(), [&](const auto& f) {
              return f.first == pts[i].x && *y <= f.second / 2;
            })) {
          continue;
        }
        const double x = run_.axis(pts[i].x);
        double x0 = std::numeric_limits<double>::quiet_NaN(), from = 0, to = 0;
        if (yl && yr) {
          const double xl = run_.axis(pts[l].x), xr = run_.axis(pts[r].x);
          const double left = (*yl - *y) / (x - xl), right = (*yr - *y) / (xr - x);
          x0 = left >= right ? x + *y / left : x - *y / right;
          from = xl;
          to = xr;
        } else {
          // An end of the line: the null between it and the value beside it
          // when the slope before that value is the steeper, and the end
          // turns back up from the line through the two values before it.
          const std::size_t n = yl ? l : r;
          const std::size_t far = yl ? (l > 0 ? l - 1 : none) : r + 1;
          const auto yn = yl ? yl : yr, yf = y_of(far);
          if (!yf || !(*yf > *yn)) continue;
          const double xn = run_.axis(pts[n].x), xf = run_.axis(pts[far].x);
          const double before = (*yf - *yn) / std::fabs(xn - xf), beside = (*yn - *y) / std::fabs(x - xn);
          if (!(before > beside)) continue;
          // A curve falling ever faster in decades to the end (an error
          // rate) stands there below the line through the two values before
          // it, in the plot's units; one that turns back from a null stands
          // above it.
          const double along = s.at(*yn) + (s.at(*yn) - s.at(*yf)) * (x - xn) / (xn - xf);
          if (!(s.at(*y) > along)) continue;
          x0 = yl ? xn + *yn / before : xn - *yn / before;
          from = std::min(x, xn);
          to = std::max(x, xn);
        }
        if (!(x0 > from && x0 < to) || x0 == x) continue;
        wanted.emplace_back(run_.from_axis(x0), *y);
      }
      if (wanted.empty()) break;
      found.clear();
      for (const auto& [x, depth] : wanted) {
        if (run_.seen(x) || allowance_ == 0 || !evaluation_allowed(run_.budget)) continue;
        run_.evaluate(x);
        --allowance_;
        found.emplace_back(x, depth);
        computed = true;
      }
      run_.sort_points();
    }
    return computed;
  }

  // A staircase followed within the follow's tolerance may still hold jumps
  // between values further apart than a riser is drawn (the chart lifts its
  // pen there): up to kJumpValues of what is left of the allowance close in
  // on them, the widest first, a value midway each time, so that the chart
  // draws those jumps where they are. The figures after this one keep the
  // rest.
  void locate_jumps(double lo, double hi) {
    if (!run_.staircase()) return;
    const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestStep;
    for (std::size_t made = 0; made < kJumpValues && allowance_ > 0 && evaluation_allowed(run_.budget); ++made) {
      const auto& pts = run_.points;
      std::optional<std::size_t> widest;
      double most = least;
      for (std::size_t i = 1; i < pts.size(); ++i) {
        if (pts[i - 1].x < lo || pts[i].x > hi || pts[i - 1].ys == pts[i].ys || !has_finite_y(pts[i - 1]) ||
            !has_finite_y(pts[i])) {
          continue;
        }
        const double width = run_.axis(pts[i].x) - run_.axis(pts[i - 1].x);
        if (width > most) {
          most = width;
          widest = i;
        }
      }
      if (!widest) return;
      const double x = run_.from_axis((run_.axis(pts[*widest - 1].x) + run_.axis(pts[*widest].x)) / 2);
      if (!(x > pts[*widest - 1].x && x < pts[*widest].x) || run_.seen(x)) return;
      run_.evaluate(x);
      --allowance_;
      run_.sort_points();
    }
  }

  // The nulls of a followed logarithmic plot reached, and the gaps beside
  // them followed in turn: the curve rises out of a null steeply in decades,
  // away from the straight line between the null and the values beside it.
  void settle_nulls(double lo, double hi) {
    for (int pass = 0; pass < kNullPasses && reach_nulls(lo, hi); ++pass) {
      follow_range(lo, hi, 0);
    }
  }

  const SweepPoint* point_at(double x) const {
    auto it = std::lower_bound(run_.points.begin(), run_.points.end(), x,
                               [](const SweepPoint& p, double v) { return p.x < v; });
    return it != run_.points.end() && it->x == x ? &*it : nullptr;
  }

  // The gaps of [lo, hi] not yet known to be followed.
  std::vector<std::pair<double, double>> open_gaps(double lo, double hi) const {
    const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
    const double least_step = (run_.axis(hi) - run_.axis(lo)) * kNarrowestStep;
    std::vector<std::pair<double, double>> open;
    const SweepPoint* prev = nullptr;
    for (const auto& p : run_.points) {
      if (p.x < lo || p.x > hi) continue;
      const double width = prev ? run_.axis(p.x) - run_.axis(prev->x) : 0;
      if (prev && has_finite_y(*prev) && has_finite_y(p) && width > least &&
          !(width <= least_step && steps_.count({prev->x, p.x})) && !followed_gaps_.count({prev->x, p.x})) {
        open.emplace_back(prev->x, p.x);
      }
      prev = &p;
    }
    return open;
  }

  // Whether the curve at c leaves the range its values span at a and b: it
  // turns inside the gap, where a steep stretch or a run of steps would not.
  static bool beyond_ends(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b) {
    for (std::size_t j = 0; j < c.ys.size() && j < a.ys.size() && j < b.ys.size(); ++j) {
      const auto &ya = a.ys[j], &yb = b.ys[j], &yc = c.ys[j];
      if (!ya || !yb || !yc) continue;
      if (*yc < std::min(*ya, *yb) || *yc > std::max(*ya, *yb)) return true;
    }
    return false;
  }

  // The values found may turn the chart's scale from linear to logarithmic
  // or back, or change its height much: gaps followed on the other scale are
  // checked again.
  void on_scale(const FollowScale& s) {
    if (scale_ && (scale_->log != s.log || !(s.span <= kScaleChange * scale_->span) ||
                   !(scale_->span <= kScaleChange * s.span))) {
      followed_gaps_.clear();
    }
    if (!scale_ || followed_gaps_.empty()) scale_ = s;
  }

  // Whether the line turns at x: its first plot output's value there stands
  // above both neighbours' or below both.
  bool turns_at(double x) const {
    const auto& pts = run_.points;
    auto it = std::lower_bound(pts.begin(), pts.end(), x, [](const SweepPoint& p, double v) { return p.x < v; });
    if (it == pts.end() || it->x != x || it == pts.begin() || it + 1 == pts.end()) return false;
    auto y = [](const SweepPoint& p) -> std::optional<double> {
      if (p.ys.empty() || !p.ys[0] || !std::isfinite(*p.ys[0])) return std::nullopt;
      return p.ys[0];
    };
    const auto ya = y(*(it - 1)), yc = y(*it), yb = y(*(it + 1));
    if (!ya || !yc || !yb) return false;
    return (*yc > *ya && *yc > *yb) || (*yc < *ya && *yc < *yb);
  }

  // Where the line through the values of [lo, hi] turns at its highest
  // value and at its lowest (NaN where it does not).
  std::pair<double, double> extreme_turns(double lo, double hi) const {
    double top = std::numeric_limits<double>::quiet_NaN(), bottom = top;
    std::optional<double> most, least;
    for (const auto& p : run_.points) {
      if (p.x < lo || p.x > hi || p.ys.empty() || !p.ys[0] || !std::isfinite(*p.ys[0])) continue;
      if (!most || *p.ys[0] > *most) {
        most = p.ys[0];
        top = p.x;
      }
      if (!least || *p.ys[0] < *least) {
        least = p.ys[0];
        bottom = p.x;
      }
    }
    if (!turns_at(top)) top = std::numeric_limits<double>::quiet_NaN();
    if (!turns_at(bottom)) bottom = std::numeric_limits<double>::quiet_NaN();
    return {top, bottom};
  }

  // The times the line through the values of [lo, hi] changes direction.
  int turns(double lo, double hi) const { return line_turns(run_.points, lo, hi).first; }

  // Computes the curve once inside the gap (a, b), at the place the checks
  // take (or at `place`, where the line turns inside the gap), and gives that
  // place; none when the place cannot be told from an end or has been
  // computed already: the gap then counts as followed.
  // The places of [lo, hi] where the line turns by more than the follow's
  // tolerance on the scale (so that rounding, or a ripple the line may
  // leave out, turns it nowhere), in the axis's units, ascending: each
  // highest or lowest value the line comes back from by that much.
  std::vector<double> turns_in(double lo, double hi, const FollowScale& s) const {
    std::vector<double> out;
    const double least = kFollowTolerance * s.span;
    if (!(least > 0)) return out;
    // Until the line first comes back by that much, its highest and lowest
    // values so far; after, the extreme of the way it goes.
    int direction = 0;  // +1 rising, -1 falling, 0 not yet known
    double first_x = 0, high = 0, high_x = 0, low = 0, low_x = 0;
    bool started = false;
    for (const auto& p : run_.points) {
      if (p.x < lo || p.x > hi || p.ys.empty() || !p.ys[0] || !std::isfinite(*p.ys[0])) continue;
      const double y = s.at(*p.ys[0]), x = run_.axis(p.x);
      if (!started) {
        first_x = high_x = low_x = x;
        high = low = y;
        started = true;
        continue;
      }
      if (direction >= 0 && y > high) {
        high = y;
        high_x = x;
      }
      if (direction <= 0 && y < low) {
        low = y;
        low_x = x;
      }
      if (direction >= 0 && high - y > least) {
        if (high_x != first_x) out.push_back(high_x);
        direction = -1;
        low = y;
        low_x = x;
      } else if (direction <= 0 && y - low > least) {
        if (low_x != first_x) out.push_back(low_x);
        direction = 1;
        high = y;
        high_x = x;
      }
    }
    return out;
  }

  // Whether the gap (a, b) is wider than kTurnsApart of a stretch between
  // two neighbouring turns that comes within the gap's width of it.
  bool wider_than_turns(double a, double b, const std::vector<double>& turns) const {
    const double xa = run_.axis(a), xb = run_.axis(b), width = xb - xa;
    // The first turn that can end such a stretch, and every one after it
    // that can start one.
    auto it = std::lower_bound(turns.begin(), turns.end(), xa - width);
    if (it != turns.begin()) --it;
    for (; it != turns.end() && it + 1 != turns.end() && *it <= xb + width; ++it) {
      if (width > kTurnsApart * (*(it + 1) - *it)) return true;
    }
    return false;
  }

  // Where the lines through the values beside the gap (a, b) meet, when
  // they slope towards each other there: the line turns inside the gap, at
  // about that place (exactly, at a fold of a curve made of straight
  // pieces). None when they do not, or meet near an end, or meet far beyond
  // the heights the chart shows (a pole, which a check at the meeting would
  // only chase off the chart). The place, and the height the lines meet at
  // in the scale's units.
  std::optional<std::pair<double, double>> turn_inside(double a, double b, const FollowScale& s) const {
    const auto& pts = run_.points;
    auto at = [&](double x) {
      return static_cast<std::size_t>(
          std::lower_bound(pts.begin(), pts.end(), x, [](const SweepPoint& p, double v) { return p.x < v; }) -
          pts.begin());
    };
    const std::size_t ia = at(a), ib = at(b);
    if (ia == 0 || ib + 1 >= pts.size() || pts[ia].x != a || pts[ib].x != b) return std::nullopt;
    auto y = [&](std::size_t i) -> std::optional<double> {
      if (pts[i].ys.empty() || !pts[i].ys[0] || !std::isfinite(*pts[i].ys[0])) return std::nullopt;
      return s.at(*pts[i].ys[0]);
    };
    const auto y0 = y(ia - 1), ya = y(ia), yb = y(ib), y1 = y(ib + 1);
    if (!y0 || !ya || !yb || !y1) return std::nullopt;
    const double x0 = run_.axis(pts[ia - 1].x), xa = run_.axis(a), xb = run_.axis(b), x1 = run_.axis(pts[ib + 1].x);
    const double left = (*ya - *y0) / (xa - x0), right = (*y1 - *yb) / (x1 - xb);
    if (!(left * right < 0)) return std::nullopt;
    const double x = (*yb - *ya + left * xa - right * xb) / (left - right);
    const double margin = kTurnMargin * (xb - xa);
    const double height = *ya + left * (x - xa);
    if (!(x > xa + margin && x < xb - margin) || !s.near(height)) return std::nullopt;
    return std::make_pair(run_.from_axis(x), height);
  }

  // Whether a check placed where the lines beside its gap meet found the
  // curve at the height they meet at: a fold of straight pieces.
  bool at_fold(const Check& k, const SweepPoint& c, const FollowScale& s) const {
    return k.fold && !c.ys.empty() && c.ys[0] && std::isfinite(*c.ys[0]) && s.span > 0 &&
           std::fabs(s.at(*c.ys[0]) - *k.fold) <= kFollowTolerance * s.span;
  }

  std::optional<double> check_inside(double a, double b, std::optional<double> place = std::nullopt) {
    const double share = check_share();
    const double c = place ? *place : run_.from_axis(run_.axis(a) + share * (run_.axis(b) - run_.axis(a)));
    if (!(c > a && c < b) || run_.seen(c)) {
      followed_gaps_.insert({a, b});
      return std::nullopt;
    }
    run_.evaluate(c);
    --allowance_;
    return c;
  }

  // Checks and splits the gaps of [lo, hi] until every one is followed;
  // false when that would leave fewer than `keep` of the evaluations
  // allowed.
  bool follow_range(double lo, double hi, uint64_t keep) {
    const std::size_t started_with = open_gaps(lo, hi).size();
    for (;;) {
      // The scale of the values before this round's checks: the gaps are
      // measured on it, and a turn inside a gap is looked for on it.
      const FollowScale before = run_.scale(lo, hi);
      on_scale(before);
      const auto open = open_gaps(lo, hi);
      if (open.empty()) return true;
      if (open.size() + keep > allowance_ || !evaluation_allowed(run_.budget)) return false;
      std::vector<Check> checks;
      for (const auto& [a, b] : open) {
        if (!evaluation_allowed(run_.budget)) break;
        const auto turn = turn_inside(a, b, before);
        const std::optional<double> place = turn ? std::optional<double>(turn->first) : std::nullopt;
        if (const std::optional<double> c = check_inside(a, b, place)) {
          checks.push_back({a, *c, b, turn ? std::optional<double>(turn->second) : std::nullopt});
        }
      }
      run_.sort_points();
      const FollowScale s = run_.scale(lo, hi);
      on_scale(s);
      std::vector<std::pair<const Check*, double>> passed;  // with its deviation
      std::size_t failed = 0;
      for (const Check& k : checks) {
        const SweepPoint* pa = point_at(k.a);
        const SweepPoint* pc = point_at(k.c);
        const SweepPoint* pb = point_at(k.b);
        if (!pa || !pb) continue;
        // A value that took too long cannot be checked again; one without
        // an answer breaks the line there.
        if (!pc) {
          followed_gaps_.insert({k.a, k.b});
          continue;
        }
        if (const double dev = run_.deviation(*pa, *pc, *pb, s); dev <= kFollowTolerance) {
          passed.push_back({&k, dev});
        } else if (pc->ys == pa->ys || pc->ys == pb->ys) {
          // A step: the curve holds one end's value up to the check, so
          // that half is level and the jump lies in the other.
          followed_gaps_.insert(pc->ys == pa->ys ? std::make_pair(k.a, k.c) : std::make_pair(k.c, k.b));
          steps_.insert(pc->ys == pa->ys ? std::make_pair(k.c, k.b) : std::make_pair(k.a, k.c));
        } else if (beyond_ends(*pa, *pc, *pb) && !at_fold(k, *pc, s)) {
          ++failed;
        }
      }
      // Where many checks of a round find the curve turning inside its gap,
      // it swings within gaps of this size, and a check that happened to
      // fall near the line proves little: its halves are checked again. A
      // fold of straight pieces, found where the pieces meet, is no such
      // swing: the gaps beside it lie on those pieces.
      rough_ = failed > 0 && static_cast<double>(failed) >=
                                 kRoughShare * static_cast<double>(std::max(checks.size(), started_with));
      if (!rough_) {
        // A half that ends at a turn of the line is checked once more, while
        // the evaluations leave room for another round: the curve's extreme
        // near the turn may lie inside it, off the line, where one check in
        // the middle of the gap would not see it.
        // A check that passed only barely proves little beside a turn (a pole
        // or a peak may stand just past it): its halves are checked again
        // whatever the room.
        // A check in a gap wider than half a stretch between two turns of
        // the line nearby proves as little as one of a rough round, there:
        // the curve swings within gaps of that size, and may have swung
        // away and back between the check and an end. Its halves are
        // checked again whatever the room, and theirs, while they are as
        // wide, up to kCoarseChecks times.
        const bool room = allowance_ >= keep + 2 * checks.size();
        const std::vector<double> turn_places = turns_in(lo, hi, s);
        for (const auto& [k, dev] : passed) {
          const bool barely = dev > kBarelyFollowed * kFollowTolerance;
          const auto it = held_.find({k->a, k->b});
          const int held = it != held_.end() ? it->second : 0;
          const bool coarse = held < kCoarseChecks && wider_than_turns(k->a, k->b, turn_places);
          const bool again = !coarse && ((!room && !barely) || held > 0);
          for (const auto& half : {std::make_pair(k->a, k->c), std::make_pair(k->c, k->b)}) {
            if (!again && (coarse || turns_at(half.first) || turns_at(half.second))) {
              held_[half] = held + 1;
            } else {
              followed_gaps_.insert(half);
            }
          }
        }
      }
      if (checks.empty()) return open_gaps(lo, hi).empty();
    }
  }

  // With no evaluations left to narrow further, keeps the stretch around the
  // user's value whose gaps are all followed, when it holds enough values to
  // draw; else the range stays as it is, not followed.
  void keep_followed_stretch(double& a, double& b) {
    const auto& pts = run_.points;
    const double lo = run_.from_axis(a), hi = run_.from_axis(b);
    std::size_t u = pts.size();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (pts[i].x == run_.cand.value) u = i;
    }
    if (u == pts.size()) return;
    auto joined = [&](std::size_t i, std::size_t j) {
      return !has_finite_y(pts[i]) || !has_finite_y(pts[j]) || followed_gaps_.count({pts[i].x, pts[j].x}) > 0;
    };
    std::size_t first = u, last = u;
    while (first > 0 && pts[first - 1].x >= lo && joined(first - 1, first)) --first;
    while (last + 1 < pts.size() && pts[last + 1].x <= hi && joined(last, last + 1)) ++last;
    std::size_t answered = 0;
    for (std::size_t i = first; i <= last; ++i) answered += pts[i].answered() ? 1 : 0;
    if (answered < kLeastFollowedStretch) return;
    a = run_.axis(pts[first].x);
    b = run_.axis(pts[last].x);
    followed_ = true;
  }

  SweepRun& run_;
  uint64_t allowance_;
  uint64_t checks_ = 0;
  std::set<std::pair<double, double>> followed_gaps_;
  // Halves next to a turn of the line, checked once more before they count
  // as followed, with the times the gaps they halve were checked so.
  std::map<std::pair<double, double>, int> held_;
  // Gaps that hold a step of a curve that is level on both sides of it.
  std::set<std::pair<double, double>> steps_;
  // The scale the gaps followed were measured on.
  std::optional<FollowScale> scale_;
  bool followed_ = false;
  bool rough_ = false;
};

}  // namespace

bool SweepPoint::answered() const {
  return shade.has_value() || std::any_of(ys.begin(), ys.end(), [](const auto& y) { return y.has_value(); });
}

SweepSamples sweep_samples(FigureBudget& budget, const FigureContext& ctx, const SweepCandidate& cand,
                           std::size_t n, std::optional<uint64_t> reserve) {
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
    // them: where those already show it swinging faster than the whole range
    // could be followed with what the follow would be allowed, the rest are
    // left out and the evaluations go to narrowing the sweep.
    bool too_fast = false;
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
      const uint64_t left = r > rest ? r - rest : 0;
      const uint64_t spend = reserve ? left - std::min(left, *reserve) : 2 * left / 3;
      const uint64_t allowance = std::min<uint64_t>(spend, kFollowFactor * std::max<std::size_t>(n, 3));
      too_fast = lo < hi && least_follow_cost(run.points, lo, hi) > allowance - allowance / kKeptForNarrowing;
    }
    if (!too_fast) run.pass(values);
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
    if (continuous && !cand.plot_outputs.empty()) {
      double lo = cand.value, hi = cand.value;
      for (const auto& p : run.points) {
        if (!p.answered()) continue;
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
      if (lo < hi && (!run.log_x || lo > 0)) {
        const uint64_t left = remaining_evaluations(budget);
        const uint64_t spend = reserve ? left - std::min(left, *reserve) : 2 * left / 3;
        const uint64_t allowance = std::min<uint64_t>(spend, kFollowFactor * std::max<std::size_t>(n, 3));
        SweepFollow follow(run, allowance);
        const std::pair<double, double> drawn = follow.follow(lo, hi, too_fast);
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
          std::erase_if(run.points, [&](const SweepPoint& p) { return p.x < a || p.x > b; });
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
