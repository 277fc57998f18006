// zeta, e1, the incomplete gamma function, orthogonal polynomials and beta,
// with their edges and against mpmath.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <thread>

#include "mp/mp_test_util.h"

namespace qv {
namespace zeta_gamma_test {
namespace {

using namespace mptest;

// Tests the special functions in two ways: chosen edge arguments with known results, and fixture
// rows whose expected values are compared within a bound suited to each function. Calls go
// directly to functions such as mp_zeta or by name through mpmath_call. Their results are either
// unwrapped to a double by float_of or turned to text by outcome, so that values and errors
// compare alike. The working precision is shared state set through mp_restore_precision, and an e1
// result takes its kind from it: a Float up to 53 bits, an Mpf above.
class MpSpecial : public AtFiftyThree {};

// from_chars ignores the locale and gives the nearest double, which the exact polynomial
// comparisons depend on. Text it cannot parse leaves d at 0.
double num_of(const std::string& s) {
  if (s == "inf") return INFINITY;
  if (s == "-inf") return -INFINITY;
  if (s == "nan") return NAN;
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

// Uses EXPECT because a gtest ASSERT cannot return from a function with a result. After a failed
// check it returns NaN, which also fails any later equality or tolerance check.
double float_of(const PyResult<PyValue>& r) {
  EXPECT_TRUE(r.ok()) << outcome(r);
  EXPECT_TRUE(r.ok() && r.value().is(PyKind::Float)) << outcome(r);
  return r.ok() && r.value().is(PyKind::Float) ? r.value().as_float() : NAN;
}

TEST_F(MpSpecial, ZetaEdges) {
  // Doubles between 1 and 2 are about 2.2e-16 apart, so this bound admits an error of one step but
  // not two.
  EXPECT_NEAR(float_of(mp_zeta(2.0)), 1.6449340668482264, 4e-16);
  EXPECT_EQ(float_of(mp_zeta(61.0)), 1.0);  // 2^-61 and 3^-61 vanish against 1
  EXPECT_TRUE(std::isnan(float_of(mp_zeta(NAN))));
  // The pole at exactly 1 is a Value error of its own, although the message for smaller arguments
  // reads s <= 1.
  EXPECT_EQ(outcome(mp_zeta(1.0)), "Value(\"zeta(1) is a pole\")");
  EXPECT_EQ(outcome(mp_zeta(0.5)), "Unsupported(\"mpmath.zeta for s <= 1\")");
  EXPECT_EQ(outcome(mp_zeta(-INFINITY)), "Unsupported(\"mpmath.zeta for s <= 1\")");
  // Plus infinity gives the limit of the series, 1, while minus infinity falls under the s <= 1
  // error above.
  EXPECT_EQ(float_of(mp_zeta(INFINITY)), 1.0);
}

TEST_F(MpSpecial, E1Edges) {
  // Zero of either sign gives infinity, so -0.0 must not count as negative. Strings are not
  // converted, and a complex number is refused even when its imaginary part is 0.
  const struct {
    PyValue x;
    const char* want;
  } cases[] = {
      {I(0), "inf"},
      {F(-0.0), "inf"},
      {F(INFINITY), "0.0"},
      {F(NAN), "nan"},
      {I(-1), "Unsupported(\"mpmath.e1 of a negative argument (complex)\")"},
      {F(-INFINITY), "Unsupported(\"mpmath.e1 of a negative argument (complex)\")"},
      {S("1"), "Type(\"e1 of a non-number\")"},
      {C(1, 0), "Type(\"e1 of a non-number\")"},
      {I(1), "0.21938393439552029"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(mp_e1(c.x)), c.want) << c.want;
  // 25 takes the continued fraction.
  EXPECT_NEAR(float_of(mp_e1(I(25))), 5.348899755340217e-13, 1e-27);
}

TEST_F(MpSpecial, E1PrecisionLimit) {
  // 301 is the first precision above the limit. Zero still answers there, so its infinity does not
  // depend on the series being available, and it comes back as an mpf rather than a Float.
  mp_restore_precision(301);
  EXPECT_EQ(outcome(mp_e1(I(1))), "Unsupported(\"mpmath.e1 above 300 bits\")");
  EXPECT_EQ(outcome(mp_e1(I(0))), "mpf('inf')");
  mp_restore_precision(300);
  PyResult<PyValue> r = mp_e1(I(1));
  // ASSERT, since the next line reads the mpf and must not run on an error or on another kind.
  ASSERT_TRUE(r.ok() && r.value().is(PyKind::Mpf));
  EXPECT_EQ(r.value().mpf().precision(), 300);
}

TEST_F(MpSpecial, GammaincEdges) {
  // The upper function of order 1 is e^-x, so it is 1 at x = 0. At x = infinity nothing of the
  // integral is left.
  EXPECT_EQ(float_of(mp_gammainc(1.0, 0.0)), 1.0);
  EXPECT_EQ(float_of(mp_gammainc(2.0, INFINITY)), 0.0);
  EXPECT_EQ(float_of(mp_gammainc(3.0, -2.0)), 2.0);  // x <= 0: the whole gamma function
  EXPECT_EQ(outcome(mp_gammainc(0.0, 1.0)), "Unsupported(\"mpmath.gammainc of an order <= 0\")");
  // A NaN order is reported like an order <= 0 and does not come back as nan.
  EXPECT_EQ(outcome(mp_gammainc(NAN, 1.0)), "Unsupported(\"mpmath.gammainc of an order <= 0\")");
  EXPECT_EQ(outcome(mp_gammainc(200.0, 1.0)), "Overflow");  // gamma(200) overflows
  const GammaPQ pq = gammainc_pq(1.0, 1.0);  // P = 1 - 1/e
  // P and Q are the lower and upper shares of the gamma function and add up to 1. At a = 1 the
  // upper share is e^-x, here 1/e.
  EXPECT_NEAR(pq.p, 0.6321205588285577, 1e-15);
  EXPECT_NEAR(pq.q, 0.36787944117144233, 1e-15);
  const GammaPQ series = gammainc_pq(5.0, 2.0);  // x < a + 1: the series
  EXPECT_NEAR(series.p + series.q, 1.0, 1e-15);
}

TEST_F(MpSpecial, OrthogonalPolynomialEdges) {
  // The flag chooses the family: true gives Legendre, false Chebyshev of the first kind. P_2(1/2)
  // = (3/4 - 1) / 2 = -0.125, and on the next line T_3(1/2) = 4/8 - 3/2 = -1.
  EXPECT_EQ(orthogonal_poly_value(true, 2, Rational(1, 2)), -0.125);
  EXPECT_EQ(orthogonal_poly_value(false, 3, Rational(1, 2)), -1.0);
  EXPECT_EQ(orthogonal_poly_value(true, 0, Rational(7)), 1.0);
  EXPECT_EQ(orthogonal_poly_value(false, 1, Rational(-3, 4)), -0.75);
  // P_3(1/3) = (5/27 - 1) / 2 * ... exactly -0.40740740...: a non-dyadic
  // rational takes the plain recurrence.
  EXPECT_EQ(orthogonal_poly_value(true, 3, Rational(1, 3)), -11.0 / 27.0);
  // T_4(x) = 8x^4 - 8x^2 + 1 gives 8/81 - 72/81 + 81/81 = 17/81. Equality with the rounded
  // quotient leaves no room for error built up along the recurrence.
  EXPECT_EQ(orthogonal_poly_value(false, 4, Rational(1, 3)), 17.0 / 81.0);
  // The largest degree at the smallest double finishes and is exact.
  EXPECT_EQ(orthogonal_poly_value(false, 5000, float_integer_ratio(5e-324).value()), 1.0);
  EXPECT_EQ(orthogonal_poly_value(true, 5000, float_integer_ratio(1.0).value()), 1.0);
  // At -1 a Legendre polynomial is 1 for an even degree and -1 for an odd one; 5000 is even.
  EXPECT_EQ(orthogonal_poly_value(true, 5001 - 1, float_integer_ratio(-1.0).value()), 1.0);
  // T_1000(3) is about (3 + sqrt 8)^1000 / 2, far beyond the largest double, so the conversion
  // yields infinity instead of an error.
  EXPECT_EQ(orthogonal_poly_value(false, 1000, float_integer_ratio(3.0).value()), INFINITY);
}

TEST_F(MpSpecial, BetaAndItsLogGamma) {
  // beta(2, 3) = 1! * 2! / 4! = 2/24.
  EXPECT_NEAR(value_to_f64(mpmath_call("beta", std::vector<PyValue>{I(2), I(3)}).value()).value(),
              1.0 / 12.0, 1e-16);
  // Negative non-integral arguments carry the sign of the gamma values.
  const double b = value_to_f64(mpmath_call("beta", std::vector<PyValue>{F(-0.5), F(1.5)}).value()).value();
  // gamma(-0.5) = -2 sqrt(pi) and gamma(1.5) = sqrt(pi)/2, with gamma(1) = 1 below them, so the
  // value is -pi. Adding log gammas alone would lose that sign.
  EXPECT_LT(b, 0.0);
  // The arguments add up to 0, where gamma has a pole. The line below meets the pole at -2
  // directly.
  EXPECT_EQ(outcome(mpmath_call("beta", std::vector<PyValue>{F(-0.5), F(0.5)})), "Value(\"beta\")");
  EXPECT_EQ(lgamma_for_beta(-2.0).error().diagnostic(), "Value(\"beta\")");
  EXPECT_NEAR(lgamma_for_beta(5.0).value(), std::log(24.0), 1e-15);
}

TEST_F(MpSpecial, DoubleFunctionsAgreeWithMpmath) {
  int checked = 0;
  for (const auto& w : fixture_lines("dbl")) {
    // Columns are the function name, two arguments and the expected value. The second argument is
    // parsed for zeta rows too but not used there.
    const double a = num_of(w[2]), b = num_of(w[3]), want = num_of(w[4]);
    PyResult<PyValue> r = PyError::other("unknown");
    if (w[1] == "zeta")
      r = mp_zeta(a);
    else if (w[1] == "gammainc")
      r = mp_gammainc(a, b);
    else
      r = mpmath_call(w[1], std::vector<PyValue>{F(a), F(b)});
    const double got = float_of(r);
    // The bound is relative, so an expected 0 must be met exactly. Infinite or NaN expectations
    // would fail, because their difference is NaN.
    EXPECT_LE(std::fabs(got - want), 1e-14 * std::fabs(want)) << w[1] << "(" << w[2] << ", " << w[3] << ")";
    ++checked;
  }
  // An empty or shortened fixture would otherwise pass without testing anything.
  EXPECT_GT(checked, 90);
}

TEST_F(MpSpecial, OrthogonalPolynomialsAreExact) {
  int checked = 0;
  for (const auto& w : fixture_lines("poly")) {
    // The degree goes in as an int and the point as a float.
    const std::vector<PyValue> args{I(std::stoll(w[2])), F(num_of(w[3]))};
    PyResult<PyValue> r = mpmath_call(w[1], args);
    const double got = float_of(r);
    const double want = num_of(w[4]);
    EXPECT_EQ(got, want) << w[1] << "(" << w[2] << ", " << w[3] << ")";
    // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << w[1] << "(" << w[2] << ", " << w[3] << ")";
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST_F(MpSpecial, E1AgreesWithMpmathWithinOneUlp) {
  int checked = 0;
  for (const auto& w : fixture_lines("big")) {
    // The same rows serve other functions, and their columns need not mean the same.
    if (w[1] != "e1") continue;
    const uint64_t p = std::stoull(w[2]);
    // Each big number takes two columns, a text and an integer.
    const BigFloat x = exact_big(w[3], std::stol(w[4]));
    const BigFloat want = exact_big(w[5], std::stol(w[6]));
    // Must come before the call, because mp_e1 takes the precision from this setting and not from
    // its argument.
    mp_restore_precision(p);
    PyResult<PyValue> r = mp_e1(value_from_bigfloat_box(x));
    ASSERT_TRUE(r.ok()) << outcome(r);
    // 64 bits hold a 53-bit double without rounding, so converting a Float result adds no error to
    // the measured distance.
    BigFloat got(64);
    if (p <= 53) {
      ASSERT_TRUE(r.value().is(PyKind::Float));
      mpfr_set_d(got.get(), r.value().as_float(), MPFR_RNDN);
    } else {
      ASSERT_TRUE(r.value().is(PyKind::Mpf));
      EXPECT_EQ(r.value().mpf().precision(), static_cast<mpfr_prec_t>(p));
      got = r.value().mpf();
    }
    EXPECT_LE(ulps(got, want, p), 1.0) << "e1 at " << p << " of " << mpfr_get_d(x.get(), MPFR_RNDN);
    ++checked;
  }
  // Puts back double precision after the rows have changed it.
  mp_restore_precision(53);
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace zeta_gamma_test
}  // namespace qv
