// Root finding in a bracket, the first derivative at a point, and Ridders'
// extrapolation behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "modules/mpmath/ridders.h"
#include "mp/calculus_support.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace findroot_diff_test {
namespace {

using calc_test::CallLog;
using calc_test::fn_value;
using calc_test::MpCalc;
using calc_test::real_fn;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the bracket argument. The order of the ends is kept, so a test can pass a reversed
// bracket.
PyValue pair(double a, double b) {
  return list_from_vec({PyValue::from_float(a), PyValue::from_float(b)});
}

// ------------------------------------------------------------- findroot

TEST_F(MpCalc, FindrootBisectsToNeighbouringDoubles) {
  // The same limit applies at both precisions: the search works in doubles, so a higher setting
  // does not make the root finer.
  for (uint64_t bits : {53u, 103u}) {
    mp_restore_precision(bits);
    PyResult<PyValue> r = mp_findroot(real_fn([](double x) { return x * x - 2.0; }), pair(0, 2));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is(PyKind::Float)) << bits;  // a double at any precision
    const double root = r.value().as_float();
    // Allows one gap between neighbouring doubles at sqrt(2), which is 2^-52 or about 2.2e-16.
    EXPECT_LE(std::fabs(root - std::sqrt(2.0)), std::nextafter(std::sqrt(2.0), 2.0) - std::sqrt(2.0));
  }
}

TEST_F(MpCalc, FindrootResults) {
  struct Case {
    const char* name;
    std::function<double(double)> g;
    double a, b;
    double expected;
    size_t calls;  // 0: not checked
  };
  // The counts show that both ends are evaluated before either is accepted as a root: a root at
  // the left end still takes 2 calls, and one at the midpoint (1 + 3) / 2 = 2 takes a third. The
  // reversed bracket has f(5) = 117 and f(-1) = -9, so a sign change exists in either direction.
  const Case cases[] = {
      {"left end is a root", [](double x) { return x - 1.0; }, 1, 3, 1.0, 2},
      {"right end is a root", [](double x) { return x - 3.0; }, 1, 3, 3.0, 2},
      {"midpoint is a root", [](double x) { return x - 2.0; }, 1, 3, 2.0, 3},
      {"reversed bracket", [](double x) { return x * x * x - 8.0; }, 5, -1, 2.0, 0},
      // NaN beyond 3: the first midpoint already restores a sign change.
      {"NaN at the right end", [](double x) { return x < 3.0 ? x - 1.0 : kNaN; }, 0, 4, 1.0, 0},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<CallLog>();
    PyResult<PyValue> r = mp_findroot(real_fn(c.g, log), pair(c.a, c.b));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().diagnostic();
    EXPECT_NEAR(r.value().as_float(), c.expected, 1e-15) << c.name;
    if (c.calls != 0) {
      EXPECT_EQ(log->args.size(), c.calls) << c.name;
    }
  }
}

TEST_F(MpCalc, FindrootErrors) {
  const PyError no_change = PyError::unsupported("mpmath.findroot: no sign change in the bracket");
  const PyError no_bracket = PyError::unsupported("mpmath.findroot without a bracket");
  // Its only root is -1, outside the brackets used with it below, so it stays positive there.
  const PyValue line = real_fn([](double x) { return x + 1.0; });
  // Positive and negative ends, -0.5 at 0 and 0.5 at 1, get the search past its first check; the
  // first midpoint, 0.5, then falls in the failing range. The error has to come back unchanged.
  // The callable reads as_float directly, so it relies on being called with a Float.
  const PyValue failing = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    if (a[0].as_float() > 0.4 && a[0].as_float() < 0.6) return PyError::value("bad point");
    return PyValue::from_float(a[0].as_float() - 0.5);
  });
  struct Case {
    const char* name;
    PyValue f;
    PyValue bracket;
    PyError expected;
  };
  const Case cases[] = {
      {"same sign", line, pair(1, 2), no_change},
      {"three items", line, list_from_vec({PyValue::from_int(0), PyValue::from_int(1), PyValue::from_int(2)}),
       no_bracket},
      {"one item", line, list_from_vec({PyValue::from_int(0)}), no_bracket},
      {"a plain number", line, PyValue::from_int(1), PyError::type("object is not iterable")},
      {"a text end", line, list_from_vec({value_from_str("0"), PyValue::from_int(1)}),
       PyError::type("a number is required")},
      {"not a function", PyValue::from_int(1), pair(-2, 0), PyError::type("object is not callable")},
      {"failing midpoint", failing, pair(0, 1), PyError::value("bad point")},
      // A NaN end proves no sign change; bisection towards it must not end in
      // a point where f has no sign change.
      {"NaN at the tracked end", real_fn([](double x) { return x <= 0.0 ? kNaN : x + 1.0; }), pair(0, 1),
       no_change},
      {"NaN at the other end", real_fn([](double x) { return x >= 1.0 ? kNaN : x + 1.0; }), pair(0, 1),
       no_change},
      {"NaN everywhere inside", real_fn([](double x) { return x == -1.0 ? -1.0 : x == 1.0 ? 1.0 : kNaN; }),
       pair(-1, 1), no_change},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = mp_findroot(c.f, c.bracket);
    // The message reads the value only when there is one, so the ternary is needed even though the
    // text prints just on an unexpected success.
    ASSERT_FALSE(r.ok()) << c.name << " gave " << (r.ok() ? r.value().as_float() : 0.0);
    EXPECT_EQ(r.error(), c.expected) << c.name << ": " << r.error().diagnostic();
  }
}

// ----------------------------------------------------------------- diff

TEST_F(MpCalc, DiffAt53BitsUsesRidders) {
  const PyValue sine = real_fn([](double x) { return std::sin(x); });
  struct Case {
    const char* name;
    PyValue point;
  };
  // A point may be a bare number or a sequence with one coordinate, and the three forms must give
  // the same derivative.
  const Case cases[] = {
      {"float", PyValue::from_float(0.5)},
      {"list of one", list_from_vec({PyValue::from_float(0.5)})},
      {"tuple of one", tuple_from_vec({PyValue::from_float(0.5)})},
  };
  for (const Case& c : cases) {
    const PyValue args[] = {sine, c.point};
    PyResult<PyValue> r = mp_diff(args);
    ASSERT_TRUE(r.ok()) << c.name;
    ASSERT_TRUE(r.value().is(PyKind::Float)) << c.name;
    EXPECT_NEAR(r.value().as_float(), std::cos(0.5), 1e-13) << c.name;
  }
}

TEST_F(MpCalc, DiffErrors) {
  const PyValue sine = real_fn([](double x) { return std::sin(x); });
  // Used for a sequence with two coordinates and also for an empty one: anything but a single
  // coordinate gets this answer.
  const PyError higher = PyError::unsupported("mpmath.diff of higher order of a function with no expression");
  struct Case {
    const char* name;
    std::vector<PyValue> args;
    PyError expected;
  };
  const Case cases[] = {
      {"no point", {sine}, PyError::type("diff() needs a point")},
      {"two coordinates", {sine, list_from_vec({PyValue::from_float(1.0), PyValue::from_float(2.0)})}, higher},
      {"no coordinates", {sine, list_from_vec({})}, higher},
      {"text point", {sine, value_from_str("1")}, PyError::type("a number is required")},
      {"not a function", {PyValue::from_int(3), PyValue::from_float(1.0)},
       PyError::type("object is not callable")},
  };
  for (uint64_t bits : {53u, 103u}) {
    for (const Case& c : cases) {
      // Set again for each row, so a row that left the precision changed could not affect the next
      // one.
      mp_restore_precision(bits);
      PyResult<PyValue> r = mp_diff(c.args);
      ASSERT_FALSE(r.ok()) << c.name << " at " << bits;
      EXPECT_EQ(r.error(), c.expected) << c.name << " at " << bits << ": " << r.error().diagnostic();
      // Errors must leave the precision alone too. This matters above 53 bits, where the
      // derivative raises it for the time of the calls.
      EXPECT_EQ(mp_precision(), bits) << c.name;
    }
  }
}

TEST_F(MpCalc, DiffReturnsTheFunctionsErrorAtXPlusMinusH) {
  // Fails away from the point itself, where only x +- h are evaluated.
  const PyValue f = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    // Only the Float 1.0 is accepted. An Mpf counts as outside whatever its value, so the test
    // fails the callable on the big-float path as well.
    if (!a[0].is(PyKind::Float) || a[0].as_float() != 1.0) return PyError::value("outside");
    return PyValue::from_float(1.0);
  });
  for (uint64_t bits : {53u, 103u}) {
    mp_restore_precision(bits);
    const PyValue args[] = {f, PyValue::from_float(1.0)};
    PyResult<PyValue> r = mp_diff(args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), PyError::value("outside"));
    // At 103 bits the error arises while the precision is raised, so this also covers the restore
    // on the error path.
    EXPECT_EQ(mp_precision(), bits);
  }
}

// x*x through the runtime's operators, so Mpf arguments stay big floats.
PyValue square_fn() {
  return fn_value([](std::span<const PyValue> a) { return py_mul(a[0], a[0]); });
}

TEST_F(MpCalc, DiffAbove53BitsIsACentralDifferenceOnBigFloats) {
  calc_test::set_bits(103);
  auto seen = std::make_shared<uint64_t>(0);
  // Records the precision in force during the call, which cannot be seen from outside because it
  // is back at 103 once mp_diff returns.
  const PyValue f = fn_value([seen](std::span<const PyValue> a) {
    *seen = mp_precision();
    return py_mul(a[0], a[0]);
  });
  for (const PyValue& point : {PyValue::from_float(3.0), list_from_vec({PyValue::from_int(3)})}) {
    const PyValue args[] = {f, point};
    PyResult<PyValue> r = mp_diff(args);
    ASSERT_TRUE(r.ok()) << r.error().diagnostic();
    ASSERT_TRUE(r.value().is(PyKind::Mpf));
    // For a square the central difference has no truncation error: ((3+h)^2 - (3-h)^2) / 2h = 12h
    // / 2h = 6. The doubled working precision, 2 * 103 + 40 = 246 bits, keeps the small h terms
    // from being rounded away.
    EXPECT_EQ(mpfr_cmp_ui(r.value().mpf().get(), 6), 0);  // exact for a square
    EXPECT_EQ(*seen, 2u * 103 + 40);  // the calls run at 2p + 40 bits
    EXPECT_EQ(mp_precision(), 103u);
  }
}

TEST_F(MpCalc, DiffAbove53BitsOfAComplexFunctionIsComplex) {
  calc_test::set_bits(103);
  const PyValue f = fn_value([](std::span<const PyValue> a) -> PyResult<PyValue> {
    QV_TRY(PyValue sq, py_mul(a[0], a[0]));
    // The factor 1j makes the result complex although the argument is real.
    return py_mul(sq, PyValue::from_complex(0.0, 1.0));
  });
  const PyValue args[] = {f, PyValue::from_float(3.0)};
  PyResult<PyValue> r = mp_diff(args);
  ASSERT_TRUE(r.ok()) << r.error().diagnostic();
  // Complex arithmetic runs in doubles (there is no big complex value), so
  // only the kind is certain here.
  EXPECT_TRUE(r.value().is(PyKind::Complex));
}

TEST_F(MpCalc, DiffStepUnderflowsPast1064Bits) {
  calc_test::set_bits(1100);
  const PyValue args[] = {square_fn(), PyValue::from_float(3.0)};
  PyResult<PyValue> r = mp_diff(args);
  ASSERT_FALSE(r.ok());
  // The difference is divided by the step, so a step that has underflowed to zero has to show as
  // ZeroDivision and not as an infinity or NaN.
  EXPECT_EQ(r.error(), PyError::zero_division());
  EXPECT_EQ(mp_precision(), 1100u);
}

TEST_F(MpCalc, DiffRefusesAPrecisionBeyondTheCap) {
  // 2p + 40 passes the cap on working precision: an error, nothing changed.
  calc_test::set_bits(60000);
  const PyValue args[] = {square_fn(), PyValue::from_float(3.0)};
  PyResult<PyValue> r = mp_diff(args);
  ASSERT_FALSE(r.ok());
  // Only the kind is compared, so the wording may change. The request is for 2 * 60000 + 40 =
  // 120040 bits, and the check after this one shows that the refusal left the old setting in
  // place.
  EXPECT_EQ(r.error().kind, PyErrorKind::Value);
  EXPECT_EQ(mp_precision(), 60000u);
}

// ---------------------------------------------------------------- Ridders

TEST_F(MpCalc, RiddersFirstStep) {
  struct Case {
    double x;
    double first_call;
  };
  // The first step is a tenth of |x| but no less than 0.1 in these rows: 50 steps by 5 to 55, -50
  // steps by 5 to -45, while 0.5 would step by 0.05 and is raised to 0.1.
  const Case cases[] = {{0.0, 0.1}, {50.0, 55.0}, {-50.0, -45.0}, {0.5, 0.6}};
  for (const Case& c : cases) {
    auto log = std::make_shared<CallLog>();
    PyResult<double> d = diff_ridders(real_fn([](double x) { return x * x * x; }, log), c.x);
    ASSERT_TRUE(d.ok());
    // Guards the two indexed reads that follow.
    ASSERT_GE(log->args.size(), 2u);
    EXPECT_EQ(log->args[0], c.first_call) << c.x;
    // The second call mirrors the first around x: for 50 it is 50 - (55 - 50) = 45.
    EXPECT_EQ(log->args[1], c.x - (c.first_call - c.x)) << c.x;
    // The tolerance is relative for large derivatives, 7.5e-9 for 7500 at x = 50, and falls back
    // to 1e-12 at x = 0, where a relative one would be zero.
    EXPECT_NEAR(d.value(), 3 * c.x * c.x, 1e-12 * std::max(1.0, 3 * c.x * c.x)) << c.x;
    // Twelve rows with two calls each make 24 the upper limit, and the count is even because the
    // calls come in pairs.
    EXPECT_LE(log->args.size(), 24u);
    EXPECT_EQ(log->args.size() % 2, 0u);
  }
}

TEST_F(MpCalc, RiddersStopsEarlyOrAfterTwelveRows) {
  // Calls and answers of the tableau worked through by hand in doubles: a
  // line stops after two rows, exp(20x) at 0 runs all twelve.
  struct Case {
    const char* name;
    std::function<double(double)> g;
    double x;
    size_t calls;
    double answer;
  };
  // Two calls make one row, so 4, 14, 24 and 22 calls stand for 2, 7, 12 and 11 rows. exp stops
  // early, while exp(20x) curves so strongly over the first steps that it uses up the limit.
  const Case cases[] = {
      {"line", [](double t) { return t; }, 0.5, 4, 0.9999999999999998},
      {"exp", [](double t) { return std::exp(t); }, 1.0, 14, 2.7182818284590438},
      {"exp(20x)", [](double t) { return std::exp(20 * t); }, 0.0, 24, 20.00000000000007},
      {"sin(12x)", [](double t) { return std::sin(12 * t); }, 0.0, 22, 12.000000000000002},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<CallLog>();
    PyResult<double> d = diff_ridders(real_fn(c.g, log), c.x);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(log->args.size(), c.calls) << c.name;
    // Compared exactly, down to the rounding error in 0.9999999999999998 for the line. Reordering
    // the floating-point steps can break this even if the new answer is just as accurate.
    EXPECT_EQ(d.value(), c.answer) << c.name;
  }
  // NaN x: the step is 0.1 and the answer NaN.
  auto nan_log = std::make_shared<CallLog>();
  PyResult<double> n = diff_ridders(real_fn([](double x) { return x; }, nan_log), kNaN);
  ASSERT_TRUE(n.ok());
  // NaN is unequal to itself, so the answer has to be tested with isnan.
  EXPECT_TRUE(std::isnan(n.value()));
}

TEST_F(MpCalc, RiddersErrors) {
  struct Case {
    const char* name;
    PyValue f;
    PyError expected;
  };
  const Case cases[] = {
      {"not a function", value_from_str("f"), PyError::type("object is not callable")},
      {"non-numeric result", fn_value([](std::span<const PyValue>) -> PyResult<PyValue> {
         // The call itself succeeds; the error comes from converting its result to a number.
         return PyValue::none();
       }),
       PyError::type("a number is required")},
      {"fails on the fifth call", fn_value([n = 0](std::span<const PyValue> a) mutable -> PyResult<PyValue> {
         // The count lives in the closure, and the fifth call opens the third row. The point 1.0
         // used in the loop matters: in the table of the previous test a line at 0.5 stops after 4
         // calls and would never get here.
         if (++n == 5) return PyError::key("fifth");
         return a[0];
       }),
       PyError::key("fifth")},
  };
  for (const Case& c : cases) {
    PyResult<double> r = diff_ridders(c.f, 1.0);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
  }
}

TEST_F(MpCalc, CallF64) {
  EXPECT_EQ(call_f64(real_fn([](double x) { return 2 * x; }), 4.0).value(), 8.0);
  // Ignores its argument and returns an Int, to show that call_f64 converts the result to a double
  // and does not insist on a Float.
  const PyValue ints = fn_value([](std::span<const PyValue>) -> PyResult<PyValue> { return PyValue::from_int(7); });
  EXPECT_EQ(call_f64(ints, 0.0).value(), 7.0);
  EXPECT_EQ(call_f64(PyValue::none(), 0.0).error(), PyError::type("object is not callable"));
}

}  // namespace
}  // namespace findroot_diff_test
}  // namespace qv
