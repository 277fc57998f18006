// Thin strokes of a figure as the window shows it. Figures are rasterised at
// twice their size and drawn smaller; a stroke one or two texels thin must
// still show on screen, or "-0.5" reads "0.5". The Butterworth design's bar
// chart is opened in the real window under Xvfb, in both themes, at the two
// usual window sizes and at widths from the narrowest to the widest, scrolled
// into view with the mouse wheel, and read back from a screenshot
// (gui-output/figure_strokes_*.png): the minus of each negative tick label
// and the frame's one-pixel edge must stand out from the card behind them.
// Where a mark is on screen comes from the figure's own pixels (the figure
// drawn again with the mark edited out of its SVG) mapped onto the place the
// window drew the texture. Runs itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"
#include "desktop/compute/rasterize.h"
#include "gui/window_driver.h"

namespace figure_strokes_gui_test {
namespace {

// These tests send X input.
bool with_a_display() { return gui_test::with_a_display("xdotool"); }

// A box of pixels, [x0, x1) by [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// One thin mark of the bar chart: the SVG text that draws it, what that text
// is replaced by to leave the mark out, and the part of the picture (in its
// own units, 520 by 340) where the mark is looked for.
struct Mark {
  const char* name;
  const char* with;
  const char* without;
  std::array<float, 4> area;  // x0, y0, x1, y1
};

// The tick labels are anchored at their right end, so the digits stay where
// they are when the minus goes. The frame's left edge is looked at between
// two grid lines, where nothing else is drawn near it.
const Mark kMarks[] = {
    {"minus of the tick label -1", ">-1</text>", ">1</text>", {0, 0, 520, 340}},
    {"minus of the tick label -0.5", ">-0.5</text>", ">0.5</text>", {0, 0, 520, 340}},
    {"left edge of the frame", "<rect class=\"qvp-f\" ", "<rect class=\"qvp-f\" display=\"none\" ", {90, 175, 102, 205}},
};

// Where the window drew a texture in the last frame: the box of its
// vertices and the clip rectangle of its draw command.
struct Placement {
  ImVec2 min, max;
  ImVec4 clip;
};

std::optional<Placement> placement_of(ImTextureID id) {
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return std::nullopt;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.TextureId != id || cmd.ElemCount == 0) continue;
      Placement p{ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f), cmd.ClipRect};
      for (unsigned k = 0; k < cmd.ElemCount; ++k) {
        const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + k])];
        p.min = ImVec2(std::min(p.min.x, v.pos.x), std::min(p.min.y, v.pos.y));
        p.max = ImVec2(std::max(p.max.x, v.pos.x), std::max(p.max.y, v.pos.y));
      }
      return p;
    }
  }
  return std::nullopt;
}

const uint8_t* texel(const desktop::FigurePixels& f, int x, int y) {
  return &f.pixels[(static_cast<size_t>(y) * f.width + static_cast<size_t>(x)) * 4];
}

// The texels of the figure where it differs from the figure drawn without
// the mark, within the area.
PixelBox ink_of(const desktop::FigurePixels& shown, const desktop::FigurePixels& without, const Mark& mark) {
  const float per_unit = static_cast<float>(shown.width) / 520.0f;
  const int ax0 = std::max(0, static_cast<int>(mark.area[0] * per_unit));
  const int ay0 = std::max(0, static_cast<int>(mark.area[1] * per_unit));
  const int ax1 = std::min(static_cast<int>(shown.width), static_cast<int>(std::ceil(mark.area[2] * per_unit)));
  const int ay1 = std::min(static_cast<int>(shown.height), static_cast<int>(std::ceil(mark.area[3] * per_unit)));
  PixelBox box{ax1, ay1, ax0, ay0};
  for (int y = ay0; y < ay1; ++y)
    for (int x = ax0; x < ax1; ++x) {
      const uint8_t* a = texel(shown, x, y);
      const uint8_t* b = texel(without, x, y);
      if (std::abs(int(a[3]) - int(b[3])) < 24) continue;
      box = PixelBox{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    }
  return box;
}

// The most opaque texel of the box: the mark's colour where it is solid.
std::array<int, 4> solid_colour(const desktop::FigurePixels& f, PixelBox box) {
  std::array<int, 4> best{0, 0, 0, 0};
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const uint8_t* t = texel(f, x, y);
      if (t[3] > best[3]) best = {t[0], t[1], t[2], t[3]};
    }
  return best;
}

bool transparent(const desktop::FigurePixels& f, PixelBox box) {
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, static_cast<int>(f.height)); ++y)
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, static_cast<int>(f.width)); ++x)
      if (texel(f, x, y)[3] != 0) return false;
  return true;
}

int channel_distance(std::array<int, 3> a, std::array<int, 3> b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// A mark found in the figure's own pixels: its texels, a patch of texels
// left of it where the card shows through, its colour where solid, and the
// figure drawn without it.
struct FoundMark {
  const Mark* mark;
  PixelBox ink, card;
  std::array<int, 4> colour;
  std::shared_ptr<const desktop::FigurePixels> without;
};

// How a mark shows in a screenshot: the largest difference of a screen pixel
// it falls on from the card, and the difference its solid colour makes.
struct Reading {
  int strongest = 0;
  int full = 0;
};

class FigureStrokesWindow : public gui_test::WindowDriver {
 protected:
  // Opens the Butterworth design page in a theme and finds the bar chart of
  // the computed coefficients (the figure with both negative tick labels)
  // and its marks.
  void open_chart(bool dark) {
    dark_ = dark;
    desktop::StartOptions options;
    options.open = "signal_processing/butterworth_design";
    options.theme = dark ? "dark" : "light";
    ASSERT_NO_FATAL_FAILURE(open_app(options));
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(wait_computed());
    ASSERT_TRUE(page()->result->solved) << page()->result->message;
    chart_ = nullptr;
    for (const desktop::FigureTexture& f : page()->figures)
      if (f.svg.find(kMarks[0].with) != std::string::npos && f.svg.find(kMarks[1].with) != std::string::npos)
        chart_ = &f;
    ASSERT_NE(chart_, nullptr) << "no figure with the tick labels -1 and -0.5";
    ASSERT_TRUE(chart_->texture && chart_->image);
    const desktop::FigurePixels& pixels = *chart_->image;
    ASSERT_EQ(pixels.width, 1040u);
    ASSERT_EQ(pixels.height, 680u);
    marks_.clear();
    for (const Mark& mark : kMarks) {
      SCOPED_TRACE(mark.name);
      std::string svg = chart_->svg;
      const size_t at = svg.find(mark.with);
      ASSERT_NE(at, std::string::npos);
      svg.replace(at, std::string_view(mark.with).size(), mark.without);
      std::optional<desktop::FigurePixels> without = desktop::rasterize_figure(svg, dark, 2.0f);
      ASSERT_TRUE(without.has_value());
      ASSERT_EQ(without->width, pixels.width);
      const PixelBox ink = ink_of(pixels, *without, mark);
      ASSERT_FALSE(ink.empty()) << "the mark was not found in the figure's pixels";
      const int w = ink.x1 - ink.x0;
      EXPECT_LE(std::min(w, ink.y1 - ink.y0), 6) << "a thin mark";
      const int cx = ink.x0 - w / 2 - 12, cy = (ink.y0 + ink.y1) / 2;
      const PixelBox card{cx - 6, cy - 6, cx + 6, cy + 6};
      ASSERT_TRUE(transparent(pixels, card)) << "nothing is drawn left of the mark";
      marks_.push_back(FoundMark{&mark, ink, card, solid_colour(pixels, ink),
                                 std::make_shared<const desktop::FigurePixels>(std::move(*without))});
    }
  }

  // Turns the wheel over the page's scroll bar until the whole of the
  // texture is drawn unclipped, then moves the pointer off the page.
  std::optional<Placement> scroll_into_view(ImTextureID id) {
    for (int notch = 0; notch < 80; ++notch) {
      const std::optional<Placement> p = placement_of(id);
      if (p && p->min.y >= p->clip.y && p->max.y <= p->clip.w && p->min.x >= p->clip.x && p->max.x <= p->clip.z)
        break;
      // Below the visible part (or not drawn yet): down; above it: up.
      const bool down = !p || p->max.y > p->clip.w;
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      point_at(ImVec2(size.x - 26.0f, size.y * 0.6f));
      xdo(down ? "click 5" : "click 4");
      frames(3);
    }
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    point_at(ImVec2(size.x - 3.0f, size.y - 3.0f));
    frames(4);
    return placement_of(id);
  }

  // The window at this size with the chart in view, its screenshot in
  // gui-output/<shot>.png, and how each mark shows in it.
  std::vector<Reading> read_marks(int width, int height, const std::string& shot) {
    std::vector<Reading> readings;
    resize(width, height);
    const std::optional<Placement> place = scroll_into_view(chart_->texture->id);
    EXPECT_TRUE(place.has_value()) << "the chart is not drawn";
    if (!place) return readings;
    EXPECT_GE(place->min.y, place->clip.y) << "the chart is not wholly in view";
    EXPECT_LE(place->max.y, place->clip.w) << "the chart is not wholly in view";
    const gui_test::Picture pic = gui_test::load_picture(screenshot(shot));
    EXPECT_EQ(pic.width, width);
    EXPECT_EQ(pic.height, height);
    const desktop::FigurePixels& pixels = *chart_->image;
    // The figure is drawn smaller than its pixels (at most 0.8 of them).
    const float per_texel = (place->max.x - place->min.x) / static_cast<float>(pixels.width);
    EXPECT_LE(per_texel, 0.801f);
    auto to_screen = [&](float tx, float ty) {
      return ImVec2(place->min.x + tx * per_texel, place->min.y + ty * per_texel);
    };
    const desktop::Rgba card_colour = desktop::palette_for(dark_).card;
    for (const FoundMark& f : marks_) {
      SCOPED_TRACE(f.mark->name);
      const ImVec2 card_at = to_screen((f.card.x0 + f.card.x1) / 2.0f, (f.card.y0 + f.card.y1) / 2.0f);
      const std::array<int, 3> card = pic.at(static_cast<int>(card_at.x), static_cast<int>(card_at.y));
      EXPECT_LE(channel_distance(card, {card_colour.r, card_colour.g, card_colour.b}), 2)
          << "the card shows left of the mark";
      // The mark where it is solid, over the card.
      std::array<int, 3> solid{};
      for (size_t c = 0; c < 3; ++c) solid[c] = (f.colour[c] * f.colour[3] + card[c] * (255 - f.colour[3])) / 255;
      Reading r;
      r.full = channel_distance(solid, card);
      // The screen pixels the mark's texels fall on, with one more on each
      // side across the stroke; along it only its own, so that no other
      // glyph's edge is counted.
      const ImVec2 lo = to_screen(static_cast<float>(f.ink.x0), static_cast<float>(f.ink.y0));
      const ImVec2 hi = to_screen(static_cast<float>(f.ink.x1), static_cast<float>(f.ink.y1));
      const bool across_y = f.ink.y1 - f.ink.y0 <= f.ink.x1 - f.ink.x0;
      const int x0 = static_cast<int>(std::floor(lo.x)) - (across_y ? 0 : 1);
      const int x1 = static_cast<int>(std::ceil(hi.x)) - (across_y ? 1 : 0);
      const int y0 = static_cast<int>(std::floor(lo.y)) - (across_y ? 1 : 0);
      const int y1 = static_cast<int>(std::ceil(hi.y)) - (across_y ? 0 : 1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) r.strongest = std::max(r.strongest, channel_distance(pic.at(x, y), card));
      // Nothing but the mark is drawn within a pixel of them: without the
      // mark they would show the card.
      auto to_texel = [&](float sx) { return static_cast<int>(std::floor(sx / per_texel)); };
      const PixelBox around{to_texel(static_cast<float>(x0 - 1) - place->min.x),
                            to_texel(static_cast<float>(y0 - 1) - place->min.y),
                            to_texel(static_cast<float>(x1 + 2) - place->min.x) + 1,
                            to_texel(static_cast<float>(y1 + 2) - place->min.y) + 1};
      EXPECT_TRUE(transparent(*f.without, around)) << "other marks lie near the " << f.mark->name;
      readings.push_back(r);
    }
    return readings;
  }

  // Every mark stands out clearly: by at least 30% of the difference its
  // solid colour makes, and by no less than 32 of 255 in some channel.
  void expect_clear(const std::vector<Reading>& readings, const std::string& shot) {
    ASSERT_EQ(readings.size(), marks_.size()) << shot;
    for (size_t m = 0; m < readings.size(); ++m)
      EXPECT_GE(readings[m].strongest, std::max(32, readings[m].full * 3 / 10))
          << shot << ": the " << marks_[m].mark->name << " fades into the card (" << readings[m].strongest
          << " of " << readings[m].full << ")";
  }

  bool dark_ = false;
  const desktop::FigureTexture* chart_ = nullptr;
  std::vector<FoundMark> marks_;
};

std::string shot_name(const char* what, bool dark, int width, int height) {
  return std::string(what) + (dark ? "_dark_" : "_light_") + std::to_string(width) + "x" + std::to_string(height);
}

// The two usual window sizes in both themes.
TEST_F(FigureStrokesWindow, MinusSignsAndTheFrameLineShowAtBothSizesInBothThemes) {
  if (!with_a_display()) return;
  for (const bool dark : {false, true}) {
    TearDown();  // the other theme's window closes before this one opens
    ASSERT_NO_FATAL_FAILURE(open_chart(dark));
    for (const auto& [width, height] : {std::pair{1320, 860}, std::pair{760, 520}}) {
      const std::string shot = shot_name("figure_strokes", dark, width, height);
      expect_clear(read_marks(width, height, shot), shot);
    }
    TearDown();
  }
}

// Widths from the narrowest window to the widest the display holds, 40
// apart, each showing the chart at another scale (one column, then two): a
// stroke that falls between the samples at one scale can show at the next.
TEST_F(FigureStrokesWindow, MinusSignsAndTheFrameLineShowFromTheNarrowestToTheWidestWindow) {
  if (!with_a_display()) return;
  for (const bool dark : {false, true}) {
    TearDown();
    ASSERT_NO_FATAL_FAILURE(open_chart(dark));
    for (int width = 780; width <= 1400; width += 40) {
      const std::string shot = shot_name("figure_strokes_width", dark, width, 700);
      expect_clear(read_marks(width, 700, shot), shot);
    }
    TearDown();
  }
}

}  // namespace
}  // namespace figure_strokes_gui_test
