// The top bar: the wordmark back to the home view, the ask box where a
// question starts, and at the right end the theme switch and "About".
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "desktop/app/key_input.h"
#include "desktop/app/panels.h"
#include "desktop/compute/spawn_thread.h"
#include "panel_widgets.h"
#include "text_field.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

constexpr std::string_view kWordmark = "ZENTHO";
constexpr float kWordmarkSize = 19.0f;

// The height of one row of framed controls in the current font.
float control_height() { return ImGui::GetFrameHeight(); }

// Puts the next item of the row at its vertical centre.
void centre_in_row(float row_top, float row_height, float item_height) {
  ImGui::SetCursorPosY(row_top + std::max(0.0f, (row_height - item_height) * 0.5f));
}

float button_width(std::string_view label) {
  return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

}  // namespace

bool switch_theme(DesktopApp& app, GuiContext& gui) {
  app.dark = !app.dark;
  apply_theme(gui.imgui, app.dark);
  CapabilityPage* page = app.page();
  if (page == nullptr || page->figures.empty() || page->figures_dark == app.dark) return false;
  FigureRedrawRequest request;
  request.sender = app.channel;
  request.figure_images.reserve(page->figures.size());
  for (const FigureTexture& f : page->figures)
    request.figure_images.push_back(FigureImage{f.slug, f.title, f.caption, f.svg, f.image});
  request.context = gui.handle;
  request.generation = app.generation;
  request.dark = app.dark;
  request.key = page->key;
  return start_figure_worker(std::move(request));
}

void theme_switch(DesktopApp& app) {
  panel::ScopedFont font(TextStyle::Button);
  const std::string_view theme_label = app.dark ? kThemeToLight : kThemeToDark;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float about_w = button_width("About");
  const float theme_w = button_width(theme_label);
  const float right = ImGui::GetWindowContentRegionMax().x;
  const float row_top = ImGui::GetCursorPosY();

  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - about_w - spacing - theme_w));
  ImGui::SetCursorPosY(row_top);
  const std::string theme_id = std::string(theme_label) + "###theme";
  const bool theme_clicked = ImGui::Button(theme_id.c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
  ImGui::SameLine();
  ImGui::SetCursorPosY(row_top);
  if (ImGui::Button("About")) app.about_open = true;
  // Applied at the end of the frame (app_update), outside the panels'
  // colour overrides.
  if (theme_clicked) app.theme_switch_requested = true;
}

void top_bar(Rgba accent, DesktopApp& app, GuiContext& gui) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float row_top = ImGui::GetCursorPosY();
  float wordmark_h = 0.0f;
  {
    panel::ScopedFont font(kBoldFamily, kWordmarkSize);
    wordmark_h = control_height();
  }
  float field_h = 0.0f;
  {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
    field_h = control_height();
    ImGui::PopStyleVar();
  }
  float button_h = 0.0f;
  {
    panel::ScopedFont font(TextStyle::Button);
    button_h = control_height();
  }
  const float row_h = std::max({wordmark_h, field_h, button_h});

  // Wordmark: a frameless button back to the home view.
  {
    panel::ScopedFont font(kBoldFamily, kWordmarkSize);
    centre_in_row(row_top, row_h, wordmark_h);
    ImGui::PushStyleColor(ImGuiCol_Text, accent.to_vec4());
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, style.FramePadding.y));
    const std::string label = std::string(kWordmark) + "###wordmark";
    const bool home = ImGui::Button(label.c_str());
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home");
    if (home) {
      app.view = HomeView{};
      app.reading.reset();
    }
  }

  // The ask box.
  ImGui::SameLine(0.0f, 10.0f);
  const float available = ImGui::GetContentRegionAvail().x;
  const float field_w = std::max(available - 190.0f, 160.0f) - 70.0f;
  centre_in_row(row_top, row_h, field_h);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  ImGui::SetNextItemWidth(field_w);
  std::optional<std::string> failed_paste;
  text_field("##ask", kAskHint.data(), app.question_text, failed_paste);
  ImGui::PopStyleVar();
  const bool left_with_enter = ImGui::IsItemDeactivated() && enter_pressed();
  const ImRect ask_box(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());

  ImGui::SameLine();
  bool ask_clicked = false;
  {
    panel::ScopedFont font(TextStyle::Button);
    centre_in_row(row_top, row_h, button_h);
    const bool can_ask = !qv::trim_white_space(app.question_text).empty();
    if (!can_ask) ImGui::BeginDisabled();
    ask_clicked = ImGui::Button("Ask");
    if (!can_ask) ImGui::EndDisabled();
  }

  ImGui::SameLine();
  const float right_top = row_top + std::max(0.0f, (row_h - button_h) * 0.5f);
  ImGui::SetCursorPosY(right_top);
  theme_switch(app);

  // Leave the cursor below the whole row, so the panel fits it.
  ImGui::SetCursorPosY(row_top + row_h);
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  // A failed paste into the ask box says why under it, in front of the
  // panels below; the bar keeps its height, so nothing moves.
  if (failed_paste) paste_failure_line(*failed_paste, ask_box);

  if (ask_clicked || left_with_enter) submit_question(app, gui);
}

}  // namespace desktop
