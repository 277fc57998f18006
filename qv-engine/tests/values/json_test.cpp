/*
 * Exercises json_parse, json_write and the Json value through their public behaviour. Texts go
 * through the parser and back through the writer, and rejected ones are checked for message and
 * position. Other tests build and edit values directly, to pin member order, number texts, the
 * depth limit and the ProgramFault thrown on misuse. Numbers are carried as text throughout, so
 * the comparisons are of spelling, not of numeric value.
 */
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/fault.h"
#include "qv_engine/json/json.h"

namespace qv {
namespace json_test {
namespace {

// Texts that read and write back unchanged (compact form).
TEST(Json, RoundTripsCompactTexts) {
  const char* cases[] = {
      "null",
      "true",
      "false",
      "0",
      "-0",
      "1e400",
      "-1.5E-7",
      "2.50",
      "1e+2",
      "123456789012345678901234567890123456789012345678901234567890",
      "\"\"",
      "\"caf\xc3\xa9 \xf0\x9f\x98\x80 \x7f\"",
      "[]",
      "{}",
      "[1,[2,[3,{}]],\"x\"]",
      "{\"b\":1,\"a\":[true,false,null],\"c\":{\"d\":\"e\"}}",
      "{\"a\":1,\"a\":2}",
      "\"\\\"\\\\\\n\\r\\t\\b\\f\\u0000\\u001f\"",
  };
  for (const char* text : cases) {
    JsonParse r = json_parse(text);
    ASSERT_TRUE(r.ok) << text << ": " << r.error.message;
    EXPECT_EQ(json_write(r.value), text);
  }
}

TEST(Json, HugeNumbersKeepTheirText) {
  // 300 digits are far more than a double can hold exactly; as doubles, 1e400 would become
  // infinity and -1e-400 would become zero.
  std::string digits(300, '7');
  JsonParse r = json_parse("[" + digits + ",1e400,-1e-400]");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.items()[0].number_text(), digits);
  EXPECT_EQ(r.value.items()[1].number_text(), "1e400");
  EXPECT_EQ(r.value.items()[2].number_text(), "-1e-400");
}

// Reading decodes escapes and drops white space.
TEST(Json, ReadsEscapesAndWhiteSpace) {
  struct Case {
    const char* text;
    const char* written;
  };
  // The written form differs from the input where the escape was not needed: \/ comes back as a
  // plain slash. The pair d83d, de00 joins to 0x10000 + (0x3d << 10) + 0x200 = U+1F600, written as
  // four UTF-8 bytes.
  const Case cases[] = {
      {" \t\r\n [ 1 , 2 ] \n", "[1,2]"},
      {"{ \"k\" : \"v\" }", "{\"k\":\"v\"}"},
      {"\"\\/\"", "\"/\""},
      {"\"\\u00e9\\u00E9\"", "\"\xc3\xa9\xc3\xa9\""},
      {"\"\\u20ac\"", "\"\xe2\x82\xac\""},
      {"\"\\ud83d\\ude00\"", "\"\xf0\x9f\x98\x80\""},
      {"\"\\u007f\\u0001\"", "\"\x7f\\u0001\""},
  };
  for (const Case& c : cases) {
    JsonParse r = json_parse(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.message;
    EXPECT_EQ(json_write(r.value), c.written) << c.text;
  }
  JsonParse nul = json_parse("\"a\\u0000b\"");
  ASSERT_TRUE(nul.ok);
  // The explicit length 3 is needed, since building the string from the bare literal would stop at
  // the NUL.
  EXPECT_EQ(nul.value.as_string(), std::string("a\0b", 3));
}

// Rejected texts with their message and 1-based line and column.
TEST(Json, RejectsWithPosition) {
  struct Case {
    std::string text;
    const char* message;
    size_t line, column;
  };
  // A bad number, literal or unterminated string is reported at its first character, a bad escape
  // at its backslash, and a missing separator at the character found instead. At the end of the
  // text the column is one past the last character, so three spaces give column 4.
  const Case cases[] = {
      {"", "expected a value", 1, 1},
      {"   ", "expected a value", 1, 4},
      {"[1,]", "expected a value", 1, 4},
      {"[1 2]", "expected ',' or ']'", 1, 4},
      {"[1", "expected ',' or ']'", 1, 3},
      {"{\"a\":1 \"b\":2}", "expected ',' or '}'", 1, 8},
      {"{\"a\" 1}", "expected ':'", 1, 6},
      {"{1:2}", "expected a member name", 1, 2},
      {"{\"a\":1,}", "expected a member name", 1, 8},
      {"{,}", "expected a member name", 1, 2},
      {"01", "invalid number", 1, 1},
      {"[-]", "invalid number", 1, 2},
      {"1.", "invalid number", 1, 1},
      {"1.e5", "invalid number", 1, 1},
      {"1e", "invalid number", 1, 1},
      {"+1", "expected a value", 1, 1},
      {"[1-2]", "invalid number", 1, 2},
      {".5", "expected a value", 1, 1},
      {"NaN", "expected a value", 1, 1},
      {"Infinity", "expected a value", 1, 1},
      {"tru", "invalid literal", 1, 1},
      {"nul", "invalid literal", 1, 1},
      {"[True]", "expected a value", 1, 2},
      {"1 2", "trailing characters", 1, 3},
      {"{}}", "trailing characters", 1, 3},
      {"\"abc", "unterminated string", 1, 1},
      {"[\"a\\", "unterminated string", 1, 2},
      {"\"a\\x\"", "invalid escape", 1, 3},
      {"\"\\u12G4\"", "invalid escape", 1, 2},
      {"\"\\u12\"", "invalid escape", 1, 2},
      {"\"\\ud800\"", "lone surrogate in string", 1, 2},
      {"\"\\ud800\\u0041\"", "lone surrogate in string", 1, 2},
      {"\"\\udc00\"", "lone surrogate in string", 1, 2},
      {"\"a\nb\"", "control character in string", 1, 3},
      {"\"\t\"", "control character in string", 1, 2},
      {"\"\xff\"", "invalid UTF-8", 1, 2},
      {"\"\xc0\xaf\"", "invalid UTF-8", 1, 2},           // overlong
      {"\"\xed\xa0\x80\"", "invalid UTF-8", 1, 2},       // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid UTF-8", 1, 2},   // beyond U+10FFFF
      {"\"\xe2\x82\"", "invalid UTF-8", 1, 2},           // cut short
      {"\xef\xbb\xbf{}", "expected a value", 1, 1},      // byte order mark
      {"[1,\n 2,\n  x]", "expected a value", 3, 3},
      {"{\"\xc3\xa9\xc3\xa9\": tru}", "invalid literal", 1, 8},  // columns in characters
      {"[\"\xe2\x82\xac\"\n,\"\xe2\x82\xac\" 5]", "expected ',' or ']'", 2, 6},
  };
  for (const Case& c : cases) {
    JsonParse r = json_parse(c.text);
    ASSERT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.message, c.message) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text;
    // A failed parse must not hand out a partly built value.
    EXPECT_TRUE(r.value.is_null());
  }
}

TEST(Json, NestingLimit) {
  for (char open : {'[', '{'}) {
    // Wraps a 0 in n arrays or objects, so the nesting depth is exactly n.
    auto nest = [open](size_t n) {
      std::string s;
      for (size_t i = 0; i < n; ++i) s += open == '[' ? "[" : "{\"k\":";
      s += "0";
      for (size_t i = 0; i < n; ++i) s += open == '[' ? "]" : "}";
      return s;
    };
    JsonParse deepest = json_parse(nest(kJsonMaxDepth));
    ASSERT_TRUE(deepest.ok) << deepest.error.message;
    EXPECT_EQ(json_write(deepest.value), nest(kJsonMaxDepth));
    JsonParse too_deep = json_parse(nest(kJsonMaxDepth + 1));
    ASSERT_FALSE(too_deep.ok);
    EXPECT_EQ(too_deep.error.message, "nesting too deep");
    // The position is that of the first opening bracket over the limit. Each array level takes one
    // character before it and each object level five, the length of {"k": in the text.
    EXPECT_EQ(too_deep.error.column, open == '[' ? kJsonMaxDepth + 1 : 5 * kJsonMaxDepth + 1);
  }
  // Far deeper input is refused without exhausting the stack.
  JsonParse r = json_parse(std::string(10'000'000, '['));
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error.message, "nesting too deep");

  // Json::array() is already one level, so wrapping it kJsonMaxDepth times goes one past the
  // limit. Such a value never met the parser's check, so the writer has to enforce the limit
  // itself.
  Json deep = Json::array();
  for (size_t i = 0; i < kJsonMaxDepth; ++i) deep = Json::array({std::move(deep)});
  EXPECT_THROW(json_write(deep), ProgramFault);
}

TEST(Json, DuplicateNamesStayVisible) {
  JsonParse r = json_parse("{\"a\":1,\"b\":2,\"a\":3}");
  ASSERT_TRUE(r.ok);
  const auto& ms = r.value.members();
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[0].first, "a");
  EXPECT_EQ(ms[2].first, "a");
  EXPECT_EQ(ms[2].second.number_text(), "3");
  // Lookup by name returns the first of the duplicates; the later one can be reached only through
  // members().
  EXPECT_EQ(r.value.find("a")->number_text(), "1");
}

TEST(Json, SetReplacesInPlaceAndRemoveSwaps) {
  Json o = Json::object();
  o.set("a", Json::number_i64(1));
  o.set("b", Json::boolean(true));
  o.set("c", Json::string("x"));
  o.set("d", Json::null());
  // Setting an existing name keeps its place at the front. INT64_MIN is the edge case for
  // printing, as its magnitude does not fit in an int64_t.
  o.set("a", Json::number_i64(INT64_MIN));
  EXPECT_EQ(json_write(o), "{\"a\":-9223372036854775808,\"b\":true,\"c\":\"x\",\"d\":null}");
  // Removal moves the last member into the gap, so a,b,c,d without b becomes a,d,c. Callers cannot
  // rely on member order after a removal.
  EXPECT_TRUE(o.remove("b"));
  EXPECT_EQ(json_write(o), "{\"a\":-9223372036854775808,\"d\":null,\"c\":\"x\"}");
  EXPECT_TRUE(o.remove("c"));
  EXPECT_FALSE(o.remove("zz"));
  EXPECT_EQ(json_write(o), "{\"a\":-9223372036854775808,\"d\":null}");
  ASSERT_NE(o.find("d"), nullptr);
  EXPECT_EQ(o.find("zz"), nullptr);
  // Looking up a name in an array gives a null pointer, whereas set on an array throws.
  EXPECT_EQ(Json::array().find("a"), nullptr);

  Json a = Json::array();
  a.push_back(Json::number("2.5e-3"));
  a.push_back(Json::string("q\"\\\x01"));
  EXPECT_EQ(json_write(a), "[2.5e-3,\"q\\\"\\\\\\u0001\"]");
}

TEST(Json, EqualityAndChecks) {
  EXPECT_EQ(json_parse("{\"a\":[1,\"x\"]}").value, Json::object({{"a", Json::array({Json::number("1"), Json::string("x")})}}));
  // Equality compares number texts, so 1 and 1.0 differ, and it takes member order into account.
  EXPECT_FALSE(Json::number("1") == Json::number("1.0"));
  EXPECT_FALSE(Json::object({{"a", Json()}, {"b", Json()}}) == Json::object({{"b", Json()}, {"a", Json()}}));

  const char* numbers[] = {"0", "-0", "10", "1.25", "1e5", "1E-5", "-0.0e+00"};
  for (const char* t : numbers) EXPECT_TRUE(json_is_number_text(t)) << t;
  // The whole text must be a JSON number: the trailing space in "1 " is enough to refuse it.
  const char* not_numbers[] = {"", "-", "00", "1.", ".1", "+1", "1e", "0x10", "1 ", "inf"};
  for (const char* t : not_numbers) EXPECT_FALSE(json_is_number_text(t)) << t;

  // Json::number applies the number grammar to its argument, and the accessors below throw when
  // the value is of another kind.
  EXPECT_THROW(Json::number("01"), ProgramFault);
  EXPECT_THROW(Json::string("x").items(), ProgramFault);
  EXPECT_THROW(Json::array().set("a", Json()), ProgramFault);
  EXPECT_THROW(Json().as_bool(), ProgramFault);
}

// Number texts are held in place up to 31 characters and on the heap beyond:
// copies, moves and assignments across both keep the text and equality.
TEST(JsonNumberText, CopiesAndMovesKeepShortAndLongTexts) {
  // The three lengths are 24, 31 and 301 characters: well inside the in-place storage, exactly at
  // its limit, and on the heap.
  const std::string short_text = "-1.2345678901234567e-308";
  const std::string edge_text(31, '7');
  const std::string long_text = "1" + std::string(300, '0');
  for (const std::string& text : {short_text, edge_text, long_text}) {
    const Json original = Json::number(text);
    Json copy = original;
    EXPECT_EQ(copy.number_text(), text);
    EXPECT_EQ(copy, original);
    Json moved = std::move(copy);
    EXPECT_EQ(moved.number_text(), text);
    for (const std::string& other : {short_text, long_text}) {
      // The target first holds another text, so the assignments cross from short to long, from
      // long to short and between equal kinds.
      Json target = Json::number(other);
      target = original;
      EXPECT_EQ(target.number_text(), text);
      Json moved_into = Json::number(other);
      moved_into = std::move(target);
      EXPECT_EQ(moved_into.number_text(), text);
      // Equality must follow the new text; anything left over from the replaced one would show
      // here.
      EXPECT_EQ(moved_into == Json::number(other), text == other);
    }
  }
  // No capacity is reserved, so growth relocates elements of both storage kinds several times.
  std::vector<Json> grown;
  for (int i = 0; i < 100; ++i) grown.push_back(Json::number(i % 2 ? long_text : short_text));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(grown[i].number_text(), i % 2 ? long_text : short_text);
  EXPECT_EQ(json_write(Json::array({Json::number(long_text), Json::number(edge_text)})),
            "[" + long_text + "," + edge_text + "]");
}

}  // namespace
}  // namespace json_test
}  // namespace qv
