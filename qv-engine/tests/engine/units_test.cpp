#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/engine/units.h"
#include "qv_engine/num/kernels.h"

namespace qv {
namespace {

// Dimension from integer exponents kg, m, s, A, K, mol, cd, rad.
Dim D(std::array<int, 8> e) {
  Dim d;
  for (size_t i = 0; i < 8; ++i) d.exp[i] = Ratio{e[i], 1};
  return d;
}

struct Good {
  const char* text;
  Dim dim;
  double scale;
  double offset;
};

TEST(Units, ReadsUnits) {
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
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message;
    EXPECT_EQ(r.unit->dim, c.dim) << c.text;
    EXPECT_EQ(r.unit->scale, c.scale) << c.text;
    EXPECT_EQ(r.unit->offset, c.offset) << c.text;
  }
}

TEST(Units, RationalExponents) {
  for (const char* t : {"m^(1/2)", "m^0.5", "m^(2/4)", "m^( 1 / 2 )"}) {
    UnitReading r = read_unit(t);
    ASSERT_TRUE(r.ok()) << t << ": " << r.message;
    EXPECT_EQ(r.unit->dim.exp[1], (Ratio{1, 2})) << t;
    EXPECT_EQ(r.unit->scale, 1.0) << t;
  }
  UnitReading r = read_unit("s^( - 1 )");
  EXPECT_FALSE(r.ok());  // the minus must follow the parenthesis and spaces directly
  r = read_unit("s^(  -1 )");
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.unit->dim.exp[2], (Ratio{-1, 1}));
}

TEST(Units, Failures) {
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
    EXPECT_EQ(r.message, message) << text;
  }
  // The length limit counts characters after normalisation.
  std::string long_text(61, 'm');
  EXPECT_EQ(read_unit(long_text).message, "empty or oversized unit");
  std::string sixty = std::string(29, 'm') + "/" + std::string(30, 's');
  EXPECT_EQ(read_unit(sixty).message, "unknown unit: " + std::string(29, 'm'));
}

TEST(Units, RpmDiffersFromHertzButNotFromRadPerSecond) {
  EXPECT_EQ(read_unit("rpm").unit->dim, read_unit("rad/s").unit->dim);
  EXPECT_NE(read_unit("rpm").unit->dim, read_unit("Hz").unit->dim);
}

TEST(Units, ReadRatio) {
  const std::pair<const char*, std::optional<Ratio>> cases[] = {
      {"0.5", Ratio{1, 2}}, {"-1.25", Ratio{-5, 4}}, {".5", Ratio{1, 2}},   {"2.", Ratio{2, 1}},
      {"-3/6", Ratio{-1, 2}}, {"4/-8", Ratio{-1, 2}}, {" 7 ", Ratio{7, 1}}, {"1e3", std::nullopt},
      {"x", std::nullopt},   {"1/0", std::nullopt},   {"", std::nullopt},    {"1/2/3", std::nullopt},
      {"0.1234567890123456789", std::nullopt},        {"-0", Ratio{0, 1}},
      {"-9223372036854775808", Ratio{INT64_MIN, 1}},  {"9223372036854775808", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(read_ratio(text), want) << text;
}

}  // namespace
}  // namespace qv
