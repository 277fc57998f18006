// The shortest-digit writer against std::to_chars, whose scientific text it
// replaces in repr_float and the JSON number writer: the same characters for
// every kind of double (random bit patterns over every exponent, the edges
// of each binade, powers of ten and their neighbours, short decimals,
// integers, subnormals, zeros and non-finite values).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "num/float_digits.h"

namespace shortest_digits_test {
namespace {

::testing::AssertionResult same_as_to_chars(double x) {
  char want[64], got[64];
  const char* want_end = std::to_chars(want, want + sizeof want, x, std::chars_format::scientific).ptr;
  const char* got_end = qv::shortest_scientific(got, x);
  const std::string w(static_cast<const char*>(want), want_end), g(static_cast<const char*>(got), got_end);
  if (w == g) return ::testing::AssertionSuccess();
  char hex[40];
  std::snprintf(hex, sizeof hex, "%a", x);
  return ::testing::AssertionFailure() << hex << ": " << g << " instead of " << w;
}

TEST(ValuesShortestDigits, EdgeCases) {
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          0.1,
                          1e-5,
                          1e-4,
                          1e15,
                          1e16,
                          9999999999999998.0,
                          1e22,
                          1e23,
                          5e-324,
                          -5e-324,
                          2.225073858507201e-308,   // largest subnormal
                          2.2250738585072014e-308,  // smallest normal
                          1.7976931348623157e308,
                          0x1p-1022 * 3,
                          0x1p52,
                          0x1p53,
                          0x1p53 + 2,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double x : cases) EXPECT_TRUE(same_as_to_chars(x));
  for (int e = -325; e <= 309; ++e) {
    const std::string text = "1e" + std::to_string(e);
    const double x = std::strtod(text.c_str(), nullptr);
    ASSERT_TRUE(same_as_to_chars(x));
    ASSERT_TRUE(same_as_to_chars(std::nextafter(x, 0.0)));
    ASSERT_TRUE(same_as_to_chars(std::nextafter(x, INFINITY)));
  }
}

// Every binary exponent, with the significands at the binade's edges (the
// asymmetric interval below a power of two) and random ones.
TEST(ValuesShortestDigits, EveryExponent) {
  std::mt19937_64 rng(20261215);
  const uint64_t fraction = (uint64_t{1} << 52) - 1;
  for (uint64_t be = 0; be < 2047; ++be) {
    for (uint64_t m : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{1} << 51, fraction - 1, fraction}) {
      const double x = std::bit_cast<double>((be << 52) | m);
      ASSERT_TRUE(same_as_to_chars(x));
      ASSERT_TRUE(same_as_to_chars(-x));
    }
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(same_as_to_chars(std::bit_cast<double>((be << 52) | (rng() & fraction))));
  }
}

// Millions of doubles of the kinds the program writes: random bit
// patterns, values of signal size, short decimals read back, integers.
TEST(ValuesShortestDigits, RandomDoubles) {
  std::mt19937_64 rng(1215);
  std::uniform_real_distribution<double> unit(-2.0, 2.0);
  for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(same_as_to_chars(std::bit_cast<double>(rng())));
  for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(same_as_to_chars(unit(rng)));
  for (int i = 0; i < 300000; ++i)
    ASSERT_TRUE(same_as_to_chars(std::ldexp(unit(rng), static_cast<int>(rng() % 240) - 120)));
  for (int i = 0; i < 300000; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(1 + rng() % 17), std::bit_cast<double>(rng()));
    ASSERT_TRUE(same_as_to_chars(std::strtod(text, nullptr)));
  }
  for (int i = 0; i < 300000; ++i) ASSERT_TRUE(same_as_to_chars(static_cast<double>(rng() >> (rng() % 64))));
}

}  // namespace
}  // namespace shortest_digits_test
