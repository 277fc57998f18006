#pragma once
// How long a closing owner of the clipboard hands its copy over to a
// clipboard manager: the part of selection_replies.h's HandOverRule that
// looks at the time, on a clock of the caller's choosing (the steady clock
// in the program; a test's own clock in the tests, which move it by hand).
//
// The hand-over begins when the owner asks the manager to keep the copy.
// It ends when the manager says it has kept it, or once both of these hold:
// the first wait (CopyWaits::manager_first) has passed since the asking,
// and the manager's own reading has been quiet for the quiet time
// (CopyWaits::manager_quiet) since its last part, or since the asking while
// it has read nothing; and in any case at the longest
// (CopyWaits::manager_most) after it began. So a manager that is slow to
// start is waited for as long as the first wait, one that reads is served
// for as long as it goes on reading, and one that never asks or never
// answers holds the close for the first wait only.
#include <algorithm>
#include <chrono>

#include "clipboard_owner.h"

namespace desktop {

template <class Clock = std::chrono::steady_clock>
class HandOverWait {
 public:
  using time_point = typename Clock::time_point;

  // The hand-over begins now.
  explicit HandOverWait(const CopyWaits& waits) : HandOverWait(waits, Clock::now()) {}

  // Text written to the manager (a part, or a copy written whole).
  void read() { quiet_until_ = Clock::now() + quiet_; }
  // The manager says it has kept the copy.
  void saved() { saved_ = true; }
  bool over() const { return saved_ || Clock::now() >= until(); }
  // The time the hand-over ends unless the manager reads.
  time_point until() const { return std::min(std::max(first_until_, quiet_until_), end_); }
  // Milliseconds until then (at least 0), for a wait.
  int wait_ms() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until() - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, 1'000'000));
  }

 private:
  HandOverWait(const CopyWaits& waits, time_point now)
      : quiet_(waits.manager_quiet),
        first_until_(now + waits.manager_first),
        quiet_until_(now + waits.manager_quiet),
        end_(now + waits.manager_most) {}

  typename Clock::duration quiet_;
  time_point first_until_, quiet_until_, end_;
  bool saved_ = false;
};

}  // namespace desktop
