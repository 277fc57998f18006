#pragma once
// The program's look: the two colour palettes, the fonts and font families
// installed on a GUI context, and the light and dark visual styles.
//
// Sizes of text are em sizes in points (the size of the font's em square).
// Dear ImGui sizes its fonts by line height (ascender minus descender); for
// the DejaVu faces that is kDrawSizePerEm em, so every font is baked and
// drawn at em size x kDrawSizePerEm.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace desktop {

// An 8-bit sRGB colour with straight alpha.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
  ImU32 to_imgui() const { return IM_COL32(r, g, b, a); }
  ImVec4 to_vec4() const { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};

// The ten colours the panels and pages draw with.
struct Palette {
  Rgba background;  // fill of the central panel
  Rgba panel;       // fill of the top and side panels
  Rgba card;        // fill of cards on the page
  Rgba border;      // stroke of the panels and cards
  Rgba text;        // strong text
  Rgba muted;       // secondary text
  Rgba accent;
  Rgba good;
  Rgba bad;
  Rgba well;        // inset fill of answer rows and equation boxes
  bool operator==(const Palette&) const = default;
};

extern const Palette kDarkPalette;
extern const Palette kLightPalette;
inline const Palette& palette_for(bool dark) { return dark ? kDarkPalette : kLightPalette; }

// The selection fill: the accent with all four channels multiplied by the
// factor, each c x f + 0.5 clamped to 0..255 and cut to an integer. The
// result is premultiplied (as the colour would be composited).
Rgba premultiplied_selection(Rgba accent, float factor);
// The same colour with straight alpha, as Dear ImGui blends it.
Rgba straight_alpha(Rgba premultiplied);

// Line height over em size of the DejaVu faces: (1901 + 483) / 2048.
inline constexpr float kDrawSizePerEm = 2384.0f / 2048.0f;

// Family names. "proportional" and "monospace" are the two standard
// families; "prose" in a formula is the proportional family.
inline constexpr std::string_view kProportional = "proportional";
inline constexpr std::string_view kMonospace = "monospace";
inline constexpr std::string_view kBoldFamily = "bold";
inline constexpr std::string_view kMathFamily = "math";
inline constexpr std::string_view kMathItalicFamily = "math-it";
inline constexpr std::string_view kMathBoldFamily = "math-bf";

// One baked font of a family and the Dear ImGui size to draw it at for the
// requested em size (the font scales from its baked size).
struct FontPick {
  ImFont* font = nullptr;
  float draw_size = 0.0f;
};

struct BakedFonts;

// The fonts handle: every family as fonts baked at a few em sizes, each font
// merged from the family's faces in fallback order.
class FontFamilies {
 public:
  struct Baked {
    float em = 0.0f;     // baked em size
    ImFont* font = nullptr;
    bool complete = true;  // baked with every glyph range of the family
  };
  struct Family {
    std::string name;
    std::vector<std::string> faces;  // font names, first match wins
    std::vector<Baked> sizes;        // ascending em
  };

  // The font for a run of `text` at em size `size`: the smallest baked size at
  // or above the request that holds every character of the text, else the
  // largest complete one. An unknown family gives the proportional family.
  FontPick pick(std::string_view family, float size, std::string_view text = {}) const;
  const Family* find(std::string_view family) const;
  const std::vector<Family>& families() const { return families_; }

 private:
  friend void install_math_fonts(ImGuiContext* ctx);
  friend BakedFonts bake_math_fonts();
  std::vector<Family> families_;
};

// The five text styles.
enum class TextStyle : uint8_t { Heading, Body, Button, Small, Monospace };
inline constexpr size_t kTextStyleCount = 5;
struct TextStyleSpec {
  std::string_view family;
  float size = 0.0f;  // em size in points
  bool operator==(const TextStyleSpec&) const = default;
};

// A theme's visual style: the toolkit style and what Dear ImGui 1.86 has no
// setting for (text styles, control height, link and selection strokes).
struct ThemeStyle {
  ImGuiStyle style;
  std::array<TextStyleSpec, kTextStyleCount> text_styles{};
  float control_height = 0.0f;
  Rgba hyperlink;
  Rgba selection_stroke;
  float selection_stroke_width = 1.0f;
  bool dark = false;
};

// Sets the five text styles, item spacing 8 x 7, button padding 10 x 5 and
// control height 26.
void text_styles_and_spacing(ThemeStyle& theme);

// Replaces the context's font set by the six DejaVu faces (referenced, not
// copied) and the families proportional, monospace, "bold", "math",
// "math-it" and "math-bf"; builds the atlas. Idempotent per context.
void install_math_fonts(ImGuiContext* ctx);

// The same font set baked ahead of any GUI context: an atlas of its own,
// already built, and the families that point into it.
struct BakedFonts {
  std::unique_ptr<ImFontAtlas> atlas;
  std::unique_ptr<FontFamilies> fonts;
};
// Bakes the font set without a GUI context, so that it can run on another
// thread while the window is created. The toolkit's allocator counts into
// the current context: while it runs no Dear ImGui context may be current
// or be created on any other thread.
BakedFonts bake_math_fonts();
// Installs fonts from bake_math_fonts on a context created with their atlas
// (ImGui::CreateContext(baked.atlas.get())); install_math_fonts then keeps
// them. The atlas must outlive the context.
void adopt_math_fonts(ImGuiContext* ctx, std::unique_ptr<FontFamilies> fonts);

// Writes the style of the chosen theme whole (standard style of the theme
// plus the program's changes), rewrites both themes' text styles and spacing,
// and makes it the context's style.
void apply_theme(ImGuiContext* ctx, bool dark);

// The kept style of a theme on that context (the standard style with the
// program's changes once apply_theme has written it).
const ThemeStyle& theme_style(ImGuiContext* ctx, bool dark);
// The theme chosen last by apply_theme (light before the first call).
bool theme_is_dark(ImGuiContext* ctx);
TextStyleSpec text_style(ImGuiContext* ctx, TextStyle which);

// The fonts installed on a context; nullptr before install_math_fonts.
const FontFamilies* font_families(ImGuiContext* ctx);
// The font of a family for an em size on the current context, for widgets:
// push it and draw at FontPick::draw_size. Null font when no fonts are
// installed.
FontPick family_font(std::string_view family, float size);
FontPick text_style_font(TextStyle which);

// Drops what this module keeps for a context; call before destroying it.
void forget_gui_context(ImGuiContext* ctx);

}  // namespace desktop
