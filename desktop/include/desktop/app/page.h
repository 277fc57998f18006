#pragma once
// The central page: the not-read card, then the model overview (home and
// overview views) or the capability page (reading card, header with its
// typeset equation and conditions, form, outcome, explanation, figures).
// The page collects the user's choices while it draws and acts on them
// after drawing, through the navigation of app_state.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"

namespace desktop {

// The central panel's content: the centred column of at most 1180 points
// with the page of the current view.
void central_page(DesktopApp& app, GuiContext& gui, const Palette& palette);

// Parts the page is made of (also used by the tests).
struct FormActions {
  bool compute = false;
  bool reset = false;
};
void input_form(CapabilityForm& form, std::string_view key, bool busy, const std::optional<std::string>& focus,
                const Palette& palette, FormActions& actions);
void outcome_view(const ComputeResult& result, GuiContext& gui, const Palette& palette);
void figures_block(const std::vector<FigureTexture>& figures, const Palette& palette, float available_width);
void answer_row(const AnswerRow& row, GuiContext& gui, const Palette& palette);
// A small heading: the text in Unicode upper case, bold 11.5, in the colour.
void section_heading(Rgba colour, std::string_view text);

// Texts and numbers of the page.
std::string elapsed_text(double elapsed_ms);                // "0.40 ms", "12.3 ms", "1234 ms"
// A value of at most 1500 characters as it is. A longer list is cut after
// its last whole value within 1500 characters, with a note of the values
// left out: "[0, 0.5, …" and "(1,852 more values; Copy takes them all)".
// Any other long text is its first 1500 characters and " …", without note.
struct DisplayCut {
  std::string value;
  std::string note;  // empty unless values were left out
};
DisplayCut cut_display(std::string_view text);
// The same within at most `max_chars` characters (a hover text in a small window).
DisplayCut cut_display(std::string_view text, size_t max_chars);
std::string cut_display_text(std::string_view text);        // the cut value, then " " and its note if any
// The question as the reading and not-read cards quote it: trimmed, and
// when longer than 300 characters its first 300 and "…", ending after the
// last whole word when one ends among the last of them.
std::string quoted_question(std::string_view question);
std::string copy_text(const AnswerRow& row);                // exact text, then " {unit}" when there is one
int overview_columns(float available_width);                // floor(A / 360) in 1..3
int form_columns(float available_width);                    // floor(A / 330) in 1..3
int figure_columns(float available_width);                  // 2 from 900, else 1
std::string outcome_heading(std::string_view outcome);      // "Answer", "Not computed", ...
void reset_form(CapabilityForm& form);                      // back to the worked example

// The page column in an available width A: W = min(A - 14, 1180), never
// negative, centred by the left margin max((A - W) / 2, 0).
struct PageColumn {
  float margin = 0.0f;
  float width = 0.0f;
};
PageColumn page_column(float available_width);

// The widths of an input's editor row in a row A wide: the value editor
// max(A - U - 8, 60) with U = 96 when the input has a unit other than "1",
// and then a unit field U - 12 = 84 wide (0: no unit field).
struct EditorWidths {
  float value = 0.0f;
  float unit = 0.0f;
};
EditorWidths editor_widths(float available_width, std::string_view si_unit);

// The size of a figure texture tw x th shown in an available width: as wide
// as min(available, 0.8 x tw), keeping the texture's proportions; none when
// the texture has no area (the figure is then shown as not drawn).
std::optional<ImVec2> figure_image_size(uint32_t texture_width, uint32_t texture_height, float available_width);

// Where a hover text goes. Its box (the text with the tooltip's padding)
// is `box` large; the window is `window` large and keeps the toolkit's
// window padding `pad` free at its edges. The pointer's box reaches from
// half an em above and left of the pointer's tip to 1.5 em below and right
// of it (the arrow); the hovered item is what of item_min..item_max lies in
// the window. The box goes below both the pointer's box and the item where
// it fits whole, else above both. Where it fits on neither side it is cut
// to the side with the more room, when that room holds six lines: `room`
// is the height the box may take there, and the caller cuts the text to it
// and places it again. Without six lines on either side of both, the same
// holds for the pointer's box alone: below it, above it, or cut to the side
// with the more room (the text then covers part of an item taller than the
// room about it, never the pointer). Only when neither side of the pointer
// holds six lines does the box go over the pointer, centred on it as far
// as the window allows, within the window, its room the window's height
// less the padding. Horizontally the box starts 0.75 em right of the
// pointer, moved left as far as it must to stay in the window.
enum class HoverSide { BelowBoth, AboveBoth, BelowPointer, AbovePointer, OverPointer };
struct HoverPlace {
  ImVec2 pos;  // the box's top left corner
  float room = 0.0f;
  HoverSide side = HoverSide::OverPointer;
};
HoverPlace place_hover_text(ImVec2 window, ImVec2 pad, float em, ImVec2 pointer, ImVec2 item_min, ImVec2 item_max,
                            ImVec2 box);

}  // namespace desktop
