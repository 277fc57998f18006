#pragma once
// What the long-answer tests share, with and without a real window: long
// inputs of a sampled sine, counting the parts of a long text, the
// toolkit's windows (pages, hover texts) found by name, the checks of a
// cut list as it is read from the screen and of a hover text's place, and
// the indices a frame draws
// past what 16-bit indices reach.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/drawn_text.h"

namespace desktop_test {

// n numbers of a sampled sine, joined by `separator`.
inline std::string sine_samples(int n, std::string_view separator) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += separator;
    s += std::to_string(std::sin(0.37 * i));
  }
  return s;
}

// How often `part` stands in `text`, counted without overlaps.
inline size_t count_of(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A long flat list of numbers as the page shows it cut, read from the
// screen (blanks are not read): `shown` holds the end of the list's kept
// part, "…" and the note "(N more values<rest>)"; it may begin with the
// list's "[" or anywhere after it when the beginning is scrolled away (the
// kept part is then found where it first stands in the list). Checks it
// against the whole list text `list` (", " or "," between its values): the
// kept part ends at a separator of the list, so with a whole value; it is
// the longest such beginning of the list of at most 1500 characters; and N
// is the number of values after it, with its thousands grouped.
// With `longest`, the values kept are the longest beginning of the list
// within 1500 characters; without, any beginning within them (a hover text
// cut further to fit a small window).
inline ::testing::AssertionResult shows_whole_values_and_count(std::string_view shown, std::string_view list,
                                                               std::string_view rest, bool longest = true) {
  auto squeeze = [](std::string_view t) {
    std::string out;
    for (char c : t)
      if (c != ' ' && c != '\n') out += c;
    return out;
  };
  const std::string ellipsis = "\u2026";
  const size_t at = shown.find(ellipsis);
  if (at == std::string_view::npos) return ::testing::AssertionFailure() << "no ellipsis in " << shown.substr(0, 80);
  const std::string kept(shown.substr(0, at));
  const std::string whole = squeeze(list);
  const size_t from = kept.rfind('[', 0) == 0 ? 0 : whole.find(kept);
  if (kept.empty() || kept.back() != ',' || from == std::string::npos || whole.compare(from, kept.size(), kept) != 0)
    return ::testing::AssertionFailure() << "not a part of the list up to a separator: …"
                                         << kept.substr(kept.size() > 60 ? kept.size() - 60 : 0);
  // The kept values, and where they end in the list as written.
  const size_t values = count_of(std::string_view(whole).substr(0, from + kept.size()), ",");
  size_t end = 0;
  for (size_t k = 0; k < values; ++k) end = list.find(',', k == 0 ? 0 : end + 1);
  const size_t next = list.find(',', end + 1);
  if (end > 1500 || (longest && next != std::string_view::npos && next <= 1500))
    return ::testing::AssertionFailure() << "not the longest beginning within 1500 characters: it ends at " << end
                                         << ", the next value at " << next;
  const uint64_t hidden = count_of(list, ",") + 1 - values;
  std::string count = std::to_string(hidden);
  for (size_t i = count.size(); i > 3; i -= 3) count.insert(i - 3, ",");
  const std::string note = "(" + count + "morevalues" + squeeze(rest) + ")";
  const std::string after(shown.substr(at + ellipsis.size()));
  if (after.compare(0, note.size(), note) != 0)
    return ::testing::AssertionFailure() << "the note reads " << after.substr(0, note.size() + 10) << ", not " << note;
  return ::testing::AssertionSuccess() << values << " values shown, " << hidden << " counted";
}

// A hover text's window lies within the display, clear of the pointer's
// box (from 16 left of and 8 above the pointer's tip to 24 right of and
// below it, the box the toolkit's own tooltips keep clear of) and of the
// hovered item's lines from `item_top` to `item_bottom` (what of them is on
// the display).
inline ::testing::AssertionResult hover_text_clear(const ImGuiWindow* tip, ImVec2 pointer, float item_top,
                                                   float item_bottom, ImVec2 display) {
  if (tip == nullptr) return ::testing::AssertionFailure() << "no hover text";
  const ImVec2 min = tip->Pos, max(tip->Pos.x + tip->Size.x, tip->Pos.y + tip->Size.y);
  ::testing::AssertionResult where = ::testing::AssertionSuccess();
  where << "the hover text at " << min.x << ", " << min.y << " to " << max.x << ", " << max.y << ", the pointer at "
        << pointer.x << ", " << pointer.y << ", the item from " << item_top << " to " << item_bottom;
  if (min.x < 0.0f || min.y < 0.0f || max.x > display.x || max.y > display.y)
    return ::testing::AssertionFailure() << "leaves the window: " << where.message();
  if (min.x < pointer.x + 24.0f && pointer.x - 16.0f < max.x && min.y < pointer.y + 24.0f && pointer.y - 8.0f < max.y)
    return ::testing::AssertionFailure() << "covers the pointer: " << where.message();
  if (min.y < std::min(item_bottom, display.y) && std::max(item_top, 0.0f) < max.y)
    return ::testing::AssertionFailure() << "covers the hovered item: " << where.message();
  return where;
}

// A cut list drawn on several lines breaks them after a comma, between two
// values, never inside one (up to its ellipsis).
inline ::testing::AssertionResult lines_break_between_values(const DrawnText& list) {
  const auto& g = list.glyphs();
  int breaks = 0;
  for (size_t k = 1; k < g.size() && g[k - 1].ch != U'\u2026'; ++k) {
    if (!(g[k].min.x < g[k - 1].min.x - 40.0f)) continue;  // back at the left edge: a new line
    ++breaks;
    if (g[k - 1].ch != U',') return ::testing::AssertionFailure() << "a line ends inside a value, before glyph " << k;
  }
  if (breaks == 0) return ::testing::AssertionFailure() << "drawn on one line";
  return ::testing::AssertionSuccess() << breaks << " lines";
}

// The indices drawn (in triangles of three different corners) by commands
// that draw from more vertices than 16-bit indices reach since their vertex
// offset: such indices have wrapped around and draw the wrong vertices.
inline size_t wrapped_indices_drawn(const ImDrawData* data) {
  size_t wrapped = 0;
  for (int n = 0; data != nullptr && n < data->CmdListsCount; ++n) {
    const ImDrawList* dl = data->CmdLists[n];
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      // The vertices of the command's offset: up to the next offset used.
      unsigned end = static_cast<unsigned>(dl->VtxBuffer.Size);
      for (const ImDrawCmd& other : dl->CmdBuffer)
        if (other.VtxOffset > cmd.VtxOffset && other.VtxOffset < end) end = other.VtxOffset;
      if (end - cmd.VtxOffset <= (1u << 16)) continue;
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const unsigned at = cmd.IdxOffset + t;
        const unsigned a = dl->IdxBuffer[at], b = dl->IdxBuffer[at + 1], c = dl->IdxBuffer[at + 2];
        if (a != b && b != c && a != c) wrapped += 3;
      }
    }
  }
  return wrapped;
}

// The active window whose name holds `part`, or none.
inline ImGuiWindow* window_named(std::string_view part) {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos) return w;
  return nullptr;
}

}  // namespace desktop_test
