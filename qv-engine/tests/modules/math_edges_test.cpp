// math_call, the gamma functions and the logarithm kernels on their edges:
// exact paths, domain and overflow errors, dispatch order and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math_test_util.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace math_edges_test {
namespace {

using namespace math_test;

// Runs the math dispatcher and the numeric helpers beneath it over fixed rows of input and
// expected outcome. An expectation can hold a value or an error, so successes and failures share
// one table and one loop. The smaller tests call the result check, the logarithm kernels, sinpi
// and the gamma functions directly, which separates a numeric difference from one in dispatch or
// error mapping. Expected logarithms of huge integers are computed by big_log from a mantissa and
// a power of two instead of being written as literals.
struct MathCase {
  const char* name;
  PyValue x;
  Outcome want;
};

// log(m) + c*u for a big integer with |x| = m * 2^c, computed independently.
double big_log(const char* name, const BigInt& x, double u) {
  // For a positive x the base 2 size is its bit length, so x / 2^c lies in [0.5, 1). For x = 8, c
  // is 4 and m is 0.5.
  uint64_t c = mpz_sizeinbase(x.get_mpz_t(), 2);
  Rational q(x, 1);
  // Dividing the rational by a power of two is exact, so the mantissa is rounded just once, in
  // rational_to_f64.
  mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), c);
  double m = rational_to_f64(q);
  // A long run of one bits rounds up to 1.0, outside the mantissa range. Halving m and raising c
  // keeps the product: 2^1100 - 1 starts with c = 1100 and ends as 0.5 * 2^1101, whose base 2
  // logarithm is -1 + 1101 = 1100.
  if (m == 1.0) {
    m = 0.5;
    ++c;
  }
  // The caller must pass u as the logarithm of 2 in the base that name selects, or the two terms
  // are in different bases: fm_log(2.0) for "log", 0.3010299956639812 for "log10".
  return math_log_base(name, m) + static_cast<double>(c) * u;
}

BigInt pow_big(unsigned long b, unsigned long e) {
  BigInt v;
  mpz_ui_pow_ui(v.get_mpz_t(), b, e);
  return v;
}

TEST(MathCall, EdgeTable) {
  const double pi = 3.141592653589793;
  BigInt ten400 = pow_big(10, 400);
  BigInt float1e300;
  // The double 1e300 is not exactly 10^300. Taking the integer from the double itself gives the
  // digits that floor must return.
  mpz_set_d(float1e300.get_mpz_t(), 1e300);
  // This has 2001 bits, so the mantissa is exactly 0.5 and the base 2 logarithm is -1 + 2001 =
  // 2000 with no rounding.
  BigInt two2000 = pow_big(2, 2000);
  BigInt near_pow2 = pow_big(2, 1100) - 1;  // rounds up to 2^1100: m becomes 0.5

  // Signs matter in several rows. Negative fractions separate the rounding modes: -7/2 floors to
  // -4 but truncates to -3. Gamma underflows to a signed zero whose sign alternates between poles,
  // so -300.5 expects -0.0 and -301.5 expects 0.0. An integer of 10^400 has a logarithm, yet isinf
  // and isfinite report overflow for it, because they need it as a float first.
  const std::vector<MathCase> cases = {
      // Exact rounding of fractions, integers and floats.
      {"floor", Fr(-7, 2), I(-4)},
      {"ceil", Fr(-7, 2), I(-3)},
      {"trunc", Fr(-7, 2), I(-3)},
      {"floor", Fr(7, 2), I(3)},
      {"ceil", Fr(7, 2), I(4)},
      {"floor", I(5), I(5)},
      {"ceil", I(INT64_MAX), I(INT64_MAX)},
      {"floor", F(2.5), I(2)},
      {"ceil", F(-2.5), I(-2)},
      {"trunc", F(-2.5), I(-2)},
      {"floor", F(-0.5), I(-1)},
      {"floor", F(1e300), value_from_bigint(float1e300)},
      {"floor", B(true), I(1)},
      {"ceil", PowInt(10, 30), PowInt(10, 30)},
      {"trunc", PowInt(10, 30, -1), PowInt(10, 30, -1)},
      {"floor", F(kNaN), PyError::value("cannot convert float NaN to integer")},
      {"trunc", F(-kNaN), PyError::value("cannot convert float NaN to integer")},
      {"ceil", F(kInf), Ovf()},
      {"floor", F(-kInf), Ovf()},
      {"ceil", Fr(1, 3), I(1)},  // a fraction that also has a float value

      // Logarithms, including big integers beyond the float range.
      {"log", F(0.0), Domain()},
      {"log", I(0), Domain()},
      {"log", I(-1), Domain()},
      {"log", F(-0.0), Domain()},
      {"log", F(kNaN), F(kNaN)},
      {"log", F(kInf), F(kInf)},
      {"log2", F(8.0), F(3.0)},
      {"log2", F(0.0), Domain()},
      {"log10", F(1000.0), F(3.0)},
      {"log10", F(-1.0), Domain()},
      {"log", value_from_bigint(ten400), F(big_log("log", ten400, fm_log(2.0)))},
      {"log10", value_from_bigint(ten400), F(big_log("log10", ten400, 0.3010299956639812))},
      {"log2", value_from_bigint(two2000), F(2000.0)},
      {"log2", value_from_bigint(near_pow2), F(1100.0)},
      {"log10", PowInt(10, 400, -1), Domain()},
      {"log", PowInt(10, 400, -1), Domain()},
      {"log", PowInt(2, 1000), F(fm_log(0x1p1000))},  // in range: through the float
      {"log", PowInt(2, 1000, -1), Domain()},

      // Domains and NaN handling.
      {"asin", F(kNaN), Domain()},
      {"acos", F(kNaN), Domain()},
      {"asin", F(1.0000000000000002), Domain()},
      {"acos", F(-1.0), F(pi)},
      {"acosh", F(kNaN), F(kNaN)},
      {"atanh", F(kNaN), F(kNaN)},
      {"log1p", F(kNaN), F(kNaN)},
      {"sqrt", F(kNaN), F(kNaN)},
      {"sqrt", F(-0.0), F(-0.0)},
      {"sqrt", F(-1e-300), Domain()},
      {"sqrt", I(16), F(4.0)},
      {"acosh", F(0.999), Domain()},
      {"acosh", F(1.0), F(0.0)},
      {"atanh", F(1.0), Domain()},
      {"atanh", F(-1.0), Domain()},
      {"log1p", F(-1.0), Domain()},
      {"log1p", F(-1.5), Domain()},
      {"exp", F(1000.0), Ovf()},
      {"exp", F(kInf), F(kInf)},
      {"exp", F(-kInf), F(0.0)},
      {"exp", F(kNaN), F(kNaN)},
      {"expm1", F(1000.0), Ovf()},
      {"expm1", F(-kInf), F(-1.0)},
      {"sinh", F(kInf), F(kInf)},
      {"sinh", F(-1000.0), Ovf()},
      {"cosh", F(-1000.0), Ovf()},
      {"cosh", F(-kInf), F(kInf)},
      {"tanh", F(-kInf), F(-1.0)},
      {"sin", F(kInf), Domain()},
      {"cos", F(-kInf), Domain()},
      {"tan", F(kInf), Domain()},
      {"sin", F(kNaN), F(kNaN)},
      {"sin", F(-0.0), F(-0.0)},
      {"erf", F(kInf), F(1.0)},
      {"erfc", F(-kInf), F(2.0)},
      {"atan", F(kInf), F(pi / 2)},
      {"fabs", F(-0.0), F(0.0)},
      {"fabs", I(-3), F(3.0)},

      // Gamma and lgamma.
      {"gamma", I(5), F(24.0)},
      {"gamma", F(23.0), F(1124000727777607680000.0)},
      {"gamma", F(0.0), Domain()},
      {"gamma", F(-0.0), Domain()},
      {"gamma", I(-3), Domain()},
      {"gamma", F(171.7), Ovf()},
      {"gamma", F(201.0), Ovf()},
      {"gamma", F(-kInf), Domain()},
      {"gamma", F(kInf), F(kInf)},
      {"gamma", F(kNaN), F(kNaN)},
      {"gamma", F(-300.5), F(-0.0)},
      {"gamma", F(-301.5), F(0.0)},
      {"gamma", F(1e-30), F(1.0 / 1e-30)},  // 1.0000000000000001e30
      {"gamma", F(-1e-30), F(-1.0 / 1e-30)},
      {"gamma", F(5e-324), Ovf()},
      {"gamma", F(0.5), F(1.7724538509055159)},
      {"lgamma", I(1), F(0.0)},
      {"lgamma", F(2.0), F(0.0)},
      {"lgamma", F(0.0), Domain()},
      {"lgamma", I(-4), Domain()},
      {"lgamma", F(-kInf), F(kInf)},
      {"lgamma", F(kInf), F(kInf)},
      {"lgamma", F(kNaN), F(kNaN)},
      {"lgamma", F(1e-30), F(-fm_log(1e-30))},
      {"lgamma", F(1e308), Ovf()},

      // Degrees, radians and the classifiers.
      {"degrees", F(pi), F(180.0)},
      {"radians", I(180), F(pi)},
      {"isinf", PowInt(10, 400), Ovf()},
      {"isfinite", PowInt(10, 400), Ovf()},
      {"isnan", I(3), B(false)},
      {"isnan", B(true), B(false)},
      {"isnan", F(kNaN), B(true)},
      {"isinf", F(-kInf), B(true)},
      {"isfinite", F(kNaN), B(false)},
      {"isfinite", Fr(1, 3), B(true)},

      // Conversion before the name: unknown names, bad arguments.
      {"hypot", F(2.0), PyError::unsupported("math.hypot")},
      {"hypot", S("x"), PyError::type("a number is required")},
      {"ex", F(1.0), PyError::unsupported("math.ex")},
      {"", F(1.0), PyError::unsupported("math.")},
      {"isfinitex", F(1.0), PyError::unsupported("math.isfinitex")},
      {"Sin", F(1.0), PyError::unsupported("math.Sin")},
      {"sin", S("1"), PyError::type("a number is required")},
      {"sin", C(1.0, 0.0), PyError::type("a number is required")},
      {"floor", PyValue::none(), PyError::type("a number is required")},
  };
  // EXPECT keeps the loop going after a mismatch, so one run reports each wrong row; name and
  // argument are the only labels a row has.
  for (const auto& c : cases) {
    EXPECT_TRUE(matches(math_call(c.name, c.x), c.want)) << c.name << "(" << show(c.x) << ")";
  }
}

TEST(MathCall, NameWithEmbeddedNulIsUnsupported) {
  // The explicit length of 4 keeps the trailing NUL in the string. Built from the literal alone it
  // would stop at "sin", a supported name.
  const std::string name("sin\0", 4);
  auto r = math_call(name, F(1.0));
  // A fatal assertion, since the next line reads the error and needs the call to have failed.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrorKind::Unsupported);
}

TEST(MathCall, BigIntegerLogOfTenTo400) {
  // m is the float nearest 10**400 / 2**1329, about 0.6927 (921.034... overall).
  BigInt ten400 = pow_big(10, 400);
  // 400 * log2(10) is about 1328.8, so the number needs 1329 bits; big_log uses the same bit
  // length as its exponent.
  EXPECT_EQ(mpz_sizeinbase(ten400.get_mpz_t(), 2), 1329u);
  auto r = math_call("log", value_from_bigint(ten400));
  ASSERT_TRUE(r.ok());
  // The expected value is a literal, 400 * ln(10), so this check does not depend on math_log_base
  // as the table's big_log rows do.
  EXPECT_DOUBLE_EQ(r.value().as_float(), 921.0340371976182);
}

TEST(FloatResultCheck, Table) {
  struct Row {
    double r;
    // Decides whether a non-finite r is an error. With true, NaN becomes a domain error and either
    // infinity an overflow; with false, both pass through unchanged.
    bool finite;
    Outcome want;
  };
  const std::vector<Row> rows = {
      {kNaN, true, Domain()},   {kNaN, false, F(kNaN)}, {kInf, true, Ovf()},
      {-kInf, true, Ovf()},     {kInf, false, F(kInf)}, {1.5, true, F(1.5)},
  };
  for (const auto& row : rows) EXPECT_TRUE(matches(float_result_check(row.r, row.finite), row.want));
}

TEST(LogKernels, EdgeValues) {
  struct Row {
    // Kernels are called through plain pointers with no error mapping, so a logarithm of 0 is
    // expected to be -inf here, while math_call reports a domain error for it.
    double (*fn)(double);
    const char* label;
    double x;
    double want;
  };
  // The subnormal rows have exact answers in base 2: 5e-324 is 2^-1074, so fm_log2 must give
  // -1074. For log1p at 1e-300 the result is x itself; forming 1 + x first would round to 1 and
  // give 0.
  const std::vector<Row> rows = {
      {fm_log10, "log10", 1.0, 0.0},
      {fm_log10, "log10", 0.0, -kInf},
      {fm_log10, "log10", -0.0, -kInf},
      {fm_log10, "log10", -1.0, kNaN},
      {fm_log10, "log10", kInf, kInf},
      {fm_log10, "log10", kNaN, kNaN},
      {fm_log10, "log10", 5e-324, -323.3062153431158},
      {fm_log10, "log10", 1e22, 22.0},
      {fm_log10, "log10", 0.001, -3.0},
      {fm_log1p, "log1p", -1.0, -kInf},
      {fm_log1p, "log1p", -2.0, kNaN},
      {fm_log1p, "log1p", 1e-300, 1e-300},
      {fm_log1p, "log1p", -0.0, -0.0},
      {fm_log1p, "log1p", kInf, kInf},
      {fm_log1p, "log1p", -kInf, kNaN},
      {fm_log1p, "log1p", 1.718281828459045, 1.0},
      {fm_log2, "log2", 1.0, 0.0},
      {fm_log2, "log2", 8.0, 3.0},
      {fm_log2, "log2", 0.0, -kInf},
      {fm_log2, "log2", -0.0, -kInf},
      {fm_log2, "log2", -1.0, kNaN},
      {fm_log2, "log2", kInf, kInf},
      {fm_log2, "log2", kNaN, kNaN},
      {fm_log2, "log2", 5e-324, -1074.0},
      {fm_log2, "log2", 0x1p-1030, -1030.0},
      {fm_log2, "log2", 0.5, -1.0},
  };
  for (const auto& row : rows) {
    // Plain == would not serve here: NaN never equals NaN, and 0.0 == -0.0 would hide a lost sign.
    EXPECT_TRUE(same_double(row.fn(row.x), row.want))
        << row.label << "(" << row.x << ") = " << row.fn(row.x) << ", want " << row.want;
  }
}

TEST(Gamma, SinpiIsExactAtIntegersAndHalves) {
  struct Row {
    double x, want;
  };
  // Multiplying by a rounded pi and calling sin would leave about 1.2e-16 at 1.0 instead of zero.
  // Negative integers expect -0.0, 3.5 lies one full period after 1.5 and so gives -1, and 1e20 is
  // an even integer, so it gives 0.
  const std::vector<Row> rows = {{0.0, 0.0},  {-0.0, -0.0}, {1.0, 0.0},   {-1.0, -0.0},
                                 {0.5, 1.0},  {1.5, -1.0},  {-0.5, -1.0}, {2.0, 0.0},
                                 {3.5, -1.0}, {1e20, 0.0}};
  for (const auto& r : rows) EXPECT_TRUE(same_double(sinpi(r.x), r.want)) << r.x;
}

TEST(Gamma, OutcomesOfThePoles) {
  // At a pole, failed is set without overflow; math_call turns such inputs into domain errors, as
  // the table's gamma(-3) row shows.
  EXPECT_TRUE(math_gamma(-2.0).failed);
  EXPECT_FALSE(math_gamma(-2.0).overflow);
  // Here both flags are set: gamma(180) is 179!, beyond the largest double, since 171! already
  // exceeds it.
  EXPECT_TRUE(math_gamma(180.0).failed);
  EXPECT_TRUE(math_gamma(180.0).overflow);
  EXPECT_TRUE(math_lgamma(-7.0).failed);
  EXPECT_FALSE(math_lgamma(-7.0).overflow);
  // The two forms of the Lanczos sum meet at 5.
  EXPECT_NEAR(lanczos_gamma(4.999999999999999) / lanczos_gamma(5.0), 1.0, 1e-14);
}

}  // namespace
}  // namespace math_edges_test
}  // namespace qv
