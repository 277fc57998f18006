// The places where a sweep's answers break off beside a pole: a value on
// the pole itself (a filter's order where the two band edges meet, sampled
// exactly by a round input) gives no answer, and the line is taken up to it
// from each side where it runs off towards it; and the poles of a staircase
// between two answers, closed in on from both sides. A staircase's run-off
// is taken on until it leaves the plot the chart draws, so that it reads as
// running off to infinity, not as a finite peak.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "figures/sweep_follow.h"

namespace qv::figures {
namespace {

// Times the gap between the last answer and a break is halved at most:
// down from the evenly spread values to the narrowest gap, and a few more
// where fewer values were spread.
constexpr int kBreakHalvings = 12;
// Times more a staircase's run-off is closed in on while it stays short of
// the edge of the plot: each halving takes it about twice as high, or
// higher, and what the line draws as a step along the rest of its range
// lies at most some hundreds of times lower.
constexpr int kEdgeHalvings = 12;

}  // namespace

// A value that gives no answer beside one that does is a break of the line.
// Where the line runs off towards it (the answered value steps further, per
// unit of the axis, from the one before it than that one did from its own,
// the same way or from a level, and goes beyond every value on its side of
// the break), a pole stands at the break or between it and the answer: the
// gap between them is halved, towards the break, keeping the answered half
// nearer it, until it is narrower than the narrowest gap the follow splits
// (1/1024 of the range), so that the line climbs as the curve does right up
// to the pole on each side and leaves the chart there; on a staircase
// further while the answer stands short of the edge of the plot (its
// values grow without bound towards a pole, and a run-off that stops below
// the top reads as a finite peak), however close the pole stands to a
// value. A break the line comes to level or turning (the edge of the
// inputs' domain) is left as it is: the values say nothing of a pole
// there. A break closed in on from one side is from the other too, where
// an answer stands right beyond it. The breaks are read from the values as
// they stand, before any is halved. The halving stops where no more than
// `keep` of the allowance is left: those evaluations are kept for
// narrowing the range, should its follow fail.
void SweepFollow::reach_breaks(double lo, double hi, uint64_t keep) {
  const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
  if (!(least > 0)) return;
  const auto& pts = run_.points;
  auto y = [&](std::size_t i) { return run_.first_y(i, lo, hi); };
  // (the last answer, the value beyond it that gives none, whether the
  // line runs off upwards)
  std::vector<std::tuple<double, double, bool>> breaks;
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
      breaks.emplace_back(pts[i].x, b.x, near > 0);
      // A pole has two sides: the value that gives no answer between two
      // that do is closed in on from the other as well, however few values
      // stand there to show its run-off (one between the pole and the edge
      // of the inputs' domain).
      const auto other = static_cast<std::ptrdiff_t>(*beyond) + dir;
      if (other >= 0 && other < static_cast<std::ptrdiff_t>(pts.size()) && y(static_cast<std::size_t>(other)))
        breaks.emplace_back(pts[static_cast<std::size_t>(other)].x, b.x, near > 0);
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  for (auto [answer, none, up] : breaks) {
    // How far the last halving past the narrowest gap took the answer on.
    std::optional<double> gained;
    for (int k = 0; k < kBreakHalvings + kEdgeHalvings; ++k) {
      const bool wide = k < kBreakHalvings && std::fabs(run_.axis(none) - run_.axis(answer)) > least;
      if (!wide && !short_of_edge(answer, up, lo, hi)) break;
      // Out of evaluations: what was computed is kept.
      if (allowance_ <= keep || !evaluation_allowed(run_.budget)) return;
      const double c = run_.from_axis(std::midpoint(run_.axis(answer), run_.axis(none)));
      if (!(c > std::min(answer, none) && c < std::max(answer, none)) || run_.seen(c)) break;
      const std::size_t before = run_.points.size();
      run_.evaluate(c);
      --allowance_;
      // A value that took too long cannot tell which side it is on.
      if (run_.points.size() == before) break;
      const SweepPoint& p = run_.points.back();
      const bool answered = p.answered(), valued = !p.ys.empty() && p.ys[0] && std::isfinite(*p.ys[0]);
      const double value = valued ? *p.ys[0] : 0;
      run_.sort_points();
      if (valued) {
        const SweepPoint* was = point_at(answer);
        if (!wide && was != nullptr && !was->ys.empty() && was->ys[0]) {
          // A run-off that a halving takes no further than the halving
          // before did climbs as a logarithm does, not as towards a pole:
          // no number of halvings the doubles hold takes it to the edge.
          const double gain = up ? value - *was->ys[0] : *was->ys[0] - value;
          if (gained && !(gain > *gained)) break;
          gained = gain;
        }
        answer = c;
      } else if (!answered) {
        none = c;
      } else {
        break;
      }
    }
  }
}

// Whether the answer at x, on a staircase's run-off towards a pole that
// rises (`up`) or falls, stands short of the edge of the plot the chart
// draws it on: a line that stops there reads as a finite peak.
bool SweepFollow::short_of_edge(double x, bool up, double lo, double hi) const {
  if (!run_.staircase()) return false;
  const SweepPoint* p = point_at(x);
  if (p == nullptr || p->ys.empty() || !p->ys[0] || !std::isfinite(*p->ys[0])) return false;
  const FollowScale s = run_.scale(lo, hi);
  return s.span > 0 && !s.beyond(*p->ys[0], up);
}

// Whether the gap between the sorted values i - 1 and i of [lo, hi] holds a
// pole of a staircase between two answers: the line runs off towards the
// gap from each side (the value at each end beyond the one outside it, its
// step, per unit of the axis, steeper than the step before it the same way
// or from a level), and where the values carry a shade, it changes across
// the gap or across neither gap beside it (a pole between a filter's two
// kinds). Gives the way the run-offs go (+1 up, -1 down), or 0.
int SweepFollow::pole_between(std::size_t i, double lo, double hi) const {
  const auto& pts = run_.points;
  if (!run_.staircase() || i < 2 || i + 1 >= pts.size()) return 0;
  auto y = [&](std::size_t k) { return run_.first_y(k, lo, hi); };
  const auto ya = y(i - 1), yb = y(i), y0 = y(i - 2), y1 = y(i + 1);
  if (!ya || !yb || !y0 || !y1) return 0;
  const int sign = *ya > *y0 && *yb > *y1 ? 1 : *ya < *y0 && *yb < *y1 ? -1 : 0;
  if (sign == 0) return 0;
  // The step into the value `at` from the one beside it outside the gap
  // (`out`), per unit of the axis, steeper than the step before it.
  auto runs_off = [&](std::size_t at, std::size_t out, std::optional<std::size_t> further) {
    const double near = sign * (*y(at) - *y(out)) / std::fabs(run_.axis(pts[at].x) - run_.axis(pts[out].x));
    if (!further || !y(*further)) return near > 0;
    const double far = sign * (*y(out) - *y(*further)) / std::fabs(run_.axis(pts[out].x) - run_.axis(pts[*further].x));
    return far >= 0 && near > far;
  };
  if (!runs_off(i - 1, i - 2, i >= 3 ? std::optional<std::size_t>(i - 3) : std::nullopt) ||
      !runs_off(i, i + 1, i + 2 < pts.size() ? std::optional<std::size_t>(i + 2) : std::nullopt)) {
    return 0;
  }
  auto shade_changes = [&](std::size_t a, std::size_t b) {
    return pts[a].shade && pts[b].shade && *pts[a].shade != *pts[b].shade;
  };
  if (!shade_changes(i - 1, i) && (shade_changes(i - 2, i - 1) || shade_changes(i, i + 1))) return 0;
  return sign;
}

// Where a staircase's line runs off towards a pole between two answers
// (`pole_between`), the gap is halved, again and again, until it is
// narrower than the narrowest gap the follow splits and the answers at
// both ends stand beyond the edge of the plot the chart draws: each half
// that keeps the pole is halved in turn, so that the side further from the
// pole is closed in on the more, and the line leaves the chart on both
// sides however close the pole stands to a value. While more than `keep`
// of the allowance is left.
void SweepFollow::reach_poles(double lo, double hi, uint64_t keep) {
  const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
  if (!(least > 0) || !run_.staircase()) return;
  for (int round = 0; round < kBreakHalvings + kEdgeHalvings; ++round) {
    std::vector<double> mids;
    const auto& pts = run_.points;
    for (std::size_t i = 2; i + 1 < pts.size(); ++i) {
      const int sign = pole_between(i, lo, hi);
      if (sign == 0) continue;
      const double a = pts[i - 1].x, b = pts[i].x;
      const bool wide = round < kBreakHalvings && run_.axis(b) - run_.axis(a) > least;
      if (!wide && !short_of_edge(a, sign > 0, lo, hi) && !short_of_edge(b, sign > 0, lo, hi)) continue;
      const double c = run_.from_axis(std::midpoint(run_.axis(a), run_.axis(b)));
      if (c > a && c < b && !run_.seen(c)) mids.push_back(c);
    }
    if (mids.empty()) return;
    for (double c : mids) {
      if (allowance_ <= keep || !evaluation_allowed(run_.budget)) {
        run_.sort_points();
        return;
      }
      run_.evaluate(c);
      --allowance_;
    }
    run_.sort_points();
  }
}

}  // namespace qv::figures
