// Float text as Python's float() reads it, and the white-space trimming.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builtins_cases.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace parse_float_test {
namespace {

const double kInf = std::numeric_limits<double>::infinity();

// An empty want means that the text must be rejected, as opposed to being read as some value.
struct FloatCase {
  std::string text;
  std::optional<double> want;  // NaN stands for any NaN
};

TEST(ParseFloat, Edges) {
  // An underscore is accepted only between two digits, and the whole trimmed text must be a
  // number. Some rows probe rounding: 9007199254740993 is 2^53 + 1, a tie that goes to the even
  // 2^53, and the two 2.47e-324 rows lie on either side of half the smallest subnormal. The rows
  // with 400 zeros need digits and exponent taken together, since either one alone would overflow
  // or underflow.
  std::vector<FloatCase> cases = {
      {"  -1_000.5e-3 ", -1.0005},
      {"1__0", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1_.5", std::nullopt},
      {"1._5", std::nullopt},
      {"1e_5", std::nullopt},
      {"1e1_0", 1e10},
      {"+-1", std::nullopt},
      {"e5", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {" \u3000", std::nullopt},
      {"-", std::nullopt},
      {"-Infinity", -kInf},
      {"iNf", kInf},
      {"+inf", kInf},
      {"infinit", std::nullopt},
      {"in f", std::nullopt},
      {"-nan", std::numeric_limits<double>::quiet_NaN()},
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e99999999999999999999999", kInf},
      {"1e-99999999999999999999999", 0.0},
      {"0e99999999999999999999999", 0.0},
      {"0.000001e99999999999999999999999", kInf},
      {"-0", -0.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1.e5", 1e5},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e5.5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1-2", std::nullopt},
      {"0x10", std::nullopt},
      {"1 0", std::nullopt},
      {"\u00a0\u2003 2.5\u3000\n", 2.5},
      {"\u0661.5", std::nullopt},  // only ASCII digits
      {"\x1c" "1", std::nullopt},  // not White_Space
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 5e-324},
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", kInf},
      {"9007199254740993", 9007199254740992.0},
      {"1" + std::string(400, '0') + "e-400", 1.0},
      {"0." + std::string(400, '0') + "1e400", 0.1},
  };
  for (const FloatCase& c : cases) {
    std::optional<double> got = parse_float_text(c.text);
    // Must stop the test on a mismatch, because the lines below dereference got whenever a value
    // is wanted.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << repr_str(c.text);
    if (!c.want) continue;
    if (std::isnan(*c.want)) {
      EXPECT_TRUE(std::isnan(*got)) << repr_str(c.text);
      EXPECT_FALSE(std::signbit(*got)) << repr_str(c.text);  // positive whatever the sign
    } else {
      // A bit comparison is needed for "-0" and "-1e-400", whose results must be -0.0.
      EXPECT_EQ(builtins_cases::bits_of(*got), builtins_cases::bits_of(*c.want)) << repr_str(c.text);
    }
  }
}

TEST(ParseFloat, InvalidUtf8IsNoNumber) {
  // The byte 0xff cannot occur in UTF-8, so the valid digit before it does not save the text.
  EXPECT_FALSE(parse_float_text("1\xff"));
  EXPECT_FALSE(parse_float_text("\xe3\x80"));  // truncated U+3000
  // Trimming removes the leading space but leaves the incomplete sequence in place, as its bytes
  // do not form a white-space character.
  EXPECT_EQ(trim_white_space(" \xe3\x80"), "\xe3\x80");
}

TEST(ParseFloat, TrimWhiteSpace) {
  // The rows check that trimming works on whole code points at both ends and leaves inner spaces
  // alone, as in " a b ". U+001C and U+001F stay.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\u0085a\u00a0", "a"},
      {"\u1680\u2000\u200a x \u2028\u2029\u202f\u205f\u3000", "x"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is no White_Space
      {"\x1c" "x\x1f", "\x1c" "x\x1f"},
      {" a b ", "a b"},
      {"\U0001F600 ", "\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << repr_str(c.in);
}

// float() of texts against CPython, values bit for bit and messages exactly.
TEST(ParseFloat, MatchesCPython) {
  auto rows = builtins_cases::load("float");
  // Guards against an empty or shortened case file, with which the loop would prove little.
  ASSERT_GT(rows.size(), 1000u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    // Column 1 is the input text in hex, column 2 the outcome, and column 3 either the expected
    // bits, the word nan, or the error message in hex.
    std::string text = builtins_cases::from_hex(row[1]);
    // Goes through py_float, so the wording of the error is tested along with the parsing.
    PyResult<PyValue> got = py_float(value_from_str(text));
    if (row[2] == "ok") {
      ASSERT_TRUE(got.ok()) << repr_str(text) << ": " << got.error().diagnostic();
      double v = got.value().as_float();
      if (row[3] == "nan")
        EXPECT_TRUE(std::isnan(v)) << repr_str(text);
      else
        EXPECT_EQ(builtins_cases::bits_of(v), builtins_cases::bits_of(builtins_cases::double_from_bits(row[3])))
            << repr_str(text);
    } else {
      ASSERT_FALSE(got.ok()) << repr_str(text);
      // Equality with PyError::value compares against an error built from the recorded message,
      // not merely the fact that the call failed.
      EXPECT_EQ(got.error(), PyError::value(builtins_cases::from_hex(row[3]))) << repr_str(text);
    }
  }
}

}  // namespace
}  // namespace parse_float_test
}  // namespace qv
