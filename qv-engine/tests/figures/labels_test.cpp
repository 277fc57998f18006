// Label texts of axes, legends and titles.
#include <gtest/gtest.h>

#include "figures/labels.h"

namespace qv::figures {
namespace labels_test {
namespace {

TEST(FigureLabels, OutputAxisLabel) {
  // The fields are name, unit, meaning and value, in that order.
  std::vector<OutputEntry> outs = {
      {"f_alias", "Hz", "apparent (principal alias) frequency", Json::number("1")},
      {"y", "", "circular convolution y[0..N-1]", Json::array()},
      {"eta", "1", "", Json::number("1")},
      {"long", "V", std::string(60, 'm'), Json::number("1")},
  };
  EXPECT_EQ(output_axis_label(outs, OutputRef::whole("f_alias")), "Apparent (principal alias) frequency (Hz)");
  EXPECT_EQ(output_axis_label(outs, OutputRef::item("y", 2)), "Circular convolution y[0..N-1], entry 3");
  // With no meaning the name is used, and the unit "1" is not written out.
  EXPECT_EQ(output_axis_label(outs, OutputRef::whole("eta")), "Eta");
  EXPECT_EQ(output_axis_label(outs, OutputRef::whole("missing")), "Missing");
  // The meaning is cut to 45 characters and three dots before the entry and the unit are added, so
  // these stay readable.
  EXPECT_EQ(output_axis_label(outs, OutputRef::item("long", 0)), "M" + std::string(44, 'm') + "..., entry 1 (V)");
}

TEST(FigureLabels, LetterCase) {
  EXPECT_EQ(capitalize_first("modulation index"), "Modulation index");
  // The capital of this one letter is two letters long, so the text can grow.
  EXPECT_EQ(capitalize_first("ßeta"), "SSeta");
  EXPECT_EQ(capitalize_first(""), "");
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"Doppler shift of the echo", "doppler shift of the echo"},
      {"Hilbert transform (imaginary part of the analytic signal)",
       "hilbert transform (imaginary part of the analytic signal)"},
      {"BPSK bit error rate", "BPSK bit error rate"},
      {"DC gain H(z = 1) (signed)", "DC gain H(z = 1) (signed)"},
      {" Leading space", " Leading space"},
      {"Q", "Q"},
      {"", ""},
  };
  // Only an ordinary capitalised word is lowered. Words in full capitals, a single capital letter
  // and a text that starts with a space stay as they are.
  for (const Case& c : cases) EXPECT_EQ(decapitalize_first_word(c.text), c.want) << c.text;
}

TEST(FigureLabels, UnitSuffixAndTail) {
  EXPECT_EQ(strip_unit_suffix("level in decibels (dB)"), "level in decibels");
  // The last parentheses go whether or not they hold a unit.
  EXPECT_EQ(strip_unit_suffix("Nyquist rate (minimum sampling rate)"), "Nyquist rate");
  EXPECT_EQ(strip_unit_suffix("|H(f)|"), "|H(f)|");
  EXPECT_EQ(strip_unit_suffix(" (x)"), "");
  // The dots count towards the limit: 6 leaves room for four letters, and 2 for none.
  EXPECT_EQ(tail_text("abcdefghij", 6), "..ghij");
  EXPECT_EQ(tail_text("abcdefghij", 10), "abcdefghij");
  EXPECT_EQ(tail_text("abcdefghij", 2), "..");
  // The limit counts characters; each of these letters takes two bytes.
  EXPECT_EQ(tail_text("αβγδεζ", 4), "..εζ");
}

}  // namespace
}  // namespace labels_test
}  // namespace qv::figures
