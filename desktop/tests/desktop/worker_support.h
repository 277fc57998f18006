#pragma once
// Shared pieces of the figures and workers tests: forms filled in by the
// test, a thread with the workers' stack, a counted repaint handle, and the
// messages of a channel collected with a hang guard.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/app/channel.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/form.h"

namespace desktop::worker_test {

// The form of a capability with the given value texts (units stay as the
// form gives them).
inline CapabilityForm form_with(std::string_view key,
                                std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::optional<CapabilityForm> form = build_form(key);
  if (!form) {
    ADD_FAILURE() << "no form for " << key;
    return {};
  }
  for (const auto& [symbol, text] : values) {
    bool found = false;
    for (FormInput& in : form->inputs)
      if (in.symbol == symbol) {
        in.value_text = text;
        found = true;
      }
    if (!found) ADD_FAILURE() << key << " has no input " << symbol;
  }
  return *form;
}

inline CapabilityForm alias_form(std::string f = "7000") {
  return form_with("alias_frequency", {{"f", std::move(f)}, {"fs", "10000"}});
}

// Runs fn on a joined thread with the workers' stack, whose thread-local
// state (work counter, answer memo) is its own.
template <typename Fn>
void on_worker_thread(Fn fn) {
  JoinableThread t = spawn_joinable_thread(kWorkerStackBytes, std::move(fn));
  ASSERT_TRUE(t.joinable());
  t.join();
}

// A GUI handle that counts repaint requests from any thread.
struct CountedRepaints {
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  GuiHandlePtr handle() const {
    auto c = count;
    return std::make_shared<const GuiHandle>(GuiHandle{[c] { c->fetch_add(1); }});
  }
  int value() const { return count->load(); }
};

// Generous waits that only guard against a hang; no test depends on speed.
inline constexpr std::chrono::seconds kHangGuard{300};

// Waits until `n` messages have arrived (or the hang guard passes) and
// returns those that came.
inline std::vector<WorkerMessage> wait_for_messages(ResultChannel& channel, size_t n,
                                                    std::chrono::seconds guard = kHangGuard) {
  std::vector<WorkerMessage> out;
  const auto give_up = std::chrono::steady_clock::now() + guard;
  while (out.size() < n && std::chrono::steady_clock::now() < give_up) {
    if (std::optional<WorkerMessage> m = channel.try_receive())
      out.push_back(std::move(*m));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return out;
}

// Waits until the predicate holds or the hang guard passes.
template <typename Pred>
bool wait_until(Pred pred, std::chrono::seconds guard = kHangGuard) {
  const auto give_up = std::chrono::steady_clock::now() + guard;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace desktop::worker_test
