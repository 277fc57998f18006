// How messages quote a given text: characters that are not printable are
// written as Python's repr writes them, and the 80-character clip never cuts
// an escape.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {
namespace quoted_text_test {
namespace {

// The fixture written by tools/oracle/quoted_text/gen_quoted_text_cases.py.
const Json& fixture() {
  static const Json doc = [] {
    std::ifstream in(QV_SOURCE_DIR "/tools/oracle/quoted_text/quoted_text_cases.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    JsonParse p = json_parse(s.str());
    if (!p.ok) ADD_FAILURE() << "quoted_text_cases.json: " << p.error.message;
    return p.value;
  }();
  return doc;
}

std::string from_hex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(QuotedText, GivenTextsReadAsPythonsRepr) {
  const Json* cases = fixture().find("cases");
  ASSERT_TRUE(cases != nullptr && cases->is_array());
  ASSERT_GE(cases->items().size(), 30u);
  for (const Json& c : cases->items()) {
    const std::string name = c.find("name")->as_string();
    const std::string text = from_hex(c.find("hex")->as_string());
    const std::string& repr = c.find("repr")->as_string();
    ASSERT_LE(utf8::count(repr), kQuotedCharsMax) << name;  // no clip in these
    EXPECT_EQ(quoted_text(text), repr) << name;
    EXPECT_EQ(input_repr(InputValue::text(text)), repr) << name;
    // Inside a JSON value, as an item and as a member's name.
    EXPECT_EQ(input_repr(InputValue::json(Json::array({Json::string(text)}))), "[" + repr + "]") << name;
    EXPECT_EQ(input_repr(InputValue::json(Json::object({{text, Json::number("1")}}))), "{" + repr + ": 1}") << name;
  }
}

// utf8::is_printable is str.isprintable over the whole code space, except
// where the Unicode of ICU is newer than Python's and has assigned a code
// point that Python's still calls unassigned.
TEST(QuotedText, PrintableCharactersAreThoseOfPython) {
  const Json* ranges = fixture().find("not_printable");
  ASSERT_TRUE(ranges != nullptr && ranges->is_array());
  std::vector<bool> printable(0x110000, true);
  for (const Json& r : ranges->items()) {
    const auto first = std::stoul(std::string(r.items().at(0).number_text()));
    const auto last = std::stoul(std::string(r.items().at(1).number_text()));
    for (auto cp = first; cp <= last; ++cp) printable.at(cp) = false;
  }
  // The Unicode version of the fixture, "14.0.0".
  const std::string version = fixture().find("unicode")->as_string();
  const int major = std::stoi(version), minor = std::stoi(version.substr(version.find('.') + 1));
  size_t newer = 0;
  for (UChar32 cp = 0; cp < 0x110000; ++cp) {
    if (utf8::is_printable(cp) == printable[static_cast<size_t>(cp)]) continue;
    UVersionInfo age;
    u_charAge(cp, age);
    const bool assigned_later = !printable[static_cast<size_t>(cp)] && u_charType(cp) != U_UNASSIGNED &&
                                (age[0] > major || (age[0] == major && age[1] > minor));
    EXPECT_TRUE(assigned_later) << std::hex << "U+" << cp;
    ++newer;
  }
  EXPECT_LT(newer, 10000u);
  EXPECT_FALSE(utf8::is_printable(utf8::kNotUtf8));
}

// The clip counts what is shown: an escape counts as its characters and is
// kept whole or left out whole, whether repr wrote it or the clip did.
TEST(QuotedText, TheClipCountsEscapesAndNeverCutsOne) {
  const std::string e = "\u2026";
  auto a = [](size_t n) { return std::string(n, 'a'); };
  const struct {
    const char* label;
    std::string given;
    std::string quoted;
  } texts[] = {
      {"80 shown, with an escape", a(72) + "\u200b", "'" + a(72) + "\\u200b'"},
      {"81 shown: the escape would end past 79", a(73) + "\u200b", "'" + a(73) + e},
      {"an escape that ends at 79 stays", a(72) + "\u200bb", "'" + a(72) + "\\u200b" + e},
      {"repr's own escape is not cut", a(77) + "\n", "'" + a(77) + e},
      {"nor an escaped backslash", a(77) + "\\", "'" + a(77) + e},
      {"a long escape", a(68) + "\U000e0001" + a(10), "'" + a(68) + "\\U000e0001" + e},
      {"a broken byte", a(73) + "\xff", "'" + a(73) + e},
      {"many", std::string(1000000, '\x01'), "'" + [] {
         std::string s;
         for (int i = 0; i < 19; ++i) s += "\\x01";
         return s;
       }() + e},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(quoted_text(t.given), t.quoted) << t.label;
    EXPECT_EQ(input_repr(InputValue::text(t.given)), t.quoted) << t.label;
  }
  // A JSON value is clipped as a whole, escapes of its texts kept whole.
  const Json list = Json::array({Json::string(a(70)), Json::string("\u200b\u200b")});
  EXPECT_EQ(input_repr(InputValue::json(list)), "['" + a(70) + "', '" + e);
  const Json list2 = Json::array({Json::string(a(66)), Json::string("\u200b\u200b")});
  EXPECT_EQ(input_repr(InputValue::json(list2)), "['" + a(66) + "', '\\u200b" + e);
}

// Texts quoted without repr (names, units, keys): what is not printable is
// escaped, everything else, quotes and backslashes included, stays.
TEST(QuotedText, PlainQuotedTextsShowWhatIsNotPrintable) {
  const std::string e = "\u2026";
  const struct {
    std::string given;
    std::string shown;
  } texts[] = {
      {"df", "df"},
      {"d\u200bf", "d\\u200bf"},
      {"\u202eHz", "\\u202eHz"},
      {"k\tHz\n", "k\\tHz\\n"},
      {"it's \"x\" \\ y", "it's \"x\" \\ y"},
      {"a\\u200b", "a\\u200b"},
      {"\xc2\xa0m\xff", "\\xa0m\\udcff"},
      {"\u03a3\U0001f600", "\u03a3\U0001f600"},
      {std::string(79, 'b') + "\u200b", std::string(79, 'b') + e},
      {std::string(74, 'b') + "\u200b", std::string(74, 'b') + "\\u200b"},
  };
  for (const auto& t : texts) EXPECT_EQ(clip_quoted(t.given), t.shown) << t.given;
}

}  // namespace
}  // namespace quoted_text_test
}  // namespace qv
