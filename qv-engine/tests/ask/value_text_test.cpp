// The value text readers: units after numbers, lists of numbers, and the
// tolerance of two numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
