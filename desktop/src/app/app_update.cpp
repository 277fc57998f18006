// One frame of the window: take in the workers' results, choose the colours,
// apply the window-wide keys, then lay out the top bar, the side panel, the
// central page and the About window, and last apply a theme switch clicked
// in the frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "desktop/app/app_state.h"
#include "desktop/app/identity.h"
#include "desktop/app/key_input.h"
#include "desktop/app/page.h"
#include "desktop/app/panels.h"

namespace desktop {

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// A widget holds the keyboard: a text field being edited, or an item held
// by the pointer. (The toolkit's text-input flag lags a frame behind a
// field that Enter has just left.)
bool widget_has_keyboard_focus() { return ImGui::GetActiveID() != 0; }

void apply_shortcuts(DesktopApp& app, GuiContext& gui) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl && key_pressed(kKeyK)) {
    consume_key_press(kKeyK);
    app.focus_search = true;
  }
  const bool focused = widget_has_keyboard_focus();
  if (io.KeyCtrl && enter_pressed()) {
    consume_enter_press();
    start_compute(app, gui);
  } else if (app.page() != nullptr && !focused && enter_pressed()) {
    start_compute(app, gui);
  }
}

// A panel's frame: fill, a 1-point stroke, inner margins, square corners.
struct PanelStyle {
  PanelStyle(Rgba fill, float stroke, Rgba stroke_colour, ImVec2 padding) {
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.to_vec4());
    ImGui::PushStyleColor(ImGuiCol_Border, stroke_colour.to_vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, stroke);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  }
  ~PanelStyle() {
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
  }
  PanelStyle(const PanelStyle&) = delete;
  PanelStyle& operator=(const PanelStyle&) = delete;
};

// The splitter on the side panel's right edge: dragging it sets the
// panel's width within its limits.
void side_panel_splitter(DesktopApp& app, const Palette& palette) {
  const float grip = 6.0f;
  const ImVec2 win_pos = ImGui::GetWindowPos();
  const ImVec2 win_size = ImGui::GetWindowSize();
  const ImVec2 saved = ImGui::GetCursorPos();
  ImGui::PushClipRect(win_pos, ImVec2(win_pos.x + win_size.x, win_pos.y + win_size.y), false);
  ImGui::SetCursorScreenPos(ImVec2(win_pos.x + win_size.x - grip, win_pos.y));
  ImGui::InvisibleButton("##side_splitter", ImVec2(grip, win_size.y));
  const bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive();
  if (active) {
    const float x = ImGui::GetIO().MousePos.x - win_pos.x;
    app.side_panel_width = std::clamp(x, kSidePanelMinWidth, kSidePanelMaxWidth);
  }
  if (hovered || active) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    const float x = win_pos.x + win_size.x - 1.0f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, win_pos.y), ImVec2(x, win_pos.y + win_size.y),
                                        palette.accent.to_imgui(), 2.0f);
  }
  ImGui::PopClipRect();
  ImGui::SetCursorPos(saved);
}

}  // namespace

void app_update(DesktopApp& app, GuiContext& gui) {
  intake_results(app, gui);
  // The colours of this frame; a theme switch in the top bar shows from the
  // next frame on.
  const Palette palette = palette_for(app.dark);
  apply_shortcuts(app, gui);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;

  // Top panel: full width, as tall as its row.
  float top_height = 0.0f;
  {
    PanelStyle frame(palette.panel, 1.0f, palette.border, ImVec2(14.0f, 9.0f));
    ImGui::SetNextWindowPos(origin);
    ImGui::SetNextWindowSizeConstraints(ImVec2(size.x, 0.0f), ImVec2(size.x, FLT_MAX));
    ImGui::Begin("##top_panel", nullptr,
                 kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoScrollWithMouse);
    top_bar(palette.accent, app, gui);
    top_height = ImGui::GetWindowHeight();
    ImGui::End();
  }

  // Side panel: the left edge below the top panel, resizable at its right
  // edge.
  const float below_top = std::max(0.0f, size.y - top_height);
  const float side_width =
      std::min(std::clamp(app.side_panel_width, kSidePanelMinWidth, kSidePanelMaxWidth), std::max(size.x, 1.0f));
  {
    PanelStyle frame(palette.panel, 1.0f, palette.border, ImVec2(12.0f, 12.0f));
    ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y + top_height));
    ImGui::SetNextWindowSize(ImVec2(side_width, below_top));
    ImGui::Begin("##side_panel", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    side_panel_splitter(app, palette);
    search_box(app, gui, palette);
    ImGui::End();
  }

  // Central panel: the rest.
  {
    PanelStyle frame(palette.background, 0.0f, palette.border, ImVec2(20.0f, 14.0f));
    ImGui::SetNextWindowPos(ImVec2(origin.x + side_width, origin.y + top_height));
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, size.x - side_width), below_top));
    ImGui::Begin("##central_panel", nullptr, kPanelFlags);
    central_page(app, gui, palette);
    ImGui::End();
  }

  // About window: centred, immovable, 420 wide and as tall as its body (a
  // height rounded down must not add a scroll bar).
  if (app.about_open) {
    bool open = true;
    const std::string title = "About " + app_title() + "###about";
    ImGui::SetNextWindowPos(ImVec2(origin.x + size.x * 0.5f, origin.y + size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(420.0f, 0.0f), ImVec2(420.0f, FLT_MAX));
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollbar)) {
      about_window(palette.muted, palette.accent);
    }
    ImGui::End();
    app.about_open = open;
  }

  // A theme switch clicked in this frame: the whole style becomes the new
  // theme's now that every panel has popped its colours.
  if (app.theme_switch_requested) {
    app.theme_switch_requested = false;
    switch_theme(app, gui);
  }
}

}  // namespace desktop
