#pragma once
// Small drawing helpers of the top bar, side panel and About window.
#include <imgui.h>

#include <string_view>

#include "desktop/app/theme.h"

namespace desktop::panel {

// Draws the widgets of its scope in a font family at an em size.
class ScopedFont {
 public:
  ScopedFont(std::string_view family, float em_size);
  explicit ScopedFont(TextStyle style);
  ~ScopedFont();
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;

 private:
  void push(FontPick pick);
  bool pushed_ = false;
  float previous_scale_ = 1.0f;
};

// Moves the cursor down by `height`, from where it stands.
inline void move_down(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height); }

// One line of text in a colour.
void text_line(std::string_view text, Rgba colour);
// Text that wraps at the end of the available width.
void wrapped_text(std::string_view text);
void wrapped_text(std::string_view text, Rgba colour);

// Clickable text in the theme's link colour, underlined while hovered, with
// a pointing-hand cursor; gives whether it was clicked.
bool link(std::string_view text, std::string_view id);

// The current theme's link colour.
Rgba link_colour();

}  // namespace desktop::panel
