// The places where a sweep's answers break off beside a pole: a value on
// the pole itself (a filter's order where the two band edges meet, sampled
// exactly by a round input) gives no answer, and the line is taken up to it
// from each side where it runs off towards it.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "figures/sweep_follow.h"

namespace qv::figures {
namespace {

// Times the gap between the last answer and a break is halved at most:
// down from the evenly spread values to the narrowest gap, and a few more
// where fewer values were spread.
constexpr int kBreakHalvings = 12;

}  // namespace

// A value that gives no answer beside one that does is a break of the line.
// Where the line runs off towards it (the answered value steps further, per
// unit of the axis, from the one before it than that one did from its own,
// the same way or from a level, and goes beyond every value on its side of
// the break), a pole stands at the break or between it and the answer: the
// gap between them is halved, towards the break, keeping the answered half
// nearer it, until it is narrower than the narrowest gap the follow splits
// (1/1024 of the range), so that the line climbs as the curve does right up
// to the pole on each side and leaves the chart there. A break the line
// comes to level or turning (the edge of the inputs' domain) is left as it
// is: the values say nothing of a pole there. A break closed in on from one
// side is from the other too, where an answer stands right beyond it. The
// breaks are read from the values as they stand, before any is halved.
void SweepFollow::reach_breaks(double lo, double hi) {
  const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
  if (!(least > 0)) return;
  const auto& pts = run_.points;
  auto y = [&](std::size_t i) { return run_.first_y(i, lo, hi); };
  // (the last answer, the value beyond it that gives none)
  std::vector<std::pair<double, double>> breaks;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto yi = y(i);
    if (!yi) continue;
    for (const int dir : {-1, 1}) {
      // The value beyond i towards the break, and the two before i.
      const auto at = [&](int steps) -> std::optional<std::size_t> {
        const auto k = static_cast<std::ptrdiff_t>(i) + steps * dir;
        if (k < 0 || k >= static_cast<std::ptrdiff_t>(pts.size())) return std::nullopt;
        return static_cast<std::size_t>(k);
      };
      const auto beyond = at(1), before = at(-1), further = at(-2);
      if (!beyond || !before || !further) continue;
      const SweepPoint& b = pts[*beyond];
      if (b.answered() || b.x < lo || b.x > hi) continue;
      const auto y1 = y(*before), y0 = y(*further);
      if (!y1 || !y0) continue;
      const double near = (*yi - *y1) / std::fabs(run_.axis(pts[i].x) - run_.axis(pts[*before].x));
      const double far = (*y1 - *y0) / std::fabs(run_.axis(pts[*before].x) - run_.axis(pts[*further].x));
      // (A staircase's coarse values may hold a level before the last step.)
      if (!(near * far >= 0) || !(std::fabs(near) > std::fabs(far))) continue;
      // A run-off goes beyond every value on its side of the break: a
      // curve that only climbs towards the edge of its inputs' domain
      // (below a lobe it reached before) is no pole.
      bool most = true;
      for (std::size_t k = 0; k < pts.size() && most; ++k) {
        if ((dir > 0 ? k >= i : k <= i)) continue;
        if (const auto yk = y(k)) most = near > 0 ? *yk <= *yi : *yk >= *yi;
      }
      if (!most) continue;
      breaks.emplace_back(pts[i].x, b.x);
      // A pole has two sides: the value that gives no answer between two
      // that do is closed in on from the other as well, however few values
      // stand there to show its run-off (one between the pole and the edge
      // of the inputs' domain).
      const auto other = static_cast<std::ptrdiff_t>(*beyond) + dir;
      if (other >= 0 && other < static_cast<std::ptrdiff_t>(pts.size()) && y(static_cast<std::size_t>(other)))
        breaks.emplace_back(pts[static_cast<std::size_t>(other)].x, b.x);
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  for (auto [answer, none] : breaks) {
    for (int k = 0; k < kBreakHalvings && std::fabs(run_.axis(none) - run_.axis(answer)) > least; ++k) {
      // Out of evaluations: what was computed is kept, in order.
      if (allowance_ == 0 || !evaluation_allowed(run_.budget)) {
        run_.sort_points();
        return;
      }
      const double c = run_.from_axis(std::midpoint(run_.axis(answer), run_.axis(none)));
      if (!(c > std::min(answer, none) && c < std::max(answer, none)) || run_.seen(c)) break;
      const std::size_t before = run_.points.size();
      run_.evaluate(c);
      --allowance_;
      // A value that took too long cannot tell which side it is on.
      if (run_.points.size() == before) break;
      const SweepPoint& p = run_.points.back();
      if (!p.ys.empty() && p.ys[0] && std::isfinite(*p.ys[0])) {
        answer = c;
      } else if (!p.answered()) {
        none = c;
      } else {
        break;
      }
    }
  }
  run_.sort_points();
}

}  // namespace qv::figures
