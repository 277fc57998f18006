// A procedure's use of the module: raise the precision to 30 digits,
// integrate a function that calls sin and exp, restore; also when the work
// budget stops it half-way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mp/calculus_support.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace calculus_scenario_test {
namespace {

using calc_test::fn_value;
using calc_test::MpCalc;

// sin(x) * exp(x) through the module and the runtime's operators, recording
// the kinds it saw at 103 bits.
struct Seen {
  bool mpf_results = true;
  int calls = 0;
};

PyValue integrand(std::shared_ptr<Seen> seen) {
  return fn_value([seen](std::span<const PyValue> args) -> PyResult<PyValue> {
    ++seen->calls;
    QV_TRY(PyValue s, mpmath_call("sin", args));
    QV_TRY(PyValue e, mpmath_call("exp", args));
    if (!s.is(PyKind::Mpf) || !e.is(PyKind::Mpf)) seen->mpf_results = false;
    return py_mul(s, e);
  });
}

// The procedure body: workdps 30, besselj(0, 1.0), then quad over [0, pi];
// the precision is restored on every path by the guard.
PyResult<PyValue> procedure(const PyValue& f) {
  QV_TRY(uint64_t previous, mp_set_precision("workdps", PyValue::from_int(30)));
  PrecisionGuard restore(previous);
  EXPECT_EQ(mp_precision(), 103u);
  const PyValue bessel_args[] = {PyValue::from_int(0), PyValue::from_float(1.0)};
  QV_TRY(PyValue j0, mpmath_call("besselj", bessel_args));
  EXPECT_NEAR(value_to_f64(j0).value(), 0.7651976865579666, 1e-15);
  const PyValue args[] = {f, list_from_vec({PyValue::from_int(0), mp_pi()})};
  return mpmath_call("quad", args);
}

void expect_back_at_53_bits() {
  EXPECT_EQ(mp_precision(), 53u);
  const PyValue one = PyValue::from_float(1.0);
  PyResult<PyValue> s = mpmath_call("sin", std::span<const PyValue>(&one, 1));
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s.value().is(PyKind::Float));
  PyResult<PyValue> m = py_mpf(PyValue::from_int(2));
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(m.value().is(PyKind::Float));
  const PyValue sq = calc_test::real_fn([](double x) { return x * x; });
  const PyValue args[] = {sq, list_from_vec({PyValue::from_int(0), PyValue::from_int(1)})};
  PyResult<PyValue> q = mpmath_call("quad", args);
  ASSERT_TRUE(q.ok());
  EXPECT_TRUE(q.value().is(PyKind::Float));
}

TEST_F(MpCalc, ScenarioQuadAtThirtyDigits) {
  auto seen = std::make_shared<Seen>();
  PyResult<PyValue> r = procedure(integrand(seen));
  ASSERT_TRUE(r.ok()) << r.error().diagnostic();
  ASSERT_TRUE(r.value().is(PyKind::Float));
  // The integral of sin(x) e^x over [0, pi] is (e^pi + 1) / 2.
  EXPECT_NEAR(r.value().as_float(), (std::exp(M_PI) + 1.0) / 2.0, 1e-13);
  EXPECT_GT(seen->calls, 10);
  EXPECT_TRUE(seen->mpf_results);
  expect_back_at_53_bits();
}

TEST_F(MpCalc, ScenarioStoppedHalfWayByTheWorkBudget) {
  WorkBudget& budget = work_budget();
  // The cost of the whole scenario, then a budget of half of it.
  const uint64_t before = budget.count;
  ASSERT_TRUE(procedure(integrand(std::make_shared<Seen>())).ok());
  const uint64_t cost = budget.count - before;
  ASSERT_GT(cost, 20u);

  auto seen = std::make_shared<Seen>();
  budget.limit = budget.count + cost / 2;
  budget.limit_reached = false;
  PyResult<PyValue> r = procedure(integrand(seen));
  budget.limit = std::numeric_limits<uint64_t>::max();
  const bool stopped = budget.limit_reached;
  budget.limit_reached = false;

  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PyError::work_limit());
  EXPECT_TRUE(stopped);
  EXPECT_GT(seen->calls, 1);
  expect_back_at_53_bits();
}

}  // namespace
}  // namespace calculus_scenario_test
}  // namespace qv
