// The jumps of a staircase (a sweep of whole numbers over a quantity that
// varies continuously): closed in on, so that the chart draws them where
// they are.
#include <algorithm>
#include <cmath>
#include <optional>

#include "figures/sweep_follow.h"

namespace qv::figures {
// With too few evaluations left to check every gap, what is left goes to
// the jumps of a staircase (every change of a staircase's value, or a gap
// beside a level stretch) where the line rises or falls the most: the
// steepest is split where its check stands, again and
// again, until each jump lies within a gap of 1/256 of the range (drawn
// steep) or the line's rise in every gap is within the follow's tolerance.
// A check that holds one end's value leaves the jump in the other half.
void SweepFollow::close_in_on_jumps(double lo, double hi) {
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
      // Every change of a staircase's value is a jump.
      const bool jump = run_.staircase() || (i >= 2 && level(i - 2, i - 1)) || (i + 1 < pts.size() && level(i, i + 1));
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
      follow_gap(a, b);
    } else if (draw_alike(*pc, *na)) {
      follow_gap(a, c);
    } else if (draw_alike(*pc, *nb)) {
      follow_gap(c, b);
    }
  }
}

}  // namespace qv::figures
