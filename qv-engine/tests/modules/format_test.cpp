// format_value, parse_format_spec and py_round: the documented edge cases,
// the engine's own choices where it departs from CPython, the limits on
// precision, and agreement with CPython on the committed fixture
// (tools/oracle/format).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <random>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/modules/format/format.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace format_test {
namespace {

// Checks number formatting, spec parsing and rounding in three ways: tables of hand-picked cases,
// a comparison with std::to_chars, and fixture files of expected results. Short builders make the
// values, and an expected result is either a text or an exact error, so one comparison serves both
// outcomes. The table runner and the fixture runner both send a value and a spec through
// format_value and hand the result to text_matches. Rounding has its own comparison, because there
// the kind of the result and the sign of zero matter too.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PyValue B(bool b) { return PyValue::from_bool(b); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue F(double x) { return PyValue::from_float(x); }
PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
PyValue Big(const char* decimal) { return value_from_bigint(BigInt(decimal)); }
// Gives 10^k, which has k + 1 decimal digits. The digit-limit tests depend on that extra one.
PyValue Pow10(unsigned long k) {
  BigInt v;
  mpz_ui_pow_ui(v.get_mpz_t(), 10, k);
  return value_from_bigint(std::move(v));
}
PyValue Fr(const char* n, const char* d) {
  Rational r{BigInt(n), BigInt(d)};
  // GMP expects a fraction in lowest terms with a positive denominator, and building one from two
  // integers does not reduce it.
  r.canonicalize();
  return value_from_ratio(std::move(r));
}

// The long run of spaces belongs to the expected message and must not be tidied. The "d" case in
// BigIntegers expects the same sentence with a single space, so the two messages are compared
// separately.
const std::string kDigitLimit =
    "Exceeds the limit (4300 digits) for integer string conversion; use                          "
    "sys.set_int_max_str_digits() to increase the limit";

PyError Val(std::string m) { return PyError::value(std::move(m)); }
PyError Uns(std::string m) { return PyError::unsupported(std::move(m)); }

// ---- format_value ----

using TextOr = std::variant<std::string, PyError>;
// One row of a format table. The type of want decides whether the call has to succeed or fail.
struct FormatCase {
  const char* name;
  PyValue value;
  std::string spec;
  TextOr want;
};

// Turns any result into text for a failure message. A success of the wrong kind is marked
// "non-Str", since its printed form could look just like the text that was wanted.
std::string describe(const PyResult<PyValue>& r) {
  if (!r.ok()) return r.error().diagnostic();
  if (!r.value().is(PyKind::Str)) return "non-Str " + repr_value(r.value());
  return repr_str(r.value().str());
}

::testing::AssertionResult text_matches(const PyResult<PyValue>& got, const TextOr& want) {
  if (const auto* text = std::get_if<std::string>(&want)) {
    // The kind is checked before str() is read, so a value of another kind becomes a plain
    // failure.
    if (got.ok() && got.value().is(PyKind::Str) && got.value().str() == *text)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(got) << ", want " << repr_str(*text);
  }
  // The variant has two alternatives and the text was ruled out above, so this get cannot throw.
  // Errors must be equal as a whole, not just both be errors.
  const PyError& e = std::get<PyError>(want);
  if (!got.ok() && got.error() == e) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << describe(got) << ", want " << e.diagnostic();
}

// Carries on after a failed row, so one run lists all the rows that disagree.
void run_format_cases(const std::vector<FormatCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_TRUE(text_matches(format_value(c.value, c.spec), c.want))
        << c.name << ": format(" << repr_value(c.value) << ", " << repr_str(c.spec) << ")";
  }
}

TEST(FormatValue, DocumentedEdges) {
  // An integer with an unknown type or a spec that does not parse is formatted as a float, so 5
  // with "s" gives "5.0". Fractions under .Nf are rounded exactly with ties to even: 1/8 is 0.125
  // and gives "0.12", and -1/1000 gives "-0.00" because the sign is kept. A width counts the sign,
  // so -42 under "08" gets five zeros.
  run_format_cases({
      {"empty spec Bool", B(true), "", "True"},
      {"empty spec Int", I(5), "", "5"},
      {"empty spec Float", F(2.5), "", "2.5"},
      {"empty spec Fraction", Fr("3", "4"), "", "3/4"},
      {"empty spec Complex", C(1, 2), "", "(1+2j)"},
      {"Bool as Int", B(true), ">5", "    1"},
      {"Int under .2f", I(5), ".2f", "5.00"},
      {"Int with precision", I(5), ".2", Val("Precision not allowed in integer format specifier")},
      {"hex", I(255), "x", "ff"},
      {"hex alternate", I(255), "#x", "0xff"},
      {"upper hex alternate", I(255), "#X", "0XFF"},
      {"binary underscores", I(255), "_b", "1111_1111"},
      {"binary", I(255), "b", "11111111"},
      {"comma alone", I(1234567), ",", "1,234,567"},
      {"comma with x", I(255), ",x", Val("Cannot specify ',' with 'x'.")},
      {"zero padding", I(-42), "08", "-0000042"},
      {"plus sign", I(42), "+", "+42"},
      {"space sign", I(42), " ", " 42"},
      {"centered", I(42), "^7", "  42   "},
      {"character", I(65), "c", "A"},
      {"character below range", I(-1), "c", Val("%c arg not in range(0x110000)")},
      {"character above range", I(0x110000), "c", Val("%c arg not in range(0x110000)")},
      {"unknown type falls back to float", I(5), "s", "5.0"},
      {"unparsable spec falls back to float", I(5), "abc", "5.0"},
      {"float .2f", F(1234.5678), ".2f", "1234.57"},
      {"float ,.2f", F(1234.5678), ",.2f", "1,234.57"},
      {"float .3e", F(1234.5678), ".3e", "1.235e+03"},
      {"float .0e", F(1.5), ".0e", "2e+00"},
      {"percent", F(0.125), "%", "12.500000%"},
      {"twelve digits", F(0.1 + 0.2), ".12g", "0.3"},
      {"negative zero with plus", F(-0.0), "+.1f", "-0.0"},
      {"nan with plus", F(kNaN), "+", "+nan"},
      {"E as e", F(1234.5678), ".3E", "1.235e+03"},
      {"F as f", F(1234.5678), ".2F", "1234.57"},
      {"right aligned", F(3.14159), ">10.2f", "      3.14"},
      {"sign-aware fill", F(3.14159), "=+10.2f", "+     3.14"},
      {"zero fill", F(-3.14159), "010.2f", "-000003.14"},
      {"complex", C(1, 2), ".1f", "1.0+2.0j"},
      {"complex negative imaginary", C(1, -2), ".1f", "1.0-2.0j"},
      {"fraction 1/3", Fr("1", "3"), ".5f", "0.33333"},
      {"fraction negative zero", Fr("-1", "1000"), ".2f", "-0.00"},
      {"fraction no places", Fr("2", "3"), ".0f", "1"},
      {"fraction tie to even", Fr("1", "8"), ".2f", "0.12"},
      {"Str with spec", value_from_str("x"), "5", Uns("format spec 5 for this value")},
      {"List empty spec", list_from_vec({I(1), I(2)}), "", "[1, 2]"},
      {"List with spec", list_from_vec({}), "d", Uns("format spec d for this value")},
      {"Str empty spec", value_from_str("abc"), "", "abc"},
  });
}

TEST(FormatValue, BigIntegers) {
  const PyValue over = Pow10(4300);  // 4301 digits
  const PyValue ok = Pow10(4299);    // 4300 digits
  PyResult<PyValue> hex = format_value(over, "x");
  ASSERT_TRUE(hex.ok());
  // 10^4300 has 14285 bits, and 14285 / 4 rounded up is 3572 hex digits. The digit limit applies
  // to decimal text, so the hex form must pass.
  EXPECT_EQ(hex.value().str().size(), 3572u);
  run_format_cases({
      {"n past the digit limit", over, "n", Val(kDigitLimit)},
      {"d past the digit limit", over, "d", Val("Exceeds the limit (4300 digits) for integer string "
                                                "conversion; use sys.set_int_max_str_digits() to "
                                                "increase the limit")},
      {"n at the limit", ok, "n", "1" + std::string(4299, '0')},
      {"comma", Big("12345678901234567890"), ",", "12,345,678,901,234,567,890"},
      {"comma d", Big("-12345678901234567890"), ",d", "-12,345,678,901,234,567,890"},
      {"float spec", Big("12345678901234567890"), ".3e", "1.235e+19"},
      {"float spec beyond the float range", Pow10(400), ".3e", PyError::overflow()},
  });
  // Just above 14284 bits the digits are counted; 2^14285 has 4301 digits.
  BigInt p;
  // The bit length alone cannot settle the limit here: these two neighbouring powers of two fall
  // on opposite sides of it, which forces an exact count.
  mpz_ui_pow_ui(p.get_mpz_t(), 2, 14285);
  EXPECT_TRUE(text_matches(format_value(value_from_bigint(p), "+"), Val(kDigitLimit)));
  mpz_ui_pow_ui(p.get_mpz_t(), 2, 14284);  // 4300 digits
  PyResult<PyValue> r = format_value(value_from_bigint(p), "+");
  ASSERT_TRUE(r.ok());
  // The plus sign adds one character to the 4300 digits and does not count towards the limit.
  EXPECT_EQ(r.value().str().size(), 4301u);
}

// Where the engine deliberately gives its own text rather than CPython's.
TEST(FormatValue, EngineChoices) {
  // Padding comes after grouping: 1234.5 becomes "1,234.50", and four plain zeros bring it to
  // width 12. Width counts code points and not bytes, so a two-byte fill character around "7" at
  // width 5 appears four times. A complex number pads its parts separately, with the joining sign
  // placed before the padding of the second part.
  run_format_cases({
      {"E keeps a lower-case e", F(1.5), "E", "1.500000e+00"},
      {"F keeps lower-case inf", F(kInf), "F", "inf"},
      {"G keeps lower-case", F(1e20), "G", "1e+20"},
      {"no type with precision is %g", F(1.0), ".3", "1"},
      {"comma alone on a float: 12 digits", F(1.0 / 3.0), ",", "0.333333333333"},
      {"plus alone: 12 digits", F(0.1 + 0.2), "+", "+0.3"},
      {"n on a float is repr", F(1.5), "n", "1.5"},
      {"hash has no effect", F(1.0), "#.3g", "1"},
      {"zero fill is not grouped (float)", F(1234.5), "012,.2f", "00001,234.50"},
      {"zero fill is not grouped (int)", I(1234), "08,", "0001,234"},
      {"sign ignored with c", I(65), "+c", "A"},
      {"surrogate is no character", I(0xD800), "c", Val("%c arg not in range(0x110000)")},
      {"n groups with a comma", I(1234567), ",n", "1,234,567"},
      {"plus spec on a complex", C(1, 2), "+.1f", "+1.0+2.0j"},
      {"plus spec on a complex, negative imaginary", C(1, -2), "+.1f", "+1.0-2.0j"},
      {"complex parts padded one by one", C(1, 2), ">5.1f", "  1.0+  2.0j"},
      {"fraction under a non-.Nf spec", Fr("1", "2"), ".2%", "50.00%"},
      {"fraction .+2f", Fr("1", "3"), ".+2f", "0.33"},
      {"fraction .+f goes to the float path", Fr("1", "3"), ".+f", "0.333333"},
      {"fraction three-digit precision", Fr("1", "3"), ".100f", "0." + std::string(100, '3')},
      {"fill with a multi-byte code point", I(7), "\xC3\xA9^5", "\xC3\xA9\xC3\xA9" "7\xC3\xA9\xC3\xA9"},
      {"c with a two-byte character", I(0xE9), "*>3c", "**\xC3\xA9"},
      {"invalid UTF-8 spec does not parse", I(5), "\xFF", "5"},
  });
  BigInt huge;
  // 10^400 is a valid fraction but has no double. The "e" type takes the float path, so the result
  // is an overflow error and not "inf".
  mpz_ui_pow_ui(huge.get_mpz_t(), 10, 400);
  Rational big(huge);
  EXPECT_TRUE(text_matches(format_value(value_from_ratio(big), "e"), PyError::overflow()));
}

// Precisions and ndigits past 65535 fail cleanly instead of building a huge
// text; a huge 'g' precision gives the same text as 65536.
TEST(FormatValue, PrecisionLimits) {
  const std::string big_prec = "99999999999999999999";  // past 2^64
  // With f, e and % the text grows with the precision, so anything past 65535 is refused. With g
  // trailing zeros are dropped and 1.5 stays "1.5", so a huge precision is harmless even when it
  // does not fit in 64 bits. Infinity has no digits to write and escapes the limit. A width past
  // 1048576 makes the whole spec unparsable, which gives the plain text.
  run_format_cases({
      {"f at the limit", F(0.5), ".3f", "0.500"},
      {"f past the limit", F(1.5), ".65536f", Uns(kPrecisionTooLarge)},
      {"e past the limit", F(1.5), ".65536e", Uns(kPrecisionTooLarge)},
      {"percent past the limit", F(1.5), ".65536%", Uns(kPrecisionTooLarge)},
      {"padded past the limit", F(1.5), ">10.65536f", Uns(kPrecisionTooLarge)},
      {"f past 64 bits", F(1.5), "." + big_prec + "f", Uns(kPrecisionTooLarge)},
      {"non-finite needs no digits", F(kInf), ".65536f", "inf"},
      {"int to float past the limit", I(5), ".70000f", Uns(kPrecisionTooLarge)},
      {"complex past the limit", C(1, 2), ".70000e", Uns(kPrecisionTooLarge)},
      {"fraction exact path past the limit", Fr("1", "3"), ".65536f", Uns(kPrecisionTooLarge)},
      {"fraction float path past the limit", Fr("1", "3"), ".99999999999999999f",
       Uns(kPrecisionTooLarge)},
      {"g huge", F(1.5), ".70000g", "1.5"},
      {"g past 32 bits", F(1.5), ".4294967297g", "1.5"},
      {"g past 64 bits", F(1.5), "." + big_prec + "g", "1.5"},
      {"no type huge", F(0.1), ".4294967297", "0.1000000000000000055511151231257827021181583404541015625"},
      {"padded g huge", F(1.5), ">6.4294967297g", "   1.5"},
      {"width past the limit does not parse", F(1.5), "1048577", "1.5"},
  });
  PyResult<PyValue> wide = format_value(F(0.5), ".65535f");
  ASSERT_TRUE(wide.ok());
  // At the limit the text is "0." followed by 65535 digits, 65537 characters in all.
  EXPECT_EQ(wide.value().str().size(), 65537u);
  PyResult<PyValue> widest = format_value(F(0.5), "1048576");
  ASSERT_TRUE(widest.ok());
  // The largest width that parses is also honoured in full.
  EXPECT_EQ(widest.value().str().size(), 1048576u);
}

// The integer fast path of ".Nf" (N <= 9) against std::to_chars, which
// gives the exact text for every double: random bit patterns, values of
// moderate size, exact ties and the edges of the fast range.
TEST(FormatValue, FixedFastPathMatchesToChars) {
  // A fixed seed makes the random values repeat from run to run, so a reported failure can be
  // reproduced.
  std::mt19937_64 rng(20261214);
  // The hand-picked values put ties such as 0.125 and 2.5 beside magnitudes around 2^63 and 2^64,
  // where scaled integer arithmetic runs out of room.
  std::vector<double> xs = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.0625, 5e-324, 1e-10,
                            9.999999999e9, 1e10, 1e18, 9.2e18, 1e19, 1.8446744073709552e19,
                            4503599627370496.5, 9007199254740993.0, 1e300};
  for (int i = 0; i < 20000; ++i) {
    // Random bits cover the whole range of exponents and sometimes form an infinity or NaN, which
    // the loop below skips.
    xs.push_back(std::bit_cast<double>(rng()));
    // Shifting by 11 leaves 53 bits, which a double holds exactly. Scaling by up to 2^-119 then
    // spreads the values from large integers down to tiny fractions.
    const double mag = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 120));
    xs.push_back((rng() & 1) ? -mag : mag);
    // Whole numbers from -1000000 to 1000000 over powers of two up to 2^13 are exact in binary, so
    // many are true ties: 1/8 = 0.125 lies halfway at two places. The cast to a signed type comes
    // before the subtraction, which would otherwise wrap around.
    xs.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) /
                 static_cast<double>(uint64_t{1} << (rng() % 14)));
  }
  size_t bad = 0;
  for (double x : xs) {
    if (!std::isfinite(x)) continue;
    for (int p = 0; p <= 9; ++p) {
      // The longest text is a sign, 309 integer digits, a point and 9 places, 320 characters, so
      // 400 is enough.
      char buf[400];
      const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, p);
      const std::string want(buf, res.ptr);
      const std::string spec = "." + std::to_string(p) + "f";
      PyResult<PyValue> got = format_value(F(x), spec);
      // The counter goes up only on a mismatch. The first ten are printed, and the rest still
      // count for the check at the end.
      if (!(got.ok() && got.value().str() == want) && ++bad <= 10)
        ADD_FAILURE() << repr_float(x) << " " << spec << ": got " << describe(got) << ", want " << want;
      // The same number goes through format_fixed directly, so a mismatch here points at the
      // digits and not at the spec parsing. Both checks share one counter.
      PyResult<std::string> fixed = format_fixed(x, static_cast<uint64_t>(p), false);
      if (!(fixed.ok() && fixed.value() == want) && ++bad <= 10)
        ADD_FAILURE() << "format_fixed " << repr_float(x) << " " << p << ": want " << want;
    }
  }
  EXPECT_EQ(bad, 0u);
}

// ---- parse_format_spec ----

TEST(ParseFormatSpec, Fields) {
  struct Case {
    const char* spec;
    std::optional<FormatSpec> want;
  };
  // Starts from a default FormatSpec and applies the given edits, so a case names just the fields
  // its spec sets, and the others are checked to have kept their defaults.
  auto S = [](auto&& f) {
    FormatSpec s;
    f(s);
    return std::optional<FormatSpec>(s);
  };
  // A leading zero before the width sets the zero flag and, with no alignment given, also fill '0'
  // and alignment '='. In "x>08" the written fill and alignment win and the flag is still set. A
  // character counts as fill when an alignment sign follows it, so "<<" fills with '<'. A type
  // code is one code point, however many bytes it takes, which is why a lone euro sign parses and
  // "ff" does not.
  const std::vector<Case> cases = {
      {"", S([](FormatSpec&) {})},
      {"*<10", S([](FormatSpec& s) { s.fill = U'*'; s.align = U'<'; s.width = 10; })},
      {"<", S([](FormatSpec& s) { s.align = U'<'; })},
      {"<<", S([](FormatSpec& s) { s.fill = U'<'; s.align = U'<'; })},
      {"+#010,.3f", S([](FormatSpec& s) {
         s.sign = U'+'; s.alternate = true; s.zero = true; s.fill = U'0'; s.align = U'=';
         s.width = 10; s.grouping = U','; s.precision = 3; s.type_code = "f";
       })},
      {"x>08", S([](FormatSpec& s) { s.fill = U'x'; s.align = U'>'; s.zero = true; s.width = 8; })},
      {" z_", S([](FormatSpec& s) { s.sign = U' '; s.grouping = U'_'; })},
      {"1048576", S([](FormatSpec& s) { s.width = 1048576; })},
      {"\xE2\x82\xAC^3", S([](FormatSpec& s) { s.fill = U'\u20AC'; s.align = U'^'; s.width = 3; })},
      {"\xE2\x82\xAC", S([](FormatSpec& s) { s.type_code = "\xE2\x82\xAC"; })},
      {"1048577", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {".f", std::nullopt},
      {".", std::nullopt},
      {".99999999999999999999", std::nullopt},
      {"ff", std::nullopt},
      {"abc", std::nullopt},
      {"\xC3", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_format_spec(c.spec);
    // Must stop the test on a difference, because the code below dereferences both sides.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << repr_str(c.spec);
    // Both sides are empty here, so the refusal was the expected result.
    if (!got) continue;
    const FormatSpec& g = *got;
    const FormatSpec& w = *c.want;
    // Fields are compared one at a time so that a failure names the one that differs. A new field
    // in FormatSpec needs its own line here, or its value goes untested.
    EXPECT_EQ(g.precision, w.precision) << repr_str(c.spec);
    EXPECT_EQ(g.type_code, w.type_code) << repr_str(c.spec);
    EXPECT_EQ(g.width, w.width) << repr_str(c.spec);
    EXPECT_EQ(g.fill, w.fill) << repr_str(c.spec);
    EXPECT_EQ(g.sign, w.sign) << repr_str(c.spec);
    EXPECT_EQ(g.align, w.align) << repr_str(c.spec);
    EXPECT_EQ(g.grouping, w.grouping) << repr_str(c.spec);
    EXPECT_EQ(g.alternate, w.alternate) << repr_str(c.spec);
    EXPECT_EQ(g.zero, w.zero) << repr_str(c.spec);
  }
}

TEST(FormatHelpers, GroupPadRound) {
  // Commas go into the integer part alone. The sign, the fraction and the exponent pass through
  // unchanged, and a text without leading digits such as "nan" comes back as it is.
  EXPECT_EQ(group_digits("-1234567.891e+05"), "-1,234,567.891e+05");
  EXPECT_EQ(group_digits("123"), "123");
  EXPECT_EQ(group_digits("nan"), "nan");
  EXPECT_EQ(repeat_char(3, U'\u20AC'), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  // Both minus signs are left out of the count, which gives 2 for four characters.
  EXPECT_EQ(len_without_minus("--12"), 2u);
  EXPECT_EQ(bigint_to_text(BigInt("-120")), "-120");
  // Local to this test. The py_round table further down uses a different struct of the same name.
  struct RoundCase {
    const char* n;
    const char* d;
    const char* want;
  };
  // Halves go to the even neighbour on both sides of zero: 5/2 gives 2, 7/2 gives 4 and -5/2 gives
  // -2. Other fractions go to the nearest integer, so -2/3 gives -1.
  for (const RoundCase& c : std::vector<RoundCase>{{"5", "2", "2"}, {"7", "2", "4"}, {"-5", "2", "-2"},
                                                    {"-7", "2", "-4"}, {"1", "3", "0"}, {"-2", "3", "-1"},
                                                    {"9", "1", "9"}}) {
    Rational r{BigInt(c.n), BigInt(c.d)};
    r.canonicalize();
    EXPECT_EQ(round_half_even(r), BigInt(c.want)) << c.n << "/" << c.d;
  }
}

// ---- py_round ----

struct RoundCase {
  const char* name;
  PyValue x;
  // False stands for a call without ndigits, which is not the same as ndigits 0: the fraction 5/2
  // rounds to the integer 2 without it and to the fraction 2/1 with 0.
  bool has_ndigits;
  int64_t ndigits;
  std::variant<PyValue, PyError> want;
};

// Compares strictly by kind first, so the integer 1 and the float 1.0 differ.
bool same_value(const PyValue& a, const PyValue& b) {
  if (a.kind() != b.kind()) return false;
  // Comparing bits keeps 0.0 and -0.0 apart, which == would not. NaN is never equal to itself
  // under ==, so two NaNs are matched separately whatever their bits.
  if (a.is(PyKind::Float)) return std::bit_cast<uint64_t>(a.as_float()) == std::bit_cast<uint64_t>(b.as_float()) ||
                                  (std::isnan(a.as_float()) && std::isnan(b.as_float()));
  // The kinds are already equal here, so equal printed text is enough.
  return repr_value(a) == repr_value(b);
}

TEST(PyRound, Table) {
  // The negative of this value does not fit in int64_t, so the rows that use it catch code that
  // flips the sign of ndigits before checking its range.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Rounding works on the exact stored value: 2.675 is held slightly below that number and gives
  // 2.67. The smallest subnormal is about 4.94e-324, less than half of 1e-323, so 323 digits round
  // it to zero while 324 keep it. Rounding the largest double to a multiple of 1e308 would give
  // 2e308, which is an overflow. Negative ndigits round to tens and up, so 25 becomes 20 and 35
  // becomes 40.
  const std::vector<RoundCase> cases = {
      {"2.5", F(2.5), false, 0, I(2)},
      {"3.5", F(3.5), false, 0, I(4)},
      {"-2.5", F(-2.5), false, 0, I(-2)},
      {"2.675 to 2", F(2.675), true, 2, F(2.67)},
      {"1234.5 to -2", F(1234.5), true, -2, F(1200.0)},
      {"Int ignores ndigits", I(1234), true, -2, I(1234)},
      {"BigInt ignores ndigits", Big("123456789012345678901"), true, -5, Big("123456789012345678901")},
      {"Fraction 5/2", Fr("5", "2"), false, 0, I(2)},
      {"Fraction 7/2", Fr("7", "2"), false, 0, I(4)},
      {"Fraction to 10001", Fr("1", "3"), true, 10001, Uns("round to beyond 10000 digits")},
      {"Fraction to -10001", Fr("1", "3"), true, -10001, Uns("round to beyond 10000 digits")},
      {"Fraction to INT64_MIN", Fr("1", "3"), true, kMin, Uns("round to beyond 10000 digits")},
      {"Fraction to 2", Fr("1", "3"), true, 2, Fr("33", "100")},
      {"Fraction whole stays Fraction", Fr("5", "2"), true, 0, Fr("2", "1")},
      {"Fraction to -1", Fr("25", "1"), true, -1, Fr("20", "1")},
      {"Fraction to -1 odd", Fr("35", "1"), true, -1, Fr("40", "1")},
      {"NaN without ndigits", F(kNaN), false, 0, Val("cannot convert float NaN to integer")},
      {"inf without ndigits", F(kInf), false, 0, PyError::overflow()},
      {"NaN with 2", F(kNaN), true, 2, F(kNaN)},
      {"inf with -3", F(-kInf), true, -3, F(-kInf)},
      {"5.0 to -400", F(5.0), true, -400, F(0.0)},
      {"-5.0 to -400", F(-5.0), true, -400, F(-0.0)},
      {"Bool is read as a float", B(true), true, 2, F(1.0)},
      {"Bool without ndigits", B(true), false, 0, I(1)},
      {"Str", value_from_str("1"), false, 0, PyError::type("a number is required")},
      {"big float to BigInt", F(1e20), false, 0, Big("100000000000000000000")},
      {"negative zero to 1", F(-0.04), true, 1, F(-0.0)},
      // Limits of ndigits.
      {"ndigits 65535", F(1.5), true, 65535, F(1.5)},
      {"ndigits 1074 keeps x", F(5e-324), true, 1074, F(5e-324)},
      {"ndigits 323 rounds the smallest subnormal away", F(5e-324), true, 323, F(0.0)},
      {"ndigits 324 keeps it", F(5e-324), true, 324, F(5e-324)},
      {"ndigits 65536", F(1.5), true, 65536, Uns(kRoundTooFar)},
      {"ndigits INT64_MAX", F(1.5), true, kMax, Uns(kRoundTooFar)},
      {"ndigits INT64_MIN", F(1.5), true, kMin, F(0.0)},
      {"ndigits INT64_MIN negative", F(-1.5), true, kMin, F(-0.0)},
      {"non-finite past the limit", F(kNaN), true, 100000, F(kNaN)},
      {"rounding past the float range", F(1.7976931348623157e308), true, -308, PyError::overflow()},
      {"rounding near the top stays finite", F(1.7976931348623157e308), true, -20, F(1.7976931348623157e308)},
      {"negative near the top", F(-1.7976931348623157e308), true, -292, F(-1.7976931348623157e308)},
  };
  for (const auto& c : cases) {
    PyResult<PyValue> got = py_round(c.x, c.has_ndigits, c.ndigits);
    // The type stored in want chooses between the success check and the error check.
    if (const auto* v = std::get_if<PyValue>(&c.want)) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().diagnostic();
      EXPECT_TRUE(same_value(got.value(), *v)) << c.name << ": got " << repr_value(got.value());
    } else {
      // The asserts in both branches end the test, because the line after them reads a value or an
      // error that would not be there.
      ASSERT_FALSE(got.ok()) << c.name << ": got " << repr_value(got.value());
      EXPECT_EQ(got.error(), std::get<PyError>(c.want)) << c.name;
    }
  }
}

// ---- CPython fixture ----

std::vector<std::string> fixture_lines(const char* name) {
  // QV_FIXTURE_DIR has to be defined by the build. A file that cannot be opened gives an empty
  // list and no error here, so callers must check the number of lines.
  std::ifstream in(std::string(QV_FIXTURE_DIR) + "/format/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> split_tabs(const std::string& s) {
  // Starting with one empty field and adding another at each tab keeps empty fields in place. A
  // line with an empty spec between two tabs therefore still has three fields.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Reads a double from its bit pattern in hex, so 3ff8000000000000 gives 1.5. This carries the sign
// of zero and NaN exactly, with no decimal conversion in between.
double from_hex_bits(const std::string& h) { return std::bit_cast<double>(std::stoull(h, nullptr, 16)); }

// Decodes the last column of a fixture line. A leading '!' word marks an expected error, and the
// text after the seven characters of "!Value:" is the exact message. Anything else is the expected
// text itself.
TextOr expected_text(const std::string& field) {
  if (field == "!Overflow") return PyError::overflow();
  if (field.rfind("!Value:", 0) == 0) return PyError::value(field.substr(7));
  return field;
}

// Runs every line of a fixture through format_value; reports the first few
// disagreements and counts them all.
void check_format_fixture(const char* file, size_t min_lines, PyValue (*parse)(const std::string&)) {
  const auto lines = fixture_lines(file);
  // Guards against a missing or shortened fixture, which would otherwise pass with nothing
  // compared.
  ASSERT_GE(lines.size(), min_lines) << file;
  size_t bad = 0;
  for (const auto& line : lines) {
    const auto f = split_tabs(line);
    // A malformed line ends this helper at once, since the fields are read by index below.
    ASSERT_EQ(f.size(), 3u) << line;
    const PyValue v = parse(f[0]);
    auto ok = text_matches(format_value(v, f[1]), expected_text(f[2]));
    // Prints at most ten disagreements and goes on counting, so a broad failure stays readable.
    if (!ok && ++bad <= 10) ADD_FAILURE() << file << ": " << f[0] << " spec " << repr_str(f[1]) << ": " << ok.message();
  }
  EXPECT_EQ(bad, 0u) << file;
}

TEST(FormatOracle, Floats) {
  // The parser is a plain function pointer, so the lambda must not capture anything.
  check_format_fixture("float_format.txt", 6000, [](const std::string& s) { return F(from_hex_bits(s)); });
}

TEST(FormatOracle, Complex) {
  check_format_fixture("complex_format.txt", 200, [](const std::string& s) {
    // The real part is the first 16 hex digits. Position 16 holds a separator, and the imaginary
    // part starts at 17.
    return C(from_hex_bits(s.substr(0, 16)), from_hex_bits(s.substr(17)));
  });
}

TEST(FormatOracle, Integers) {
  // Integers are read with arbitrary precision, so a line may hold a number far beyond 64 bits.
  check_format_fixture("int_format.txt", 3000, [](const std::string& s) { return value_from_bigint(BigInt(s)); });
}

// Has its own loop because a rounding result can be a float or an integer, and the third field
// says which.
TEST(RoundOracle, Floats) {
  const auto lines = fixture_lines("round.txt");
  ASSERT_GE(lines.size(), 7000u);
  size_t bad = 0;
  for (const auto& line : lines) {
    const auto f = split_tabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    const double x = from_hex_bits(f[0]);
    // A "-" in the second field means the call had no ndigits. The number is then not parsed, and
    // 0 is passed as a placeholder.
    const bool has = f[1] != "-";
    const int64_t nd = has ? std::stoll(f[1]) : 0;
    PyResult<PyValue> got = py_round(F(x), has, nd);
    bool match;
    const std::string& w = f[2];
    if (w == "!Overflow") {
      // Errors are matched by kind alone here, because these lines carry no message.
      match = !got.ok() && got.error().kind == PyErrorKind::Overflow;
    } else if (w == "!Value") {
      match = !got.ok() && got.error().kind == PyErrorKind::Value;
    } else if (w.rfind("f:", 0) == 0) {
      // Floats are compared by their bits, so a result of 0.0 does not pass for -0.0.
      match = got.ok() && got.value().is(PyKind::Float) &&
              std::bit_cast<uint64_t>(got.value().as_float()) == std::stoull(w.substr(2), nullptr, 16);
    } else {
      // The remaining form is an integer after a two-character prefix. Both integer kinds are
      // accepted, and the decimal text has to agree.
      match = got.ok() && (got.value().is(PyKind::Int) || got.value().is(PyKind::BigInt)) &&
              repr_value(got.value()) == w.substr(2);
    }
    if (!match && ++bad <= 10)
      ADD_FAILURE() << "round(" << repr_float(x) << ", " << f[1] << "): got " << describe(got) << ", want " << w;
  }
  // The total covers mismatches beyond the ten that were printed.
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace format_test
}  // namespace qv
