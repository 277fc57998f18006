// Threads over pthread attributes: the stack size is rounded up to whole
// pages and to the system minimum.
#include "desktop/compute/spawn_thread.h"

#include <cxxabi.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

namespace desktop {

namespace {

size_t stack_size_for(size_t wanted) {
  size_t size = wanted;
  if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = static_cast<size_t>(PTHREAD_STACK_MIN);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const size_t p = static_cast<size_t>(page);
    if (size % p != 0 && size <= SIZE_MAX - p) size += p - size % p;
  }
  return size;
}

void* run_body(void* arg) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
  try {
    (*fn)();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a background thread stopped: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "a background thread stopped\n");
  }
  return nullptr;
}

// Creates the thread; on success the thread owns fn.
bool start(size_t stack_bytes, std::function<void()> fn, bool detached, pthread_t& handle) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_size_for(stack_bytes)) == 0 &&
            pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE) == 0;
  if (ok) {
    auto* owned = new std::function<void()>(std::move(fn));
    ok = pthread_create(&handle, &attr, run_body, owned) == 0;
    if (!ok) delete owned;
  }
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace

bool spawn_thread(size_t stack_bytes, std::function<void()> fn) {
  pthread_t handle{};
  return start(stack_bytes, std::move(fn), true, handle);
}

JoinableThread spawn_joinable_thread(size_t stack_bytes, std::function<void()> fn) {
  JoinableThread t;
  t.started_ = start(stack_bytes, std::move(fn), false, t.handle_);
  return t;
}

JoinableThread::JoinableThread(JoinableThread&& o) noexcept : handle_(o.handle_), started_(o.started_) {
  o.started_ = false;
}

JoinableThread& JoinableThread::operator=(JoinableThread&& o) noexcept {
  if (this != &o) {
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
  started_ = false;
  pthread_join(handle_, nullptr);
}

}  // namespace desktop
