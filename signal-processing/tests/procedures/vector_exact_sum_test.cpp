// The exact sums and twiddle tables behind the plain-number paths: the sums
// must give the bits of the runtime's fsum kernel on every kind of input
// (cancellation, ties to even, subnormals, wide exponent ranges, many
// terms, infinities and NaNs), and every table entry the bits of twiddle().
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "procedures/exact_sum.h"
#include "procedures/plain_transforms.h"
#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/builtins.h"

namespace vector_exact_sum_test {
namespace {

using sp::plain::Cplx;

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// exact_sum and the streaming accumulator against fsum_doubles.
::testing::AssertionResult agrees_with_fsum(const std::vector<double>& xs, const std::string& what) {
  const double want = qv::fsum_doubles(xs);
  const double got = sp::plain::exact_sum(xs);
  if (bits(got) != bits(want))
    return ::testing::AssertionFailure() << what << ": exact_sum " << got << " vs fsum " << want;
  sp::plain::WideAccumulator wide;
  for (double x : xs) wide.add(x);
  if (!wide.outside()) {
    const double streamed = wide.take();
    if (bits(streamed) != bits(want))
      return ::testing::AssertionFailure() << what << ": accumulator " << streamed << " vs fsum " << want;
  }
  // Alternate terms in two accumulators, joined before rounding.
  sp::plain::WideAccumulator even, odd;
  for (size_t i = 0; i < xs.size(); ++i) (i % 2 == 0 ? even : odd).add(xs[i]);
  even.absorb(odd);
  if (!even.outside()) {
    const double joined = even.take();
    if (bits(joined) != bits(want))
      return ::testing::AssertionFailure() << what << ": joined accumulators " << joined << " vs fsum " << want;
  }
  return ::testing::AssertionSuccess();
}

TEST(VectorExactSum, HandPickedSums) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double u = std::ldexp(1.0, -53);  // half an ulp of 1
  const std::vector<std::pair<std::string, std::vector<double>>> cases = {
      {"empty", {}},
      {"one", {2.5}},
      {"negative zero alone", {-0.0}},
      {"negative zeros", {-0.0, -0.0}},
      {"exact zero", {1.5, -1.5}},
      {"cancellation", {1e16, 1.0, -1e16}},
      {"0.1 + 0.2 + 0.3", {0.1, 0.2, 0.3}},
      {"tie to even, down", {1.0, u}},
      {"tie to even, up", {1.0 + 2 * u, u}},
      {"tie broken by a tiny rest", {1.0, u, tiny}},
      {"tie broken below", {1.0, u, -tiny}},
      {"negative tie", {-1.0, -u}},
      {"subnormals", {tiny, tiny, 3 * tiny, -tiny}},
      {"subnormal to normal", {std::ldexp(1.0, -1022) - tiny, tiny}},
      {"wide range", {1e300, 1e-300, -1e300, 1e-310}},
      {"largest below the limit", {std::ldexp(1.0, 999), std::ldexp(1.0, 999), -std::ldexp(1.0, 998)}},
      {"beyond the limit", {std::ldexp(1.0, 1000), 1.0}},
      {"intermediate overflow", {1e308, 1e308, -1e308}},
      {"infinity", {1.0, inf}},
      {"opposite infinities", {inf, -inf}},
      {"nan", {1.0, nan, 2.0}},
      {"max doubles", {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}},
  };
  for (const auto& [name, xs] : cases) EXPECT_TRUE(agrees_with_fsum(xs, name));
}

// Sums of two to seven terms, settled inline when the compensated sum is
// exact and handed on otherwise: both ways give fsum's bits.
TEST(VectorExactSum, ShortSumsInlineAndHandedOn) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double u = std::ldexp(1.0, -53);
  const std::vector<std::pair<std::string, std::vector<double>>> cases = {
      {"negative zero first", {-0.0, -0.0, -0.0}},
      {"negative zero then a number", {-0.0, 2.5}},
      {"a filter's five terms", {0.0675 * 0.3, 0.135 * -0.2, 0.0675 * 0.1, 1.143 * 0.25, -0.4128 * 0.125}},
      {"rounding errors that do not add exactly", {1.0, u / 3, u / 7, -u / 5, u / 11, -1.0}},
      {"ties among the errors", {1.0, u, u, u, -u, tiny, -tiny}},
      {"cancellation to a tiny rest", {1e16, 1.0, -1e16, tiny, 3 * tiny}},
      {"a term at the range limit", {std::ldexp(1.0, 1000), -std::ldexp(1.0, 1000), 1.0}},
      {"intermediate overflow", {1e308, 1e308, -1e308, -1e308, 1.0}},
      {"infinity last", {1.0, 2.0, std::numeric_limits<double>::infinity()}},
      {"nan first", {std::numeric_limits<double>::quiet_NaN(), 1.0}},
  };
  for (const auto& [name, xs] : cases) EXPECT_TRUE(agrees_with_fsum(xs, name));
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 200000; ++trial) {
    std::vector<double> xs(2 + trial % 6);
    for (double& x : xs) x = std::ldexp(unit(rng), static_cast<int>(rng() % (trial % 3 == 0 ? 200 : 8)) - 4);
    ASSERT_TRUE(agrees_with_fsum(xs, "trial " + std::to_string(trial)));
  }
}

// Random sums of the kinds that the fast method settles and of the kinds
// that need the wide accumulator.
TEST(VectorExactSum, RandomSumsAgreeWithFsum) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, 998);
  for (int trial = 0; trial < 20000; ++trial) {
    const size_t n = rng() % (trial % 100 == 0 ? 5000 : 40);
    std::vector<double> xs(n);
    const int kind = trial % 5;
    for (size_t i = 0; i < n; ++i) {
      switch (kind) {
        case 0: xs[i] = unit(rng); break;                                     // similar magnitudes
        case 1: xs[i] = std::ldexp(unit(rng), exponent(rng)); break;          // any magnitude
        case 2: xs[i] = std::ldexp(unit(rng), static_cast<int>(rng() % 120) - 60); break;
        case 3: xs[i] = (i % 2 == 0 ? 1.0 : -1.0) * std::ldexp(1.0, static_cast<int>(rng() % 200) - 100); break;
        default:  // terms that cancel up to a small rest
          xs[i] = i % 2 == 0 ? unit(rng) * 1e10 : -xs[i - 1] + std::ldexp(unit(rng), -60);
          break;
      }
    }
    std::shuffle(xs.begin(), xs.end(), rng);
    ASSERT_TRUE(agrees_with_fsum(xs, "trial " + std::to_string(trial)));
  }
}

// A sum of many terms (past the accumulator's carry interval), with a
// negative total that needs every carry.
TEST(VectorExactSum, LongSumsWithCarries) {
  std::vector<double> xs;
  for (int i = 0; i < 5000; ++i) xs.push_back(-std::ldexp(1.0, 52) + 0.5 * (i % 7));
  EXPECT_TRUE(agrees_with_fsum(xs, "large negative terms"));
  xs.assign(4097, std::ldexp(1.0, 998));
  xs.push_back(-std::ldexp(1.0, 999));
  EXPECT_TRUE(agrees_with_fsum(xs, "terms near the limit"));
}

// Every entry of the FFT's table, at every level it serves, and of the
// direct transform's tables, as the helper twiddle(k, n, sign) gives it.
TEST(VectorExactSum, TwiddleTablesMatchTheHelper) {
  auto same = [](const qv::PyValue& w, const Cplx& t) {
    return w.is(qv::PyKind::Complex) && bits(w.re()) == bits(t.re) && bits(w.im()) == bits(t.im);
  };
  for (int sign : {-1, 1}) {
    const int64_t n = 4096;
    const auto table = sp::plain::twiddle_table(n, sign);
    for (int64_t len = 2; len <= n; len *= 2) {
      for (int64_t k = 0; k < len / 2; ++k) {
        qv::PyResult<qv::PyValue> w = sp::twiddle(qv::PyValue::from_int(k), qv::PyValue::from_int(len),
                                                  qv::PyValue::from_int(sign));
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(same(w.value(), (*table)[static_cast<size_t>(k * (n / len))]))
            << "k " << k << " of " << len << " sign " << sign;
      }
    }
    for (int64_t m : {1, 3, 6, 12, 100, 1021}) {
      const auto direct = sp::plain::twiddle_table(m, sign);
      for (int64_t r = 0; r < m; ++r) {
        qv::PyResult<qv::PyValue> w = sp::twiddle(qv::PyValue::from_int(r), qv::PyValue::from_int(m),
                                                  qv::PyValue::from_int(sign));
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(same(w.value(), (*direct)[static_cast<size_t>(r)])) << "r " << r << " of " << m;
      }
    }
  }
}

}  // namespace
}  // namespace vector_exact_sum_test
