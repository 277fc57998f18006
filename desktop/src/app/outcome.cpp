// The result parts of the capability page: the outcome card with its
// heading, answer rows, title line, assumptions and time, and the figures
// block.
#include <algorithm>
#include <cmath>

#include "desktop/app/page.h"
#include "page_widgets.h"

namespace desktop {

using namespace page_ui;

namespace {

// Puts text on the clipboard through the GUI context, or the toolkit's own
// clipboard when the context has none.
void put_on_clipboard(GuiContext& gui, const std::string& text) {
  if (gui.set_clipboard) {
    gui.set_clipboard(text);
    return;
  }
  ImGui::SetClipboardText(text.c_str());
}

}  // namespace

void section_heading(Rgba colour, std::string_view text) {
  wrapped_text(upper_case(text), run_style(kBoldFamily, 11.5f, colour));
}

// ---------------------------------------------------------------- outcome

void answer_row(const AnswerRow& row, GuiContext& gui, const Palette& palette) {
  const Rgba text_colour = default_text_colour();
  const float avail = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 start = ImGui::GetCursorScreenPos();

  // The copy button's size, to place it at the row's right end.
  const ImGuiStyle& style = ImGui::GetStyle();
  float copy_w = 0.0f, copy_h = 0.0f;
  {
    FontScope font(TextStyle::Button);
    copy_w = ImGui::CalcTextSize("Copy").x + style.FramePadding.x * 2.0f;
    copy_h = ImGui::GetFontSize();
  }

  // The value: symbol, " = ", the display text and the unit as one text;
  // a long list is followed by the count of the values it leaves out.
  const DisplayCut value = cut_display(row.display_text);
  WrapRow text(std::max(avail - 60.0f, 1.0f));
  text.text(row.symbol, run_style(kMonospace, 17.0f, palette.accent));
  text.text(" = ", run_style(kMonospace, 17.0f, palette.muted));
  text.text(value.value, run_style(kBoldFamily, 19.0f, text_colour));
  if (!row.unit.empty()) text.text(" " + row.unit, run_style(kProportional, 16.0f, text_colour));
  if (!value.note.empty()) text.text(" " + value.note, run_style(kProportional, 16.0f, palette.muted));
  text.end();
  hover_text(row.exact_text);
  const ImVec2 after_text = ImGui::GetCursorScreenPos();

  // The copy button, at the right end of the first line.
  const float first_line = family_font(kBoldFamily, 19.0f).draw_size;
  ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(avail - copy_w, 0.0f),
                                   start.y + std::max((first_line - copy_h) / 2.0f, 0.0f)));
  {
    FontScope font(TextStyle::Button);
    if (ImGui::SmallButton("Copy")) put_on_clipboard(gui, copy_text(row));
  }
  hover_text("Copy every digit");
  ImGui::SetCursorScreenPos(after_text);

  if (!row.label.empty()) wrapped_text(row.label, run_style(TextStyle::Body, palette.muted));
}

void outcome_view(const ComputeResult& result, GuiContext& gui, const Palette& palette) {
  wrapped_text(outcome_heading(result.outcome),
               run_style(kBoldFamily, 17.0f, result.solved ? palette.good : palette.bad));
  if (!result.solved) {
    wrapped_text(result.message, run_style(TextStyle::Body, default_text_colour()));
    return;
  }
  const RunStyle small_muted = run_style(TextStyle::Small, palette.muted);
  for (size_t i = 0; i < result.rows.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    {
      Framed well(FrameStyle{palette.well, std::nullopt, 12.0f, 8.0f, 8.0f});
      answer_row(result.rows[i], gui, palette);
    }
    add_space(2.0f);
    ImGui::PopID();
  }
  if (!result.heading.empty()) wrapped_text(result.heading, small_muted);
  if (!result.assumptions.empty()) {
    std::string joined;
    for (const auto& a : result.assumptions) joined += (joined.empty() ? "" : "; ") + a;
    wrapped_text("Assumes: " + joined, small_muted);
  }
  wrapped_text("Computed in " + elapsed_text(result.elapsed_ms) + " on this computer.", small_muted);
}

// ---------------------------------------------------------------- figures

namespace {

void figure_panel(const FigureTexture& figure, const Palette& palette) {
  wrapped_text(figure.title, run_style(kBoldFamily, 15.0f, default_text_colour()));
  const GuiTexture* tex = figure.texture.get();
  const std::optional<ImVec2> size =
      tex != nullptr && tex->id != nullptr
          ? figure_image_size(tex->width, tex->height, ImGui::GetContentRegionAvail().x)
          : std::nullopt;
  if (size)
    ImGui::Image(static_cast<ImTextureID>(tex->id), *size);
  else
    wrapped_text("This figure could not be drawn.", run_style(TextStyle::Body, palette.bad));
  if (!figure.caption.empty()) wrapped_text(figure.caption, run_style(TextStyle::Small, palette.muted));
}

}  // namespace

void figures_block(const std::vector<FigureTexture>& figures, const Palette& palette, float available_width) {
  section_heading(palette.muted, "Figures for these inputs");
  const int per_row = figure_columns(available_width);
  const size_t n = figures.size();
  for (size_t first = 0; first < n; first += static_cast<size_t>(per_row)) {
    ImGui::PushID(static_cast<int>(first));
    columns(per_row, [&](int c) {
      const size_t i = first + static_cast<size_t>(c);
      if (i >= n) return;
      Framed card(card_style(palette));
      figure_panel(figures[i], palette);
    });
    ImGui::PopID();
    add_space(8.0f);
  }
}

}  // namespace desktop
