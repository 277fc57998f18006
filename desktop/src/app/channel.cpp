// The result channel: a queue under a mutex. Sending never blocks for long
// (an append), receiving never waits, and once the receiving end is closed
// the waiting messages are freed and later sends are dropped.
#include "desktop/app/channel.h"

#include <utility>

namespace desktop {

void ResultChannel::send(WorkerMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  queue_.push_back(std::move(message));
}

std::optional<WorkerMessage> ResultChannel::try_receive() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  WorkerMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

void ResultChannel::close() {
  std::deque<WorkerMessage> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  // The dropped messages (and their pixels) are freed outside the lock.
}

}  // namespace desktop
