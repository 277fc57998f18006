#pragma once
// The line of a failed paste as a frame drew it, for the tests that check
// it takes a line of its own and covers nothing: its box, the glyphs that
// lie under a box, and the field being edited.
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "app/text_field.h"
#include "support/drawn_text.h"

namespace desktop_test {

// The box of a failure line drawn in a frame: its text's glyphs with the
// room around them (the padding, the border, and the line's height above
// and below what its letters ink).
inline std::optional<DrawnText::Box> failure_line_box(const DrawnText& t, std::string_view why) {
  const auto b = t.bounds_of(why);
  if (!b) return std::nullopt;
  const float x = desktop::kPasteFailurePadX + 1.0f, y = desktop::kPasteFailurePadY + 3.0f;
  return DrawnText::Box{ImVec2(b->min.x - x, b->min.y - y), ImVec2(b->max.x + x, b->max.y + y)};
}

// The drawn glyphs that overlap a box.
inline int glyphs_within(const DrawnText& t, const DrawnText::Box& box) {
  int n = 0;
  for (const DrawnGlyph& g : t.glyphs())
    n += g.min.x < box.max.x && g.max.x > box.min.x && g.min.y < box.max.y && g.max.y > box.min.y;
  return n;
}

// The glyphs of a text (its blanks draw none).
inline int glyph_count(std::string_view text) {
  int n = 0;
  for (const char c : DrawnText::squeeze(text)) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The field being edited, where the last frame drew it (the toolkit's
// keyboard navigation keeps its rectangle); empty when there is none.
inline ImRect edited_field() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* w = g.NavWindow;
  if (w == nullptr || g.ActiveId == 0 || g.NavId != g.ActiveId) return ImRect(0.0f, 0.0f, 0.0f, 0.0f);
  return ImGui::WindowRectRelToAbs(w, w->NavRectRel[ImGuiNavLayer_Main]);
}

}  // namespace desktop_test
