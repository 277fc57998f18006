#include "desktop/app/draw_guard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace desktop {

namespace {

constexpr unsigned kIndexReach = 1u << 16;

// Leaves out of the list every command that draws from more vertices since
// its vertex offset than 16-bit indices reach: its indices wrapped around,
// so they would draw the wrong vertices (stray triangles) anyway. They
// become degenerate (all index 0). Such a drawing is one text or shape of
// its own (the toolkit starts a new offset before any drawing that would
// pass the reach), and what the list draws after it, at a new offset, stays.
// The list then passes the toolkit's check of its last offset.
bool keep_list_indexable(ImDrawList* list) {
  if (list == nullptr || sizeof(ImDrawIdx) > 2 || static_cast<unsigned>(list->VtxBuffer.Size) <= kIndexReach)
    return false;
  // Where each offset's vertices end: where the next offset begins.
  std::vector<unsigned> offsets;
  for (const ImDrawCmd& cmd : list->CmdBuffer) offsets.push_back(cmd.VtxOffset);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const unsigned vertices = static_cast<unsigned>(list->VtxBuffer.Size);
  bool repaired = false;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), cmd.VtxOffset);
    const unsigned end = next == offsets.end() ? vertices : *next;
    if (cmd.UserCallback != nullptr || end - cmd.VtxOffset <= kIndexReach) continue;
    for (unsigned i = 0; i < cmd.ElemCount; ++i) {
      const int at = static_cast<int>(cmd.IdxOffset + i);
      if (at < list->IdxBuffer.Size) list->IdxBuffer[at] = 0;
    }
    repaired = true;
  }
  if (list->_VtxCurrentIdx >= kIndexReach) list->_VtxCurrentIdx = 0;
  return repaired;
}

}  // namespace

int end_frame_within_index_range() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (ctx == nullptr) return 0;
  ImGui::EndFrame();
  int repaired = 0;
  for (ImGuiWindow* window : ctx->Windows)
    if (window->Active && keep_list_indexable(window->DrawList)) {
      ++repaired;
      std::fprintf(stderr, "ZENTHO: a drawing too large to show was left out of the window \"%s\".\n", window->Name);
    }
  for (ImDrawList* list : {ImGui::GetBackgroundDrawList(), ImGui::GetForegroundDrawList()})
    if (keep_list_indexable(list)) ++repaired;
  return repaired;
}

}  // namespace desktop
