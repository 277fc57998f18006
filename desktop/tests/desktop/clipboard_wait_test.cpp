// The clipboard read's wait for its owner's answer, on a connection and a
// clock of the test's own: it ends at its deadline even while events of no
// use keep arriving faster than they are taken, and the text it keeps stays
// within the paste's limit in bytes as in characters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "app/clipboard_bytes.h"

namespace desktop {

void PrintTo(PasteWait w, std::ostream* os) {
  *os << (w == PasteWait::Got ? "Got" : w == PasteWait::TimedOut ? "TimedOut" : "Cancelled");
}

namespace clipboard_wait_test {
namespace {

// Time that passes only as the connection below says.
struct TestClock {
  using duration = std::chrono::milliseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TestClock>;
  static inline long long now_ms = 0;
  static time_point now() { return time_point(duration(now_ms)); }
};

// A connection on which an event is always ready when `flood` is set, one
// a millisecond; the event numbered `answer_at` (counted from 1), if any,
// is the answer (1), the others are of no use (0). Without a flood, a wait
// for input lets its time pass. A wait that goes on taking events long
// after its deadline is stopped by cancelling it, so that the test ends.
struct TestConnection {
  bool flood = true;
  std::optional<int> answer_at;
  TestClock::time_point deadline;
  std::atomic<bool>* cancelled = nullptr;
  int taken = 0;
  int taken_after_deadline = 0;

  bool pending() const { return flood; }
  void next(int& event) {
    ++TestClock::now_ms;
    ++taken;
    event = answer_at && taken == *answer_at ? 1 : 0;
    if (TestClock::now() > deadline && ++taken_after_deadline > 1000) cancelled->store(true);
  }
  void wait(int ms) { TestClock::now_ms += ms; }
};

TEST(ClipboardWait, EndsAtItsDeadlineWhileEventsOfNoUseKeepArriving) {
  struct Case {
    const char* what;
    bool flood;
    std::optional<int> answer_at;
    bool cancel;
    PasteWait ends;
    int most_taken_after_deadline;
  };
  const Case cases[] = {
      {"events of no use without end", true, std::nullopt, false, PasteWait::TimedOut, 0},
      {"the answer among them", true, 700, false, PasteWait::Got, 0},
      {"the answer after the deadline is not waited for", true, 2500, false, PasteWait::TimedOut, 0},
      {"no events at all", false, std::nullopt, false, PasteWait::TimedOut, 0},
      {"given up", true, std::nullopt, true, PasteWait::Cancelled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestClock::now_ms = 0;
    std::atomic<bool> cancelled{c.cancel};
    TestConnection connection;
    connection.flood = c.flood;
    connection.answer_at = c.answer_at;
    connection.deadline = TestClock::now() + std::chrono::milliseconds(2000);
    connection.cancelled = &cancelled;
    int event = 0;
    const PasteWait ends = wait_for_event<TestClock>(
        connection, event, [](int e) { return e == 1; }, connection.deadline, cancelled, 50);
    EXPECT_EQ(ends, c.ends);
    EXPECT_LE(connection.taken_after_deadline, c.most_taken_after_deadline + 1);
    if (c.ends == PasteWait::TimedOut) {
      EXPECT_GE(TestClock::now(), connection.deadline);
    }
  }
}

// Bytes that continue a character count as no character; more than four
// bytes a character of the limit are no text within it, so that an owner
// sending such bytes without end is not read without end.
TEST(PastedText, KeepsNoMoreThanFourBytesACharacterOfItsLimit) {
  PastedText text(10);
  const std::string continuing(40, '\x80');
  EXPECT_TRUE(text.add(continuing.substr(0, 30), false));
  EXPECT_TRUE(text.add(continuing.substr(0, 10), false)) << "40 bytes: four a character of the limit";
  EXPECT_FALSE(text.add("\x80", false));
  EXPECT_EQ(text.take().size(), 40u);
  // Four-byte characters up to the limit are all taken.
  PastedText wide(3);
  EXPECT_TRUE(wide.add("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false));
  EXPECT_FALSE(wide.add("a", false));
}

}  // namespace
}  // namespace clipboard_wait_test
}  // namespace desktop
