// The depth of symbolic expressions: operations refuse results nested past
// kSymMaxDepth with a clear error, however many times they are applied; the
// deepest values allowed print, evaluate and release; the builders stop at
// their own cap; and deep trees are released by a loop, not by recursion.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qv_engine/fault.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace nesting_test {
namespace {

using namespace symtest;

const std::string kTooDeep =
    "the expression is nested too deeply (more than " + std::to_string(kSymMaxDepth) + " levels)";

PyValue E(SymExpr e) { return value_from_expr(std::move(e)); }
PyValue Int(int64_t i) { return PyValue::from_int(i); }

PyResult<PyValue> call(const char* name, std::vector<PyValue> args) { return sympy_call(name, args); }

// f applied n times to start through the module, each result a value.
PyValue applied(const char* f, PyValue start, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    PyResult<PyValue> r = call(f, {start});
    EXPECT_TRUE(r.ok()) << f << " at " << i;
    if (!r.ok()) break;
    start = std::move(r).value();
  }
  return start;
}

// Runs fn on a thread of its own with a stack of `bytes`; false when the
// thread cannot be started.
bool run_on_small_stack(size_t bytes, std::function<void()> fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto body = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  const bool started = pthread_create(&t, &attr, body, &fn) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(t, nullptr);
  return started;
}

// Each way of nesting an expression further, applied again and again: the
// attempt to go 100,000 (for sin, 1,000,000) levels deep ends with the clear
// error at the bound, and every value made on the way is within it.
TEST(Nesting, OperationsRefuseResultsPastTheBound) {
  const PyValue x_ = E(x());
  const PyValue y_ = E(y());
  struct Deepening {
    const char* what;
    std::function<PyResult<PyValue>(const PyValue&)> step;
    uint32_t attempts;
    SymExpr start = x();
  };
  const std::vector<Deepening> rows = {
      {"sin(e)", [](const PyValue& e) { return call("sin", {e}); }, 1000000},
      {"exp(e)", [](const PyValue& e) { return call("exp", {e}); }, 100000},
      {"Abs(e + x)", [&](const PyValue& e) -> PyResult<PyValue> {
         QV_TRY(PyValue s, py_add(e, x_));
         return call("Abs", {s});
       }, 100000},
      {"sqrt(e)", [](const PyValue& e) { return call("sqrt", {e}); }, 100000},
      {"x**e", [&](const PyValue& e) { return py_pow(x_, e); }, 100000},
      {"(e + 1)*y", [&](const PyValue& e) -> PyResult<PyValue> {
         QV_TRY(PyValue s, py_add(e, Int(1)));
         return py_mul(s, y_);
       }, 100000},
      {"1/(e + x)", [&](const PyValue& e) -> PyResult<PyValue> {
         QV_TRY(PyValue s, py_add(e, x_));
         return py_truediv(Int(1), s);
       }, 100000},
      {"-sin(e)", [](const PyValue& e) -> PyResult<PyValue> {
         QV_TRY(PyValue s, call("sin", {e}));
         return py_unary_neg(s);
       }, 100000},
      // Substituting the expression into itself nearly doubles its depth.
      {"e.subs(x, e)", [&](const PyValue& e) {
         return py_call_method(e, "subs", std::vector<PyValue>{x_, e});
       }, 100000, fn(SymFunc::Sin, x())},
  };
  for (const Deepening& row : rows) {
    PyValue v = E(row.start);
    uint32_t steps = 0;
    std::optional<PyError> error;
    for (; steps < row.attempts; ++steps) {
      PyResult<PyValue> r = row.step(v);
      if (!r.ok()) {
        error = r.error();
        break;
      }
      v = std::move(r).value();
      ASSERT_LE(expr_depth(value_expr(v)), kSymMaxDepth) << row.what;
    }
    ASSERT_TRUE(error) << row.what;
    EXPECT_EQ(*error, PyError::unsupported(kTooDeep)) << row.what;
    EXPECT_GE(steps, 8u) << row.what;
  }
  // A single sin nests one level: it stops exactly at the bound.
  PyValue deepest = applied("sin", E(x()), kSymMaxDepth - 1);
  EXPECT_EQ(expr_depth(value_expr(deepest)), kSymMaxDepth);
  EXPECT_EQ(call("sin", {deepest}).error(), PyError::unsupported(kTooDeep));
}

// Differentiation and integration check their results as the operators do.
TEST(Nesting, CalculusRefusesResultsPastTheBound) {
  const PyValue X = E(x());
  // d/dx x**g = g*x**(g - 1) for g free of x: two levels deeper than x**g.
  auto x_to_chain = [&](uint32_t n) { return py_pow(X, applied("sin", E(y()), n)).value(); };
  const PyValue at_bound = x_to_chain(kSymMaxDepth - 2);
  ASSERT_EQ(expr_depth(value_expr(at_bound)), kSymMaxDepth);
  EXPECT_EQ(call("diff", {at_bound, X}).error(), PyError::unsupported(kTooDeep));
  PyResult<PyValue> d = call("diff", {x_to_chain(kSymMaxDepth - 4), X});
  ASSERT_TRUE(d.ok()) << d.error().diagnostic();
  EXPECT_EQ(expr_depth(value_expr(d.value())), kSymMaxDepth);
  // The integral of x from 0 to sin^n(y) is sin^n(y)**2/2, two levels
  // deeper than its upper limit.
  const PyValue limits = tuple_from_vec({X, Int(0), applied("sin", E(y()), kSymMaxDepth - 1)});
  EXPECT_EQ(py_call_method(X, "integrate", std::vector<PyValue>{limits}).error(), PyError::unsupported(kTooDeep));
}

// The deepest chain an operation gives prints, evaluates in every evaluator,
// compares, and is released.
TEST(Nesting, DeepestAllowedChainPrintsAndEvaluates) {
  const uint32_t n = kSymMaxDepth - 1;
  const PyValue chain = applied("sin", E(Q(1, 2)), n);
  ASSERT_EQ(expr_depth(value_expr(chain)), kSymMaxDepth);
  std::string text;
  for (uint32_t i = 0; i < n; ++i) text += "sin(";
  text += "1/2";
  text += std::string(n, ')');
  EXPECT_EQ(repr_value(chain), text);

  double want = 0.5;
  for (uint32_t i = 0; i < n; ++i) want = std::sin(want);
  PyResult<double> f = value_to_f64(chain);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value(), want);
  EvalResult ev = expr_evalf(value_expr(chain), SymbolLookup());
  ASSERT_EQ(ev.index(), 0u);
  EXPECT_EQ(std::get<double>(ev), want);
  PyResult<PyValue> i = py_int(chain);
  ASSERT_TRUE(i.ok());
  EXPECT_EQ(i.value().as_int(), 0);

  // The same chain over x: compiled, as a Taylor series, and derived
  // numerically at x = 1/2.
  const PyValue over_x = applied("sin", E(x()), n);
  const NameList names = {Rc<std::string>::make("x")};
  PyResult<PyValue> fn = compile_expr_function(value_expr(over_x), names);
  ASSERT_TRUE(fn.ok());
  const PyValue half[] = {PyValue::from_float(0.5)};
  PyResult<PyValue> at = py_call_function(fn.value(), half);
  ASSERT_TRUE(at.ok()) << at.error().diagnostic();
  EXPECT_NEAR(value_to_f64(at.value()).value(), want, 1e-15);
  auto line = [](std::string_view) -> std::optional<std::pair<double, double>> { return std::make_pair(0.5, 1.0); };
  TaylorResult t = expr_taylor(value_expr(over_x), LineLookup::of(line), 2);
  ASSERT_EQ(t.index(), 0u);
  EXPECT_NEAR(std::get<Series>(t)[0], want, 1e-15);
  double slope = 1.0, s = 0.5;
  for (uint32_t k = 0; k < n; ++k) {
    slope *= std::cos(s);
    s = std::sin(s);
  }
  EXPECT_NEAR(std::get<Series>(t)[1], slope, 1e-12);
  const double point[] = {0.5};
  const uint64_t orders[] = {1};
  PyResult<double> nd = numeric_diff_at(value_expr(over_x), names, point, orders);
  ASSERT_TRUE(nd.ok()) << nd.error().diagnostic();
  EXPECT_NEAR(nd.value(), slope, 1e-6);

  // Two chains built apart compare equal; a substitution walks the whole
  // chain; has() finds the innermost symbol.
  const PyValue again = applied("sin", E(x()), n);
  EXPECT_TRUE(expr_eq(value_expr(again), value_expr(over_x)));
  EXPECT_EQ(expr_cmp(value_expr(again), value_expr(over_x)), 0);
  PyResult<PyValue> sub = py_call_method(over_x, "subs", std::vector<PyValue>{E(x()), E(Q(1, 2))});
  ASSERT_TRUE(sub.ok());
  EXPECT_TRUE(expr_eq(value_expr(sub.value()), value_expr(chain)));
  PyResult<PyValue> has = py_call_method(over_x, "has", std::vector<PyValue>{E(x())});
  ASSERT_TRUE(has.ok());
  EXPECT_TRUE(has.value().as_bool());
}

// The builders themselves never make a node past their cap: a caller that
// skips the check of the operations meets a program fault, not a stack
// overflow.
TEST(Nesting, BuildersStopAtTheirCap) {
  struct Builder {
    const char* what;
    std::function<SymExpr(SymExpr)> step;
  };
  const std::vector<Builder> rows = {
      {"sin", [](SymExpr e) { return fn(SymFunc::Sin, std::move(e)); }},
      {"2**e", [](SymExpr e) { return pw(I(2), std::move(e)); }},
      {"y*(e + 1)", [](SymExpr e) { return mul({y(), add({std::move(e), I(1)})}); }},
  };
  for (const Builder& b : rows) {
    SymExpr e = x();
    bool stopped = false;
    for (int i = 0; i < 100000 && !stopped; ++i) {
      try {
        e = b.step(e);
      } catch (const ProgramFault&) {
        stopped = true;
      }
    }
    EXPECT_TRUE(stopped) << b.what;
    EXPECT_LE(expr_depth(e), kSymBuildDepthCap) << b.what;
    EXPECT_GT(expr_depth(e), kSymBuildDepthCap - 2) << b.what;
  }
}

// Trees as deep as the builders allow, alone and side by side in a wide sum,
// are released on a thread whose stack is far too small for one nested
// destructor per level.
TEST(Nesting, DeepTreesAreReleasedWithoutRecursion) {
  auto chain = [](const char* var, uint32_t depth) {
    SymExpr e = S(var);
    for (uint32_t i = 1; i < depth; ++i) e = fn(i % 2 ? SymFunc::Sin : SymFunc::Exp, std::move(e));
    return e;
  };
  std::vector<SymExpr> trees;
  trees.push_back(chain("x", kSymBuildDepthCap));
  std::vector<SymExpr> terms;
  for (int k = 0; k < 40; ++k) terms.push_back(chain(("v" + std::to_string(k)).c_str(), kSymBuildDepthCap - 1));
  trees.push_back(add(std::move(terms)));
  ASSERT_EQ(expr_depth(trees[0]), kSymBuildDepthCap);
  ASSERT_EQ(expr_depth(trees[1]), kSymBuildDepthCap);
  // A shared subtree outlives the release of the tree that holds it.
  const SymExpr kept = trees[0].arg();
  bool done = false;
  ASSERT_TRUE(run_on_small_stack(64 * 1024, [&] {
    trees.clear();
    done = true;
  }));
  EXPECT_TRUE(done);
  EXPECT_EQ(expr_depth(kept), kSymBuildDepthCap - 1);
  EXPECT_EQ(expr_print(kept).substr(0, 8), "exp(sin(");
}

}  // namespace
}  // namespace nesting_test
}  // namespace qv
