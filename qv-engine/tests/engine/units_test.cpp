/*
 * Checks that read_unit turns unit text into a dimension, a scale and an offset to SI, and that
 * read_ratio turns number text into an exact fraction. The tests are mostly tables: each row gives
 * a text and the reading or the error message it must produce, and a loop runs the reader over the
 * rows. Expected dimensions are built by one helper from eight whole exponents, so the order of
 * those slots is shared by the tables here. A reading's value is looked at after ok() holds in the
 * table loops, since a refused text carries a message instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/engine/units/units.h"
#include "qv_engine/num/kernels.h"

namespace qv {
namespace units_test {
namespace {

// Dimension from integer exponents kg, m, s, A, K, mol, cd, rad.
Dim D(std::array<int, 8> e) {
  Dim d;
  // Each whole exponent becomes a fraction over 1, because dimensions hold ratios. For example, -2
  // in the third slot becomes Ratio{-2, 1}, that is, per second squared. A fractional exponent
  // can't be written this way, so the test for those looks at dim.exp directly.
  for (size_t i = 0; i < 8; ++i) d.exp[i] = Ratio{e[i], 1};
  return d;
}

// One row of the accepted-text tables. The scale is the factor to SI and the offset is the shift
// that goes with it: degC has scale 1 and offset 273.15, so 25 degrees is 298.15 K. Units without
// a shift have offset 0.
struct Good {
  const char* text;
  Dim dim;
  double scale;
  double offset;
};

TEST(Units, ReadsUnits) {
  // Products and quotients associate from the left, so J/mol*K is (J/mol)*K with kelvin exponent
  // +1, while J/(mol*K) gives -1. A prefix binds tighter than a power: km^2 is (1000 m)^2 and has
  // the same scale as (km)^2. Several spellings must agree, such as the micro sign, the Greek mu
  // and a plain u, or ^ and **.
  const Good cases[] = {
      {"kHz", D({0, 0, -1, 0, 0, 0, 0, 0}), 1000, 0},
      {"MHz", D({0, 0, -1, 0, 0, 0, 0, 0}), 1e6, 0},
      {"GHz", D({0, 0, -1, 0, 0, 0, 0, 0}), 1e9, 0},
      {"m/s^2", D({0, 1, -2, 0, 0, 0, 0, 0}), 1, 0},
      {"km^2", D({0, 2, 0, 0, 0, 0, 0, 0}), fm_pow(1000, 2), 0},
      {"(km)^2", D({0, 2, 0, 0, 0, 0, 0, 0}), fm_pow(1000, 2), 0},
      {"m\u00B2", D({0, 2, 0, 0, 0, 0, 0, 0}), 1, 0},
      {"s^\u22121", D({0, 0, -1, 0, 0, 0, 0, 0}), 1, 0},
      {"N**2", D({2, 2, -4, 0, 0, 0, 0, 0}), 1, 0},
      {"N*m", D({1, 2, -2, 0, 0, 0, 0, 0}), 1, 0},
      {"N\u00B7m", D({1, 2, -2, 0, 0, 0, 0, 0}), 1, 0},
      {"Nm", D({1, 2, -2, 0, 0, 0, 0, 0}), 1, 0},
      {"1/s", D({0, 0, -1, 0, 0, 0, 0, 0}), 1, 0},
      {"1", Dim{}, 1, 0},
      {"\u00B0C", D({0, 0, 0, 0, 1, 0, 0, 0}), 1, 273.15},
      {"degC", D({0, 0, 0, 0, 1, 0, 0, 0}), 1, 273.15},
      {"K", D({0, 0, 0, 0, 1, 0, 0, 0}), 1, 0},
      {"%", Dim{}, 0.01, 0},
      {"rpm", D({0, 0, -1, 0, 0, 0, 0, 1}), 0.10471975511965977, 0},
      {"\u00B5s", D({0, 0, 1, 0, 0, 0, 0, 0}), 1e-6, 0},
      {"\u03BCs", D({0, 0, 1, 0, 0, 0, 0, 0}), 1e-6, 0},
      {"us", D({0, 0, 1, 0, 0, 0, 0, 0}), 1e-6, 0},
      {"min", D({0, 0, 1, 0, 0, 0, 0, 0}), 60, 0},
      {"mi", D({0, 1, 0, 0, 0, 0, 0, 0}), 1609.344, 0},
      {"mm", D({0, 1, 0, 0, 0, 0, 0, 0}), 1e-3, 0},
      {"mg", D({1, 0, 0, 0, 0, 0, 0, 0}), 1e-3 * 0.001, 0},
      {"kcal", D({1, 2, -2, 0, 0, 0, 0, 0}), 1e3 * 4.184, 0},
      {"J/mol*K", D({1, 2, -2, 0, 1, -1, 0, 0}), 1, 0},
      {"J/(mol*K)", D({1, 2, -2, 0, -1, -1, 0, 0}), 1, 0},
      {"C^2/(N*m^2)", D({-1, -3, 4, 2, 0, 0, 0, 0}), 1, 0},
      {"1/K", D({0, 0, 0, 0, -1, 0, 0, 0}), 1, 0},
      {"m/s/s", D({0, 1, -2, 0, 0, 0, 0, 0}), 1, 0},
  };
  for (const auto& c : cases) {
    UnitReading r = read_unit(c.text);
    // ASSERT ends the test at the first refused text, because the lines below need a value; a
    // mismatch in those is only recorded and the loop goes on.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r.value().dim, c.dim) << c.text;
    // This comparison is exact, not within a tolerance. That is why some expected scales are
    // written as products, such as 1e-3 * 0.001 for mg: a rounded literal could differ from the
    // computed product in its last bit.
    EXPECT_EQ(r.value().scale, c.scale) << c.text;
    EXPECT_EQ(r.value().offset, c.offset) << c.text;
  }
}

// Products, quotients and powers of prefixed units, with the scales they
// must have: a quotient divides by its denominator's scale, a power raises a
// prefixed scale as a whole, and a fractional power takes its root.
TEST(Units, CompoundScales) {
  const double pi = 3.141592653589793;
  // Worked scales: mW/cm^2 is 1e-3 / (0.01^2) = 1e-3 / 1e-4 = 10, and ms^-2 is 0.001^-2 = 1e6. The
  // root in (cm^3)^(1/3) takes 1e-6 back to 0.01 and the dimension from 3 back to 1.
  const Good cases[] = {
      {"km/h", D({0, 1, -1, 0, 0, 0, 0, 0}), 1000.0 / 3600.0, 0},
      {"mi/h", D({0, 1, -1, 0, 0, 0, 0, 0}), 0.44704, 0},
      {"km/h/s", D({0, 1, -2, 0, 0, 0, 0, 0}), 1000.0 / 3600.0, 0},
      {"mm/s^2", D({0, 1, -2, 0, 0, 0, 0, 0}), 1e-3, 0},
      {"mW/Hz", D({1, 2, -2, 0, 0, 0, 0, 0}), 1e-3, 0},
      {"(km^2)^(1/2)", D({0, 1, 0, 0, 0, 0, 0, 0}), 1000, 0},
      {"(cm^3)^(1/3)", D({0, 1, 0, 0, 0, 0, 0, 0}), 0.01, 0},
      {"(kHz^4)^(1/2)", D({0, 0, -2, 0, 0, 0, 0, 0}), 1e6, 0},
      {"uW", D({1, 2, -3, 0, 0, 0, 0, 0}), 1e-6, 0},
      {"uW^2", D({2, 4, -6, 0, 0, 0, 0, 0}), 1e-12, 0},
      {"cm^2", D({0, 2, 0, 0, 0, 0, 0, 0}), 1e-4, 0},
      {"cm^3", D({0, 3, 0, 0, 0, 0, 0, 0}), 1e-6, 0},
      {"GHz^-1", D({0, 0, 1, 0, 0, 0, 0, 0}), 1e-9, 0},
      {"ms^-2", D({0, 0, -2, 0, 0, 0, 0, 0}), 1e6, 0},
      {"1/ms", D({0, 0, -1, 0, 0, 0, 0, 0}), 1000, 0},
      {"g/cm^3", D({1, -3, 0, 0, 0, 0, 0, 0}), 1000, 0},
      {"L/min", D({0, 3, -1, 0, 0, 0, 0, 0}), 1e-3 / 60, 0},
      {"kJ/(kg*K)", D({0, 2, -2, 0, -1, 0, 0, 0}), 1000, 0},
      {"mW/cm^2", D({1, 0, -3, 0, 0, 0, 0, 0}), 10, 0},
      {"uW/cm^2", D({1, 0, -3, 0, 0, 0, 0, 0}), 0.01, 0},
      {"kohm*cm", D({1, 3, -3, -2, 0, 0, 0, 0}), 10, 0},
      {"deg/s", D({0, 0, -1, 0, 0, 0, 0, 1}), pi / 180, 0},
      {"g*cm/s", D({1, 1, -1, 0, 0, 0, 0, 0}), 1e-5, 0},
      {"kN/mm", D({1, 0, -2, 0, 0, 0, 0, 0}), 1e6, 0},
      {"kWh", D({1, 2, -2, 0, 0, 0, 0, 0}), 3.6e6, 0},
      {"uT*m/A", D({1, 1, -2, -2, 0, 0, 0, 0}), 1e-6, 0},
      {"eV*s", D({1, 2, -1, 0, 0, 0, 0, 0}), 1.602176634e-19, 0},
  };
  for (const auto& c : cases) {
    UnitReading r = read_unit(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r.value().dim, c.dim) << c.text;
    // Compound scales pass through several roundings, so this allows a few units in the last
    // place, unlike the exact check on the simpler units.
    EXPECT_DOUBLE_EQ(r.value().scale, c.scale) << c.text;
    EXPECT_EQ(r.value().offset, 0.0) << c.text;
  }
  // 108 km/h is 30 m/s.
  EXPECT_DOUBLE_EQ(108 * read_unit("km/h").value().scale, 30.0);
}

TEST(Units, RationalExponents) {
  // The four spellings must give one exponent: 0.5 and 2/4 both have to equal 1/2. Spaces are
  // accepted inside the parentheses, although "m^ 2" is refused.
  for (const char* t : {"m^(1/2)", "m^0.5", "m^(2/4)", "m^( 1 / 2 )"}) {
    UnitReading r = read_unit(t);
    ASSERT_TRUE(r.ok()) << t << ": " << r.error();
    EXPECT_EQ(r.value().dim.exp[1], (Ratio{1, 2})) << t;
    EXPECT_EQ(r.value().scale, 1.0) << t;
  }
  UnitReading r = read_unit("s^( - 1 )");
  EXPECT_FALSE(r.ok());  // the minus must follow the parenthesis and spaces directly
  // Spaces before the minus and after the digit are fine; what the refused text has in addition is
  // a space between the minus and its digit.
  r = read_unit("s^(  -1 )");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().dim.exp[2], (Ratio{-1, 1}));
}

TEST(Units, Failures) {
  // Malformed text is reported as "not a unit" with the whole input, while a well-formed text with
  // an unfamiliar name reports just that name, so "k%" complains about "k". The bare number 1 is
  // the one number that reads as a unit, hence 10, 1.5 and 2/s fail. A parenthesised exponent
  // takes an integer or a fraction with an unsigned denominator, so m^(0.5) fails although m^0.5
  // reads.
  const std::pair<const char*, const char*> cases[] = {
      {"s\u207B\u00B9", "not a unit: s\u207B\u00B9"},
      {"m ** 2", "not a unit: m ** 2"},
      {"N m", "not a unit: N m"},
      {"2/s", "not a unit: 2/s"},
      {"\u00B0C/s", "an offset unit cannot be combined with another unit"},
      {"\u00B0C^2", "an offset unit cannot be raised to a power"},
      {"(\u00B0C)^2", "an offset unit cannot be raised to a power"},
      {"\u00B0F", "unknown unit: \u00B0F"},
      {"dB", "unknown unit: dB"},
      {"k%", "unknown unit: k"},
      {"kmin", "unknown unit: kmin"},
      {"Mt", "unknown unit: Mt"},
      {"m\u00B0C", "unknown unit: m\u00B0C"},
      {"mdeg", "unknown unit: mdeg"},
      {"", "empty or oversized unit"},
      {"   ", "empty or oversized unit"},
      {"(m", "unbalanced parenthesis"},
      {"m)", "not a unit: m)"},
      {")", "not a unit: )"},
      {"m/", "not a unit: m/"},
      {"m^(1/0)", "not a unit: m^(1/0)"},
      {"m^2^3", "not a unit: m^2^3"},
      {"m2", "not a unit: m2"},
      {"10", "not a unit: 10"},
      {"1s", "not a unit: 1s"},
      {"1.5", "not a unit: 1.5"},
      {"m^(0.5)", "not a unit: m^(0.5)"},
      {"m^(+2)", "not a unit: m^(+2)"},
      {"m^(1/-2)", "not a unit: m^(1/-2)"},
      {"m^()", "not a unit: m^()"},
      {"m^+2", "not a unit: m^+2"},
      {"m^ 2", "not a unit: m^ 2"},
      {"m^", "not a unit: m^"},
      {"m^2.", "not a unit: m^2."},
      {"m^99999999999999999999", "not a unit: m^99999999999999999999"},
      {"\xff", "not a unit: \xff"},
  };
  for (const auto& [text, message] : cases) {
    UnitReading r = read_unit(text);
    EXPECT_FALSE(r.ok()) << text;
    // The full message is compared, so rewording an error in the reader means changing these rows
    // too.
    EXPECT_EQ(r.error(), message) << text;
  }
  // The length limit counts characters after normalisation.
  std::string long_text(61, 'm');
  EXPECT_EQ(read_unit(long_text).error(), "empty or oversized unit");
  // 29 + 1 + 30 makes exactly 60 characters, which passes the length check and fails later on the
  // first name. Together with the 61 characters above, this pins the limit at 60.
  std::string sixty = std::string(29, 'm') + "/" + std::string(30, 's');
  EXPECT_EQ(read_unit(sixty).error(), "unknown unit: " + std::string(29, 'm'));
}

// Powers and products whose scale leaves the range of a double are refused
// rather than read as a unit of scale 0 or infinity; the largest powers
// that stay in range still read.
TEST(FuzzingUnits, ScaleOutOfRangeIsRefused) {
  // These leave the range at both ends: (ms)^159 would be 1e-477 and ms^-200 would be 1e600. In
  // GHz^20/fs^20 the two powers, 1e180 and 1e-300, each fit in a double, but their quotient 1e480
  // does not, so checking the powers alone would miss it.
  for (const char* text : {"(ms)^159", "mm^7741.777777", "ms^-200", "(km*km*km)^120", "GHz^20/fs^20"}) {
    UnitReading r = read_unit(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), "unit scale out of range: " + std::string(text)) << text;
  }
  // The scales here are about 1e-300, 1e300 and 1e300, close to the limits but still normal
  // doubles.
  for (const char* text : {"(ms)^100", "mm^-100", "km^100"}) {
    UnitReading r = read_unit(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_TRUE(std::isfinite(r.value().scale) && r.value().scale > 0.0) << text;
  }
}

// Angle has a slot of its own in the dimension, so rpm is rad/s with exponents -1 for second and 1
// for radian, while Hz has no radian part. Dropping that slot would let the two be mixed up.
TEST(Units, RpmDiffersFromHertzButNotFromRadPerSecond) {
  EXPECT_EQ(read_unit("rpm").value().dim, read_unit("rad/s").value().dim);
  EXPECT_NE(read_unit("rpm").value().dim, read_unit("Hz").value().dim);
}

TEST(Units, ReadRatio) {
  // Fractions come back reduced with the sign on top: -1.25 is -125/100, hence -5/4, and 4/-8 is
  // -1/2. Values must fit 64-bit integers: INT64_MIN reads, but one above INT64_MAX does not, and
  // the 19-decimal text would need a denominator of 10^19. This reader is looser than unit
  // exponents, which refuse "2." and a negative denominator.
  const std::pair<const char*, std::optional<Ratio>> cases[] = {
      {"0.5", Ratio{1, 2}}, {"-1.25", Ratio{-5, 4}}, {".5", Ratio{1, 2}},   {"2.", Ratio{2, 1}},
      {"-3/6", Ratio{-1, 2}}, {"4/-8", Ratio{-1, 2}}, {" 7 ", Ratio{7, 1}}, {"1e3", std::nullopt},
      {"x", std::nullopt},   {"1/0", std::nullopt},   {"", std::nullopt},    {"1/2/3", std::nullopt},
      {"0.1234567890123456789", std::nullopt},        {"-0", Ratio{0, 1}},
      {"-9223372036854775808", Ratio{INT64_MIN, 1}},  {"9223372036854775808", std::nullopt},
  };
  // An empty optional equals only another empty one, so this single comparison covers both
  // accepted and refused texts.
  for (const auto& [text, want] : cases) EXPECT_EQ(read_ratio(text), want) << text;
}

}  // namespace
}  // namespace units_test
}  // namespace qv

namespace qv {
namespace units_test {
namespace {

// Every row of the unit table, the parser's own names and every prefix.
TEST(Units, WholeTableParserNamesAndPrefixes) {
  struct Row {
    const char* name;
    std::array<int, 8> dim;
    double scale;
    double offset;
  };
  // Letter case matters: cal is 4.184 and Cal is 4184, and S, s, T and t are four different units.
  // Prefixed rows expect prefix times base scale, so keV is 1e3 * 1.602176634e-19. Some constants
  // can be checked by hand: mph is 1609.344 / 3600 = 0.44704, and yr is 365.25 * 86400 = 31557600.
  const Row rows[] = {
      {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01, 0},
      {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1, 0},
      {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1, 0},
      {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1, 0},
      {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1, 0},
      {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1, 0},
      {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1, 0},
      {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 0},
      {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001, 0},
      {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1, 0},
      {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, 0},
      {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1, 0},
      {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1, 0},
      {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1, 0},
      {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0},
      {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, 0},
      {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1, 0},
      {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000, 0},
      {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
      {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1, 0},
      {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, 0},
      {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1, 0},
      {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1, 0},
      {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1, 0},
      {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1, 0},
      {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19, 0},
      {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600, 0},
      {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1, 0},
      {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048, 0},
      {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344, 0},
      {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144, 0},
      {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702, 0},
      {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600, 0},
      {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1, 0},
      {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1, 0},
      {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1, 0},
      {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60, 0},
      {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400, 0},
      {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325, 0},
      {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000, 0},
      {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1, 0},
      {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704, 0},
      {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184, 0},
      {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184, 0},
      {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977, 0},
      {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1, 0},
      {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1, 0},
      {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, 0},
      {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415, 0},
      // Names only the parser knows.
      {"\u00B0", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295, 0},
      {"deg", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295, 0},
      {"rev", {0, 0, 0, 0, 0, 0, 0, 1}, 6.283185307179586, 0},
      {"\u00B0C", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 273.15},
      {"degC", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 273.15},
      // Every prefix, on a name that takes one.
      {"GW", {1, 2, -3, 0, 0, 0, 0, 0}, 1e9, 0},
      {"MPa", {1, -1, -2, 0, 0, 0, 0, 0}, 1e6, 0},
      {"kV", {1, 2, -3, -1, 0, 0, 0, 0}, 1e3, 0},
      {"cm", {0, 1, 0, 0, 0, 0, 0, 0}, 0.01, 0},
      {"mA", {0, 0, 0, 1, 0, 0, 0, 0}, 1e-3, 0},
      {"uF", {-1, -2, 4, 2, 0, 0, 0, 0}, 1e-6, 0},
      {"\u00B5H", {1, 2, -2, -2, 0, 0, 0, 0}, 1e-6, 0},
      {"\u03BCT", {1, 0, -2, -1, 0, 0, 0, 0}, 1e-6, 0},
      {"nF", {-1, -2, 4, 2, 0, 0, 0, 0}, 1e-9, 0},
      {"pF", {-1, -2, 4, 2, 0, 0, 0, 0}, 1e-12, 0},
      {"fs", {0, 0, 1, 0, 0, 0, 0, 0}, 1e-15, 0},
      {"keV", {1, 2, -2, 0, 0, 0, 0, 0}, 1e3 * 1.602176634e-19, 0},
      {"mL", {0, 3, 0, 0, 0, 0, 0, 0}, 1e-3 * 0.001, 0},
      {"k\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1e3, 0},
  };
  for (const Row& r : rows) {
    UnitReading u = read_unit(r.name);
    ASSERT_TRUE(u.ok()) << r.name << ": " << u.error();
    EXPECT_EQ(u.value().dim, D(r.dim)) << r.name;
    // Exact again, so a table constant or the order of a prefix multiplication can't change by
    // even one bit unnoticed.
    EXPECT_EQ(u.value().scale, r.scale) << r.name;
    EXPECT_EQ(u.value().offset, r.offset) << r.name;
  }
  // Names that take no prefix refuse one.
  for (const char* name : {"kh", "kt", "kmi", "kft", "khp", "kyr", "kday", "katm", "kmho", "kmmHg", "kCal", "krpm",
                           "kkg", "kcd", "k%", "kdeg", "krev", "kdegC"}) {
    // Permission to take a prefix belongs to the name, not the quantity: kcal and kWh read, yet
    // kCal and kh must not. A kilogram already carries its prefix, so kkg is refused as well.
    UnitReading u = read_unit(name);
    EXPECT_FALSE(u.ok()) << name;
  }
}

}  // namespace
}  // namespace units_test
}  // namespace qv
