// Dispatch, boxes, text runs, rows, spaces, fractions and roots.
#include "desktop/math/formula_layout.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>

#include "desktop/math/formula_tree.h"
#include "formula_internal.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

// fmax returns the other operand when one is NaN, so a NaN measure is dropped here instead of
// spreading through the boxes. min_num does the same through fmin.
float max_num(float a, float b) { return std::fmax(a, b); }
float min_num(float a, float b) { return std::fmin(a, b); }

// Scripts shrink to 0.71 of the surrounding size but not below half the base size. With base 20
// the nested sizes run 20, 14.2, 10.08 and then stay at 10.
float script_size(const FormulaStyle& style) { return max_num(0.71f * style.size, 0.5f * style.base); }

namespace formula_detail {

// Element 0 is the head, so arguments count from 1. The view points into the node's own string and
// is valid only while the node lives. The kind of the node is not tested, so callers pass arrays.
std::string_view text_arg(const qv::Json& node, size_t i) {
  const auto& a = node.items();
  if (i < a.size() && a[i].is_string()) return a[i].as_string();
  return {};
}

const qv::Json* arg(const qv::Json& node, size_t i) {
  const auto& a = node.items();
  return i < a.size() ? &a[i] : nullptr;
}

[[gnu::noinline]] void add_shape(std::vector<FormulaShape>& shapes, FormulaShape&& shape) {
  shapes.push_back(std::move(shape));
}

}  // namespace formula_detail

using namespace formula_detail;

namespace {

bool contains_char(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

constexpr std::u32string_view kAscenderChars = U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂";
constexpr std::u32string_view kDescenderChars = U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋";
// layout_row looks up one-character texts only. The minus is U+2212; an ASCII hyphen is not in the
// set and gets the wider gap of the other operators.
constexpr std::u32string_view kBinaryOperators = U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔";

// Nesting of layout_formula on this thread; deeper trees lay out empty.
thread_local int t_layout_depth = 0;

// The count goes up before too_deep is asked, so kFormulaMaxDepth nested calls are laid out and
// the next one is refused. The destructor lowers it on each return path of layout_formula.
struct DepthGuard {
  DepthGuard() { ++t_layout_depth; }
  ~DepthGuard() { --t_layout_depth; }
  bool too_deep() const { return t_layout_depth > kFormulaMaxDepth; }
};

bool is_word_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// An "r" node of two or more letters: a function name or unit word.
bool is_word_node(const qv::Json& node) {
  if (formula_head(node) != "r") return false;
  std::string_view t = text_arg(node, 1);
  // n counts decoded characters, not bytes, and one non-letter rejects the whole text: "sin"
  // passes, "x" is too short, "log2" fails.
  size_t n = 0;
  for (size_t i = 0; i < t.size(); ++n)
    if (!is_word_letter(utf8_next(t, i))) return false;
  return n >= 2;
}

// Heads after which (or before which) a word gets its 0.2 s space.
bool spaced_against_word(std::string_view head) {
  // "r" is missing on purpose of spacing: "sin(" stays tight and two adjacent words get no gap.
  // The empty marker matches nothing, so a word that opens a row is not indented.
  static constexpr std::string_view kHeads[] = {"^_", "^", "_", "a", "d", "f", "g", "i", "k", "n", "q"};
  for (auto h : kHeads)
    if (h == head) return true;
  return false;
}

// The fraction bar is drawn unless the flag is an integer zero. A missing or non-numeric flag
// keeps it, and so does "0.0", because from_chars stops at the point and p does not reach the end.
bool rule_flag(const qv::Json* flag) {
  if (flag == nullptr || !flag->is_number()) return true;
  const std::string_view t = flag->number_text();
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  bool is_zero = ec == std::errc() && p == t.data() + t.size() && v == 0;
  return !is_zero;
}

}  // namespace

// Moves the child's shapes into the parent and grows the parent's height and depth. y runs
// downwards from the baseline at 0, so a child of height 10 and depth 2 placed at dy -5 reaches
// height 15 and depth -3. Width and single_italic are left alone: the caller must set them.
void place_layout(FormulaLayout& parent, FormulaLayout&& child, float dx, float dy) {
  const ImVec2 d(dx, dy);
  auto move = [&](ImVec2& p) { p = ImVec2(p.x + d.x, p.y + d.y); };
  for (auto& shape : child.shapes) {
    std::visit(
        [&](auto& s) {
          using T = std::decay_t<decltype(s)>;
          // The last branch takes the shapes that have a centre. A new shape type without one
          // needs its own branch here or the visit does not compile.
          if constexpr (std::is_same_v<T, TextShape>) move(s.pos);
          else if constexpr (std::is_same_v<T, RectShape>) { move(s.min); move(s.max); }
          else if constexpr (std::is_same_v<T, PolylineShape>) { for (auto& p : s.points) move(p); }
          else move(s.centre);
        },
        shape);
    parent.shapes.push_back(std::move(shape));
  }
  parent.height = max_num(parent.height, child.height - dy);
  parent.depth = max_num(parent.depth, child.depth + dy);
}

// Height and depth are estimated from the characters, while the width comes from the font. Without
// a usable font the width stays 0, but the shape is still added.
FormulaLayout layout_text_run(const FontFamilies* fonts, std::string_view text, std::string_view family,
                              float size, Rgba colour) {
  FormulaLayout out;
  const float z = size;
  bool tall = false, deep = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c = utf8_next(text, i);
    if (!tall && ((c >= '0' && c <= '9') || contains_char(kAscenderChars, c) ||
                  u_isupper(static_cast<UChar32>(c))))
      tall = true;
    if (!deep && contains_char(kDescenderChars, c)) deep = true;
  }
  // At size 10, "x" measures 5.4 up and 0.2 down, and "(" measures 7.4 and 2.2 because it is in
  // both character sets.
  out.height = (tall ? 0.74f : 0.54f) * z;
  out.depth = (deep ? 0.22f : 0.02f) * z;

  TextShape shape;
  shape.text.assign(text);
  for (char& ch : shape.text)  // one line: a line break would start a second one
    if (ch == '\n' || ch == '\r') ch = ' ';
  shape.colour = colour;
  float ascent = 0.93f * z;
  if (fonts != nullptr) {
    FontPick pick = fonts->pick(family, size, shape.text);
    shape.font = pick.font;
    shape.draw_size = pick.draw_size;
    // FontSize is a divisor below, so a font without a positive size keeps the default ascent and
    // zero width.
    if (pick.font != nullptr && pick.font->FontSize > 0.0f) {
      const char* b = shape.text.data();
      out.width = pick.font->CalcTextSizeA(pick.draw_size, FLT_MAX, 0.0f, b, b + shape.text.size()).x;
      // The toolkit puts a run's baseline at its rounded ascent below the top.
      if (!shape.text.empty()) ascent = std::round(pick.font->Ascent) * pick.draw_size / pick.font->FontSize;
    }
  }
  // The position is the top left corner of the text, so it is raised by the ascent to put the
  // baseline at y 0.
  shape.pos = ImVec2(0.0f, -ascent);
  add_shape(out.shapes, std::move(shape));
  return out;
}

// A missing, non-numeric or non-finite amount counts as 0. A negative one is kept and pulls the
// next item of the row back to the left.
FormulaLayout layout_space(const qv::Json* em, const FormulaStyle& style) {
  FormulaLayout out;
  float e = 0.0f;
  if (em != nullptr && em->is_number()) {
    auto d = qv::parse_float_text(em->number_text());
    if (d && std::isfinite(*d)) e = static_cast<float>(*d);
  }
  out.width = e * style.size;
  return out;
}

// Walks the children with x as the pen position and marker as the memory of the previous item,
// which together decide the gaps. Children that are not nodes are skipped and leave both
// unchanged.
FormulaLayout layout_row(const FormulaContext& ctx, std::span<const qv::Json> children, const FormulaStyle& style) {
  FormulaLayout out;
  const float s = style.size;
  // The 0.99 tolerates rounding in a size meant to equal the base. Rows in smaller, non-display
  // styles get 60 percent of the operator gaps.
  const bool display_spacing = (s >= 0.99f * style.base) || style.display;
  std::string_view marker;  // the previous item: "", "open", "close", "o" or a head
  float x = 0.0f;
  for (size_t k = 0; k < children.size(); ++k) {
    const qv::Json& child = children[k];
    if (!is_formula_node(child)) continue;
    const std::string& head = formula_head(child);
    if (head == "o") {
      std::string_view t = text_arg(child, 1);
      // A binary operator here is a sign, as in "−x", and gets no gap. Between operands at size 10
      // it gets 2.2 on both sides. Operators outside the set, such as "=", keep 2.8 even in this
      // position.
      const bool prefix = marker.empty() || marker == "open" || marker == "o" || marker == "p" || marker == "s";
      float g = 0.28f * s;
      if (utf8_length(t) == 1) {
        size_t i = 0;
        if (contains_char(kBinaryOperators, utf8_next(t, i))) g = prefix ? 0.0f : 0.22f * s;
      }
      if (!display_spacing) g *= 0.6f;
      x += g;
      FormulaLayout op = layout_text_run(ctx.fonts, t, kMathFamily, s, ctx.math_colour);
      const float w = op.width;
      place_layout(out, std::move(op), x, 0.0f);
      x += w + g;
      marker = "o";
      continue;
    }
    const bool word = is_word_node(child);
    // Space before a word, as in "2 sin". The matching space after a word is added below by
    // looking at the next child, since the marker of a word is "r" and would not trigger it.
    if (word && (marker == "close" || spaced_against_word(marker))) x += 0.2f * s;
    FormulaLayout box = layout_formula(ctx, child, style);
    const float w = box.width;
    place_layout(out, std::move(box), x, 0.0f);
    x += w;
    if (head == "p") x += 0.17f * s;
    if (word && k + 1 < children.size() && spaced_against_word(formula_head(children[k + 1]))) x += 0.2f * s;
    if (head == "r") {
      std::string_view t = text_arg(child, 1);
      // Only these brackets open or close. A bar counts as an ordinary "r", since its text does
      // not tell which side it is on.
      marker = (t == "(" || t == "[" || t == "{") ? "open" : (t == ")" || t == "]" || t == "}") ? "close" : "r";
    } else {
      marker = head;
    }
  }
  out.width = x;
  out.single_italic = false;
  return out;
}

FormulaLayout layout_fraction(const FormulaContext& ctx, const qv::Json& numerator, const qv::Json& denominator,
                              bool rule, const FormulaStyle& style) {
  const float s = style.size;
  // In display style the parts keep the full size but lose the display flag, so a fraction nested
  // inside them drops to script size.
  const FormulaStyle part{style.display ? s : script_size(style), style.base, false};
  FormulaLayout n = layout_formula(ctx, numerator, part);
  FormulaLayout d = layout_formula(ctx, denominator, part);
  const float h = 0.12f * s;
  const float w = 2.0f * h + max_num(n.width, d.width);
  // The bar is centred m above the baseline, r is half its thickness and q the clear space on
  // either side. In display style at size 20 they are 6, 0.55 and 3.2, so the numerator ends 9.75
  // above the baseline and the denominator starts 2.25 above it.
  const float m = 0.3f * s;
  const float r = 0.5f * max_num(0.055f * s, 1.0f);
  const float q = style.display ? 0.16f * s : 0.1f * s;
  FormulaLayout out;
  const float nx = (w - n.width) / 2.0f, ny = -(m + r + q + n.depth);
  const float dx = (w - d.width) / 2.0f, dy = -m + r + q + d.height;
  place_layout(out, std::move(n), nx, ny);
  place_layout(out, std::move(d), dx, dy);
  // Without the bar the parts keep the same distance, as r and q are already in their positions.
  if (rule) add_shape(out.shapes, RectShape{ImVec2(0.5f * h, -m - r), ImVec2(w - 0.5f * h, -m + r)});
  out.width = w;
  return out;
}

FormulaLayout layout_root(const FormulaContext& ctx, const qv::Json& radicand, const qv::Json* index,
                          const FormulaStyle& style) {
  const float s = style.size;
  FormulaLayout b = layout_formula(ctx, radicand, style);
  // e is the width of the root sign, g the height of its overline and f the depth of its foot. The
  // last two follow the radicand, so the sign grows with it.
  const float e = 0.62f * s;
  const float g = b.height + 0.16f * s;
  const float f = b.depth + 0.04f * s;
  FormulaLayout out;
  float j = 0.0f;
  if (index != nullptr) {
    // The index is reduced twice like a script of a script, again not below half the base: 20
    // gives 14.2 and then 10.08.
    const float isize = max_num(0.71f * max_num(0.71f * s, 0.5f * style.base), 0.5f * style.base);
    FormulaLayout i = layout_formula(ctx, *index, FormulaStyle{isize, style.base, false});
    // The index may overlap the first 35 percent of the sign, and only the excess pushes the sign
    // right. At size 10 the overlap is 2.17, so an index 5 wide gives j 2.83 and one 2 wide gives
    // 0.
    j = max_num(i.width - 0.35f * e, 0.0f);
    const float iy = -(0.1f * s + 0.15f * g + i.depth);
    place_layout(out, std::move(i), 0.0f, iy);
  }
  const float stroke = max_num(0.06f * s, 1.0f);
  const float bw = b.width;
  // One stroke: a short rise, down to the foot, up to the overline, then along it to 0.05 s beyond
  // the radicand.
  add_shape(out.shapes, PolylineShape{{ImVec2(j, -0.3f * g), ImVec2(j + 0.18f * e, -0.4f * g),
                                      ImVec2(j + 0.48f * e, f), ImVec2(j + e, -g),
                                      ImVec2(j + e + bw + 0.1f * s, -g)},
                                     stroke});
  place_layout(out, std::move(b), j + e + 0.05f * s, 0.0f);
  out.width = j + e + bw + 0.16f * s;
  // add_shape does not touch the measures, so the extent of the sign has to be entered by hand.
  out.height = max_num(out.height, g + stroke);
  out.depth = max_num(out.depth, f);
  return out;
}

// Picks the layout by the node's head. Malformed or unknown nodes become empty boxes rather than
// errors; check_formula_tree is what reports them. The tests on n must stay ahead of each
// dereferenced arg(), which is nullptr past the end.
FormulaLayout layout_formula(const FormulaContext& ctx, const qv::Json& node, const FormulaStyle& style) {
  DepthGuard guard;
  if (guard.too_deep() || !is_formula_node(node)) return {};
  const std::string& head = node.items()[0].as_string();
  const size_t n = node.items().size() - 1;
  const float s = style.size;
  if (head.size() == 1) {
    switch (head[0]) {
      case 'n': case 'o': case 'p': case 'r':
        return layout_text_run(ctx.fonts, text_arg(node, 1), kMathFamily, s, ctx.math_colour);
      case 'i': {
        std::string_view t = text_arg(node, 1);
        FormulaLayout out = layout_text_run(ctx.fonts, t, kMathItalicFamily, s, ctx.math_colour);
        // layout_scripts and layout_accent read this flag to allow for the slant of a lone italic
        // letter.
        out.single_italic = utf8_length(t) == 1;
        return out;
      }
      case 'k':
        return layout_text_run(ctx.fonts, text_arg(node, 1), kMathBoldFamily, s, ctx.math_colour);
      case 't':
        return layout_text_run(ctx.fonts, text_arg(node, 1), "prose", 0.94f * s, ctx.prose_colour);
      case 's':
        return layout_space(arg(node, 1), style);
      case 'g': {
        const qv::Json* list = arg(node, 1);
        if (list == nullptr || !list->is_array()) return {};
        return layout_row(ctx, list->items(), style);
      }
      case 'f':
        if (n < 2) return {};
        return layout_fraction(ctx, *arg(node, 1), *arg(node, 2), rule_flag(arg(node, 3)), style);
      case 'q':
        if (n < 1) return {};
        return layout_root(ctx, *arg(node, 1), arg(node, 2), style);
      case '_':
        if (n < 2) return {};
        return layout_scripts(ctx, *arg(node, 1), arg(node, 2), nullptr, style);
      case '^':
        if (n < 2) return {};
        return layout_scripts(ctx, *arg(node, 1), nullptr, arg(node, 2), style);
      case 'L': {
        // A JSON null stands for an absent limit and is turned into nullptr, as
        // layout_big_operator tests pointers only.
        const qv::Json* lower = arg(node, 2);
        const qv::Json* upper = arg(node, 3);
        return layout_big_operator(ctx, text_arg(node, 1), lower != nullptr && !lower->is_null() ? lower : nullptr,
                                   upper != nullptr && !upper->is_null() ? upper : nullptr, style);
      }
      case 'a':
        if (n < 2) return {};
        return layout_accent(ctx, text_arg(node, 1), *arg(node, 2), style);
      case 'd': {
        if (n < 3) return {};
        FormulaLayout body = layout_formula(ctx, *arg(node, 3), style);
        return layout_delimiters(ctx.fonts, ctx.math_colour, text_arg(node, 1), text_arg(node, 2), std::move(body), s);
      }
      case 'm': {
        if (n < 1) return {};
        const qv::Json* mode = arg(node, 4);
        // Columns are centred when the mode is absent or not a text. The display flag is not
        // passed on, so cells are laid out in non-display style.
        std::string_view m = mode != nullptr && mode->is_string() ? std::string_view(mode->as_string()) : "c";
        return layout_matrix(ctx, *arg(node, 1), text_arg(node, 2), text_arg(node, 3), m, s, style.base);
      }
      default:
        return {};
    }
  }
  if (head == "^_") {
    if (n < 3) return {};
    return layout_scripts(ctx, *arg(node, 1), arg(node, 2), arg(node, 3), style);
  }
  return {};
}

qv::Json json_row_node(std::vector<qv::Json> items) {
  return qv::Json::array({qv::Json::string("g"), qv::Json::array(std::move(items))});
}

}  // namespace desktop
