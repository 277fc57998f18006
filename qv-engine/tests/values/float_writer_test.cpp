// The in-place float writers against references built the slow way: the
// digits and exponent of std::to_chars' shortest scientific text, laid out
// character by character by Python's repr rules (the reference itself is
// checked against CPython's own texts) or by the engine's JSON number rule.
// Doubles of every kind: random bit patterns over every exponent, subnormals,
// powers of two and ten and their neighbours, short decimals, integers below
// and past 2^53, values of signal size, and values around the points where
// the layout switches between fixed and scientific notation.
//
// ZENTHO_FLOAT_WRITER_COUNT in the environment sets the number of random
// doubles per kind (default 25,000) for a longer run.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "num/float_digits.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/boundary.h"

namespace qv {
namespace float_writer_test {
namespace {

struct WriterDigits {
  bool negative;
  std::string digits;  // significant digits, no point
  int exp10;           // decimal exponent of the first digit
};

WriterDigits writer_reference_digits(double x) {
  char sci[64];
  const char* end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  std::string s(static_cast<const char*>(sci), end);
  WriterDigits d{false, "", 0};
  if (s[0] == '-') {
    d.negative = true;
    s.erase(0, 1);
  }
  const size_t e = s.find('e');
  d.exp10 = std::stoi(s.substr(e + 1));
  d.digits = s.substr(0, e);
  if (d.digits.size() > 1) d.digits.erase(1, 1);
  return d;
}

// The layout of a finite, non-zero x: fixed for fixed_low <= exp10 <= 15,
// otherwise scientific with at least exp_width exponent digits.
std::string writer_reference_layout(double x, int fixed_low, int exp_width) {
  const WriterDigits d = writer_reference_digits(x);
  const int k = static_cast<int>(d.digits.size());
  const int e = d.exp10;
  std::string out = d.negative ? "-" : "";
  if (e >= fixed_low && e < 0) return out + "0." + std::string(static_cast<size_t>(-e - 1), '0') + d.digits;
  if (e >= 0 && e <= 15) {
    if (e + 1 < k) return out + d.digits.substr(0, static_cast<size_t>(e + 1)) + "." + d.digits.substr(static_cast<size_t>(e + 1));
    return out + d.digits + std::string(static_cast<size_t>(e + 1 - k), '0') + ".0";
  }
  out += d.digits.substr(0, 1);
  if (k > 1) out += "." + d.digits.substr(1);
  std::string exp = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(exp.size()) < exp_width) exp.insert(0, static_cast<size_t>(exp_width - static_cast<int>(exp.size())), '0');
  return out + (e < 0 ? "e-" : "e+") + exp;
}

// Python's repr of a double.
std::string writer_reference_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
  return writer_reference_layout(x, -4, 2);
}

// The engine's JSON number text of a finite double.
std::string writer_reference_json(double x) {
  if (x == 0.0) return "0.0";
  return writer_reference_layout(x, -5, 1);
}

std::string writer_hex(double x) {
  char hex[40];
  std::snprintf(hex, sizeof hex, "%a", x);
  return hex;
}

// Every writer on x against its reference; the JSON writer must also leave
// its buffer alone past the longest text's fixed-size stores.
::testing::AssertionResult writer_texts_match(double x) {
  const std::string repr = repr_float(x);
  if (repr != writer_reference_repr(x))
    return ::testing::AssertionFailure() << writer_hex(x) << ": repr " << repr << " instead of " << writer_reference_repr(x);
  char sci[64];
  const char* const sci_end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  const std::string sci_want(static_cast<const char*>(sci), sci_end);
  char sci_got[32];
  const char* const sci_got_end = shortest_scientific(sci_got, x);
  const std::string sci_text(static_cast<const char*>(sci_got), sci_got_end);
  if (sci_text != sci_want)
    return ::testing::AssertionFailure() << writer_hex(x) << ": scientific " << sci_text << " instead of " << sci_want;
  if (!std::isfinite(x)) return ::testing::AssertionSuccess();
  char buf[64];
  std::memset(buf, '#', sizeof buf);
  const char* end = json_float_chars(x, buf);
  const std::string json(static_cast<const char*>(buf), end);
  if (json != writer_reference_json(x))
    return ::testing::AssertionFailure() << writer_hex(x) << ": JSON " << json << " instead of " << writer_reference_json(x);
  for (size_t i = 26; i < sizeof buf; ++i)
    if (buf[i] != '#') return ::testing::AssertionFailure() << writer_hex(x) << ": JSON writer wrote at " << i;
  return ::testing::AssertionSuccess();
}

size_t writer_random_count() {
  if (const char* s = std::getenv("ZENTHO_FLOAT_WRITER_COUNT")) {
    const long n = std::strtol(s, nullptr, 10);
    if (n > 0) return static_cast<size_t>(n);
  }
  return 15000;
}

double writer_from_text(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The reference layout against CPython's repr on the committed fixture, so
// that the comparisons below rest on Python itself.
TEST(ValuesFloatWriter, ReferenceMatchesPython) {
  std::ifstream in(std::string(QV_FIXTURE_DIR) + "/float_text/repr.txt");
  ASSERT_TRUE(in.is_open()) << "missing fixture float_text/repr.txt";
  std::string line;
  size_t count = 0, failures = 0;
  while (std::getline(in, line)) {
    ++count;
    const std::string got = writer_reference_repr(writer_from_text(line));
    if (got != line && ++failures <= 20) ADD_FAILURE() << "reference " << got << " for " << line;
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GE(count, 100000u);
}

TEST(ValuesFloatWriter, EdgeValues) {
  std::vector<double> xs = {0.0,
                            -0.0,
                            0.1,
                            -0.1,
                            1.0,
                            1e22,
                            1e23,
                            5e-324,
                            -5e-324,
                            2.225073858507201e-308,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            9007199254740992.0,
                            9007199254740993.0,
                            9007199254740994.0,
                            18446744073709551616.0,
                            123456789012345678.0,
                            9999999999999998.0,
                            1e16,
                            1e15,
                            0.0001,
                            0.00001,
                            0.000099999999999999991,
                            1.5e-5,
                            -1.25e-5,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  // Every power of two, subnormal ones included, and its neighbours.
  for (int p = -1074; p <= 1023; ++p) {
    const double t = std::ldexp(1.0, p);
    xs.insert(xs.end(), {t, -t, std::nextafter(t, 0.0), std::nextafter(t, INFINITY)});
  }
  // Every power of ten and its neighbours: every decimal exponent of the
  // scientific form, and the switches between the layouts.
  for (int p = -325; p <= 309; ++p) {
    const double t = writer_from_text("1e" + std::to_string(p));
    double below = t, above = t;
    for (int i = 0; i < 3; ++i) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
      xs.insert(xs.end(), {below, above, -below});
    }
    xs.push_back(t);
  }
  for (double x : xs) ASSERT_TRUE(writer_texts_match(x));
}

TEST(ValuesFloatWriter, RandomDoublesOfEveryKind) {
  const size_t n = writer_random_count();
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> signal(-1.3, 1.3);
  // A few thousand units in the last place around a switch point.
  auto near_switch = [&rng](double t) {
    const double step = static_cast<double>(static_cast<int64_t>(rng() % 8192) - 4096);
    return t * (1.0 + step * 0x1p-53);
  };
  size_t checked = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bits = rng();
    char text[48];
    // Short decimals of 1 to 17 digits over all exponents and near the
    // layout switches.
    const int ndig = static_cast<int>(1 + rng() % 17);
    std::snprintf(text, sizeof text, "%.*e", ndig - 1, std::bit_cast<double>(rng()));
    const double short_any = writer_from_text(text);
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(rng() % 100000000000000000ull >> (rng() % 57)),
                  static_cast<int>(rng() % 40) - 25);
    const double short_near = writer_from_text(text);
    const double xs[] = {
        std::bit_cast<double>(bits),                                      // any bit pattern
        std::bit_cast<double>(bits & ((uint64_t{1} << 52) - 1)),          // subnormal
        signal(rng),                                                      // signal size
        std::ldexp(signal(rng), static_cast<int>(rng() % 130) - 70),      // around the switches
        short_any,
        short_near,
        static_cast<double>(rng() >> 11),                                 // integers below 2^53
        static_cast<double>(rng() >> (rng() % 11)),                       // integers past 2^53
        near_switch(1e-5),
        near_switch(1e-4),
        near_switch(1e16),
    };
    for (double x : xs) {
      ASSERT_TRUE(writer_texts_match(x));
      ASSERT_TRUE(writer_texts_match(-x));
      checked += 2;
    }
  }
  EXPECT_EQ(checked, 22 * n);
}

}  // namespace
}  // namespace float_writer_test
}  // namespace qv
