// Bounds on symbolic expansion and polynomial arithmetic: every term product
// or coefficient multiply-add takes a work step, so a small allowance stops
// work that would otherwise run for minutes, and fixed caps refuse results
// too large to build whatever the budget allows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace symbolic_bounds_test {
namespace {

using namespace symtest;

// Runs fn under a work allowance, as the compute worker does; `stopped`
// tells whether the budget ran out.
template <class F>
auto with_budget(uint64_t allowance, bool& stopped, F fn) {
  WorkBudget& w = work_budget();
  w.limit = w.count + allowance;
  w.limit_reached = false;
  auto r = fn();
  w.limit = std::numeric_limits<uint64_t>::max();
  stopped = w.limit_reached;
  w.limit_reached = false;
  return r;
}

// Work steps fn takes with no limit.
template <class F>
uint64_t steps_of(F fn) {
  const uint64_t before = work_budget().count;
  auto r = fn();
  EXPECT_TRUE(r.ok());
  return work_budget().count - before;
}

PyValue E(SymExpr e) { return value_from_expr(std::move(e)); }
PyValue Str(const char* s) { return value_from_str(s); }
Rc<std::string> gen_x() { return Rc<std::string>::make("x"); }
PyValue P(std::vector<Rational> c) { return make_poly_value(poly_new(gen_x(), std::move(c))); }

// sum of the symbols prefix1 .. prefixN
SymExpr symbol_sum(const std::string& prefix, int n) {
  std::vector<SymExpr> t;
  for (int i = 1; i <= n; ++i) t.push_back(expr_symbol(prefix + std::to_string(i)));
  return add(std::move(t));
}

SymExpr five_term_power() { return pw(add({x(), y(), S("z"), S("t"), I(1)}), I(64)); }

// (x + 1)**k as a Poly in x.
PyValue x_plus_1_to(uint32_t k) { return make_poly_value(poly_pow(poly_new(gen_x(), {Rational(1), Rational(1)}), k)); }

// x**n + 1 as a Poly in x.
PyValue x_to_n_plus_1(size_t n) {
  std::vector<Rational> c(n + 1);
  c[0] = 1;
  c[n] = 1;
  return P(std::move(c));
}

// A dense polynomial with small coefficients and no repeated factor to
// speak of: its gcd with its derivative takes a long Euclidean sequence.
PyValue dense_poly(int degree) {
  std::vector<Rational> c;
  for (int i = 0; i <= degree; ++i) c.push_back(Rational(i % 7 - 3));
  c.back() = 1;
  return P(std::move(c));
}

const PyError kWorkLimit = PyError::work_limit();
const PyError kExpansionTooLarge = PyError::unsupported("the expansion is too large");
const PyError kPolyTooLarge = PyError::unsupported("the polynomial is too large");

struct ErrorCase {
  const char* what;
  std::function<PyResult<PyValue>()> call;
  PyError expected;
};

void expect_errors(const std::vector<ErrorCase>& cases, uint64_t allowance) {
  for (const ErrorCase& c : cases) {
    bool stopped = false;
    PyResult<PyValue> r = with_budget(allowance, stopped, c.call);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what;
    EXPECT_EQ(stopped, c.expected == kWorkLimit) << c.what;
  }
}

// Each of these took from tens of seconds to far beyond a minute unbounded.
TEST(SymbolicBounds, SmallAllowanceEndsWithTheWorkLimit) {
  const PyValue xs = Str("x");
  const PyValue p64 = x_plus_1_to(64);
  const PyValue dense = dense_poly(60);
  const SymExpr nested = pw(add({pw(add({x(), I(1)}), I(64)), y()}), I(8));
  const std::vector<ErrorCase> cases = {
      {"integrate((x+y+z+t+1)**64, x)", [&] { return sym_integrate(five_term_power(), {&xs, 1}); }, kWorkLimit},
      {"Expr.integrate", [&] { return expr_call_method(E(five_term_power()), "integrate", {&xs, 1}); }, kWorkLimit},
      {"Poly(((x+1)**64+y)**8, x)",
       [&] {
         const PyValue args[] = {E(nested), xs};
         return sympy_call("Poly", args);
       },
       kWorkLimit},
      {"Poly((x+1)**64)**256", [&] { return py_pow(p64, PyValue::from_int(256)); }, kWorkLimit},
      {"Poly * Poly", [&] { return py_mul(p64, p64); }, kWorkLimit},
      {"Poly * Expr", [&] { return py_mul(p64, E(pw(add({x(), I(2)}), I(64)))); }, kWorkLimit},
      {"sqf_list", [&] { return poly_call_method(dense, "sqf_list", {}); }, kWorkLimit},
      {"sqf_part", [&] { return poly_call_method(dense, "sqf_part", {}); }, kWorkLimit},
  };
  expect_errors(cases, 1000);
}

// An expansion cannot fail: past the budget it stops and returns an
// expression equal to its input, less expanded; the budget tells it stopped.
TEST(SymbolicBounds, ExpandStopsWithAnEqualExpression) {
  bool stopped = false;
  PyResult<PyValue> r =
      with_budget(1000, stopped, [] { return expr_call_method(E(five_term_power()), "expand", {}); });
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(expr_eq(value_expr(r.value()), five_term_power())) << expr_print(value_expr(r.value()));

  PyResult<SymExpr> checked = with_budget(1000, stopped, [] { return expr_expand_checked(five_term_power()); });
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), kWorkLimit);

  // Stopped inside the second factor of a product: the first factor's
  // expansion is kept, and the value is the same.
  const SymExpr product = mul({pw(add({x(), I(1)}), I(2)), pw(add({y(), S("z"), I(1)}), I(64))});
  const SymExpr part = with_budget(100, stopped, [&] { return PyResult<SymExpr>(expr_expand(product)); }).value();
  EXPECT_TRUE(stopped);
  const auto at = [](std::string_view n) -> std::optional<double> {
    return n == "x" ? 0.5 : n == "y" ? 0.25 : 0.125;
  };
  const double want = *expr_eval_f64(product, SymbolLookup::of(at));
  const double got = *expr_eval_f64(part, SymbolLookup::of(at));
  EXPECT_NEAR(got, want, 1e-12 * want) << expr_print(part);
}

// One step per term product or coefficient multiply-add.
TEST(SymbolicBounds, StepsFollowTheWork) {
  const Poly p1 = poly_new(gen_x(), {Rational(1), Rational(1)});
  struct StepCase {
    const char* what;
    std::function<PyStatus()> call;
    uint64_t steps;
  };
  const auto status = [](auto r) { return r.ok() ? PyStatus(Unit{}) : PyStatus(r.error()); };
  const std::vector<StepCase> cases = {
      // 1*(x+1): 2 products, then (x+1)*(x+1): 4.
      {"expand((x+1)**2)", [&] { return status(expr_expand_checked(pw(add({x(), I(1)}), I(2)))); }, 6},
      {"Poly(x+1) * Poly(x+1)", [&] { return status(poly_mul_checked(p1, p1)); }, 4},
      // 1 coefficient times 2, then 2 times 2, then 3 times 2.
      {"Poly(x+1)**3", [&] { return status(poly_pow_checked(p1, 3)); }, 12},
      // (x**2 - 1) by (x**2 - 2x + 1): one row of 3; then by 2x - 2: two rows of 2.
      {"gcd", [&] {
         return status(poly_gcd_checked(poly_new(gen_x(), {Rational(-1), Rational(0), Rational(1)}),
                                        poly_new(gen_x(), {Rational(1), Rational(-2), Rational(1)})));
       }, 7},
  };
  for (const StepCase& c : cases) EXPECT_EQ(steps_of(c.call), c.steps) << c.what;
}

// Whatever the budget allows, results past the fixed caps are refused at
// once with a clear error, or (for an expansion) left unexpanded.
TEST(SymbolicBounds, FixedCapsRefuseTooLargeResults) {
  const PyValue s1 = Str("s1");
  // 600 * 600 term products: past the 250,000 an expansion may form.
  const SymExpr wide = mul({symbol_sum("s", 600), symbol_sum("u", 600)});
  std::vector<Rational> many_ones(2001, Rational(1));
  const PyValue dense2001 = P(many_ones);
  Rational huge;
  mpz_setbit(huge.get_num_mpz_t(), 1u << 23);  // 2**(2**23), 131,073 words
  std::vector<Rational> ones80000(80000, Rational(1));
  const PyValue huge_coeff = P({Rational(1), Rational(1), huge});
  const std::vector<ErrorCase> cases = {
      {"expand of 360,000 term products",
       [&]() -> PyResult<PyValue> {
         QV_TRY(SymExpr e, expr_expand_checked(wide));
         return E(std::move(e));
       },
       kExpansionTooLarge},
      {"integrate of it", [&] { return sym_integrate(wide, {&s1, 1}); }, kExpansionTooLarge},
      // 120,001 coefficients, known before any product.
      {"Poly(x**60000+1)**2", [&] { return py_mul(x_to_n_plus_1(60000), x_to_n_plus_1(60000)); }, kPolyTooLarge},
      {"Poly(x**512+1)**512", [&] { return py_pow(x_to_n_plus_1(512), PyValue::from_int(512)); }, kPolyTooLarge},
      // 2001 * 2001 multiply-adds: past the 4,000,000 of one call.
      {"2001 by 2001 coefficients", [&] { return py_mul(dense2001, dense2001); }, kPolyTooLarge},
      // 131,078 words against 160,000: past the word products of one call.
      {"a coefficient of 2**23 bits", [&] { return py_mul(huge_coeff, P(ones80000)); }, kPolyTooLarge},
      {"sqf_part with it", [&] { return poly_call_method(huge_coeff, "sqf_part", {}); }, kPolyTooLarge},
      // The second power of the 501 coefficients of x**500 + 1 passes the
      // 250,000 products of symbolic coefficient lists.
      {"Poly((x**500+1)**200, x)",
       [&] {
         const PyValue args[] = {E(pw(add({pw(x(), I(500)), I(1)}), I(200))), Str("x")};
         return sympy_call("Poly", args);
       },
       kPolyTooLarge},
  };
  expect_errors(cases, std::numeric_limits<uint64_t>::max() / 2);

  // The method that cannot fail leaves the product as it is.
  PyResult<PyValue> r = expr_call_method(E(wide), "expand", {});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(expr_eq(value_expr(r.value()), wide));
}

}  // namespace
}  // namespace symbolic_bounds_test
}  // namespace qv
