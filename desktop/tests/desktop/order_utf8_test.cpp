// The window's UTF-8 reading follows the engine's one rule: a byte that does
// not start a well-formed sequence is one U+FFFD of its own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/utf8.h"

namespace order_utf8_test {
namespace {

std::u32string read_all(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(desktop::utf8_next(s, i));
  return out;
}

TEST(OrderDesktopUtf8, MalformedBytesAreOneReplacementEach) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string chars;
  };
  const std::vector<Case> cases = {
      {"ascii and two-byte", "a\xC3\xA9", U"a\u00E9"},
      {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"stray continuation", "\x80z", U"\uFFFDz"},
      {"cut sequence", "\xE2\x82", U"\uFFFD\uFFFD"},
      {"overlong NUL", std::string("\xC0\x80", 2), U"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.text), c.chars) << c.name;
    EXPECT_EQ(desktop::utf8_length(c.text), c.chars.size()) << c.name;
  }
}

}  // namespace
}  // namespace order_utf8_test
