// The value text readers: units after numbers, lists of numbers, and the
// tolerance of two numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ask/value_text.h"
#include "qv_engine/ask/tokens.h"

namespace qv::ask {
namespace value_text_test {
namespace {

TEST(AskValueText, UnitAfterNumber) {
  const struct {
    const char* text;
    size_t position;  // of the number token
    const char* unit; // "" for none
    size_t tokens;
  } cases[] = {
      {"7 kHz tone", 0, "kHz", 1},      {"7 kHz.", 0, "kHz", 1},     {"3 m/s", 0, "m/s", 3},
      {"3 m / s", 0, "m", 1},           {"25 \xC2\xB0" "C", 0, "\xC2\xB0" "C", 2},
      {"5 m^2", 0, "m^2", 3},           {"2 m / s", 0, "m", 1},      {"5 6", 0, "", 0},
      {"5 [1, 2]", 0, "", 0},           {"5", 0, "", 0},             {"5 tone", 0, "", 0},
      {"5 /s", 0, "", 0},               {"x 5 kHz", 1, "kHz", 1},    {"9 m/s/s/s/s/", 0, "m/s/s/s", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    const auto u = read_unit_after(t, c.position);
    if (c.unit[0] == '\0') {
      EXPECT_FALSE(u.has_value()) << u->text;
      continue;
    }
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->text, c.unit);
    EXPECT_EQ(u->token_count, c.tokens);
  }
  // Past the end of the tokens, or a position beyond them.
  const auto t = tokenize_question("7");
  EXPECT_FALSE(read_unit_after(t, 0).has_value());
  EXPECT_FALSE(read_unit_after(t, 5).has_value());
}

// Rates of bits: the unit reader has no dimension for them, so they are
// read here, with the factor of their prefix.
TEST(AskValueText, RateOfBitsAfterNumber) {
  const struct {
    const char* text;
    const char* unit;  // "" for none
    size_t tokens;
    double scale;
  } cases[] = {
      {"20 Mbit/s over", "Mbit/s", 3, 1e6},
      {"64 kbit/s", "kbit/s", 3, 1e3},
      {"1 Gbit/s", "Gbit/s", 3, 1e9},
      {"2 Tbit/s", "Tbit/s", 3, 1e12},
      {"100 Mbps", "Mbps", 1, 1e6},
      {"56 kbps", "kbps", 1, 1e3},
      {"56 Kbps", "Kbps", 1, 1e3},
      {"9600 bps", "bps", 1, 1.0},
      {"300 bit/s", "bit/s", 3, 1.0},
      {"10 Mb/s", "Mb/s", 3, 1e6},
      {"10 Mbits/s", "Mbits/s", 3, 1e6},
      {"20000000 bits per second", "bits per second", 3, 1.0},
      {"5 megabits per second", "megabits per second", 3, 1e6},
      {"3 Gbit per second", "Gbit per second", 3, 1e9},
      {"20Mbit/s", "Mbit/s", 3, 1e6},
      // In any case of letters: no rate is in millibits.
      {"20 mbit/s", "mbit/s", 3, 1e6},
      {"10 mbps", "mbps", 1, 1e6},
      {"100 MBPS", "MBPS", 1, 1e6},
      {"1 gbps", "gbps", 1, 1e9},
      {"2 TBIT/S", "TBIT/S", 3, 1e12},
      {"4 KB/s", "", 0, 0.0},
      // Not a rate of bits: bytes, a spaced "/", another time unit, no
      // "/s", an unknown prefix.
      {"20 MB/s", "", 0, 0.0},
      {"20 MBps", "", 0, 0.0},
      {"20 Bps", "", 0, 0.0},
      {"20 Mbit / s", "", 0, 0.0},
      {"20 bits per hour", "", 0, 0.0},
      {"12 bits", "", 0, 0.0},
      {"20 Mbit/h", "", 0, 0.0},
      {"20 Pbps", "", 0, 0.0},
      {"7 kHz", "", 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    const auto r = read_count_unit_after(t, 0);
    if (c.unit[0] == '\0') {
      EXPECT_FALSE(r.has_value()) << r->text;
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text, c.unit);
    EXPECT_EQ(r->token_count, c.tokens);
    EXPECT_EQ(r->scale, c.scale);
  }
  EXPECT_FALSE(read_count_unit_after(tokenize_question("20"), 0).has_value());
  EXPECT_TRUE(meaning_takes_bit_rate("data rate in bit/s"));
  EXPECT_TRUE(meaning_takes_bit_rate("Data rate in bit/s (payload)"));
  EXPECT_FALSE(meaning_takes_bit_rate("spectral efficiency in bit/s per Hz"));
  EXPECT_FALSE(meaning_takes_bit_rate("bandwidth"));
  EXPECT_FALSE(meaning_takes_bit_rate("rate in bit/sec"));
}

// Text that is plainly a unit but that no reading understands: words joined
// by "/", or a known unit under a prefix the unit reader lacks.
// The tokens of a text that value_unit_tokens flags, each followed by a
// space.
std::string unit_tokens_of(const char* text) {
  const auto t = tokenize_question(text);
  const std::vector<char> flags = value_unit_tokens(t);
  std::string flagged;
  for (size_t i = 0; i < t.size(); ++i)
    if (flags[i]) flagged += t[i].text + " ";
  return flagged;
}

TEST(AskValueText, UnknownUnitAfterNumber) {
  const struct {
    const char* text;
    const char* unit;  // "" for none
    size_t tokens;
  } cases[] = {
      {"20 Mbaud/s over", "Mbaud/s", 3},
      {"20 MB/s", "MB/s", 3},
      {"20 MBps", "MBps", 1},
      {"5 Mbaud", "Mbaud", 1},
      {"100 mhz", "mhz", 1},
      {"3 THZ", "THZ", 1},
      {"5 m/furlong", "m/furlong", 3},
      {"10 THz", "THz", 1},
      {"5 hPa", "hPa", 1},
      {"3 TW.", "TW", 1},
      {"9 furlong/fortnight^2", "furlong/fortnight^2", 5},
      // Understood units, ordinary words, spaced marks.
      {"3 m/s", "", 0},
      {"9.8 m/s^2", "", 0},
      {"20 Mbit/s", "", 0},
      {"20 mbit/s", "", 0},
      {"7 kHz", "", 0},
      {"7 KHz", "", 0},
      {"50 ohms", "", 0},
      {"5 tone", "", 0},
      {"5 as", "", 0},
      {"5 at", "", 0},
      {"5 dB", "", 0},
      {"5 dBm", "", 0},
      {"2 m / furlong", "", 0},
      {"2 nd-order", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    const auto u = read_unknown_unit_after(t, 0);
    if (c.unit[0] == '\0') {
      EXPECT_FALSE(u.has_value()) << u->text;
      continue;
    }
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->text, c.unit);
    EXPECT_EQ(u->token_count, c.tokens);
  }
  // The tokens of every unit after a number are flagged.
  EXPECT_EQ(unit_tokens_of("send 20 Mbit/s over 5 MHz and 3 THz, 2 bits per second"),
            "Mbit / s MHz THz bits per second ");
}

TEST(AskValueText, UnitTokensOfTokensAskedInTurn) {
  // The marks of the tokens asked last are kept: lists that differ in a
  // text, a case or a space have marks of their own.
  const struct {
    const char* text;
    const char* marks;
  } cases[] = {{"5 kHz tone", "010"},  {"5 apples", "00"},  {"5 KHZ tone", "010"}, {"5 kHz tone", "010"},
               {"5 mhz tone", "010"},  {"5 kHz/s", "0111"}, {"5 kHz /s", "0100"},  {"5 apples", "00"},
               {"5 kHz tone", "010"},  {"kHz 5", "00"},     {"", ""}};
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      const auto t = tokenize_question(c.text);
      std::string marks;
      for (const char f : value_unit_tokens(t)) marks += f ? '1' : '0';
      EXPECT_EQ(marks, c.marks);
      size_t count = 0;
      while (count < t.size() && c.marks[count + 1] == '1') ++count;
      EXPECT_EQ(value_unit_token_count(t, 0), t.empty() || t[0].kind != TokenKind::Number ? 0 : count);
    }
}

// Each value of a text as the question readers take it: a number with the
// unit read after it ("2500 Hz"), a rate of bits with its factor ("10 x1e+06
// bit/s"), a unit no reading knows ("20 ?Mbaud"), a list ("[1000,2000]") or
// a number left unread ("unread 2,5").
std::string values_read(const char* text, bool lists_read) {
  const std::vector<QuestionToken> written = tokenize_question(text);
  const JoinedNumbers joined = join_grouped_numbers(written, lists_read);
  const Tokens t = joined.tokens.empty() ? Tokens(written) : Tokens(joined.tokens);
  std::vector<std::string> values;
  size_t next_unread = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (next_unread < joined.unread.size() && joined.unread[next_unread].position == i) {
      const UnreadNumber& u = joined.unread[next_unread++];
      std::string chain;
      for (size_t q = i; q < i + u.token_count; ++q) chain += t[q].text;
      values.push_back("unread " + chain);
      i += u.token_count - 1;
      continue;
    }
    if (t[i].kind == TokenKind::Group) {
      if (decimal_comma_in_list(t[i].text)) {
        values.push_back("unread " + t[i].text);
        continue;
      }
      const std::optional<Json> list = parse_value_list(t[i].text);
      values.push_back(list ? json_write(*list) : "no list");
      continue;
    }
    if (t[i].kind != TokenKind::Number) continue;
    std::string v = t[i].text;
    if (const auto unknown = read_unknown_unit_after(t, i)) {
      v += " ?" + unknown->text;
    } else if (const auto unit = read_unit_after(t, i)) {
      v += " " + unit->text;
    } else if (const auto rate = read_count_unit_after(t, i)) {
      char factor[32];
      std::snprintf(factor, sizeof factor, "%g", rate->scale);
      v += std::string(" x") + factor + " bit/s";
    }
    values.push_back(v);
  }
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : " | ") + v;
  return out;
}

// Numbers and units as people write them, in one table: thousands commas
// (one value, or one item of a list written with a comma and a space), the
// texts that could be read two ways and are left unread, units in another
// case or in the plural, rates of bits in any case, and units no reading
// knows.
TEST(AskValueText, NumberAndUnitForms) {
  const struct {
    const char* text;
    bool lists_read;  // the procedure takes lists
    const char* values;
  } cases[] = {
      // Thousands commas: one number wherever one value is read.
      {"A 2,500 Hz tone", false, "2500 Hz"},
      {"a 12,000 Hz tone", false, "12000 Hz"},
      {"sampled at 44,100 Hz.", true, "44100 Hz"},
      {"a 1,024-point DFT", true, "1024"},
      {"a 1,500 W carrier", false, "1500 W"},
      {"send 1,000,000 bit/s", false, "1000000 x1 bit/s"},
      {"send 2,048 kbit/s", false, "2048 x1000 bit/s"},
      {"a 1,234.5 Hz tone and -1,500 mV", false, "1234.5 Hz | -1500 mV"},
      {"N = 1,024", false, "1024"},
      {"100,200,300 Hz", false, "100200300 Hz"},
      {"1,000,000 samples", true, "1000000"},
      // Lists: items separated by a comma and a space keep their own
      // thousands commas; lists written "1,2,3,4" or "1, 2, 3, 4" stay.
      {"the samples 1,000, 2,000, 3,000", true, "1000 | 2000 | 3000"},
      {"the samples 1,2,3,4", true, "1 | 2 | 3 | 4"},
      {"the samples 1, 2, 3, 4", true, "1 | 2 | 3 | 4"},
      {"the samples 1,2 and 3", true, "1 | 2 | 3"},
      {"x = [1,000, 2,000, 3,000]", true, "[1000,2000,3000]"},
      {"x = [100,200,300]", true, "[100,200,300]"},
      {"points (1,000, 2,000) and (1,2)", true, "[1000,2000] | [1,2]"},
      // Either a list or one number, a decimal comma, neither: unread.
      {"the samples 100,200,300", true, "unread 100,200,300"},
      {"A 2,5 kHz tone", false, "unread 2,5"},
      {"A 2,5 kHz tone", true, "unread 2,5"},
      {"m = 0,5 and 0,500", false, "unread 0,5 | unread 0,500"},
      {"1,2 and 3", false, "unread 1,2 | 3"},
      {"1,000,2,000 and 1,0000", true, "unread 1,000,2,000 | unread 1,0000"},
      {"x = [1,000,2,000]", true, "no list"},
      // A number that starts with a comma, a decimal comma among items
      // parted by a comma and a space, and "1.000,5": unread. A comma right
      // after a unit word parts two values.
      {"a frequency of ,5 kHz", false, "unread ,5"},
      {"A ,500 kHz tone, Eb/N0 = ,5 dB and (,25", false, "unread ,500 | unread ,5 | unread ,25"},
      {"7kHz,10kHz", false, "7 kHz | 10 kHz"},
      {"the samples 1,5, 2,5", true, "unread 1,5 | unread 2,5"},
      {"the samples 1, 2,5", true, "1 | unread 2,5"},
      {"x = [1,5, 2,5] and (1,5, 2,5)", true, "unread [1,5, 2,5] | unread 1,5 | unread 2,5"},
      {"[1.000,5, 2.000,5]", true, "unread [1.000,5, 2.000,5]"},
      {"points (1,2,  3.5) and [1,2,  3.5]", true, "[1,2,3.5] | [1,2,3.5]"},
      // Pairs in parentheses hold no decimal comma; a list of them is no
      // list of numbers.
      {"[(1,2), (3,4)]", true, "no list"},
      {"[1.5,250, 3]", true, "unread [1.5,250, 3]"},
      // A comma after a number with white space before it and none after it
      // parts items typed carelessly; after a word it starts a number.
      {"the samples 1 ,2 ,3", true, "1 | 2 | 3"},
      {"the samples 1 ,2 ,3", false, "1 | 2 | 3"},
      {"at 5 kHz ,5 dB", false, "5 kHz | unread ,5"},
      {"at 1.000,5 dB", false, "unread 1.000,5"},
      {"the samples 1.000,5, 2.000,5", true, "unread 1.000,5 | unread 2.000,5"},
      {"the samples 1.5,2.5,3.5 and 1.000,2.000", true, "1.5 | 2.5 | 3.5 | 1.000 | 2.000"},
      // Units in another case, spelled out or in the plural.
      {"7 KHz and 10 khz", false, "7 kHz | 10 kHz"},
      {"5 MHZ, 3 ghz, 60 hz and 2 Mhz", false, "5 MHz | 3 GHz | 60 Hz | 2 MHz"},
      {"7 kilohertz and 50 hertz", false, "7 kHz | 50 Hz"},
      {"50 ohms, 75 Ohm, 2 kohms, 2 K\u03A9 and 1 megohm", false, "50 ohm | 75 ohm | 2 kohm | 2 k\u03A9 | 1 Mohm"},
      {"5 mohm and 5 mHz", false, "5 mohm | 5 mHz"},
      {"5 millihertz, 2 Kilowatts and 3 microseconds", false, "5 mHz | 2 kW | 3 us"},
      // Rates of samples are hertz.
      {"16kS/s, 16 kS/s, 16 ksps and 48 kSa/s", false, "16 kHz | 16 kHz | 16 kHz | 48 kHz"},
      // Exponents glued to their units.
      {"1e-3W, 2.5e3Hz and 1e-12 W", false, "1e-3 W | 2.5e3 Hz | 1e-12 W"},
      // Rates of bits in any case; m is mega here only.
      {"10 mbps, 100 MBPS, 1 gbps and 56 Kbps", false, "10 x1e+06 bit/s | 100 x1e+06 bit/s | 1 x1e+09 bit/s | 56 x1000 bit/s"},
      {"10 MBit/s and 2 tbps", false, "10 x1e+06 bit/s | 2 x1e+12 bit/s"},
      // Units no reading knows, named: bytes, baud, a hertz whose prefix its
      // case leaves open, an unknown prefix.
      {"10 MBps, 20 MB/s and 20 Mbaud", false, "10 ?MBps | 20 ?MB/s | 20 ?Mbaud"},
      {"100 mhz and 3 THZ", false, "100 ?mhz | 3 ?THZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(values_read(c.text, c.lists_read), c.values);
  }
  // The notes say why a number is left unread.
  const JoinedNumbers j = join_grouped_numbers(tokenize_question("a 2,5 kHz tone, 100,200,300 and 1,000,2,000"), true);
  ASSERT_EQ(j.unread.size(), 3u);
  EXPECT_EQ(j.unread[0].note, "2,5 kHz: a comma is read in a number only before groups of three digits (a decimal is "
                              "written 2.5)");
  EXPECT_EQ(j.unread[1].note,
            "100,200,300 could be one number or a list: write it without commas, or with a space after each comma");
  EXPECT_EQ(j.unread[2].note, "1,000,2,000 is neither one number nor a list that this reader can read");
  const JoinedNumbers k = join_grouped_numbers(tokenize_question("a ,5 kHz tone at 1.000,5 dB"), false);
  ASSERT_EQ(k.unread.size(), 2u);
  EXPECT_EQ(k.unread[0].note, ",5 kHz: a comma is read in a number only before groups of three digits (a decimal is "
                              "written 0.5)");
  EXPECT_EQ(k.unread[1].note, "1.000,5: a comma is read in a number only before groups of three digits (a decimal is "
                              "written 1000.5)");
  // A decimal is suggested only where the text read with a point is a
  // number.
  EXPECT_EQ(comma_decimal_as_point("2,5"), "2.5");
  EXPECT_EQ(comma_decimal_as_point("1.000,5"), "1000.5");
  EXPECT_EQ(comma_decimal_as_point("1.5,250"), "");
  EXPECT_EQ(decimal_comma_in_list("[1.5,250, 3]").value_or("none"), "1.5,250");
  EXPECT_EQ(decimal_comma_in_list("[(1,2), (3,4)]").value_or("none"), "none");
  EXPECT_EQ(decimal_comma_in_list("[(1,5, 2,5)]").value_or("none"), "1,5");
  EXPECT_EQ(decimal_comma_note("[1.5,250, 3]", comma_decimal_as_point("1.5,250")),
            "[1.5,250, 3]: a comma is read in a number only before groups of three digits");
  // Without a comma between digits nothing is joined or copied.
  EXPECT_TRUE(join_grouped_numbers(tokenize_question("7 kHz, 10 kHz and 1, 2, 3"), true).tokens.empty());
}

// The unit read after the number that opens a text: its text, the tokens
// it spans and its scale to SI ("kHz 3 1000"), or "" for none.
std::string unit_read(const char* text) {
  const auto t = tokenize_question(text);
  const auto u = read_unit_after(t, 0);
  if (!u) return "";
  char scale[32];
  std::snprintf(scale, sizeof scale, "%g", u->scale.scale);
  return u->text + " " + std::to_string(u->token_count) + " " + scale;
}

// Samples per second are hertz: the rate is handed on as the unit reader
// writes hertz ("16 kHz"), whatever "S" is to it (the siemens). "S" alone
// stays the siemens.
TEST(AskValueText, RatesOfSamplesAreHertz) {
  const std::pair<const char*, const char*> cases[] = {
      {"16kS/s", "kHz 3 1000"},          {"16 kS/s clock", "kHz 3 1000"},     {"16 KS/s", "kHz 3 1000"},
      {"16 ksps clock", "kHz 1 1000"},   {"16ksps", "kHz 1 1000"},            {"16 kSPS", "kHz 1 1000"},
      {"48 kSa/s", "kHz 3 1000"},        {"1 MS/s", "MHz 3 1e+06"},           {"1 MSa/s", "MHz 3 1e+06"},
      {"2 Msps", "MHz 1 1e+06"},         {"2 MSPS", "MHz 1 1e+06"},           {"2 msps", "MHz 1 1e+06"},
      {"1 GS/s", "GHz 3 1e+09"},         {"1 gsps", "GHz 1 1e+09"},           {"500 sps", "Hz 1 1"},
      {"500 S/s", "Hz 3 1"},             {"500 S/sec", "Hz 3 1"},             {"16 ksamples/s", "kHz 3 1000"},
      {"16 Msamples/second", "MHz 3 1e+06"}, {"8000 samples per second", "Hz 3 1"},
      {"8 kilosamples per second", "kHz 3 1000"},
      // Not rates of samples: the siemens, a count of samples, a rate
      // written apart.
      {"5 S", "S 1 1"},                  {"5 kS", "kS 1 1000"},               {"16 samples", ""},
      {"16 kS / s", "kS 1 1000"},        {"16 samples per minute", ""},
  };
  const UnitReading hertz = read_unit("Hz");
  ASSERT_TRUE(hertz.ok());
  for (const auto& [text, unit] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(unit_read(text), unit);
    // A rate read is hertz, and no unit that no reading knows.
    const auto t = tokenize_question(text);
    if (std::string_view(unit).find("Hz ") != std::string_view::npos) {
      EXPECT_TRUE(read_unit_after(t, 0)->scale.dim == hertz.value().dim);
    }
    EXPECT_FALSE(read_unknown_unit_after(t, 0).has_value());
  }
  // Its tokens are the value's unit, not words of the question.
  EXPECT_EQ(unit_tokens_of("fs 16 kS/s and 2 Msps clock"), "kS / s Msps ");
}

// Units named in words, with or without a prefix, in any case: as the unit
// reader writes them, where it can write them.
TEST(AskValueText, UnitsSpelledOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"millihertz", "mHz"},    {"kilohertz", "kHz"},     {"megahertz", "MHz"},      {"gigahertz", "GHz"},
      {"Millihertz", "mHz"},    {"MEGAHERTZ", "MHz"},     {"hertz", "Hz"},           {"milliwatts", "mW"},
      {"milliwatt", "mW"},      {"kilowatts", "kW"},      {"watts", "W"},            {"microseconds", "us"},
      {"nanoseconds", "ns"},    {"millisecond", "ms"},    {"seconds", "s"},          {"kilometres", "km"},
      {"kilometers", "km"},     {"millimetres", "mm"},    {"meters", "m"},           {"centimetre", "cm"},
      {"microvolts", "uV"},     {"kilovolt", "kV"},       {"picofarads", "pF"},      {"microhenries", "uH"},
      {"milliamperes", "mA"},   {"kilograms", "kg"},      {"minutes", "min"},        {"hours", "h"},
      {"miles", "mi"},          {"feet", "ft"},           {"milliohms", "mohm"},     {"kohms", "kohm"},
      // No unit: a second alone ("2 second order sections"), prefixes the
      // unit reader lacks, units that take none, words that end in a unit.
      {"second", ""},           {"terahertz", ""},        {"kilominutes", ""},       {"millimiles", ""},
      {"diameter", ""},         {"today", ""},            {"program", ""},           {"hertzian", ""},
  };
  for (const auto& [word, unit] : cases) {
    SCOPED_TRACE(word);
    const std::optional<std::string> spelled = unit_word_spelling(word);
    EXPECT_EQ(spelled.value_or(""), unit);
    if (spelled) {
      EXPECT_TRUE(read_unit(*spelled).ok());
    }
  }
  // After a number: the value's unit, with the scale of its prefix; a
  // prefix the unit reader lacks is a unit no reading knows.
  const auto t = tokenize_question("5 millihertz");
  const auto u = read_unit_after(t, 0);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->text, "mHz");
  EXPECT_EQ(u->scale.scale, 1e-3);
  EXPECT_FALSE(read_unknown_unit_after(t, 0).has_value());
  const auto tera = tokenize_question("5 terahertz");
  EXPECT_FALSE(read_unit_after(tera, 0).has_value());
  ASSERT_TRUE(read_unknown_unit_after(tera, 0).has_value());
  EXPECT_EQ(read_unknown_unit_after(tera, 0)->text, "terahertz");
}

// The note on a list written with decimal commas names a number whose
// comma no group of three digits follows: "1,000" may be a thousand.
TEST(AskValueText, DecimalCommaNamedInAList) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1,000, 2,5]", "2,5"},       {"[2,5, 1,000]", "2,5"},   {"[1,5, 2,5]", "1,5"},
      {"[1,000, 2,000, 3,5]", "3,5"}, {"[1,000, 2,50]", "2,50"}, {"[1.000,5, 2,5]", "1.000,5"},
      {"[1.5,250, 3]", "1.5,250"},   {"[1, 2, 3]", "none"},
  };
  for (const auto& [list, number] : cases) EXPECT_EQ(decimal_comma_in_list(list).value_or("none"), number) << list;
  EXPECT_EQ(decimal_comma_note("[1,000, 2,5]", comma_decimal_as_point(*decimal_comma_in_list("[1,000, 2,5]"))),
            "[1,000, 2,5]: a comma is read in a number only before groups of three digits (a decimal is written 2.5)");
}

// Two numbers joined by a comma after an assignment to an input that takes
// a list are two items ("h = 1,2"); after any other symbol, or with no list
// input, a decimal comma.
TEST(AskValueText, CommaAfterAnAssignedList) {
  const std::vector<std::string> lists = {"x", "h"};
  const struct {
    const char* text;
    bool items;          // with the list symbols
    bool items_without;  // with no list symbols
  } cases[] = {
      {"linear convolution x = 1,2,3 and h = 1,2", true, false},
      {"h = 1,2", true, false},
      {"h: 1,2", true, false},
      {"H = 1,5", true, false},
      {"h = 1,2 and 3", true, true},
      {"fs = 1,5 kHz", false, false},
      {"taps 1,2", false, false},
      {"h = 1,2, 3", false, false},
      {"h = 1,2,3,4", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    EXPECT_EQ(join_grouped_numbers(t, true, lists).unread.empty(), c.items);
    EXPECT_EQ(join_grouped_numbers(t, true).unread.empty(), c.items_without);
    // Where no list is read, two numbers are a decimal.
    if (std::string_view(c.text).find("1,2,3") == std::string_view::npos) {
      EXPECT_FALSE(join_grouped_numbers(t, false, lists).unread.empty());
    }
  }
}

// Numbers that are digits of a name or a formula, by their texts.
std::string name_digit_texts(const char* text) {
  const auto t = tokenize_question(text);
  const std::vector<char> flags = name_digits(t).flags;
  EXPECT_EQ(flags.size(), t.size());
  std::string out;
  for (size_t i = 0; i < t.size(); ++i)
    if (flags[i]) out += (out.empty() ? "" : " ") + t[i].text;
  return out;
}

TEST(AskValueText, DigitsOfNamesAndFormulas) {
  const std::pair<const char*, const char*> cases[] = {
      // A point of a response named by its level.
      {"design a lowpass Butterworth -3 dB point 2kHz n 3 sample rate 16kHz", "-3"},
      {"-3dB point 2 kHz", "-3"},
      {"the 3-dB cutoff of 2 kHz", "3"},
      {"3 dB-point at 1 kHz", "3"},
      {"the 3 dB bandwidth is 10 kHz", "3"},
      {"a -6 dB bandwidth of 10 kHz", "-6"},
      {"at the -3 dB frequency", "-3"},
      {"3 dB corner 1 kHz", "3"},
      // A level that names a value.
      {"ripple 3 dB frequency 2 kHz", ""},
      {"Rp = 3 dB bandwidth 1 kHz", ""},
      {"3 dB ripple", ""},
      {"6 dB point", ""},
      {"-3 dB", ""},
      {"gain -3 dB at 1 kHz", ""},
      // Formulas in parentheses, the terms joined to them, and exponents.
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a_2=0.8; a1 -1.6", "1 1 1 2"},
      {"H(z) = 1/(1 - 0.8 z^-1): b = [1], a = [1, -0.8]", "1 1 0.8 1"},
      {"(f0 - 1 kHz)^2 at 3 kHz", "1 2"},
      {"2^10 = 1024 points", "10"},
      {"10**3 samples", "3"},
      {"z^+2", "2"},
      // Ranges.
      {"h[n] for n = 0..4 (5 samples)", "0 4"},
      {"n = 1...8", "1 8"},
      {"1. 2", ""},
      // Parentheses that hold no formula.
      {"(5 samples)", ""},
      {"(NF 1 dB, gain 15 dB)", ""},
      {"a load (50 + j25) ohm", ""},
      {"(1 - 2)", ""},
      {"(-3 dB)", ""},
      {"(modulation index 0.5 - 0.1)", ""},
      {"(1 + a1", ""},
      {"((1 + a) / (2 - b)) 3", "1 2"},
  };
  for (const auto& [text, flagged] : cases) EXPECT_EQ(name_digit_texts(text), flagged) << text;
  EXPECT_TRUE(name_digits({}).flags.empty());
  // A formula that states values is one value left unread, with its note;
  // one of symbols, exponents and a bare 1 states none.
  const struct {
    const char* text;
    const char* note;  // "" for none
    size_t position;
    size_t tokens;
  } formulas[] = {
      {"Find the poles of H(z) = 1/(1 - 1.3z^-1 + 0.5z^-2) and say whether the system is stable.",
       "1/(1 - 1.3z^-1 + 0.5z^-2): this reader does not read values written in a formula", 9, 17},
      {"(f0 - 1 kHz)^2", "(f0 - 1 kHz)^2: this reader does not read values written in a formula", 0, 8},
      {"(2 + a z^-1)", "(2 + a z^-1): this reader does not read values written in a formula", 0, 9},
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a_2=0.8; a1 -1.6", "", 0, 0},
      {"n = 0..4 and -3 dB point", "", 0, 0},
  };
  for (const auto& f : formulas) {
    SCOPED_TRACE(f.text);
    const NameDigits d = name_digits(tokenize_question(f.text));
    if (f.note[0] == '\0') {
      EXPECT_TRUE(d.unread.empty());
      continue;
    }
    ASSERT_EQ(d.unread.size(), 1u);
    EXPECT_EQ(d.unread[0].note, f.note);
    EXPECT_EQ(d.unread[0].position, f.position);
    EXPECT_EQ(d.unread[0].token_count, f.tokens);
  }
}

// A symbol written with "_" or subscript digits where the procedure writes
// it without: the token is written as the procedure writes it, in its own
// case; nothing else changes.
TEST(AskValueText, SymbolsWrittenWithUnderscores) {
  Procedure p;
  for (const char* symbol : {"a1", "a2", "fm", "f0", "re_", "Pmin"}) {
    InputSpec in;
    in.symbol = symbol;
    p.inputs.push_back(in);
  }
  const struct {
    const char* text;
    const char* respelled;  // the words as respelled, or "" for no change
  } cases[] = {
      {"a_2=0.8; a1 -1.6", "a2 a1"},
      {"f_m = 20kHz, fd = 100kHz", "fm kHz fd kHz"},
      {"A_2 = 0.8", "A2"},
      {"f\u2080 = 60 Hz", "f0 Hz"},
      {"a\u2082 0.8", "a2"},
      {"P_min 1e-12 W", "Pmin W"},
      {"re_ = [1, 2]", ""},
      {"x_1 = 2", ""},
      {"a2 = 0.8", ""},
      {"_ 5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    const std::vector<QuestionToken> r = respell_symbols(t, p).tokens;
    if (c.respelled[0] == '\0') {
      EXPECT_TRUE(r.empty());
      continue;
    }
    ASSERT_EQ(r.size(), t.size());
    std::string words;
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].kind, t[i].kind);
      EXPECT_EQ(r[i].spaced, t[i].spaced);
      EXPECT_EQ(r[i].lower, lower_text(r[i].text));
      if (r[i].kind == TokenKind::Word) {
        words += (words.empty() ? "" : " ") + r[i].text;
      } else {
        EXPECT_EQ(r[i].text, t[i].text);
      }
    }
    EXPECT_EQ(words, c.respelled);
  }
}

// Symbols as textbooks write them are one word each, the symbol of the
// input they name: by their base and subscript joined, as the input's
// symbol or a name of it written as a symbol, else by their base alone.
// A symbol that names nothing here is one word as written.
TEST(AskValueText, SymbolsInTextbookNotationAreOneWord) {
  Procedure p;
  const std::pair<const char*, std::vector<std::string>> inputs[] = {
      {"fs", {"sampling rate"}}, {"RL", {"load", "Z_L", "ZL"}}, {"Z0", {"Zo", "Z_0"}},
      {"a", {"den", "A(z)"}},    {"b", {"num", "B(z)"}},         {"im", {"Im{X}"}},
      {"re_", {"Re"}},           {"D", {"shield"}},              {"d", {"inner"}}};
  for (const auto& [symbol, words] : inputs) {
    InputSpec in;
    in.symbol = symbol;
    in.words = words;
    p.inputs.push_back(in);
  }
  const struct {
    const char* text;
    const char* words;  // the words as respelled, "|" between tokens; "" for no change
  } cases[] = {
      {"f_{s} = 8 kHz", "fs|=|8|kHz"},
      {"F_s: 8 kHz", "Fs|:|8|kHz"},
      {"f\u209B 8 kHz", "fs|8|kHz"},
      {"Z_{0}=50 ohm", "Z0|=|50|ohm"},
      {"Z\u2080 = 50 ohm", "Z0|=|50|ohm"},
      {"Z_{L} = 100 ohm", "RL|=|100|ohm"},
      {"z_l 100 ohm", "RL|100|ohm"},
      {"Z_{o} 50", "Z0|50"},
      {"a_k = [1, 2]", "a|=|[1, 2]"},
      {"a[k]=[1, 2]", "a|=|[1, 2]"},
      {"A(z): [1, 2]", "a|:|[1, 2]"},
      {"b(k) [1, 2]", "b|[1, 2]"},
      {"Im{X} = [1]", "im|=|[1]"},
      {"Re(X) = [1]", "re_|=|[1]"},
      {"D_o = 3 mm, d_i = 1 mm", "D|=|3|mm|,|d|=|1|mm"},
      {"n_{max} = 5", "n_{max}|=|5"},
      {"Z_{in} = 50 ohm", "Z_{in}|=|50|ohm"},
      // Not before a value, or an index of digits: as written.
      {"A(z) of the filter", ""},
      {"X[2] = 5", ""},
      {"H(e^jw) = 1", ""},
      {"fs = 8 kHz", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    const RespelledSymbols r = respell_symbols(t, p);
    if (c.words[0] == '\0') {
      EXPECT_TRUE(r.tokens.empty());
      continue;
    }
    std::string words;
    for (const QuestionToken& tok : r.tokens) {
      words += (words.empty() ? "" : "|") + tok.text;
      EXPECT_EQ(tok.lower, lower_text(tok.text));
    }
    EXPECT_EQ(words, c.words);
    ASSERT_EQ(r.position.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i) EXPECT_LT(r.position[i], r.tokens.size());
    EXPECT_EQ(r.position.back(), r.tokens.size() - 1);
  }
}

// Numbers written with a prefix and no unit, a prefix before a unit word,
// resistor markings and factors.
TEST(AskValueText, PrefixesFactorsAndMarkings) {
  const struct {
    const char* text;
    const char* prefix;  // read_prefix_after of the first token, "" for none
    const char* unit;    // read_unit_after of the first token, "" for none
    bool factor;
    const char* first;  // the first token's text
  } cases[] = {
      {"16k", "k", "", false, "16"},
      {"7.3k tone", "k", "", false, "7.3"},
      {"2.4G, 1 km", "G", "", false, "2.4"},
      {"100M", "M", "", false, "100"},
      {"16 k", "", "", false, "16"},
      {"16K", "", "K", false, "16"},
      {"16kHz", "", "kHz", false, "16"},
      {"16k/s", "", "", false, "16"},
      {"2.5e3k", "", "", false, "2.5e3"},
      {"4.7k ohm", "", "kohm", false, "4.7"},
      {"1.5k W", "", "kW", false, "1.5"},
      {"4k7 ohm", "", "kohm", false, "4.7"},
      {"1M5 ohms", "", "Mohm", false, "1.5"},
      {"4k7", "k", "", false, "4.7"},
      {"4k7x", "", "", false, "4"},
      {"16k N 512", "k", "", false, "16"},
      {"2x that", "", "", true, "2"},
      {"2x", "", "", true, "2"},
      {"2x2", "", "", false, "2"},
      {"2 x", "", "", false, "2"},
      // A word before "=", or ":" and a value, names the value after it.
      {"37 N=256", "", "", false, "37"},
      {"4096 fs = 44.1 kHz", "", "", false, "4096"},
      {"37 N: 256", "", "", false, "37"},
      {"37 N", "", "N", false, "37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = tokenize_question(c.text);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].text, c.first);
    const std::optional<PrefixAfter> prefix = read_prefix_after(t, 0);
    EXPECT_EQ(prefix ? std::string(prefix->text) : "", c.prefix);
    const std::optional<UnitAfter> unit = read_unit_after(t, 0);
    EXPECT_EQ(unit ? unit->text : "", c.unit);
    EXPECT_EQ(reads_as_factor(t, 0), c.factor);
  }
  // "w/" before a space is "with".
  const auto t = tokenize_question("tone w/ 5k sampling, w/o noise");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[1].lower, "with");
  EXPECT_EQ(t[2].text, "5");
}

TEST(AskValueText, ParseValueList) {
  const struct {
    const char* text;
    const char* list;  // compact JSON, or "" for none
  } cases[] = {
      {"[1, 0, -1, 0]", "[1,0,-1,0]"},
      {"(1, 2)", "[1,2]"},
      {" ( 1 , 2 ) ", "[1,2]"},
      {"1, 0, -1, 0", ""},
      {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]"},
      {"[[[1]]]", "[[[1]]]"},
      {"[[[[1]]]]", ""},
      {"[1, 2,]", "[1.0,2.0]"},
      {"[+1, .5]", "[1.0,0.5]"},
      {"[2., 1e-3]", "[2.0,0.001]"},
      {"[1-2]", ""},
      {"[e5]", ""},
      {"[1e999]", "[1e999]"},
      {"[1e999,]", ""},
      {"5", ""},
      {"[1, \"a\"]", ""},
      {"[1, a]", ""},
      {"[]", "[]"},
      {"[1, 2] x", ""},
      {"[1, 2", ""},
      {"[[1, 2], 3,]", "[[1.0,2.0],3.0]"},
      {"[[[[1]]],]", ""},
      // Items parted by white space alone, as a matrix row is written; not
      // mixed with commas in one list.
      {"[1 1]", "[1.0,1.0]"},
      {"[1 -0.9]", "[1.0,-0.9]"},
      {"[[1 2] [3 4]]", "[[1.0,2.0],[3.0,4.0]]"},
      {"[1, 2 3]", ""},
      {"[1 2, 3]", ""},
      {"[1 a]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto l = parse_value_list(c.text);
    if (c.list[0] == '\0') {
      EXPECT_FALSE(l.has_value()) << json_write(*l);
    } else {
      ASSERT_TRUE(l.has_value());
      EXPECT_EQ(json_write(*l), c.list);
    }
  }
}

TEST(AskValueText, ListSizeLimits) {
  std::string ok = "[";
  for (int i = 0; i < 2000; ++i) ok += i ? ",1" : "1";
  ok += "]";
  EXPECT_TRUE(parse_value_list(ok).has_value());
  std::string loose = ok;
  loose.insert(loose.size() - 1, ",");
  EXPECT_TRUE(parse_value_list(loose).has_value());
  std::string over = ok;
  over.insert(over.size() - 1, ",1");
  EXPECT_FALSE(parse_value_list(over).has_value());
  std::string over_loose = over;
  over_loose.insert(over_loose.size() - 1, ",");
  EXPECT_FALSE(parse_value_list(over_loose).has_value());
  // Deep brackets stop at once instead of recursing.
  EXPECT_FALSE(parse_value_list(std::string(100000, '[')).has_value());
}

TEST(AskValueText, NumberListsEqual) {
  auto j = [](const char* s) { return json_parse(s).value; };
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"[1, 2]", "[1.0000000001, 2]", true}, {"[1, 2]", "[1, 2, 3]", false}, {"1", "[1]", false},
      {"[[1], [2]]", "[[1], [2]]", true},    {"[1, 2]", "[1.001, 2]", false}, {"[\"a\"]", "[\"a\"]", false},
      {"[null]", "[null]", false},           {"[1e999]", "[1e999]", false},  {"[]", "[]", true},
  };
  for (const auto& c : cases) EXPECT_EQ(number_lists_equal(j(c.a), j(c.b)), c.equal) << c.a << " " << c.b;
}

TEST(AskValueText, NearlyEqual) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double a, b;
    bool equal;
  } cases[] = {{1.0, 1.0 + 1e-10, true}, {1.0, 1.0 + 1e-8, false}, {0.0, 1e-310, true},
               {0.0, 1e-299, false},     {inf, inf, false},         {std::nan(""), 1.0, false},
               {-5.0, -5.0, true}};
  for (const auto& c : cases) EXPECT_EQ(nearly_equal(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace value_text_test
}  // namespace qv::ask
