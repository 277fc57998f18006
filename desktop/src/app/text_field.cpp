#include "text_field.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "desktop/app/paste.h"
#include "desktop/app/theme.h"

namespace desktop {

namespace {

// The most characters drawn on either side of the caret, or from a left
// field's beginning: more than any field's width holds, and a bound where
// characters of no advance (combining marks) would not end the walk.
constexpr int kMostShownChars = 2048;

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
      while (first > 0 && caret - first < kMostShownChars && x > frame.Min.x)
        x -= font->GetCharAdvance(text[--first]) * scale;
      first_x = x - at.x + scroll;
      for (float r = caret_x; last < n && last - caret < kMostShownChars && r <= frame.Max.x; ++last)
        r += font->GetCharAdvance(text[last]) * scale;
    } else {
      float x = 0.0f;
      for (; first < n; ++first) {
        const float advance = font->GetCharAdvance(text[first]) * scale;
        if (x + advance > scroll) break;
        x += advance;
      }
      first_x = x;
      for (last = first; last < n && last - first < kMostShownChars && x <= right; ++last)
        x += font->GetCharAdvance(text[last]) * scale;
    }
    shown.resize(static_cast<size_t>(last - first) * 4 + 1);
    const int bytes = ImTextStrToUtf8(shown.data(), static_cast<int>(shown.size()), text + first, text + last);
    shown.resize(static_cast<size_t>(std::max(bytes, 0)));
  } else {
    // Its beginning, as the toolkit reads the field's text (to a NUL).
    const char* s = value.c_str();
    const char* const end = s + std::strlen(s);
    float x = 0.0f;
    for (int count = 0; s < end && count < kMostShownChars && x <= right; ++count) {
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

// Takes a character typed into the field being edited while the field keeps
// fewer than kPasteMaxChars characters (a selection the character replaces
// not counted); refuses it otherwise. The toolkit inserts the characters of
// a frame one by one, so each is judged by the field as the ones before it
// left it.
int refuse_past_the_cap(ImGuiInputTextCallbackData*) {
  const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
  const int n = std::max(state.CurLenW, 0);
  const int selected = std::abs(state.Stb.select_end - state.Stb.select_start);
  if (static_cast<size_t>(std::max(n - selected, 0)) < kPasteMaxChars) return 0;
  if (PasteJoiner* paste = PasteJoiner::of_current_context()) paste->typing_refused();
  return 1;
}

}  // namespace

bool text_field(const char* id, const char* hint, std::string& value, std::optional<std::string>& failed_paste,
                ImGuiInputTextFlags flags) {
  // Characters typed in this frame are judged against the cap; the filter
  // is left out otherwise, so that a long paste is not filtered character
  // by character (it is judged whole as it is read).
  ImGuiInputTextCallback filter = nullptr;
  if (!ImGui::GetIO().InputQueueCharacters.empty()) {
    flags |= ImGuiInputTextFlags_CallbackCharFilter;
    filter = refuse_past_the_cap;
  }
  const bool changed = hint != nullptr ? ImGui::InputTextWithHint(id, hint, &value, flags, filter)
                                       : ImGui::InputText(id, &value, flags, filter);
  std::optional<std::string_view> note;
  if (PasteJoiner* paste = PasteJoiner::of_current_context()) note = paste->field_drawn();
  draw_long_text(value);
  if (note) failed_paste = std::string(*note);
  return changed;
}

void paste_failure_line(std::string_view text, const ImRect& row) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems || !ImGui::IsRectVisible(row.Min, row.Max)) return;
  const FontPick small = text_style_font(TextStyle::Small);
  if (small.font == nullptr) return;
  const Palette& palette = palette_for(theme_is_dark(ImGui::GetCurrentContext()));
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImRect screen(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
  const ImVec2 pad(kPasteFailurePadX, kPasteFailurePadY);
  const float border = 1.0f;
  const float room = 2.0f * (pad.x + border);
  // On one line where the window is wide enough, so that it covers as
  // little as it can; it may reach past the row (and past its panel).
  const float wrap = std::max(screen.GetWidth() - room, 1.0f);
  const ImVec2 inner =
      small.font->CalcTextSizeA(small.draw_size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const ImVec2 size(std::ceil(inner.x) + room, std::ceil(inner.y) + 2.0f * (pad.y + border));
  // Under the row, from its left edge; above it when the window ends
  // first; within the window either way (over the row only in a window too
  // small for both).
  float y = row.Max.y + kPasteFailureGap;
  if (y + size.y > screen.Max.y) {
    const float above = row.Min.y - kPasteFailureGap - size.y;
    y = above >= screen.Min.y ? above : std::max(screen.Max.y - size.y, screen.Min.y);
  }
  const float x = std::max(std::min(row.Min.x, screen.Max.x - size.x), screen.Min.x);
  const ImRect box(ImVec2(x, y), ImVec2(x + size.x, y + size.y));
  // In front of every window, and drawn for this frame only: no item, so
  // the layout and the pointer's targets stay as they were.
  ImDrawList* dl = ImGui::GetForegroundDrawList(ImGui::GetMainViewport());
  dl->AddRectFilled(box.Min, box.Max, palette.panel.to_imgui(), 4.0f);
  dl->AddRect(box.Min, box.Max, palette.bad.to_imgui(), 4.0f, 0, border);
  dl->AddText(small.font, small.draw_size, ImVec2(x + pad.x + border, y + pad.y + border), palette.bad.to_imgui(),
              text.data(), text.data() + text.size(), wrap);
}

}  // namespace desktop
