// Rasterising figures: canvas size, straight RGBA, the dark recolouring,
// rejected documents, the font database, external resources and threads.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/theme.h"
#include "desktop/compute/rasterize.h"
#include "desktop/compute/svg_guard.h"
#include "figure_png.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"
#include "signal_processing/registration/registered_model.h"

namespace rasterize_test {
namespace {

using desktop::FigurePixels;
using desktop::rasterize_figure;
using desktop::rasterize_svg;

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Rgba at(const FigurePixels& f, uint32_t x, uint32_t y) {
  const uint8_t* p = &f.pixels.at((size_t(y) * f.width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

// Pixels with any alpha inside [x0, x1) x [y0, y1).
size_t ink(const FigurePixels& f, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  size_t n = 0;
  for (uint32_t y = y0; y < std::min(y1, f.height); ++y)
    for (uint32_t x = x0; x < std::min(x1, f.width); ++x) n += at(f, x, y).a != 0;
  return n;
}

// The rightmost column with ink, or -1.
int rightmost_ink(const FigurePixels& f) {
  for (int x = int(f.width) - 1; x >= 0; --x)
    for (uint32_t y = 0; y < f.height; ++y)
      if (at(f, uint32_t(x), y).a != 0) return x;
  return -1;
}

std::string svg_doc(const std::string& size, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
}
std::string figure_doc(const std::string& body) {
  return svg_doc(R"(viewBox="0 0 520 340" width="520" height="340")", body);
}

// Figures of a few worked examples of the embedded model, as the figure
// builder writes them.
std::vector<qv::figures::FigureRecord> example_figures() {
  using qv::GivenInput;
  using qv::InputValue;
  struct Example {
    std::string key;
    std::vector<GivenInput> inputs;
  };
  const std::vector<Example> examples = {
      {"butterworth_design",
       {{"N", InputValue::integer(2)},
        {"fc", InputValue::text("1000 Hz")},
        {"fs", InputValue::text("8000 Hz")},
        {"btype", InputValue::text("lowpass")}}},
      {"poles_zeros", {{"b", InputValue::text("1, -1")}, {"a", InputValue::text("1, -0.9")}}},
      {"bpsk_ber", {{"ebn0_db", InputValue::integer(8)}}},
  };
  std::vector<qv::figures::FigureRecord> out;
  const qv::Model& model = sp::registered_model();
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
  for (const Example& e : examples)
    for (auto& f : qv::figures::figures_for_answer(model, e.key, e.inputs, std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt))
      out.push_back(std::move(f));
  return out;
}

TEST(RasterizeCanvas, SideIsTheScaledSizeRoundedUpWithinOneTo4096) {
  struct Case {
    double size;
    float scale;
    uint32_t side;
  };
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {520, 2.0f, 1040}, {340, 2.0f, 680}, {520, 1.0f, 520},  {260.1, 2.0f, 521}, {0.2, 1.0f, 1},
      {3000, 2.0f, 4096}, {4096, 1.0f, 4096}, {4097, 1.0f, 4096}, {1e300, 2.0f, 4096}, {inf, 1.0f, 4096},
      {0, 1.0f, 1},      {-5, 2.0f, 1},     {-inf, 1.0f, 1},    {nan, 1.0f, 1},     {520, float(nan), 1},
      {520, -1.0f, 1},   {520, float(inf), 4096},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::canvas_side(c.size, c.scale), c.side) << c.size << " x " << c.scale;
}

TEST(RasterizeCanvas, FigureSizesFollowThePictureAndTheScale) {
  const std::string rect = R"(<rect width="10" height="10" fill="red"/>)";
  struct Case {
    std::string size;
    float scale;
    uint32_t width, height;
  };
  const std::vector<Case> cases = {
      {R"(viewBox="0 0 520 340" width="520" height="340")", 2.0f, 1040, 680},
      {R"(viewBox="0 0 520 340" width="520" height="340")", 1.0f, 520, 340},
      {R"(viewBox="0 0 520 340" width="520" height="340")", 1.5f, 780, 510},
      {R"(width="3000" height="100")", 2.0f, 4096, 200},
      {R"(width="100.2" height="0.3")", 1.0f, 101, 1},
      {R"(viewBox="0 0 50 40")", 1.0f, 50, 40},  // no width and height: the viewBox size
  };
  for (const Case& c : cases) {
    std::optional<FigurePixels> f = rasterize_svg(svg_doc(c.size, rect), c.scale);
    ASSERT_TRUE(f) << c.size;
    EXPECT_EQ(f->width, c.width) << c.size;
    EXPECT_EQ(f->height, c.height) << c.size;
    EXPECT_EQ(f->pixels.size(), size_t(c.width) * c.height * 4) << c.size;
  }
  std::optional<FigurePixels> standard = rasterize_figure(figure_doc(rect), false, 2.0f);
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->pixels.size(), 2828800u);
}

TEST(RasterizeCanvas, ScaleThatIsNotPositiveAndFiniteGivesNoImage) {
  const std::string svg = figure_doc(R"(<rect width="10" height="10"/>)");
  for (float scale : {0.0f, -0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
    EXPECT_FALSE(rasterize_figure(svg, false, scale)) << scale;
}

TEST(RasterizePixels, StraightRgbaFromPremultipliedArgb) {
  struct Case {
    uint32_t argb;  // premultiplied, as cairo stores it in a native word
    Rgba out;
  };
  const std::vector<Case> cases = {
      {0xff102030, {0x10, 0x20, 0x30, 255}},  // opaque: only reordered
      {0x00000000, {0, 0, 0, 0}},
      {0x00ffffff, {0, 0, 0, 0}},             // alpha 0 is all zeros whatever else
      {0x80400000, {128, 0, 0, 128}},         // 64 / (128/255) = 127.5 -> 128
      {0x02010000, {128, 0, 0, 2}},           // 1 / (2/255) = 127.5 -> 128
      {0x03010101, {85, 85, 85, 3}},          // 85.0
      {0x7f7f7f7f, {255, 255, 255, 127}},
      {0x80000000, {0, 0, 0, 128}},           // half-transparent black stays black
      {0x0ac80000, {255, 0, 0, 10}},          // inconsistent input is clamped
      {0xfe010203, {1, 2, 3, 254}},           // 1.0039 -> 1, 2.0079 -> 2, 3.0118 -> 3
  };
  // Two rows of two pixels with padding, to check the stride.
  for (const Case& c : cases) {
    std::array<uint32_t, 6> words{};
    words.fill(0xdeadbeef);
    words[0] = words[1] = words[3] = words[4] = c.argb;
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words.data(), sizeof words);
    desktop::straight_rgba_in_place(bytes, 2, 2, 12);
    ASSERT_EQ(bytes.size(), 16u);
    FigurePixels f{bytes, 2, 2};
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(at(f, x, y), c.out) << std::hex << c.argb;
  }
}

TEST(RasterizePixels, TransparentStartAndStraightColours) {
  const std::string svg = figure_doc(
      R"(<rect x="10" y="10" width="40" height="40" fill="#e0306f"/>)"
      R"(<rect x="60" y="10" width="40" height="40" fill="black" fill-opacity="0.5"/>)"
      R"(<rect x="110" y="10" width="40" height="40" fill="#18a874" fill-opacity="0.25"/>)"
      R"(<rect x="160" y="10" width="40" height="40" fill="#18a87480"/>)");
  for (float scale : {1.0f, 2.0f}) {
    std::optional<FigurePixels> f = rasterize_figure(svg, false, scale);
    ASSERT_TRUE(f);
    auto px = [&](int x, int y) { return at(*f, uint32_t(x * scale), uint32_t(y * scale)); };
    EXPECT_EQ(px(5, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(px(500, 330), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(px(30, 30), (Rgba{0xe0, 0x30, 0x6f, 255}));
    const Rgba black = px(80, 30);
    EXPECT_EQ(black.r + black.g + black.b, 0);
    EXPECT_NEAR(black.a, 128, 1);
    // A translucent colour comes back as itself (within the rounding of
    // premultiplication) with its alpha.
    for (Rgba c : {px(130, 30), px(180, 30)}) {
      EXPECT_NEAR(c.r, 0x18, 3);
      EXPECT_NEAR(c.g, 0xa8, 3);
      EXPECT_NEAR(c.b, 0x74, 3);
    }
    EXPECT_NEAR(px(130, 30).a, 64, 1);
    EXPECT_NEAR(px(180, 30).a, 128, 1);
  }
}

TEST(RasterizeTheme, DarkRecolouringReplacesTheThreeGreysKeepingAlpha) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"stroke:#8a879455", "stroke:#a19eac55"},
      {"fill:#85828f;fill:#7f7c8a;stroke:#8a8794", "fill:#b4b1bf;fill:#b9b6c4;stroke:#a19eac"},
      {"#8a8794#8a8794", "#a19eac#a19eac"},
      {"#8A8794 #85828e #e0306f 8a8794", "#8A8794 #85828e #e0306f 8a8794"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::recolour_for_dark(c.in), c.out) << c.in;
}

// Shapes drawn in the colour a figure is shown on: the light theme's card,
// and in the dark theme the dark card, where nothing else takes that colour.
TEST(RasterizeTheme, BackgroundFillTakesTheCardColourOfEachTheme) {
  auto fill_of = [](const desktop::Rgba& c) {
    char text[32];
    std::snprintf(text, sizeof text, "fill=\"#%02x%02x%02x\"", c.r, c.g, c.b);
    return std::string(text);
  };
  EXPECT_EQ(std::string(qv::figures::kBackgroundFill), fill_of(desktop::kLightPalette.card));
  EXPECT_EQ(std::string(desktop::kDarkBackgroundFill), fill_of(desktop::kDarkPalette.card));
  EXPECT_EQ(desktop::recolour_for_dark("<rect fill=\"#ffffff\" x=\"104\"/><text>#ffffff</text>"),
            "<rect fill=\"#1d1c25\" x=\"104\"/><text>#ffffff</text>");
}

// The colour most pixels of a rectangle take, laid over a backdrop as the
// window shows the figure.
Rgba common_colour(const FigurePixels& f, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const desktop::Rgba& backdrop) {
  std::map<std::array<int, 3>, size_t> counts;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const Rgba p = at(f, x, y);
      auto over = [&](int c, int b) { return (c * p.a + b * (255 - p.a) + 127) / 255; };
      ++counts[{over(p.r, backdrop.r), over(p.g, backdrop.g), over(p.b, backdrop.b)}];
    }
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  return {most->first[0], most->first[1], most->first[2], 255};
}

// A sweep whose band legend stands over the other band: each swatch shows
// its band's colour as the plot shows the band, in both themes, and not
// the mixed colour of the two bands.
TEST(RasterizeTheme, BandLegendSwatchesShowTheirBandsColour) {
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
  const std::vector<qv::GivenInput> inputs = {{"b", qv::InputValue::text("1, 0, -1")},
                                              {"a", qv::InputValue::text("1, -1.6, 0.8")}};
  const std::vector<qv::figures::FigureRecord> figures = qv::figures::figures_for_answer(
      sp::registered_model(), "poles_zeros", inputs, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  struct Rect {
    std::string cls;
    double x, y, width, height;
  };
  size_t swatches = 0;
  for (const auto& record : figures) {
    std::vector<Rect> rects;
    for (size_t pos = record.svg.find("<rect class=\"qvp-s"); pos != std::string::npos;
         pos = record.svg.find("<rect class=\"qvp-s", pos + 1)) {
      const std::string tag = record.svg.substr(pos, record.svg.find('>', pos) - pos);
      auto value = [&](const std::string& name) {
        const size_t at = tag.find(" " + name + "=\"") + name.size() + 3;
        return tag.substr(at, tag.find('"', at) - at);
      };
      rects.push_back({value("class"), std::stod(value("x")), std::stod(value("y")), std::stod(value("width")),
                       std::stod(value("height"))});
    }
    for (bool dark : {false, true}) {
      const std::optional<FigurePixels> f = rasterize_figure(record.svg, dark, 1.0f);
      ASSERT_TRUE(f) << record.slug;
      const desktop::Rgba card = desktop::palette_for(dark).card;
      for (const Rect& swatch : rects) {
        if (swatch.width != 12 || swatch.height != 10) continue;
        ++swatches;
        const uint32_t sx = static_cast<uint32_t>(swatch.x), sy = static_cast<uint32_t>(swatch.y);
        const Rgba shown = common_colour(*f, sx + 1, sy + 1, sx + 11, sy + 9, card);
        // The band's own colour: what most of its pixels show, away from the
        // band legend in the plot's lower left.
        for (const Rect& band : rects) {
          if (band.cls != swatch.cls || band.height != 234) continue;
          const uint32_t x0 = static_cast<uint32_t>(band.x) + 1, x1 = static_cast<uint32_t>(band.x + band.width) - 1;
          if (x1 <= x0) continue;
          const Rgba plain = common_colour(*f, x0, 50, x1, 180, card);
          EXPECT_NEAR(shown.r, plain.r, 2) << record.slug << " " << swatch.cls << (dark ? " dark" : " light");
          EXPECT_NEAR(shown.g, plain.g, 2) << record.slug << " " << swatch.cls << (dark ? " dark" : " light");
          EXPECT_NEAR(shown.b, plain.b, 2) << record.slug << " " << swatch.cls << (dark ? " dark" : " light");
        }
      }
    }
  }
  EXPECT_GE(swatches, 4u);  // two bands' swatches, in each theme
}

TEST(RasterizeTheme, DarkFlagRecoloursOnlyTheGreysOfTheDrawing) {
  const std::string svg = figure_doc(
      R"(<style>.g{fill:#8a879480}</style>)"
      R"(<rect x="0" y="0" width="20" height="20" fill="#85828f"/>)"
      R"(<rect x="20" y="0" width="20" height="20" fill="#7f7c8a"/>)"
      R"(<rect class="g" x="40" y="0" width="20" height="20"/>)"
      R"(<rect x="60" y="0" width="20" height="20" fill="#e0306f"/>)");
  std::optional<FigurePixels> light = rasterize_figure(svg, false, 1.0f);
  std::optional<FigurePixels> dark = rasterize_figure(svg, true, 1.0f);
  ASSERT_TRUE(light && dark);
  EXPECT_EQ(at(*light, 10, 10), (Rgba{0x85, 0x82, 0x8f, 255}));
  EXPECT_EQ(at(*dark, 10, 10), (Rgba{0xb4, 0xb1, 0xbf, 255}));
  EXPECT_EQ(at(*light, 30, 10), (Rgba{0x7f, 0x7c, 0x8a, 255}));
  EXPECT_EQ(at(*dark, 30, 10), (Rgba{0xb9, 0xb6, 0xc4, 255}));
  const Rgba grid = at(*dark, 50, 10);
  EXPECT_NEAR(grid.r, 0xa1, 2);
  EXPECT_NEAR(grid.g, 0x9e, 2);
  EXPECT_NEAR(grid.b, 0xac, 2);
  EXPECT_NEAR(grid.a, 0x80, 1);
  EXPECT_EQ(at(*light, 70, 10), at(*dark, 70, 10));
}

TEST(RasterizeTheme, FigureIsGuardedBeforeRendering) {
  // An overflowing x is 0 once guarded, and a line far beyond the figure is
  // clipped to one that still crosses it.
  const std::string svg = figure_doc(
      R"(<rect x="1e999" y="0" width="20" height="20" fill="red"/>)"
      R"(<path d="M-1e12,100 L1e12,100" stroke="blue" stroke-width="4"/>)");
  std::optional<FigurePixels> f = rasterize_figure(svg, false, 1.0f);
  ASSERT_TRUE(f);
  EXPECT_EQ(at(*f, 10, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(*f, 260, 100), (Rgba{0, 0, 255, 255}));
}

TEST(RasterizeParse, TextsThatAreNoSvgDocumentGiveNoImage) {
  const std::vector<std::string> bad = {
      "",
      "not xml at all",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect></svg>",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect x=\"1></svg>",
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>",
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"\0 width=\"10\"/>", 48),
      "\xff\xfe<\0s\0v\0g\0",
  };
  for (const std::string& s : bad) {
    EXPECT_FALSE(rasterize_svg(s, 1.0f)) << s;
    EXPECT_FALSE(rasterize_figure(s, true, 2.0f)) << s;
  }
}

TEST(RasterizeParse, EntityExpansionIsBounded) {
  // Nested entities that would expand to gigabytes are refused by the
  // parser's limits instead of being expanded.
  std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a0 \"xxxxxxxxxx\">";
  for (int i = 1; i < 10; ++i) {
    doc += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doc += "&a" + std::to_string(i - 1) + ";";
    doc += "\">";
  }
  doc += "]>" + figure_doc("<text x=\"5\" y=\"20\">&a9;</text><rect width=\"5\" height=\"5\"/>");
  std::optional<FigurePixels> f = rasterize_svg(doc, 1.0f);
  if (f) {
    EXPECT_EQ(f->width, 520u);
  }
}

// A scratch folder holding files an SVG might try to reach, with an inotify
// watch that notices any of them being opened.
class RasterizeExternal : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/raster-external-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // A red PNG and an SVG fragment drawing red; if either were read, red
    // would appear.
    FigurePixels red{std::vector<uint8_t>(64 * 64 * 4), 64, 64};
    for (size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    ASSERT_TRUE(raster_test::write_figure_png(red, dir_ + "/red.png"));
    std::ofstream(dir_ + "/red.xml") << R"(<rect xmlns="http://www.w3.org/2000/svg" width="520" height="340" fill="red"/>)";
    std::ofstream(dir_ + "/red.txt") << "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    std::ofstream(dir_ + "/red.svg") << figure_doc(R"(<rect width="520" height="340" fill="red"/>)");
    watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_fd_, 0);
    ASSERT_GE(inotify_add_watch(watch_fd_, dir_.c_str(), IN_OPEN | IN_ACCESS), 0);
    // The watch sees a read of the folder's files.
    std::string bytes;
    std::ifstream(dir_ + "/red.txt") >> bytes;
    ASSERT_TRUE(touched());
    while (touched()) {
    }
  }
  void TearDown() override {
    if (watch_fd_ >= 0) close(watch_fd_);
    std::filesystem::remove_all(dir_);
  }
  // Whether anything in the folder was opened or read since the watch began.
  bool touched() {
    std::array<char, 4096> buf{};
    return read(watch_fd_, buf.data(), buf.size()) > 0;
  }
  std::string dir_;
  int watch_fd_ = -1;
};

TEST_F(RasterizeExternal, ReferencesToFilesAndUrlsLoadNothing) {
  const std::string url = "file://" + dir_;
  const std::string blue = R"(<rect x="400" y="300" width="20" height="20" fill="blue"/>)";
  const std::vector<std::string> docs = {
      figure_doc(R"(<image href=")" + url + R"(/red.png" width="520" height="340"/>)" + blue),
      figure_doc(R"(<image xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href=")" + url +
                 R"(/red.png" width="520" height="340"/>)" + blue),
      figure_doc(R"(<image href=")" + dir_ + R"(/red.png" width="520" height="340"/>)" + blue),
      figure_doc(R"(<image href="red.png" width="520" height="340"/>)" + blue),
      figure_doc(R"(<image href="file:///etc/passwd" width="520" height="340"/>)" + blue),
      figure_doc(R"(<image href="http://127.0.0.1:9/red.png" width="520" height="340"/>)" + blue),
      figure_doc(R"(<use href=")" + url + R"(/red.svg#x"/>)" + blue),
      figure_doc(R"(<rect width="520" height="340" fill="url()" + url + R"~(/red.svg#p)"/>)~" + blue),
      figure_doc(R"(<style>@import url(")" + url + R"~(/red.css");</style>)~" + blue),
      figure_doc(R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href=")" + url +
                 R"(/red.xml" parse="xml"/>)" + blue),
      figure_doc(R"(<text x="0" y="200" font-size="200" fill="red"><xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href=")" +
                 url + R"(/red.txt" parse="text"/></text>)" + blue),
      "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY ext SYSTEM \"" + url + "/red.xml\">]>" +
          figure_doc("&ext;" + blue),
      "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY ext SYSTEM \"" + url + "/red.txt\">]>" +
          figure_doc("<text x=\"0\" y=\"200\" font-size=\"200\" fill=\"red\">&ext;</text>" + blue),
      "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY % ext SYSTEM \"" + url + "/red.xml\"> %ext;]>" +
          figure_doc(blue),
      "<?xml version=\"1.0\"?><!DOCTYPE svg SYSTEM \"" + url + "/red.xml\">" + figure_doc(blue),
  };
  for (const std::string& doc : docs) {
    for (bool figure : {false, true}) {
      std::optional<FigurePixels> f = figure ? rasterize_figure(doc, false, 1.0f) : rasterize_svg(doc, 1.0f);
      EXPECT_FALSE(touched()) << doc;
      if (!f) continue;  // refusing the whole document is also sound
      size_t red = 0;
      for (size_t i = 0; i < f->pixels.size(); i += 4) red += f->pixels[i] > 200 && f->pixels[i + 3] > 0;
      EXPECT_EQ(red, 0u) << doc;
      EXPECT_EQ(at(*f, 410, 310), (Rgba{0, 0, 255, 255})) << doc;
    }
  }
}

TEST(RasterizeFonts, DatabaseHoldsOnlyTheEmbeddedFaces) {
  ASSERT_TRUE(desktop::figure_font_db());
  FcConfig* config = FcConfigGetCurrent();
  ASSERT_NE(config, nullptr);
  FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
  EXPECT_TRUE(system == nullptr || system->nfont == 0);
  FcFontSet* app = FcConfigGetFonts(config, FcSetApplication);
  ASSERT_NE(app, nullptr);
  std::vector<std::string> faces;
  for (int i = 0; i < app->nfont; ++i) {
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
    FcPatternGetString(app->fonts[i], FC_FAMILY, 0, &family);
    FcPatternGetString(app->fonts[i], FC_STYLE, 0, &style);
    FcPatternGetString(app->fonts[i], FC_FILE, 0, &file);
    faces.push_back(std::string(reinterpret_cast<char*>(family)) + " " + reinterpret_cast<char*>(style));
    // Loaded from memory, not from a font directory.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file)).rfind("/proc/self/fd/", 0), 0u);
  }
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Sans Book", "DejaVu Sans Mono Bold",
                                             "DejaVu Sans Mono Book"}));
  // No configuration file, font directory or cache directory.
  for (FcStrList* list : {FcConfigGetConfigFiles(config), FcConfigGetFontDirs(config), FcConfigGetConfigDirs(config),
                          FcConfigGetCacheDirs(config)}) {
    EXPECT_EQ(FcStrListNext(list), nullptr);
    FcStrListDone(list);
  }
}

TEST(RasterizeFonts, FamiliesResolveToTheEmbeddedFaces) {
  ASSERT_TRUE(desktop::figure_font_db());
  struct Case {
    std::vector<const char*> families;
    int weight;  // CSS weight
    const char* face;
  };
  const std::vector<Case> cases = {
      {{"serif"}, 400, "DejaVu Sans Book"},
      {{"sans-serif"}, 400, "DejaVu Sans Book"},
      {{"sans-serif"}, 600, "DejaVu Sans Bold"},
      {{"sans-serif"}, 700, "DejaVu Sans Bold"},
      {{"monospace"}, 400, "DejaVu Sans Mono Book"},
      {{"ui-monospace", "Menlo", "Consolas", "monospace"}, 400, "DejaVu Sans Mono Book"},
      {{"ui-monospace", "Menlo", "Consolas", "monospace"}, 600, "DejaVu Sans Mono Bold"},
      {{"monospace"}, 700, "DejaVu Sans Mono Bold"},
      {{"system-ui", "sans-serif"}, 400, "DejaVu Sans Book"},
      {{"Times New Roman"}, 400, "DejaVu Sans Book"},
      {{"cursive"}, 400, "DejaVu Sans Book"},
      {{}, 400, "DejaVu Sans Book"},
  };
  for (const Case& c : cases) {
    std::string name;
    FcPattern* pattern = FcPatternCreate();
    for (const char* family : c.families) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
      name += std::string(family) + ",";
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(c.weight));
    name += std::to_string(c.weight);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr) << name;
    FcChar8 *family = nullptr, *style = nullptr;
    FcPatternGetString(match, FC_FAMILY, 0, &family);
    FcPatternGetString(match, FC_STYLE, 0, &style);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(family)) + " " + reinterpret_cast<char*>(style), c.face)
        << name;
    // The faces cover the letters, scripts and signs the figures write.
    FcCharSet* chars = nullptr;
    ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &chars), FcResultMatch);
    for (FcChar32 ch : {0x3b1u, 0x3c9u, 0x393u, 0x3a9u, 0x3bcu, 0x2080u, 0x2081u, 0xb2u, 0x2212u, 0xb7u, 0x2248u})
      EXPECT_TRUE(FcCharSetHasChar(chars, ch)) << name << " U+" << std::hex << ch;
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
}

TEST(RasterizeFonts, TextIsDrawnInTheAliasedFaces) {
  auto text = [](const char* family) {
    return rasterize_svg(svg_doc(R"(width="400" height="40")",
                                 std::string("<text x=\"0\" y=\"30\" font-size=\"20\" font-family=\"") + family +
                                     "\">iiiiiiiiii</text>"),
                         1.0f);
  };
  std::optional<FigurePixels> sans = text("sans-serif"), mono = text("monospace"), serif = text("serif");
  ASSERT_TRUE(sans && mono && serif);
  ASSERT_GT(ink(*sans, 0, 0, 400, 40), 20u);
  // A monospaced i is as wide as any letter; serif is the sans face.
  EXPECT_GT(rightmost_ink(*mono), rightmost_ink(*sans) + 30);
  EXPECT_EQ(sans->pixels, serif->pixels);
  // Text without a family, or with one that is not there, is the sans face.
  std::optional<FigurePixels> none =
      rasterize_svg(svg_doc(R"(width="400" height="40")", R"(<text x="0" y="30" font-size="20">iiiiiiiiii</text>)"), 1.0f);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->pixels, sans->pixels);
}

TEST(RasterizeFigures, RealFiguresRenderInBothThemes) {
  const std::vector<qv::figures::FigureRecord> figures = example_figures();
  ASSERT_GE(figures.size(), 4u);
  // ZENTHO_FIGURE_PNG_DIR names a folder to write the figures to as PNG,
  // over the window's light and dark page colours, to look at them.
  const char* png_dir = std::getenv("ZENTHO_FIGURE_PNG_DIR");
  for (const auto& record : figures) {
    for (bool dark : {false, true}) {
      std::optional<FigurePixels> f = rasterize_figure(record.svg, dark, 2.0f);
      ASSERT_TRUE(f) << record.slug;
      EXPECT_EQ(f->width, 1040u);
      EXPECT_EQ(f->height, 680u);
      EXPECT_EQ(at(*f, 0, 0), (Rgba{0, 0, 0, 0})) << record.slug;  // no background
      // The headline text the builder writes at (96, 20) is drawn.
      EXPECT_GT(ink(*f, 190, 16, 700, 46), 200u) << record.slug;
      if (png_dir != nullptr) {
        const std::array<uint8_t, 3> page = dark ? std::array<uint8_t, 3>{0x1b, 0x1a, 0x21}
                                                 : std::array<uint8_t, 3>{0xfb, 0xfa, 0xf7};
        EXPECT_TRUE(raster_test::write_figure_png(
            *f, std::string(png_dir) + "/" + record.slug + (dark ? "-dark" : "-light") + ".png", page));
      }
    }
  }
}

TEST(RasterizeFigures, FiguresOfInputsWithControlCharactersRender) {
  // A form feed or vertical tab after a value still solves; written into the
  // SVG as it stands it made the document no XML, and every figure was lost.
  EXPECT_FALSE(rasterize_svg(figure_doc("<text x=\"10\" y=\"20\">7000 Hz\f</text>"), 1.0f));
  const qv::Model& model = sp::registered_model();
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
  for (const char* f : {"7000 Hz\f", "7000 Hz\v", "\f7000 Hz"}) {
    const std::vector<qv::GivenInput> inputs = {{"f", qv::InputValue::text(f)},
                                                {"fs", qv::InputValue::text("10000 Hz")}};
    const std::vector<qv::figures::FigureRecord> figures = qv::figures::figures_for_answer(
        model, "alias_frequency", inputs, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(figures.empty()) << f;
    for (const auto& record : figures) {
      EXPECT_EQ(record.svg.find_first_of("\f\v"), std::string::npos) << record.slug;
      EXPECT_NE(record.svg.find("\xEF\xBF\xBD"), std::string::npos) << record.slug;  // U+FFFD in its place
      for (bool dark : {false, true}) EXPECT_TRUE(rasterize_figure(record.svg, dark, 1.0f)) << f << " " << record.slug;
    }
  }
}

TEST(RasterizeFonts, FigureTextWidthsMeasureTheDrawnText) {
  // The figure builder lays out its texts with the faces' advances: the ink
  // of each text ends within its measured width, short of it by no more
  // than the last letter's side bearing.
  struct Case {
    const char* cls;
    std::string text;
  } cases[] = {
      {"qvp-t", "1.2e+04"},
      {"qvp-t", "−0.5 µs"},
      {"qvp-bt", "0.09763 -0.9428"},
      {"qvp-bt", "1.953e+05"},
      {"qvp-l", "Free-space path loss in dB"},
      {"qvp-mt", "loss_db = 80.05;  loss = 1.012e+08"},
      {"qvp-lt", "Voltage Mmm"},
      {"qvp-lt", "Łódź сигнал Ωμ"},
      {"qvp-vt", "x = 12"},
  };
  for (const Case& c : cases) {
    const std::string svg = figure_doc("<style>" + std::string(qv::figures::figure_style_sheet()) +
                                       "</style><text class=\"" + c.cls + "\" x=\"10\" y=\"100\">" +
                                       qv::figures::xml_escape(c.text) + "</text>");
    std::optional<FigurePixels> f = rasterize_svg(svg, 2.0f);
    ASSERT_TRUE(f) << c.text;
    const qv::figures::TextStyle style = qv::figures::class_text_style(c.cls);
    const double measured = qv::figures::text_width(c.text, style);
    const double drawn = (rightmost_ink(*f) + 1) / 2.0 - 10;
    EXPECT_LE(drawn, measured + 0.5) << c.cls << " " << c.text;
    EXPECT_GE(drawn, measured - 0.15 * style.size) << c.cls << " " << c.text;
  }
}

TEST(RasterizeFonts, SummaryLineIsDrawnInTheBoldMonospaceFace) {
  // The summary line and marker texts ask for a semi-bold monospace face.
  // Its underscore is about three pixels thick at the window's scale, so it
  // survives the window's shrinking of the figure; the regular face's is
  // one pixel, which the light theme lost.
  const std::string svg = figure_doc("<style>" + std::string(qv::figures::figure_style_sheet()) +
                                     "</style><text class=\"qvp-mt\" x=\"10\" y=\"40\">____</text>");
  std::optional<FigurePixels> f = rasterize_svg(svg, 2.0f);
  ASSERT_TRUE(f);
  size_t solid_rows = 0;
  for (uint32_t y = 60; y < 120; ++y) solid_rows += at(*f, 60, y).a >= 128;
  EXPECT_GE(solid_rows, 2u);
}

TEST(RasterizeFigures, GreekLettersSubscriptsAndSignsAreDrawn) {
  // Texts in the figure fonts that go beyond ASCII: Greek letters,
  // subscripts and superscripts, the minus sign, a middle dot. Each line
  // gets ink; ZENTHO_FIGURE_PNG_DIR shows them (no missing-glyph boxes).
  const std::vector<std::string> lines = {
      "ω₀ = 2π·f₀ ≈ 6283 rad/s",
      "Γ = −0.5; α, β, γ, δ, ε, ζ, λ, μ",
      "R₁ = 50 Ω; x² + y³; Eₙ/N₀ = −3 dB",
  };

  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string y = std::to_string(40 + 50 * i);
    body += "<text x=\"20\" y=\"" + y + "\" font-family=\"ui-monospace,Menlo,Consolas,monospace\" font-size=\"15px\" fill=\"#85828f\">" + lines[i] + "</text>";
    body += "<text x=\"20\" y=\"" + std::to_string(65 + 50 * i) + "\" font-family=\"system-ui, sans-serif\" font-size=\"15px\" font-weight=\"600\" fill=\"#7f7c8a\">" + lines[i] + "</text>";
  }
  const std::string svg = figure_doc(body);
  const char* png_dir = std::getenv("ZENTHO_FIGURE_PNG_DIR");
  for (bool dark : {false, true}) {
    std::optional<FigurePixels> f = rasterize_figure(svg, dark, 2.0f);
    ASSERT_TRUE(f);
    for (size_t i = 0; i < lines.size(); ++i) {
      const uint32_t top = uint32_t(2 * (25 + 50 * i));
      EXPECT_GT(ink(*f, 40, top, 1000, top + 40), 300u) << i;
      EXPECT_GT(ink(*f, 40, top + 50, 1000, top + 90), 300u) << i;
    }
    if (png_dir != nullptr) {
      const std::array<uint8_t, 3> page = dark ? std::array<uint8_t, 3>{0x1b, 0x1a, 0x21}
                                               : std::array<uint8_t, 3>{0xfb, 0xfa, 0xf7};
      EXPECT_TRUE(raster_test::write_figure_png(
          *f, std::string(png_dir) + "/symbols" + (dark ? "-dark" : "-light") + ".png", page));
    }
  }
}

TEST(RasterizeThreads, EightThreadsAtOnceDrawWhatOneThreadDraws) {
  // The first rasterisation of the process happens on eight threads at once
  // (CTest runs each test in its own process), so the font database is
  // built under contention too.
  const std::vector<qv::figures::FigureRecord> figures = example_figures();
  ASSERT_FALSE(figures.empty());
  constexpr int kThreads = 8, kRounds = 3;
  std::vector<std::vector<std::optional<FigurePixels>>> results(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < figures.size(); ++i)
          results[t].push_back(rasterize_figure(figures[i].svg, (t + round + int(i)) % 2 == 1, 1.0f));
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), kRounds * figures.size());
    for (int round = 0; round < kRounds; ++round)
      for (size_t i = 0; i < figures.size(); ++i) {
        const std::optional<FigurePixels>& got = results[t][round * figures.size() + i];
        std::optional<FigurePixels> want = rasterize_figure(figures[i].svg, (t + round + int(i)) % 2 == 1, 1.0f);
        ASSERT_TRUE(got && want);
        EXPECT_TRUE(got->pixels == want->pixels) << "thread " << t << " figure " << figures[i].slug;
      }
  }
}

}  // namespace
}  // namespace rasterize_test
