// Threads with a stack reservation: detached and joined, a stack that
// cannot be reserved, and an exception that reaches the top of a thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "desktop/compute/spawn_thread.h"

namespace desktop {
namespace services_thread_test {
namespace {

size_t own_stack_size() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(ServicesThread, JoinedThreadHasTheReservedStack) {
  size_t stack = 0;
  JoinableThread t = spawn_joinable_thread(kWorkerStackBytes, [&] { stack = own_stack_size(); });
  ASSERT_TRUE(t.joinable());
  t.join();
  EXPECT_FALSE(t.joinable());
  EXPECT_GE(stack, kWorkerStackBytes);
  t.join();  // joining again does nothing

  // A stack below the system minimum or of an odd size is rounded up.
  JoinableThread small = spawn_joinable_thread(1, [&] { stack = own_stack_size(); });
  ASSERT_TRUE(small.joinable());
  small.join();
  EXPECT_GE(stack, static_cast<size_t>(PTHREAD_STACK_MIN));
}

TEST(ServicesThread, DetachedThreadRuns) {
  // Shared with the thread, which may still be ending when the test does.
  auto done = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(spawn_thread(kWorkerStackBytes, [done] {
    done->store(true);
    done->notify_one();
  }));
  done->wait(false);
  EXPECT_TRUE(done->load());
}

TEST(ServicesThread, StackThatCannotBeReservedStartsNothing) {
  bool ran = false;
  EXPECT_FALSE(spawn_thread(SIZE_MAX / 2, [&] { ran = true; }));
  JoinableThread t = spawn_joinable_thread(SIZE_MAX, [&] { ran = true; });
  EXPECT_FALSE(t.joinable());
  t.join();
  EXPECT_FALSE(ran);
}

TEST(ServicesThread, ExceptionStaysInItsThread) {
  bool after = false;
  JoinableThread t = spawn_joinable_thread(kWorkerStackBytes, [] { throw std::runtime_error("stopped"); });
  ASSERT_TRUE(t.joinable());
  t.join();
  JoinableThread u = spawn_joinable_thread(kWorkerStackBytes, [&] { after = true; });
  u.join();
  EXPECT_TRUE(after);
}

TEST(ServicesThread, MovedThreadIsJoinedOnce) {
  std::atomic<int> runs{0};
  JoinableThread a = spawn_joinable_thread(kWorkerStackBytes, [&] { ++runs; });
  JoinableThread b = std::move(a);
  EXPECT_FALSE(a.joinable());
  EXPECT_TRUE(b.joinable());
  b = spawn_joinable_thread(kWorkerStackBytes, [&] { ++runs; });  // joins the first
  b.join();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace services_thread_test
}  // namespace desktop
