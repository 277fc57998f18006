// The follow of a sweep's curve: a check inside every gap between two
// values, a gap split where the curve stands off the line through them,
// until the line follows the curve in the units the chart draws it in;
// narrowed around the user's value where the whole range swings too fast
// for the evaluations allowed.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "figures/sweep_follow.h"

namespace qv::figures {
namespace {

// A check that deviates by more than this share of the tolerance passes only
// barely: beside a turn of the line its halves are checked again.
constexpr double kBarelyFollowed = 0.9;
// How far the line in the halves of a check that passed well beside a
// turn may move, where the curve bends as a parabola through the check and
// its gap's ends, for another check there to draw nothing worth its
// evaluation: two pixels of the plot's height, as a share of the height
// the follow measures on (the plot is somewhat taller).
constexpr double kTurnLineMove = 2 / surface::kPlotHeight;

// A check in a gap wider than half a stretch between two turns of the line
// nearby (`wider_than_turns`) may have missed a swing: its halves are
// checked again, and theirs, up to this many times.
constexpr int kCoarseChecks = 2;
// A staircase's riser, drawn midway, stands at most half its gap from the
// jump, and a riser so misplaced misses the staircase by at most that or
// half its height, whichever is less: a jump is placed until one or the
// other is within this many units of the plot (a few pixels), so that the
// staircase's risers stand where its order changes.
constexpr double kRiserMiss = 2;
// The least gap, as a share of the range the plot's width draws, and the
// least height, as a share of the plot's height, of a jump so placed.
constexpr double kRiserRoom = 2 * kRiserMiss / surface::kPlotWidth;
constexpr double kRiserHeight = 2 * kRiserMiss / surface::kPlotHeight;
// A jump taller than this share of the plot's height (twice the follow's
// tolerance), its riser a few pixels off, leaves the line that far from
// the curve beside the riser: it is placed until its riser stands within
// the width the chart draws a step steep across (kStepRiser) of it.
constexpr double kTallJump = 2 * kFollowTolerance;
constexpr double kTallRiserRoom = 2 * kStepRiser / surface::kPlotWidth;
// Values placed evenly over a narrowed range before its gaps are checked,
// at the least; and values in each window that looks for how fast the curve
// swings.
constexpr std::size_t kNarrowedValues = 17;
constexpr std::size_t kProbeValues = 10;
// What the follow of a range sized by a window of many turns keeps for
// narrower windows: a few windows' probes and a window's values.
constexpr uint64_t kSizedByManyTurnsKeep = 3 * kProbeValues + 2 * kNarrowedValues;
// Each window that looks for how fast the curve swings is this many times
// narrower than the one before it.
constexpr double kWindowShrink = 4;
// A window whose values turn at most this many times holds about a swing and
// a half of the curve: few enough to space values by.
constexpr int kWindowTurns = 2;
// Where inside a gap its check stands: from kCheckFrom, over kCheckSpread of
// the gap, moved by the golden ratio from one check to the next, so that no
// two gaps in a row are checked at one place.
constexpr double kCheckFrom = 0.38;
constexpr double kCheckSpread = 0.24;
constexpr double kGoldenShare = 0.6180339887498949;
// A round of checks where the curve was found turning inside at least this
// share of its gaps (or of the gaps the range started with, when the round
// checks fewer: the few gaps around corners and nulls being closed in on)
// proves nothing about the gaps it passed: they are checked again.
constexpr double kRoughShare = 0.25;
// A line whose turns stand at least this many gaps apart, typically, shows
// the curve's swings (`swings_resolved`).
constexpr double kResolvedSwing = 2;
// Answered values the followed stretch around the user's value must hold to
// be drawn on its own.
constexpr std::size_t kLeastFollowedStretch = 8;
// Values of a line taken for straight when they stand off the line through
// its ends by no more than this share of their height (rounding), and the
// checks inside its gaps that prove it straight when the gaps cannot all be
// checked.
constexpr double kStraightTolerance = 1e-9;
constexpr std::size_t kStraightChecks = 3;
// Times the gaps beside the line's extreme turns are halved before the
// follow: down from the evenly spread values to the narrowest gap.
constexpr int kExtremePasses = 10;
// A scale whose height changes more than this many times is another scale.
constexpr double kScaleChange = 1.5;
// The evaluations an open gap costs to close, about: its check, and the
// halves beside a turn checked once more.
constexpr uint64_t kChecksPerOpenGap = 3;
// While the whole range is followed, the turns its values show are counted
// again after every this many checks of a round.
constexpr std::size_t kTurnCountEvery = 4;
// A follow of the whole range goes on into what it keeps for narrowing
// while the evaluations left pay for this many checks of each gap open: a
// round's checks, and about as many again in the rounds after it.
constexpr uint64_t kOpenGapRounds = 2;
// A narrowed window its follow drew whole is widened by what the allowance
// has left, up to this share of it a time, at most this many times.
constexpr double kWidenShare = 0.4;
constexpr int kWidenRounds = 2;

}  // namespace

// Follows the curve over [lo, hi]; gives the range finally drawn. The
// whole range is followed, and drawn, unless the curve turns more often
// over it than the chart can show (`kMostTurnsShown`: the values show
// that, before the follow or as it goes: `many_turns`), or the evaluations
// left for the figure cannot follow it: the values computed before already
// show it swinging faster than a slow answer's clock leaves room for
// (`short_of_evaluations`), or its follow ran out of them. Only those are
// narrowed around the user's value.
std::pair<double, double> SweepFollow::follow(double lo, double hi, bool short_of_evaluations) {
  const double full_lo = run_.axis(lo), full_hi = run_.axis(hi);
  double a = full_lo, b = full_hi;
  const uint64_t kept = allowance_ / kKeptForNarrowing;
  many_turns_ = turns_shown(lo, hi) > kMostTurnsShown;
  {
    // Values whose line turns at more than a quarter of them do not show
    // the curve yet: rounds of checks must resolve it first, and where what
    // the follow keeps for narrowing would not pay for a narrowing should
    // they fail, the range is narrowed at once.
    const auto [turned, held] = line_turns(run_.points, lo, hi);
    if (kTurnsShareDivisor * static_cast<std::size_t>(turned) > held && kept < kProbeValues + 2 * kNarrowedValues)
      short_of_evaluations = true;
  }
  // Whether the range [a, b] was sized for what is allowed and its follow
  // under way: what is left of the allowance then finishes as much of it as
  // it can.
  bool under_way = !many_turns_ && !short_of_evaluations;
  // What the narrowing could have, should the whole range's follow fail:
  // the allowance less what that follow spent of it, never the stretch.
  const uint64_t own = allowance_;
  uint64_t stretched = 0;
  auto own_left = [&] {
    const uint64_t spent = own + stretched - std::min(allowance_, own + stretched);
    return own > spent ? own - spent : 0;
  };
  if (under_way) {
    settle_extremes(lo, hi, kept);
    whole_ = true;
    stretched = stretch_;
    allowance_ += stretched;
    if (follow_range(lo, hi, kept)) {
      whole_ = false;
      followed_ = true;
      settle_nulls(lo, hi);
      return {lo, hi};
    }
  }
  // A line whose values lie on one straight line, and whose checks in a
  // few gaps do too, is that line: drawn whole, with nothing to hedge.
  if (!many_turns_ && straight(lo, hi)) {
    whole_ = false;
    followed_ = true;
    return {lo, hi};
  }
  // A follow of the whole range that stopped for want of evaluations, its
  // last round not rough, goes on into what is left with the open gaps
  // nearest the user's value first (`narrow_to_followed`): the range then
  // narrows around the user's value only as far as its open gaps outnumber
  // what is left, and a range those evaluations follow is drawn whole. Its
  // values still count the turns of the whole range.
  if (under_way && !many_turns_ && !rough_) {
    narrow_to_followed(a, b, true);
    if (followed_) {
      whole_ = false;
      settle_nulls(run_.from_axis(a), run_.from_axis(b));
      return {run_.from_axis(a), run_.from_axis(b)};
    }
  }
  whole_ = false;
  allowance_ = std::min(allowance_, own_left());
  // The curve swings too fast over the whole range for what is allowed.
  // Find how fast it swings near the user's value: values in ever narrower
  // windows around it, a quarter as wide each time, until a window's
  // values turn at most twice. Their places are shifted off an even grid,
  // so that a curve repeating with the grid's spacing cannot look smooth.
  const double v = run_.axis(run_.cand.value);
  double window = b - a;
  double shrink = kWindowShrink;
  // A staircase swings nowhere: what its follow costs is its jumps and
  // where its order runs off to infinity, not how often it turns, so no
  // window sized by its turns is tried; the stretch around the user's value
  // the allowance can follow is kept (narrow_to_followed).
  while (!run_.staircase() && allowance_ >= kProbeValues + 2 * kNarrowedValues && evaluation_allowed(run_.budget)) {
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
    // A window whose values turn more often than that, but a third of a
    // swing apart or closer, shows its swings: it sizes the range as one
    // that holds few does.
    if (turned > kWindowTurns && !(kValuesPerTurn * turned <= static_cast<double>(held))) {
      // Values that turn at more than a quarter of them do not resolve the
      // curve: it swings many times in the window, and the next one is
      // narrower by the shrink twice over.
      if (kTurnsShareDivisor * static_cast<std::size_t>(turned) > held) shrink = kWindowShrink * kWindowShrink;
      continue;
    }
    // The window holds at most about a swing and a half of the curve, and
    // at least a quarter of one (the window four times as wide held more):
    // values a third of a swing apart, over as wide a range as what is left
    // can fill with room for their checks. A window its probes alone sample
    // (few values) may hold a turn beyond its outer values at each end: its
    // n turns are taken for n + 1 swings, since values spaced for fewer fail
    // their checks where the curve swings that fast, and the range's follow
    // spends on the checks of their halves what the figures after it were
    // left. A window the values already fill shows its turns: a swing for
    // each, at least one. A range that still cannot be followed sends the
    // search to narrower windows.
    const double swings = held <= 2 * kProbeValues ? turned + 1 : std::max(turned, 1);
    const double spacing = window / (kValuesPerTurn * swings);
    // The window's values at that spacing, but none inside a gap already
    // followed: the line there follows the curve as it is. In a window
    // whose probes showed its swings (few turns), none within half the
    // spacing of a value already there either: the whole range's values
    // and the probes fill the window where they stand so close. A window
    // whose many turns its probes alone sample may swing faster than they
    // show: its values stand at the spacing wherever the others lie.
    // Chosen from the sorted values before any is computed.
    const bool swings_shown = turned <= kWindowTurns;
    auto seeds_in = [&](double from, double to, std::size_t n) {
      std::vector<double> placed;
      const double half = (to - from) / static_cast<double>(2 * (n - 1));
      const auto& pts = run_.points;
      for (std::size_t i = 0; i < n; ++i) {
        const double t = from + (to - from) * static_cast<double>(i) / static_cast<double>(n - 1);
        const double x = run_.from_axis(t);
        if (run_.seen(x) || inside_followed_gap(x)) continue;
        const std::size_t at = run_.place_of(x);
        const bool near = swings_shown && ((at < pts.size() && run_.axis(pts[at].x) - t < half) ||
                                           (at > 0 && t - run_.axis(pts[at - 1].x) < half));
        if (!near) placed.push_back(x);
      }
      return placed;
    };
    // Every value of the window costs about two checks of its gaps besides
    // its own evaluation where it is placed: the window is as wide as what
    // is left pays for so.
    auto seeds = std::max<std::size_t>(static_cast<std::size_t>(allowance_ / 4), kNarrowedValues);
    double na = a, nb = b;
    auto place_window = [&] {
      const double wanted = std::min(b - a, spacing * static_cast<double>(seeds - 1));
      na = std::max(full_lo, std::min(v - wanted / 2, full_hi - wanted));
      nb = std::min(full_hi, na + wanted);
    };
    for (int fit = 0; fit < (swings_shown ? 4 : 3); ++fit) {
      place_window();
      const auto there = static_cast<uint64_t>(std::count_if(
          run_.points.begin(), run_.points.end(),
          [&](const auto& p) { return run_.axis(p.x) >= na && run_.axis(p.x) <= nb; }));
      if (!swings_shown) {
        const uint64_t room = allowance_ > 2 * there ? (allowance_ - 2 * there) / 3 : 0;
        seeds = std::max<std::size_t>(static_cast<std::size_t>(room), kNarrowedValues);
        continue;
      }
      const auto fresh = static_cast<uint64_t>(nb > na ? seeds_in(na, nb, seeds).size() : 0);
      const uint64_t cost = std::max<uint64_t>(3 * fresh + 2 * there, 1);
      const double scaled = static_cast<double>(seeds - 1) * static_cast<double>(allowance_) / static_cast<double>(cost);
      seeds = std::max<std::size_t>(static_cast<std::size_t>(std::min(scaled, static_cast<double>(allowance_))) + 1,
                                    kNarrowedValues);
    }
    if (swings_shown) place_window();
    // A window too narrow to hold two values apart leaves nothing to draw.
    if (!(nb > na) || !(run_.from_axis(nb) > run_.from_axis(na))) break;
    const uint64_t before_window = allowance_;
    const double step = (nb - na) / static_cast<double>(seeds - 1);
    const std::vector<double> placed = seeds_in(na, nb, seeds);
    for (double x : placed) {
      if (allowance_ == 0 || !evaluation_allowed(run_.budget)) break;
      if (run_.seen(x)) continue;  // two places rounded to one
      run_.evaluate(x);
      --allowance_;
    }
    run_.sort_points();
    a = na;
    b = nb;
    under_way = true;
    // A range sized by a window of many turns keeps what narrower windows
    // need, should its follow fail: such a window's values may have missed
    // swings between them as its probes alone.
    const uint64_t window_keep = turned > kWindowTurns ? kSizedByManyTurnsKeep : 0;
    if (follow_range(run_.from_axis(a), run_.from_axis(b), window_keep)) {
      widen_followed(a, b, full_lo, full_hi, step, before_window - allowance_);
      followed_ = true;
      settle_nulls(run_.from_axis(a), run_.from_axis(b));
      return {run_.from_axis(a), run_.from_axis(b)};
    }
    window = std::min(window, b - a);
  }
  narrow_to_followed(a, b, under_way);
  // What is left goes to the jumps of a line that will be drawn: not to
  // one the sweep gives no figure for (found rough, or turning at more than
  // a quarter of its values).
  const auto [turned, held] = line_turns(run_.points, run_.from_axis(a), run_.from_axis(b));
  if (!followed_ && !rough_ && kTurnsShareDivisor * static_cast<std::size_t>(turned) <= held) {
    close_in_on_jumps(run_.from_axis(a), run_.from_axis(b));
  }
  return {run_.from_axis(a), run_.from_axis(b)};
}

// Before the gaps of [lo, hi] are followed, the line's highest value where
// it turns, and its lowest, are closed in on: they set the chart's scale (a
// pole's values running off, a peak's top), and a scale that changes much
// while the gaps are followed sends those already followed to be checked
// again. The gaps beside such a turn are split midway while that finds the
// curve further out by more than the follow's tolerance, down to the
// narrowest gap; while more than `keep` of the allowance is left.
void SweepFollow::settle_extremes(double lo, double hi, uint64_t keep) {
  const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
  // Each pass halves the gaps beside a turn: no more passes than halvings
  // down to the narrowest gap, for the highest turn and the lowest.
  for (int pass = 0; pass < kExtremePasses; ++pass) {
    const FollowScale s = run_.scale(lo, hi);
    if (!(s.span > 0)) return;
    auto level = [&](double y) { return s.log ? std::log10(std::max(y, s.floor)) : y; };
    const auto [top, bottom] = extreme_turns(lo, hi);
    bool further = false;
    for (const auto& [at, sign] : {std::make_pair(top, 1.0), std::make_pair(bottom, -1.0)}) {
      if (std::isnan(at)) continue;
      const auto& pts = run_.points;
      auto it = std::lower_bound(pts.begin(), pts.end(), at, [](const SweepPoint& p, double v) { return p.x < v; });
      if (it == pts.begin() || it == pts.end() || it + 1 == pts.end() || it->x != at) continue;
      const double extreme = level(*it->ys[0]);
      // The midpoints of the gaps beside the turn, taken before either is
      // computed.
      std::vector<double> mids;
      for (const auto& [a, b] : {std::make_pair((it - 1)->x, it->x), std::make_pair(it->x, (it + 1)->x)}) {
        if (run_.axis(b) - run_.axis(a) > least) mids.push_back(run_.from_axis((run_.axis(a) + run_.axis(b)) / 2));
      }
      for (double x : mids) {
        if (allowance_ <= keep || !evaluation_allowed(run_.budget) || run_.seen(x) || !(x > lo && x < hi)) continue;
        run_.evaluate(x);
        --allowance_;
        const SweepPoint& p = run_.points.back();
        if (p.x == x && !p.ys.empty() && p.ys[0] && std::isfinite(*p.ys[0]) &&
            sign * (level(*p.ys[0]) - extreme) > kFollowTolerance * s.span) {
          further = true;
        }
      }
      run_.sort_points();
    }
    if (!further) return;
  }
}

// How far the line drawn through the check of a gap stands off a curve
// that bends across the gap as a parabola does, at most, as a share of how
// far the check stands off the line through the gap's ends: with the check
// at t of the gap, that is t (1 - t) times the parabola's height, and its
// wider half, m = max(t, 1 - t) of the gap, stands off it by m^2 / 4 times
// that height.
double SweepFollow::halves_bend(const Check& k) const {
  const double width = run_.axis(k.b) - run_.axis(k.a);
  if (!(width > 0)) return std::numeric_limits<double>::infinity();
  const double t = (run_.axis(k.c) - run_.axis(k.a)) / width;
  if (!(t > 0 && t < 1)) return std::numeric_limits<double>::infinity();
  const double m = std::max(t, 1 - t);
  return m * m / (4 * t * (1 - t));
}

// Whether the line through the values shows the curve's swings no shorter
// than kResolvedSwing times the typical gap `checks` split: `stretch`, the
// stretch between two turns that most of the line lies in
// (`typical_stretch`), against the median width of the gaps.
bool SweepFollow::swings_resolved(const std::vector<Check>& checks, double stretch) const {
  if (checks.empty()) return false;
  std::vector<double> widths;
  widths.reserve(checks.size());
  for (const Check& k : checks) widths.push_back(run_.axis(k.b) - run_.axis(k.a));
  std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
  const double gap = widths[widths.size() / 2];
  return gap > 0 && stretch >= kResolvedSwing * gap;
}

// Where inside a gap its check stands: between 0.38 and 0.62 of it, never
// at one place for every gap.
double SweepFollow::check_share() {
  const double f = static_cast<double>(checks_++) * kGoldenShare;
  return kCheckFrom + kCheckSpread * (f - std::floor(f));
}

// Whether the answered values of [lo, hi] lie on the straight line
// through its first and last within rounding, and so do values computed
// inside a few gaps spread over the range: the curve is that line. Spends
// at most kStraightChecks evaluations, whatever is left of the allowance.
bool SweepFollow::straight(double lo, double hi) {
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

// Computes the curve once inside the gap (a, b), at the place the checks
// take (or at `place`, where the line turns inside the gap), and gives that
// place; none when the place cannot be told from an end or has been
// computed already: the gap then counts as followed.
std::optional<double> SweepFollow::check_inside(double a, double b, std::optional<double> place) {
  const double share = check_share();
  const double c = place ? *place : run_.from_axis(run_.axis(a) + share * (run_.axis(b) - run_.axis(a)));
  if (!(c > a && c < b) || run_.seen(c)) {
    follow_gap(a, b);
    return std::nullopt;
  }
  run_.evaluate(c);
  --allowance_;
  return c;
}

// Checks and splits the gaps of [lo, hi] until every one is followed;
// false when that would leave fewer than `keep` of the evaluations
// allowed. While the whole range is followed (`whole_`), a round the
// allowance falls short of is granted the evaluations it lacks beyond the
// cap (`extend_evaluations`), and the follow stops as soon as its values
// show the curve turning more often than the chart can show.
bool SweepFollow::follow_range(double lo, double hi, uint64_t keep) {
  const std::size_t started_with = open_gaps(lo, hi).size();
  // The gaps the round before left open: where the rounds close them in
  // steadily, what the follow still costs is foreseen.
  std::optional<std::size_t> open_before;
  for (;;) {
    // A check that lands on a pole (no answer there) breaks the line: the
    // line is taken up to it on each side it runs off towards it.
    reach_breaks(lo, hi, keep);
    reach_poles(lo, hi, keep);
    // The scale of the values before this round's checks: the gaps are
    // measured on it, and a turn inside a gap is looked for on it.
    const FollowScale before = run_.scale(lo, hi);
    on_scale(before, lo, hi);
    // The turns the values show before this round's checks: a check adds
    // one value, which adds at most two turns to the line, so the count is
    // taken again during the round only once those it adds could take it
    // past what the chart can show.
    const std::vector<double> turns_seen = turns_in(lo, hi, before);
    const std::size_t turns_before = whole_ ? turns_seen.size() : 0;
    // A gap followed before the turns now found beside it, wider than a
    // whole stretch between them, may hide a swing its check missed: it is
    // checked again.
    std::erase_if(followed_gaps_, [&](const auto& entry) {
      const auto& [a, b] = entry.first;
      return a >= lo && b <= hi && wider_than_swing(a, b, turns_seen);
    });
    auto open = open_gaps(lo, hi);
    if (open.empty()) return true;
    if (!evaluation_allowed(run_.budget)) return false;
    if (open.size() + keep > allowance_) {
      // A half held for one more check beside a turn only because the
      // evaluations left room for it (`Held::spare`) is followed by the
      // check that passed well inside its gap: where they leave no room to
      // check it again with the gaps no check has passed yet, that check
      // stands.
      auto spare = [&](const std::pair<double, double>& gap) {
        const auto it = held_.find(gap);
        return it != held_.end() && it->second.spare;
      };
      std::vector<std::pair<double, double>> unproved;
      for (const auto& gap : open)
        if (!spare(gap)) unproved.push_back(gap);
      if (unproved.size() < open.size() && unproved.size() + keep <= allowance_) {
        for (const auto& gap : open)
          if (spare(gap)) follow_gap(gap.first, gap.second, held_.at(gap).proof);
        open = std::move(unproved);
        if (open.empty()) continue;
      }
    }
    if (open.size() + keep > allowance_) {
      // The evaluations kept back are for narrowing the range, should its
      // follow fail: a follow whose rounds leave ever fewer gaps open goes
      // on into them where what the later rounds will cost at that pace
      // (open gaps shrinking by the same share each round) is left.
      const bool closing = open_before && open.size() < *open_before;
      const double share = closing ? static_cast<double>(open.size()) / static_cast<double>(*open_before) : 1;
      const bool affordable = whole_ && kOpenGapRounds * open.size() <= allowance_;
      if (!affordable && (!closing || static_cast<double>(open.size()) / (1 - share) > static_cast<double>(allowance_)))
        return false;
    }
    open_before = open.size();
    // Where each gap's line turns inside it, read from the values beside it
    // before any check of the round is computed: the checks join the list
    // unsorted until the round's end.
    std::vector<std::optional<std::pair<double, double>>> turns;
    turns.reserve(open.size());
    std::vector<bool> beside;
    beside.reserve(open.size());
    for (const auto& [a, b] : open) {
      turns.push_back(turn_inside(a, b, before, lo, hi));
      beside.push_back(turns.back() && beside_followed(a, b));
    }
    std::vector<Check> checks;
    // Where each check stands: where the line turns inside its gap; in a
    // staircase's gap between two heights, midway, where halving it places
    // the jump soonest; else where the checks take turns.
    std::vector<std::optional<double>> places;
    places.reserve(open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
      const auto& [a, b] = open[i];
      std::optional<double> place = turns[i] ? std::optional<double>(turns[i]->first) : std::nullopt;
      if (!place && run_.staircase()) {
        const SweepPoint* pa = point_at(a);
        const SweepPoint* pb = point_at(b);
        if (pa != nullptr && pb != nullptr && pa->ys != pb->ys)
          place = run_.from_axis(std::midpoint(run_.axis(a), run_.axis(b)));
      }
      places.push_back(place);
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!evaluation_allowed(run_.budget)) break;
      const auto& [a, b] = open[i];
      const auto& turn = turns[i];
      if (const std::optional<double> c = check_inside(a, b, places[i])) {
        checks.push_back({a, *c, b, turn ? std::optional<double>(turn->second) : std::nullopt, beside[i]});
      }
      // While the whole range is followed, its values may come to show the
      // curve turning more often than the chart can show before the round
      // ends: the follow stops there, the rest of the round spared.
      if (whole_ && checks.size() % kTurnCountEvery == 0 &&
          turns_before + 2 * checks.size() > static_cast<std::size_t>(kMostTurnsShown)) {
        run_.sort_points();
        if (turns_shown(lo, hi) > kMostTurnsShown) {
          many_turns_ = true;
          return false;
        }
      }
    }
    run_.sort_points();
    const FollowScale s = run_.scale(lo, hi);
    on_scale(s, lo, hi);
    // The turns of the line through the values and the round's checks, and
    // the length of stretch between them that most of the line lies in:
    // the values stay as they are for the rest of the round.
    const std::vector<double> turn_places = turns_in(lo, hi, s);
    const double typical = typical_stretch(turn_places);
    std::vector<std::pair<const Check*, double>> passed;  // with its deviation
    // Checks off the line by more than the tolerance, between the heights
    // of their gap's ends, whose halves a smooth bend would leave within it.
    std::vector<const Check*> bent;
    // Checks that found the curve exactly at the height where the lines
    // beside their gap meet.
    std::vector<const Check*> folds;
    std::size_t failed = 0;
    for (const Check& k : checks) {
      const SweepPoint* pa = point_at(k.a);
      const SweepPoint* pc = point_at(k.c);
      const SweepPoint* pb = point_at(k.b);
      if (!pa || !pb) continue;
      // A value that took too long cannot be checked again; one without
      // an answer breaks the line there.
      if (!pc) {
        follow_gap(k.a, k.b);
        continue;
      }
      if (const double dev = run_.deviation(*pa, *pc, *pb, s); dev <= kFollowTolerance) {
        passed.push_back({&k, dev});
      } else if (draw_alike(*pc, *pa) || draw_alike(*pc, *pb)) {
        // A step: the curve holds one end's value up to the check, so
        // that half is level and the jump lies in the other.
        const bool left = draw_alike(*pc, *pa);
        if (left) {
          follow_gap(k.a, k.c);
        } else {
          follow_gap(k.c, k.b);
        }
        steps_.insert(left ? std::make_pair(k.c, k.b) : std::make_pair(k.a, k.c));
      } else if (beyond_ends(*pa, *pc, *pb)) {
        if (!at_fold(k, *pc, s)) ++failed;
        else if (at_fold(k, *pc, s, true)) folds.push_back(&k);
      } else if (!run_.staircase() && halves_bend(k) * dev <= kFollowTolerance) {
        bent.push_back(&k);
      }
    }
    // Where many checks of a round find the curve turning inside its gap,
    // it swings within gaps of this size, and a check that happened to
    // fall near the line proves little: its halves are checked again. A
    // fold of straight pieces, found where the pieces meet, is no such
    // swing: the gaps beside it lie on those pieces.
    rough_ = failed > 0 && static_cast<double>(failed) >=
                               kRoughShare * static_cast<double>(std::max(checks.size(), started_with));
    // Unless the line through the checks shows the curve's swings no
    // shorter than twice the gaps the round checked: each turn the checks
    // found is then one the line now draws, not a swing between values, and
    // a check that passed in a gap of that size sees the curve.
    if (rough_ && swings_resolved(checks, typical)) rough_ = false;
    if (whole_ && turn_places.size() > static_cast<std::size_t>(kMostTurnsShown)) {
      many_turns_ = true;
      return false;
    }
    if (!rough_) {
      // A check that stands off the line by more than the tolerance,
      // between the heights of its gap's ends, finds the curve bending
      // across the gap: where it bends as smoothly as a parabola there, the
      // line drawn through the check stands off it in each half by a share
      // of that (`halves_bend`), and where that is within the tolerance,
      // halving the halves again would move the line by less than a check
      // that passes may. Its halves are followed, the check their proof.
      // So too beside a turn of the line where the curve rounds an extreme
      // as smoothly (one swinging through zero on a linear scale): the bend
      // the halves allow covers a peak just past the turn inside the gap.
      // Not beside a turn where the curve may fold or meet its floor in a V
      // (`may_fold`), which no parabola bounds.
      for (const Check* k : bent) {
        if (may_fold(k->a, s) || may_fold(k->b, s) || wider_than_turns(k->a, k->b, turn_places, typical))
          continue;
        for (const auto& half : {std::make_pair(k->a, k->c), std::make_pair(k->c, k->b)}) {
          if (unplaced_jump(*point_at(half.first), *point_at(half.second), s, lo, hi)) continue;
          follow_gap(half.first, half.second, Proof{k->a, k->c, k->b});
        }
      }
    }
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
      for (const auto& [k, dev] : passed) {
        const bool barely = dev > kBarelyFollowed * kFollowTolerance;
        const SweepPoint* pc = point_at(k->c);
        // A check placed where the lines beside its gap meet, away from
        // where a check of the round would stand (near an end of its gap),
        // proves its halves only where it found the fold they meet at, on
        // lines through gaps already followed: a line drawn across another
        // fold meets the other anywhere, and a check near an end on one
        // piece says nothing of the gap's own fold beyond it. Its halves
        // are checked in the next round.
        const double share = (run_.axis(k->c) - run_.axis(k->a)) / (run_.axis(k->b) - run_.axis(k->a));
        const bool off_centre = share < kCheckFrom || share > kCheckFrom + kCheckSpread;
        if (k->fold && pc != nullptr && off_centre && (!k->beside_followed || !at_fold(*k, *pc, s, true))) continue;
        const auto it = held_.find({k->a, k->b});
        const int held = it != held_.end() ? it->second.times : 0;
        const bool coarse = held < kCoarseChecks && wider_than_turns(k->a, k->b, turn_places, typical);
        // Beside a turn, a check that passed well shows the line in its
        // halves moving by no more than two pixels of the plot where the
        // curve bends as a parabola through it and the gap's ends does:
        // another check there would draw nothing worth its evaluation.
        const bool moves = barely || halves_bend(*k) * dev > kTurnLineMove;
        const bool again = !coarse && ((!room && !barely) || held > 0 || !moves);
        for (const auto& half : {std::make_pair(k->a, k->c), std::make_pair(k->c, k->b)}) {
          // A jump of a staircase its riser, drawn midway, would misplace by
          // more than the tolerance is closed in on whatever the check found.
          if (pc != nullptr && unplaced_jump(*point_at(half.first), *point_at(half.second), s, lo, hi)) continue;
          if (!again && (coarse || turns_at(half.first) || turns_at(half.second))) {
            held_[half] = {held + 1, Proof{k->a, k->c, k->b}, !coarse && !barely};
          } else {
            follow_gap(half.first, half.second, Proof{k->a, k->c, k->b});
          }
        }
      }
      // A check that found the fold where the lines beside its gap meet,
      // exactly, on straight lines through gaps followed now (by this
      // round's checks too), shows the curve as those two pieces meeting
      // there: its halves are followed, the check their proof, without
      // another round. Not where a line beside bends (a magnitude's lobe
      // beside its null), nor in a gap wider than the turns nearby say the
      // curve's swings are.
      for (const Check* k : folds) {
        if (!beside_followed(k->a, k->b) || !straight_beside(k->a, k->b, s) ||
            wider_than_turns(k->a, k->b, turn_places, typical))
          continue;
        for (const auto& half : {std::make_pair(k->a, k->c), std::make_pair(k->c, k->b)})
          follow_gap(half.first, half.second, Proof{k->a, k->c, k->b});
      }
    }
    if (checks.empty()) return open_gaps(lo, hi).empty();
  }
}

// With too few evaluations left to follow all of [a, b], follows the widest
// stretch around the user's value they can: where the follow of [a, b] was
// under way (`spend`), the open gaps nearest the user's value are checked
// while the evaluations last; the range ends before the nearest gap on each
// side left open, again as the checks open gaps of their own. Kept when the
// stretch holds enough values to draw; else the range stays as it is, not
// followed.
void SweepFollow::narrow_to_followed(double& a, double& b, bool spend) {
  const double whole_a = a, whole_b = b;
  double lo = 0, hi = 0;
  if (!followed_stretch(a, b, spend, lo, hi)) return;
  rough_ = false;
  a = run_.axis(lo);
  b = run_.axis(hi);
  followed_ = true;
  // What the stretch's follow left goes on to the open gaps nearest it,
  // again nearest the user's value first, while each pass widens the
  // stretch (and the wider stretch turns no more often than the chart can
  // show): none of it is left unspent while the range holds gaps it could
  // follow.
  while (spend && allowance_ > 0 && evaluation_allowed(run_.budget) && (a > whole_a || b < whole_b)) {
    const uint64_t before = allowance_;
    double wlo = 0, whi = 0;
    const bool wider = followed_stretch(whole_a, whole_b, true, wlo, whi) && run_.axis(wlo) <= a &&
                       run_.axis(whi) >= b && (run_.axis(wlo) < a || run_.axis(whi) > b) &&
                       turns_shown(wlo, whi) <= kMostTurnsShown;
    rough_ = false;
    if (!wider) break;
    a = run_.axis(wlo);
    b = run_.axis(whi);
    if (allowance_ == before) break;
  }
}

// The stretch of [a, b] around the user's value that `narrow_to_followed`
// keeps, in [lo, hi]; false where none is kept.
bool SweepFollow::followed_stretch(double a, double b, bool spend, double& lo, double& hi) {
  const double v = run_.axis(run_.cand.value);
  lo = run_.from_axis(a);
  hi = run_.from_axis(b);
  // Each pass checks gaps or leaves some out of the range: at most as many
  // passes as the range holds gaps.
  // Whether a pass found the curve turning inside many gaps: told of the
  // sweep when no stretch is kept.
  bool found_rough = false;
  // Leaves out of [lo, hi] every open gap but the `kept` nearest the user's
  // value, ending the range before the nearest one left out on each side;
  // false where the user's own gap is left out.
  auto keep_nearest = [&](const std::vector<std::pair<double, double>>& open, std::size_t kept) {
    // How far each open gap lies from the user's value along the axis.
    std::vector<std::pair<double, std::size_t>> by_distance;
    for (std::size_t i = 0; i < open.size(); ++i) {
      const double ga = run_.axis(open[i].first), gb = run_.axis(open[i].second);
      by_distance.push_back({v < ga ? ga - v : v > gb ? v - gb : 0.0, i});
    }
    std::sort(by_distance.begin(), by_distance.end());
    for (std::size_t k = kept; k < by_distance.size(); ++k) {
      const auto& [ga, gb] = open[by_distance[k].second];
      if (run_.axis(ga) < v && run_.axis(gb) > v) return false;
      if (run_.axis(gb) <= v) lo = std::max(lo, gb);
      if (run_.axis(ga) >= v) hi = std::min(hi, ga);
    }
    return true;
  };
  for (std::size_t pass = 0; pass <= run_.points.size(); ++pass) {
    // What is left is spent on the open gaps nearest the user's value
    // first: only as many as it pays for a few checks each stay in the
    // range checked.
    if (spend && !found_rough) {
      const auto open = open_gaps(lo, hi);
      const auto fits = static_cast<std::size_t>(allowance_ / (run_.staircase() ? 1 : kOpenGapRounds));
      if (open.size() > fits && !keep_nearest(open, std::max<std::size_t>(fits, 1))) return false;
    }
    const bool was_rough = rough_;
    rough_ = false;
    const bool followed = spend ? follow_range(lo, hi, 0) : open_gaps(lo, hi).empty();
    found_rough = found_rough || rough_;
    rough_ = was_rough || rough_;
    if (followed) break;
    const auto open = open_gaps(lo, hi);
    if (open.empty()) break;
    // A curve found swinging inside many gaps of this range (rough) is not
    // checked further: its checks would only open gaps of their own.
    const std::size_t can = spend && evaluation_allowed(run_.budget) && !found_rough
                                ? static_cast<std::size_t>(std::min<uint64_t>(allowance_, open.size() - 1))
                                : 0;
    const double was_lo = lo, was_hi = hi;
    if (!keep_nearest(open, can)) return false;
    if (lo == was_lo && hi == was_hi) return false;
  }
  if (!(lo < hi) || !open_gaps(lo, hi).empty()) return false;
  const auto answered = static_cast<std::size_t>(std::count_if(
      run_.points.begin(), run_.points.end(), [&](const SweepPoint& p) { return p.x >= lo && p.x <= hi && p.answered(); }));
  if (answered < kLeastFollowedStretch) return false;
  // A stretch on which the values stand level, where the range beyond it
  // changes, would draw nothing (a level line is no figure): the range is
  // kept, its changes drawn as the values computed show them.
  auto level = [&](double from, double to) {
    const SweepPoint* first = nullptr;
    for (const SweepPoint& p : run_.points) {
      if (p.x < from || p.x > to || !has_finite_y(p)) continue;
      if (first == nullptr) first = &p;
      if (p.ys != first->ys) return false;
    }
    return true;
  };
  return !(level(lo, hi) && !level(run_.from_axis(a), run_.from_axis(b)));
}

// A window sized for the allowance often comes out cheaper than foreseen:
// what is left widens it, on both sides of the user's value alike (the
// other side where one meets the whole range's end), as far as the
// window's own follow cost per unit of the axis says it can pay for, with
// values at the window's spacing. The widest stretch around the user's
// value followed then is kept; where it is not wider, the window stays as
// it was followed.
void SweepFollow::widen_followed(double& a, double& b, double full_lo, double full_hi, double step,
                                 uint64_t spent) {
  for (int round = 0; round < kWidenRounds; ++round) {
    if (!(step > 0) || spent == 0 || !(b > a) || !evaluation_allowed(run_.budget)) return;
    const double pace = static_cast<double>(spent) / (b - a);
    const double extra = kWidenShare * static_cast<double>(allowance_) / pace;
    if (!(extra >= 2 * step)) return;
    double na = a - extra / 2, nb = b + extra / 2;
    if (na < full_lo) {
      nb = std::min(full_hi, nb + (full_lo - na));
      na = full_lo;
    }
    if (nb > full_hi) {
      na = std::max(full_lo, na - (nb - full_hi));
      nb = full_hi;
    }
    if (!(na < a) && !(nb > b)) return;
    const uint64_t before = allowance_;
    // As many values on each side as the window's spacing fits, never more
    // than the allowance has left (spacings far below the axis values'
    // precision included).
    auto fits = [&](double width) {
      const double n = std::ceil(width / step - 0.5);
      return static_cast<std::size_t>(std::clamp(n, 0.0, static_cast<double>(allowance_)));
    };
    std::vector<double> placed;
    for (std::size_t k = 1, n = fits(a - na); k <= n; ++k) placed.push_back(std::max(a - static_cast<double>(k) * step, na));
    for (std::size_t k = 1, n = fits(nb - b); k <= n; ++k) placed.push_back(std::min(b + static_cast<double>(k) * step, nb));
    for (double t : placed) {
      if (allowance_ == 0 || !evaluation_allowed(run_.budget)) break;
      const double x = run_.from_axis(t);
      if (run_.seen(x)) continue;
      run_.evaluate(x);
      --allowance_;
    }
    run_.sort_points();
    const bool was_followed = followed_, was_rough = rough_;
    followed_ = false;
    double wa = na, wb = nb;
    narrow_to_followed(wa, wb, true);
    const bool wider = followed_ && wa <= a && wb >= b && (wa < a || wb > b);
    followed_ = was_followed;
    if (!wider) {
      rough_ = was_rough;
      return;
    }
    spent += before - allowance_;
    a = wa;
    b = wb;
  }
}

bool SweepFollow::beside_followed(double a, double b) const {
  const auto& pts = run_.points;
  auto at = [&](double x) {
    return std::lower_bound(pts.begin(), pts.end(), x, [](const SweepPoint& p, double v) { return p.x < v; });
  };
  const auto ia = at(a), ib = at(b);
  if (ia == pts.begin() || ib == pts.end() || ib + 1 == pts.end() || ia->x != a || ib->x != b) return false;
  return followed_gaps_.count({(ia - 1)->x, a}) > 0 && followed_gaps_.count({b, (ib + 1)->x}) > 0;
}

// Whether the line runs straight through the two values on each side of
// the gap (a, b), beside it in the sorted values: each of them answered,
// and the value between the outer two within kStraightPiece of the line
// through them.
bool SweepFollow::straight_beside(double a, double b, const FollowScale& s) const {
  const auto& pts = run_.points;
  const std::size_t ia = run_.place_of(a), ib = run_.place_of(b);
  if (ia < 2 || ib + 2 >= pts.size() || pts[ia].x != a || pts[ib].x != b) return false;
  constexpr double kAny = std::numeric_limits<double>::infinity();
  for (const std::size_t i : {ia - 2, ia - 1, ia, ib, ib + 1, ib + 2})
    if (!run_.first_y(i, -kAny, kAny)) return false;
  return run_.deviation(pts[ia - 2], pts[ia - 1], pts[ia], s) <= kStraightPiece &&
         run_.deviation(pts[ib], pts[ib + 1], pts[ib + 2], s) <= kStraightPiece;
}

bool SweepFollow::inside_followed_gap(double x) const {
  const auto& pts = run_.points;
  auto it = std::lower_bound(pts.begin(), pts.end(), x, [](const SweepPoint& p, double v) { return p.x < v; });
  return it != pts.begin() && it != pts.end() && followed_gaps_.count({(it - 1)->x, it->x}) > 0;
}

const SweepPoint* SweepFollow::point_at(double x) const {
  auto it = std::lower_bound(run_.points.begin(), run_.points.end(), x,
                             [](const SweepPoint& p, double v) { return p.x < v; });
  return it != run_.points.end() && it->x == x ? &*it : nullptr;
}

// The gaps of [lo, hi] not yet known to be followed. A jump of a staircase
// (or a step between level stretches) in a gap narrower than the least step
// is placed: its riser, drawn midway, stands within half a riser of it;
// unless the line turns there, coming to the gap from the same side at each
// end (a pole or a peak inside, which the follow closes in on).
std::vector<std::pair<double, double>> SweepFollow::open_gaps(double lo, double hi) const {
  const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
  const double least_step = (run_.axis(hi) - run_.axis(lo)) * kNarrowestStep;
  const auto& pts = run_.points;
  auto y = [&](std::size_t i) { return run_.first_y(i, lo, hi); };
  // Whether the line comes to the gap (i - 1, i) from one side at both ends.
  auto turns_inside = [&](std::size_t i) {
    const auto y0 = i >= 2 ? y(i - 2) : std::nullopt, ya = y(i - 1), yb = y(i), y1 = y(i + 1);
    return y0 && ya && yb && y1 && (*ya - *y0) * (*y1 - *yb) < 0;
  };
  std::vector<std::pair<double, double>> open;
  std::optional<std::size_t> prev;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const SweepPoint& p = pts[i];
    if (p.x < lo || p.x > hi) continue;
    if (prev) {
      const SweepPoint& a = pts[*prev];
      const double width = run_.axis(p.x) - run_.axis(a.x);
      const bool placed_step = width <= least_step && (steps_.count({a.x, p.x}) > 0 ||
                                                       (run_.staircase() && a.ys != p.ys && !turns_inside(i)));
      // A pole of a staircase between the two values stays open until it
      // is as narrow as a jump drawn steep, whatever a check found inside.
      if (has_finite_y(a) && has_finite_y(p) && width > least && !placed_step &&
          (!followed_gaps_.count({a.x, p.x}) || pole_between(i, lo, hi) != 0)) {
        open.emplace_back(a.x, p.x);
      }
    }
    prev = i;
  }
  return open;
}

// Whether the gap between a and b of a staircase, on the range [lo, hi],
// holds a jump its riser, drawn midway, may misplace by more than a few
// pixels (kRiserMiss): the values differ by more than twice that on the
// scale, and half the gap is wider than it across the plot (where the riser
// may stand that far from the jump); for a tall jump (kTallJump), half the
// gap wider than the chart draws a step steep across.
bool SweepFollow::unplaced_jump(const SweepPoint& a, const SweepPoint& b, const FollowScale& s, double lo,
                                double hi) const {
  const double range = run_.axis(hi) - run_.axis(lo), width = run_.axis(b.x) - run_.axis(a.x);
  if (!run_.staircase() || !(s.span > 0) || !(width > range * std::min(kRiserRoom, kTallRiserRoom))) return false;
  for (std::size_t j = 0; j < a.ys.size() && j < b.ys.size(); ++j) {
    const auto &ya = a.ys[j], &yb = b.ys[j];
    if (!ya || !yb || !std::isfinite(*ya) || !std::isfinite(*yb)) continue;
    const double height = std::fabs(s.at(*yb) - s.at(*ya));
    const double room = range * (height > kTallJump * s.span ? kTallRiserRoom : kRiserRoom);
    if (height > kRiserHeight * s.span && width > room) return true;
  }
  return false;
}

// The values found may turn the chart's scale from linear to logarithmic
// or back, or change its height much: each gap followed on the other scale
// whose check proved it is judged again by that check on this one (the
// curve at the check against the line through the ends of the gap it
// split), and checked again where it stands off the line here, or where it
// holds a jump of a staircase that a riser drawn midway could misplace on
// this scale (of the range [lo, hi] followed); a gap known level, or a
// step, or one no check can split, stays followed on any scale.
void SweepFollow::on_scale(const FollowScale& s, double lo, double hi) {
  if (scale_ && (scale_->log != s.log || !(s.span <= kScaleChange * scale_->span) ||
                 !(scale_->span <= kScaleChange * s.span))) {
    std::erase_if(followed_gaps_, [&](const auto& entry) {
      const std::optional<Proof>& proof = entry.second;
      if (!proof) return false;
      const SweepPoint* pa = point_at(proof->a);
      const SweepPoint* pc = point_at(proof->c);
      const SweepPoint* pb = point_at(proof->b);
      if (pa == nullptr || pc == nullptr || pb == nullptr || !(run_.deviation(*pa, *pc, *pb, s) <= kFollowTolerance))
        return true;
      const SweepPoint* ga = point_at(entry.first.first);
      const SweepPoint* gb = point_at(entry.first.second);
      return ga == nullptr || gb == nullptr || unplaced_jump(*ga, *gb, s, lo, hi);
    });
    scale_ = s;
  }
  if (!scale_ || followed_gaps_.empty()) scale_ = s;
}

// The turns the line through the values of [lo, hi] shows by more than the
// follow's tolerance (`turns_in`): the curve turns at least as often.
int SweepFollow::turns_shown(double lo, double hi) const {
  return static_cast<int>(turns_in(lo, hi, run_.scale(lo, hi)).size());
}

void SweepFollow::follow_gap(double a, double b, std::optional<Proof> proof) {
  followed_gaps_.insert_or_assign(std::make_pair(a, b), proof);
}

}  // namespace qv::figures
