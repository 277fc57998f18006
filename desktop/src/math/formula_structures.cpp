// Scripts (with primes), big operators, accents, delimiters and matrices.
#include <cmath>
#include <numbers>

#include "desktop/math/formula_layout.h"
#include "desktop/math/formula_tree.h"
#include "formula_internal.h"

namespace desktop {

using namespace formula_detail;

namespace {

// Double and triple primes are single characters here; a text of two "′" in a row does not match.
bool is_prime_text(std::string_view t) { return t == "′" || t == "″" || t == "‴"; }

bool is_prime_node(const qv::Json& v) { return formula_head(v) == "r" && is_prime_text(text_arg(v, 1)); }

bool is_integral(std::string_view op) {
  return op == "∫" || op == "∬" || op == "∭" || op == "∮" || op == "∯";
}

// A box of the given width with no shapes and no height or depth.
FormulaLayout blank(float width) {
  FormulaLayout out;
  out.width = width;
  return out;
}

}  // namespace

// Either script may be nullptr for absent. The base is laid out first, since its height, depth and
// slant decide where the scripts go.
FormulaLayout layout_scripts(const FormulaContext& ctx, const qv::Json& base, const qv::Json* subscript,
                             const qv::Json* superscript, const FormulaStyle& style) {
  // Scripts on a big operator become its limits. Only the operator's text is taken from the base
  // node; limits stored in that node are not read.
  if (formula_head(base) == "L")
    return layout_big_operator(ctx, text_arg(base, 1), subscript, superscript, style);
  const float s = style.size;
  FormulaLayout b = layout_formula(ctx, base, style);
  const FormulaStyle script{script_size(style), style.base, false};
  bool italic = b.single_italic;

  // A leading prime is set at 0.92 s beside the base; what follows it in a
  // row becomes the superscript.
  std::optional<qv::Json> rest;
  if (superscript != nullptr) {
    const qv::Json* prime = nullptr;
    const std::vector<qv::Json>* row = nullptr;
    if (is_prime_node(*superscript)) {
      prime = superscript;
    } else if (formula_head(*superscript) == "g") {
      const qv::Json* list = arg(*superscript, 1);
      if (list != nullptr && list->is_array() && !list->items().empty() && is_prime_node(list->items()[0])) {
        prime = &list->items()[0];
        row = &list->items();
      }
    }
    if (prime != nullptr) {
      // The prime is merged into the base box. Widening b moves later scripts to the right of the
      // prime, and its height then counts when the superscript is raised.
      const float k = italic ? 0.17f * s : 0.04f * s;
      FormulaLayout p = layout_text_run(ctx.fonts, text_arg(*prime, 1), kMathFamily, 0.92f * s, ctx.math_colour);
      const float pw = p.width;
      place_layout(b, std::move(p), b.width + k, -0.06f * s);
      b.width += k + pw;
      superscript = nullptr;
      if (row != nullptr && row->size() > 1) {
        // rest owns a copy of the row without its prime, and superscript points into it. It must
        // therefore outlive the layout of the superscript below.
        rest = json_row_node(std::vector<qv::Json>(row->begin() + 1, row->end()));
        superscript = &*rest;
      }
      // A prime alone is complete at this point and skips the script placement and its trailing
      // space.
      if (superscript == nullptr && subscript == nullptr) {
        b.single_italic = false;
        return b;
      }
      // The prime now stands between the letter and the scripts, so the slant allowance no longer
      // applies.
      italic = false;
    }
  }

  std::optional<FormulaLayout> sup, sub;
  if (superscript != nullptr) sup = layout_formula(ctx, *superscript, script);
  if (subscript != nullptr) sub = layout_formula(ctx, *subscript, script);
  float u = 0.0f, v = 0.0f;
  // The raise is the largest of three: a fixed minimum, the base's height less 0.3 s, and what
  // keeps the superscript's bottom 0.25 s above the baseline. At size 20 with base height 14.8 and
  // superscript depth 0.3 these are 8.4, 8.8 and 5.3, so u is 8.8.
  if (sup) u = max_num(max_num(0.42f * s, b.height - 0.3f * s), 0.25f * s + sup->depth);
  // The last term keeps the top of a tall subscript no more than 0.55 s above the baseline.
  if (sub) v = max_num(max_num(0.18f * s, b.depth + 0.06f * s), sub->height - 0.55f * s);
  if (sup && sub) {
    v = max_num(v, 0.25f * s);
    // The vertical space from the superscript's bottom to the subscript's top; only the subscript
    // moves to widen it. At size 10 with u 4.2, superscript depth 1, subscript height 5 and v 2.5
    // it is 0.7, so v grows by 0.5 to reach the required 1.2.
    const float clearance = (u - sup->depth) - (sub->height - v);
    if (clearance < 0.12f * s) v += 0.12f * s - clearance;
  }
  const float i = italic ? 0.06f * s : 0.02f * s;
  const float bw = b.width;
  // The scripts stand one above the other, so only the one reaching further right adds to the
  // width.
  float extra = 0.0f;
  if (sup) extra = max_num(extra, i + sup->width);
  if (sub) extra = max_num(extra, 0.02f * s + sub->width);
  FormulaLayout out;
  place_layout(out, std::move(b), 0.0f, 0.0f);
  if (sup) place_layout(out, std::move(*sup), bw + i, -u);
  if (sub) place_layout(out, std::move(*sub), bw + 0.02f * s, v);
  out.width = bw + extra + 0.04f * s;
  out.single_italic = false;
  return out;
}

// Limits go above and below a word such as "lim" in every style, and a non-integral symbol in
// display style. In the remaining cases they stand at the right of the symbol.
FormulaLayout layout_big_operator(const FormulaContext& ctx, std::string_view op, const qv::Json* lower,
                                  const qv::Json* upper, const FormulaStyle& style) {
  const float s = style.size;
  const FormulaStyle limit_style{script_size(style), style.base, false};
  const bool word = utf8_length(op) >= 2;
  const bool integral = !word && is_integral(op);
  FormulaLayout o;
  if (word) {
    o = layout_text_run(ctx.fonts, op, kMathFamily, s, ctx.math_colour);
  } else {
    const float k = style.display ? (integral ? 1.75f : 1.45f) : (integral ? 1.25f : 1.1f);
    const float a = integral ? 0.93f * s * k : 0.77f * s * k;
    const float d = integral ? 0.26f * s * k : 0.25f * s * k;
    // Shifts the enlarged symbol so that the middle of its assumed extent lies 0.3 s above the
    // baseline. At size 10 in display style "∑" has a 11.165 and d 3.625, so t is 0.77, the height
    // 10.395 and the depth 4.395.
    const float t = (a - d) / 2.0f - 0.3f * s;
    FormulaLayout run = layout_text_run(ctx.fonts, op, kMathFamily, s * k, ctx.math_colour);
    o.width = run.width;
    place_layout(o, std::move(run), 0.0f, t);
    // Replaces the estimates that place_layout took from the text run; the limits are spaced from
    // these values.
    o.height = a - t;
    o.depth = d + t;
  }
  std::optional<FormulaLayout> up, lo;
  if (upper != nullptr) up = layout_formula(ctx, *upper, limit_style);
  if (lower != nullptr) lo = layout_formula(ctx, *lower, limit_style);

  FormulaLayout out;
  const float ow = o.width, oh = o.height, od = o.depth;
  if (word || (!integral && style.display)) {
    float w = ow;
    if (up) w = max_num(w, up->width);
    if (lo) w = max_num(w, lo->width);
    place_layout(out, std::move(o), (w - ow) / 2.0f, 0.0f);
    if (up) {
      // Leaves 0.12 s between the operator and the nearest edge of the limit, here its depth and
      // below its height.
      const float x = (w - up->width) / 2.0f, y = -(oh + 0.12f * s + up->depth);
      place_layout(out, std::move(*up), x, y);
    }
    if (lo) {
      const float x = (w - lo->width) / 2.0f, y = 0.12f * s + od + lo->height;
      place_layout(out, std::move(*lo), x, y);
    }
    out.width = w + 0.1f * s;
  } else {
    float extra = 0.0f;
    if (up) extra = max_num(extra, up->width);
    if (lo) extra = max_num(extra, lo->width);
    place_layout(out, std::move(o), 0.0f, 0.0f);
    if (up) {
      const float e = integral ? 0.0f : 0.04f * s;
      // The upper limit's baseline sits 0.35 s below the operator's top, raised by the limit's own
      // depth but by no more than 0.1 s.
      const float y = -(oh - 0.35f * s + min_num(up->depth, 0.1f * s));
      place_layout(out, std::move(*up), ow + e, y);
    }
    if (lo) {
      // The lower limit of an integral is tucked 0.18 s back towards the sign. The total width
      // still counts it as if it were not.
      const float f = integral ? 0.18f * s : 0.0f;
      const float y = od - 0.1f * s + 0.5f * lo->height;
      place_layout(out, std::move(*lo), ow - f, y);
    }
    out.width = ow + extra + 0.12f * s;
  }
  out.single_italic = false;
  return out;
}

// Draws the accent into the body's own box, so the width stays that of the body even when the
// accent is wider. An unrecognised name gets the wave.
FormulaLayout layout_accent(const FormulaContext& ctx, std::string_view name, const qv::Json& body,
                            const FormulaStyle& style) {
  const float s = style.size;
  FormulaLayout b = layout_formula(ctx, body, style);
  const float o = b.height + 0.1f * s;
  const float t = max_num(0.05f * s, 1.0f);
  const float u = 0.08f * s;
  // v is the accent's centre, moved right over a lone italic letter, and h is half its width. At
  // size 10, h is 18 for a body 40 wide, 1.8 for one 2 wide and 20 for one 100 wide.
  const float v = 0.5f * b.width + (b.single_italic ? u : 0.0f);
  const float h = min_num(max_num(0.45f * b.width, 0.18f * s), 2.0f * s);
  auto& sh = b.shapes;
  if (name == "hat") {
    add_shape(sh, PolylineShape{{ImVec2(v - h, -o), ImVec2(v, -o - 0.16f * s), ImVec2(v + h, -o)}, t});
  } else if (name == "bar") {
    add_shape(sh, RectShape{ImVec2(v - h, -o - t), ImVec2(v + h, -o)});
  } else if (name == "vec") {
    add_shape(sh, PolylineShape{{ImVec2(v - h, -o - u), ImVec2(v + h, -o - u)}, t});
    add_shape(sh, PolylineShape{
        {ImVec2(v + h - 0.12f * s, -o - 2.0f * u), ImVec2(v + h, -o - u), ImVec2(v + h - 0.12f * s, -o)}, t});
  } else if (name == "dot") {
    add_shape(sh, DotShape{ImVec2(v, -o - 0.06f * s), 0.055f * s});
  } else if (name == "ddot") {
    add_shape(sh, DotShape{ImVec2(v - 0.12f * s, -o - 0.06f * s), 0.055f * s});
    add_shape(sh, DotShape{ImVec2(v + 0.12f * s, -o - 0.06f * s), 0.055f * s});
  } else if (name == "ring") {
    add_shape(sh, RingShape{ImVec2(v, -o - 0.09f * s), u, 0.8f * t});
  } else {
    PolylineShape wave{{}, t};
    wave.points.reserve(13);
    // Thirteen points cover one full sine period. The wave rises first, because a positive sine is
    // subtracted from y.
    for (int i = 0; i <= 12; ++i) {
      const float x = v - h + 2.0f * h * static_cast<float>(i) / 12.0f;
      const float y = -o - u - 0.06f * s * static_cast<float>(std::sin(std::numbers::pi * i / 6.0));
      wave.points.emplace_back(x, y);
    }
    add_shape(sh, std::move(wave));
  }
  // The same room is reserved for each accent: at size 10 a body 5.4 high becomes 8.6 high.
  b.height = max_num(b.height, o + 0.22f * s);
  b.single_italic = false;
  return b;
}

// Puts delimiters around a body that is already laid out. Up to a total height of 1.15 s they are
// plain characters; beyond that they are drawn as strokes fitted to the body.
FormulaLayout layout_delimiters(const FontFamilies* fonts, Rgba colour, std::string_view open,
                                std::string_view close, FormulaLayout&& body, float size) {
  const float s = size;
  const bool stretch = body.height + body.depth > 1.15f * s;
  // A stretched delimiter covers at least the extent of an ordinary bracket, plus 0.08 s at both
  // ends. At size 10 a body of height 12 and depth 6 gives 12.8 and 6.8.
  const float hh = max_num(body.height, 0.74f * s) + 0.08f * s;
  const float dd = max_num(body.depth, 0.22f * s) + 0.08f * s;
  auto side = [&](std::string_view text) {
    // An empty side is allowed and leaves a thin space instead of a shape.
    if (text.empty()) return blank(0.05f * s);
    if (!stretch) return layout_text_run(fonts, text, kMathFamily, s, colour);
    return stretched_delimiter(fonts, colour, text, hh, dd, s);
  };
  FormulaLayout l = side(open), r = side(close);
  const float g = stretch ? 0.1f * s : 0.04f * s;
  const float lw = l.width, bw = body.width, rw = r.width;
  FormulaLayout out;
  place_layout(out, std::move(l), 0.0f, 0.0f);
  place_layout(out, std::move(body), lw + g, 0.0f);
  place_layout(out, std::move(r), lw + g + bw + g, 0.0f);
  out.width = lw + 2.0f * g + bw + rw;
  out.single_italic = false;
  return out;
}

// Samples half a sine wave from top to bottom at 17 points. The opening form runs from 0.7 of the
// width at the ends to 0.25 in the middle; the closing form mirrors it, from 0.3 to 0.75.
std::vector<ImVec2> paren_points(float top, float bottom, float width, bool closing) {
  std::vector<ImVec2> pts;
  pts.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f;
    const float sn = static_cast<float>(std::sin(std::numbers::pi * static_cast<double>(t)));
    const float x = closing ? 0.3f * width + 0.45f * width * sn : 0.7f * width - 0.45f * width * sn;
    pts.emplace_back(x, top + t * (bottom - top));
  }
  return pts;
}

FormulaLayout stretched_delimiter(const FontFamilies* fonts, Rgba colour, std::string_view text, float height,
                                  float depth, float size) {
  const float s = size, hh = height, dd = depth;
  const float w = 0.45f * s;
  const float stroke = max_num(0.075f * s, 1.3f);
  // The vertical middle of the stroke, where the angle brackets and braces have their point. With
  // height 12.8 and depth 6.8 it is at y -3.
  const float m = (dd - hh) / 2.0f;
  FormulaLayout out;
  out.width = w;
  out.height = hh;
  out.depth = dd;
  auto line = [&](std::initializer_list<ImVec2> pts) { add_shape(out.shapes, PolylineShape{pts, stroke}); };
  if (text == "(" || text == ")") {
    add_shape(out.shapes, PolylineShape{paren_points(-hh, dd, w, text == ")"), stroke});
  } else if (text == "[") {
    line({{0.8f * w, -hh}, {0.35f * w, -hh}, {0.35f * w, dd}, {0.8f * w, dd}});
  } else if (text == "]") {
    line({{0.2f * w, -hh}, {0.65f * w, -hh}, {0.65f * w, dd}, {0.2f * w, dd}});
  } else if (text == "⌈") {
    line({{0.8f * w, -hh}, {0.35f * w, -hh}, {0.35f * w, dd}});
  } else if (text == "⌊") {
    line({{0.35f * w, -hh}, {0.35f * w, dd}, {0.8f * w, dd}});
  } else if (text == "⌉") {
    line({{0.2f * w, -hh}, {0.65f * w, -hh}, {0.65f * w, dd}});
  } else if (text == "⌋") {
    line({{0.65f * w, -hh}, {0.65f * w, dd}, {0.2f * w, dd}});
  } else if (text == "|") {
    line({{0.5f * w, -hh}, {0.5f * w, dd}});
  } else if (text == "‖") {
    line({{0.35f * w, -hh}, {0.35f * w, dd}});
    line({{0.65f * w, -hh}, {0.65f * w, dd}});
  } else if (text == "⟨") {
    line({{0.8f * w, -hh}, {0.25f * w, m}, {0.8f * w, dd}});
  } else if (text == "⟩") {
    line({{0.2f * w, -hh}, {0.75f * w, m}, {0.2f * w, dd}});
  } else if (text == "{" || text == "}") {
    auto smooth = [](float x) { return x * x * (3.0f - 2.0f * x); };
    PolylineShape brace{{}, stroke};
    brace.points.reserve(49);
    for (int i = 0; i <= 48; ++i) {
      const float y = -hh + (static_cast<float>(i) / 48.0f) * (hh + dd);
      // r is the distance from the middle, 0 there and 1 at both ends; the clamp absorbs rounding
      // at the last points.
      const float r = min_num(std::fabs(y - m) / (0.5f * (hh + dd)), 1.0f);
      float p = 0.45f;
      // The brace is straight at 0.45 of the width, bends out to 0.82 at the ends and comes to a
      // point at 0.08 in the middle. smooth has zero slope at 0 and 1, so the bends join the
      // straight part without a kink. "}" uses the mirrored values.
      if (r > 0.82f) p = 0.45f + 0.37f * smooth((r - 0.82f) / 0.18f);
      else if (r < 0.18f) p = 0.45f - 0.37f * smooth((0.18f - r) / 0.18f);
      brace.points.emplace_back(text == "{" ? p * w : (1.0f - p) * w, y);
    }
    add_shape(out.shapes, std::move(brace));
  } else {
    // An unlisted delimiter is not stretched: it comes back as normal-size text with the measures
    // of that text, not the requested height and depth.
    return layout_text_run(fonts, text, kMathFamily, s, colour);
  }
  return out;
}

// Works in two passes, since a cell can be placed only once the widest cell of its column and the
// tallest of its row are known. A row that is not an array stays as an empty row.
FormulaLayout layout_matrix(const FormulaContext& ctx, const qv::Json& rows, std::string_view open,
                            std::string_view close, std::string_view column_mode, float size, float base) {
  const float s = size;
  const FormulaStyle cell_style{s, base, false};
  std::vector<std::vector<FormulaLayout>> cells;
  if (rows.is_array()) {
    cells.reserve(rows.items().size());
    for (const auto& row : rows.items()) {
      std::vector<FormulaLayout> laid;
      if (row.is_array()) {
        laid.reserve(row.items().size());
        for (const auto& cell : row.items()) laid.push_back(layout_formula(ctx, cell, cell_style));
      }
      cells.push_back(std::move(laid));
    }
  }
  // The longest row sets the number of columns; shorter rows simply have no cells at the end.
  size_t columns = 0;
  for (const auto& row : cells) columns = std::max(columns, row.size());
  std::vector<float> heights, depths, widths(columns, 0.0f);
  for (const auto& row : cells) {
    // These minimums give even an empty row a height of 0.9 s.
    float h = 0.7f * s, d = 0.2f * s;
    for (size_t j = 0; j < row.size(); ++j) {
      h = max_num(h, row[j].height);
      d = max_num(d, row[j].depth);
      widths[j] = max_num(widths[j], row[j].width);
    }
    heights.push_back(h);
    depths.push_back(d);
  }
  float total = 0.0f;
  for (size_t i = 0; i < cells.size(); ++i) total += heights[i] + depths[i];
  // The test is needed because size() - 1 would wrap round for an unsigned zero.
  if (!cells.empty()) total += 0.28f * s * static_cast<float>(cells.size() - 1);
  // Centres the table 0.3 s above the baseline. Two minimum rows at size 10 make a total of 20.8,
  // so the table reaches 13.4 up and 7.4 down.
  const float a = 0.5f * total + 0.3f * s;

  // Gap after column j and alignment (0 left, 0.5 centre, 1 right).
  const bool left = column_mode == "l", right_left = column_mode == "rl";
  auto gap_after = [&](size_t j) -> float {
    // No gap follows the last column, so the table ends at that column's edge.
    if (j + 1 >= columns) return 0.0f;
    if (left) return s;
    if (right_left) return j % 2 == 0 ? s : 0.0f;
    return 0.8f * s;
  };
  auto align = [&](size_t j) -> float {
    if (left) return 0.0f;
    if (right_left) return j % 2 == 0 ? 1.0f : 0.0f;
    return 0.5f;
  };
  std::vector<float> column_x(columns, 0.0f);
  float table_width = 0.0f;
  for (size_t j = 0; j < columns; ++j) {
    column_x[j] = table_width;
    table_width += widths[j] + gap_after(j);
  }

  FormulaLayout table;
  float y_top = -a;
  for (size_t i = 0; i < cells.size(); ++i) {
    const float baseline = y_top + heights[i];
    for (size_t j = 0; j < cells[i].size(); ++j) {
      FormulaLayout& c = cells[i][j];
      // The alignment factor shares out the free width: a cell 10 wide in a column 30 wide moves
      // by 0, 10 or 20.
      const float x = column_x[j] + align(j) * (widths[j] - c.width);
      place_layout(table, std::move(c), x, baseline);
    }
    y_top += heights[i] + depths[i] + 0.28f * s;
  }
  table.width = table_width;
  table.height = max_num(table.height, a);
  table.depth = max_num(table.depth, total - a);
  if (open.empty() && close.empty()) return table;

  // Delimiters of a matrix are stretched whatever its height, unlike those in layout_delimiters.
  // With one side empty, its 0.18 s padding remains but nothing is drawn there.
  const float dh = table.height + 0.06f * s, dd = table.depth + 0.06f * s;
  FormulaLayout out;
  float x = 0.0f;
  if (!open.empty()) {
    FormulaLayout l = stretched_delimiter(ctx.fonts, ctx.math_colour, open, dh, dd, s);
    const float w = l.width;
    place_layout(out, std::move(l), 0.0f, 0.0f);
    x += w;
  }
  x += 0.18f * s;
  const float tw = table.width;
  place_layout(out, std::move(table), x, 0.0f);
  x += tw + 0.18f * s;
  if (!close.empty()) {
    FormulaLayout r = stretched_delimiter(ctx.fonts, ctx.math_colour, close, dh, dd, s);
    const float w = r.width;
    place_layout(out, std::move(r), x, 0.0f);
    x += w;
  }
  out.width = x;
  return out;
}

}  // namespace desktop
