#pragma once
// What the workers send back to the GUI thread: one message per job over
// one unbounded channel with any number of senders, drained by the
// per-frame update without waiting.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"

namespace desktop {

// A computation's answer with its figures (none unless solved), for the
// page of `key`, drawn for the theme `dark`.
struct Computed {
  ComputeResult result;
  std::vector<FigureImage> figure_images;
  uint64_t generation = 0;
  bool dark = false;
  std::string key;
};

// A page's figures rasterised again for another theme.
struct FiguresRedrawn {
  std::vector<FigureImage> figure_images;
  uint64_t generation = 0;
  bool dark = false;
  std::string key;
};

using WorkerMessage = std::variant<Computed, FiguresRedrawn>;

// The channel: senders are shared handles; the receiver is the App's. A
// send after the receiver is gone is dropped.
class ResultChannel {
 public:
  void send(WorkerMessage message);
  // The oldest waiting message, without waiting; none when empty.
  std::optional<WorkerMessage> try_receive();
  // The receiving end is gone: later sends are dropped.
  void close();

 private:
  std::mutex mutex_;
  std::deque<WorkerMessage> queue_;
  bool closed_ = false;
};
using ResultSender = std::shared_ptr<ResultChannel>;

// The GUI toolkit's context as workers see it: a repaint request that may be
// made from any thread (in the window, glfwPostEmptyEvent wakes the event
// loop; in tests, a counter).
struct GuiHandle {
  std::function<void()> request_repaint;
};
using GuiHandlePtr = std::shared_ptr<const GuiHandle>;

}  // namespace desktop
