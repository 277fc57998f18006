// Coercion of given inputs by declared type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace coerce_test {
namespace {

// Sets just the symbol, which starts each message, and the type. Tests add limits, bounds or
// choices afterwards.
InputSpec spec(const char* symbol, const char* type) {
  InputSpec s;
  s.symbol = symbol;
  s.type = type;
  return s;
}

InputValue text(const char* s) { return InputValue::text(s); }
InputValue num(double x) { return InputValue::number(x); }
InputValue integer(int64_t i) { return InputValue::integer(i); }
// Wraps a parsed JSON value, which can be treated differently from plain text with the same
// characters: in Coerce.Text a JSON string skips the length limits that text() must meet.
InputValue json(const char* j) {
  JsonParse p = json_parse(j);
  if (!p.ok) ADD_FAILURE() << j;
  return InputValue::json(p.value);
}

// The expected outcome: a value, a message, or unreadable.
struct Want {
  // A set value means success, a message alone means a refusal, and neither means unreadable. The
  // three factories keep to this, and check() picks its branch by it, so an empty expected message
  // cannot be tested as a message.
  std::optional<ArgValue> value;
  std::string message;
  static Want of(ArgValue v) { return Want{std::move(v), {}}; }
  static Want fail(std::string m) { return Want{std::nullopt, std::move(m)}; }
  static Want unreadable() { return Want{std::nullopt, {}}; }
};

struct Case {
  InputValue value;
  Want want;
};

// Runs each value through coerce_input and compares the result. The label carries type and value,
// because all rows of a table fail at the same source line.
void check(const InputSpec& s, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    CoerceOutcome o = coerce_input(s, c.value);
    const std::string label = s.type + " " + input_repr(c.value);
    if (c.want.value) {
      // A failed ASSERT leaves check() alone: the remaining rows of this table are skipped, but
      // the calling test goes on with its next statement.
      ASSERT_EQ(o.state, CoerceOutcome::State::Value) << label << " " << o.message;
      EXPECT_EQ(o.value, *c.want.value) << label;
    } else if (!c.want.message.empty()) {
      ASSERT_EQ(o.state, CoerceOutcome::State::Message) << label;
      EXPECT_EQ(o.message, c.want.message) << label;
    } else {
      // Just the state counts here; the message is printed on failure but not compared.
      EXPECT_EQ(o.state, CoerceOutcome::State::Unreadable) << label << " " << o.message;
    }
  }
}

TEST(Coerce, Text) {
  InputSpec s = spec("s", "text");
  // Length is counted in characters: the second row has 4 characters in 6 bytes, so a byte count
  // would wrongly meet the minimum of 5.
  s.min_length = 5;
  check(s, {
               {text("abc"), Want::fail("s: needs at least 5 entries, got 3")},
               {text("\xC3\xA9t\xC3\xA9s"), Want::fail("s: needs at least 5 entries, got 4")},  // characters
               {text(" abcde "), Want::of(ArgValue::text(" abcde "))},                          // not trimmed
               {json("\"ab\""), Want::of(ArgValue::text("ab"))},  // a JSON string skips the limits
               {integer(3), Want::fail("s: expected text, got 3")},
               {json("null"), Want::fail("s: expected text, got None")},
           });
  s.min_length.reset();
  s.max_length = 2;
  // Two characters in three bytes just fit the maximum of 2. The literal is split because a hex
  // escape takes in each hex digit that follows, and "a" is one.
  check(s, {{text("\xC3\xA9" "a"), Want::of(ArgValue::text("\xC3\xA9" "a"))},
            {text("abc"), Want::fail("s: allows at most 2 entries, got 3")}});
}

TEST(Coerce, Integer) {
  // Text may carry spaces around it, digit grouping, a plus sign or the Unicode minus U+2212.
  // Decimal and exponent forms pass when the value is whole: 4e3 gives 4000, 2.5 is refused. A
  // JSON true is refused, not read as 1.
  InputSpec s = spec("n", "integer");
  // The range is that of int64_t. INT64_MIN must be readable although its magnitude is one more
  // than INT64_MAX, so the digits cannot simply be read as a positive int64_t and negated.
  // 99999999999999999999 and 1e20 lie beyond the range and are refused, not wrapped or clamped.
  check(s, {
               {text(" 1_000 "), Want::of(ArgValue::integer(1000))},
               {text("1,234"), Want::of(ArgValue::integer(1234))},
               {text("\xE2\x88\x92" "7"), Want::of(ArgValue::integer(-7))},
               {text("+7"), Want::of(ArgValue::integer(7))},
               {text("4.0"), Want::of(ArgValue::integer(4))},
               {text("4e3"), Want::of(ArgValue::integer(4000))},
               {text("2.5"), Want::fail("n: expected a whole number written exactly, got '2.5'")},
               {text("99999999999999999999"),
                Want::fail("n: expected a whole number written exactly, got '99999999999999999999'")},
               {text("-9223372036854775808"), Want::of(ArgValue::integer(INT64_MIN))},
               {num(1e20), Want::fail("n: expected a whole number written exactly, got 1e+20")},
               {num(9007199254740992.0), Want::of(ArgValue::integer(9007199254740992))},
               {num(NAN), Want::fail("n: nan is not a finite number")},
               {integer(-3), Want::of(ArgValue::integer(-3))},
               {json("12"), Want::of(ArgValue::integer(12))},
               {json("12.0"), Want::of(ArgValue::integer(12))},
               {json("1e400"), Want::fail("n: nan is not a number")},
               {json("true"), Want::fail("n: expected a whole number, got True")},
               {json("null"), Want::fail("n: None is not a number")},
               {json("[1]"), Want::fail("n: [1] is not a number")},
               {text("abc"), Want::fail("n: 'abc' is not a number")},
               {text("inf"), Want::fail("n: 'inf' is not a finite number")},
           });
  // A bound pairs the number to compare with the text to show. The maximum therefore appears as
  // 1000000.0, while the refused 1234567 is printed to six significant digits as 1.23457e+06.
  // Bounds are inclusive: 1 passes a minimum of 1.
  s.min = InputBound{1, "1"};
  s.max = InputBound{1e6, "1000000.0"};
  check(s, {{integer(0), Want::fail("n: must be at least 1, got 0")},
            {integer(1), Want::of(ArgValue::integer(1))},
            {integer(1234567), Want::fail("n: must be at most 1000000.0, got 1.23457e+06")}});
}

TEST(Coerce, Boolean) {
  // Text is trimmed and compared without regard to case, but short forms such as "on" and "y" are
  // refused. The integers 1 and 0 count as booleans; the real number 1.0 does not.
  InputSpec s = spec("b", "boolean");
  check(s, {
               {text(" Yes "), Want::of(ArgValue::boolean(true))},
               {text("TRUE"), Want::of(ArgValue::boolean(true))},
               {integer(1), Want::of(ArgValue::boolean(true))},
               {text("no"), Want::of(ArgValue::boolean(false))},
               {integer(0), Want::of(ArgValue::boolean(false))},
               {json("false"), Want::of(ArgValue::boolean(false))},
               {text("on"), Want::fail("b: expected true or false, got 'on'")},
               {text("y"), Want::fail("b: expected true or false, got 'y'")},
               {num(1.0), Want::fail("b: expected true or false, got 1.0")},
           });
}

TEST(Coerce, Choice) {
  InputSpec s = spec("b", "choice");
  // Matching ignores case and outer spaces, but the result is the choice as declared, so " LowPass
  // " gives "lowpass" and a small sigma gives back the capital one. The integer 1 is not taken as
  // a position in this list.
  s.choices = {"lowpass", "highpass", "\xCE\xA3igma"};
  check(s, {
               {text(" LowPass "), Want::of(ArgValue::text("lowpass"))},
               {text("HIGHPASS"), Want::of(ArgValue::text("highpass"))},
               {text("\xCF\x83igma"), Want::of(ArgValue::text("\xCE\xA3igma"))},  // Unicode lower case
               {text("band"), Want::fail("b: one of lowpass, highpass, \xCE\xA3igma; got 'band'")},
               {integer(1), Want::fail("b: one of lowpass, highpass, \xCE\xA3igma; got 1")},
           });
}

TEST(Coerce, UnknownType) {
  // Type names must match exactly: "Text" is not "text", and an empty type has no default.
  for (const char* type : {"number", "Text", "", "it's"}) {
    InputSpec s = spec("x", type);
    CoerceOutcome o = coerce_input(s, text("1"));
    EXPECT_EQ(o.message, std::string("x: unknown input type ") + repr_str(type));
  }
  // Spelled out because the loop builds its expectation with repr_str itself. A text holding a
  // single quote is put in double quotes.
  EXPECT_EQ(coerce_input(spec("x", "it's"), text("1")).message, "x: unknown input type \"it's\"");
}

TEST(Coerce, Vector) {
  // Commas, semicolons and white space all separate items and may be mixed; "1,,2" gives two
  // numbers because empty pieces are dropped. A JSON object supplies its keys, so {"1": 0, "2.5":
  // 0} reads as 1, 2.5. A single number is unreadable, not a vector of one.
  InputSpec s = spec("v", "vector");
  const ArgValue four = ArgValue::vector({1, 2, 3, 4});
  check(s, {
               {text("1, 2; 3 4"), Want::of(four)},
               {text("[1 2 3 4]"), Want::of(four)},
               {text("1,,2"), Want::of(ArgValue::vector({1, 2}))},
               {text("[]"), Want::of(ArgValue::vector({}))},
               {text("\xE2\x88\x92" "1.5\t2e3"), Want::of(ArgValue::vector({-1.5, 2000}))},
               {json("[\"1\", 2, 3.5]"), Want::of(ArgValue::vector({1, 2, 3.5}))},
               {json("{\"1\": 0, \"2.5\": 0}"), Want::of(ArgValue::vector({1, 2.5}))},
               {num(3), Want::unreadable()},
               {text("1 x"), Want::fail("v: 'x' is not a number")},
               {json("[1, true]"), Want::fail("v: expected a number, got True")},
               {json("[1, null]"), Want::fail("v: None is not a number")},
               {text("1 1e400"), Want::fail("v: '1e400' is not a finite number")},
           });
  s.min_length = 1;
  check(s, {{text("[]"), Want::fail("v: needs at least 1 entries, got 0")},
            {text("[x]"), Want::fail("v: 'x' is not a number")}});  // numbers are read before the limits
}

TEST(Coerce, Matrix) {
  // Text rows end at a semicolon, or where one bracket closes and the next opens with at most a
  // comma and spaces between. A trailing semicolon adds no row. In "[[1 2] x [3 4]]" the x
  // prevents the break, so '2]' is the first item that fails to read as a number.
  InputSpec s = spec("m", "matrix");
  const ArgValue two = ArgValue::matrix({{1, 2}, {3, 4}});
  // The same message covers unequal rows, no rows at all and a row without entries. A list of bare
  // numbers such as [1, 2] is unreadable instead, as its items are not rows.
  const std::string rect = "m: expected a rectangular matrix (rows of equal length)";
  check(s, {
               {text("1 2; 3 4"), Want::of(two)},
               {text("[[1, 2], [3, 4]]"), Want::of(two)},
               {text("[[1,2] , [3,4]]"), Want::of(two)},
               {text("[[1 2][3 4]]"), Want::of(two)},
               {text("1 2; 3 4;"), Want::of(two)},
               {text("1 2; 3"), Want::fail(rect)},
               {text(""), Want::fail(rect)},
               {text("[[1 2] x [3 4]]"), Want::fail("m: '2]' is not a number")},  // a lone "]" stays in its row
               {json("[[1, 2], [3, 4]]"), Want::of(two)},
               {json("[\"12\", \"34\"]"), Want::of(two)},  // a text row is read character by character
               {json("[1, 2]"), Want::unreadable()},
               {json("[]"), Want::fail(rect)},
               {json("[[]]"), Want::fail(rect)},
               {text("x"), Want::fail("m: 'x' is not a number")},
               {num(1), Want::unreadable()},
           });
}

TEST(Coerce, EdgeText) {
  // Commas and semicolons separate edges; a hyphen, an en dash or a space joins the two nodes, and
  // an optional weight follows. In "C D" with U+2212 and 1 the sign belongs to the weight, giving
  // -1. Weights are given for all edges or for none, and a missing one is nullopt, not zero. Empty
  // text is an empty edge list, unlike a matrix.
  InputSpec g = spec("g", "edges");
  check(g, {
               {text("A-B 4, B\xE2\x80\x93" "C 2.5; C D \xE2\x88\x92" "1"),
                Want::of(ArgValue::edges({{"A", "B", 4.0}, {"B", "C", 2.5}, {"C", "D", -1.0}}))},
               {text("A-B, B C"), Want::of(ArgValue::edges({{"A", "B", std::nullopt}, {"B", "C", std::nullopt}}))},
               {text("A-B;"), Want::of(ArgValue::edges({{"A", "B", std::nullopt}}))},
               {text("A-B 4, B-C"), Want::fail("g: give a weight for every edge or for none")},
               {text("A-B-C"), Want::fail("g: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'")},
               {text("A"), Want::fail("g: cannot read the edge 'A'; write 'A-B 4' or 'A B 4'")},
               {text("A-B 1.2.3"), Want::fail("g: '1.2.3' is not a number")},
               {text(""), Want::of(ArgValue::edges({}))},
           });
  // The limit counts edges, not nodes: "A-B, B-C" has two.
  g.max_length = 1;
  check(g, {{text("A-B, B-C"), Want::fail("g: allows at most 1 entries, got 2")}});
}

TEST(Coerce, EdgeLists) {
  // An edge item needs two or three entries. Numbers become node names, so [1, 2] joins "1" and
  // "2", and the text "AB" is taken character by character as A and B. A name of spaces counts as
  // missing. An item that cannot be taken as a list, such as 5, makes the input unreadable without
  // a message.
  InputSpec g = spec("g", "edges");
  check(g, {
               {json("[[\"A\", \"B\", 4], [\"B\", \"C\", 1]]"),
                Want::of(ArgValue::edges({{"A", "B", 4.0}, {"B", "C", 1.0}}))},
               {json("[[\"A\"]]"), Want::fail("g: each edge is (u, v) or (u, v, weight); got ['A']")},
               {json("[[\"A\", \"B\", 1, 2]]"),
                Want::fail("g: each edge is (u, v) or (u, v, weight); got ['A', 'B', 1, 2]")},
               {json("[[\"A\", \" \"]]"), Want::fail("g: an edge needs two node names; got ['A', ' ']")},
               {json("[\"AB\"]"), Want::of(ArgValue::edges({{"A", "B", std::nullopt}}))},
               {json("[[1, 2]]"), Want::of(ArgValue::edges({{"1", "2", std::nullopt}}))},
               {json("[[\"A\", \"B\", true]]"), Want::fail("g: expected a number, got True")},
               {json("[5]"), Want::unreadable()},
               {integer(5), Want::unreadable()},
           });
}

// Messages quote at most 80 characters of what was given.
TEST(Coerce, LongValuesAreQuotedClipped) {
  // One character but three bytes in UTF-8, so the 80 that follow are characters.
  const std::string ell = "\u2026";
  const std::string long_node(1000, 'N');
  const std::string piece = "A-B-" + long_node;
  // The opening quote, 78 characters and the ellipsis make 80. The closing quote falls in the part
  // cut off, which is why none is expected.
  check(spec("g", "edges"),
        {{InputValue::text(piece), Want::fail("g: cannot read the edge '" + piece.substr(0, 78) + ell +
                                              "; write 'A-B 4' or 'A B 4'")}});
  std::string items = "[[";
  for (int i = 0; i < 10000; ++i) items += i ? ", \"x\"" : "\"x\"";
  items += "]]";
  // Rebuilds the start of the printed list: 4 characters, then 5 for each further item, reach
  // exactly 79 after 15 rounds, and the ellipsis makes 80.
  std::string shown = "['x'";
  while (shown.size() < 79) shown += ", 'x'";
  check(spec("g", "edges"),
        {{json(items.c_str()), Want::fail("g: each edge is (u, v) or (u, v, weight); got " + shown.substr(0, 79) + ell)}});
  // No choices are set, hence nothing between "one of" and the semicolon.
  check(spec("b", "choice"), {{InputValue::text(long_node), Want::fail("b: one of ; got '" + long_node.substr(0, 78) + ell)}});
  // Just the item that failed is quoted, so the leading "1, " does not use up any of the 80
  // characters.
  check(spec("v", "vector"),
        {{InputValue::text("1, " + long_node), Want::fail("v: '" + long_node.substr(0, 78) + ell + " is not a number")}});
}

TEST(Coerce, ReadersShared) {
  EXPECT_TRUE(looks_like_integer(" -1,2_3 "));
  EXPECT_TRUE(looks_like_integer("\xE2\x88\x92" "1"));
  // False does not mean that the value is not whole: 1.0 and 1e3 fail this test of form, yet
  // Coerce.Integer accepts 4.0 and 4e3. A sign alone, ASCII or U+2212, is no integer either.
  for (const char* t : {"", "-", "+", "_1", "1.0", "1e3", "--1", "\xE2\x88\x92"}) EXPECT_FALSE(looks_like_integer(t)) << t;

  // The em space U+2003 separates items like an ordinary space, and the spaces outside the
  // brackets do not stop the brackets from being removed.
  EXPECT_EQ(split_items(" [1, 2;3\xE2\x80\x83" "4] "), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Brackets come off as a pair; a lone one stays in its item and later fails as a number.
  EXPECT_EQ(split_items("[1"), (std::vector<std::string>{"[1"}));
  EXPECT_EQ(split_items("[]"), std::vector<std::string>{});

  EXPECT_EQ(input_text(json("[1, \"a\"]")), "[1, 'a']");
  // Neither a JSON string nor text that looks like a list counts as a list here.
  EXPECT_FALSE(input_as_list(json("\"ab\"")));
  EXPECT_FALSE(input_as_list(text("[1]")));
  // Capital sigma at the end of a word becomes U+03C2. Mapping each character on its own would
  // give U+03C3, the form the Choice test uses at the start of a word.
  EXPECT_EQ(lower_text("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // final sigma
  EXPECT_EQ(lower_text("AB\xFF"), "ab\xFF");  // bytes that are not UTF-8 survive
  // Three characters: a, the two-byte letter, and the invalid byte, which counts as one.
  EXPECT_EQ(char_count("a\xC3\xA9\xFF"), 3u);
}

TEST(ParseFloatText, PythonRules) {
  struct Case {
    const char* text;
    std::optional<double> x;
  };
  // An underscore must stand between two digits, so "1__0" and "1_.5" fail while "-1_000.5e-3"
  // gives -1.0005. A number too large for a double is still read, as infinity, and one too small
  // becomes 0; nullopt is kept for text that is no number.
  const std::vector<Case> cases = {
      {"  -1_000.5e-3 ", -1.0005}, {"1__0", std::nullopt}, {"_1", std::nullopt},  {"1_", std::nullopt},
      {"1_.5", std::nullopt},      {"+-1", std::nullopt},  {"e5", std::nullopt},  {".", std::nullopt},
      {"", std::nullopt},          {"-Infinity", -INFINITY}, {"1e400", INFINITY}, {"1e-400", 0.0},
  };
  for (const Case& c : cases) {
    std::optional<double> x = parse_float_text(c.text);
    EXPECT_EQ(x.has_value(), c.x.has_value()) << c.text;
    if (x && c.x) {
      EXPECT_EQ(*x, *c.x) << c.text;
    }
  }
  // Kept out of the table because NaN fails an equality test. The minus sign is read but leaves no
  // sign bit on the result.
  std::optional<double> n = parse_float_text("-nan");
  ASSERT_TRUE(n);
  EXPECT_TRUE(std::isnan(*n));
  EXPECT_FALSE(std::signbit(*n));
  // parse_float_text returns infinity for this text, so refusing it is up to the coercion step.
  EXPECT_EQ(coerce_input(spec("v", "vector"), text("1e400")).message, "v: '1e400' is not a finite number");
}

}  // namespace
}  // namespace coerce_test
}  // namespace qv
