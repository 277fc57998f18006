// The per-thread work budget and its protocol.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

#include "arith_test_util.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace budget_test {
namespace {

using namespace arith_test;
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Lifts the limit again however a test ends.
struct LimitGuard {
  ~LimitGuard() {
    work_budget().limit = kNoLimit;
    work_budget().limit_reached = false;
  }
};

TEST(WorkBudget, StepAtTheLimitPassesAndTheNextFails) {
  LimitGuard guard;
  WorkBudget& w = work_budget();
  const uint64_t start = w.count;
  w.limit = start + 3;
  w.limit_reached = false;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(work_step().ok()) << i;
  EXPECT_EQ(w.count, w.limit);
  EXPECT_FALSE(w.limit_reached);

  auto fail = work_step();
  ASSERT_FALSE(fail.ok());
  EXPECT_EQ(fail.error(), PyError::work_limit());
  EXPECT_TRUE(w.limit_reached);
  // Every later step fails too until the limit is lifted, and each counts.
  EXPECT_FALSE(work_step().ok());
  EXPECT_EQ(w.count, start + 5);

  w.limit = kNoLimit;
  w.limit_reached = false;
  EXPECT_TRUE(work_step().ok());
  EXPECT_FALSE(w.limit_reached);
  EXPECT_EQ(w.count - start, 6u);
}

TEST(WorkBudget, OperatorsStopAtTheLimitWithoutActing) {
  LimitGuard guard;
  WorkBudget& w = work_budget();
  w.limit = w.count;
  w.limit_reached = false;
  const PyError limit = PyError::work_limit();
  EXPECT_TRUE(matches(py_add(F(1), F(2)), limit));
  EXPECT_TRUE(matches(py_mul(I(3), I(4)), limit));
  EXPECT_TRUE(matches(py_truediv(I(1), I(0)), limit)) << "the step comes before the zero test";
  EXPECT_TRUE(matches(py_sub(S("a"), I(1)), limit)) << "the step comes before the type error";
  EXPECT_TRUE(w.limit_reached);
  // Operators without a step still work.
  EXPECT_TRUE(matches(py_pow(I(2), I(3)), I(8)));
  EXPECT_TRUE(matches(py_unary_neg(I(2)), I(-2)));
  // The re-applied fraction step fails at its second step.
  w.limit = w.count + 1;
  EXPECT_TRUE(matches(py_add(Fr(1, 2), F(0.5)), limit));
}

TEST(WorkBudget, EachThreadHasItsOwn) {
  LimitGuard guard;
  work_budget().limit = work_budget().count;  // this thread is stopped
  uint64_t other_count = 1;
  uint64_t other_limit = 0;
  bool other_ok = false;
  std::thread t([&] {
    other_count = work_budget().count;
    other_limit = work_budget().limit;
    other_ok = py_add(I(1), I(1)).ok();
  });
  t.join();
  EXPECT_EQ(other_count, 0u);
  EXPECT_EQ(other_limit, kNoLimit);
  EXPECT_TRUE(other_ok);
  EXPECT_FALSE(work_step().ok());
}

// Steps until one fails, at most `cap`; the number of the failing step, or
// 0 when none failed.
uint64_t steps_until_failure(uint64_t cap) {
  for (uint64_t i = 1; i <= cap; ++i)
    if (!work_step().ok()) return i;
  return 0;
}

TEST(WorkBudgetCancel, InstalledFlagThatIsNotRaisedChangesNothing) {
  // The same limited run with and without a flag: every step passes up to
  // the limit, across many poll points, and the next fails; the limit reads
  // back as set; the sums and counts are equal.
  struct Run {
    uint64_t passed = 0;
    uint64_t limit_read = 0;
    bool reached = false;
    double sum = 0;
  };
  auto run = [](bool with_flag) {
    LimitGuard guard;
    std::atomic<bool> flag{false};
    std::optional<CancelScope> scope;
    if (with_flag) scope.emplace(&flag);
    WorkBudget& w = work_budget();
    const uint64_t start = w.count;
    const uint64_t allowance = 5 * kCancelPollSteps + 17;
    w.limit = start + allowance;
    w.limit_reached = false;
    Run r;
    r.limit_read = w.limit - start;
    PyValue total = F(0);
    for (;;) {
      PyResult<PyValue> next = py_add(total, F(0.5));
      if (!next.ok()) break;
      total = next.value();
    }
    r.passed = w.count - start - 1;
    r.reached = w.limit_reached;
    r.sum = total.as_float();
    return r;
  };
  const Run plain = run(false);
  const Run flagged = run(true);
  EXPECT_EQ(plain.passed, 5 * kCancelPollSteps + 17);
  EXPECT_EQ(flagged.passed, plain.passed);
  EXPECT_EQ(flagged.limit_read, plain.limit_read);
  EXPECT_TRUE(plain.reached);
  EXPECT_TRUE(flagged.reached);
  EXPECT_EQ(flagged.sum, plain.sum);
}

TEST(WorkBudgetCancel, RaisedFlagStopsWithinThePollIntervalAndKeepsStopping) {
  LimitGuard guard;
  WorkBudget& w = work_budget();
  std::atomic<bool> flag{false};
  {
    CancelScope scope(&flag);
    EXPECT_EQ(steps_until_failure(3 * kCancelPollSteps), 0u);
    flag.store(true);
    const uint64_t failed_at = steps_until_failure(3 * kCancelPollSteps);
    EXPECT_GE(failed_at, 1u);
    EXPECT_LE(failed_at, kCancelPollSteps + 1);
    EXPECT_TRUE(w.limit_reached);
    EXPECT_EQ(w.limit, kNoLimit) << "the limit itself is untouched";
    // Every later step fails too, also after the limit flag was cleared, as
    // do bulk steps and the operators.
    w.limit_reached = false;
    auto again = work_step();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), PyError::work_limit());
    EXPECT_FALSE(work_steps(3).ok());
    EXPECT_TRUE(matches(py_add(I(1), I(2)), PyError::work_limit()));
  }
  // Without the flag the thread works again.
  w.limit_reached = false;
  EXPECT_EQ(steps_until_failure(2 * kCancelPollSteps), 0u);
  EXPECT_FALSE(w.limit_reached);
}

TEST(WorkBudgetCancel, FlagRaisedBeforeTheScopeStopsTheFirstStep) {
  LimitGuard guard;
  std::atomic<bool> flag{true};
  CancelScope scope(&flag);
  const uint64_t before = work_budget().count;
  EXPECT_EQ(steps_until_failure(10), 1u);
  EXPECT_EQ(work_budget().count, before + 1);
}

TEST(WorkBudgetCancel, LimitProtocolKeepsWorkingUnderAFlag) {
  // A figure builder's limited evaluation inside a cancellable job: the
  // limit stops the work as before; lifted, the flag is polled again.
  LimitGuard guard;
  WorkBudget& w = work_budget();
  std::atomic<bool> flag{false};
  CancelScope scope(&flag);
  for (const uint64_t allowance : {uint64_t{0}, uint64_t{1}, kCancelPollSteps - 1, kCancelPollSteps,
                                   3 * kCancelPollSteps + 5}) {
    w.limit = w.count + allowance;
    w.limit_reached = false;
    EXPECT_EQ(steps_until_failure(allowance + 10), allowance + 1) << allowance;
    w.limit = kNoLimit;
    EXPECT_TRUE(w.limit_reached);
    w.limit_reached = false;
  }
  // Bulk steps end at the limit the same way.
  w.limit = w.count + 10;
  EXPECT_TRUE(work_steps(10).ok());
  EXPECT_FALSE(work_steps(1).ok());
  EXPECT_TRUE(w.limit_reached);
  w.limit = kNoLimit;
  w.limit_reached = false;
  EXPECT_TRUE(work_steps(0).ok());
  EXPECT_TRUE(work_steps(10 * kCancelPollSteps).ok());
  // A large bulk charge passes a poll point at once and finds the flag.
  flag.store(true);
  EXPECT_FALSE(work_steps(2 * kCancelPollSteps).ok());
  EXPECT_TRUE(w.limit_reached);
}

TEST(WorkBudgetCancel, NestedScopesGiveTheOuterFlagBack) {
  LimitGuard guard;
  WorkBudget& w = work_budget();
  std::atomic<bool> outer{false}, inner{true};
  CancelScope a(&outer);
  {
    CancelScope b(&inner);
    EXPECT_EQ(steps_until_failure(2), 1u);
  }
  EXPECT_EQ(w.cancel, &outer);
  w.limit_reached = false;
  EXPECT_EQ(steps_until_failure(2 * kCancelPollSteps), 0u);
  outer.store(true);
  EXPECT_NE(steps_until_failure(2 * kCancelPollSteps), 0u);
}

TEST(WorkBudgetCancel, FlagRaisedFromAnotherThreadEndsALongLoop) {
  std::atomic<bool> flag{false};
  std::atomic<bool> running{false};
  bool reached = false;
  uint64_t steps = 0;
  std::thread worker([&] {
    CancelScope scope(&flag);
    running.store(true);
    // Endless but for the flag.
    PyValue x = I(0);
    for (;;) {
      PyResult<PyValue> next = py_add(x, I(1));
      if (!next.ok()) break;
      x = next.value();
    }
    reached = work_budget().limit_reached;
    steps = work_budget().count;
  });
  while (!running.load()) std::this_thread::yield();
  flag.store(true);
  worker.join();
  EXPECT_TRUE(reached);
  EXPECT_GT(steps, 0u);
}

}  // namespace
}  // namespace budget_test
}  // namespace qv
