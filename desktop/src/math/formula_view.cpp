/*
 * Typesets formula trees and draws them through Dear ImGui, as equations that may break over
 * several lines or as bulleted one-line conditions. A tree becomes a FormulaLayout, which is
 * broken or shrunk towards the available width; a rectangle of its size is then reserved in the
 * window's flow, and the shapes are painted relative to a baseline inside it. An equation whose
 * tree is null or refused by the tree check falls back to wrapped text runs, and a condition
 * without a formula falls back to plain text. The show functions need a current ImGui window,
 * since they read its cursor and available width.
 */
#include "desktop/math/formula_view.h"

#include <cfloat>
#include <cmath>

#include <imgui_internal.h>

#include "desktop/math/formula_tree.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

// Far beyond any screen, well inside the integer range the toolkit rounds
// coordinates into.
constexpr float kMaxCoordinate = 1.0e6f;
// Cap for font sizes, stroke widths and radii, a hundred times tighter than the one for positions.
constexpr float kMaxExtent = 1.0e4f;

bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
bool usable(ImVec2 p) { return usable(p.x) && usable(p.y); }
// Zero is refused as well as negatives, so a shape without any size is skipped rather than handed
// to the draw list.
bool usable_extent(float v) { return std::isfinite(v) && v > 0.0f && v <= kMaxExtent; }

// A finite length clamped to [0, kMaxCoordinate]; NaN and infinities give 0.
float sane_length(float v) {
  // Has to come before the clamp: fmin returns its other argument when one is NaN, which would
  // turn a NaN length into kMaxCoordinate.
  if (!std::isfinite(v) || v < 0.0f) return 0.0f;
  return std::fmin(v, kMaxCoordinate);
}

ImVec2 add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

bool is_wide_space(const qv::Json& child) {
  if (formula_head(child) != "s" || child.items().size() < 2 || !child.items()[1].is_number()) return false;
  auto v = qv::parse_float_text(child.items()[1].number_text());
  return v && *v >= 0.99;
}

// Stands in for the wide space that equation_pieces drops when two pieces share a line. A dropped
// space of 2.0 therefore comes back as 1.0, the width break_equation_lines counts for it.
qv::Json one_em_space() { return qv::Json::array({qv::Json::string("s"), qv::Json::number("1.0")}); }

// Reserves a rectangle in the window's flow; gives its corners and whether
// any of it is visible.
struct Reserved {
  ImVec2 min, max;
  bool visible = false;
};
Reserved reserve(float width, float height) {
  // Dummy both advances the cursor and becomes the last item, so the three queries below must
  // follow it with no other item in between.
  ImGui::Dummy(ImVec2(sane_length(width), sane_length(height)));
  return Reserved{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemVisible()};
}

void paint_reserved(const Reserved& r, float baseline_offset, const FormulaLayout& layout, Rgba colour) {
  if (!r.visible || !usable(baseline_offset)) return;
  // Two pixels of slack on each side keep strokes and glyph edges that overhang the layout box
  // from being cut.
  const ImVec2 clip_min(r.min.x - 2.0f, r.min.y - 2.0f), clip_max(r.max.x + 2.0f, r.max.y + 2.0f);
  paint_formula(ImGui::GetWindowDrawList(), clip_min, clip_max, ImVec2(r.min.x, r.min.y + baseline_offset),
                layout.shapes, colour);
}

// The equation's text form: runs at 20 (superscripts and subscripts at
// 13.2, raised to the top or lowered to the bottom of the line), wrapped at
// the available width, in the proportional face.
void show_equation_runs(std::span<const EquationRun> runs, Rgba colour) {
  const FontFamilies* fonts = font_families(ImGui::GetCurrentContext());
  if (fonts == nullptr) return;
  constexpr float kRunSize = 20.0f, kScriptSize = 13.2f;
  // At least one pixel, so a column with no room left still wraps, one word to a line.
  const float avail = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
  const FontPick line_font = fonts->pick(kProportional, kRunSize);
  const float line_h = line_font.draw_size;
  // One placed word. The text is a view into the caller's runs, and x and y are offsets from the
  // top left corner of the whole block.
  struct Piece {
    FontPick pick;
    std::string_view text;
    float x, y, w;
  };
  // Words are placed first and drawn later, because the height to reserve is known only once the
  // last one has wrapped.
  std::vector<Piece> pieces;
  float x = 0.0f, top = 0.0f, width = 0.0f;
  for (const auto& [text, style] : runs) {
    const bool script = style == 1 || style == 2;
    const FontPick pick = fonts->pick(kProportional, script ? kScriptSize : kRunSize, text);
    if (pick.font == nullptr) continue;
    // With draw sizes of 20 and 13.2, style 1 gets 0, style 2 gets 6.8 so that its bottom meets
    // the line's bottom, and other runs are centred.
    const float dy = style == 1 ? 0.0f : style == 2 ? line_h - pick.draw_size : (line_h - pick.draw_size) / 2.0f;
    // Break the run into words, each keeping the blanks after it.
    std::string_view rest(text);
    while (!rest.empty()) {
      size_t end = rest.find(' ');
      // The piece ends where the next non-blank begins: for "a  b" the first search gives 1 and
      // this one 3, so the pieces are "a  " and "b". When only blanks follow, the search finds
      // nothing and the piece takes the whole rest.
      end = end == std::string_view::npos ? rest.size() : rest.find_first_not_of(' ', end);
      if (end == std::string_view::npos) end = rest.size();
      std::string_view word = rest.substr(0, end);
      rest.remove_prefix(end);
      const float w = pick.font->CalcTextSizeA(pick.draw_size, FLT_MAX, 0.0f, word.data(), word.data() + word.size()).x;
      // A word wider than the line stays where it is when the line is still empty, as wrapping
      // would gain nothing, and a piece made only of blanks never opens a new line. The width
      // tested includes the blanks after the word.
      if (x > 0.0f && x + w > avail && word.find_first_not_of(' ') != std::string_view::npos) {
        x = 0.0f;
        top += line_h;
      }
      pieces.push_back(Piece{pick, word, x, top + dy, w});
      x += w;
      width = std::fmax(width, x);
    }
  }
  // Read before reserving, which moves the cursor past the block.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // top is the offset of the last line, so one more line height completes the block; with no runs
  // a single empty line is still reserved.
  const Reserved r = reserve(std::fmin(width, avail), top + line_h);
  if (!r.visible) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const Piece& p : pieces)
    dl->AddText(p.pick.font, p.pick.draw_size, ImVec2(pos.x + p.x, pos.y + p.y), colour.to_imgui(), p.text.data(),
                p.text.data() + p.text.size());
}

// Widens the current window's content to the whole available width, so a
// box drawn around the view spans the column.
void take_full_width() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float right = window->DC.CursorPos.x + sane_length(ImGui::GetContentRegionAvail().x);
  // Only the recorded content extent grows: no item is submitted and the cursor stays put. The
  // maximum keeps an extent that is already wider.
  window->DC.CursorMaxPos.x = std::fmax(window->DC.CursorMaxPos.x, right);
}

}  // namespace

FormulaLayout typeset_formula(const FontFamilies* fonts, const qv::Json& node, float size, Rgba colour) {
  return layout_formula(FormulaContext{fonts, colour, colour}, node, FormulaStyle{size, size, true});
}

void paint_formula(ImDrawList* dl, ImVec2 clip_min, ImVec2 clip_max, ImVec2 origin,
                   const std::vector<FormulaShape>& shapes, Rgba colour) {
  // Every early return comes before the clip rectangle is pushed, and the loop only skips shapes,
  // so push and pop stay balanced.
  if (dl == nullptr || !usable(origin) || !usable(clip_min) || !usable(clip_max)) return;
  const ImU32 col = colour.to_imgui();
  dl->PushClipRect(clip_min, clip_max, true);
  for (const FormulaShape& shape : shapes) {
    if (const auto* t = std::get_if<TextShape>(&shape)) {
      const ImVec2 p = add(origin, t->pos);
      if (t->font == nullptr || !usable(p) || !usable_extent(t->draw_size)) continue;
      dl->AddText(t->font, t->draw_size, p, t->colour.to_imgui(), t->text.data(), t->text.data() + t->text.size());
    } else if (const auto* r = std::get_if<RectShape>(&shape)) {
      const ImVec2 a = add(origin, r->min), b = add(origin, r->max);
      if (!usable(a) || !usable(b)) continue;
      // The corners are sorted because a rectangle may be given from either end, while ImGui
      // expects the upper left one first.
      dl->AddRectFilled(ImVec2(std::fmin(a.x, b.x), std::fmin(a.y, b.y)), ImVec2(std::fmax(a.x, b.x), std::fmax(a.y, b.y)),
                        col);
    } else if (const auto* l = std::get_if<PolylineShape>(&shape)) {
      if (!usable_extent(l->width) || l->points.size() < 2) continue;
      // Borrows the draw list's own path buffer as scratch space, which saves an allocation per
      // polyline. It is emptied before and after use, since ImGui's path calls expect to start
      // from an empty path.
      ImVector<ImVec2>& path = dl->_Path;
      path.resize(0);
      bool ok = true;
      for (ImVec2 p : l->points) {
        p = add(origin, p);
        // One unusable point drops the whole polyline; leaving out just that point would join its
        // neighbours with a false segment.
        if (!usable(p)) {
          ok = false;
          break;
        }
        path.push_back(p);
      }
      if (ok) dl->AddPolyline(path.Data, path.Size, col, ImDrawFlags_None, l->width);
      path.resize(0);
    } else if (const auto* d = std::get_if<DotShape>(&shape)) {
      const ImVec2 c = add(origin, d->centre);
      if (!usable(c) || !usable_extent(d->radius)) continue;
      dl->AddCircleFilled(c, d->radius, col);
    } else if (const auto* g = std::get_if<RingShape>(&shape)) {
      const ImVec2 c = add(origin, g->centre);
      if (!usable(c) || !usable_extent(g->radius) || !usable_extent(g->width)) continue;
      // A segment count of 0 lets ImGui choose one from the radius.
      dl->AddCircle(c, g->radius, col, 0, g->width);
    }
  }
  dl->PopClipRect();
}

// Splits the list of a top-level "g" node at its wide spaces; a tree of another form comes back
// whole as the single piece. An empty list gives no pieces.
std::vector<qv::Json> equation_pieces(const qv::Json& tree) {
  std::vector<qv::Json> pieces;
  const qv::Json* list = formula_head(tree) == "g" && tree.items().size() >= 2 ? &tree.items()[1] : nullptr;
  if (list == nullptr || !list->is_array()) {
    pieces.push_back(tree);
    return pieces;
  }
  std::vector<qv::Json> current;
  for (const auto& child : list->items()) {
    // A wide space with nothing before it is kept as content, so a, wide, wide, b gives the pieces
    // [a] and [wide, b].
    if (is_wide_space(child) && !current.empty()) {
      pieces.push_back(json_row_node(std::move(current)));
      current.clear();
      continue;
    }
    current.push_back(child);
  }
  if (!current.empty()) pieces.push_back(json_row_node(std::move(current)));
  return pieces;
}

std::vector<EquationLine> break_equation_lines(const FontFamilies* fonts, const qv::Json& tree, float available,
                                               Rgba colour) {
  // The same 80 pixel floor is applied in show_equation, so the packing width and the reserved
  // width agree.
  const float a = max_num(available, 80.0f);
  std::vector<EquationLine> lines;
  FormulaLayout whole = typeset_formula(fonts, tree, kEquationSize, colour);
  if (whole.width <= a) {
    lines.push_back(EquationLine{std::move(whole), kEquationSize});
    return lines;
  }
  std::vector<std::vector<qv::Json>> packed;
  std::vector<qv::Json> line;
  float running = 0.0f;
  for (auto& piece : equation_pieces(tree)) {
    const float w = typeset_formula(fonts, piece, kEquationSize, colour).width;
    // Greedy packing: a further piece costs its own width plus one em for the space before it. An
    // empty line accepts a piece of whatever width, so no empty line is ever packed.
    if (!line.empty() && kEquationSize + running + w > a) {
      packed.push_back(std::move(line));
      line.clear();
      running = 0.0f;
    }
    if (!line.empty()) {
      line.push_back(one_em_space());
      running += kEquationSize;
    }
    line.push_back(std::move(piece));
    running += w;
  }
  if (!line.empty()) packed.push_back(std::move(line));
  for (auto& items : packed) {
    const qv::Json row = json_row_node(std::move(items));
    EquationLine out{typeset_formula(fonts, row, kEquationSize, colour), kEquationSize};
    // Measured again because the packed row is typeset as one formula, and a single piece may be
    // too wide by itself. A row of 1000 in 800 is set at 0.8 of the size; in 500 the factor stops
    // at 0.7, and what still sticks out is clipped when painted.
    if (out.layout.width > a) {
      out.size = max_num(a / out.layout.width, 0.7f) * kEquationSize;
      out.layout = typeset_formula(fonts, row, out.size, colour);
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

void show_equation(std::span<const EquationRun> eq_runs, const qv::Json* math, Rgba text_colour) {
  take_full_width();
  // The null tests must come first, as the check dereferences the pointer. A value returned by the
  // check means the tree is refused.
  if (math == nullptr || math->is_null() || check_formula_tree(*math).has_value()) {
    show_equation_runs(eq_runs, text_colour);
    return;
  }
  const float a = max_num(ImGui::GetContentRegionAvail().x, 80.0f);
  const FontFamilies* fonts = font_families(ImGui::GetCurrentContext());
  for (const EquationLine& line : break_equation_lines(fonts, *math, a, text_colour)) {
    const FormulaLayout& l = line.layout;
    // The four extra pixels are split by the baseline offset below, two above the layout and two
    // under it.
    const Reserved r = reserve(min_num(l.width, a), l.height + l.depth + 4.0f);
    paint_reserved(r, 2.0f + l.height, l, text_colour);
  }
}

// A condition is never broken over lines, only shrunk, and to no less than 75 percent. A width of
// 400 in 320 gives a factor of 0.8, while in 200 it stays at 0.75 and the end is clipped when
// painted.
FormulaLayout condition_layout(const FontFamilies* fonts, const qv::Json& formula, float available, Rgba colour) {
  const float a = max_num(available, 80.0f);
  const FormulaContext ctx{fonts, colour, colour};
  FormulaLayout l = layout_formula(ctx, formula, FormulaStyle{kConditionSize, kConditionSize, false});
  if (l.width > a) {
    const float size = max_num(kConditionSize * a / l.width, 0.75f * kConditionSize);
    l = layout_formula(ctx, formula, FormulaStyle{size, size, false});
  }
  return l;
}

void show_condition(const qv::Json* formula, const qv::Json& condition, Rgba text_colour, Rgba accent_colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, accent_colour.to_vec4());
  ImGui::TextUnformatted("•");
  ImGui::PopStyleColor();
  // Keeps the condition on the bullet's line and must precede the width query, so that the room
  // taken by the bullet is already subtracted.
  ImGui::SameLine();
  if (formula != nullptr) {
    const float a = max_num(ImGui::GetContentRegionAvail().x, 80.0f);
    const FormulaLayout l = condition_layout(font_families(ImGui::GetCurrentContext()), *formula, a, text_colour);
    const Reserved r = reserve(min_num(l.width, a), l.height + l.depth + 2.0f);
    paint_reserved(r, 1.0f + l.height, l, text_colour);
    return;
  }
  const std::string text = condition.is_string() ? condition.as_string() : compact_json_text(condition);
  ImGui::PushStyleColor(ImGuiCol_Text, text_colour.to_vec4());
  // A wrap position of 0 makes ImGui wrap at the right edge of the content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace desktop
