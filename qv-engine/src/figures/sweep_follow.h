#pragma once
// The values of a sweep and how they follow its curve, shared by the files
// that compute them: the sampling (`sweep_sampling.cpp`: the evenly spread
// values, the whole-number walk, the scale the chart will draw them on),
// the follow (`sweep_follow.cpp`: a check inside every gap, and the
// narrowing around the user's value), the turns of the line and the folds
// of the curve (`sweep_turns.cpp`), the nulls of a logarithmic plot
// (`sweep_nulls.cpp`), the jumps of a staircase (`sweep_jumps.cpp`) and the
// places where the answers break off beside a pole, and a staircase's poles
// between two answers (`sweep_breaks.cpp`).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "figures/chart.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"

#include <cstdio>
#include <cstdlib>
namespace qv::figures {

// How far a line through the values may stand from the curve between them,
// as a share of the curve's height in the units the chart draws (a plot is
// somewhat taller than that).
inline constexpr double kFollowTolerance = 0.035;
// A jump of a staircase (a step between level stretches, too) is placed
// once its gap is narrower than this share of the range: the riser's width
// (kStepRiser) on the range the chart draws across the plot's width.
inline constexpr double kNarrowestStep = kStepRiser / surface::kPlotWidth;
static_assert(kNarrowestStep == 1.0 / 256);
// A gap narrower than this share of the range is not split again: a jump or
// a null narrower than a pixel is drawn as the line's steep stretch.
inline constexpr double kNarrowestGap = 1.0 / 1024;
// The share of the whole range's evaluations kept back for narrowing
// while the breaks and poles of the whole range are closed in on, and
// while its extremes are settled: half of what is allowed.
inline constexpr uint64_t kKeptForNarrowing = 2;
// The most turns a sweep's line can show across the plot's width, a turn
// every 10 units: a curve that turns more often over the whole range is
// narrowed around the user's value; one that turns no more often is drawn
// over the whole range.
inline constexpr int kMostTurnsShown = static_cast<int>(surface::kPlotWidth / 10);
static_assert(kMostTurnsShown == 40);
// A value bends off the line through its neighbours when it stands off it by
// more than this share of the scale's height; a piece of the line whose
// values stand off it no further is straight.
inline constexpr double kStraightPiece = kFollowTolerance / 100;
// A line through the values turns at more than this share of them: as likely
// to show their spacing as the curve.
inline constexpr std::size_t kTurnsShareDivisor = 4;
// Values a third of a window apart for each turn it holds.
inline constexpr double kValuesPerTurn = 3;

// The largest magnitude, as a share of the size of an output's values, that
// is the rounding residue of an exact zero.
inline constexpr double kResidueShare = 1e-12;
// Whether values whose largest magnitude is `largest` are the rounding
// residue of an exact zero: within kResidueShare of the size the probes and
// the sweeps so far found the candidate's first plot output to take. Whole
// numbers of the answer (`integers`, a filter's order) are exact, never the
// residue of anything, however large a value near a pole made that size.
bool residue_of_zero(const FigureBudget& budget, const SweepCandidate& cand, double largest, bool integers);

inline bool has_finite_y(const SweepPoint& p) {
  for (const auto& y : p.ys) {
    if (y && std::isfinite(*y)) return true;
  }
  return false;
}

// Whether two values draw alike: the same outputs, and the same shade. A
// check that draws as one end of its gap does shows the curve level from
// that end up to it, unless the shade changes between them (a pole between
// the two sides of a filter's order, each as high as the other there).
inline bool draw_alike(const SweepPoint& a, const SweepPoint& b) { return a.ys == b.ys && a.shade == b.shade; }

// The times the line through the first plot output's values of [lo, hi]
// changes direction, and how many values it goes through.
std::pair<int, std::size_t> line_turns(const std::vector<SweepPoint>& points, double lo, double hi);
// The least evaluations that following the curve over [lo, hi] would take
// beyond the values there, judged from the values.
uint64_t least_follow_cost(const std::vector<SweepPoint>& points, double lo, double hi);
// The length of stretch between neighbouring turns (places ascending) that
// most of the line lies in; 0 with fewer than two turns.
double typical_stretch(const std::vector<double>& turns);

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

  // Where y stands on the scale: in decades on a logarithmic one; on a
  // linear one as drawn, up to the plot's edges (the values the axis spans
  // and its margin), what lies beyond clipped there.
  double at(double y) const {
    if (log) return std::log10(std::max(y, floor));
    const double margin = kLinearAxisMargin * (hi - lo);
    return std::clamp(y, lo - margin, hi + margin);
  }
  // Whether y lies beyond the top of the plot the chart draws (`up`), or
  // beyond its bottom: past the values the axis spans and its margin.
  bool beyond(double y, bool up) const {
    if (log) {
      const double l = std::log10(y), bottom = std::log10(floor);
      return up ? l > bottom + span + std::log10(kLogAxisMargin) : l < bottom - std::log10(kLogAxisMargin);
    }
    const double margin = kLinearAxisMargin * (hi - lo);
    return up ? y > hi + margin : y < lo - margin;
  }
  // Whether a height in the scale's units lies within what the chart shows,
  // or within half its height beyond (where a peak not yet computed may
  // reach) on a side where the chart leaves out no values (a pole's).
  bool near(double u) const {
    const double bottom = log ? std::log10(floor) : lo, top = log ? bottom + span : hi;
    return u >= bottom - (cut_low ? 0 : span / 2) && u <= top + (cut_high ? 0 : span / 2);
  }
};

// The values of one sweep as they are computed: the points (sorted by x
// after each pass), the values that took too long, and what the values so
// far show of the outputs.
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
  bool staircase() const;
  void note_values(std::span<const OutputEntry> outs);
  SweepPoint user_point() const;
  // One evaluation at x: a point, or x among the values that took too long.
  void evaluate(double x);
  bool seen(double x) const;
  // Sorts the points by x, keeping the order of equal ones.
  void sort_points();
  // Computes the values, coarse to fine: the first `first` of them in that
  // order (an even spread of fewer values), or all.
  void pass(const std::vector<double>& values, std::size_t first = std::numeric_limits<std::size_t>::max());
  // The whole-number walk out from the user's value.
  void walk(std::size_t n);

  // Where x stands, or would stand, in the sorted values: the place of the
  // first value not below it.
  std::size_t place_of(double x) const {
    return static_cast<std::size_t>(
        std::lower_bound(points.begin(), points.end(), x, [](const SweepPoint& p, double v) { return p.x < v; }) -
        points.begin());
  }

  // Where x stands along the sweep's axis: its logarithm on a logarithmic
  // sweep, so that a gap is split where the chart draws its middle.
  double axis(double x) const { return log_x ? std::log(x) : x; }
  double from_axis(double a) const { return log_x ? std::exp(a) : a; }

  // The first plot output's value at the point i, where that point lies in
  // [lo, hi] and has a finite one.
  std::optional<double> first_y(std::size_t i, double lo, double hi) const {
    if (i >= points.size() || points[i].x < lo || points[i].x > hi || points[i].ys.empty() || !points[i].ys[0] ||
        !std::isfinite(*points[i].ys[0])) {
      return std::nullopt;
    }
    return points[i].ys[0];
  }

  // The scale the line chart gives the values of [lo, hi].
  FollowScale scale(double lo, double hi) const;
  FollowScale measure_scale(double lo, double hi) const;
  // The last scale taken, with the range and the count of values it was
  // taken over (the follow takes it again and again over unchanged values);
  // forgotten when the values are sorted anew.
  struct ScaleMemo {
    double lo, hi;
    std::size_t values;
    FollowScale scale;
  };
  mutable std::optional<ScaleMemo> scale_memo = std::nullopt;
  // How far the curve at c stands from the line between a and b, as a share
  // of the scale's height; the farthest of the plot outputs.
  double deviation(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b, const FollowScale& s) const;
};

// Checks the gaps between neighbouring values of a continuous sweep: inside
// each gap one more value is computed, at a place that shifts from gap to
// gap so that a curve repeating with the spacing of the values cannot hide,
// and a gap where the curve stands off the line is split there and checked
// again. When the gaps cannot all be checked within the evaluations allowed,
// the range is narrowed around the user's value to one whose gaps can be.
class SweepFollow {
 public:
  // `stretch`: the evaluations beyond the allowance the follow of the whole
  // range may take (not the narrowing, should it fail).
  SweepFollow(SweepRun& run, uint64_t allowance, uint64_t stretch = 0)
      : run_(run), allowance_(allowance), stretch_(stretch) {}

  // Follows the curve over [lo, hi]; gives the range finally drawn.
  std::pair<double, double> follow(double lo, double hi, bool short_of_evaluations);
  // Closes in on each place among the values of [lo, hi] where the answers
  // break off and the line runs off towards the break, while more than
  // `keep` of the allowance is left (sweep_breaks.cpp).
  void reach_breaks(double lo, double hi, uint64_t keep);
  // Closes in on each pole of a staircase between two answers among the
  // values of [lo, hi], while more than `keep` of the allowance is left
  // (sweep_breaks.cpp).
  void reach_poles(double lo, double hi, uint64_t keep);
  // Whether the last checks found the curve turning inside many gaps.
  bool rough() const { return rough_; }
  bool followed() const { return followed_; }
  // Whether the values show the curve turning more often over the whole
  // range than the chart can show.
  bool many_turns() const { return many_turns_; }
  bool shows_many_turns(double lo, double hi) const { return turns_shown(lo, hi) > kMostTurnsShown; }

 private:
  // The check that proved a gap followed: the curve at c close to the line
  // through the ends of the gap (a, b) it split. None where no check can
  // tell (a gap found level, a step, a value that took too long, a gap too
  // narrow to split).
  struct Proof {
    double a, c, b;
  };
  struct Check {
    double a, c, b;
    // Where the check stands at the meeting of the lines beside the gap: the
    // height they meet at, in the scale's units.
    std::optional<double> fold;
    // Whether the gaps those lines run through were followed before the
    // round: they lie on the pieces beside the fold, and no fold of their
    // own bends them.
    bool beside_followed = false;
  };

  // The follow (sweep_follow.cpp).
  double check_share();
  bool straight(double lo, double hi);
  std::optional<double> check_inside(double a, double b, std::optional<double> place = std::nullopt);
  double halves_bend(const Check& k) const;
  bool swings_resolved(const std::vector<Check>& checks, double stretch) const;
  bool follow_range(double lo, double hi, uint64_t keep);
  int turns_shown(double lo, double hi) const;
  void settle_extremes(double lo, double hi, uint64_t keep);
  void narrow_to_followed(double& a, double& b, bool spend);
  bool followed_stretch(double a, double b, bool spend, double& lo, double& hi);
  void widen_followed(double& a, double& b, double full_lo, double full_hi, double step, uint64_t spent);
  const SweepPoint* point_at(double x) const;
  // Whether the gaps on each side of the gap (a, b), beside it in the
  // sorted values, are followed.
  bool beside_followed(double a, double b) const;
  bool straight_beside(double a, double b, const FollowScale& s) const;
  // Whether x lies inside a gap between two values that is followed.
  bool inside_followed_gap(double x) const;
  std::vector<std::pair<double, double>> open_gaps(double lo, double hi) const;
  bool unplaced_jump(const SweepPoint& a, const SweepPoint& b, const FollowScale& s, double lo, double hi) const;
  void on_scale(const FollowScale& s, double lo, double hi);
  void follow_gap(double a, double b, std::optional<Proof> proof = std::nullopt);

  // The turns of the line and the folds of the curve (sweep_turns.cpp).
  static bool beyond_ends(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b);
  bool turns_at(double x) const;
  bool may_fold(double x, const FollowScale& s) const;
  std::pair<double, double> extreme_turns(double lo, double hi) const;
  // The times the line through the values of [lo, hi] changes direction.
  int turns(double lo, double hi) const { return line_turns(run_.points, lo, hi).first; }
  std::vector<double> turns_in(double lo, double hi, const FollowScale& s) const;
  bool wider_than_turns(double a, double b, const std::vector<double>& turns, double typical) const;
  bool wider_than_swing(double a, double b, const std::vector<double>& turns) const;
  std::optional<std::pair<double, double>> turn_inside(double a, double b, const FollowScale& s, double lo,
                                                       double hi) const;
  bool at_fold(const Check& k, const SweepPoint& c, const FollowScale& s, bool exactly = false) const;

  // The breaks and the poles (sweep_breaks.cpp).
  bool short_of_edge(double x, bool up, double lo, double hi) const;
  int pole_between(std::size_t i, double lo, double hi) const;

  // The nulls of a logarithmic plot (sweep_nulls.cpp).
  bool reach_nulls(double lo, double hi, std::vector<double>& reached);
  void settle_nulls(double lo, double hi);

  // The jumps of a staircase (sweep_jumps.cpp).
  void close_in_on_jumps(double lo, double hi);

  SweepRun& run_;
  uint64_t allowance_;
  uint64_t stretch_ = 0;
  uint64_t checks_ = 0;
  // The gaps followed, each with the check that proved it.
  std::map<std::pair<double, double>, std::optional<Proof>> followed_gaps_;
  // Halves next to a turn of the line, checked once more before they count
  // as followed, with the times the gaps they halve were checked so.
  struct Held {
    int times = 0;
    Proof proof;
    // Held only because the evaluations left room for one more check: the
    // check in its gap passed well, not barely, and in no coarse gap.
    bool spare = false;
  };
  std::map<std::pair<double, double>, Held> held_;
  // Gaps that hold a step of a curve that is level on both sides of it.
  std::set<std::pair<double, double>> steps_;
  // The scale the gaps followed were measured on.
  std::optional<FollowScale> scale_;
  bool followed_ = false;
  bool rough_ = false;
  bool many_turns_ = false;
  // Whether the whole range is being followed (`follow_range`).
  bool whole_ = false;
};

}  // namespace qv::figures
