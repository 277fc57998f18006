// Points and vectors in the plane: a two-column matrix input as a cloud of
// points (coloured by a label list, with squares, stars and a separating
// line), or else two-entry vectors as arrows from the origin.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/text.h"

namespace qv::figures {
namespace {

// Chooses between two drawings of plane data. plane_points_figure reads each given input by its
// declaration, keeps the first two-column matrix of suitable length and collects the two-entry
// vectors. With such a matrix, points_mode draws its rows as circles and adds squares, stars and a
// line from the other values; otherwise vector_mode joins the vectors with two-entry outputs and
// draws arrows. Both gather their coordinates first, fit them with equal_scale, and only then
// place shapes through a Mapper, since each position depends on the final ranges.
constexpr std::size_t kMinPoints = 3;
constexpr std::size_t kMaxPoints = 400;
constexpr std::size_t kMaxSquaresDrawn = 40;
constexpr std::size_t kMaxInputSquares = 20;
constexpr std::size_t kMaxArrows = 5;
constexpr std::size_t kMaxLegendLabels = 4;

using Pt = std::pair<double, double>;

// The answer flag is set for vectors taken from the outputs. In vector_mode it decides where the
// unit is looked up and which style the arrow gets.
struct PlaneVector {
  std::string name;
  double x = 0;
  double y = 0;
  bool answer = false;
};

struct SquareSet {
  std::string name;
  std::vector<Pt> points;
};

// The input's value read by its declaration; nothing without one or on failure.
std::optional<ArgValue> read_plane_input(const FigureContext& ctx, const GivenInput& g) {
  const FigureInput* fi = find_input(ctx.inputs, g.name);
  if (!fi || !fi->spec) return std::nullopt;
  CoerceOutcome c = coerce_input(*fi->spec, g.value);
  if (!c.ok()) return std::nullopt;
  return std::move(c.value);
}

// Mapper divides by hi - lo, so a range must have hi above lo before it is used; equal_scale sees
// to that.
struct Range {
  double lo = 0;
  double hi = 1;
};

// Both axes at one scale: centred on the data, the larger span filling the
// plot height with a margin.
std::pair<Range, Range> equal_scale(const std::vector<double>& xs, const std::vector<double>& ys) {
  auto minmax = [](const std::vector<double>& v) {
    // NaN marks that no number has been seen yet, so a list without numbers returns NaN for both
    // ends.
    double lo = NAN, hi = NAN;
    for (double t : v) {
      if (std::isnan(t)) continue;
      lo = std::isnan(lo) ? t : std::min(lo, t);
      hi = std::isnan(hi) ? t : std::max(hi, t);
    }
    return std::pair{lo, hi};
  };
  auto [x0, x1] = minmax(xs);
  auto [y0, y1] = minmax(ys);
  const double sx = x1 - x0, sy = y1 - y0;
  double span = std::isnan(sy) ? sx : std::max(sx, sy);
  // Written as a negated comparison so that a NaN span is caught along with zero, as when all
  // points coincide.
  if (!(span >= 1e-300)) span = 1e-300;
  // h is half the visible height, so the view is 1.16 times the span, a margin of 8 percent at
  // each end. The width follows the plot's 408 by 234 shape: a span of 10 gives h = 5.8 and dx of
  // about 10.11.
  const double h = span * 0.58;
  const double dx = 408 * h / 234;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  Range rx{cx - dx, cx + dx}, ry{cy - h, cy + h};
  for (Range* r : {&rx, &ry}) {
    // Data that never gave a number (all NaN) centres the plot on 0.
    if (std::isnan(r->lo) || std::isnan(r->hi)) *r = Range{-1, 1};
    // A tiny span can vanish in rounding. Around centre 5, adding 5.8e-301 leaves 5 at both ends,
    // so the pad of 0.5 opens the range to 4.5 to 5.5.
    if (r->lo >= r->hi || !std::isfinite(r->hi - r->lo)) {
      const double pad = r->lo == 0 ? 1 : 0.1 * std::fabs(r->lo);
      r->lo -= pad;
      r->hi += pad;
    }
    // Ranges beyond the float range cannot be drawn; fall back to a unit range.
    if (!std::isfinite(r->lo) || !std::isfinite(r->hi) || !std::isfinite(r->hi - r->lo) || r->lo >= r->hi) {
      *r = Range{-1, 1};
    }
  }
  return {rx, ry};
}

// Maps data to SVG coordinates in a plot area running from 96 to 504 across and 44 to 278 down. Y
// subtracts from 278 because SVG's y grows downwards. The fallbacks 300 and 161 are the middle of
// that area.
struct Mapper {
  Range x, y;
  double X(double v) const { return finite_or((v - x.lo) / (x.hi - x.lo) * 408 + 96, 300); }
  double Y(double v) const { return finite_or(278 - (v - y.lo) / (y.hi - y.lo) * 234, 161); }
  static double finite_or(double v, double fallback) {
    if (std::isfinite(v)) return v;
    // NaN goes to the middle, while an infinite position is pushed far outside the plot on its own
    // side, which keeps every written coordinate finite.
    return std::isnan(v) ? fallback : (v > 0 ? 1e6 : -1e6);
  }
};

std::string sig4(double v) { return format_sig(v, 4); }

// Draws the cloud and whatever other values fit it. Labels, squares, stars and the line are each
// optional, and the caption names the ones found.
std::optional<FigureDraft> points_mode(const FigureContext& ctx, const std::string& matrix_name,
                                       const std::vector<Pt>& points, const std::vector<PlaneVector>& given_vectors) {
  const std::size_t np = points.size();
  // Labels: an output list of one number or text per point, else a vector input.
  std::optional<std::string> labels_name;
  std::vector<std::string> labels;
  for (const auto& o : ctx.outputs) {
    // The length must equal the number of points, because label i colours point i.
    if (!o.value.is_array() || o.value.items().size() != np) continue;
    bool ok = true;
    std::vector<std::string> ls;
    for (const auto& it : o.value.items()) {
      if (it.is_string()) {
        ls.push_back(it.as_string());
      } else if (it.is_number()) {
        ls.push_back(sig4(finite_number(it).value_or(0.0)));
      } else {
        ok = false;
        break;
      }
    }
    // One entry that is neither text nor number rules out the whole list. The names and labels are
    // set only for a complete one, so a partial list leaves nothing behind.
    if (!ok) continue;
    labels_name = o.name;
    labels = std::move(ls);
    break;
  }
  // Inputs are searched only when no output supplied labels; an output therefore wins over an
  // input of the same length.
  if (!labels_name) {
    for (const auto& g : ctx.given) {
      auto v = read_plane_input(ctx, g);
      if (!v) continue;
      const auto* vec = std::get_if<std::vector<double>>(&v->v);
      if (!vec || vec->size() != np) continue;
      labels_name = g.name;
      for (double x : *vec) labels.push_back(sig4(x));
      break;
    }
  }
  // Classes are numbered by first appearance: the labels 1, -1, 1 give the distinct list 1, -1 and
  // the classes 0, 1, 0.
  std::vector<std::string> distinct;
  std::vector<std::size_t> label_class(labels.size(), 0);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto it = std::find(distinct.begin(), distinct.end(), labels[i]);
    if (it == distinct.end()) {
      distinct.push_back(labels[i]);
      it = distinct.end() - 1;
    }
    label_class[i] = static_cast<std::size_t>(it - distinct.begin());
  }

  // Square sets: matrix outputs of two columns, then small matrix inputs.
  std::vector<SquareSet> squares;
  for (const auto& o : ctx.outputs) {
    auto m = matrix_from_json(o.value);
    if (!m || (*m)[0].size() != 2) continue;
    SquareSet s{o.name, {}};
    for (const auto& row : *m) s.points.emplace_back(row[0], row[1]);
    squares.push_back(std::move(s));
  }
  for (const auto& g : ctx.given) {
    // The matrix already drawn as the cloud is left out, or each of its points could get a square
    // as well.
    if (g.name == matrix_name) continue;
    auto v = read_plane_input(ctx, g);
    if (!v) continue;
    const auto* m = std::get_if<ArgValue::Matrix>(&v->v);
    if (!m || m->empty() || m->size() > kMaxInputSquares || (*m)[0].size() != 2) continue;
    SquareSet s{g.name, {}};
    for (const auto& row : *m) s.points.emplace_back(row[0], row[1]);
    squares.push_back(std::move(s));
  }

  // The line w.x + b = 0.
  const PlaneVector* w = nullptr;
  // Only a two-entry input named exactly "w" can give the line's direction. The pointer refers
  // into given_vectors, which stays unchanged while it is used.
  for (const auto& v : given_vectors) {
    if (v.name == "w") {
      w = &v;
      break;
    }
  }
  std::optional<double> b;
  for (const auto& g : ctx.given) {
    if (g.name != "b") continue;
    if (auto t = value_as_text(g.value)) {
      // The number at the start of the text form is used. The search ends at the first input named
      // "b", and without a number there no line is drawn.
      if (auto ln = leading_number(*t)) b = ln->value;
    }
    break;
  }
  const bool line = w != nullptr && b.has_value();
  std::vector<const PlaneVector*> stars;
  for (const auto& v : given_vectors) {
    // w is kept out of the stars even when b is missing and no line results.
    if (v.name != "w") stars.push_back(&v);
  }

  // Points, squares and stars set the range; the line does not, so a far-off line cannot shrink
  // the cloud.
  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) xs.push_back(x), ys.push_back(y);
  for (const auto& s : squares) {
    for (const auto& [x, y] : s.points) xs.push_back(x), ys.push_back(y);
  }
  for (const auto* s : stars) xs.push_back(s->x), ys.push_back(s->y);
  auto [rx, ry] = equal_scale(xs, ys);
  const Mapper M{rx, ry};

  std::string body;
  draw_axes(body, x_axis(rx.lo, rx.hi), y_axis(ry.lo, ry.hi), "First column", "Second column", ctx.summary);
  // This rectangle is the same plot area that Mapper writes to, so the two must change together.
  // It cuts off the parts of the line that run above or below the plot.
  body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
          "<g clip-path=\"url(#CLIPID)\">";
  if (line) {
    const double w1 = w->x, w2 = w->y;
    auto seg = [&](double xa, double ya, double xb, double yb) {
      body += "<line class=\"qvp-c4\" stroke-dasharray=\"6 4\" x1=\"" + svg_f1(M.X(xa)) + "\" y1=\"" +
              svg_f1(M.Y(ya)) + "\" x2=\"" + svg_f1(M.X(xb)) + "\" y2=\"" + svg_f1(M.Y(yb)) + "\"/>";
    };
    // Solves for y at the left and right edges: with w = (1, 2), b = -4 and x from 0 to 4, the
    // ends are (0, 2) and (4, 0). When w2 is practically zero the line is vertical at x = -b / w1,
    // and when both are, nothing is drawn.
    if (std::fabs(w2) > 1e-300) {
      seg(rx.lo, -(w1 * rx.lo + *b) / w2, rx.hi, -(w1 * rx.hi + *b) / w2);
    } else if (std::fabs(w1) > 1e-300) {
      seg(-*b / w1, ry.lo, -*b / w1, ry.hi);
    }
  }
  static constexpr std::string_view kPointClass[] = {"qvp-d", "qvp-d2", "qvp-d3", "qvp-d4"};
  for (std::size_t i = 0; i < np; ++i) {
    // The four classes repeat, so a fifth distinct label takes the colour of the first.
    const std::string_view cls = labels.empty() ? kPointClass[0] : kPointClass[label_class[i] % 4];
    body += "<circle class=\"" + std::string(cls) + "\" cx=\"" + svg_f1(M.X(points[i].first)) + "\" cy=\"" +
            svg_f1(M.Y(points[i].second)) + "\" r=\"5\"/>";
  }
  for (const auto& s : squares) {
    for (std::size_t i = 0; i < s.points.size() && i < kMaxSquaresDrawn; ++i) {
      // Subtracting 6, half of the side of 12, centres the square on its point.
      body += "<rect class=\"qvp-k\" x=\"" + svg_f1(M.X(s.points[i].first) - 6) + "\" y=\"" +
              svg_f1(M.Y(s.points[i].second) - 6) + "\" width=\"12\" height=\"12\"/>";
    }
  }
  for (const auto* s : stars) {
    const double px = M.X(s->x), py = M.Y(s->y);
    // The path starts at the top tip and joins every second tip, so five strokes cross into a
    // star.
    body += "<path class=\"qvp-m\" d=\"M" + svg_f1(px) + "," + svg_f1(py - 9) + " L" + svg_f1(px + 8) + "," +
            svg_f1(py + 6) + " L" + svg_f1(px - 8) + "," + svg_f1(py - 3) + " L" + svg_f1(px + 8) + "," +
            svg_f1(py - 3) + " L" + svg_f1(px - 8) + "," + svg_f1(py + 6) + " Z\"/>";
  }
  body += "</g>";
  // The limit of four equals the number of point classes, so each legend entry has a colour of its
  // own.
  if (!labels.empty() && distinct.size() <= kMaxLegendLabels) {
    std::vector<LegendEntry> entries;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      entries.push_back(LegendEntry{*labels_name + " " + distinct[k], std::string(kPointClass[k % 4])});
    }
    draw_legend(body, entries);
  }

  FigureDraft d;
  d.body = std::move(body);
  d.title = "The points of " + matrix_name + " in the plane";
  d.caption = "The " + std::to_string(np) + " rows of " + matrix_name + " as points (first column across, second up)";
  if (!labels.empty()) d.caption += ", coloured by " + *labels_name;
  d.caption += ".";
  for (const auto& s : squares) {
    d.caption += " Squares: " + s.name + " (" + std::to_string(s.points.size()) + " points).";
  }
  for (const auto* s : stars) d.caption += " Star: " + s->name + " = (" + sig4(s->x) + ", " + sig4(s->y) + ").";
  if (line) d.caption += " Line: where w.x + b = 0.";
  return d;
}

// Takes the vectors by value because it appends answers to them and then filters and moves them.
// Given vectors come first and answers after, an order the later steps keep.
std::optional<FigureDraft> vector_mode(const FigureContext& ctx, std::vector<PlaneVector> vectors) {
  bool any_answer = false;
  for (const auto& o : ctx.outputs) {
    if (!o.value.is_array()) continue;
    const auto& items = o.value.items();
    if (items.empty() || items.size() > kMaxPoints) continue;
    auto nums = json_numbers(items);
    if (!nums || nums->size() != 2) continue;
    vectors.push_back(PlaneVector{o.name, (*nums)[0], (*nums)[1], true});
    any_answer = true;
  }
  // Names are looked up in the outputs for an answer and in the inputs otherwise, so an input and
  // an output sharing a name keep their own units.
  auto unit_of = [&](const PlaneVector& v) -> std::string {
    if (v.answer) {
      for (const auto& o : ctx.outputs) {
        if (o.name == v.name) return o.unit;
      }
      return "";
    }
    const FigureInput* fi = find_input(ctx.inputs, v.name);
    return fi ? fi->unit : "";
  };
  // Arrows share one pair of axes, so only vectors with the unit of the first answer stay. An
  // input in another unit is dropped.
  if (any_answer) {
    std::string ref;
    for (const auto& v : vectors) {
      if (v.answer) {
        ref = unit_of(v);
        break;
      }
    }
    std::vector<PlaneVector> kept;
    for (auto& v : vectors) {
      if (unit_of(v) == ref) kept.push_back(std::move(v));
    }
    vectors = std::move(kept);
  }
  std::vector<std::string> zeros;
  std::vector<PlaneVector> drawn;
  for (auto& v : vectors) {
    // A zero vector has no direction to draw; its name is kept for the caption.
    if (v.x == 0 && v.y == 0) {
      zeros.push_back(v.name);
    } else {
      drawn.push_back(std::move(v));
    }
  }
  // Checked again after the zeros are gone, since the only answer may have been one of them. The
  // figure needs two arrows, at least one of them an answer.
  bool has_answer = false;
  for (const auto& v : drawn) has_answer = has_answer || v.answer;
  if (drawn.size() < 2 || !has_answer) return std::nullopt;
  if (drawn.size() > kMaxArrows) drawn.resize(kMaxArrows);

  // The origin is part of the range, so the common start of the arrows is in view.
  std::vector<double> xs{0}, ys{0};
  for (const auto& v : drawn) xs.push_back(v.x), ys.push_back(v.y);
  auto [rx, ry] = equal_scale(xs, ys);
  const Mapper M{rx, ry};
  std::string body;
  std::vector<TextBox> texts;  // the texts drawn so far
  draw_axes(body, x_axis(rx.lo, rx.hi), y_axis(ry.lo, ry.hi), "First entry", "Second entry", ctx.summary, &texts);
  // Each vector's tip; a label covers none of them.
  std::vector<TextBox> tips;
  for (const auto& v : drawn) {
    const double px = M.X(v.x), py = M.Y(v.y);
    // The half width of 4.5 is the radius of the dot drawn at the tip below; the two belong
    // together.
    tips.push_back({px - 4.5, px + 4.5, py - 4.5, py + 4.5});
  }
  static constexpr std::string_view kArrow[] = {"qvp-c", "qvp-c2", "qvp-c3"};
  static constexpr std::string_view kDot[] = {"qvp-d", "qvp-d2", "qvp-d3"};
  const double ox = M.X(0), oy = M.Y(0);
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto& v = drawn[i];
    // The colour follows the position among all drawn vectors, not among the answers: after one
    // given vector, the first answer takes the second class.
    const std::string arrow(v.answer ? kArrow[i % 3] : "qvp-c4");
    const std::string dot(v.answer ? kDot[i % 3] : "qvp-d4");
    const double px = M.X(v.x), py = M.Y(v.y);
    const std::string text = v.name + " (" + sig4(v.x) + ", " + sig4(v.y) + ")";
    // Up and right of the tip, the gap kept all round as between value
    // labels; elsewhere where that place is taken or leaves the picture.
    const double w = text_width(text, text_style::kBarValue);
    const TextPlace at = place_point_label(px, px + 7, py - 7, w, text_style::kBarValue, kTextGap, texts, tips);
    // Recording the placed label here lets the next one avoid it, so labels are settled in drawing
    // order.
    texts.push_back(text_box(at.x, at.baseline, at.anchor, w, text_style::kBarValue));
    body += "<line class=\"" + arrow + "\" x1=\"" + svg_f1(ox) + "\" y1=\"" + svg_f1(oy) + "\" x2=\"" + svg_f1(px) +
            "\" y2=\"" + svg_f1(py) + "\"/><circle class=\"" + dot + "\" cx=\"" + svg_f1(px) + "\" cy=\"" +
            svg_f1(py) + "\" r=\"4.5\"/>" + text_element_start("qvp-bt", at) + xml_escape(text) + "</text>";
    listed.push_back(v.name + " = (" + sig4(v.x) + ", " + sig4(v.y) + ")");
  }
  FigureDraft d;
  d.body = std::move(body);
  d.title = "The vectors in the plane";
  d.caption = "Each vector drawn from the origin: " + join_texts(listed, ", ") + " (answers drawn bold).";
  if (!zeros.empty()) d.caption += " Zero (not drawn): " + join_texts(zeros, ", ") + ".";
  return d;
}

}  // namespace

// Tries the cloud first and falls back to arrows, so a request with a suitable matrix does not
// reach vector_mode.
std::optional<FigureDraft> plane_points_figure(const FigureContext& ctx) {
  // A network request is drawn as a graph instead.
  for (const auto& g : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (fi && fi->type == "edges") return std::nullopt;
  }
  std::optional<std::string> matrix_name;
  std::vector<Pt> points;
  std::vector<PlaneVector> given_vectors;
  if (!ctx.given.empty() && !ctx.inputs.empty()) {
    for (const auto& g : ctx.given) {
      auto v = read_plane_input(ctx, g);
      if (!v) continue;
      if (const auto* m = std::get_if<ArgValue::Matrix>(&v->v)) {
        // The row count is tested before the first row is read, so an empty matrix is not indexed.
        // Only the first match becomes the cloud; points_mode may draw later small ones as
        // squares.
        if (!matrix_name && m->size() >= kMinPoints && m->size() <= kMaxPoints && (*m)[0].size() == 2) {
          matrix_name = g.name;
          for (const auto& row : *m) points.emplace_back(row[0], row.size() > 1 ? row[1] : 0.0);
        }
      } else if (const auto* vec = std::get_if<std::vector<double>>(&v->v)) {
        // Collected whether or not a matrix turns up, since points_mode uses these as stars or as
        // w and vector_mode as arrows.
        if (vec->size() == 2) given_vectors.push_back(PlaneVector{g.name, (*vec)[0], (*vec)[1], false});
      }
    }
  }
  if (matrix_name) return points_mode(ctx, *matrix_name, points, given_vectors);
  return vector_mode(ctx, std::move(given_vectors));
}

}  // namespace qv::figures
