#include "desktop/app/draw_guard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <initializer_list>

namespace desktop {

namespace {

// Leaves out of the list everything drawn since its last vertex offset
// when that is more than 16-bit indices reach: the indices of those
// commands wrapped around, so they would draw the wrong vertices anyway.
// They become degenerate (all index 0) and the list passes the check.
bool keep_list_indexable(ImDrawList* list) {
  if (list == nullptr || sizeof(ImDrawIdx) > 2 || list->_VtxCurrentIdx < (1u << 16)) return false;
  const unsigned int offset = list->_CmdHeader.VtxOffset;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.VtxOffset != offset || cmd.UserCallback != nullptr) continue;
    for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
      const int at = static_cast<int>(cmd.IdxOffset + i);
      if (at < list->IdxBuffer.Size) list->IdxBuffer[at] = 0;
    }
  }
  list->_VtxCurrentIdx = 0;
  return true;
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
