#pragma once
// Building blocks of the central page: fonts at an em size, framed blocks
// drawn around what they hold, rows of text runs, links and widgets that
// wrap as one flow, equal columns, vertical space and hover texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/app/theme.h"

namespace desktop::page_ui {

// Draws with one font of the context's families at an em size while it
// lives; widgets, measuring and child windows use it too. Nested scopes
// give the outer size back when they end. Without installed fonts it
// changes nothing.
class FontScope {
 public:
  explicit FontScope(FontPick pick);
  FontScope(std::string_view family, float size);
  explicit FontScope(TextStyle style);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  bool pushed_ = false;
  float base_size_ = 0.0f;
  float size_ = 0.0f;
  float shared_size_ = 0.0f;
};

// How one run of text is drawn.
struct RunStyle {
  FontPick font;
  Rgba colour;
  bool oblique = false;  // slanted, for the italic texts (no italic sans face is installed)
};
RunStyle run_style(std::string_view family, float size, Rgba colour, bool oblique = false);
RunStyle run_style(TextStyle style, Rgba colour, bool oblique = false);
// The toolkit's default text colour.
Rgba default_text_colour();
// The link colour of the current theme.
Rgba link_colour();

// A row of text runs, links and fixed-size widgets laid out left to right
// and wrapped at the width as one flow. Text breaks at blanks (a run does
// not break where it meets the next run unless a blank is there); a word
// wider than the whole line breaks between characters. Items of one line
// share a baseline; widgets are centred on the line.
class WrapRow {
 public:
  // A flow as wide as the available width (at least 1).
  WrapRow();
  explicit WrapRow(float width);

  // Kept together: moved to a new line as a whole when it does not fit in
  // what is left of the line but fits on a line of its own.
  void text(std::string_view text, const RunStyle& style, bool keep_together = false);
  // The toolkit's horizontal item spacing (dropped at the start of a line).
  void gap();
  // A clickable text in the link colour, underlined while hovered; the
  // number of the link, counted from 0 in this row.
  int link(std::string_view text, const RunStyle& style);
  // A widget of a fixed size; `draw` is called with the cursor at its top
  // left corner and draws it there.
  void widget(ImVec2 size, std::function<void()> draw);
  // Extra space between two lines of the flow (0 by default).
  void line_gap(float gap) { line_gap_ = gap; }

  // Lays the row out and draws it at the cursor, then moves the cursor
  // below it; the row is the last item (so a hover text can follow). The
  // number of the link clicked in this frame, or -1.
  int end();

  // The size taken, known after end().
  ImVec2 size() const { return size_; }

 private:
  enum class Kind : uint8_t { Text, Gap, Widget, Break };
  struct Atom {
    Kind kind = Kind::Text;
    std::string text;  // a word with the blanks after it
    RunStyle style;
    int link = -1;
    ImVec2 size{0.0f, 0.0f};
    float ascent = 0.0f;  // text: above the baseline
    size_t widget = 0;    // index into widgets_
    bool break_before = false;
    int group = 0;        // atoms of one kept-together text share a number > 0
  };
  struct Placed {
    size_t atom = 0;
    std::string text;  // the part of a text atom on this line
    float x = 0.0f;
    float width = 0.0f;
    size_t line = 0;
  };
  void add_text(std::string_view text, const RunStyle& style, int link, int group = 0);

  float width_ = 1.0f;
  float line_gap_ = 0.0f;
  int links_ = 0;
  bool after_link_ = false;
  int groups_ = 0;
  std::vector<std::string> link_texts_;
  std::vector<Atom> atoms_;
  std::vector<std::function<void()>> widgets_;
  ImVec2 size_{0.0f, 0.0f};
};

// Text wrapped at the available width, in one style.
void wrapped_text(std::string_view text, const RunStyle& style);
// One link on a line of its own; true when it was clicked.
bool link_line(std::string_view text, const RunStyle& style);

// A framed block as wide as the available width: what is drawn between
// its construction and its end sits inside the inner margin, and the frame
// (fill, optional border, rounded corners) is drawn behind it once its
// height is known.
struct FrameStyle {
  Rgba fill;
  std::optional<Rgba> border;
  float margin_x = 16.0f;
  float margin_y = 16.0f;
  float radius = 10.0f;
};
class Framed {
 public:
  explicit Framed(const FrameStyle& style);
  ~Framed();
  Framed(const Framed&) = delete;
  Framed& operator=(const Framed&) = delete;

 private:
  FrameStyle style_;
  ImDrawListSplitter splitter_;
  ImDrawList* draw_list_ = nullptr;
  ImVec2 start_{0.0f, 0.0f};
  float width_ = 0.0f;
  float saved_work_max_ = 0.0f;
  float saved_content_max_ = 0.0f;
};
// The page's card: fill `card`, border `border`, margin 16, radius 10.
FrameStyle card_style(const Palette& palette);

// Draws `cell(i)` for i = 0..count-1 side by side in equal columns that
// fill the available width, separated by the item spacing; the cursor then
// goes below the tallest.
void columns(int count, const std::function<void(int)>& cell);

// Draws `draw` in a column of the window from the cursor with the given
// width: the available width and the wrapping edge end at its right side.
// Gives the bottom of what was drawn.
float in_column(float width, const std::function<void()>& draw);

// Vertical space of exactly `height` below the last item.
void add_space(float height);

// A hover text for the last item (wrapped when long, cut as a displayed
// value is: cut_display_text), shown only while it is hovered.
void hover_text(std::string_view text);

// The text in Unicode upper case (full case mapping); the text itself when
// it cannot be mapped.
std::string upper_case(std::string_view text);

// A text field on a string of any length; the line of a failed paste into
// it goes to `failed_paste` (text_field).
bool input_text(const char* id, std::string& value, const char* hint, std::optional<std::string>& failed_paste,
                ImGuiInputTextFlags flags = 0);

}  // namespace desktop::page_ui
