#include "desktop/app/windowless_gui.h"

#include "desktop/app/draw_guard.h"
#include "desktop/app/theme.h"

namespace desktop {

WindowlessGui::WindowlessGui(ImVec2 display_size, bool dark) {
  previous_ = ImGui::GetCurrentContext();
  ctx_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes no files
  io.LogFilename = nullptr;
  io.DisplaySize = display_size;
  io.DeltaTime = 1.0f / 60.0f;
  // Draw lists are split by vertex offset as the window's renderer allows,
  // so that they are built here as they are there.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  paste_.install(io, &offered_);
  install_math_fonts(ctx_);
  apply_theme(ctx_, dark);
  next_frame();
}

WindowlessGui::~WindowlessGui() {
  ImGui::SetCurrentContext(ctx_);
  if (in_frame_) ImGui::EndFrame();
  forget_gui_context(ctx_);
  ImGui::DestroyContext(ctx_);
  ImGui::SetCurrentContext(previous_ != ctx_ ? previous_ : nullptr);
}

void WindowlessGui::next_frame() {
  ImGui::SetCurrentContext(ctx_);
  if (in_frame_) ImGui::EndFrame();
  paste_.before_frame();
  ImGui::NewFrame();
  in_frame_ = true;
}

ImDrawData* WindowlessGui::render() {
  ImGui::SetCurrentContext(ctx_);
  if (!in_frame_) ImGui::NewFrame();
  dropped_ += end_frame_within_index_range();
  ImGui::Render();
  in_frame_ = false;
  return ImGui::GetDrawData();
}

}  // namespace desktop
