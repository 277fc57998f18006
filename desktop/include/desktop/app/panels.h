#pragma once
// The window's frame around the central page: the top bar, the side panel
// with search and the topic tree, the About window, and the helpers they
// and the start-up share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"
#include "desktop/compute/long_text.h"
#include "desktop/data/catalog.h"

struct ImGuiContext;

namespace desktop {

// --------------------------------------------------------------- start-up

// A --open value split at its first "/": the model part and the capability
// part (empty when there is no slash).
struct OpenTarget {
  std::string model_id;
  std::string key;
  bool operator==(const OpenTarget&) const = default;
};
OpenTarget parse_open_value(std::string_view value);

// Whether the context's current style is a dark one (its windows darker
// than its text): the theme used when --theme names none.
bool current_style_is_dark(ImGuiContext* ctx);

// Pixels whose buffer holds exactly width x height x 4 bytes, each side
// from 1 to kMaxCanvasSide.
bool figure_pixels_usable(const FigurePixels& pixels);

// ----------------------------------------------------------------- panels

// The width of the side panel at first, and its limits when dragged.
inline constexpr float kSidePanelWidth = 330.0f;
inline constexpr float kSidePanelMinWidth = 250.0f;
inline constexpr float kSidePanelMaxWidth = 560.0f;

// The top bar: wordmark, ask box, "Ask", and at the right end the theme
// switch and "About".
void top_bar(Rgba accent, DesktopApp& app, GuiContext& gui);
// The right-hand end of the top bar (the row's cursor stands where the
// theme switch begins). A click on the switch sets theme_switch_requested.
void theme_switch(DesktopApp& app);
// Applies a click on the theme switch: the new theme, and the page's
// figures redrawn for it in the background when they were drawn for the
// other one. Gives whether a figure worker was started. Called where no
// style colour is pushed (the end of app_update).
bool switch_theme(DesktopApp& app, GuiContext& gui);

// The side panel's content: search field, then results or the topic tree.
void search_box(DesktopApp& app, GuiContext& gui, const Palette& palette);

// The About window's body.
void about_window(Rgba muted, Rgba accent);

// The texts of the About window, from top to bottom; a line whose build
// setting is empty is empty and left out.
struct AboutText {
  std::string title;
  std::string version_line;
  std::string size_line;
  std::string local_line;
  std::string keyboard_line;
  std::string contact_line;  // web address and support addresses
  std::string notice_line;   // legal notice and the font credit
};
AboutText about_text(const Catalog& catalog);


// ------------------------------------------------------------------ texts

inline constexpr std::string_view kSearchHint = "Search this model  (Ctrl+K)";
inline constexpr std::string_view kNothingMatches = "Nothing matches. Try fewer or shorter words.";
inline constexpr std::string_view kAskHint =
    "Ask in words, e.g. A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";
inline constexpr std::string_view kThemeToLight = "\u2600 Light";
inline constexpr std::string_view kThemeToDark = "\u263E Dark";

}  // namespace desktop
