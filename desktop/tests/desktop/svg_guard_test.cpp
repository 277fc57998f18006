// The figure guard: number clamping, the attribute scan and the clipping of
// straight-line paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "desktop/compute/svg_guard.h"

namespace svg_guard_test {
namespace {

using desktop::clip_figure_path;
using desktop::guard_figure_svg;
using desktop::guard_number_text;
using desktop::svg_number;
using desktop::two_decimal_text;

struct TextCase {
  std::string in, out;
};

TEST(SvgGuardNumber, ClampsLargeNumbersAndKeepsEverythingElse) {
  const std::vector<TextCase> cases = {
      {"520", "520"},
      {"250000", "100000"},
      {"-1e9", "-100000"},
      {"1.5e5", "100000"},
      {"+250000", "100000"},
      {"100000", "100000"},
      {"-100000.0", "-100000.0"},  // at the limit: the token as written
      {"100000.001", "100000"},
      {"1e999", "0"},
      {"-1e999", "0"},
      {"1e+999", "0"},
      {"1e-999", "1e-999"},  // an underflow is tiny, not huge
      {"0.000e99999999999999999999", "0.000e99999999999999999999"},
      {"007", "007"},
      {"1e", "1e"},
      {"-", "-"},
      {".", "."},
      {"1.2.3", "1.2.3"},
      {"inf", "inf"},
      {"nan", "nan"},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(svg_number(c.in), c.out) << c.in;
}

TEST(SvgGuardNumber, GuardsEachTokenOfAValue) {
  const std::vector<TextCase> cases = {
      {"10,20 1e7,5", "10,20 100000,5"},
      {"5-7", "5-7"},  // a sign after a digit separates two numbers
      {"5-250000", "5-100000"},
      {"1e-5 2E+3 -3e+999", "1e-5 2E+3 0"},
      {"e5", "e5"},  // an exponent letter cannot start a token
      {"0 0 250000 1", "0 0 100000 1"},
      {"translate(250000, -1e9)", "translate(100000, -100000)"},
      {"--5", "--5"},
      {"1e,2", "1e,2"},
      {"  ", "  "},
  };
  for (const TextCase& c : cases) EXPECT_EQ(guard_number_text(c.in), c.out) << c.in;
}

TEST(SvgGuardNumber, NoNumberHidesInsideALongerToken) {
  // An SVG reader takes "99999999.5.5" as 99999999.5 then .5, and "9e9e5" as
  // 9e9 then an error: each number it would read is clamped, and a clamped
  // number never runs on into the text after it.
  const std::vector<TextCase> cases = {
      {"99999999.5.5", "100000 .5"},
      {"1.5.5", "1.5.5"},
      {"9e9e5", "100000 e5"},
      {"123456789e", "100000 e"},
      {"-123456789.", "-100000"},
      {"1e999.5", "0 .5"},
      {"1.2.3e7", "1.2 100000"},
      {"M0,0 L99999999.5.5,0", "M0,0 L100000 .5,0"},
      {"9e9e1e9", "100000 e 100000"},
      {"1.-2e9", "1.-100000"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(guard_number_text(c.in), c.out) << c.in;
    EXPECT_EQ(guard_number_text(c.out), c.out) << c.in;
  }
  EXPECT_EQ(guard_figure_svg(R"(<polyline points="0,0 99999999.5.5,1"/>)"),
            R"(<polyline points="0,0 100000 .5,1"/>)");
  EXPECT_EQ(clip_figure_path("M0,0 L1e9.5,0"), "M0,0 L100000 .5,0");
}

TEST(SvgGuardNumber, TwoDecimalText) {
  struct Case {
    double value;
    std::string text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {12.3456, "12.35"}, {7.5, "7.5"},       {100, "100"},   {2.675, "2.67"},  // 2.675 is stored below 2.675
      {-0.001, "-0"},     {-0.0, "-0"},       {0, "0"},       {4520, "4520"},    {0.005, "0.01"},
      {1.999, "2"},       {-4000.004, "-4000"}, {1e20, "100000000000000000000"},
      {std::nan(""), "0"}, {inf, "0"},        {-inf, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_decimal_text(c.value), c.text) << c.value;
  // The largest double still has a whole text.
  EXPECT_EQ(two_decimal_text(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(SvgGuardFigure, GuardsOnlyWholeNamedAttributesAfterASpace) {
  const std::vector<TextCase> cases = {
      {R"(<rect x="250000" y="-1e9" r="1e999" width="520"/>)", R"(<rect x="100000" y="-100000" r="0" width="520"/>)"},
      {R"(<circle cx="2e5" cy="-2e5" r="1e6" rx="3e5" ry="4e5"/>)",
       R"(<circle cx="100000" cy="-100000" r="100000" rx="100000" ry="100000"/>)"},
      {R"(<line x1="2e5" y1="2e5" x2="2e5" y2="2e5" height="2e5"/>)",
       R"(<line x1="100000" y1="100000" x2="100000" y2="100000" height="100000"/>)"},
      {R"(<polyline points="10,20 1e7,5"/>)", R"(<polyline points="10,20 100000,5"/>)"},
      {R"(<path d="M0,0 L10000,0"/>)", R"(<path d="M0,0 L4520,0"/>)"},
      // Not touched: glued to the previous quote, at the very start, after
      // another character, other names, and the text content.
      {R"(<rect width="1"x="250000"/>)", R"(<rect width="1"x="250000"/>)"},
      {R"(x="250000" y="250000")", R"(x="250000" y="100000")"},
      {"<rect\nx=\"250000\"/>", "<rect\nx=\"250000\"/>"},
      {R"~(<line stroke-width="250000" font-size="250000" viewBox="0 0 250000 1" transform="translate(250000)"/>)~",
       R"~(<line stroke-width="250000" font-size="250000" viewBox="0 0 250000 1" transform="translate(250000)"/>)~"},
      {R"(<text dx="250000" data-x="250000" X="250000">x="250000" 1e999</text>)",
       R"(<text dx="250000" data-x="250000" X="250000">x="250000" 1e999</text>)"},
      {R"(<rect x='250000'/>)", R"(<rect x='250000'/>)"},
      // A value without its closing quote ends the scan; the rest is copied.
      {R"(<rect x="250000" y="250000)", R"(<rect x="100000" y="250000)"},
      {R"(<rect x="250000" y="250000 height="9e9)", R"(<rect x="100000" y="100000 height="9e9)"},
      {R"(<rect x="")", R"(<rect x="")"},
      {"", ""},
      {"=\"", "=\""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(guard_figure_svg(c.in), c.out) << c.in;
}

TEST(SvgGuardFigure, CopiesEverythingOutsideGuardedValuesByteForByte) {
  // A figure-like text with non-ASCII text, entities and odd spacing, none of
  // whose numbers need guarding, comes back identical.
  const std::string svg =
      "<svg class=\"qvp\" viewBox=\"0 0 520 340\" width=\"520\" height=\"340\">"
      "<style>.qvp-g{stroke:#8a879455}</style><title>\xCE\xB1 &amp; \xE2\x88\x92</title>"
      "<path class=\"qvp-c\" d=\"M 56.0,20.5   L 60.25,-30\"/><text x=\"1.50\" y=\"2\">H\xE2\x82\x81 &lt; 3</text>"
      "<polyline points=\" 1,2\t3,4 \"/></svg>";
  EXPECT_EQ(guard_figure_svg(svg), svg);
}

TEST(SvgGuardPath, ClipsLinePathsToTheBox) {
  const std::vector<TextCase> cases = {
      {"M0,0 L10000,0", "M0,0 L4520,0"},
      // Leaving and coming back writes a new move at the re-entry point.
      {"M0,0 L10000,0 L10000,100 L0,100", "M0,0 L4520,0 M4520,100 L0,100"},
      // Nothing inside the box.
      {"M5000,5000 L6000,6000", "M0,0"},
      {"M-1e6,-1e6 L-2e6,5", "M0,0"},
      // Entering, crossing, exponents, a second pair of M as a line.
      {"M-10000,100 L0,100 L10,100", "M-4000,100 L0,100 L10,100"},
      {"M-10000,100 L10000,100", "M-4000,100 L4520,100"},
      {"M0,0 L1e4,0", "M0,0 L4520,0"},
      {"M0,0 10000,0", "M0,0 L4520,0"},
      {"M0,0 L10000,5000", "M0,0 L4520,2260"},
      {"M0,-10000 L0,10000", "M0,-4000 L0,4340"},
      // Several moves; a line after a move that starts outside.
      {"M0,0 L10,10 M20000,0 L4000,0", "M0,0 L10,10 M4520,0 L4000,0"},
      // The edges belong to the box; a segment touching it in one point
      // still counts, and continues the pen when it starts where it stands.
      {"M4520,4340 L10000,4340", "M4520,4340 L4520,4340"},
      {"M-5000,0 L-4000,0", "M-4000,0 L-4000,0"},
      // Parallel to an edge and outside it: dropped, the pen stays up.
      {"M-5000,0 L-5000,100 L10000,100", "M-4000,100 L4520,100"},
      {"M0,0 L5000,0 L5000,10", "M0,0 L4520,0"},
      // Written with two decimals once clipping applies.
      {"M1.23456,2.5 L10000,2.5", "M1.23,2.5 L4520,2.5"},
      // Commas and spaces in any mix; a minus sign starts a new number.
      {"M 0 0 L 10000 0", "M0,0 L4520,0"},
      {"M0-1L10000-1", "M0,-1 L4520,-1"},
      {"M0,0 L10000,0   ", "M0,0 L4520,0"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clip_figure_path(c.in), c.out) << c.in;
}

TEST(SvgGuardPath, KeepsPathsWithinTheBandExactly) {
  for (const char* d : {"M0,0 L1,1 L 2 , 2", "M 1.234567,2 L3000,-3000", "M-3000 3000L3000-3000", "", "   ",
                        "M0,0", "M L", "M1e3,-2.5e3"})
    EXPECT_EQ(clip_figure_path(d), d) << d;
}

TEST(SvgGuardPath, OtherPathsAreOnlyNumberGuarded) {
  const std::vector<TextCase> cases = {
      {"M0,0 C1,1 2,2 250000,3", "M0,0 C1,1 2,2 100000,3"},
      {"M0,0 Q10000,0 250000,0", "M0,0 Q10000,0 100000,0"},
      {"M0,0 A5,5 0 0 1 250000,0", "M0,0 A5,5 0 0 1 100000,0"},
      {"M0,0 L250000,0 Z", "M0,0 L100000,0 Z"},
      {"M0,0 H250000 V10000", "M0,0 H100000 V10000"},
      {"m0,0 l10000,0", "m0,0 l10000,0"},
      {"M0,0 l250000,0", "M0,0 l100000,0"},
      // An odd count of numbers in a command.
      {"M0,0 L10000", "M0,0 L10000"},
      {"M0,0,5 L250000,0", "M0,0,5 L100000,0"},
      // A number before the first command, a token that is no number.
      {"5 M0,0 L10000,0", "5 M0,0 L10000,0"},
      {"M0,0 L1e,5000", "M0,0 L1e,5000"},
      {"M0,0 L10000,0-", "M0,0 L10000,0-"},
      {"M0,0 L+-5,10000", "M0,0 L+-5,10000"},
      // An overflowing coordinate cannot be clipped; the number guard turns
      // it into 0.
      {"M0,0 L1e999,0", "M0,0 L0,0"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clip_figure_path(c.in), c.out) << c.in;
}

// Reads "M{x},{y} L{x},{y} ..." back into its coordinates.
std::vector<double> path_numbers(const std::string& d) {
  std::vector<double> out;
  std::string token;
  auto flush = [&] {
    if (!token.empty()) out.push_back(std::stod(token));
    token.clear();
  };
  for (char c : d) {
    if (c == 'M' || c == 'L' || c == ',' || c == ' ')
      flush();
    else
      token += c;
  }
  flush();
  return out;
}

TEST(SvgGuardPath, ClippedPointsStayInTheBoxForExtremeCoordinates) {
  // Coordinates near the double range make previous + t * (point - previous)
  // lose every digit, and their differences overflow.
  for (const char* d : {"M-1e308,5 L1.7e308,5", "M-1.7e308,-1.7e308 L1.7e308,1.7e308", "M1e20,3 L-1e20,3",
                        "M0,0 L1.7976931348623157e308,-1.7976931348623157e308 L-1e300,0",
                        // Wholly outside, but so far out that the edge's parameter rounds to
                        // the segment's end: the end must not be written as it stands.
                        "M0,0 -2e95,20 -2e95,2 -2e15,3", "M0,0 -2e95-2, 902e5,2",
                        "M154,4340 L125.1,110000180 L1,931870 L154,110000180"}) {
    const std::string out = clip_figure_path(d);
    const std::vector<double> nums = path_numbers(out);
    ASSERT_FALSE(nums.empty()) << d;
    for (size_t i = 0; i < nums.size(); ++i) {
      const bool is_x = i % 2 == 0;
      EXPECT_GE(nums[i], is_x ? -4000 : -4000) << d << " -> " << out;
      EXPECT_LE(nums[i], is_x ? 4520 : 4340) << d << " -> " << out;
    }
  }
  EXPECT_EQ(clip_figure_path("M1e20,3 L-1e20,3"), "M4520,3 L-4000,3");
}

}  // namespace
}  // namespace svg_guard_test
