// Differentiation and substitution, evalf with its failure classes, Taylor
// series, numeric derivatives at a point and compiled numeric functions,
// with the work budget bounding the costly paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/text.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace calculus_test {
namespace {

using namespace symtest;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs fn under a work allowance, as the compute worker does.
template <class F>
auto with_budget(uint64_t allowance, F fn) {
  // The allowance is counted from the work already done, so it does not depend on which tests ran
  // before: with a count of 5000 and an allowance of 1000 the limit becomes 6000. The flag is
  // cleared first so that a limit hit earlier cannot end this run.
  WorkBudget& w = work_budget();
  w.limit = w.count + allowance;
  w.limit_reached = false;
  auto r = fn();
  // The limit goes back to the maximum, not to its former value, so a nested with_budget would
  // lift the outer allowance for the rest of fn. The result is held in r until then, so fn has to
  // return a value.
  w.limit = std::numeric_limits<uint64_t>::max();
  w.limit_reached = false;
  return r;
}

struct DiffCase {
  SymExpr in;
  std::string expected;
};

TEST(Diff, Cases) {
  const std::vector<DiffCase> cases = {
      {mul({x(), y()}), "y"},
      {y(), "0"},
      {expr_zoo(), "nan"},
      {expr_nan(), "nan"},
      {pw(x(), I(2)), "2*x"},
      {pw(x(), x()), "(log(x) + 1)*x**x"},
      {pw(I(2), x()), "2**x*log(2)"},
      {fn(SymFunc::Sin, mul({I(2), x()})), "2*cos(2*x)"},
      {fn(SymFunc::Log, x()), "1/x"},
      {fn(SymFunc::Abs, x()), "x/Abs(x)"},
      {fn(SymFunc::Sin, y()), "0"},
      {add({y(), pi()}), "0"},
      {fn(SymFunc::Asin, x()), "1/sqrt(-x**2 + 1)"},
      {fn(SymFunc::Acos, x()), "-1/sqrt(-x**2 + 1)"},
      {fn(SymFunc::Tan, x()), "tan(x)**2 + 1"},
      {fn(SymFunc::Exp, pw(x(), I(2))), "2*x*exp(x**2)"},
  };
  // The printed form is compared, not the mathematical value, so term order and simplification are
  // pinned too: d(x**x)/dx has to print as (log(x) + 1)*x**x, and the equal x**x*log(x) + x**x
  // would fail.
  for (const DiffCase& c : cases) EXPECT_EQ(expr_print(expr_diff(c.in, "x")), c.expected) << c.expected;
}

TEST(Diff, ChainRuleSkipsConstantArguments) {
  // d(sin(y))/dx is the exact 0, not 0*cos(y).
  SymExpr d = expr_diff(fn(SymFunc::Sin, y()), "x");
  EXPECT_TRUE(expr_is_zero(d));
}

TEST(Subs, Simultaneous) {
  // With x -> y and y -> 2 applied in one pass, x + y becomes y + 2: the y that replaced x is not
  // replaced again. Applying the pairs one after the other would give 4.
  SubsPairs chain = {{Rc<std::string>::make("x"), y()}, {Rc<std::string>::make("y"), I(2)}};
  EXPECT_EQ(expr_print(expr_subs(add({x(), y()}), chain)), "y + 2");
  // When a name is listed twice the first pair counts, so x becomes 1 and the second pair has no
  // effect.
  SubsPairs twice = {{Rc<std::string>::make("x"), I(1)}, {Rc<std::string>::make("x"), I(2)}};
  EXPECT_EQ(expr_print(expr_subs(add({x(), y()}), twice)), "y + 1");
}

// A huge derivative count stops once the derivative is 0, and a count that
// never reaches 0 ends at the work limit instead of running on.
TEST(Diff, HugeCountsAreBounded) {
  // The fourth derivative of x**3 is already 0, so the small allowance is enough although the
  // count, given as a float, is 1e300.
  const std::vector<PyValue> poly = {value_from_expr(pw(x(), I(3))), value_from_str("x"),
                                     PyValue::from_float(1e300)};
  PyResult<PyValue> r = with_budget(1000, [&] { return sympy_call("diff", poly); });
  ASSERT_TRUE(r.ok()) << r.error().diagnostic();
  EXPECT_EQ(expr_print(value_expr(r.value())), "0");
  // The derivatives of sin repeat with period four and are never 0, so only the budget can end
  // this call.
  const std::vector<PyValue> periodic = {value_from_expr(fn(SymFunc::Sin, x())), value_from_str("x"),
                                         PyValue::from_float(1e300)};
  PyResult<PyValue> s = with_budget(100000, [&] { return sympy_call("diff", periodic); });
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), PyError::work_limit());
}

using Lookup = std::optional<double> (*)(std::string_view);

// Turns a value or a failure class into one string, so a single table can hold both kinds of
// expectation. Without a lookup function every symbol is unbound.
std::string evalf_text(const SymExpr& e, Lookup at = nullptr) {
  auto fn_lookup = [at](std::string_view n) -> std::optional<double> {
    if (at == nullptr) return std::nullopt;
    return at(n);
  };
  EvalResult r = expr_evalf(e, SymbolLookup::of(fn_lookup));
  if (r.index() == 1) {
    // Indexed by the numeric value of EvalFailure, so the order here has to follow the order of
    // its enumerators; taylor below keeps the same list.
    static const char* names[] = {"ZeroDivision", "Overflow", "Undefined", "NotReal"};
    return names[static_cast<int>(std::get<EvalFailure>(r))];
  }
  return repr_float(std::get<double>(r));
}

std::optional<double> at_zero(std::string_view n) {
  if (n == "x") return 0.0;
  return std::nullopt;
}

TEST(Evalf, Cases) {
  // A negative base that is not a rational number. Its cube is real, while its power 1/3 is
  // reported as NotReal, although a real cube root of a negative number exists.
  const SymExpr mpi = mul({I(-1), pi()});
  struct C {
    SymExpr in;
    Lookup at;
    std::string expected;
  };
  // Infinity counts as a value here and not as a failure: exp(1000) gives inf and log(0) gives
  // -inf. A zero denominator, as in x**-1, csc or cot at 0, is a failure. sec at the double
  // nearest pi/2 still gives a large finite number, because the cosine of that double is not
  // exactly 0. For asin the domain edge is exact: 1.0 is accepted, the next double above it is
  // NotReal, and a NaN argument passes through as nan.
  const std::vector<C> cases = {
      {pi(), nullptr, "3.141592653589793"},
      {fn(SymFunc::Exp, I(1000)), nullptr, "inf"},
      {fn(SymFunc::Log, x()), at_zero, "-inf"},
      {x(), nullptr, "Undefined"},
      {pw(mpi, Q(1, 3)), nullptr, "NotReal"},
      {pw(mpi, I(3)), nullptr, repr_float(std::pow(-3.141592653589793, 3.0))},
      {pw(x(), I(-1)), at_zero, "ZeroDivision"},
      // Integer exponents past 32 bits are applied as 2**31 - 1 and -2**31.
      {pw(pi(), pw(I(2), I(40))), nullptr, "inf"},
      {pw(pi(), mul({I(-1), pw(I(2), I(40))})), nullptr, "0.0"},
      {pw(add({pi(), I(-3)}), mul({I(-1), pw(I(2), I(40))})), nullptr, "inf"},
      {fn(SymFunc::Csc, x()), at_zero, "ZeroDivision"},
      {fn(SymFunc::Cot, x()), at_zero, "ZeroDivision"},
      {fn(SymFunc::Sec, x()), [](std::string_view) -> std::optional<double> { return 1.5707963267948966; },
       repr_float(1.0 / std::cos(1.5707963267948966))},
      {fn(SymFunc::Asin, x()), [](std::string_view) -> std::optional<double> { return 1.0; }, repr_float(std::asin(1.0))},
      {fn(SymFunc::Acos, x()), [](std::string_view) -> std::optional<double> { return -1.0; }, "3.141592653589793"},
      {fn(SymFunc::Asin, x()), [](std::string_view) -> std::optional<double> { return 1.0000000000000002; }, "NotReal"},
      {fn(SymFunc::Asin, x()), [](std::string_view) -> std::optional<double> { return NAN; }, "nan"},
      {fn(SymFunc::Log, x()), [](std::string_view) -> std::optional<double> { return -1.0; }, "NotReal"},
      {expr_zoo(), nullptr, "Undefined"},
      {pw(I(10), I(400)), nullptr, "inf"},
  };
  for (const C& c : cases) EXPECT_EQ(evalf_text(c.in, c.at), c.expected) << expr_print(c.in);
}

// Expands e along the line x = at + slope*t up to order n. The result holds the series at index 0,
// or at index 1 a string that is either the name of a failure class or the message of a PyError
// such as the work limit. Only x has a line, so any other symbol is undefined.
std::variant<Series, std::string> taylor(const SymExpr& e, double at, double slope, uint64_t n) {
  auto line = [&](std::string_view name) -> std::optional<std::pair<double, double>> {
    if (name == "x") return std::make_pair(at, slope);
    return std::nullopt;
  };
  TaylorResult r = expr_taylor(e, LineLookup::of(line), n);
  if (r.index() == 0) return std::get<Series>(r);
  if (r.index() == 2) return std::get<PyError>(r).message;
  static const char* names[] = {"ZeroDivision", "Overflow", "Undefined", "NotReal"};
  return std::string(names[static_cast<int>(std::get<EvalFailure>(r))]);
}

void expect_series(const std::variant<Series, std::string>& got, const Series& want, double tol) {
  // The message may read the string alternative because gtest evaluates it only when the check
  // fails. A failed ASSERT leaves this helper only; the calling test goes on with its next line.
  ASSERT_EQ(got.index(), 0u) << std::get<std::string>(got);
  const Series& s = std::get<Series>(got);
  ASSERT_EQ(s.size(), want.size());
  for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], want[i], tol) << i;
}

TEST(Taylor, Series) {
  // Entry k is the k-th derivative divided by k!, and order n gives n + 1 entries. Around 2, x**3
  // is 8 + 12t + 6t**2 + t**3, and the entries for orders 4 and 5 are present as zeros. A
  // tolerance of 0.0 asks for equal doubles.
  expect_series(taylor(pw(x(), I(3)), 2.0, 1.0, 5), {8, 12, 6, 1, 0, 0}, 0.0);
  expect_series(taylor(fn(SymFunc::Sin, x()), 0.0, 1.0, 5), {0, 1, 0, -1.0 / 6, 0, 1.0 / 120}, 1e-16);
  expect_series(taylor(fn(SymFunc::Exp, x()), 0.0, 1.0, 4), {1, 1, 0.5, 1.0 / 6, 1.0 / 24}, 1e-16);
  expect_series(taylor(fn(SymFunc::Abs, x()), -3.0, 1.0, 2), {3, -1, 0}, 0.0);
  const double l2 = std::log(2.0);
  // The second derivative of 2**x at 1 is 2*log(2)**2; divided by 2! it leaves log(2)**2.
  expect_series(taylor(pw(I(2), x()), 1.0, 1.0, 2), {2, 2 * l2, l2 * l2}, 1e-15);
  // The expected value is the sine times the reciprocal of the cosine, compared without tolerance.
  // Written as std::tan(0.3) it could differ in the last bit.
  expect_series(taylor(fn(SymFunc::Tan, x()), 0.3, 1.0, 0), {std::sin(0.3) * (1.0 / std::cos(0.3))}, 0.0);
  expect_series(taylor(fn(SymFunc::Atan, x()), 0.0, 1.0, 3), {0, 1, 0, -1.0 / 3}, 1e-16);
  expect_series(taylor(fn(SymFunc::Acos, x()), 0.0, 1.0, 1), {std::acos(0.0), -1}, 1e-16);
  struct F {
    SymExpr e;
    double at;
    std::string expected;
  };
  // Failures are stricter than in evalf, since a series needs derivatives as well as a value. log
  // at 0 fails here instead of giving -inf, sqrt at 0 and asin at 1 have finite values but
  // infinite slopes, and Abs at 0 has no single slope. An exponent of 2**32 is an Overflow, where
  // evalf applies a reduced exponent.
  const std::vector<F> fails = {
      {fn(SymFunc::Log, x()), 0.0, "ZeroDivision"},
      {pw(x(), Q(1, 2)), 0.0, "ZeroDivision"},
      {pw(x(), Q(1, 2)), -1.0, "NotReal"},
      {fn(SymFunc::Abs, x()), 0.0, "Undefined"},
      {pw(x(), pw(I(2), I(32))), 5.0, "Overflow"},
      {fn(SymFunc::Asin, x()), 1.0, "NotReal"},
      {y(), 0.0, "Undefined"},
      {fn(SymFunc::Csc, x()), 0.0, "ZeroDivision"},
  };
  for (const F& f : fails) {
    auto r = taylor(f.e, f.at, 1.0, 2);
    ASSERT_EQ(r.index(), 1u) << expr_print(f.e);
    EXPECT_EQ(std::get<std::string>(r), f.expected) << expr_print(f.e);
  }
}

// An integer power takes one work step per series product: x**(2**31) ends
// at the work limit instead of taking two billion products.
TEST(Taylor, IntegerPowersStepTheBudget) {
  // Around 1 the coefficients stay finite, with value 1 and slope 2**31, so no overflow can end
  // the multiplication before the budget does.
  auto r = with_budget(100000, [] { return taylor(pw(x(), pw(I(2), I(31))), 1.0, 1.0, 1); });
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<std::string>(r), "work limit");
  // An order above kMaxTaylorOrder is refused even for a cheap power. Only the index is checked,
  // so the kind of failure is left open.
  EXPECT_EQ(taylor(pw(x(), I(5)), 1.0, 1.0, kMaxTaylorOrder + 1).index(), 1u);
}

NameList names_of(std::initializer_list<const char*> ns) {
  NameList out;
  for (const char* n : ns) out.push_back(Rc<std::string>::make(n));
  return out;
}

TEST(NumericDiff, AtAPoint) {
  // For x**2*y at (3, 2) the value is 18, d/dx is 2xy = 12, d2/dx2 is 2y = 4, d2/dxdy is 2x = 6,
  // d/dy is x**2 = 9 and d3/dx2dy is 2. orders[i] is the number of derivatives in the i-th name.
  const SymExpr f = mul({pw(x(), I(2)), y()});
  const NameList xy = names_of({"x", "y"});
  const std::vector<double> p = {3.0, 2.0};
  struct C {
    std::vector<uint64_t> orders;
    double expected;
    double tol;
  };
  // Orders in a single variable have to come out exactly; only the truly mixed ones, {1, 1} and
  // {2, 1}, are allowed a rounding error.
  const std::vector<C> cases = {
      {{0, 0}, 18, 0}, {{1, 0}, 12, 0}, {{2, 0}, 4, 0}, {{1, 1}, 6, 1e-12}, {{0, 2}, 0, 0}, {{0, 1}, 9, 0},
      {{2, 1}, 2, 1e-11},
  };
  for (const C& c : cases) {
    PyResult<double> r = numeric_diff_at(f, xy, p, c.orders);
    ASSERT_TRUE(r.ok()) << r.error().diagnostic();
    EXPECT_NEAR(r.value(), c.expected, c.tol) << c.orders[0] << "," << c.orders[1];
  }
  const NameList xs = names_of({"x"});
  const std::vector<double> zero = {0.0};
  const std::vector<double> minus1 = {-1.0};
  const std::vector<uint64_t> three = {3};
  const std::vector<uint64_t> one = {1};
  // The third derivative of sin is -cos, which is -1 at 0.
  EXPECT_NEAR(numeric_diff_at(fn(SymFunc::Sin, x()), xs, zero, three).value(), -1.0, 1e-15);
  // The next four checks pin how each failure class becomes a Python error. A zero division keeps
  // its own error type, while the other classes become value errors that differ in their text. In
  // the third check y is not among the names and is therefore undefined.
  EXPECT_EQ(numeric_diff_at(fn(SymFunc::Log, x()), xs, zero, one).error(), PyError::zero_division());
  EXPECT_EQ(numeric_diff_at(fn(SymFunc::Log, x()), xs, minus1, one).error(),
            PyError::value("the expression is not real there"));
  EXPECT_EQ(numeric_diff_at(mul({x(), y()}), xs, zero, one).error(),
            PyError::value("the expression is not defined there (ValueError)"));
  EXPECT_EQ(numeric_diff_at(pw(x(), pw(I(2), I(32))), xs, zero, one).error(),
            PyError::value("the expression is not defined there (OverflowError)"));
}

// Mixed partials in many variables take 2 * 5**(k-1) directions: the work
// budget ends them, and a normal system past the memory cap is refused.
TEST(NumericDiff, ManyVariablesAreBounded) {
  NameList names;
  std::vector<SymExpr> factors;
  for (int i = 0; i < 20; ++i) {
    names.push_back(Rc<std::string>::make("v" + std::to_string(i)));
    factors.push_back(S(names.back()->c_str()));
  }
  const SymExpr f = mul(std::move(factors));
  const std::vector<double> p(20, 1.0);
  // One derivative in each of 20 variables means 2 * 5**19 directions, about 3.8e13. The answer
  // would simply be 1, but it cannot be reached within the allowance.
  const std::vector<uint64_t> orders(20, 1);
  PyResult<double> r = with_budget(100000, [&] { return numeric_diff_at(f, names, p, orders); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PyError::work_limit());
  // Few directions but a huge system: two variables of order 10**6.
  const NameList xy = names_of({"x", "y"});
  const std::vector<double> p2 = {1.0, 1.0};
  const std::vector<uint64_t> big = {1000000, 1};
  // Runs without with_budget, so the limit is at its maximum and the error comes from the size of
  // the system. With k = 2 there would be only 10 directions.
  EXPECT_EQ(numeric_diff_at(mul({x(), y()}), xy, p2, big).error(), PyError::work_limit());
}

// Takes any number of arguments despite its name: none for a constant, two for a function of x and
// y.
PyResult<PyValue> call1(const PyValue& f, std::vector<PyValue> args) { return py_call_function(f, args); }

TEST(Compiled, CompileAndCall) {
  const SymExpr sxy = mul({fn(SymFunc::Sin, x()), y()});
  // A free symbol missing from the parameters is refused at compilation, and so is ComplexInfinity
  // below. A parameter the expression does not use, like z, is accepted.
  EXPECT_EQ(compile_expr_function(sxy, names_of({"x"})).error(), PyError::value("unexpected variable y"));
  PyResult<PyValue> ok = compile_expr_function(sxy, names_of({"x", "y", "z"}));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(compile_expr_function(add({x(), expr_zoo()}), names_of({"x"})).error(),
            PyError::value("cannot evaluate ComplexInfinity"));
  PyResult<PyValue> c = compile_expr_function(pi(), {});
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(repr_value(call1(c.value(), {}).value()), "3.141592653589793");

  PyResult<PyValue> f = compile_expr_function(add({pw(x(), I(2)), y()}), names_of({"x", "y"}));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(repr_value(call1(f.value(), {PyValue::from_int(3), PyValue::from_float(0.5)}).value()), "9.5");
  // The number of arguments is not an error of its own: with only x given, y has no value, and the
  // call reports the expression as undefined.
  EXPECT_EQ(call1(f.value(), {PyValue::from_int(3)}).error(),
            PyError::value("the expression is not defined there (ValueError)"));
  EXPECT_EQ(call1(f.value(), {value_from_str("a"), PyValue::from_int(1)}).error(),
            PyError::type("a number is required"));
  PyResult<PyValue> g = compile_expr_function(fn(SymFunc::Log, x()), names_of({"x"}));
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(call1(g.value(), {PyValue::from_int(-1)}).error(), PyError::value("the expression is not real there"));
  PyResult<PyValue> h = compile_expr_function(pw(x(), I(-1)), names_of({"x"}));
  ASSERT_TRUE(h.ok());
  // Unlike numeric_diff_at, a compiled call reports a zero division as a value error with the
  // class named in the text.
  EXPECT_EQ(call1(h.value(), {PyValue::from_int(0)}).error(),
            PyError::value("the expression is not defined there (ZeroDivisionError)"));

  // Above 53 bits the expression is evaluated in big floats.
  {
    PrecisionGuard keep;
    // 30 decimal digits need about 100 bits, which is past the 53 of a double. Compilation and
    // calls both happen while this precision is set.
    ASSERT_TRUE(mp_set_precision("workdps", PyValue::from_int(30)).ok());
    PyResult<PyValue> s = compile_expr_function(pw(x(), Q(1, 2)), names_of({"x"}));
    ASSERT_TRUE(s.ok());
    PyResult<PyValue> v = call1(s.value(), {PyValue::from_int(2)});
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(v.value().is(PyKind::Mpf));
    const BigFloat& got = v.value().mpf();
    EXPECT_GE(got.precision(), 100);
    // The reference takes the precision of the result. mpfr_sqrt_ui rounds correctly, so there is
    // exactly one right value at that precision and the comparison can ask for equality.
    BigFloat want(got.precision());
    mpfr_sqrt_ui(want.get(), 2, MPFR_RNDN);
    EXPECT_EQ(mpfr_cmp(got.get(), want.get()), 0);
    EXPECT_EQ(call1(s.value(), {PyValue::from_int(-2)}).error(), PyError::value("the expression is not real there"));
  }
}

// The registry holds 4096 live compiled functions; a full registry is no
// error, and dropping functions makes room at the next compilation.
TEST(Compiled, RegistryCap) {
  const NameList xs = names_of({"x"});
  // Keeps the compiled functions alive, since entries of dead ones are dropped at each compilation
  // and the loop below would otherwise never fill the registry.
  std::vector<PyValue> live;
  // Each compilation drops the entries of functions no longer alive.
  while (compiled_registry_size() < kCompiledRegistryCap) live.push_back(compile_expr_function(x(), xs).value());
  EXPECT_EQ(compiled_registry_size(), kCompiledRegistryCap);
  PyResult<PyValue> extra = compile_expr_function(pw(x(), I(2)), xs);
  ASSERT_TRUE(extra.ok());
  // A function compiled while the registry is full has no entry, so its expression cannot be
  // looked up, yet it can still be called: 3**2 gives 9.0.
  EXPECT_FALSE(compiled_function_lookup(extra.value()).has_value());
  EXPECT_EQ(repr_value(call1(extra.value(), {PyValue::from_int(3)}).value()), "9.0");
  // The extra compilation has not pushed out an entry of a living function.
  ASSERT_TRUE(compiled_function_lookup(live.back()).has_value());
  // Ten functions die here, but their entries go only when the next function is compiled, which
  // then finds room for its own.
  live.resize(live.size() - 10);
  PyResult<PyValue> again = compile_expr_function(pw(x(), I(3)), xs);
  ASSERT_TRUE(again.ok());
  auto found = compiled_function_lookup(again.value());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(expr_print(found->first), "x**3");
  EXPECT_LE(compiled_registry_size(), kCompiledRegistryCap);
  // Looking up a value that is not a function gives an empty result and no error.
  EXPECT_FALSE(compiled_function_lookup(PyValue::from_int(1)).has_value());
}

// mpmath.diff of a compiled function of one variable goes through its
// expression; any other function through finite differences.
TEST(Compiled, MpDiffUsesTheExpression) {
  PyResult<PyValue> f = compile_expr_function(pw(x(), I(3)), names_of({"x"}));
  ASSERT_TRUE(f.ok());
  // No derivative count is passed, so this is the first derivative: 3*x**2 at 2 is exactly 12.0, a
  // result that finite differences need not hit to the last bit.
  const std::vector<PyValue> args = {f.value(), PyValue::from_float(2.0)};
  PyResult<PyValue> d = mp_diff(args);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(repr_value(d.value()), "12.0");
}

}  // namespace
}  // namespace calculus_test
}  // namespace qv
