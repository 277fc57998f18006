// The About window's texts, and the pixels the window makes of the icon and
// the figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "desktop/app/panels.h"
#include "desktop/app/window_shell.h"
#include "desktop/data/embedded.h"

namespace desktop {
namespace window_about_test {
namespace {

// Checks the strings the About window shows and the helpers that prepare image pixels for it. The
// text tests pass a catalog to about_text, either the embedded one or small ones built by hand,
// and compare whole lines. The pixel tests run bytes through premultiply_srgba and decode_png_rgba
// without opening a window. The tests share no fixture.
TEST(WindowAbout, GroupDigitsPutsACommaBetweenGroupsOfThree) {
  // The values lie on both sides of the first comma, and the largest has 20 digits, so its leading
  // group has only two.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},           {74, "74"},         {999, "999"},
      {1000, "1,000"},    {3438, "3,438"},    {100000, "100,000"},
      {1000000, "1,000,000"}, {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(group_digits(n), text) << n;
}

TEST(WindowAbout, TextsOfTheEmbeddedCatalog) {
  // The counts and versions below are those of the embedded catalog and have to change along with
  // it.
  const AboutText t = about_text(load_catalog());
  EXPECT_EQ(t.title, "ZENTHO Signal Processing");
  EXPECT_EQ(t.version_line, "Version 1.2.0");
  // Without a web address set for the build, the line ends with the version.
  EXPECT_EQ(t.size_line, "74 capabilities in 18 topics (model version 1.0.3).");
  EXPECT_EQ(t.local_line, "Everything is computed on this computer. The app makes no network connection.");
  EXPECT_EQ(t.keyboard_line,
            "Keyboard: Ctrl+K search \u00B7 Enter compute \u00B7 \u2191 \u2193 choose a search result \u00B7 Esc "
            "clear the search");
  EXPECT_EQ(t.contact_line, "");
  EXPECT_EQ(t.notice_line, "Fonts: DejaVu (Bitstream Vera licence).");
}

TEST(WindowAbout, SizeLineOfOtherCatalogs) {
  // Builds a model of topics times caps_each blank capabilities, since the size line needs only
  // their number.
  auto row = [](size_t topics, size_t caps_each) {
    IndexModel m;
    m.id = "signal_processing";
    m.display = "Signal Processing";
    m.version = "2.0";
    for (size_t t = 0; t < topics; ++t) {
      IndexTopic topic;
      topic.name = "t" + std::to_string(t);
      topic.caps.resize(caps_each);
      m.topics.push_back(topic);
    }
    return m;
  };
  EXPECT_EQ(about_text({}).size_line, "0 models, 0 capabilities.");
  EXPECT_EQ(about_text({}).title, "ZENTHO");
  // A single model is described by its topics and version: 2 * 1719 = 3438 capabilities.
  EXPECT_EQ(about_text({row(2, 1719)}).size_line, "3,438 capabilities in 2 topics (model version 2.0).");
  // With several models only totals are given: 1 * 2 + 3 * 1 = 5.
  EXPECT_EQ(about_text({row(1, 2), row(3, 1)}).size_line, "2 models, 5 capabilities.");
}

TEST(WindowPixels, PremultipliedWithGammaCorrection) {
  const std::vector<uint8_t> straight = {
      255, 255, 255, 128,  // half-covered white: linear 0.5 is sRGB 188
      0,   0,   0,   128,  // black stays black
      10,  200, 30,  255,  // opaque: unchanged
      10,  200, 30,  0,    // transparent: all zero
      255, 0,   128, 1,    // nearly transparent
      7,   8,                // an incomplete last pixel is copied
  };
  // Colours are scaled by alpha in linear light and encoded again, so white at alpha 128 gives 188
  // and not 128. At alpha 1, 255 becomes 13 and 128 becomes 3.
  const std::vector<uint8_t> expected = {188, 188, 188, 128, 0, 0, 0, 128, 10, 200, 30, 255,
                                         0,   0,   0,   0,   13, 0, 3, 1,   7,  8};
  EXPECT_EQ(premultiply_srgba(straight), expected);
}

TEST(WindowPixels, PremultipliedColoursNeverExceedTheirStraightValue) {
  std::vector<uint8_t> straight;
  // Steps of 5 and 3 both divide 255, so the sweep includes the extremes 0 and 255 of colour and
  // alpha.
  for (int c = 0; c < 256; c += 5)
    for (int a = 0; a < 256; a += 3) straight.insert(straight.end(), {uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(a)});
  const std::vector<uint8_t> out = premultiply_srgba(straight);
  ASSERT_EQ(out.size(), straight.size());
  for (size_t i = 0; i < out.size(); i += 4) {
    // The input is grey, so checking one channel is enough.
    EXPECT_LE(out[i], straight[i]) << i;
    EXPECT_EQ(out[i + 3], straight[i + 3]);
  }
}

TEST(WindowPixels, TheEmbeddedIconDecodesAndGarbageDoesNot) {
  const std::optional<RgbaImage> icon = decode_png_rgba(embedded_icon_png());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  // Four bytes a pixel with no padding between rows.
  EXPECT_EQ(icon->pixels.size(), 256u * 256u * 4u);

  const auto png = embedded_icon_png();
  // Forty bytes keep the PNG signature and the 33-byte start with the size header, but no complete
  // image data. The decoder must fail after a valid beginning too.
  const std::vector<unsigned char> cut(png.begin(), png.begin() + 40);
  const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_FALSE(decode_png_rgba(cut).has_value());
  EXPECT_FALSE(decode_png_rgba(garbage).has_value());
  EXPECT_FALSE(decode_png_rgba({}).has_value());
}

}  // namespace
}  // namespace window_about_test
}  // namespace desktop
