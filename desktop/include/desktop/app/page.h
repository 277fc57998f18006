#pragma once
// The central page: the not-read card, then the model overview (home and
// overview views) or the capability page (reading card, header with its
// typeset equation and conditions, form, outcome, explanation, figures).
// The page collects the user's choices while it draws and acts on them
// after drawing, through the navigation of app_state.h.
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"

namespace desktop {

// The central panel's content: the centred column of at most 1180 points
// with the page of the current view.
void central_page(DesktopApp& app, GuiContext& gui, const Palette& palette);

// Parts the page is made of (also used by the tests).
struct FormActions {
  bool compute = false;
  bool reset = false;
};
void input_form(CapabilityForm& form, std::string_view key, bool busy, const std::optional<std::string>& focus,
                const Palette& palette, FormActions& actions);
void outcome_view(const ComputeResult& result, GuiContext& gui, const Palette& palette);
void figures_block(const std::vector<FigureTexture>& figures, const Palette& palette, float available_width);

// Texts and numbers of the page.
std::string elapsed_text(double elapsed_ms);                // "0.40 ms", "12.3 ms", "1234 ms"
std::string cut_display_text(std::string_view text);        // first 1500 characters, " …" when cut
std::string copy_text(const AnswerRow& row);                // exact text, then " {unit}" when there is one
int overview_columns(float available_width);                // floor(A / 360) in 1..3
int form_columns(float available_width);                    // floor(A / 330) in 1..3
int figure_columns(float available_width);                  // 2 from 900, else 1
std::string outcome_heading(std::string_view outcome);      // "Answer", "Not computed", ...
void reset_form(CapabilityForm& form);                      // back to the worked example

}  // namespace desktop
