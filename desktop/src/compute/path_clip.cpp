// Clipping a figure's straight-line paths to a box around the drawing area,
// so that the rasteriser never walks a line thousands of times longer than
// the figure.
#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/compute/svg_guard.h"
#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {

// A path whose numbers all lie within this band is never changed.
constexpr double kBand = 3000.0;
// The 520 by 340 drawing area widened by 4000 on every side.
constexpr double kXMin = -4000.0, kXMax = 4520.0, kYMin = -4000.0, kYMax = 4340.0;

struct Command {
  char letter;
  std::vector<double> numbers;
};

struct Point {
  double x, y;
};

bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// The commands of a path made only of absolute M and L commands with finite
// numbers; nullopt for any other path.
std::optional<std::vector<Command>> read_line_path(std::string_view d) {
  std::vector<Command> commands;
  size_t token_start = 0, token_len = 0;
  bool malformed = false;
  auto flush = [&] {
    if (token_len == 0) return;
    std::optional<double> v = read_svg_decimal(d.substr(token_start, token_len));
    token_len = 0;
    if (!v || !std::isfinite(*v) || commands.empty()) {
      malformed = true;
      return;
    }
    commands.back().numbers.push_back(*v);
  };
  auto join = [&](size_t i) {
    if (token_len == 0) token_start = i;
    ++token_len;
  };
  for (size_t i = 0; i < d.size() && !malformed; ++i) {
    const char c = d[i];
    if (c == 'e' || c == 'E') {
      join(i);
    } else if (qv::utf8::is_ascii_letter(c)) {
      flush();
      if (c != 'M' && c != 'L') malformed = true;
      commands.push_back(Command{c, {}});
    } else if (c == ' ' || c == ',') {
      flush();
    } else if (c == '-') {
      const char last = token_len > 0 ? d[i - 1] : '\0';
      if (token_len > 0 && last != 'e' && last != 'E') flush();
      join(i);
    } else {
      join(i);
    }
  }
  if (!malformed) flush();
  if (malformed) return std::nullopt;
  for (const Command& c : commands)
    if (c.numbers.size() % 2 != 0) return std::nullopt;
  return commands;
}

bool inside_box(Point p) { return p.x >= kXMin && p.x <= kXMax && p.y >= kYMin && p.y <= kYMax; }

// One parameter bound of the segment and the edge that set it: 0 and 1 are
// the segment's own ends (no edge).
template <typename T>
struct Bound {
  T t;
  int edge = -1;  // index into kEdges
};

struct Edge {
  bool vertical;  // x = value
  double value;
};
constexpr Edge kEdges[4] = {{true, kXMin}, {true, kXMax}, {false, kYMin}, {false, kYMax}};

// Liang-Barsky: narrows [t0, t1] against one edge; false when the segment
// lies wholly outside it.
template <typename T>
bool narrow(T p, T q, int edge, Bound<T>& t0, Bound<T>& t1) {
  if (p == 0) return q >= 0;
  const T r = q / p;
  if (p < 0) {
    if (r > t1.t) return false;
    if (r > t0.t) t0 = {r, edge};
  } else {
    if (r < t0.t) return false;
    if (r < t1.t) t1 = {r, edge};
  }
  return true;
}

// The point of the segment a-b at a bound: the end itself when no edge set
// it (held to the box); otherwise on the edge exactly, with the other coordinate
// a + t * (b - a) held to the box (with coordinates far beyond the box its
// rounding could carry it outside).
template <typename T>
Point at_bound(Point a, Point b, Point end, const Bound<T>& bound) {
  // An end no edge cut is inside the box, unless rounding let a segment far
  // outside through (its edge parameter rounding to exactly 0 or 1): hold it
  // to the box too.
  if (bound.edge < 0) return Point{std::clamp(end.x, kXMin, kXMax), std::clamp(end.y, kYMin, kYMax)};
  const Edge& e = kEdges[bound.edge];
  if (e.vertical) {
    const T y = T(a.y) + bound.t * (T(b.y) - T(a.y));
    return Point{e.value, std::clamp(double(y), kYMin, kYMax)};
  }
  const T x = T(a.x) + bound.t * (T(b.x) - T(a.x));
  return Point{std::clamp(double(x), kXMin, kXMax), e.value};
}

// The part of the segment a-b inside the box, computed in T; nullopt when
// none of it is.
template <typename T>
std::optional<std::pair<Point, Point>> clip_segment_in(Point a, Point b) {
  const T ax = a.x, ay = a.y;
  const T dx = T(b.x) - ax, dy = T(b.y) - ay;
  Bound<T> t0{0}, t1{1};
  if (!narrow<T>(-dx, ax - T(kXMin), 0, t0, t1)) return std::nullopt;
  if (!narrow<T>(dx, T(kXMax) - ax, 1, t0, t1)) return std::nullopt;
  if (!narrow<T>(-dy, ay - T(kYMin), 2, t0, t1)) return std::nullopt;
  if (!narrow<T>(dy, T(kYMax) - ay, 3, t0, t1)) return std::nullopt;
  return std::pair{at_bound(a, b, a, t0), at_bound(a, b, b, t1)};
}

std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b) {
  // Coordinates near the double range can make the differences overflow;
  // such segments are clipped in the wider type.
  if (std::isfinite(b.x - a.x) && std::isfinite(b.y - a.y)) return clip_segment_in<double>(a, b);
  return clip_segment_in<long double>(a, b);
}

void write_point(std::string& out, char letter, Point p) {
  out += letter;
  out += two_decimal_text(p.x);
  out += ',';
  out += two_decimal_text(p.y);
  out += ' ';
}

}  // namespace

std::string clip_figure_path(std::string_view d) {
  std::optional<std::vector<Command>> commands = read_line_path(d);
  if (!commands) return guard_number_text(d);
  bool within_band = true;
  for (const Command& c : *commands)
    for (double v : c.numbers)
      if (!(v >= -kBand && v <= kBand)) within_band = false;
  if (within_band) return std::string(d);

  std::string out;
  std::optional<Point> previous;
  bool pen = false;
  Point last_written{0, 0};
  for (const Command& c : *commands) {
    for (size_t i = 0; i + 1 < c.numbers.size(); i += 2) {
      const Point point{c.numbers[i], c.numbers[i + 1]};
      if ((c.letter == 'M' && i == 0) || !previous) {
        pen = false;
        if (inside_box(point)) {
          write_point(out, 'M', point);
          pen = true;
          last_written = point;
        }
      } else if (auto seg = clip_segment(*previous, point)) {
        if (!pen || !(last_written == seg->first)) write_point(out, 'M', seg->first);
        write_point(out, 'L', seg->second);
        pen = true;
        last_written = seg->second;
      }
      previous = point;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  if (out.empty()) return "M0,0";
  return out;
}

}  // namespace desktop
