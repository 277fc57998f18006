// The fast decimal reader against std::from_chars (general format): where
// it settles a numeral it must give from_chars' value bit for bit and stop
// where from_chars stops; it may leave a numeral to from_chars, but not the
// common ones (shortest texts of normal doubles, up to 19 digits).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "num/decimal_reader.h"

namespace qv {
namespace decimal_reader_test {
namespace {

enum class Settled { No, Yes };

// Reads text (followed by a separator, to see where reading stops, and
// either by little more or by enough bytes for the reader to read ahead)
// both ways; the failure names the text.
::testing::AssertionResult reads_as_from_chars_with(const std::string& numeral, const std::string& tail,
                                                   Settled* settled) {
  const std::string text = numeral + tail;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  double want = -1.0;
  const auto fc = std::from_chars(first, last, want, std::chars_format::general);
  double got = -1.0;
  const char* end = read_decimal_numeral(first, last, got);
  if (settled) *settled = end ? Settled::Yes : Settled::No;
  if (end == nullptr) {
    if (got != -1.0) return ::testing::AssertionFailure() << "'" << numeral << "': unsettled but written";
    return ::testing::AssertionSuccess();
  }
  if (fc.ec != std::errc())
    return ::testing::AssertionFailure() << "'" << numeral << "': settled where from_chars fails";
  if (end != fc.ptr)
    return ::testing::AssertionFailure() << "'" << numeral << "': stops at " << (end - first) << ", from_chars at "
                                         << (fc.ptr - first);
  if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want))
    return ::testing::AssertionFailure() << "'" << numeral << "': " << std::hexfloat << got << " vs " << want;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reads_as_from_chars(const std::string& numeral, Settled* settled = nullptr) {
  Settled short_tail, long_tail;
  ::testing::AssertionResult r = reads_as_from_chars_with(numeral, ", 7", &short_tail);
  if (!r) return r;
  r = reads_as_from_chars_with(numeral, ", 0.123456789012345678901234567890", &long_tail);
  if (!r) return r;
  if (short_tail != long_tail) return ::testing::AssertionFailure() << "'" << numeral << "': settled with one tail only";
  if (settled) *settled = short_tail;
  return ::testing::AssertionSuccess();
}

// The digits of a numeral's mantissa after its leading zeros.
size_t mantissa_digits(const std::string& t) {
  size_t n = 0;
  bool leading = true;
  for (char c : t.substr(0, t.find_first_of("eE"))) {
    if (c < '0' || c > '9' || (leading && c == '0')) continue;
    leading = false;
    ++n;
  }
  return n;
}

std::string shortest_text(double x) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

TEST(DecimalReader, HandPickedNumerals) {
  struct Case {
    const char* text;
    bool settles;  // whether the fast reader must settle it
  };
  const Case cases[] = {
      {"0", true},
      {"0.0", true},
      {"000.000", true},
      {"1.", true},
      {".5", true},
      {"12345678", true},
      {"123456789012345678", true},
      {"1234567890123456789", true},
      {"0.36171479855851336", true},
      {"00000000000000000000000000001.5", true},
      {"0.000000000000000000000000000012345678901234567", true},
      {"1e5", true},
      {"1E-5", true},
      {"1e+5", true},
      {"2.5e-3", true},
      {"1e22", true},
      {"1e23", true},
      {"8.98846567431158e307", true},
      {"1.7976931348623157e308", true},
      {"2.2250738585072014e-308", false},  // below the table of powers
      {"1e-290", true},
      {"9007199254740993", true},  // halfway: to the even neighbour below
      {"9007199254740995", true},  // halfway: to the even neighbour above
      {"4503599627370496.5", true},
      {"4503599627370497.5", true},
      {"0.1", true},
      {"0.30000000000000004", true},
      {"5.", true},
      {"0.0000000000000000001", true},
      {"0.1234567890123456789", true},
      {"1.234567890123456789", true},
      {"9.999999999999999999", true},
      {"0.12345678901234567", true},
      {"0.1234567890123456", true},
      {"0.123456789012345", true},
      {"0.12345678", true},
      {"0.123456789", true},
      {"3.5e-7", true},
      {"3.5E+7", true},
      {"1.2.3", true},
      {"0.12345678901234567890", false},
      {"1.2345678901234567890", false},
      // Left to from_chars, or read the same where settled.
      {"12345678901234567890", false},
      {"1.7976931348623159e308", false},
      {"1e309", false},
      {"2.2250738585072011e-308", false},
      {"4.9e-324", false},
      {"1e-400", false},
      {"0e999999", false},
      {"1e", false},
      {"1e+", false},
      {"1e-x", false},
      {".", false},
      {"", false},
      {"e5", false},
      {"5.e3", false},
  };
  for (const Case& c : cases) {
    Settled s;
    EXPECT_TRUE(reads_as_from_chars(c.text, &s));
    if (c.settles) {
      EXPECT_EQ(s, Settled::Yes) << c.text;
    }
  }
}

// Shortest and 17-digit texts, in fixed and scientific notation, of random
// doubles of every exponent: each one from 1e-270 up written with at most
// 19 digits after its leading zeros must be settled (below 1e-270 the
// table of powers ends).
TEST(DecimalReader, TextsOfRandomDoubles) {
  std::mt19937_64 rng(20261215);
  int unsettled_normal = 0, normal = 0;
  for (int i = 0; i < 60000; ++i) {
    const double x = std::fabs(std::bit_cast<double>(rng()));
    if (!std::isfinite(x)) continue;
    char buf[400];
    std::vector<std::string> texts = {shortest_text(x)};
    std::snprintf(buf, sizeof buf, "%.17g", x);
    texts.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%.16e", x);
    texts.emplace_back(buf);
    if (x < 1e25 && x > 1e-25) {
      std::snprintf(buf, sizeof buf, "%.*f", 18, x);
      texts.emplace_back(buf);
    }
    for (size_t k = 0; k < texts.size(); ++k) {
      Settled s;
      ASSERT_TRUE(reads_as_from_chars(texts[k], &s));
      if (mantissa_digits(texts[k]) <= 19 && x >= 1e-270 && x < 1e308) {
        ++normal;
        if (s == Settled::No) ADD_FAILURE() << "unsettled: " << texts[k];
        unsettled_normal += s == Settled::No;
      }
    }
  }
  EXPECT_GT(normal, 100000);
  EXPECT_EQ(unsettled_normal, 0);
}

// Random digit strings of 1 to 22 digits with the point anywhere and
// exponents over the whole range, and values of signal size.
TEST(DecimalReader, RandomDigitStrings) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> len(1, 22), digit(0, 9), expo(-345, 330);
  for (int i = 0; i < 200000; ++i) {
    const int n = len(rng);
    std::string t;
    for (int k = 0; k < n; ++k) t += static_cast<char>('0' + digit(rng));
    const int point = static_cast<int>(rng() % static_cast<uint64_t>(n + 2)) - 1;
    if (point >= 0) t.insert(static_cast<size_t>(point), ".");
    if (t == ".") continue;
    if (rng() % 2) t += (rng() % 2 ? "e" : "E") + std::to_string(expo(rng));
    ASSERT_TRUE(reads_as_from_chars(t));
  }
  std::uniform_real_distribution<double> u(-1.25, 1.25);
  for (int i = 0; i < 100000; ++i) {
    const double x = std::fabs(u(rng));
    ASSERT_TRUE(reads_as_from_chars(shortest_text(x)));
  }
}

// Numerals exactly halfway between two doubles, and one unit beside them:
// (2m + 1) 2^j for a 53-bit m, written as an integer, and (2m + 1) 2^-j
// written with j decimals.
TEST(DecimalReader, HalfwayNumerals) {
  std::mt19937_64 rng(53);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t m = (uint64_t{1} << 52) | (rng() & ((uint64_t{1} << 52) - 1));
    const uint64_t odd = 2 * m + 1;
    for (int j = 0; j <= 5; ++j) {
      const uint64_t v = odd << j;
      for (uint64_t d : {v - 1, v, v + 1}) ASSERT_TRUE(reads_as_from_chars(std::to_string(d)));
      ASSERT_TRUE(reads_as_from_chars(std::to_string(v) + "e0"));
      ASSERT_TRUE(reads_as_from_chars(std::to_string(v) + "0e-1"));
    }
    uint64_t scaled = odd;
    for (int j = 1; j <= 2; ++j) {
      scaled *= 5;  // odd 2^-j = odd 5^j / 10^j
      std::string t = std::to_string(scaled);
      t.insert(t.size() - static_cast<size_t>(j), ".");
      ASSERT_TRUE(reads_as_from_chars(t));
    }
  }
}

}  // namespace
}  // namespace decimal_reader_test
}  // namespace qv
