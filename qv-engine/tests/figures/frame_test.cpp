// The SVG frame: style sheet, escaping, number forms, caption suffix and the
// wrapping of drafts into numbered documents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_engine/figures/figure.h"

namespace qv::figures {
namespace frame_test {
namespace {

// The class suffix is the index plus one: dot index 2 gives qvp-d3. Curve index 4 gives the bare
// name with no number.
TEST(FigureFrame, StyleSheetAndClasses) {
  // Pins only the length in bytes, so an edit to the style sheet that changes its size fails here,
  // while one that keeps the size passes.
  EXPECT_EQ(figure_style_sheet().size(), 1230u);
  EXPECT_EQ(curve_class(4), "qvp-c");
  EXPECT_EQ(dot_class(2), "qvp-d3");
  EXPECT_EQ(bar_class(3), "qvp-b4");
  EXPECT_EQ(band_class(1), "qvp-s2");
}

TEST(FigureFrame, EscapeAndNumberForms) {
  // The single quote stays as it is, so escaped text fits inside double-quoted attributes but not
  // inside single-quoted ones.
  EXPECT_EQ(xml_escape("a < b & c \"q\" 'x' >"), "a &lt; b &amp; c &quot;q&quot; 'x' &gt;");
  // Text that already holds an entity is escaped again, so callers must pass raw text and escape
  // it once.
  EXPECT_EQ(xml_escape("&lt;"), "&amp;lt;");
  const double inf = std::numeric_limits<double>::infinity();
  // The last three columns have one, two and no decimals. Exact ties go to the even digit: 0.125
  // becomes 0.12, and -0.5 without decimals becomes -0, sign kept. Large values are written out in
  // full, without an exponent.
  struct Case {
    double v;
    const char *num, *f1, *f2, *f0;
  } cases[] = {
      {96, "96", "96.0", "96.00", "96"},
      {161, "161", "161.0", "161.00", "161"},
      {-0.5, "-0.5", "-0.5", "-0.50", "-0"},
      {0.125, "0.125", "0.1", "0.12", "0"},
      {-0.0, "-0", "-0.0", "-0.00", "-0"},
      {1e21, "1000000000000000000000", "1000000000000000000000.0", "1000000000000000000000.00",
       "1000000000000000000000"},
      {std::nan(""), "NaN", "NaN", "NaN", "NaN"},
      {inf, "inf", "inf", "inf", "inf"},
      {-inf, "-inf", "-inf", "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(svg_num(c.v), c.num) << c.v;
    EXPECT_EQ(svg_f1(c.v), c.f1) << c.v;
    EXPECT_EQ(svg_f2(c.v), c.f2) << c.v;
    EXPECT_EQ(svg_f0(c.v), c.f0) << c.v;
  }
}

TEST(FigureFrame, EscapeReplacesWhatXmlDoesNotAllow) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // The text is a std::string because one case holds a NUL byte: built from the bare literal it
  // would end at "a", hence the explicit length of 3.
  struct Case {
    std::string text, want;
  } cases[] = {
      {"7000 Hz\f", "7000 Hz" + r},
      {"\v", r},
      {std::string("a\0b", 3), "a" + r + "b"},
      {"\x01\x1F\x1B", r + r + r},
      // Tab, line feed and carriage return stay, as do DEL and the C1 controls.
      {"\t\n\r", "\t\n\r"},
      {"\x7F\xC2\x85", "\x7F\xC2\x85"},
      // The two noncharacters XML leaves out.
      {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
      {"\xEF\xBF\xBD\xEF\xBF\xBC", r + "\xEF\xBF\xBC"},
      // Broken UTF-8: a stray byte, a cut sequence (one U+FFFD), an overlong
      // form, a surrogate written in UTF-8, a code past U+10FFFF.
      {"\x80", r},
      {"5\xBF", "5" + r},
      {"\xE2\x82", r},
      {"\xE2\x82 x", r + " x"},
      {"\xC0\xAF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xFF", r},
      // Valid text of every length stays, the entities as before.
      {"\xC3\xA9\xE2\x88\x92\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD", "\xC3\xA9\xE2\x88\x92\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD"},
      {"a<\x01>&\"\x80'", "a&lt;" + r + "&gt;&amp;&quot;" + r + "'"},
  };
  // The number of replacements follows how far a sequence could still be valid. E2 82 is a good
  // start cut short and gives one. ED may not be followed by A0, nor F4 by 90, so there the lead
  // byte and each byte after it are replaced singly: three and four.
  for (const Case& c : cases) EXPECT_EQ(xml_escape(c.text), c.want) << c.text;
  // Boundaries of the characters XML allows.
  for (int32_t cp : {0x9, 0xA, 0xD, 0x20, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF}) EXPECT_TRUE(xml_text_char(cp)) << cp;
  // These values sit just outside the accepted ranges, such as 0x1F below 0x20 and 0xD800 above
  // 0xD7FF. The argument is signed, so a negative code must be refused too.
  for (int32_t cp : {-1, 0x0, 0x8, 0xB, 0xC, 0x1F, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x110000}) EXPECT_FALSE(xml_text_char(cp)) << cp;
}

TEST(FigureFrame, CaptionSuffix) {
  EXPECT_EQ(key_slug("alias_frequency"), "alias-frequency");
  EXPECT_EQ(caption_suffix({}), "");
  std::vector<GivenInput> two = {{"fs", InputValue::number(10000)}, {"f", InputValue::text("7000.0")}};
  // A number input is printed as a float, 10000 as 10000.0, while a text input appears as it was
  // typed.
  EXPECT_EQ(caption_suffix(two), " Your inputs: fs = 10000.0, f = 7000.0.");
  std::vector<GivenInput> many;
  for (int i = 0; i < 9; ++i) many.push_back({"x" + std::to_string(i), InputValue::integer(i)});
  many[1].value = InputValue::text(std::string(30, 'a'));
  many[2].value = InputValue::json(Json::array({Json::number("1")}));
  many[3].value = InputValue::json(Json::boolean(true));
  // Eight of the nine inputs are listed and x8 is dropped without a mark. The text of 30 letters
  // is cut to 25 plus three dots, and an array shows only as (list).
  EXPECT_EQ(caption_suffix(many), " Your inputs: x0 = 0, x1 = " + std::string(25, 'a') +
                                      "..., x2 = (list), x3 = true, x4 = 4, x5 = 5, x6 = 6, x7 = 7.");
}

TEST(FigureFrame, PushNumbersIdsAndClip) {
  std::vector<FigureRecord> list;
  // An absent draft adds nothing and uses up no number, so the figures pushed around the two
  // absent ones are still 1 and 2.
  push_figure(" S.", "alias-frequency", list, std::nullopt);
  EXPECT_TRUE(list.empty());
  FigureDraft d{"a < b & c", "<clipPath id=\"CLIPID\"/><g clip-path=\"url(#CLIPID)\"></g>", "The alias."};
  push_figure(" Your inputs: fs = 1.", "alias-frequency", list, d);
  push_figure("", "alias-frequency", list, std::nullopt);
  // An empty body still makes a figure; only an absent draft is skipped.
  push_figure("", "alias-frequency", list, FigureDraft{"t", "", "c"});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].slug, "alias-frequency-live-1");
  EXPECT_EQ(list[1].slug, "alias-frequency-live-2");
  // The record keeps the raw title; escaping happens only in the SVG text.
  EXPECT_EQ(list[0].title, "a < b & c");
  EXPECT_EQ(list[0].caption, "The alias. Your inputs: fs = 1.");
  EXPECT_EQ(list[1].caption, "c");
  const std::string& svg = list[0].svg;
  const std::string head =
      "<svg class=\"qvp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"qvr-alias-frequency-1-t\" "
      "aria-describedby=\"qvr-alias-frequency-1-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, "
      "sans-serif\" font-size=\"12\" width=\"520\" height=\"340\"><style>";
  EXPECT_EQ(svg.substr(0, head.size()), head);
  EXPECT_NE(svg.find("<title id=\"qvr-alias-frequency-1-t\">a &lt; b &amp; c</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc id=\"qvr-alias-frequency-1-d\">The alias. Your inputs: fs = 1.</desc>"),
            std::string::npos);
  // The placeholder is replaced both where the clip path is defined and where it is used; if
  // either were missed, the reference would point at nothing.
  EXPECT_NE(svg.find("<clipPath id=\"qvr-alias-frequency-1-k\"/><g clip-path=\"url(#qvr-alias-frequency-1-k)\">"),
            std::string::npos);
  EXPECT_EQ(svg.find("CLIPID"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
  // The figure number is part of each id, so the ids of two figures placed in one page do not
  // clash.
  EXPECT_NE(list[1].svg.find("aria-labelledby=\"qvr-alias-frequency-2-t\""), std::string::npos);
}

TEST(FigureFrame, AtMostFourFigures) {
  std::vector<FigureRecord> list;
  for (int i = 0; i < 5; ++i) push_figure("", "k", list, FigureDraft{"t" + std::to_string(i), "", ""});
  ASSERT_EQ(list.size(), 4u);
  // The fifth draft, t4, is dropped and does not replace an earlier one.
  EXPECT_EQ(list[3].title, "t3");
}

}  // namespace
}  // namespace frame_test
}  // namespace qv::figures
