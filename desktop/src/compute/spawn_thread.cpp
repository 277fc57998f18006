// Threads over pthread attributes: the stack size is rounded up to whole
// pages and to the system minimum.
#include "desktop/compute/spawn_thread.h"

#include <cxxabi.h>
#include <limits.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace desktop {

namespace {

// With 4096-byte pages, a request of 100000 leaves a remainder of 1696, so 2400 is added to give
// 102400, or 25 pages.
size_t stack_size_for(size_t wanted) {
  size_t size = wanted;
  if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = static_cast<size_t>(PTHREAD_STACK_MIN);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const size_t p = static_cast<size_t>(page);
    // A size within one page of SIZE_MAX stays unrounded, since the addition would wrap round to a
    // tiny stack.
    if (size % p != 0 && size <= SIZE_MAX - p) size += p - size % p;
  }
  return size;
}

// The count of detached threads still running. Built once and never
// destroyed, so that it outlives every thread it counts.
struct DetachedThreads {
  std::mutex mutex;
  std::condition_variable ended;
  size_t running = 0;
};

DetachedThreads& detached_threads() {
  static DetachedThreads* const threads = new DetachedThreads;
  return *threads;
}

// Takes the mutex itself, so it must not be called with it held.
void detached_thread_ended() {
  DetachedThreads& t = detached_threads();
  const std::lock_guard<std::mutex> lock(t.mutex);
  --t.running;
  t.ended.notify_all();
}

struct ThreadBody {
  std::function<void()> fn;
  bool detached = false;
};

// An exception that left the thread's start function would end the whole program, so it is
// reported on stderr and dropped here.
void run_fn(std::function<void()>& fn) {
  try {
    fn();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a background thread stopped: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "a background thread stopped\n");
  }
}

void* run_body(void* arg) {
  auto body = std::unique_ptr<ThreadBody>(static_cast<ThreadBody*>(arg));
  // Copied out because the body is freed before the flag is needed.
  const bool detached = body->detached;
  run_fn(body->fn);
  // What the body captured goes before the thread counts as ended.
  body.reset();
  if (detached) detached_thread_ended();
  return nullptr;
}

// Creates the thread; on success the thread owns fn.
bool start(size_t stack_bytes, std::function<void()> fn, bool detached, pthread_t& handle) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_size_for(stack_bytes)) == 0 &&
            pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE) == 0;
  if (ok) {
    auto* owned = new ThreadBody{std::move(fn), detached};
    if (detached) {
      // Counted before the thread exists: a short one could otherwise end first and take the
      // unsigned count below zero.
      const std::lock_guard<std::mutex> lock(detached_threads().mutex);
      ++detached_threads().running;
    }
    ok = pthread_create(&handle, &attr, run_body, owned) == 0;
    if (!ok) {
      // No thread took the body over, so it is freed here and the count taken back, which also
      // wakes a waiter.
      delete owned;
      if (detached) detached_thread_ended();
    }
  }
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace

bool spawn_thread(size_t stack_bytes, std::function<void()> fn) {
  pthread_t handle{};
  return start(stack_bytes, std::move(fn), true, handle);
}

// True as soon as the count is zero, at once if nothing runs; false when the limit passes first. A
// thread leaves the count just before it returns, so its thread_local destructors may still be
// running.
bool wait_for_detached_threads(std::chrono::milliseconds limit) {
  DetachedThreads& t = detached_threads();
  std::unique_lock<std::mutex> lock(t.mutex);
  return t.ended.wait_for(lock, limit, [&] { return t.running == 0; });
}

JoinableThread spawn_joinable_thread(size_t stack_bytes, std::function<void()> fn) {
  JoinableThread t;
  // If creation fails, started_ stays false and join() does nothing.
  t.started_ = start(stack_bytes, std::move(fn), false, t.handle_);
  return t;
}

JoinableThread::JoinableThread(JoinableThread&& o) noexcept : handle_(o.handle_), started_(o.started_) {
  // Only one object may join the handle, and started_ marks which.
  o.started_ = false;
}

JoinableThread& JoinableThread::operator=(JoinableThread&& o) noexcept {
  if (this != &o) {
    // Blocks until the thread held so far has ended; overwriting its handle would leave it
    // unjoined.
    join();
    handle_ = o.handle_;
    started_ = o.started_;
    o.started_ = false;
  }
  return *this;
}

JoinableThread::~JoinableThread() { join(); }

void JoinableThread::join() {
  if (!started_) return;
  // Cleared first, so a later call or the destructor does not join the same handle twice.
  started_ = false;
  pthread_join(handle_, nullptr);
}

}  // namespace desktop
