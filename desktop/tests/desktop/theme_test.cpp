// Palettes, the two theme styles and the installed fonts and families.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <map>

#include "desktop/app/theme.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/data/embedded.h"

namespace theme_test {
namespace {

using desktop::Rgba;

// Checks the theme at three levels: the raw palette colours, the ImGui style built from them, and
// the fonts baked into the atlas. The palette tests are plain calls. The ThemeGui tests share one
// windowless GUI for the whole suite, so the live style carries over between tests, and those that
// switch the theme end by applying the light one. The font tests work out from the embedded font
// files, through FreeType, which face should supply a character, and compare that with what the
// atlas holds.
TEST(ThemePalette, ConstantTablesOfBothThemes) {
  const desktop::Palette& d = desktop::kDarkPalette;
  const desktop::Palette& l = desktop::kLightPalette;
  const std::pair<Rgba, uint32_t> dark[] = {
      {d.background, 0x121117}, {d.panel, 0x17161d}, {d.card, 0x1d1c25}, {d.border, 0x302e3b},
      {d.text, 0xe8e6ef},       {d.muted, 0xa09dac}, {d.accent, 0xff5c93}, {d.good, 0x3dd69b},
      {d.bad, 0xff8a7a},        {d.well, 0x14131a}};
  const std::pair<Rgba, uint32_t> light[] = {
      {l.background, 0xf5f4f8}, {l.panel, 0xeeecf3}, {l.card, 0xffffff}, {l.border, 0xe0dee8},
      {l.text, 0x1d1b26},       {l.muted, 0x6b6878}, {l.accent, 0xe0306f}, {l.good, 0x128a5e},
      {l.bad, 0xb43a2a},        {l.well, 0xfaf9fc}};
  // Each span takes its length into its type, so the two tables must have equally many rows. A
  // colour added to only one of them stops this line from compiling.
  for (const auto& table : {std::span(dark), std::span(light)}) {
    for (const auto& [c, rgb] : table) {
      // Colours are packed as 0xRRGGBB with a zero top byte, so red needs no mask: 0xff5c93 gives
      // 255, 92 and 147.
      EXPECT_EQ(c.r, rgb >> 16);
      EXPECT_EQ(c.g, (rgb >> 8) & 0xff);
      EXPECT_EQ(c.b, rgb & 0xff);
      EXPECT_EQ(c.a, 255);
    }
  }
  // Compares addresses, so palette_for must hand out the constants themselves and not copies.
  EXPECT_EQ(&desktop::palette_for(true), &desktop::kDarkPalette);
  EXPECT_EQ(&desktop::palette_for(false), &desktop::kLightPalette);
}

TEST(ThemePalette, SelectionFillIsThePremultipliedAccent) {
  // The light accent is (224, 48, 111). A quarter of it is 56, 12 and 27.75, rounded to 28, and
  // the alpha is 0.25 * 255 = 63.75, rounded to 64.
  EXPECT_EQ(desktop::premultiplied_selection(desktop::kLightPalette.accent, 0.25f), (Rgba{56, 12, 28, 64}));
  EXPECT_EQ(desktop::premultiplied_selection(desktop::kDarkPalette.accent, 0.45f), (Rgba{115, 41, 66, 115}));
  // An opacity above 1 counts as 1, and one that is not a number gives a fully transparent fill.
  EXPECT_EQ(desktop::premultiplied_selection(Rgba{255, 255, 255, 255}, 2.0f), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(desktop::premultiplied_selection(Rgba{255, 255, 255, 255}, NAN), (Rgba{0, 0, 0, 0}));
  // Drawn with straight alpha it is the accent at that opacity.
  EXPECT_EQ(desktop::straight_alpha(Rgba{56, 12, 28, 64}), (Rgba{223, 48, 112, 64}));
  // With alpha 0 there is no colour to recover and nothing to divide by, so the result is all
  // zero.
  EXPECT_EQ(desktop::straight_alpha(Rgba{0, 0, 0, 0}), (Rgba{0, 0, 0, 0}));
}

// Equality here covers every colour but only the sizes listed below. A style field missing from
// the lists can differ unnoticed, so a newly themed size has to be added to both.
bool same_style(const ImGuiStyle& a, const ImGuiStyle& b) {
  for (int i = 0; i < ImGuiCol_COUNT; ++i)
    if (std::memcmp(&a.Colors[i], &b.Colors[i], sizeof(ImVec4)) != 0) return false;
  const float fa[] = {a.Alpha, a.WindowRounding, a.WindowBorderSize, a.ChildRounding, a.ChildBorderSize,
                      a.PopupRounding, a.PopupBorderSize, a.FrameRounding, a.FrameBorderSize, a.IndentSpacing,
                      a.ColumnsMinSpacing, a.ScrollbarSize, a.ScrollbarRounding, a.GrabMinSize, a.GrabRounding,
                      a.TabRounding, a.TabBorderSize, a.ItemSpacing.x, a.ItemSpacing.y, a.FramePadding.x,
                      a.FramePadding.y, a.WindowPadding.x, a.WindowPadding.y, a.ItemInnerSpacing.x};
  // Must name the same fields in the same order as fa, since the arrays are compared position by
  // position.
  const float fb[] = {b.Alpha, b.WindowRounding, b.WindowBorderSize, b.ChildRounding, b.ChildBorderSize,
                      b.PopupRounding, b.PopupBorderSize, b.FrameRounding, b.FrameBorderSize, b.IndentSpacing,
                      b.ColumnsMinSpacing, b.ScrollbarSize, b.ScrollbarRounding, b.GrabMinSize, b.GrabRounding,
                      b.TabRounding, b.TabBorderSize, b.ItemSpacing.x, b.ItemSpacing.y, b.FramePadding.x,
                      b.FramePadding.y, b.WindowPadding.x, b.WindowPadding.y, b.ItemInnerSpacing.x};
  // Compares bits with no tolerance: switching has to restore the exact values, not close ones.
  return std::memcmp(fa, fb, sizeof(fa)) == 0;
}

class ThemeGui : public ::testing::Test {
 protected:
  // Runs once for the suite, so every test sees the same context and atlas. ImGui::GetStyle()
  // reads the current context while apply_theme is given ctx(), so the tests need the two to be
  // the same.
  static void SetUpTestSuite() { gui_ = std::make_unique<desktop::WindowlessGui>(); }
  // Destroys the GUI while the test program is still running normally, not during the destruction
  // of statics at exit.
  static void TearDownTestSuite() { gui_.reset(); }
  ImGuiContext* ctx() const { return gui_->context(); }
  static inline std::unique_ptr<desktop::WindowlessGui> gui_;
};

TEST_F(ThemeGui, SwitchingBackAndForthGivesTheSameLook) {
  desktop::apply_theme(ctx(), false);
  // A copy, because GetStyle() returns a reference to the live style, which the next apply_theme
  // overwrites.
  const ImGuiStyle light = ImGui::GetStyle();
  desktop::apply_theme(ctx(), true);
  const ImGuiStyle dark = ImGui::GetStyle();
  // Without this, a same_style that accepted everything would let the comparisons below pass.
  EXPECT_FALSE(same_style(light, dark));
  EXPECT_TRUE(desktop::theme_is_dark(ctx()));
  // Someone tampers with the live style; the next switch writes it whole.
  ImGui::GetStyle().Colors[ImGuiCol_Button] = ImVec4(1, 0, 0, 1);
  ImGui::GetStyle().FrameRounding = 0.0f;
  desktop::apply_theme(ctx(), false);
  EXPECT_TRUE(same_style(ImGui::GetStyle(), light));
  EXPECT_TRUE(same_style(desktop::theme_style(ctx(), false).style, light));
  desktop::apply_theme(ctx(), true);
  EXPECT_TRUE(same_style(ImGui::GetStyle(), dark));
  desktop::apply_theme(ctx(), false);
}

TEST_F(ThemeGui, ProgramChangesOnTheStandardStyles) {
  for (bool dark : {false, true}) {
    desktop::apply_theme(ctx(), dark);
    const desktop::ThemeStyle& t = desktop::theme_style(ctx(), dark);
    const desktop::Palette& p = desktop::palette_for(dark);
    // Refers to the live style, while t is the stored one; the checks below draw on both.
    const ImGuiStyle& s = ImGui::GetStyle();
    // Packs the float channels back to 8 bits each, so they compare exactly with the palette's
    // integer colours.
    auto rgba = [](ImVec4 v) { return ImGui::ColorConvertFloat4ToU32(v); };
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_WindowBg]), p.background.to_imgui());
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_PopupBg]), p.card.to_imgui());
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_TableRowBgAlt]), p.panel.to_imgui());
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_FrameBg]), p.well.to_imgui());
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_Text]), p.text.to_imgui());
    EXPECT_EQ(rgba(s.Colors[ImGuiCol_Border]), p.border.to_imgui());
    EXPECT_EQ(t.hyperlink, p.accent);
    EXPECT_EQ(t.selection_stroke, p.accent);
    // The selection alpha is the rounded one of premultiplied_selection: 0.45 becomes 115 of 255
    // in dark, 0.25 becomes 64 of 255 in light.
    EXPECT_NEAR(s.Colors[ImGuiCol_TextSelectedBg].w, dark ? 115.0f / 255.0f : 64.0f / 255.0f, 1e-6);
    EXPECT_EQ(s.FrameRounding, 6.0f);
    EXPECT_EQ(s.WindowRounding, 10.0f);
    EXPECT_EQ(s.FrameBorderSize, 1.0f);
    EXPECT_EQ(s.ItemSpacing.x, 8.0f);
    EXPECT_EQ(s.ItemSpacing.y, 7.0f);
    EXPECT_EQ(s.FramePadding.x, 10.0f);
    EXPECT_EQ(s.FramePadding.y, 5.0f);
    EXPECT_EQ(t.control_height, 26.0f);
    // Untouched settings keep the toolkit's standard value for the theme.
    ImGuiStyle standard;
    // These calls fill in colours only; the roundings compared below come from the constructor of
    // ImGuiStyle.
    if (dark) ImGui::StyleColorsDark(&standard); else ImGui::StyleColorsLight(&standard);
    EXPECT_EQ(std::memcmp(&s.Colors[ImGuiCol_ButtonHovered], &standard.Colors[ImGuiCol_ButtonHovered], sizeof(ImVec4)), 0);
    EXPECT_EQ(s.PopupRounding, standard.PopupRounding);
    EXPECT_EQ(s.ChildRounding, standard.ChildRounding);
  }
  desktop::apply_theme(ctx(), false);
}

TEST_F(ThemeGui, TextStylesSurviveThemeSwitches) {
  // Dark comes twice, so a theme is also checked after having been left and entered again.
  for (bool dark : {true, false, true}) {
    desktop::apply_theme(ctx(), dark);
    using desktop::TextStyle;
    EXPECT_EQ(desktop::text_style(ctx(), TextStyle::Heading), (desktop::TextStyleSpec{"bold", 22.0f}));
    EXPECT_EQ(desktop::text_style(ctx(), TextStyle::Body), (desktop::TextStyleSpec{"proportional", 14.5f}));
    EXPECT_EQ(desktop::text_style(ctx(), TextStyle::Button), (desktop::TextStyleSpec{"proportional", 14.0f}));
    EXPECT_EQ(desktop::text_style(ctx(), TextStyle::Small), (desktop::TextStyleSpec{"proportional", 12.0f}));
    EXPECT_EQ(desktop::text_style(ctx(), TextStyle::Monospace), (desktop::TextStyleSpec{"monospace", 14.0f}));
    // Heading and body fonts are baked at exactly their sizes.
    desktop::FontPick heading = desktop::text_style_font(TextStyle::Heading);
    ASSERT_NE(heading.font, nullptr);
    // FontSize is ImGui's drawing size and not the em size, hence the factor.
    EXPECT_NEAR(heading.font->FontSize, 22.0f * desktop::kDrawSizePerEm, 1e-4);
    EXPECT_NEAR(desktop::text_style_font(TextStyle::Body).font->FontSize, 14.5f * desktop::kDrawSizePerEm, 1e-4);
  }
  desktop::apply_theme(ctx(), false);
}

// The glyph boxes of a font, to tell which face a glyph was taken from.
bool same_glyph(const ImFontGlyph* a, const ImFontGlyph* b) {
  // Leaves out the texture coordinates, which differ between fonts because each baked glyph has
  // its own place in the atlas. Two missing glyphs do not count as the same.
  return a != nullptr && b != nullptr && a->AdvanceX == b->AdvanceX && a->X0 == b->X0 && a->Y0 == b->Y0 &&
         a->X1 == b->X1 && a->Y1 == b->Y1;
}

TEST_F(ThemeGui, FamiliesTakeEachGlyphFromTheFirstFaceThatHasIt) {
  const desktop::FontFamilies* fonts = desktop::font_families(ctx());
  ASSERT_NE(fonts, nullptr);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  // Has to hold every face name the families use: a name missing here would make ft[f] below
  // insert and use a null face.
  const std::map<std::string, desktop::Face> faces = {
      {"sans", desktop::Face::Sans},   {"bold", desktop::Face::Bold},         {"mono", desktop::Face::Mono},
      {"serif", desktop::Face::Serif}, {"serif-it", desktop::Face::SerifItalic}, {"serif-bf", desktop::Face::SerifBold}};
  std::map<std::string, FT_Face> ft;
  for (const auto& [name, face] : faces) {
    auto data = desktop::embedded_font(face);
    // FreeType reads from this memory without copying it, so the embedded bytes must stay in place
    // until FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(lib, data.data(), static_cast<FT_Long>(data.size()), 0, &ft[name]), 0);
  }
  // Each face alone, as the first face of a family, at an em size both bake.
  // (DejaVu Sans Bold has every glyph DejaVu Sans has in these ranges.)
  struct Reference {
    const char* family;
    const char* face;
    // A family that takes the same characters from this face, so its glyph shows what the face
    // looks like.
    const char* reference_family;
    // Both families need this size baked; otherwise pick could return different sizes and the
    // boxes would not match.
    float em;
  };
  const Reference refs[] = {
      {"math-it", "serif", "math", 15.5f},     {"math-it", "sans", "proportional", 15.5f},
      {"math-bf", "serif", "math", 15.5f},     {"math-bf", "sans", "proportional", 15.5f},
      {"math", "sans", "proportional", 15.5f}, {"monospace", "sans", "proportional", 14.0f},
  };
  // Comparisons made for each "family/face" pair, such as "math/sans", so that a pair no character
  // reached fails at the end.
  std::map<std::string, int> checked;
  // Both ends are included. All values fit in 16 bits, so the casts to ImWchar below lose nothing.
  const char32_t ranges[][2] = {{0x20, 0x7E}, {0xA0, 0xFF}, {0x370, 0x3FF}, {0x2000, 0x209F}, {0x2100, 0x214F}, {0x2190, 0x22FF}, {0x2308, 0x230B}, {0x2600, 0x2600}, {0x263E, 0x263E}, {0x27E8, 0x27E9}};
  for (const auto* fam = fonts->families().data(); fam != fonts->families().data() + fonts->families().size(); ++fam) {
    for (const auto& r : ranges) {
      for (char32_t c = r[0]; c <= r[1]; ++c) {
        std::string first;
        // The faces stand in order of preference; the first whose character map has c should
        // supply the glyph.
        for (const auto& f : fam->faces)
          if (FT_Get_Char_Index(ft[f], c) != 0) {
            first = f;
            break;
          }
        for (const Reference& ref : refs) {
          if (fam->name != ref.family || first != ref.face) continue;
          // The NoFallback lookup gives null for a missing character, where the ordinary one would
          // give a substitute glyph and hide the gap.
          const ImFontGlyph* g = fonts->pick(fam->name, ref.em).font->FindGlyphNoFallback(static_cast<ImWchar>(c));
          const ImFontGlyph* want = fonts->pick(ref.reference_family, ref.em).font->FindGlyphNoFallback(static_cast<ImWchar>(c));
          EXPECT_TRUE(same_glyph(g, want)) << fam->name << " U+" << std::hex << static_cast<uint32_t>(c);
          ++checked[std::string(ref.family) + "/" + ref.face];
        }
        // No face of the family has this character, so nothing can be asked of the atlas.
        if (first.empty()) continue;
        EXPECT_NE(fonts->pick(fam->name, 15.5f).font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << fam->name << " U+" << std::hex << static_cast<uint32_t>(c);
      }
    }
  }
  // Every fallback above was met by real characters.
  for (const Reference& ref : refs) EXPECT_GT((checked[std::string(ref.family) + "/" + ref.face]), 0) << ref.family << "/" << ref.face;
  // Faces go before their library, which would otherwise free them first and leave these pointers
  // dangling.
  for (auto& [name, f] : ft) FT_Done_Face(f);
  FT_Done_FreeType(lib);
}

TEST_F(ThemeGui, EveryFamilyHasTheFormulaCharacters) {
  const desktop::FontFamilies* fonts = desktop::font_families(ctx());
  const char32_t chars[] = {U'—', U'·', U'…', U'′', U'″', U'‴', U'‖', U'ℓ', U'↑', U'↓', U'→', U'∑', U'∏', U'∫',
                            U'√', U'∞', U'≤', U'≥', U'≈', U'≠', U'±', U'∓', U'∂', U'⌈', U'⌉', U'⌊', U'⌋', U'⟨',
                            U'⟩', U'☀', U'☾', U'ω', U'π', U'Ω', U'é', U'•', U'²', U'₀'};
  for (const auto& fam : fonts->families())
    for (const auto& baked : fam.sizes) {
      // A size not marked complete may hold only some characters, so it is not held to the whole
      // list.
      if (!baked.complete) continue;
      for (char32_t c : chars)
        EXPECT_NE(baked.font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << fam.name << " " << baked.em << " U+" << std::hex << static_cast<uint32_t>(c);
    }
  // The atlas stays within 4096 x 4096.
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  EXPECT_LE(atlas->TexWidth, 4096);
  EXPECT_LE(atlas->TexHeight, 4096);
}

// Only sizes that have all characters of the text count. For "math" at 30.45, "∑" gets 30.5 but
// "x∑" drops to 21. Above the largest usable size the largest is taken (100 gives 21), below the
// smallest the smallest (1 gives 8). An unknown family still yields a font, and a size that is not
// a number gives 21.
TEST_F(ThemeGui, PickTakesTheNearestBakedSizeAtOrAbove) {
  const desktop::FontFamilies* fonts = desktop::font_families(ctx());
  struct Case {
    const char* family;
    float size;
    const char* text;
    // The em size expected, before the kDrawSizePerEm factor.
    float baked;
  };
  const Case cases[] = {
      {"math", 21.0f, "x", 21.0f},     {"math", 20.9f, "x", 21.0f},       {"math", 14.91f, "x", 15.5f},
      {"math", 16.8f, "x", 18.0f},     {"math", 30.45f, "∑", 30.5f},      {"math", 30.45f, "x∑", 21.0f},
      {"math", 100.0f, "x", 21.0f},    {"math", 1.0f, "x", 8.0f},         {"prose", 18.8f, "far", 20.0f},
      {"no such family", 14.5f, "x", 14.5f}, {"math-it", NAN, "x", 21.0f}, {"math", 22.0f, "∫", 25.0f},
  };
  for (const Case& c : cases) {
    desktop::FontPick p = fonts->pick(c.family, c.size, c.text);
    ASSERT_NE(p.font, nullptr) << c.family;
    EXPECT_NEAR(p.font->FontSize, c.baked * desktop::kDrawSizePerEm, 1e-3) << c.family << " " << c.size << " " << c.text;
  }
}

}  // namespace
}  // namespace theme_test
