#pragma once
// A once-gate around one process-wide record: the first get() builds it
// while other callers wait, later calls read one atomic pointer. A build
// that throws stores nothing and lets the exception through, so the next
// get() builds again (as std::call_once does after an exceptional call).
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace desktop {

template <class T>
class OnceGate {
 public:
  OnceGate() = default;
  OnceGate(const OnceGate&) = delete;
  OnceGate& operator=(const OnceGate&) = delete;

  // `build` is called with no arguments and returns a T (or throws).
  template <class Build>
  const T& get(Build&& build) {
    if (const T* ready = ready_.load(std::memory_order_acquire)) return *ready;
    std::lock_guard<std::mutex> lock(building_);
    if (const T* ready = ready_.load(std::memory_order_relaxed)) return *ready;
    value_.emplace(std::forward<Build>(build)());
    ready_.store(&*value_, std::memory_order_release);
    return *value_;
  }

  // The record once built; nullptr before.
  const T* peek() const { return ready_.load(std::memory_order_acquire); }

 private:
  std::mutex building_;
  std::optional<T> value_;
  std::atomic<const T*> ready_{nullptr};
};

}  // namespace desktop
