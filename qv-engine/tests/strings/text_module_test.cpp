// The one text module: how UTF-8 is cut into characters (bytes that are not
// UTF-8 included), stepping back and forth alike, white-space trimming, case
// mapping, counting and joining; and the runtime's strings, which count,
// index and slice by the same characters.
#include <gtest/gtest.h>

#include <unicode/utf8.h>

#include <random>
#include <string>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {
namespace text_module_test {
namespace {

struct Cut {
  const char* label;
  std::string text;
  std::vector<size_t> offsets;  // the character starts, then the size
  std::u32string code_points;   // U+FFFD for a byte that is not UTF-8
};

TEST(TextModuleUtf8, OneRuleForBytesThatAreNotUtf8) {
  const std::vector<Cut> table = {
      {"ascii", "ab", {0, 1, 2}, U"ab"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0, 2, 5, 9}, U"\u00E9\u20AC\U0001F600"},
      {"stray continuation", "a\x80" "b", {0, 1, 2, 3}, U"a\uFFFDb"},
      {"cut-short sequence at the end", "a\xE2\x82", {0, 1, 2, 3}, U"a\uFFFD\uFFFD"},
      {"lead without continuation", "\xC3" "a", {0, 1, 2}, U"\uFFFDa"},
      {"overlong slash", "\xC0\xAF", {0, 1, 2}, U"\uFFFD\uFFFD"},
      {"overlong space", "\xE0\x80\xA0", {0, 1, 2, 3}, U"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", {0, 1, 2, 3}, U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"no lead byte at all", "\xFF\xF5", {0, 1, 2}, U"\uFFFD\uFFFD"},
      {"empty", "", {0}, U""},
  };
  for (const Cut& c : table) {
    EXPECT_EQ(utf8::offsets(c.text), c.offsets) << c.label;
    EXPECT_EQ(utf8::count(c.text), c.offsets.size() - 1) << c.label;
    EXPECT_EQ(char_count(c.text), c.offsets.size() - 1) << c.label;
    EXPECT_EQ(utf8::code_points(c.text), c.code_points) << c.label;
    EXPECT_EQ(utf8::valid(c.text), c.code_points.find(U'\uFFFD') == std::u32string::npos) << c.label;
    for (size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(utf8::offset_of(c.text, k), c.offsets[k]) << c.label;
    EXPECT_EQ(utf8::offset_of(c.text, c.offsets.size() + 3), c.text.size()) << c.label;
  }
  EXPECT_EQ(utf8::code_points("a\x80" "bc", 0x2A, 2), U"a*");
}

// Random bytes drawn mostly from the bytes that make UTF-8 hard.
std::vector<std::string> random_texts() {
  const unsigned char pool[] = {'a', ' ', 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x82, 0x85, 0xA9};
  std::mt19937 gen(20261214);
  std::uniform_int_distribution<size_t> pick(0, sizeof pool - 1), length(0, 12);
  std::vector<std::string> out;
  for (int n = 0; n < 4000; ++n) {
    std::string s;
    for (size_t k = length(gen); k > 0; --k) s.push_back(static_cast<char>(pool[pick(gen)]));
    out.push_back(std::move(s));
  }
  return out;
}

TEST(TextModuleUtf8, SteppingBackMeetsTheCharactersSteppingForwardMeets) {
  for (const std::string& s : random_texts()) {
    const std::vector<size_t> forward = utf8::offsets(s);
    std::vector<size_t> backward{s.size()};
    for (size_t end = s.size(); end > 0;) {
      end = utf8::previous(s, end);
      backward.insert(backward.begin(), end);
    }
    ASSERT_EQ(backward, forward) << testing::PrintToString(s);
  }
}

TEST(TextModuleUtf8, ShownTextsTakeTheMaximalSubpartAsIcuDoes) {
  std::vector<std::string> texts = random_texts();
  for (unsigned a = 0x80; a < 0x100; ++a)
    for (unsigned b = 0x70; b < 0xC8; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b), '\x80'});
  for (const std::string& s : texts) {
    const auto n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
      UChar32 expected, got;
      const int32_t start = i;
      U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, expected);
      const size_t len = utf8::next_subpart(s, static_cast<size_t>(start), got);
      ASSERT_EQ(static_cast<int32_t>(len), i - start) << testing::PrintToString(s) << " at " << start;
      ASSERT_EQ(got < 0, expected < 0) << testing::PrintToString(s) << " at " << start;
      if (got >= 0) {
        ASSERT_EQ(got, expected);
      }
    }
  }
}

// The re module's rule: a bad sequence keeps the length its lead byte
// announces (cut at the end), where next() takes one byte and next_subpart()
// the maximal ill-formed subpart.
TEST(TextModuleUtf8, LeadLengthKeepsABadSequenceInOnePiece) {
  struct Case {
    const char* label;
    std::string text;
    size_t lead, next, subpart;
  };
  const std::vector<Case> table = {
      {"stray continuation", "\x80" "b", 1, 1, 1},
      {"lead without continuation", "\xC3" "ab", 2, 1, 1},
      {"truncated three-byte", "\xE2\x82", 2, 1, 2},
      {"truncated four-byte", "\xF0\x9F\x98", 3, 1, 3},
      {"overlong slash", "\xC0\xAF" "a", 2, 1, 1},
      {"overlong space", "\xE0\x80\xA0", 3, 1, 1},
      {"encoded surrogate", "\xED\xA0\x80" "a", 3, 1, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80" "a", 4, 1, 1},
      {"no lead byte at all", "\xFF" "abcd", 4, 1, 1},
      {"valid two-byte", "\xC3\xA9" "a", 2, 2, 2},
      {"valid four-byte", "\xF0\x9F\x98\x80", 4, 4, 4},
  };
  for (const Case& c : table) {
    UChar32 cp;
    EXPECT_EQ(utf8::lead_length(c.text, 0), c.lead) << c.label;
    EXPECT_EQ(utf8::next(c.text, 0, cp), c.next) << c.label;
    EXPECT_EQ(utf8::next_subpart(c.text, 0, cp), c.subpart) << c.label;
  }
  EXPECT_EQ(utf8::lead_length("a\xF0", 1), 1u);  // cut at the end
}

TEST(TextModuleUtf8, LeadLengthIsTheCharacterLengthOfEveryValidSequence) {
  for (const std::string& s : random_texts()) {
    for (size_t i = 0; i < s.size(); ++i) {
      UChar32 cp;
      const size_t len = utf8::decode(s, i, cp);
      if (len != 0) {
        ASSERT_EQ(utf8::lead_length(s, i), len) << testing::PrintToString(s) << " at " << i;
      }
    }
  }
}

TEST(TextModuleText, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    std::string text, trimmed;
  } table[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\xA0\xE3\x80\x80x\xC2\x85\xE2\x80\xA8", "x"},  // NBSP, ideographic space, NEL, line separator
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                  // zero width space is no White_Space
      {" \xC0\xA0x\xC0\xA0 ", "\xC0\xA0x\xC0\xA0"},        // an overlong space is not UTF-8
      {" \x80 x \xE2\x80 ", "\x80 x \xE2\x80"},
      {" \xE2\x80\x83\x80\xE2\x80\x83 ", "\x80"},          // em spaces around a stray byte
      {" \t\xE3\x80\x80 ", ""},
      {"", ""},
  };
  for (const auto& c : table) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << testing::PrintToString(c.text);
}

TEST(TextModuleText, CaseMappingIsFullUnicodeAndKeepsOtherBytes) {
  const struct {
    std::string text, lower, upper;
  } table[] = {
      {"Hz kHZ", "hz khz", "HZ KHZ"},
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3"},  // final sigma
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},                                              // dotted capital I
      {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRASSE"},                                 // sharp s
      {"AB\x80" "c\xE2\x82", "ab\x80" "c\xE2\x82", "AB\x80" "C\xE2\x82"},
      {"", "", ""},
  };
  for (const auto& c : table) {
    EXPECT_EQ(lower_text(c.text), c.lower) << testing::PrintToString(c.text);
    EXPECT_EQ(upper_text(c.text), c.upper) << testing::PrintToString(c.text);
  }
}

TEST(TextModuleText, JoinsWithTheSeparatorBetweenParts) {
  EXPECT_EQ(join_texts({}, ", "), "");
  const std::vector<std::string> one{"a"}, three{"a", "", "c"};
  EXPECT_EQ(join_texts(one, ", "), "a");
  EXPECT_EQ(join_texts(three, "; "), "a; ; c");
}

// len, indexing, slicing and iteration of a str agree on its characters,
// also when some bytes are not UTF-8.
TEST(TextModuleRuntime, StringsCountIndexAndSliceTheSameCharacters) {
  const std::string text = "a\x80\xC3\xA9\xE2\x82" "b";  // a, stray byte, e acute, cut-short euro, b
  const std::vector<std::string> chars = {"a", "\x80", "\xC3\xA9", "\xE2", "\x82", "b"};
  const PyValue s = value_from_str(text);
  PyResult<PyValue> n = py_len(s);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value().as_int(), static_cast<int64_t>(chars.size()));
  for (size_t k = 0; k < chars.size(); ++k) {
    PyResult<PyValue> c = py_getitem(s, PyValue::from_int(static_cast<int64_t>(k)));
    ASSERT_TRUE(c.ok()) << k;
    EXPECT_EQ(c.value().str(), chars[k]) << k;
    PyResult<PyValue> back = py_getitem(s, PyValue::from_int(static_cast<int64_t>(k) - 6));
    ASSERT_TRUE(back.ok()) << k;
    EXPECT_EQ(back.value().str(), chars[k]) << k;
  }
  PyResult<PyValue> tail = py_slice(s, 3, std::nullopt, std::nullopt);
  ASSERT_TRUE(tail.ok());
  EXPECT_EQ(tail.value().str(), "\xE2\x82" "b");
  EXPECT_EQ(py_getitem(s, PyValue::from_int(6)).error(), PyError::index());
}

// Iterating a str (for, list(), ...) meets the characters that len() counts
// and indexing reaches, whatever its bytes.
TEST(TextModuleRuntime, IterationMeetsTheCharactersIndexingMeets) {
  std::vector<std::string> texts = random_texts();
  texts.push_back("a\x80\xC3\xA9\xE2\x82" "b");
  for (const std::string& text : texts) {
    const PyValue s = value_from_str(text);
    PyResult<std::vector<PyValue>> items = value_iter(s);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(py_len(s).value().as_int(), static_cast<int64_t>(items.value().size())) << testing::PrintToString(text);
    std::string joined;
    for (size_t k = 0; k < items.value().size(); ++k) {
      PyResult<PyValue> c = py_getitem(s, PyValue::from_int(static_cast<int64_t>(k)));
      ASSERT_TRUE(c.ok());
      ASSERT_EQ(items.value()[k].str(), c.value().str()) << testing::PrintToString(text) << " at " << k;
      joined += items.value()[k].str();
    }
    EXPECT_EQ(joined, text);
  }
}

// mpf() of a text at a working precision past 53 bits trims white space only:
// an overlong encoding of the space is not one.
TEST(TextModuleRuntime, MpfTrimsOnlyRealWhiteSpace) {
  PrecisionGuard restore;
  mp_restore_precision(200);
  PyResult<PyValue> spaced = py_mpf(value_from_str("\xE3\x80\x80 1.5\xC2\xA0"));
  ASSERT_TRUE(spaced.ok());
  ASSERT_TRUE(spaced.value().is(PyKind::Mpf));
  EXPECT_EQ(mpfr_cmp_d(spaced.value().mpf().get(), 1.5), 0);
  PyResult<PyValue> overlong = py_mpf(value_from_str("\xC0\xA0" "1.5"));
  ASSERT_FALSE(overlong.ok());
  EXPECT_EQ(overlong.error().kind, PyErrorKind::Value);
}

}  // namespace
}  // namespace text_module_test
}  // namespace qv
