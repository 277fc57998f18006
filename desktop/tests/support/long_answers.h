#pragma once
// What the long-answer tests share, with and without a real window: long
// inputs of a sampled sine, counting the parts of a long text, and the
// toolkit's windows (pages, hover texts) found by name.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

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

// The active window whose name holds `part`, or none.
inline ImGuiWindow* window_named(std::string_view part) {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos) return w;
  return nullptr;
}

}  // namespace desktop_test
