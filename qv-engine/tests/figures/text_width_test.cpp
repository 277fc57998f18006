// The width measure of figure texts (the DejaVu faces' advances) and the
// cutting of a text to a width.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/figures/text_width.h"

namespace qv::figures {
namespace text_width_test {
namespace {

// Advances in font units (2048 to the em) as the faces give them.
double em(double units, double size) { return units * size / 2048; }

TEST(FigureTextWidth, AdvancesOfTheFacesAsTheSvgShowsTheText) {
  const TextStyle sans{FigureFace::Sans, 13}, bold{FigureFace::Bold, 13}, mono{FigureFace::Mono, 14},
      mono_bold = text_style::kNote;
  struct Case {
    const char* text;
    TextStyle style;
    double units;
  } cases[] = {
      {"", sans, 0},
      {"0123456789", sans, 10 * 1303},
      {"0123456789", bold, 10 * 1425},
      {"W.", sans, 2025 + 651},
      {"1.2e+04", mono, 7 * 1233},
      {"x_y", mono_bold, 3 * 1233},
      // White space: a run is one space, as the SVG draws it.
      {"a  b", sans, 1255 + 651 + 1300},
      {"a\t\n b", sans, 1255 + 651 + 1300},
      // What the writer replaces is measured as U+FFFD.
      {"\x80", sans, 2100},
      {"\x01", bold, 2280},
      {"\xE2\x82", sans, 2100},
      {"\xEF\xBF\xBE", mono, 1233},
      // A letter the monospace face lacks is drawn from the sans faces: the
      // wider of the two counts.
      {"\xC7\x84", mono, 3185},
      // A character no face has is a box of its hexadecimal code.
      {"\xE4\xB8\xAD", sans, 0.72 * 2048},
      {"\xF0\xA0\x80\x80", sans, 1.05 * 2048},
      {"\xE2\x80\xA6\xCE\xA9", sans, 2048 + 1565},
  };
  for (const Case& c : cases) EXPECT_NEAR(text_width(c.text, c.style), em(c.units, c.style.size), 1e-9) << c.text;
}

TEST(FigureTextWidth, ClassesOfTheStyleSheet) {
  struct Case {
    const char* cls;
    FigureFace face;
    double size;
  } cases[] = {
      {"qvp-t", FigureFace::Mono, 14},  {"qvp-l", FigureFace::Bold, 15},     {"qvp-mt", FigureFace::MonoBold, 15},
      {"qvp-bt", FigureFace::Bold, 13}, {"qvp-lt", FigureFace::Sans, 13},    {"qvp-vt", FigureFace::Mono, 13},
      {"qvp-ht", FigureFace::Mono, 12}, {"qvp-none", FigureFace::Sans, 12}, {"", FigureFace::Sans, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(class_text_style(c.cls).face, c.face) << c.cls;
    EXPECT_EQ(class_text_style(c.cls).size, c.size) << c.cls;
  }
}

TEST(FigureTextWidth, FitCutsWithAnEllipsisAtASpaceWhenOneIsNear) {
  const TextStyle mono = text_style::kNote;  // 1233 units a character
  const double ch = em(1233, mono.size);
  struct Case {
    const char* text;
    double chars;  // the width in characters
    const char* want;
  } cases[] = {
      {"loss_db = 80.05", 15, "loss_db = 80.05"},
      {"loss_db = 80.05", 14.9, "loss_db =\xE2\x80\xA6"},
      // No space in the last third of what fits: cut inside the word.
      {"abcdefghijkl", 8, "abcdefg\xE2\x80\xA6"},
      {"b = [0.09763, 0.1953];  a = [1, -0.9428]", 36, "b = [0.09763, 0.1953];  a = [1,\xE2\x80\xA6"},
      {"ab cdefghijkl", 8, "ab cdef\xE2\x80\xA6"},
      {"abc", 1, "\xE2\x80\xA6"},
      {"abc", 0.5, ""},
      // A broken sequence counts as the one U+FFFD it is written as.
      {"a\xE2\x82zzzz", 3, "a\xE2\x82\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    const std::string got = fit_text(c.text, c.chars * ch, mono);
    EXPECT_EQ(got, c.want) << c.text << " in " << c.chars;
    EXPECT_LE(text_width(got, mono), c.chars * ch + 1e-9) << c.text;
  }
}

}  // namespace
}  // namespace text_width_test
}  // namespace qv::figures
