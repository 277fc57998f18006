// The turns of a sweep's line and the folds of its curve: where the line
// through the values changes direction, how often, and where the lines
// beside a gap meet.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "figures/sweep_follow.h"
#include "qv_engine/fault.h"

namespace qv::figures {
namespace {

// A gap wider than this share of a stretch between two neighbouring turns of
// the line nearby may hide a swing of the curve from its check.
constexpr double kTurnsApart = 0.5;
// A stretch between turns shorter than this share of the typical stretch is
// where the curve swings faster than along most of the line.
constexpr double kFasterSwing = 0.75;
// A gap whose line turns inside it is checked where the lines beside it
// meet, unless that lies within this share of the gap from an end.
constexpr double kTurnMargin = 0.05;
// The least evaluations a turn of the curve costs to follow: about three
// values around it, and a check inside each of their gaps.
constexpr uint64_t kFollowCostPerTurn = 2 * static_cast<uint64_t>(kValuesPerTurn);
// Values whose line turns at least this many times as often as the line
// through every other one of them: the turns grow with the values, and the
// curve turns at least twice as often as they show.
constexpr double kTurnGrowth = 1.5;

}  // namespace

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

// Whether the curve at c leaves the range its values span at a and b: it
// turns inside the gap, where a steep stretch or a run of steps would not.
bool SweepFollow::beyond_ends(const SweepPoint& a, const SweepPoint& c, const SweepPoint& b) {
  for (std::size_t j = 0; j < c.ys.size() && j < a.ys.size() && j < b.ys.size(); ++j) {
    const auto &ya = a.ys[j], &yb = b.ys[j], &yc = c.ys[j];
    if (!ya || !yb || !yc) continue;
    if (*yc < std::min(*ya, *yb) || *yc > std::max(*ya, *yb)) return true;
  }
  return false;
}

// Whether the line turns at x: its first plot output's value there stands
// above both neighbours' or below both.
bool SweepFollow::turns_at(double x) const {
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

// Whether the line turns at x where the curve may fold or meet its floor
// in a V rather than round an extreme: any turn of values drawn from zero
// up (a magnitude meets zero in a V at its nulls, an alias frequency folds
// at its top) or on a logarithmic scale (a null there drops without
// bound). A curve that swings through zero on a linear scale rounds its
// extremes.
bool SweepFollow::may_fold(double x, const FollowScale& s) const { return turns_at(x) && (s.log || s.lo >= 0); }

// Where the line through the values of [lo, hi] turns at its highest
// value and at its lowest (NaN where it does not).
std::pair<double, double> SweepFollow::extreme_turns(double lo, double hi) const {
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

// The places of [lo, hi] where the line turns by more than the follow's
// tolerance on the scale (so that rounding, or a ripple the line may
// leave out, turns it nowhere), in the axis's units, ascending: each
// highest or lowest value the line comes back from by that much.
std::vector<double> SweepFollow::turns_in(double lo, double hi, const FollowScale& s) const {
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

// The length of stretch between two neighbouring turns that most of the
// line lies in: with the stretches laid end to end shortest first, the one
// that holds the middle of their total length (0 with fewer than two turns).
// Where the curve swings far faster at one end, its many short stretches
// there cover little of the line and set little of this.
double typical_stretch(const std::vector<double>& turns) {
  if (turns.size() < 2) return 0;
  std::vector<double> stretches;
  double total = 0;
  for (std::size_t i = 1; i < turns.size(); ++i) {
    stretches.push_back(turns[i] - turns[i - 1]);
    total += stretches.back();
  }
  std::sort(stretches.begin(), stretches.end());
  double covered = 0;
  for (double length : stretches) {
    covered += length;
    if (covered >= total / 2) return length;
  }
  return stretches.back();
}

// Whether the gap (a, b) is wider than kTurnsApart of a stretch between
// two neighbouring turns that comes within the gap's width of it, where the
// curve swings faster than along most of the line (that stretch shorter
// than kFasterSwing of the typical stretch, `typical_stretch`): there the swings
// grow faster towards the gap, and one may have come and gone between its
// check and an end. A curve that swings as fast all along (the lobes of a
// spectrum against frequency) shows each swing to a check in every gap of
// that size.
bool SweepFollow::wider_than_turns(double a, double b, const std::vector<double>& turns, double typical) const {
  const double xa = run_.axis(a), xb = run_.axis(b), width = xb - xa;
  // The first turn that can end such a stretch, and every one after it
  // that can start one.
  auto it = std::lower_bound(turns.begin(), turns.end(), xa - width);
  if (it != turns.begin()) --it;
  for (; it != turns.end() && it + 1 != turns.end() && *it <= xb + width; ++it) {
    const double stretch = *(it + 1) - *it;
    if (width > kTurnsApart * stretch && stretch < kFasterSwing * typical) return true;
  }
  return false;
}

// Whether the gap (a, b) is wider than a whole stretch between two
// neighbouring turns (in the axis's units, ascending) that comes within
// the gap's width of it: it can hold a swing from end to end, which a
// check inside it may miss however the rest of the line swings.
bool SweepFollow::wider_than_swing(double a, double b, const std::vector<double>& turns) const {
  const double xa = run_.axis(a), xb = run_.axis(b), width = xb - xa;
  auto it = std::lower_bound(turns.begin(), turns.end(), xa - width);
  if (it != turns.begin()) --it;
  for (; it != turns.end() && it + 1 != turns.end() && *it <= xb + width; ++it) {
    if (width > *(it + 1) - *it) return true;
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
std::optional<std::pair<double, double>> SweepFollow::turn_inside(double a, double b, const FollowScale& s, double lo,
                                                                   double hi) const {
  const auto& pts = run_.points;
  const std::size_t ia = run_.place_of(a), ib = run_.place_of(b);
  // The gap's ends are values of the sorted list, and its neighbours stand
  // beyond them: a list read unsorted (a check computed and not yet sorted
  // in) would give lines through values that are not beside the gap.
  if (ia >= pts.size() || ib >= pts.size() || pts[ia].x != a || pts[ib].x != b || !(ia < ib) ||
      (ia > 0 && !(pts[ia - 1].x < a)) || (ib + 1 < pts.size() && !(pts[ib + 1].x > b))) {
    throw ProgramFault("the follow read the values beside a gap from an unsorted list");
  }
  // The lines beside the gap run through values of the range followed only.
  if (ia == 0 || ib + 1 >= pts.size() || pts[ia - 1].x < lo || pts[ib + 1].x > hi) return std::nullopt;
  auto y = [&](std::size_t i) -> std::optional<double> {
    if (pts[i].ys.empty() || !pts[i].ys[0] || !std::isfinite(*pts[i].ys[0])) return std::nullopt;
    return s.at(*pts[i].ys[0]);
  };
  const auto y0 = y(ia - 1), ya = y(ia), yb = y(ib), y1 = y(ib + 1);
  if (!y0 || !ya || !yb || !y1) return std::nullopt;
  const double x0 = run_.axis(pts[ia - 1].x), xa = run_.axis(a), xb = run_.axis(b), x1 = run_.axis(pts[ib + 1].x);
  const double left = (*ya - *y0) / (xa - x0), right = (*y1 - *yb) / (x1 - xb);
  if (!(left * right < 0)) return std::nullopt;
  // How far the value at i stands above the line through its neighbours
  // (0 where one is missing or beyond the range).
  auto bend_at = [&](std::size_t i) {
    if (i == 0 || i + 1 >= pts.size() || pts[i - 1].x < lo || pts[i + 1].x > hi) return 0.0;
    const auto u0 = y(i - 1), u1 = y(i), u2 = y(i + 1);
    if (!u0 || !u1 || !u2) return 0.0;
    const double v0 = run_.axis(pts[i - 1].x), v1 = run_.axis(pts[i].x), v2 = run_.axis(pts[i + 1].x);
    return *u1 - (*u0 + (*u2 - *u0) * (v1 - v0) / (v2 - v0));
  };
  // A smooth curve bends towards its turn on each side of it (the lines
  // beside a peak meet above it, where a check finds the curve off the line
  // however the gap's halves lie); straight pieces do not, nor bend there
  // but the other way, at their folds of the other kind.
  const double toward = left > 0 ? 1 : -1;  // a highest turn, or a lowest
  if (toward * bend_at(ia - 1) > kStraightPiece * s.span || toward * bend_at(ib + 1) > kStraightPiece * s.span) {
    return std::nullopt;
  }
  const double x = (*yb - *ya + left * xa - right * xb) / (left - right);
  const double margin = kTurnMargin * (xb - xa);
  const double height = *ya + left * (x - xa);
  if (!(x > xa + margin && x < xb - margin) || !s.near(height)) return std::nullopt;
  return std::make_pair(run_.from_axis(x), height);
}

// Whether a check placed where the lines beside its gap meet found the
// curve at the height they meet at, within the follow's tolerance: a fold,
// no swing the round should count (`exactly`: within what tells a value off
// a straight piece, the fold of straight pieces itself).
bool SweepFollow::at_fold(const Check& k, const SweepPoint& c, const FollowScale& s, bool exactly) const {
  return k.fold && !c.ys.empty() && c.ys[0] && std::isfinite(*c.ys[0]) && s.span > 0 &&
         std::fabs(s.at(*c.ys[0]) - *k.fold) <= (exactly ? kStraightPiece : kFollowTolerance) * s.span;
}

}  // namespace qv::figures
