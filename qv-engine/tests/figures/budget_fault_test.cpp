// A program fault thrown inside a limited figure evaluation must not leave
// the worker thread limited: the thread's work limit and its flag are put
// back whatever way the evaluation ends, so every later computation on the
// thread runs unlimited. The fixture model's native procedure does as much
// work as asked and then, when told to, throws. The figure clock is held,
// so that the evaluations run however busy the machine is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/fault.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/boundary.h"
#include "support/model_document.h"

namespace qv::figures {
namespace budget_fault_test {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"work","name":"Work","primary":"y","native":true,
   "inputs":[{"symbol":"x","meaning":"steps of work"}],
   "outputs":[{"symbol":"y","meaning":"steps done"}]}
]})DOC";

enum class Fault { None, Program, Logic };

// What the dispatcher throws after its work, for every x but the user's 5.
thread_local Fault t_fault = Fault::None;

void dispatch(NativeResult& r, std::string_view, const NativeInputs& in) {
  const double x = std::get<double>(in.find("x")->second.v);
  const auto steps = static_cast<uint64_t>(std::fabs(x));
  for (uint64_t i = 0; i < steps; ++i)
    if (!work_step().ok()) {
      r = NativeResult::failed("work limit");
      break;
    }
  if (x != 5 && t_fault == Fault::Program) throw ProgramFault("a broken invariant");
  if (x != 5 && t_fault == Fault::Logic) throw std::logic_error("a broken invariant");
  if (r.state == NativeResult::State::NotHandled)
    r = NativeResult::done({NativeOutput{"y", Json::number(json_float_text(x))}}, 0.0);
}

const Model& model() {
  static const Model m = [] {
    Model loaded = test_support::load_test_model(kDocument);
    loaded.native = dispatch;
    return loaded;
  }();
  return m;
}

std::vector<GivenInput> x_is(double x) { return {{"x", InputValue::number(x)}}; }

// The thread runs work well beyond any figure limit without failing.
::testing::AssertionResult thread_unlimited() {
  const WorkBudget& wb = work_budget();
  if (wb.limit != kNoLimit) return ::testing::AssertionFailure() << "limit left at " << wb.limit;
  if (wb.limit_reached) return ::testing::AssertionFailure() << "limit flag left set";
  t_fault = Fault::None;
  const Answer a = solve(model(), "work", x_is(400000));
  if (a.outcome != Outcome::Solved) return ::testing::AssertionFailure() << "later solve: " << a.message;
  return ::testing::AssertionSuccess();
}

TEST(FigureBudgetFault, ThrowInsideALimitedEvaluationRestoresTheThread) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    Fault fault;
    double work;     // steps before the throw; 300000 passes the limit of 150000
    bool limit_hit;  // the flag the evaluation reached, kept in the budget
  } cases[] = {
      {"program fault", Fault::Program, 10, false},
      {"program fault after the limit", Fault::Program, 300000, true},
      {"any exception", Fault::Logic, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureBudget b = make_figure_budget(model(), "work", {}, {}, {});
    set_cached_base(b, 2000);  // per evaluation at most max(3000, 1200000 / 8) = 150000
    t_fault = c.fault;
    if (c.fault == Fault::Program) {
      EXPECT_THROW(solve_for_figures(b, x_is(c.work)), ProgramFault);
    } else {
      EXPECT_THROW(solve_for_figures(b, x_is(c.work)), std::logic_error);
    }
    EXPECT_EQ(b.limit_hit, c.limit_hit);
    EXPECT_EQ(b.limited_evaluations, 1u);
    EXPECT_GE(b.charged, static_cast<uint64_t>(std::min(c.work, 150000.0)));  // its work is charged
    EXPECT_TRUE(thread_unlimited());
  }
}

// The same through the builder, as a figure worker calls it: the exception
// reaches the worker's guard, and the worker's next computation is whole.
TEST(FigureBudgetFault, ThrowInsideTheBuilderRestoresTheThread) {
  const FigureClockHold hold;
  t_fault = Fault::None;
  const std::vector<GivenInput> given = x_is(5);
  Answer user = solve(model(), "work", given);
  ASSERT_EQ(user.outcome, Outcome::Solved) << user.message;
  t_fault = Fault::Program;
  EXPECT_THROW(figures_for_answer(model(), "work", given, std::nullopt, std::nullopt, std::nullopt,
                                  CachedAnswer{user, 2000}),
               ProgramFault);
  EXPECT_TRUE(thread_unlimited());
  // Without the fault the same request draws its figures.
  EXPECT_FALSE(figures_for_answer(model(), "work", given, std::nullopt, std::nullopt, std::nullopt,
                                  CachedAnswer{user, 2000})
                   .empty());
}

}  // namespace
}  // namespace budget_fault_test
}  // namespace qv::figures
