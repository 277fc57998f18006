// The count of detached threads that the program waits on before it ends,
// and the wait itself at the end of this test program: a worker still
// running while static objects are destroyed would use freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "desktop/compute/spawn_thread.h"

namespace desktop {
namespace detached_threads_test {
namespace {

// Every test of this program leaves its workers to end on their own; none
// may outlive the program's teardown.
class WaitForDetachedThreads : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(wait_for_detached_threads(std::chrono::seconds(120))); }
};

[[maybe_unused]] ::testing::Environment* const kWaitForDetachedThreads =
    ::testing::AddGlobalTestEnvironment(new WaitForDetachedThreads);

TEST(FuzzingDetachedThreads, WaitEndsOnlyAfterEveryThreadAndWhatItHeld) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(spawn_thread(kWorkerStackBytes, [release] { release->wait(false); }));

  // The thread is still blocked: the wait gives up and says so.
  EXPECT_FALSE(wait_for_detached_threads(std::chrono::milliseconds(20)));

  release->store(true);
  release->notify_all();
  EXPECT_TRUE(wait_for_detached_threads(std::chrono::seconds(120)));
  // The body and what it captured are gone once the thread counts as ended.
  EXPECT_EQ(release.use_count(), 1);
}

TEST(FuzzingDetachedThreads, ThreadThatDidNotStartIsNotWaitedFor) {
  bool ran = false;
  EXPECT_FALSE(spawn_thread(SIZE_MAX / 2, [&] { ran = true; }));
  EXPECT_TRUE(wait_for_detached_threads(std::chrono::seconds(120)));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace detached_threads_test
}  // namespace desktop
