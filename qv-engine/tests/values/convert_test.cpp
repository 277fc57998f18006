/*
 * Checks the conversions from runtime values to doubles, 64-bit integers, complex numbers, ratios
 * and big floats, with most cases at the edges of rounding and range. Results are often compared
 * by bit pattern, because zeros of either sign compare equal as doubles. The same size problem is
 * answered differently by kind: an integer too large for a double is an overflow error, while a
 * fraction or big float gives infinity. Two closing tests replay rows of conversions taken from
 * CPython.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"
#include "support/value_match.h"

namespace qv {
namespace convert_test {
namespace {

using test_support::big;
using test_support::mpf;
using test_support::pow2;

BigInt pow10(unsigned k) {
  BigInt r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, k);
  return r;
}
// Reducing the fraction puts it in the form GMP needs for correct comparison and arithmetic, so
// callers may pass any nonzero denominator.
PyValue frac(BigInt n, BigInt d) {
  Rational r(n, d);
  r.canonicalize();
  return value_from_ratio(std::move(r));
}
// Comparing bits tells -0.0 from 0.0, which the == operator treats as equal.
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

using F64Expect = std::variant<double, PyError>;
struct F64Case {
  const char* name;
  PyValue v;
  F64Expect want;
};

TEST(ValueToF64, Table) {
  const double inf = HUGE_VAL;
  // The largest double is 2^1024 - 2^971, and the next step up would be 2^1024. The midpoint,
  // 2^1024 - 2^970, is a tie that goes to the even side, 2^1024, and so overflows; one less rounds
  // down to the largest double. In the same way 2^53+1 lies between two doubles and goes to the
  // even 2^53. A fraction of 10^400 gives infinity where an integer of that size would give an
  // error.
  std::vector<F64Case> cases = {
      {"true", PyValue::from_bool(true), 1.0},
      {"false", PyValue::from_bool(false), 0.0},
      {"int", PyValue::from_int(-7), -7.0},
      {"int rounds half even", PyValue::from_int((int64_t(1) << 53) + 1), 9007199254740992.0},
      {"INT64_MIN", PyValue::from_int(INT64_MIN), -9223372036854775808.0},
      {"INT64_MAX", PyValue::from_int(INT64_MAX), 9223372036854775808.0},
      {"2^1024", big(pow2(1024)), PyError::overflow()},
      {"2^1024-1 rounds up", big(pow2(1024) - 1), PyError::overflow()},
      {"-2^1024", big(-pow2(1024)), PyError::overflow()},
      {"2^1023", big(pow2(1023)), 8.98846567431158e307},
      {"largest double", big(pow2(1024) - pow2(971)), 1.7976931348623157e308},
      {"tie below 2^1024 rounds to even = overflow", big(pow2(1024) - pow2(970)), PyError::overflow()},
      {"just below the tie", big(pow2(1024) - pow2(970) - 1), 1.7976931348623157e308},
      {"2^64+1", big(pow2(64) + 1), 18446744073709551616.0},
      {"-(2^63+1)", big(-pow2(63) - 1), -9223372036854775808.0},
      {"huge", big(pow2(100000) + 1), PyError::overflow()},
      {"float", PyValue::from_float(-0.0), -0.0},
      {"fraction 10^400", frac(pow10(400), 1), inf},
      {"fraction -10^400", frac(-pow10(400), 1), -inf},
      {"fraction tiny", frac(1, pow10(400)), 0.0},
      {"fraction 1/3", frac(1, 3), 1.0 / 3.0},
      {"mpf 1/3 at 100 bits", mpf("0.333333333333333333333333333333333", 100), 1.0 / 3.0},
      {"complex", PyValue::from_complex(1, 0), PyError::type("a number is required")},
      {"none", PyValue::none(), PyError::type("a number is required")},
      {"str", value_from_str("1"), PyError::type("a number is required")},
      {"list", list_from_vec({}), PyError::type("a number is required")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = value_to_f64(c.v);
    if (const double* want = std::get_if<double>(&c.want)) {
      ASSERT_TRUE(r.ok()) << r.error().diagnostic();
      // Compared as bits so that the -0.0 row really checks the sign.
      EXPECT_EQ(bits(r.value()), bits(*want)) << r.value();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), std::get<PyError>(c.want));
    }
  }
}

TEST(ValueToF64, FractionSignOfUnderflow) {
  // Like Python's int / int, a negative quotient below the range is -0.0.
  EXPECT_EQ(bits(rational_to_f64(Rational(-1) / Rational(pow10(400)))), bits(-0.0));
  // A rational zero has no sign, so it gives plain 0.0; only a nonzero negative value can
  // underflow to -0.0.
  EXPECT_EQ(bits(rational_to_f64(Rational(0))), bits(0.0));
}

TEST(ValueToI64, Table) {
  EXPECT_EQ(value_to_i64(PyValue::from_bool(true)).value(), 1);
  EXPECT_EQ(value_to_i64(PyValue::from_int(INT64_MIN)).value(), INT64_MIN);
  // A float is refused even when its value is whole; nothing is rounded or cut off.
  EXPECT_EQ(value_to_i64(PyValue::from_float(3.0)).error(), PyError::type("an integer is required"));
  EXPECT_EQ(value_to_i64(value_from_str("3")).error(), PyError::type("an integer is required"));
  // 2^63 is one more than the largest 64-bit integer, the first positive value that cannot fit.
  EXPECT_EQ(value_to_i64(big(pow2(63))).error(), PyError::unsupported("an integer beyond 64 bits"));
}

TEST(ValueToComplex, Table) {
  auto c = value_to_complex(PyValue::from_complex(1.5, -2.0));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->re, 1.5);
  EXPECT_EQ(c->im, -2.0);
  auto i = value_to_complex(PyValue::from_int(2));
  ASSERT_TRUE(i);
  EXPECT_EQ(i->re, 2.0);
  // The imaginary part that is filled in for a real number must be positive zero.
  EXPECT_EQ(bits(i->im), bits(0.0));
  auto f = value_to_complex(frac(1, 4));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->re, 0.25);
  // 2^2000 is outside the range of a double, and the conversion then gives no value at all instead
  // of an infinity.
  EXPECT_FALSE(value_to_complex(big(pow2(2000))));
  EXPECT_FALSE(value_to_complex(value_from_str("1")));
  EXPECT_FALSE(value_to_complex(PyValue::none()));
}

TEST(ValueToRatio, Table) {
  // A float has no ratio here, even 0.5, which is exactly 1/2. The exact ratio of a float comes
  // from float_integer_ratio, tested next.
  EXPECT_FALSE(value_to_ratio(PyValue::from_float(0.5)));
  EXPECT_FALSE(value_to_ratio(value_from_str("1")));
  EXPECT_EQ(*value_to_ratio(PyValue::from_bool(true)), Rational(1));
  EXPECT_EQ(*value_to_ratio(PyValue::from_bool(false)), Rational(0));
  EXPECT_EQ(*value_to_ratio(PyValue::from_int(INT64_MIN)), Rational(bigint_from_i64(INT64_MIN)));
  EXPECT_EQ(*value_to_ratio(big(pow2(100))), Rational(pow2(100)));
  EXPECT_EQ(*value_to_ratio(frac(-3, 4)), Rational(-3, 4));
}

TEST(FloatIntegerRatio, Table) {
  struct Case {
    double x;
    BigInt num, den;
  };
  BigInt e300;
  mpz_set_d(e300.get_mpz_t(), 1e300);  // exact: 1e300 is an integer
  // Each finite double is a whole number times a power of two, so the ratio is exact: 0.1 is
  // 3602879701896397 / 2^55, and the smallest subnormal is 1 / 2^1074. Numerator and denominator
  // are checked separately, which also requires lowest terms: -0.75 must be -3 / 4. Both zeros
  // give 0 / 1.
  std::vector<Case> cases = {
      {-0.75, -3, 4},
      {0.1, BigInt("3602879701896397"), BigInt("36028797018963968")},
      {1e300, e300, 1},
      {5e-324, 1, pow2(1074)},
      {0.0, 0, 1},
      {-0.0, 0, 1},
      {1.0, 1, 1},
      {-std::numeric_limits<double>::max(), -(pow2(1024) - pow2(971)), 1},
      {2.2250738585072014e-308, 1, pow2(1022)},
      {3 * 5e-324, 3, pow2(1074)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    auto r = float_integer_ratio(c.x);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().get_num(), c.num);
    EXPECT_EQ(r.value().get_den(), c.den);
  }
  // NaN and infinity have no ratio, and they fail with different kinds of error.
  EXPECT_EQ(float_integer_ratio(NAN).error(), PyError::value("cannot convert NaN to integer ratio"));
  EXPECT_EQ(float_integer_ratio(-HUGE_VAL).error(), PyError::overflow());
}

// A big float of prec bits equal to 1 + 2^-a + 2^-b (b = 0: no third term).
BigFloat one_plus(mpfr_prec_t prec, int a, int b = 0) {
  BigFloat f(prec);
  mpfr_set_ui(f.get(), 1, MPFR_RNDN);
  mpfr_t t;
  // Eight bits are plenty, as a power of two needs only one. The sum is exact as long as prec is
  // larger than both a and b. This is a raw MPFR variable, so it has to be cleared by hand below.
  mpfr_init2(t, 8);
  mpfr_set_ui_2exp(t, 1, -a, MPFR_RNDN);
  mpfr_add(f.get(), f.get(), t, MPFR_RNDN);
  if (b) {
    mpfr_set_ui_2exp(t, 1, -b, MPFR_RNDN);
    mpfr_add(f.get(), f.get(), t, MPFR_RNDN);
  }
  mpfr_clear(t);
  return f;
}

TEST(BigfloatToF64, Table) {
  // Doubles just above 1 are 2^-52 apart, so 1 + 2^-53 is an exact tie and goes to the even 1. The
  // extra 2^-100 in the next line breaks the tie upwards. In the third, the tie lies between 1 +
  // 2^-52, which is odd, and 1 + 2^-51, which wins. 2^-54 is below half a step and is dropped.
  EXPECT_EQ(bigfloat_to_f64(one_plus(200, 53)), 1.0);  // a tie, to even
  EXPECT_EQ(bigfloat_to_f64(one_plus(200, 53, 100)), 1.0 + std::ldexp(1.0, -52));
  EXPECT_EQ(bigfloat_to_f64(one_plus(200, 52, 53)), 1.0 + std::ldexp(2.0, -52));  // odd: tie up
  EXPECT_EQ(bigfloat_to_f64(one_plus(64, 54)), 1.0);

  // A new big float holds NaN until it is set.
  BigFloat nan(80);
  EXPECT_TRUE(std::isnan(bigfloat_to_f64(nan)));
  BigFloat inf(80);
  mpfr_set_inf(inf.get(), -1);
  EXPECT_EQ(bigfloat_to_f64(inf), -HUGE_VAL);
  BigFloat zero(80);
  mpfr_set_zero(zero.get(), -1);
  // The sign of a big float's zero is dropped, unlike that of a float value, which keeps -0.0.
  EXPECT_EQ(bits(bigfloat_to_f64(zero)), bits(0.0));

  // Just below 2^1024 with 64 set bits rounds up past the range.
  BigFloat top(64);
  mpfr_set_ui_2exp(top.get(), 1, 1024, MPFR_RNDN);
  // The value is now 2^1024 - 2^960, closer to 2^1024 than to the largest double, so the result is
  // infinite with the sign kept.
  mpfr_nextbelow(top.get());
  EXPECT_EQ(bigfloat_to_f64(top), HUGE_VAL);
  mpfr_neg(top.get(), top.get(), MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(top), -HUGE_VAL);

  // The smallest subnormal and a value rounded again by the scaling:
  // 3 * 2^-1076 rounds to 53 bits exactly, then scalbn rounds 0.75 ulp up.
  BigFloat tiny(100);
  // Three quarters of the smallest subnormal, 2^-1074, is nearer to it than to zero.
  mpfr_set_ui_2exp(tiny.get(), 3, -1076, MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(tiny), 5e-324);
  mpfr_set_ui_2exp(tiny.get(), 1, -1074, MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(tiny), 5e-324);
  // Just above half the smallest subnormal: the 53-bit step rounds it to the
  // exact half, which the scaling then rounds to even (zero).
  mpfr_set_ui_2exp(tiny.get(), 1, -1075, MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(tiny), 0.0);
  BigFloat above(100);
  // This is 2^-1075 + 2^-1135. It has 61 significant bits, so the step to 53 bits loses the last
  // one.
  mpfr_set_ui_2exp(above.get(), (uint64_t(1) << 60) + 1, -1135, MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(above), 0.0);
  mpfr_set_ui_2exp(tiny.get(), 1, -100000, MPFR_RNDN);
  EXPECT_EQ(bigfloat_to_f64(tiny), 0.0);
}

TEST(ValueToBigfloat, PrecisionAndKinds) {
  // The working precision lasts beyond a single call, so the guard is created before the first
  // change to it.
  PrecisionGuard guard;
  mp_restore_precision(53);
  auto i = value_to_bigfloat(PyValue::from_int(INT64_MIN));
  ASSERT_TRUE(i);
  // The result has at least 64 bits even though the working precision is 53, so each 64-bit
  // integer is held exactly.
  EXPECT_EQ(i->precision(), 64);
  EXPECT_EQ(mpfr_cmp_si(i->get(), INT64_MIN), 0);

  auto f = value_to_bigfloat(PyValue::from_float(0.1));
  ASSERT_TRUE(f);
  EXPECT_EQ(mpfr_cmp_d(f->get(), 0.1), 0);

  auto m = value_to_bigfloat(mpf("0.1", 200));
  ASSERT_TRUE(m);
  // A value that is already a big float keeps its own 200 bits and is not rounded to the working
  // precision.
  EXPECT_EQ(m->precision(), 200);

  auto b = value_to_bigfloat(big(pow2(100) + 1));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->precision(), 64);
  // 2^100 + 1 would need 101 bits, so the final one is lost.
  EXPECT_EQ(mpfr_cmp_z(b->get(), pow2(100).get_mpz_t()), 0);  // rounded to 64 bits

  auto q = value_to_bigfloat(frac(1, 3));
  ASSERT_TRUE(q);
  EXPECT_EQ(bigfloat_to_f64(*q), 1.0 / 3.0);

  mp_restore_precision(300);
  auto hi = value_to_bigfloat(PyValue::from_bool(true));
  ASSERT_TRUE(hi);
  // Above 64 bits the working precision decides, even for a simple bool.
  EXPECT_EQ(hi->precision(), 300);

  EXPECT_FALSE(value_to_bigfloat(value_from_str("1")));
  EXPECT_FALSE(value_to_bigfloat(PyValue::from_complex(1, 0)));
}

TEST(ValueFromBigintLimited, SizeGuard) {
  // 2^(n-1) has exactly n bits, so this is the smallest integer of the greatest allowed length.
  // 2^n has one bit more and is refused, whatever its sign.
  auto ok = value_from_bigint_limited(pow2(kMaxIntResultBits - 1));
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(ok.value().is(PyKind::BigInt));
  auto no = value_from_bigint_limited(-pow2(kMaxIntResultBits));
  ASSERT_FALSE(no.ok());
  EXPECT_EQ(no.error(), PyError::unsupported("an integer beyond 64 bits"));
  auto small = value_from_bigint_limited(bigint_from_i64(INT64_MIN));
  ASSERT_TRUE(small.ok());
  // An integer that fits 64 bits comes back as the plain Int kind and not as BigInt.
  EXPECT_TRUE(small.value().is(PyKind::Int));
  EXPECT_EQ(small.value().as_int(), INT64_MIN);
}

// Fixture rows from CPython: float(int) and float(Fraction(n, d)).
BigInt from_hex(const std::string& s) {
  BigInt v;
  bool neg = !s.empty() && s[0] == '-';
  // The sign is skipped here and applied at the return. The check is an EXPECT because an ASSERT
  // returns without a value and cannot be used in a function that returns one.
  EXPECT_EQ(mpz_set_str(v.get_mpz_t(), s.c_str() + (neg ? 1 : 0), 16), 0) << s;
  // Negating a GMP integer gives an expression object, so it is converted to give both branches
  // the same type.
  return neg ? BigInt(-v) : v;
}
// The fixture stores a double as the hexadecimal digits of its 64 bits, which avoids rounding in
// decimal text.
uint64_t hex_bits(const std::string& s) { return std::stoull(s, nullptr, 16); }

TEST(ConvertOracle, BigIntToF64MatchesCPython) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/convert/int_to_float.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string n, want;
    ls >> n >> want;
    PyValue v = big(from_hex(n));
    auto r = value_to_f64(v);
    // A row holds the integer in hexadecimal and then either the bits of the wanted double or this
    // word.
    if (want == "OVERFLOW") {
      ASSERT_FALSE(r.ok()) << n;
      EXPECT_EQ(r.error(), PyError::overflow());
    } else {
      ASSERT_TRUE(r.ok()) << n;
      EXPECT_EQ(bits(r.value()), hex_bits(want)) << n;
    }
    ++rows;
  }
  // Guards against a cut fixture, which would otherwise pass with few or no rows checked.
  EXPECT_GT(rows, 2000);
}

TEST(ConvertOracle, RationalToF64MatchesCPython) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/convert/fraction_to_float.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string n, d, want;
    ls >> n >> d >> want;
    Rational q(from_hex(n), from_hex(d));
    // The fixture's pair need not be in lowest terms, so it is reduced before use.
    q.canonicalize();
    // rational_to_f64 returns a plain double, so there is no overflow branch like the one for
    // integers.
    EXPECT_EQ(bits(rational_to_f64(q)), hex_bits(want)) << n << " / " << d;
    ++rows;
  }
  EXPECT_GT(rows, 2000);
}

}  // namespace
}  // namespace convert_test
}  // namespace qv
