// The per-thread work budget and its protocol.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "arith_test_util.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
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
  EXPECT_EQ(fail.error(), PyError::unsupported("work limit"));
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
  const PyError limit = PyError::unsupported("work limit");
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

}  // namespace
}  // namespace qv
