#pragma once
// The line of a failed paste as a frame drew it, for the tests that check
// it moves nothing and hides no part of its field: its box, whether it is
// drawn in front, what moved between two frames, and the field being
// edited.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/text_field.h"
#include "desktop/app/paste.h"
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

// Whether the line is drawn in front of the other text under its box: no
// glyph that overlaps the box is drawn after the line's own.
inline bool drawn_in_front(const DrawnText& t, std::string_view why) {
  const auto run = t.run_of(why);
  const auto box = failure_line_box(t, why);
  if (!run || !box) return false;
  for (size_t i = run->second; i < t.glyphs().size(); ++i) {
    const DrawnGlyph& g = t.glyphs()[i];
    if (g.min.x < box->max.x && g.max.x > box->min.x && g.min.y < box->max.y && g.max.y > box->min.y) return false;
  }
  return true;
}

// The glyphs of a frame but those of the lines of failed pastes, which are
// drawn last: the texts of the window itself.
inline std::vector<DrawnGlyph> glyphs_but_failure_lines(const DrawnText& t) {
  std::vector<bool> line(t.glyphs().size(), false);
  for (const std::string& why : {std::string(desktop::kPasteNoAnswer), std::string(desktop::kPasteNoText),
                                 desktop::paste_too_long_text(), desktop::field_too_long_text()})
    if (const auto run = t.run_of(why))
      for (size_t i = run->first; i < run->second; ++i) line[i] = true;
  std::vector<DrawnGlyph> rest;
  for (size_t i = 0; i < t.glyphs().size(); ++i)
    if (!line[i]) rest.push_back(t.glyphs()[i]);
  return rest;
}

// The first glyph of the window's own texts drawn in another place, or not
// drawn, in `after` than in `before` (the lines of failed pastes left out
// of both): empty when every text of the two frames is drawn in the same
// place, in the same order.
inline std::string first_glyph_moved(const DrawnText& before, const DrawnText& after) {
  const std::vector<DrawnGlyph> was = glyphs_but_failure_lines(before), now = glyphs_but_failure_lines(after);
  auto place = [](const DrawnGlyph& g) {
    return "U+" + std::to_string(static_cast<unsigned>(g.ch)) + " at (" + std::to_string(g.min.x) + ", " +
           std::to_string(g.min.y) + ")";
  };
  for (size_t i = 0; i < std::min(was.size(), now.size()); ++i)
    if (was[i].ch != now[i].ch || was[i].min.x != now[i].min.x || was[i].min.y != now[i].min.y ||
        was[i].max.x != now[i].max.x || was[i].max.y != now[i].max.y)
      return "glyph " + std::to_string(i) + ": " + place(was[i]) + " before, " + place(now[i]) + " after";
  if (was.size() != now.size())
    return std::to_string(was.size()) + " glyphs before, " + std::to_string(now.size()) + " after";
  return {};
}

// The windows of the last frame (the panels, the page's scroll area, the
// About window), each with its place and size.
inline std::vector<std::string> window_places() {
  std::vector<std::string> out;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active)
      out.push_back(std::string(w->Name) + " " + std::to_string(w->Pos.x) + "," + std::to_string(w->Pos.y) + " " +
                    std::to_string(w->Size.x) + "x" + std::to_string(w->Size.y));
  return out;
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
