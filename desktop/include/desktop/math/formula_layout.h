#pragma once
// The formula typesetter: a small box model. Every node of a checked formula
// tree becomes a FormulaLayout with a width, a height above the baseline and
// a depth below it, built bottom-up by placing children at offsets. Text
// comes from the GUI fonts; rules, radical signs, stretched delimiters and
// accents are rectangles, polylines and circles.
//
// Coordinates are in points relative to the layout's origin, the left end of
// its baseline, y growing downwards. `s` in comments is the size in force.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <imgui.h>

#include "desktop/app/theme.h"
#include "qv_engine/json/json.h"

namespace desktop {

struct FormulaStyle {
  float size = 0.0f;  // em size of the text in force
  float base = 0.0f;  // the size at the top of the tree, handed down unchanged
  bool display = false;
};

// max(0.71 size, 0.5 base)
float script_size(const FormulaStyle& style);

struct FormulaContext {
  const FontFamilies* fonts = nullptr;
  Rgba math_colour;
  Rgba prose_colour;
};

// A laid-out text run; painted with its top-left corner at `pos`.
struct TextShape {
  ImFont* font = nullptr;
  float draw_size = 0.0f;  // Dear ImGui size (line height) to draw at
  std::string text;
  Rgba colour;
  ImVec2 pos;
};
struct RectShape {
  ImVec2 min, max;
};
struct PolylineShape {
  std::vector<ImVec2> points;
  float width = 0.0f;
};
struct DotShape {
  ImVec2 centre;
  float radius = 0.0f;
};
struct RingShape {
  ImVec2 centre;
  float radius = 0.0f;
  float width = 0.0f;
};
using FormulaShape = std::variant<TextShape, RectShape, PolylineShape, DotShape, RingShape>;

struct FormulaLayout {
  std::vector<FormulaShape> shapes;  // in drawing order
  float width = 0.0f;
  float height = 0.0f;  // above the baseline
  float depth = 0.0f;   // below the baseline
  bool single_italic = false;  // an "i" node of exactly one character
};

// maxNum / minNum: a NaN operand is ignored.
float max_num(float a, float b);
float min_num(float a, float b);

// Lays out one node; a value that is not a node, or has an unknown head,
// gives an empty box.
FormulaLayout layout_formula(const FormulaContext& ctx, const qv::Json& node, const FormulaStyle& style);

// Moves the child's shapes by (dx, dy) into the parent and grows the
// parent's height and depth to cover the child; the width is left alone.
void place_layout(FormulaLayout& parent, FormulaLayout&& child, float dx, float dy);

// One text run in a family ("prose" is the proportional family) at an em
// size; height and depth are estimates by character class.
FormulaLayout layout_text_run(const FontFamilies* fonts, std::string_view text, std::string_view family,
                              float size, Rgba colour);

FormulaLayout layout_row(const FormulaContext& ctx, std::span<const qv::Json> children, const FormulaStyle& style);
// `rule` false leaves the fraction rule out.
FormulaLayout layout_fraction(const FormulaContext& ctx, const qv::Json& numerator, const qv::Json& denominator,
                              bool rule, const FormulaStyle& style);
FormulaLayout layout_root(const FormulaContext& ctx, const qv::Json& radicand, const qv::Json* index,
                          const FormulaStyle& style);
// An empty box `em` x size wide (em is the node's number; 0 when not finite).
FormulaLayout layout_space(const qv::Json* em, const FormulaStyle& style);

FormulaLayout layout_scripts(const FormulaContext& ctx, const qv::Json& base, const qv::Json* subscript,
                             const qv::Json* superscript, const FormulaStyle& style);
FormulaLayout layout_big_operator(const FormulaContext& ctx, std::string_view op, const qv::Json* lower,
                                  const qv::Json* upper, const FormulaStyle& style);
FormulaLayout layout_accent(const FormulaContext& ctx, std::string_view name, const qv::Json& body,
                            const FormulaStyle& style);
FormulaLayout layout_delimiters(const FontFamilies* fonts, Rgba colour, std::string_view open,
                                std::string_view close, FormulaLayout&& body, float size);
FormulaLayout stretched_delimiter(const FontFamilies* fonts, Rgba colour, std::string_view text, float height,
                                  float depth, float size);
// The 17 points of a parenthesis from y = top to y = bottom in a box of the
// given width.
std::vector<ImVec2> paren_points(float top, float bottom, float width, bool closing);
FormulaLayout layout_matrix(const FormulaContext& ctx, const qv::Json& rows, std::string_view open,
                            std::string_view close, std::string_view column_mode, float size, float base);
// The row node ["g", items].
qv::Json json_row_node(std::vector<qv::Json> items);

}  // namespace desktop
