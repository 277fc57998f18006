/*
 * Reads each registered procedure's structured example as a call, solves it through the engine and
 * checks the outcome together with what the native entry reported. The native hook is replaced on
 * a local model, and it passes the call on to the usual dispatch before noting residual and state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace structured_examples_test {
namespace {

// Every documented example solves through the engine with both runs agreeing
// exactly. The native entry is wrapped to see the residual.
TEST(ModelStructuredExamples, EverySolvesWithResidualZero) {
  qv::Model m = sp::registered_model();
  struct Seen {
    double residual = -1.0;
    qv::NativeResult::State state = qv::NativeResult::State::NotHandled;
  };
  Seen seen;
  m.native = [&seen](qv::NativeResult& r, std::string_view key, const qv::NativeInputs& inputs) {
    sp::native_dispatch(r, key, inputs);
    seen.residual = r.residual;
    seen.state = r.state;
  };
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(ex) << p.key << ": " << p.structured_example;
    EXPECT_EQ(ex->key, p.key);
    // Back to residual -1 and NotHandled, so a solve that does not reach the native hook fails the
    // checks below instead of passing on the previous procedure's values.
    seen = Seen{};
    qv::Answer a = qv::solve(m, ex->key, ex->inputs);
    EXPECT_EQ(a.outcome, qv::Outcome::Solved) << p.structured_example << ": " << a.message;
    EXPECT_EQ(seen.state, qv::NativeResult::State::Done) << p.key;
    EXPECT_EQ(seen.residual, 0.0) << p.key;
  }
}

}  // namespace
}  // namespace structured_examples_test
