#include "text_field.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "desktop/app/paste.h"
#include "desktop/app/theme.h"
#include "panel_widgets.h"

namespace desktop {

namespace {

// The text of the field just drawn, where the toolkit left it out: the
// characters between the field's scroll position and its right edge, placed
// as the toolkit places them and its caret (each character's advance added
// up from the start, as it measures the caret's place).
void draw_long_text(const std::string& value) {
  if (!ImGui::IsItemVisible()) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID id = ImGui::GetItemID();
  const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  const bool active = g.ActiveId == id && state != nullptr;
  if (active ? static_cast<size_t>(state->CurLenA) < kFieldTextDrawnBytes
             : value.size() < kFieldTextDrawnBytes || std::strlen(value.c_str()) < kFieldTextDrawnBytes)
    return;
  const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImVec2 at(frame.Min.x + g.Style.FramePadding.x, frame.Min.y + g.Style.FramePadding.y);
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float scale = size / font->FontSize;
  const float scroll = active ? state->ScrollX : 0.0f;
  const float right = scroll + frame.GetWidth();
  std::string shown;
  float first_x = 0.0f;
  if (active) {
    // The text being edited, as the toolkit holds it (one ImWchar a
    // character), placed from its caret, which the toolkit has just drawn
    // (and told the input method where): the characters before it back to
    // the field's left edge, those after it up to the right edge. The
    // caret is where the field's scroll position keeps it in view; when
    // it is not, the advances are added up from the start, as the toolkit
    // measures the caret's place.
    const ImWchar* text = state->TextW.Data;
    const int n = state->CurLenW;
    const int caret = std::clamp(state->Stb.cursor, 0, n);
    const float caret_x = g.PlatformImePos.x + 1.0f;  // the caret's place on the screen
    int first = 0, last = 0;
    if (caret_x >= frame.Min.x && caret_x <= frame.Max.x) {
      first = last = caret;
      float x = caret_x;
      while (first > 0 && x > frame.Min.x) x -= font->GetCharAdvance(text[--first]) * scale;
      first_x = x - at.x + scroll;
      for (float r = caret_x; last < n && r <= frame.Max.x; ++last) r += font->GetCharAdvance(text[last]) * scale;
    } else {
      float x = 0.0f;
      for (; first < n; ++first) {
        const float advance = font->GetCharAdvance(text[first]) * scale;
        if (x + advance > scroll) break;
        x += advance;
      }
      first_x = x;
      for (last = first; last < n && x <= right; ++last) x += font->GetCharAdvance(text[last]) * scale;
    }
    shown.resize(static_cast<size_t>(last - first) * 4 + 1);
    const int bytes = ImTextStrToUtf8(shown.data(), static_cast<int>(shown.size()), text + first, text + last);
    shown.resize(static_cast<size_t>(std::max(bytes, 0)));
  } else {
    // Its beginning, as the toolkit reads the field's text (to a NUL).
    const char* s = value.c_str();
    const char* const end = s + std::strlen(s);
    float x = 0.0f;
    while (s < end && x <= right) {
      unsigned int c = 0;
      const int n = ImTextCharFromUtf8(&c, s, end);
      if (c == 0 || n <= 0) break;
      x += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
      s += n;
    }
    shown.assign(value.c_str(), s);
  }
  if (shown.empty()) return;
  const ImVec4 clip(frame.Min.x, frame.Min.y, frame.Max.x, frame.Max.y);
  ImGui::GetWindowDrawList()->AddText(font, size, ImVec2(at.x + first_x - scroll, at.y),
                                      ImGui::GetColorU32(ImGuiCol_Text), shown.data(), shown.data() + shown.size(),
                                      0.0f, &clip);
}

// The line under a field whose paste failed: in the theme's colour for
// what went wrong, on a small framed ground, kept inside the window.
void draw_paste_note(std::string_view note) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiLastItemData field = g.LastItemData;  // the caller reads the field's state after this
  const Palette& palette = palette_for(theme_is_dark(&g));
  const FontPick small = text_style_font(TextStyle::Small);
  const ImVec2 pad(8.0f, 4.0f);
  ImVec2 size(0.0f, 0.0f);
  if (small.font != nullptr)
    size = small.font->CalcTextSizeA(small.draw_size, FLT_MAX, 0.0f, note.data(), note.data() + note.size());
  size.x += 2.0f * pad.x + 2.0f;
  size.y += 2.0f * pad.y + 2.0f;
  const ImVec2 display = g.IO.DisplaySize;
  const float x = std::max(0.0f, std::min(field.Rect.Min.x, display.x - size.x - 4.0f));
  float y = field.Rect.Max.y + 3.0f;
  if (y + size.y > display.y) y = std::max(0.0f, field.Rect.Min.y - 3.0f - size.y);
  // Placed and sized here, so that it shows in the frame that shows it first.
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pad);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.card.to_vec4());
  ImGui::PushStyleColor(ImGuiCol_Border, palette.bad.to_vec4());
  ImGui::PushStyleColor(ImGuiCol_Text, palette.bad.to_vec4());
  ImGui::Begin("##paste_note", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove);
  {
    panel::ScopedFont font(TextStyle::Small);
    ImGui::TextUnformatted(note.data(), note.data() + note.size());
  }
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(4);
  g.LastItemData = field;
}

}  // namespace

bool text_field(const char* id, const char* hint, std::string& value, ImGuiInputTextFlags flags) {
  const bool changed =
      hint != nullptr ? ImGui::InputTextWithHint(id, hint, &value, flags) : ImGui::InputText(id, &value, flags);
  std::optional<std::string_view> note;
  if (PasteJoiner* paste = PasteJoiner::of_current_context()) note = paste->field_drawn();
  draw_long_text(value);
  if (note && ImGui::IsItemVisible()) draw_paste_note(*note);
  return changed;
}

}  // namespace desktop
