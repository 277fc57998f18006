#pragma once
// Threads with a chosen stack reservation (std::thread cannot set one):
// the workers, the warm-up thread and the question reader run the engine,
// whose procedures need deep stacks. An exception that reaches the top of
// such a thread is caught there, so none ever leaves a thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <pthread.h>

namespace desktop {

// The stack every worker reserves: 64 MiB.
inline constexpr size_t kWorkerStackBytes = size_t{64} << 20;

// Starts fn on a new detached thread with at least stack_bytes of stack.
// Gives whether the thread started; when it did not, fn is not run.
bool spawn_thread(size_t stack_bytes, std::function<void()> fn);

// Waits until every thread started by spawn_thread has ended, at most for
// `limit`; gives whether none is left. Called before the process ends, so
// that no detached thread still runs while static objects and libraries
// are torn down under it.
bool wait_for_detached_threads(std::chrono::milliseconds limit);

// A thread that its starter joins.
class JoinableThread {
 public:
  JoinableThread() = default;
  JoinableThread(JoinableThread&& o) noexcept;
  JoinableThread& operator=(JoinableThread&& o) noexcept;
  JoinableThread(const JoinableThread&) = delete;
  JoinableThread& operator=(const JoinableThread&) = delete;
  // Joins a thread that is still running.
  ~JoinableThread();

  // The thread started and has not been joined.
  bool joinable() const { return started_; }
  // Waits for the thread to end; nothing when it is not joinable.
  void join();

 private:
  friend JoinableThread spawn_joinable_thread(size_t stack_bytes, std::function<void()> fn);
  pthread_t handle_{};
  bool started_ = false;
};

// Starts fn on a new joinable thread; joinable() tells whether it started.
JoinableThread spawn_joinable_thread(size_t stack_bytes, std::function<void()> fn);

}  // namespace desktop
