// fraction_from_text: the documented edge cases, the text reader's refusals,
// and Fraction(repr(x)) from CPython for random doubles, subnormals and the
// extremes (tools/oracle/format).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "qv_engine/modules/fraction/fraction.h"

namespace qv {
namespace fraction_test {
namespace {

// Checks the conversion of doubles and decimal text into exact rationals. An empty optional is
// printed as "none", so accepted values and refusals share one string comparison in the two table
// tests. The fixture test instead rebuilds each expected fraction from its factors and compares
// rationals, printing them only when a row disagrees.
std::string show(const std::optional<Rational>& r) { return r ? r->get_str() : std::string("none"); }

TEST(FractionFromText, DocumentedEdges) {
  struct Case {
    double x;
    std::string want;  // "n/d" as GMP prints it, or "none"
  };
  // The largest double reads 1.7976931348623157e308: 16 of its 17 digits follow the point, which
  // leaves 308 - 16 = 292 zeros. The expected integer is that short decimal, not the exact binary
  // value.
  const std::string max_text = "17976931348623157" + std::string(292, '0');
  // 5e-324 is 5/10^324, which reduces to 1/(2 * 10^323), hence a 2 and 323 zeros.
  const std::string tiny_den = "2" + std::string(323, '0');
  const std::vector<Case> cases = {
      {0.1, "1/10"},
      {2.5, "5/2"},
      {123.0, "123"},
      {-0.0, "0"},
      {0.0, "0"},
      {1e16, "10000000000000000"},
      {1.5e-05, "3/200000"},
      {-2.5e-3, "-1/400"},
      {std::numeric_limits<double>::max(), max_text},
      {5e-324, "1/" + tiny_den},
      {std::numeric_limits<double>::infinity(), "none"},
      {-std::numeric_limits<double>::infinity(), "none"},
      {std::numeric_limits<double>::quiet_NaN(), "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(fraction_from_text(c.x)), c.want) << c.x;
}

TEST(FractionFromText, TextReader) {
  struct Case {
    const char* text;
    const char* want;
  };
  // The limit is tested from both sides: exponents of 100000 and -100000 are read, one step
  // further in either direction is refused.
  const std::vector<Case> cases = {
      {"  +1.25E+2 ", "125"}, {".5", "1/2"}, {"5.", "5"}, {"-0", "0"}, {"007.50", "15/2"},
      {"1e-3", "1/1000"}, {"1e100000", nullptr}, {"1e-100000", nullptr}, {"1e-100001", "none"}, {"", "none"}, {".", "none"},
      {"e5", "none"}, {"1e", "none"}, {"1e+", "none"}, {"1.2.3", "none"}, {"1_0", "none"},
      {"nan", "none"}, {"inf", "none"}, {"--1", "none"}, {"1e99999999999999999999", "none"},
      {"1e100001", "none"},
  };
  for (const auto& c : cases) {
    const auto got = fraction_from_decimal_text(c.text);
    if (c.want == nullptr) {
      EXPECT_TRUE(got.has_value()) << c.text;  // at the scale limit, still read
    } else {
      EXPECT_EQ(show(got), c.want) << c.text;
    }
  }
}

TEST(FractionFromText, MatchesCPython) {
  std::ifstream in(std::string(QV_FIXTURE_DIR) + "/format/fraction_text.txt");
  size_t count = 0, bad = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string hex, m;
    long e2 = 0, e5 = 0;
    fields >> hex >> m >> e2 >> e5;
    ASSERT_TRUE(fields) << line;
    const double x = std::bit_cast<double>(std::stoull(hex, nullptr, 16));
    // Fraction(repr(x)) = m * 2^e2 * 5^e5, rebuilt exactly.
    BigInt num(m), den(1), p;
    // GMP takes an unsigned exponent, so the magnitude is raised here and the sign picks the side
    // to multiply. For 0.1, m=1, e2=-1 and e5=-1 give 1/(2*5).
    mpz_ui_pow_ui(p.get_mpz_t(), 2, static_cast<unsigned long>(e2 < 0 ? -e2 : e2));
    (e2 < 0 ? den : num) *= p;
    mpz_ui_pow_ui(p.get_mpz_t(), 5, static_cast<unsigned long>(e5 < 0 ? -e5 : e5));
    (e5 < 0 ? den : num) *= p;
    // This constructor does not reduce, and GMP equality expects lowest terms, so the fixture's m
    // must share no factor with the denominator.
    Rational want(num, den);
    const auto got = fraction_from_text(x);
    ++count;
    if (!got || *got != want || got->get_den() != want.get_den()) {
      // Each mismatch is counted but only the first ten are printed.
      if (++bad <= 10) ADD_FAILURE() << hex << ": got " << show(got) << ", want " << want.get_str();
    }
  }
  // An unreadable fixture would skip the loop and leave bad at 0; the minimum count makes that
  // fail.
  EXPECT_GE(count, 10500u);
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace fraction_test
}  // namespace qv
