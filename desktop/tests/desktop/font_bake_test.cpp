// The font set baked ahead of any context (on several threads, stacked into
// one texture) against the set a context builds for itself: the same fonts,
// glyphs, metrics and glyph pixels, and a context made with it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "desktop/app/theme.h"
#include "desktop/app/windowless_gui.h"
#include "support/drawn_text.h"

namespace font_bake_test {
namespace {

// The bytes of a glyph's rectangle in its atlas's one-channel texture.
std::string glyph_pixels(const ImFontAtlas& atlas, const ImFontGlyph& g) {
  const auto px = [](float uv, int size) { return static_cast<int>(std::lround(uv * static_cast<float>(size))); };
  const int x0 = px(g.U0, atlas.TexWidth), x1 = px(g.U1, atlas.TexWidth);
  const int y0 = px(g.V0, atlas.TexHeight), y1 = px(g.V1, atlas.TexHeight);
  std::string out;
  if (x0 < 0 || y0 < 0 || x1 > atlas.TexWidth || y1 > atlas.TexHeight || x1 < x0 || y1 < y0) return "out of the texture";
  for (int y = y0; y < y1; ++y)
    out.append(reinterpret_cast<const char*>(atlas.TexPixelsAlpha8) + static_cast<size_t>(y) * atlas.TexWidth + x0,
               static_cast<size_t>(x1 - x0));
  return out;
}

// Bakes with no context current, as the window does.
desktop::BakedFonts bake_without_context() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(nullptr);
  desktop::BakedFonts baked = desktop::bake_math_fonts();
  ImGui::SetCurrentContext(previous);
  return baked;
}

TEST(StartSpeedFontBake, BakedAheadMatchesTheSetAContextBuilds) {
  desktop::BakedFonts baked = bake_without_context();
  ASSERT_NE(baked.atlas, nullptr);
  ASSERT_NE(baked.fonts, nullptr);
  ASSERT_TRUE(baked.atlas->IsBuilt());
  ASSERT_NE(baked.atlas->TexPixelsAlpha8, nullptr);
  EXPECT_LE(baked.atlas->TexWidth, 4096);
  EXPECT_LE(baked.atlas->TexHeight, 4096);

  desktop::WindowlessGui gui;
  const desktop::FontFamilies* own = desktop::font_families(gui.context());
  ASSERT_NE(own, nullptr);
  const ImFontAtlas& own_atlas = *ImGui::GetIO().Fonts;
  ASSERT_NE(own_atlas.TexPixelsAlpha8, nullptr);

  // No larger than the single atlas, and as it a power of two high: the
  // texture coordinates stay exact.
  EXPECT_LE(baked.atlas->TexHeight, own_atlas.TexHeight);
  EXPECT_EQ(baked.atlas->TexHeight & (baked.atlas->TexHeight - 1), 0);

  // The fonts in the same order (the first is the toolkit's default).
  ASSERT_EQ(baked.atlas->Fonts.Size, own_atlas.Fonts.Size);
  ASSERT_EQ(baked.fonts->families().size(), own->families().size());
  int glyphs = 0;
  for (size_t f = 0; f < own->families().size(); ++f) {
    const auto& a = baked.fonts->families()[f];
    const auto& b = own->families()[f];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.faces, b.faces);
    ASSERT_EQ(a.sizes.size(), b.sizes.size()) << b.name;
    for (size_t s = 0; s < b.sizes.size(); ++s) {
      const ImFont* x = a.sizes[s].font;
      const ImFont* y = b.sizes[s].font;
      const std::string where = b.name + " " + std::to_string(b.sizes[s].em);
      EXPECT_EQ(a.sizes[s].em, b.sizes[s].em) << where;
      EXPECT_EQ(a.sizes[s].complete, b.sizes[s].complete) << where;
      ASSERT_EQ(x->ContainerAtlas, baked.atlas.get()) << where;
      EXPECT_STREQ(x->GetDebugName(), y->GetDebugName()) << where;
      EXPECT_EQ(x->FontSize, y->FontSize) << where;
      EXPECT_EQ(x->Ascent, y->Ascent) << where;
      EXPECT_EQ(x->Descent, y->Descent) << where;
      ASSERT_NE(x->FallbackGlyph, nullptr) << where;
      EXPECT_EQ(x->FallbackGlyph->Codepoint, y->FallbackGlyph->Codepoint) << where;
      ASSERT_EQ(x->Glyphs.Size, y->Glyphs.Size) << where;
      for (int i = 0; i < y->Glyphs.Size; ++i) {
        const ImFontGlyph& g = x->Glyphs[i];
        const ImFontGlyph& h = y->Glyphs[i];
        ASSERT_EQ(g.Codepoint, h.Codepoint) << where;
        EXPECT_TRUE(g.Visible == h.Visible && g.AdvanceX == h.AdvanceX && g.X0 == h.X0 && g.Y0 == h.Y0 &&
                    g.X1 == h.X1 && g.Y1 == h.Y1)
            << where << " U+" << std::hex << g.Codepoint;
        if (h.Visible) {
          EXPECT_EQ(glyph_pixels(*baked.atlas, g), glyph_pixels(own_atlas, h)) << where << " U+" << std::hex << g.Codepoint;
        }
        ++glyphs;
      }
    }
  }
  EXPECT_GT(glyphs, 10000);

  // The white pixel the shapes are drawn with is white.
  const int wx = static_cast<int>(baked.atlas->TexUvWhitePixel.x * baked.atlas->TexWidth);
  const int wy = static_cast<int>(baked.atlas->TexUvWhitePixel.y * baked.atlas->TexHeight);
  ASSERT_TRUE(wx >= 0 && wx < baked.atlas->TexWidth && wy >= 0 && wy < baked.atlas->TexHeight);
  EXPECT_EQ(baked.atlas->TexPixelsAlpha8[static_cast<size_t>(wy) * baked.atlas->TexWidth + wx], 0xFF);
}

TEST(StartSpeedFontBake, AContextMadeWithTheBakedAtlasKeepsItAndDraws) {
  desktop::BakedFonts baked = bake_without_context();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* ctx = ImGui::CreateContext(baked.atlas.get());
  ImGui::SetCurrentContext(ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(400.0f, 300.0f);
  io.DeltaTime = 1.0f / 60.0f;
  const desktop::FontFamilies* fonts = baked.fonts.get();
  desktop::adopt_math_fonts(ctx, std::move(baked.fonts));
  EXPECT_EQ(desktop::font_families(ctx), fonts);
  EXPECT_EQ(io.FontDefault, fonts->pick(desktop::kProportional, 14.5f).font);
  // Installing again keeps the baked set instead of baking anew.
  desktop::install_math_fonts(ctx);
  EXPECT_EQ(desktop::font_families(ctx), fonts);
  EXPECT_EQ(io.Fonts, baked.atlas.get());

  // A new window shows from its second frame.
  for (int frame = 0; frame < 2; ++frame) {
    ImGui::NewFrame();
    ImGui::Begin("w");
    ImGui::TextUnformatted("ω ≤ ∑ x²");
    ImGui::End();
    ImGui::Render();
  }
  EXPECT_TRUE(desktop_test::DrawnText::of(ImGui::GetDrawData()).shows("ω ≤ ∑ x²"));

  desktop::forget_gui_context(ctx);
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(previous);
  // A shared atlas stays locked after its context; unlocked, it can go.
  baked.atlas->Locked = false;
}

}  // namespace
}  // namespace font_bake_test
