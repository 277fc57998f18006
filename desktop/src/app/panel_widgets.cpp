/*
 * Draws coloured, wrapped and clickable ImGui text, with a scoped font choice. A ScopedFont
 * changes both the font stack and the current window's font scale, so it must end while that same
 * window is current.
 */
#include "panel_widgets.h"

#include <imgui_internal.h>

namespace desktop::panel {

ScopedFont::ScopedFont(std::string_view family, float em_size) { push(family_font(family, em_size)); }

ScopedFont::ScopedFont(TextStyle style) { push(text_style_font(style)); }

void ScopedFont::push(FontPick pick) {
  // On this return pushed_ stays false and the destructor undoes nothing; the size test also
  // guards the division below.
  if (pick.font == nullptr || !(pick.font->FontSize > 0.0f)) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The new scale replaces this one instead of multiplying it, so an outer scope's 0.5 must be put
  // back afterwards.
  previous_scale_ = window->FontWindowScale;
  ImGui::PushFont(pick.font);
  // The font is baked at one size and drawn at the size asked for.
  ImGui::SetWindowFontScale(pick.draw_size / pick.font->FontSize);
  pushed_ = true;
}

ScopedFont::~ScopedFont() {
  if (!pushed_) return;
  ImGui::SetWindowFontScale(previous_scale_);
  ImGui::PopFont();
}

void text_line(std::string_view text, Rgba colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour.to_vec4());
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

void wrapped_text(std::string_view text) {
  // 0 wraps at the right edge of the content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

void wrapped_text(std::string_view text, Rgba colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour.to_vec4());
  wrapped_text(text);
  ImGui::PopStyleColor();
}

Rgba link_colour() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  return theme_style(ctx, theme_is_dark(ctx)).hyperlink;
}

bool link(std::string_view text, std::string_view id) {
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // Read before the button moves the cursor, so the text lands on its hit area.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The button name is the same for each link; id keeps links with equal text apart.
  ImGui::PushID(id.data(), id.data() + id.size());
  const bool clicked = ImGui::InvisibleButton("link", size);
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  const ImU32 colour = link_colour().to_imgui();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddText(pos, colour, text.data(), text.data() + text.size());
  if (hovered || ImGui::IsItemFocused()) {
    const float y = pos.y + size.y - 1.0f;
    dl->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + size.x, y), colour, 1.0f);
  }
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return clicked;
}

}  // namespace desktop::panel
