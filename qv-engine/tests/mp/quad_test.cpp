// Integration over consecutive points and summation above 53 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mp/calculus_support.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace quad_test {
namespace {

using calc_test::CallLog;
using calc_test::fn_value;
using calc_test::MpCalc;
using calc_test::real_fn;

// Exercises mp_quad and mp_fsum through engine values: C++ lambdas are wrapped as callables by
// real_fn or fn_value, the interval ends are packed into a list by points, and the result is
// examined for success, kind and number. The quadrature tests fix the order in which outcomes are
// decided: empty intervals, then errors, then which failures at an end count as 0. Working
// precision is state outside the arguments, so the tests that need another precision set it just
// before the call.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Order and duplicates must survive here: {1, 0} has to reach mp_quad reversed to test the sign,
// and {1, 1} as an empty interval. Infinite ends travel as ordinary Floats.
PyValue points(std::initializer_list<double> xs) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(PyValue::from_float(x));
  return list_from_vec(std::move(items));
}

TEST_F(MpCalc, QuadValues) {
  struct Case {
    const char* name;
    std::function<double(double)> g;
    // The array behind each braced list lives as long as cases, because the rows are
    // aggregate-initialised in place. A Case copied out of this test would hold a dangling list.
    std::initializer_list<double> pts;
    double expected;
    double tolerance;
  };
  // Each pair of neighbouring points is one signed interval and the parts are added. For x^2 on
  // [0, 1, 2] that is 1/3 + 7/3 = 8/3, and swapping the ends flips the sign. A tolerance of 0.0
  // demands an exact result.
  const Case cases[] = {
      {"x^2 on [0, 1]", [](double x) { return x * x; }, {0, 1}, 1.0 / 3.0, 1e-15},
      {"x^2 on [1, 0]", [](double x) { return x * x; }, {1, 0}, -1.0 / 3.0, 1e-15},
      {"x^2 on [0, 1, 2]", [](double x) { return x * x; }, {0, 1, 2}, 8.0 / 3.0, 4e-15},
      {"sin on [0, pi]", [](double x) { return std::sin(x); }, {0, M_PI}, 2.0, 1e-15},
      {"1/x^2 on [1, inf]", [](double x) { return 1.0 / (x * x); }, {1, kInf}, 1.0, 1e-15},
      {"exp(-x^2) on [-inf, inf]", [](double x) { return std::exp(-x * x); }, {-kInf, kInf},
       std::sqrt(M_PI), 1e-15},
      {"exp(x) on [-inf, 0]", [](double x) { return std::exp(x); }, {-kInf, 0}, 1.0, 1e-14},
      {"exp(-x) on [inf, 0]", [](double x) { return std::exp(-x); }, {kInf, 0}, -1.0, 1e-14},
      {"x on [inf, inf]", [](double x) { return x; }, {kInf, kInf}, 0.0, 0.0},
      {"1/(1+x^2) on [0, inf]", [](double x) { return 1.0 / (1.0 + x * x); }, {0, kInf}, M_PI / 2, 1e-14},
      // log(0) = -inf where an abscissa rounds onto the end: counted as 0.
      {"log on [0, 1]", [](double x) { return std::log(x); }, {0, 1}, -1.0, 1e-12},
      {"sqrt on [0, 1]", [](double x) { return std::sqrt(x); }, {0, 1}, 2.0 / 3.0, 1e-14},
      {"cos on [-1, 0, 1]", [](double x) { return std::cos(x); }, {-1, 0, 1}, 2 * std::sin(1.0), 1e-15},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = mp_quad(real_fn(c.g), points(c.pts));
    // This must be an ASSERT, since the lines below read r.value(). The streamed r.error() is only
    // evaluated when the assertion fails, so it is not touched on a successful result.
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().diagnostic();
    ASSERT_TRUE(r.value().is(PyKind::Float)) << c.name;
    EXPECT_NEAR(r.value().as_float(), c.expected, c.tolerance) << c.name;
  }
}

TEST_F(MpCalc, QuadOnInfiniteIntervalNeedsNoBisectionFor1OverX2) {
  auto log = std::make_shared<CallLog>();
  PyResult<PyValue> r = mp_quad(real_fn([](double x) { return 1.0 / (x * x); }, log), points({1, kInf}));
  ASSERT_TRUE(r.ok());
  // Substituting x = 1/t turns the integral into that of the constant 1 on (0, 1], which a single
  // rule can integrate without splitting. Hence the exact comparison, and the call count below.
  EXPECT_EQ(r.value().as_float(), 1.0);
  EXPECT_EQ(log->args.size(), 15u);  // one Gauss-Kronrod rule, no bisection
}

TEST_F(MpCalc, QuadEmptyIntervalsCallNothing) {
  // Not even a function is needed when every interval is empty.
  PyResult<PyValue> r = mp_quad(PyValue::from_int(5), points({1, 1}));
  // The integer 5 is rejected as not callable over [0, 1] in QuadErrors, so success here shows
  // that the empty interval is settled before the integrand is looked at.
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().is(PyKind::Float));
  EXPECT_EQ(r.value().as_float(), 0.0);
}

TEST_F(MpCalc, QuadErrors) {
  const PyValue square = real_fn([](double x) { return x * x; });
  const PyValue failing = fn_value([](std::span<const PyValue>) -> PyResult<PyValue> {
    return PyError::value("integrand failed");
  });
  // The call itself succeeds here; the failure comes from using its result as a number. That
  // separates this case from failing, whose error is the integrand's own.
  const PyValue text = fn_value([](std::span<const PyValue>) -> PyResult<PyValue> {
    return value_from_str("x");
  });
  struct Case {
    const char* name;
    PyValue f;
    PyValue pts;
    PyError expected;
  };
  // Each row has one thing wrong, so the expected error cannot come from another check. The
  // non-callable and the failing integrand are tried on finite and infinite intervals, and must
  // give the same error in both.
  const Case cases[] = {
      {"one point", square, points({1}), PyError::type("quad needs at least two points")},
      {"no points", square, points({}), PyError::type("quad needs at least two points")},
      {"a text point", square, list_from_vec({PyValue::from_int(0), value_from_str("1")}),
       PyError::type("a number is required")},
      {"points not iterable", square, PyValue::from_int(3), PyError::type("object is not iterable")},
      {"not a function", PyValue::from_int(5), points({0, 1}), PyError::type("object is not callable")},
      {"not a function, infinite", PyValue::from_int(5), points({0, kInf}),
       PyError::type("object is not callable")},
      {"integrand error", failing, points({0, 1}), PyError::value("integrand failed")},
      {"integrand error, infinite", failing, points({-kInf, 0}), PyError::value("integrand failed")},
      {"non-numeric integrand", text, points({0, 1}), PyError::type("a number is required")},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = mp_quad(c.f, c.pts);
    ASSERT_FALSE(r.ok()) << c.name;
    // Compares the whole PyError rather than just its text, so an error of another kind with the
    // same words would fail.
    EXPECT_EQ(r.error(), c.expected) << c.name << ": " << r.error().diagnostic();
  }
}

TEST_F(MpCalc, QuadComplexIntegrands) {
  // x + x i gives a Complex; x + 0i (imaginary parts exactly 0) a Float.
  const PyValue both = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    const double x = a[0].as_float();
    return PyValue::from_complex(x, x);
  });
  const PyValue real_only = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    return PyValue::from_complex(a[0].as_float(), 0.0);
  });
  PyResult<PyValue> r = mp_quad(both, points({0, 1}));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value().is(PyKind::Complex));
  EXPECT_NEAR(r.value().re(), 0.5, 1e-15);
  EXPECT_NEAR(r.value().im(), 0.5, 1e-15);
  r = mp_quad(both, points({0, kInf}));  // diverges, but stays complex
  ASSERT_TRUE(r.ok());
  // Only the kind is checked, because a divergent integral has no value to compare with.
  EXPECT_TRUE(r.value().is(PyKind::Complex));
  r = mp_quad(real_only, points({0, 1}));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value().is(PyKind::Float));
  EXPECT_NEAR(r.value().as_float(), 0.5, 1e-15);
}

TEST_F(MpCalc, QuadEndSingularityCountsAsZero) {
  // Abscissas that round onto x = 1 divide by zero; they count as 0.
  auto hits = std::make_shared<int>(0);
  // The shared counter is captured by value as a pointer, so the callable and the test see the
  // same count however the callable is stored.
  const PyValue f = fn_value([hits](std::span<const PyValue> a) -> PyResult<PyValue> {
    const double x = a[0].as_float();
    if (x >= 1.0) {
      ++*hits;
      return PyError::zero_division();
    }
    return PyValue::from_float(1.0 / std::sqrt(1.0 - x));
  });
  PyResult<PyValue> r = mp_quad(f, points({0, 1}));
  ASSERT_TRUE(r.ok()) << r.error().diagnostic();
  // The exact integral is 2. Unlike the failing integrand in QuadErrors, this one fails only at
  // the end itself, and its finite values elsewhere must still be summed.
  EXPECT_NEAR(r.value().as_float(), 2.0, 1e-6);
  // Without this check the test could pass with no abscissa ever reaching 1, and the error path
  // would go untested.
  EXPECT_GT(*hits, 0);
  // A non-finite value on the end counts as 0 too.
  const PyValue inf_at_end = real_fn([](double x) { return x >= 1.0 ? kInf : 1.0 / std::sqrt(1.0 - x); });
  EXPECT_NEAR(calc_test::as_double(mp_quad(inf_at_end, points({0, 1}))), 2.0, 1e-6);
}

TEST_F(MpCalc, QuadWorkLimitOnAnEndIsNotSwallowed) {
  // The budget runs out exactly when the integrand is called on the end.
  const PyValue f = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    const double x = a[0].as_float();
    // Same integrand as in the previous test, so the kind of error is the only difference. If no
    // abscissa rounded onto 1, the call would succeed and the ASSERT_FALSE below would fail.
    if (x >= 1.0) return PyError::work_limit();
    return PyValue::from_float(1.0 / std::sqrt(1.0 - x));
  });
  PyResult<PyValue> r = mp_quad(f, points({0, 1}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PyError::work_limit());
  // The kind tells the work limit apart, not the text: an integrand's own
  // failure with the same words on the end counts as 0 like any other.
  const PyValue g = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    const double x = a[0].as_float();
    if (x >= 1.0) return PyError::unsupported("work limit");
    return PyValue::from_float(1.0 / std::sqrt(1.0 - x));
  });
  EXPECT_NEAR(calc_test::as_double(mp_quad(g, points({0, 1}))), 2.0, 1e-6);
}

TEST_F(MpCalc, QuadPrecisionSetsLevels) {
  // A rough integrand never converges, so the count of calls shows the levels:
  // one more level at 103 bits than at 53.
  auto count_calls = [](uint64_t bits) {
    mp_restore_precision(bits);
    auto log = std::make_shared<CallLog>();
    PyResult<PyValue> r = mp_quad(real_fn([](double x) { return std::fabs(x - 0.3); }, log), points({0, 1}));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a lambda that returns a count.
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.value().is(PyKind::Float));
    return log->args.size();
  };
  const size_t at53 = count_calls(53);
  const size_t at103 = count_calls(103);
  // The bound is a growth of more than half, with integer division: 101 calls at 53 bits would
  // require at least 101 + 50 + 1 = 152 at 103 bits.
  EXPECT_GT(at103, at53 + at53 / 2);
}

// ------------------------------------------------------------------ fsum

TEST_F(MpCalc, FsumAt53BitsIsNotApplicable) {
  const PyValue items[] = {PyValue::from_float(0.1), PyValue::from_float(0.2)};
  // An empty optional means that mp_fsum declines the job, which differs from a result holding an
  // error. The test sets no precision itself, so 53 bits must already be in force.
  EXPECT_FALSE(mp_fsum(items).has_value());
}

TEST_F(MpCalc, FsumAt103BitsIsExact) {
  calc_test::set_bits(103);
  const PyValue items[] = {PyValue::from_float(0.1), PyValue::from_float(0.2)};
  auto r = mp_fsum(items);
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->ok());
  ASSERT_TRUE(r->value().is(PyKind::Mpf));
  // As doubles, 0.2 is exactly twice 0.1, so the sum is three times a 53-bit mantissa and needs at
  // most 55 bits. It is therefore exact both here and at 103 bits, whereas a double sum would
  // round.
  BigFloat exact(200);
  mpfr_set_d(exact.get(), 0.1, MPFR_RNDN);
  mpfr_add_d(exact.get(), exact.get(), 0.2, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(r->value().mpf().get(), exact.get()));
}

TEST_F(MpCalc, FsumKeepsGuardBits) {
  // 1 + 2^-150 - 1 at 103 bits: the guard bits keep 2^-150 (167 bits would).
  calc_test::set_bits(103);
  BigFloat tiny(64);
  mpfr_set_ui_2exp(tiny.get(), 1, -150, MPFR_RNDN);
  // The order matters: with tiny between 1 and -1, the partial sum 1 + 2^-150 spans 151 bits.
  // Rounded to 103 bits it would become 1, and the total 0.
  const PyValue items[] = {PyValue::from_int(1), value_from_bigfloat_box(tiny), PyValue::from_int(-1)};
  auto r = mp_fsum(items);
  ASSERT_TRUE(r.has_value() && r->ok());
  EXPECT_EQ(mpfr_cmp(r->value().mpf().get(), tiny.get()), 0);
}

TEST_F(MpCalc, FsumOfANonNumber) {
  calc_test::set_bits(103);
  const PyValue items[] = {PyValue::from_float(1.0), value_from_str("2"), PyValue::from_float(3.0)};
  auto r = mp_fsum(items);
  // The optional is engaged although the sum fails: above 53 bits mp_fsum takes the job and
  // reports the bad item as an error. The text "2" is not parsed as a number.
  ASSERT_TRUE(r.has_value());
  ASSERT_FALSE(r->ok());
  EXPECT_EQ(r->error(), PyError::type("fsum of a non-number"));
}

}  // namespace
}  // namespace quad_test
}  // namespace qv
