// The way back from the wide exponent range to doubles (WideReal through
// wide_to_double, WideComplex through to_doubles): every value must become
// its nearest double, rounded once, ties to even, across the whole
// subnormal range and its edges (2^-1022, just below it, 2^-1074, half of
// it, values that round up to the smallest normal double or to the next
// subnormal step), at the top of the range (the largest double, the first
// infinity), for exponents far past both ends, for negative values (a
// negative value below the subnormals is -0.0), and for complex values whose
// parts differ in size so much that one lands among the subnormals, or below
// them, while the other stays normal or overflows.
//
// Two judges: the nearest doubles of hand-picked values from Python's exact
// fractions (tools/oracle/wide_edge/conversions.txt), and, over every
// exponent from 2^-1140 to 2^-1000 and at the top, the nearest double built
// bit by bit from the integer mantissa (exact by construction, with no
// floating-point operation).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "procedures/wide_real.h"

namespace wide_range_back_test {
namespace {

using sp::WideComplex;
using sp::WideReal;

uint64_t bits_of(double x) { return std::bit_cast<uint64_t>(x); }

std::string hex(double x) {
  std::ostringstream s;
  s << std::hexfloat << x;
  return s.str();
}

// A double as sign, integer mantissa and exponent: |x| = mantissa 2^exponent.
struct Exact {
  bool negative = false;
  uint64_t mantissa = 0;
  int64_t exponent = 0;
};

Exact exact_of(double x) {
  const uint64_t b = bits_of(x);
  const uint64_t field = (b >> 52) & 0x7ff, fraction = b & ((uint64_t{1} << 52) - 1);
  Exact e{(b >> 63) != 0, fraction, -1074};
  if (field != 0) {
    e.mantissa = fraction | (uint64_t{1} << 52);
    e.exponent = static_cast<int64_t>(field) - 1075;
  }
  return e;
}

// The double nearest (-1)^negative mantissa 2^exponent, ties to even: the
// kept bits and the dropped ones compared as integers, the result's bits
// set by hand.
double nearest(const Exact& v) {
  const uint64_t sign = v.negative ? uint64_t{1} << 63 : 0;
  if (v.mantissa == 0) return std::bit_cast<double>(sign);
  const int64_t top = v.exponent + 63 - std::countl_zero(v.mantissa);  // 2^top <= value < 2^(top+1)
  const uint64_t inf = sign | (uint64_t{0x7ff} << 52);
  if (top > 1023) return std::bit_cast<double>(inf);
  int64_t quantum = std::max<int64_t>(top - 52, -1074);  // the exponent of the last kept bit
  const int64_t drop = quantum - v.exponent;
  uint64_t n = 0;
  if (drop <= 0) {
    n = v.mantissa << -drop;
  } else if (drop < 64) {
    n = v.mantissa >> drop;
    const uint64_t rest = v.mantissa & ((uint64_t{1} << drop) - 1), half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  } else if (drop == 64) {
    n = v.mantissa > (uint64_t{1} << 63) ? 1 : 0;  // above half the quantum (a tie goes to the even 0)
  }
  if (n == uint64_t{1} << 53) {  // rounded up to the next power of two
    n >>= 1;
    ++quantum;
    if (quantum + 52 > 1023) return std::bit_cast<double>(inf);
  }
  if (n < (uint64_t{1} << 52)) return std::bit_cast<double>(sign | n);  // a subnormal (or zero)
  const uint64_t field = static_cast<uint64_t>(quantum + 52 + 1023);
  return std::bit_cast<double>(sign | (field << 52) | (n - (uint64_t{1} << 52)));
}

// The double nearest x 2^e.
double nearest_scaled(double x, int64_t e) {
  Exact v = exact_of(x);
  v.exponent += e;
  return nearest(v);
}

// The same double, sign of zero included.
::testing::AssertionResult same_double(double got, double want) {
  if (bits_of(got) == bits_of(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << hex(got) << " instead of " << hex(want);
}

// The integer judge itself, on values whose nearest doubles are known.
TEST(ProceduresWideRangeBack, TheBitByBitJudgeRoundsAsTheHardwareDoes) {
  EXPECT_TRUE(same_double(nearest_scaled(1.5, -1075), 0x1p-1074));
  EXPECT_TRUE(same_double(nearest_scaled(1.0, -1075), 0.0));
  EXPECT_TRUE(same_double(nearest_scaled(-1.0, -1075), -0.0));
  EXPECT_TRUE(same_double(nearest_scaled(1.5, -1074), 0x1p-1073));
  EXPECT_TRUE(same_double(nearest_scaled(0x1.fffffffffffffp0, -1023), 0x1p-1022));
  EXPECT_TRUE(same_double(nearest_scaled(0x1.fffffffffffffp0, 1023), std::numeric_limits<double>::max()));
  EXPECT_TRUE(same_double(nearest_scaled(1.0, 1024), INFINITY));
  EXPECT_TRUE(same_double(nearest_scaled(0x1p-1074, 1074), 1.0));
  EXPECT_TRUE(same_double(nearest_scaled(0x1p-1074, -1), 0.0));
  // Against the hardware's own rounding: m 2^(e + 60) is exact for e from
  // -1082 on, and its product with 2^-60 is rounded once.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  for (int i = 0; i < 2000; ++i) {
    const double m = i % 2 ? unit(gen) : -unit(gen);
    for (int e = -1082; e <= -1015; ++e)
      ASSERT_TRUE(same_double(nearest_scaled(m, e), (m * std::ldexp(1.0, e + 60)) * 0x1p-60))
          << hex(m) << " 2^" << e;
  }
}

// Mantissas in [1, 2) that meet every place where a subnormal can cut them:
// 1 + 2^-k (a tie at one shift, the kept bit even), 1 + 2^-(k-1) + 2^-k
// (a tie, the kept bit odd), the same with the last bit set (just above a
// tie), 2 - 2^-k (rounds up to the next power of two), and random ones.
std::vector<double> probing_mantissas() {
  std::vector<double> ms = {1.0, 1.5, 1.25, 1.75, 0x1.fffffffffffffp0};
  for (int k = 1; k <= 52; ++k) {
    const double tie = 1.0 + std::ldexp(1.0, -k);
    ms.push_back(tie);
    ms.push_back(tie + 0x1p-52);
    ms.push_back(2.0 - std::ldexp(1.0, -k));
    if (k > 1) ms.push_back(tie + std::ldexp(1.0, -k + 1));
  }
  std::mt19937_64 gen(20240611);
  for (int i = 0; i < 100; ++i) ms.push_back(1.0 + static_cast<double>(gen() >> 12) * 0x1p-52);
  return ms;
}

// Every exponent from 2^-1140 to 2^-1000 (above, through and below the
// subnormals), the top of the range, and exponents far past both ends.
std::vector<int64_t> probing_exponents() {
  std::vector<int64_t> es;
  for (int64_t e = -1140; e <= -1000; ++e) es.push_back(e);
  for (int64_t e = 1015; e <= 1030; ++e) es.push_back(e);
  for (int64_t e : {int64_t{0}, int64_t{-1}, int64_t{-2000}, int64_t{-2001}, int64_t{2000}, int64_t{2001},
                    int64_t{1} << 31, -(int64_t{1} << 31), (int64_t{1} << 32) - 1074, -(int64_t{1} << 32) + 1,
                    int64_t{1} << 40, -(int64_t{1} << 40), std::numeric_limits<int64_t>::max() / 4,
                    std::numeric_limits<int64_t>::min() / 4})
    es.push_back(e);
  return es;
}

TEST(ProceduresWideRangeBack, RealsRoundOnceToTheNearestDouble) {
  const std::vector<double> ms = probing_mantissas();
  for (int64_t e : probing_exponents()) {
    for (double m : ms) {
      for (double signed_m : {m, -m}) {
        const double want = nearest_scaled(signed_m, e);
        ASSERT_TRUE(same_double(sp::wide_to_double(WideReal{signed_m, e}), want))
            << "m = " << hex(signed_m) << ", e = " << e;
      }
    }
  }
  EXPECT_TRUE(same_double(sp::wide_to_double(WideReal{}), 0.0));
}

// Complex values: the larger part in [1, 2) (or -2, -1]), the other of any
// size, down to a subnormal of its own; each part is judged on its own.
TEST(ProceduresWideRangeBack, ComplexPartsRoundOnceEachToTheirNearestDouble) {
  std::vector<double> larger = probing_mantissas();
  larger.resize(40);
  std::mt19937_64 gen(99);
  std::uniform_int_distribution<int> place(-1074, -1);
  std::vector<double> smaller = {0.0, -0.0, 0x1p-1074, -0x1.8p-1073, 0x1p-1022, 0x1p-60, -0.75, 1.0};
  for (int i = 0; i < 24; ++i)
    smaller.push_back(std::ldexp(1.0 + static_cast<double>(gen() >> 12) * 0x1p-52, place(gen)) * (i % 2 ? -1 : 1));
  std::vector<int64_t> es = probing_exponents();
  for (int64_t e : {0, 1000, 1074, 2050, 2096, 2097, 2098, 2100, 3000, -3000}) es.push_back(e);
  for (int64_t e : es) {
    for (double big : larger) {
      for (double small : smaller) {
        for (const WideComplex& x : {WideComplex{big, small, e}, WideComplex{-small, -big, e}}) {
          const qv::Complex got = sp::to_doubles(x);
          ASSERT_TRUE(same_double(got.re, nearest_scaled(x.re, e))) << "re of (" << hex(x.re) << ", " << hex(x.im)
                                                                    << ") 2^" << e;
          ASSERT_TRUE(same_double(got.im, nearest_scaled(x.im, e))) << "im of (" << hex(x.re) << ", " << hex(x.im)
                                                                    << ") 2^" << e;
        }
      }
    }
  }
  const qv::Complex zero = sp::to_doubles(WideComplex{});
  EXPECT_TRUE(same_double(zero.re, 0.0));
  EXPECT_TRUE(same_double(zero.im, 0.0));
}

// The hand-picked values of the fixture, judged by Python's exact fractions.
TEST(ProceduresWideRangeBack, AgreesWithExactFractions) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/wide_edge/conversions.txt");
  ASSERT_TRUE(in.good()) << "fixture missing";
  const auto read = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  int reals = 0, complexes = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, a, b, c, d, f;
    int64_t e = 0;
    words >> kind;
    SCOPED_TRACE(line);
    if (kind == "real") {
      words >> a >> e >> b;
      ASSERT_TRUE(same_double(sp::wide_to_double(WideReal{read(a), e}), read(b)));
      ++reals;
    } else {
      words >> a >> b >> e >> c >> d;
      const qv::Complex got = sp::to_doubles(WideComplex{read(a), read(b), e});
      ASSERT_TRUE(same_double(got.re, read(c)));
      ASSERT_TRUE(same_double(got.im, read(d)));
      ++complexes;
    }
  }
  EXPECT_GT(reals, 1500);
  EXPECT_GT(complexes, 2000);
}

// A few values by name, for the reader.
TEST(ProceduresWideRangeBack, TheEdgesByName) {
  struct Case {
    double m;
    int64_t e;
    double want;
  };
  const Case cases[] = {
      {1.5, -1075, 0x1p-1074},                 // above half the smallest subnormal: up to it
      {1.0, -1075, 0.0},                       // exactly half: the even neighbour, 0
      {0x1.0000000000001p0, -1075, 0x1p-1074}, // just above half
      {-1.5, -1075, -0x1p-1074},
      {-1.0, -1075, -0.0},
      {1.5, -1074, 0x1p-1073},                 // a tie between 1 and 2 steps: 2
      {1.25, -1074, 0x1p-1074},
      {1.75, -1074, 0x1p-1073},
      {1.0, -1022, 0x1p-1022},                 // the smallest normal double
      {0x1.fffffffffffffp0, -1023, 0x1p-1022}, // rounds up into the normal range
      {0x1.ffffffffffffep0, -1023, 0x0.fffffffffffffp-1022},
      {1.0, -1100, 0.0},
      {-1.0, -1100, -0.0},
      {0x1.fffffffffffffp0, 1023, 0x1.fffffffffffffp1023},
      {1.0, 1024, INFINITY},
      {-1.0, 1024, -INFINITY},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(same_double(sp::wide_to_double(WideReal{c.m, c.e}), c.want)) << hex(c.m) << " 2^" << c.e;
  // A root of about 1e-310, (1.44 + 0.72 i) 2^-1030, keeps both parts among
  // the subnormals.
  const qv::Complex root = sp::to_doubles(WideComplex{1.4375, 0.71875, -1030});
  EXPECT_TRUE(same_double(root.re, 0x1.7p-1030));
  EXPECT_TRUE(same_double(root.im, 0x1.7p-1031));
  // A part 2^-1074 of the other, beyond the top: 2^2050 overflows the larger
  // part, not the smaller, which is 2^976.
  const qv::Complex far = sp::to_doubles(WideComplex{1.0, 0x1p-1074, 2050});
  EXPECT_TRUE(same_double(far.re, INFINITY));
  EXPECT_TRUE(same_double(far.im, 0x1p976));
}

}  // namespace
}  // namespace wide_range_back_test
