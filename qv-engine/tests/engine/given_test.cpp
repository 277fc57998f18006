/*
 * Checks how a value handed to the engine is read and how it is quoted back. split_quantity turns
 * a text or plain number into a number with a unit, json_to_input sorts parsed JSON into the text,
 * integer, number and JSON forms of InputValue, and input_repr writes such a value at limited
 * length, while json_repr writes JSON whole. The strict number readers come last. Most cases sit
 * in tables whose rows are printed on failure, so a broken row can be told from its neighbours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/text/utf8.h"

namespace qv {
namespace given_test {
namespace {

// ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with whatever
// value the parser left.
Json parse(const std::string& text) {
  JsonParse p = json_parse(text);
  if (!p.ok) ADD_FAILURE() << "bad test JSON: " << text;
  return p.value;
}

// The longest numeric prefix becomes the number and the trimmed rest the unit; "Hz" fills in only
// when nothing is left, as for "  12  ". An exponent counts only with a digit after it, so "3e+"
// gives 3 with the unit "e+", while "3E-2x" gives 0.03 with "x".
TEST(SplitQuantity, Texts) {
  const struct {
    const char* text;
    double number;
    const char* unit;
  } cases[] = {
      {"7 kHz", 7, "kHz"},
      {"7kHz", 7, "kHz"},
      {"-3.5e3 m", -3500, "m"},
      {".5 V", 0.5, "V"},
      {"5. V", 5, "V"},
      {"  12  ", 12, "Hz"},
      {"3e", 3, "e"},
      {"3e+", 3, "e+"},
      {"3E-2x", 0.03, "x"},
      {"1/2 Hz", 1, "/2 Hz"},
      {"+4\u00A0\u00B0C\u2003", 4, "\u00B0C"},  // Unicode white space around the unit
      {"\u3000 -0 s", -0.0, "s"},
      {"1e400 m", INFINITY, "m"},
  };
  for (const auto& c : cases) {
    std::optional<Quantity> q = split_quantity(InputValue::text(c.text), "Hz");
    ASSERT_TRUE(q) << c.text;
    EXPECT_EQ(q->number, c.number) << c.text;
    // -0.0 and 0.0 compare equal, so the sign of zero needs a check of its own.
    EXPECT_EQ(std::signbit(q->number), std::signbit(c.number)) << c.text;
    EXPECT_EQ(q->unit, c.unit) << c.text;
  }
  // Each of these lacks a digit where the number must start, so there is no quantity at all, not a
  // zero. In ". 5" the space parts the point from its digit.
  for (const char* bad : {"", "   ", "-", "+", "kHz", ".e5", ". 5", "-.x", "\u00A0"})
    EXPECT_FALSE(split_quantity(InputValue::text(bad), "Hz")) << bad;
}

TEST(SplitQuantity, OtherForms) {
  // A value that is already a number carries no unit text, so it takes the default unit, even when
  // it is NaN.
  std::optional<Quantity> i = split_quantity(InputValue::integer(7000), "Hz");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->number, 7000.0);
  EXPECT_EQ(i->unit, "Hz");
  std::optional<Quantity> x = split_quantity(InputValue::number(NAN), "m");
  ASSERT_TRUE(x);
  EXPECT_TRUE(std::isnan(x->number));
  EXPECT_EQ(x->unit, "m");
  EXPECT_FALSE(split_quantity(InputValue::json(Json::null()), "Hz"));
  EXPECT_FALSE(split_quantity(InputValue::json(Json::boolean(true)), "Hz"));
}

TEST(JsonToInput, Forms) {
  InputValue s = json_to_input(parse(R"("7 kHz")"));
  ASSERT_TRUE(s.is_text());
  EXPECT_EQ(s.as_text(), "7 kHz");
  EXPECT_TRUE(json_to_input(parse("true")).is_json());
  InputValue arr = json_to_input(parse("[1, 2]"));
  ASSERT_TRUE(arr.is_json());
  EXPECT_TRUE(arr.as_json().is_array());
  EXPECT_TRUE(json_to_input(parse("null")).is_json());
  EXPECT_TRUE(json_to_input(parse("{}")).is_json());

  // The spelling decides the form: "5" is an integer, "5.0" and "1e3" are not, and an integer
  // beyond 64 bits falls back to a number. "-0" loses its sign as an integer, while "-0.0" keeps
  // it.
  const struct {
    const char* json;
    bool integer;
    double value;
  } numbers[] = {
      {"5", true, 5},
      {"-0", true, 0},
      {"-9223372036854775808", true, -9223372036854775807.0 - 1},
      {"9223372036854775807", true, 9223372036854775807.0},
      {"9223372036854775808", false, 9223372036854775808.0},
      {"5.0", false, 5},
      {"1e3", false, 1000},
      {"-0.0", false, -0.0},
      {"1e400", false, NAN},
  };
  for (const auto& c : numbers) {
    InputValue v = json_to_input(parse(c.json));
    ASSERT_EQ(v.is_integer(), c.integer) << c.json;
    if (c.integer) {
      EXPECT_EQ(static_cast<double>(v.as_integer()), c.value) << c.json;
    } else {
      ASSERT_TRUE(v.is_number()) << c.json;
      if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(v.as_number())) << c.json;
      } else {
        EXPECT_EQ(v.as_number(), c.value) << c.json;
        EXPECT_EQ(std::signbit(v.as_number()), std::signbit(c.value)) << c.json;
      }
    }
  }
  // The table compares as double, where values next to the 64-bit limits round together; this
  // checks the lowest one exactly.
  EXPECT_EQ(json_to_input(parse("-9223372036854775808")).as_integer(), INT64_MIN);
}

// The shown form follows Python's repr: None, True and False, a trailing .0 on whole floats, and
// double quotes when the text holds a single quote. Object members keep their written order, so
// "b" stays before "a".
TEST(InputRepr, Values) {
  EXPECT_EQ(input_repr(InputValue::text("abc")), "'abc'");
  EXPECT_EQ(input_repr(InputValue::text("it's")), "\"it's\"");
  EXPECT_EQ(input_repr(InputValue::integer(-12)), "-12");
  EXPECT_EQ(input_repr(InputValue::number(7000.0)), "7000.0");
  EXPECT_EQ(input_repr(InputValue::number(1e16)), "1e+16");
  EXPECT_EQ(input_repr(InputValue::number(NAN)), "nan");
  EXPECT_EQ(input_repr(InputValue::json(Json::boolean(false))), "False");

  const struct {
    const char* json;
    const char* repr;
  } cases[] = {
      {"null", "None"},
      {"true", "True"},
      {"12", "12"},
      {"-0", "0"},
      {"1.50", "1.5"},
      {"1e3", "1000.0"},
      {"1e400", "nan"},
      {"99999999999999999999", "1e+20"},
      {R"("a\nb")", R"('a\nb')"},
      {R"([1, "x", [null], 2.5])", "[1, 'x', [None], 2.5]"},
      {"[]", "[]"},
      {R"({"b": 1, "a": {"c": false}})", "{'b': 1, 'a': {'c': False}}"},
      {"{}", "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_repr(parse(c.json)), c.repr) << c.json;
}

// A message quotes at most 80 characters of a given value: 79 of its shown
// form and "…". Shown characters are counted, not bytes (a byte that is not
// UTF-8 shows as the six characters of \udcNN).
TEST(InputRepr, LongValuesAreClipped) {
  const std::string ellipsis = "\u2026";
  const std::string a78(78, 'a');  // with its quotes, 80 characters
  EXPECT_EQ(input_repr(InputValue::text(a78)), "'" + a78 + "'");
  // 79 letters and two quotes make 81 characters, one too many. The opening quote and 78 letters
  // are kept, and the closing quote is lost to the ellipsis.
  EXPECT_EQ(input_repr(InputValue::text(a78 + "b")), "'" + a78 + ellipsis);
  std::string sigmas;
  for (int i = 0; i < 100; ++i) sigmas += "\u03a3";  // two bytes each
  EXPECT_EQ(input_repr(InputValue::text(sigmas)), "'" + sigmas.substr(0, 2 * 78) + ellipsis);
  EXPECT_EQ(clip_quoted(sigmas.substr(0, 2 * 80)), sigmas.substr(0, 2 * 80));
  // clip_quoted adds no quotes, so here the limit falls on the sigmas alone: 80 pass whole, 81
  // become 79 and the ellipsis.
  EXPECT_EQ(clip_quoted(sigmas.substr(0, 2 * 81)), sigmas.substr(0, 2 * 79) + ellipsis);
  const std::string broken = quoted_text(std::string(1000000, '\x80'));
  EXPECT_EQ(utf8::count(broken), 80u);  // the quote, 13 times \udc80 and "…"
  EXPECT_EQ(broken.substr(broken.size() - ellipsis.size()), ellipsis);

  // A long list shows its first numbers.
  std::string million = "[1.5";
  for (int i = 1; i < 100000; ++i) million += ", 1.5";
  million += "]";
  const Json list = parse(million);
  // The start has 4 characters and each step adds 5, so 15 steps reach exactly 79.
  std::string shown = "[1.5";
  while (shown.size() < 79) shown += ", 1.5";
  EXPECT_EQ(input_repr(InputValue::json(list)), shown.substr(0, 79) + ellipsis);
  // json_repr itself stays whole: choices and booleans are matched on it.
  EXPECT_EQ(json_repr(list).size(), million.size());
  // The opening {'k': "' takes 8 of the 79 kept characters, which leaves 71 for the x's.
  EXPECT_EQ(input_repr(InputValue::json(parse(R"({"k": "')" + std::string(100, 'x') + R"("})"))),
            "{'k': \"'" + std::string(71, 'x') + ellipsis);
}

// The readers take the whole text or nothing: no surrounding space, no underscore, no partial
// word. Integers out of range are refused, whereas floats out of range become zero or infinity.
TEST(NumberTexts, Readers) {
  EXPECT_EQ(read_i64_text("+12"), 12);
  EXPECT_EQ(read_i64_text("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(read_i64_text("9223372036854775808"));
  EXPECT_FALSE(read_i64_text("-"));
  EXPECT_FALSE(read_i64_text(""));
  EXPECT_FALSE(read_i64_text("1.0"));
  EXPECT_FALSE(read_i64_text(" 1"));
  EXPECT_EQ(read_u64_text("18446744073709551615"), UINT64_MAX);
  EXPECT_FALSE(read_u64_text("18446744073709551616"));
  EXPECT_FALSE(read_u64_text("-1"));
  EXPECT_EQ(read_u64_text("+2"), 2u);
  EXPECT_EQ(read_f64_text("1e-400"), 0.0);
  EXPECT_EQ(read_f64_text("4.9e-324"), 4.9e-324);
  EXPECT_EQ(read_f64_text("-1e999"), -INFINITY);
  EXPECT_EQ(read_f64_text("0.1"), 0.1);
  EXPECT_FALSE(read_f64_text(" 1"));
  EXPECT_FALSE(read_f64_text("1_000"));
  EXPECT_FALSE(read_f64_text("infinit"));
}

}  // namespace
}  // namespace given_test
}  // namespace qv
