// The nulls of a sweep drawn on a logarithmic axis: looked for between the
// values closest to them, so that the line reaches their depth.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "figures/chart.h"
#include "figures/sweep_follow.h"

namespace qv::figures {
namespace {

// Times a null of a logarithmic plot is looked for again between the values
// closest to it.
constexpr int kNullSearches = 3;
// Times the nulls are looked for and the gaps beside the values found
// followed.
constexpr int kNullPasses = 2;

}  // namespace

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
// Gives whether it computed any value; the places computed join
// `reached`.
bool SweepFollow::reach_nulls(double lo, double hi, std::vector<double>& reached) {
  // The values the last round computed, with the depth each was found
  // from.
  std::vector<std::pair<double, double>> found;
  bool computed = false;
  for (int round = 0; round < kNullSearches; ++round) {
    const FollowScale s = run_.scale(lo, hi);
    if (!s.log) break;
    const auto& pts = run_.points;
    auto y_of = [&](std::size_t i) { return run_.first_y(i, lo, hi); };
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
        // A steeper side that reaches past the value beside the null (the
        // value beyond it near the top of a lobe, far less steep than the
        // curve falling into the null): the null lies between the value
        // and that one, where a V through the two, as steep on each side,
        // meets zero.
        if (!(x0 > from && x0 < to)) {
          const double xn = left >= right ? xr : xl, yn = left >= right ? *yr : *yl;
          x0 = (*y * xn + yn * x) / (*y + yn);
        }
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
      reached.push_back(x);
      computed = true;
    }
    run_.sort_points();
  }
  return computed;
}

// The nulls of a followed logarithmic plot reached, and the gaps beside
// them followed in turn: the curve rises out of a null steeply in decades,
// away from the straight line between the null and the values beside it.
// A null found shows the curve swinging faster there than the line did
// when the gaps near it were checked: a gap followed then that is wider
// than half a stretch between the turns now nearby, where the curve swings
// faster than along most of the line, is checked again, as a check of a
// round would have been (another null may hide in it); so is one wider
// than half the lobe of a null just found (the stretch from it to the
// turn nearest it) that lies within that lobe of it, whatever the rest of
// the line does: nulls found close together tell the swings nearby, on
// the side the line shows no turn yet as well (a response against the
// sampling rate, its nulls ever closer towards the low end).
void SweepFollow::settle_nulls(double lo, double hi) {
  for (int pass = 0; pass < kNullPasses; ++pass) {
    std::vector<double> reached;
    if (!reach_nulls(lo, hi, reached)) break;
    const FollowScale s = run_.scale(lo, hi);
    const std::vector<double> turns = turns_in(lo, hi, s);
    const double typical = typical_stretch(turns);
    const double least = (run_.axis(hi) - run_.axis(lo)) * kNarrowestGap;
    // (the null, its lobe), in the axis's units
    std::vector<std::pair<double, double>> lobes;
    for (double x : reached) {
      const double at = run_.axis(x);
      double lobe = std::numeric_limits<double>::infinity();
      for (double t : turns)
        if (std::fabs(t - at) > least) lobe = std::min(lobe, std::fabs(t - at));
      if (std::isfinite(lobe)) lobes.emplace_back(at, lobe);
    }
    auto near_null = [&](double a, double b) {
      const double xa = run_.axis(a), xb = run_.axis(b), width = xb - xa;
      return std::any_of(lobes.begin(), lobes.end(), [&](const auto& l) {
        const double apart = l.first < xa ? xa - l.first : l.first > xb ? l.first - xb : 0.0;
        return width > l.second / 2 && apart <= l.second;
      });
    };
    std::erase_if(followed_gaps_, [&](const auto& entry) {
      const auto& [a, b] = entry.first;
      return a >= lo && b <= hi && (wider_than_turns(a, b, turns, typical) || near_null(a, b));
    });
    follow_range(lo, hi, 0);
  }
}

}  // namespace qv::figures
