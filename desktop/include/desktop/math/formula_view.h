#pragma once
// Putting formulas on the page: typesetting a tree, painting its shapes on a
// draw list, the equation view (broken into lines and shrunk to fit, or the
// equation's text runs) and one condition line.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "desktop/app/theme.h"
#include "desktop/math/formula_layout.h"
#include "qv_engine/json/json.h"

namespace desktop {

inline constexpr float kEquationSize = 21.0f;
inline constexpr float kConditionSize = 15.5f;

// layout_formula at `size` (base the same, display on), both colours `colour`.
FormulaLayout typeset_formula(const FontFamilies* fonts, const qv::Json& node, float size, Rgba colour);

// Paints the shapes moved by `origin` (the left end of the baseline), clipped
// to [clip_min, clip_max] intersected with the draw list's current clip
// rectangle. Text keeps its own colour; rules, strokes and dots take
// `colour`. Shapes with coordinates that are not finite or lie absurdly far
// away are skipped, so no value reaches the toolkit that it cannot draw.
void paint_formula(ImDrawList* draw_list, ImVec2 clip_min, ImVec2 clip_max, ImVec2 origin,
                   const std::vector<FormulaShape>& shapes, Rgba colour);

// The pieces of an equation between its spaces of at least 0.99 em, each as
// a row node; a tree that is not a row is one piece.
std::vector<qv::Json> equation_pieces(const qv::Json& tree);

struct EquationLine {
  FormulaLayout layout;
  float size = kEquationSize;  // the size the line was set at
};
// The lines of an equation for an available width (taken as at least 80):
// the whole equation at 21 when it fits, else its pieces packed greedily
// into lines joined by one-em spaces, each line shrunk to fit down to 0.7 x 21.
std::vector<EquationLine> break_equation_lines(const FontFamilies* fonts, const qv::Json& tree, float available,
                                               Rgba colour);

// One run of an equation's text form: text and style (0 normal, 1
// superscript, 2 subscript).
using EquationRun = std::pair<std::string, uint8_t>;

// The equation view in the current window: the tree typeset when it is
// present and well formed, else the text runs as one wrapped label.
void show_equation(std::span<const EquationRun> eq_runs, const qv::Json* math, Rgba text_colour);

// The condition's formula at 15.5 when it fits, else shrunk to at most
// 0.75 x; the condition width for it.
FormulaLayout condition_layout(const FontFamilies* fonts, const qv::Json& formula, float available, Rgba colour);

// One condition line: a bullet in the accent colour, then the formula
// (present only when the tree passed check_formula_tree) or the condition as
// text (its compact JSON text when it is not a text).
void show_condition(const qv::Json* formula, const qv::Json& condition, Rgba text_colour, Rgba accent_colour);

}  // namespace desktop
