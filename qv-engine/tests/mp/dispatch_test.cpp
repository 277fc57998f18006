// mpmath_call by name on both paths, and py_complex.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "mp/mp_test_util.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace dispatch_test {
namespace {

using namespace mptest;

// Several tests below raise the precision to 103 bits and end without lowering it, while others
// expect Float results straight away. They depend on the base fixture for a start at 53 bits.
class MpDispatch : public AtFiftyThree {};

// One table row. The text is compared exactly, so it pins the kind of the result too: "1.0" is a
// Float, while "mpf('1.0')" is a big float.
struct Case {
  const char* name;
  std::vector<PyValue> args;
  const char* want;  // repr of the result, or the error's diagnostic
};

// For calls that must succeed. A failure is recorded with its diagnostic and a default value comes
// back, so the caller goes on; tests that need a certain kind assert it before they read the
// payload.
PyValue call(const char* name, std::vector<PyValue> args) {
  PyResult<PyValue> r = mpmath_call(name, args);
  EXPECT_TRUE(r.ok()) << name << ": " << outcome(r);
  return r.ok() ? r.value() : PyValue();
}

PyValue identity_fn() {
  return func([](std::span<const PyValue> a) -> PyResult<PyValue> { return a[0]; });
}

// The 47 names the module serves.
const char* const kNames[] = {
    "mpf",   "mpc",  "re",    "im",    "ln",    "log",     "sqrt",     "exp",       "sin",
    "cos",   "tan",  "sinh",  "cosh",  "tanh",  "atan",    "expm1",    "log1p",     "log10",
    "asin",  "acos", "fabs",  "ceil",  "floor", "erf",     "erfc",     "sec",       "csc",
    "cot",   "gamma", "factorial", "beta", "zeta", "e1",   "gammainc", "atan2",     "power",
    "besselj", "legendre", "chebyt", "polyval", "taylor", "linspace", "quad", "fsum", "diff",
    "findroot", "polyroots",
};

// Runs at 53 bits. Rows with too few or bad arguments also pin which check comes first: power("2")
// complains about the text, not about the missing exponent, and linspace(0, "b") about the text,
// not the missing count.
TEST_F(MpDispatch, GeneralPathRows) {
  const PyValue f = identity_fn();
  // Some values worked out: mpc(1j, 1j) is 1j + 1j*1j = -1+1j; legendre(2, 0.5) is (3*0.25 - 1)/2
  // = -0.125; chebyt(3, 0.5) is 4*0.125 - 1.5 = -1. polyval takes the highest power first, so [1,
  // 2, 3] at 2 is 4 + 4 + 3 = 11. Ten times 0.1 must sum to exactly 1.0, where plain double
  // addition gives 0.9999999999999999.
  const Case cases[] = {
      {"mpf", {S("0.25")}, "0.25"},
      {"mpf", {I(3)}, "3.0"},
      {"mpf", {S("x")}, "Value(\"could not convert string to float: 'x'\")"},
      {"mpc", {I(1), I(2)}, "(1+2j)"},
      {"mpc", {C(0, 1), C(0, 1)}, "(-1+1j)"},
      {"re", {C(1.5, 2)}, "1.5"},
      {"im", {C(1.5, 2)}, "2.0"},
      {"ln", {I(0)}, "-inf"},
      {"log", {I(-1)}, "3.141592653589793j"},
      {"log", {S("a")}, "Type(\"a number is required\")"},
      {"sqrt", {I(-4)}, "2j"},
      {"sqrt", {F(2.25)}, "1.5"},
      {"asin", {I(2)}, "(1.5707963267948966+1.3169578969248166j)"},
      {"fabs", {F(-2.5)}, "2.5"},
      {"ceil", {F(2.5)}, "3.0"},
      {"floor", {F(-2.5)}, "-3.0"},
      {"erf", {F(0.0)}, "0.0"},
      {"erfc", {F(0.0)}, "1.0"},
      {"sec", {I(0)}, "1.0"},
      {"csc", {I(0)}, "ZeroDivision"},
      {"cot", {I(0)}, "ZeroDivision"},
      {"cot", {I(1)}, "0.6420926159343308"},
      {"gamma", {I(0)}, "Value(\"gamma\")"},
      {"gamma", {I(5)}, "24.0"},
      {"factorial", {I(5)}, "120.0"},
      {"factorial", {I(-1)}, "Value(\"factorial\")"},
      {"beta", {I(2)}, "Type(\"beta() missing an argument\")"},
      {"beta", {I(-1), I(2)}, "Value(\"beta\")"},
      {"zeta", {I(1)}, "Value(\"zeta(1) is a pole\")"},
      {"zeta", {F(0.5)}, "Unsupported(\"mpmath.zeta for s <= 1\")"},
      {"e1", {S("1")}, "Type(\"e1 of a non-number\")"},
      {"e1", {I(0)}, "inf"},
      {"gammainc", {I(1)}, "1.0"},
      {"gammainc", {I(0), I(1)}, "Unsupported(\"mpmath.gammainc of an order <= 0\")"},
      {"atan2", {I(1)}, "Type(\"atan2() missing an argument\")"},
      {"atan2", {I(1), I(1)}, "0.7853981633974483"},
      {"power", {I(2), I(10)}, "1024.0"},
      {"power", {I(2)}, "Type(\"power() missing an argument\")"},
      {"power", {S("2")}, "Type(\"a number is required\")"},
      {"besselj", {F(2.5), I(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {"besselj", {I(0)}, "Type(\"besselj() missing an argument\")"},
      {"besselj", {F(NAN), I(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {"besselj", {F(2e6), I(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {"legendre", {I(5001), F(0.5)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {"legendre", {I(-1), F(0.5)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {"legendre", {I(2)}, "Type(\"legendre() missing an argument\")"},
      {"legendre", {I(2), F(0.5)}, "-0.125"},
      {"legendre", {I(2), F(INFINITY)}, "Overflow"},
      {"chebyt", {I(3), F(0.5)}, "-1.0"},
      {"chebyt", {I(2), F(NAN)}, "Value(\"cannot convert NaN to integer ratio\")"},
      {"chebyt", {F(1.5), F(0.5)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {"polyval", {L({I(1), I(2), I(3)}), I(2)}, "11.0"},
      {"polyval", {L({}), I(2)}, "0.0"},
      {"polyval", {L({I(1), S("a")}), I(2)}, "Type(\"a number is required\")"},
      {"polyval", {L({I(1)})}, "Type(\"polyval() missing an argument\")"},
      {"polyval", {I(5), I(2)}, "Type(\"object is not iterable\")"},
      {"taylor", {f}, "Type(\"taylor() needs a point\")"},
      {"taylor", {f, I(1)}, "Type(\"taylor() needs an order\")"},
      {"taylor", {f, S("x")}, "Type(\"a number is required\")"},
      {"linspace", {I(0), I(1), I(5)}, "Type(\"linspace() missing an argument\")"},
      {"linspace", {I(0), S("b")}, "Type(\"a number is required\")"},
      {"quad", {f}, "Type(\"quad() missing an argument\")"},
      {"fsum", {L({F(0.1), F(0.1), F(0.1), F(0.1), F(0.1), F(0.1), F(0.1), F(0.1), F(0.1), F(0.1)})},
       "1.0"},
      {"fsum", {I(3)}, "Type(\"object is not iterable\")"},
      {"findroot", {f}, "Type(\"findroot() missing an argument\")"},
      {"polyroots", {I(5)}, "Type(\"object is not iterable\")"},
      {"foo", {I(1)}, "Unsupported(\"mpmath.foo\")"},
      {"Sin", {I(1)}, "Unsupported(\"mpmath.Sin\")"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(outcome(mpmath_call(c.name, c.args)), c.want) << c.name;
}

// The expected side comes from math_call and cmath_call themselves, so this checks the routing and
// not the numbers. A wrong digit in those modules would go unnoticed here.
TEST_F(MpDispatch, ElementaryRowsRouteToMathAndCmath) {
  const char* names[] = {"exp", "sin", "cos", "tan", "sinh", "cosh", "tanh", "atan",
                         "expm1", "log1p", "log10", "acos", "asin", "log", "ln", "sqrt"};
  // The real argument 0.5 lies inside the domain of these functions, acos, asin and log included,
  // so the comparison is between values rather than between two domain errors.
  for (const char* n : names) {
    // The math modules are asked for "log" when the name is "ln"; the other names pass through
    // unchanged.
    const std::string_view math_name = std::string_view(n) == "ln" ? "log" : n;
    // A real argument: math with a Float (an Int is converted first).
    EXPECT_EQ(outcome(mpmath_call(n, std::vector<PyValue>{F(0.5)})),
              outcome(math_call(math_name, F(0.5))))
        << n;
    // A complex argument: cmath under the same name.
    EXPECT_EQ(outcome(mpmath_call(n, std::vector<PyValue>{C(0.5, 0.25)})),
              outcome(cmath_call(math_name, C(0.5, 0.25))))
        << n;
  }
  // Compares whatever cmath answers under the same name, an error included, so the complex case of
  // these three has no separate rule here.
  for (const char* n : {"fabs", "ceil", "floor"})
    EXPECT_EQ(outcome(mpmath_call(n, std::vector<PyValue>{C(1, 1)})), outcome(cmath_call(n, C(1, 1)))) << n;
}

TEST_F(MpDispatch, EveryNameIsServedAndNeedsAnArgument) {
  ASSERT_EQ(std::size(kNames), 47u);
  // The set drops duplicates, so a name listed twice cannot make up the count for one that was
  // left out.
  EXPECT_EQ(std::set<std::string_view>(std::begin(kNames), std::end(kNames)).size(), 47u);
  for (const char* n : kNames) {
    // No argument at all is the missing-argument error, never a read past
    // the end.
    EXPECT_EQ(outcome(mpmath_call(n, {})), std::string("Type(\"") + n + "() missing an argument\")");
    // With one argument no name is unknown to the module.
    const std::string unknown = std::string("Unsupported(\"mpmath.") + n + "\")";
    // Other errors are fine here: atan2 lacks its second argument and zeta refuses 0.5 with a
    // longer message. Only the exact text for an unknown name counts as a failure.
    EXPECT_NE(outcome(mpmath_call(n, std::vector<PyValue>{F(0.5)})), unknown) << n;
  }
  // An unknown name is reported before the missing argument, so the name check has to come first.
  EXPECT_EQ(outcome(mpmath_call("foo", {})), "Unsupported(\"mpmath.foo\")");
}

TEST_F(MpDispatch, LogWithABaseDividesTheLogarithms) {
  // The quotient of the logarithms is what matters: log(8, 2) is 2.0794 / 0.6931 = 3, and base 1
  // divides by log(1) = 0. ln takes a base in the same way as log.
  const Case cases[] = {
      {"log", {I(8), I(2)}, "3.0"},
      {"log", {I(100), I(10)}, "2.0"},
      {"ln", {I(8), F(2.0)}, "3.0"},
      {"log", {I(8), I(1)}, "ZeroDivision"},
      {"log", {I(8), S("2")}, "Type(\"a number is required\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(mpmath_call(c.name, c.args)), c.want) << c.name;
  // log(-1, e) is the complex logarithm divided by 1.
  PyValue r = call("log", {I(-1), F(M_E)});
  ASSERT_TRUE(r.is(PyKind::Complex));
  EXPECT_NEAR(r.im(), M_PI, 1e-15);
  // Above 53 bits both logarithms are big floats: an Mpf quotient.
  mp_restore_precision(103);
  PyValue big = call("log", {I(1024), I(2)});
  ASSERT_TRUE(big.is(PyKind::Mpf));
  // 1024 is 2 to the 10th, and the quotient of the two rounded logarithms has to come out as
  // exactly 10 at 103 bits.
  EXPECT_EQ(mpfr_cmp_ui(big.mpf().get(), 10), 0);
  // At 53 bits the logarithm of a negative number turns complex, as with log(-1, e) above. Big
  // floats have no complex counterpart, so the same kind of call is refused here.
  EXPECT_EQ(outcome(mpmath_call("log", std::vector<PyValue>{I(-8), I(2)})), "Unsupported(\"mpc\")");
}

TEST_F(MpDispatch, ComplexBuiltin) {
  struct CCase {
    std::vector<PyValue> args;
    const char* want;
  };
  // The result is the first argument plus 1j times the second, also when the second is complex: 1
  // + (2+3j)*1j is 1 + 2j - 3 = -2+2j. Negative zeros keep their signs, a lone argument gets
  // imaginary part 0, and a third argument is ignored.
  const CCase cases[] = {
      {{I(1), I(2)}, "(1+2j)"},
      {{C(0, 1), C(0, 1)}, "(-1+1j)"},
      {{F(-0.0), F(-0.0)}, "(-0-0j)"},
      {{C(1, 2), F(3.0)}, "(1+5j)"},
      {{F(1.0), C(2, 3)}, "(-2+2j)"},
      {{F(2.5)}, "(2.5+0j)"},
      {{C(1, -1), I(0), I(7)}, "(1-1j)"},
      {{S("1")}, "Type(\"unsupported operand for complex\")"},
      {{I(1), S("1")}, "Type(\"unsupported operand for complex\")"},
      {{}, "Type(\"complex() missing an argument\")"},
  };
  for (const CCase& c : cases) EXPECT_EQ(outcome(py_complex(c.args)), c.want);
  EXPECT_EQ(outcome(mpmath_call("mpc", std::vector<PyValue>{I(1), I(2)})), "(1+2j)");
  // The error carries the name that was called, so it says mpc() here and complex() in the table
  // above.
  EXPECT_EQ(outcome(mpmath_call("mpc", {})), "Type(\"mpc() missing an argument\")");
}

// Each routine is checked with one easy problem, enough to show that the name reaches it and that
// the arguments arrive in the right order.
TEST_F(MpDispatch, DelegatedNamesReachTheirRoutines) {
  // Computed by the calculus routines, reached with the arguments as given.
  PyValue sin_fn = func([](std::span<const PyValue> a) { return mpmath_call("sin", a); });
  PyValue q = call("quad", {sin_fn, L({F(0.0), F(M_PI)})});
  ASSERT_TRUE(q.is(PyKind::Float));
  EXPECT_NEAR(q.as_float(), 2.0, 1e-12);
  // The callable multiplies its argument by itself, so the derivative at 3 is 2 * 3 = 6.
  PyValue cube = func([](std::span<const PyValue> a) { return py_mul(a[0], a[0]); });
  PyValue d = call("diff", {cube, F(3.0)});
  EXPECT_NEAR(d.as_float(), 6.0, 1e-8);
  EXPECT_EQ(outcome(mpmath_call("diff", std::vector<PyValue>{cube})), "Type(\"diff() needs a point\")");
  PyValue shifted = func([](std::span<const PyValue> a) { return py_sub(a[0], F(1.5)); });
  // The bracket works because the function is -1.5 at 0 and 2.5 at 4. The root is converted before
  // the comparison, so its kind is not pinned here.
  PyValue root = call("findroot", {shifted, L({F(0.0), F(4.0)})});
  EXPECT_NEAR(value_to_f64(root).value(), 1.5, 1e-12);
  // Coefficients run from the highest power down: x^2 - 3x + 2 = (x - 1)(x - 2), hence two roots.
  PyValue roots = call("polyroots", {L({I(1), I(-3), I(2)})});
  ASSERT_TRUE(roots.is(PyKind::List));
  EXPECT_EQ(roots.seq().items.size(), 2u);
  // fsum above 53 bits sums on big floats.
  mp_restore_precision(103);
  PyValue s = call("fsum", {L({F(0.1), I(2)})});
  EXPECT_TRUE(s.is(PyKind::Mpf));
}

// ------------------------------------------------------------ big-float path

TEST_F(MpDispatch, BigFloatPathAbove53Bits) {
  // The printed digits are no more than a double would show, so they cannot prove that the extra
  // bits exist; the precision check in the loop does that. expm1(1e-10) is 1e-10 + 5e-21, which a
  // plain exp(x) - 1 in doubles would lose.
  const Case cases[] = {
      {"ln", {I(2)}, "mpf('0.6931471805599453')"},
      {"log", {I(10)}, "mpf('2.302585092994046')"},
      {"exp", {I(1)}, "mpf('2.718281828459045')"},
      {"sin", {I(1)}, "mpf('0.8414709848078965')"},
      {"cos", {I(1)}, "mpf('0.5403023058681398')"},
      {"tan", {I(1)}, "mpf('1.5574077246549023')"},
      {"sec", {I(1)}, "mpf('1.8508157176809257')"},
      {"csc", {I(1)}, "mpf('1.1883951057781212')"},
      {"cot", {I(1)}, "mpf('0.6420926159343308')"},
      {"sqrt", {I(2)}, "mpf('1.4142135623730951')"},
      {"asin", {F(0.5)}, "mpf('0.5235987755982989')"},
      {"acos", {F(0.5)}, "mpf('1.0471975511965979')"},
      {"atan", {I(1)}, "mpf('0.7853981633974483')"},
      {"sinh", {I(1)}, "mpf('1.1752011936438014')"},
      {"cosh", {I(1)}, "mpf('1.5430806348152437')"},
      {"tanh", {I(1)}, "mpf('0.7615941559557649')"},
      {"fabs", {F(-2.5)}, "mpf('2.5')"},
      {"expm1", {F(1e-10)}, "mpf('1.00000000005e-10')"},
      {"log1p", {F(1e-10)}, "mpf('9.999999999500001e-11')"},
  };
  mp_restore_precision(103);
  std::set<std::string_view> names;
  for (const Case& c : cases) {
    names.insert(c.name);
    PyResult<PyValue> r = mpmath_call(c.name, c.args);
    EXPECT_EQ(outcome(r), c.want) << c.name;
    // Must stay an ASSERT: the next line reads the Mpf payload, which is there only for a
    // successful result of that kind.
    ASSERT_TRUE(r.ok() && r.value().is(PyKind::Mpf)) << c.name;
    EXPECT_EQ(r.value().mpf().precision(), 103) << c.name;
  }
  // One distinct name per row, so a row replaced by a second case of another function makes this
  // fail.
  EXPECT_EQ(names.size(), 19u);
}

TEST_F(MpDispatch, BigFloatPathEdges) {
  // Domain limits of the big-float path. Arguments whose answer would be complex are refused,
  // while the limits themselves compute: log1p(-1) is -inf but log1p(-2) is refused, and asin(1)
  // is pi/2 but asin(2) is refused. For -0.0 the functions differ: log gives -inf, sqrt refuses.
  const Case cases[] = {
      {"log", {I(-1)}, "Unsupported(\"mpc\")"},
      {"ln", {F(-INFINITY)}, "Unsupported(\"mpc\")"},
      {"log", {I(0)}, "mpf('-inf')"},
      {"log", {F(-0.0)}, "mpf('-inf')"},
      {"log", {F(INFINITY)}, "mpf('inf')"},
      {"log", {F(NAN)}, "mpf('nan')"},
      {"sqrt", {I(-4)}, "Unsupported(\"mpc\")"},
      {"sqrt", {F(-0.0)}, "Unsupported(\"mpc\")"},
      {"sqrt", {F(0.0)}, "mpf('0.0')"},
      {"asin", {I(2)}, "Unsupported(\"mpc\")"},
      {"acos", {F(-1.5)}, "Unsupported(\"mpc\")"},
      {"asin", {I(1)}, "mpf('1.5707963267948966')"},
      {"csc", {I(0)}, "ZeroDivision"},
      {"cot", {I(0)}, "ZeroDivision"},
      {"sec", {I(0)}, "mpf('1.0')"},
      {"log1p", {I(-1)}, "mpf('-inf')"},
      {"log1p", {I(-2)}, "Unsupported(\"mpc\")"},
      {"log1p", {F(NAN)}, "mpf('nan')"},
      {"exp", {F(-INFINITY)}, "mpf('0.0')"},
      {"expm1", {F(1e-300)}, "mpf('1e-300')"},
      {"log1p", {F(1e-300)}, "mpf('1e-300')"},
      {"fabs", {F(-INFINITY)}, "mpf('inf')"},
      // A complex argument or a text takes the general path.
      {"sin", {C(0, 1)}, "1.1752011936438014j"},
      {"sin", {S("1")}, "Type(\"a number is required\")"},
      // Two arguments are not the big-float path.
      {"exp", {I(1), I(2)}, "2.718281828459045"},
  };
  mp_restore_precision(103);
  for (const Case& c : cases) EXPECT_EQ(outcome(mpmath_call(c.name, c.args)), c.want) << c.name;
}

TEST_F(MpDispatch, ZeroKeepsItsSignInExpm1AndLog1p) {
  mp_restore_precision(103);
  for (const char* n : {"expm1", "log1p"}) {
    PyValue r = call(n, {F(-0.0)});
    // Zero and sign are tested separately because -0 compares equal to +0, so an equality check
    // would accept a lost sign.
    ASSERT_TRUE(r.is(PyKind::Mpf));
    EXPECT_TRUE(mpfr_zero_p(r.mpf().get()) && mpfr_signbit(r.mpf().get())) << n;
  }
}

TEST_F(MpDispatch, SinSwitchesPathsWithThePrecision) {
  EXPECT_TRUE(call("sin", {I(1)}).is(PyKind::Float));
  // Returns the previous precision, kept for the restore below. Thirty decimal digits come out as
  // 103 bits, which the check on the result pins.
  auto prev = mp_set_precision("workdps", I(30));
  ASSERT_TRUE(prev.ok());
  PyValue big = call("sin", {I(1)});
  ASSERT_TRUE(big.is(PyKind::Mpf));
  EXPECT_EQ(big.mpf().precision(), 103);
  // Restored by hand because the rest of the test needs 53 bits. The value in big keeps its kind,
  // so it can show that the current precision picks the path, not the kind of the argument.
  mp_restore_precision(prev.value());
  EXPECT_TRUE(call("sin", {I(1)}).is(PyKind::Float));
  // An existing Mpf at 53 bits takes the general path: a Float.
  EXPECT_TRUE(call("sin", {big}).is(PyKind::Float));
}

TEST_F(MpDispatch, TinyArgumentsOfExpm1AndLog1p) {
  mp_restore_precision(103);
  // 1e-300: 997 + 16 guard bits keep every significant bit.
  PyValue tiny = mpf_of("1e-300", 103);
  for (const char* n : {"expm1", "log1p"}) {
    PyValue r = call(n, {tiny});
    ASSERT_TRUE(r.is(PyKind::Mpf));
    // The parsed value is overwritten; it only provides a 103-bit target, since MPFR rounds to the
    // precision of the destination. The reference is computed by MPFR directly, so the results
    // must agree to the last bit.
    BigFloat want = bigfloat_from_decimal("1e-300", 103);
    if (std::string_view(n) == "expm1")
      mpfr_expm1(want.get(), tiny.mpf().get(), MPFR_RNDN);
    else
      mpfr_log1p(want.get(), tiny.mpf().get(), MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(r.mpf().get(), want.get())) << n;
  }
  // Below the double range the big float's exponent counts the leading
  // zero bits: just below it still computes...
  PyValue below = mpf_of("1e-320", 103);
  // The next term of the series, x*x/2, is about 5e-641 and lies far below the last of 103 bits,
  // so the correctly rounded answer is the argument itself.
  PyValue r = call("expm1", {below});
  EXPECT_TRUE(mpfr_equal_p(r.mpf().get(), below.mpf().get()));
  // ...and far below it is refused instead of cancelling to zero.
  EXPECT_EQ(outcome(mpmath_call("expm1", std::vector<PyValue>{mpf_of("1e-2000", 103)})),
            "Unsupported(\"mpmath.expm1 of a tiny argument\")");
  EXPECT_EQ(outcome(mpmath_call("log1p", std::vector<PyValue>{mpf_of("-1e-2000", 103)})),
            "Unsupported(\"mpmath.log1p of a tiny argument\")");
}

TEST_F(MpDispatch, MpfRowAtBothPrecisions) {
  // The text "0.1" has no exact binary form, so the precision in force when it is parsed decides
  // how close the value gets.
  EXPECT_TRUE(call("mpf", {S("0.1")}).is(PyKind::Float));
  mp_restore_precision(103);
  PyValue v = call("mpf", {S("0.1")});
  ASSERT_TRUE(v.is(PyKind::Mpf));
  EXPECT_EQ(v.mpf().precision(), 103);
}

TEST_F(MpDispatch, ProcedureScenarioRestoresThePrecision) {
  // Multiplies through py_mul, so the integrand works for Float values as well as for the Mpf
  // values that sin and exp return at 103 bits.
  PyValue integrand = func([](std::span<const PyValue> a) -> PyResult<PyValue> {
    QV_TRY(PyValue s, mpmath_call("sin", a));
    QV_TRY(PyValue e, mpmath_call("exp", a));
    return py_mul(s, e);
  });
  {
    auto prev = mp_set_precision("workdps", I(30));
    ASSERT_TRUE(prev.ok());
    // Created only after the ASSERT, because a failed call has no previous precision to hand over.
    // Its destructor runs at the end of the inner block, so the checks after the block see the
    // restored state.
    PrecisionGuard guard(prev.value());
    PyValue j = call("besselj", {I(0), F(1.0)});
    EXPECT_EQ(outcome(PyResult<PyValue>(j)), "0.7651976865579666");  // doubles even at 103 bits
    (void)mpmath_call("quad", std::vector<PyValue>{integrand, L({F(0.0), F(1.0)})});
  }
  EXPECT_EQ(mp_precision(), 53u);
  EXPECT_TRUE(call("exp", {I(1)}).is(PyKind::Float));
}

}  // namespace
}  // namespace dispatch_test
}  // namespace qv
