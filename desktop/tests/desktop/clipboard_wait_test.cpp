// The clipboard read's wait for its owner's answer, on a connection and a
// clock of the test's own: it ends at its deadline even while events of no
// use keep arriving faster than they are taken; the deadline counts only
// the waits for the owner, not the read's own work; and the text it keeps
// stays within the paste's limit in bytes as in characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/clipboard_bytes.h"
#include "app/clipboard_owner.h"
#include "app/hand_over_wait.h"

namespace desktop {

void PrintTo(PasteWait w, std::ostream* os) {
  *os << (w == PasteWait::Got ? "Got" : w == PasteWait::TimedOut ? "TimedOut" : "Cancelled");
}

void PrintTo(PasteStep s, std::ostream* os) {
  *os << (s == PasteStep::Text       ? "Text"
          : s == PasteStep::Refused  ? "Refused"
          : s == PasteStep::TimedOut ? "TimedOut"
          : s == PasteStep::TooLong  ? "TooLong"
                                     : "Cancelled");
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

// An owner of the test's own answering one conversion on the test's clock:
// `answer_ms` after the request, with a value of `bytes` bytes (`whole`), or
// with the announcement of a text in parts, each of `bytes` bytes and
// `part_ms` after the last was taken, `parts` of them and then the empty
// one that ends the text. The read's own work takes `head_ms` each time it
// looks at a value and `read_ms` each time it takes one. The owner's time
// is counted in `waited_ms`; a wait that would end past the deadline ends
// at it.
struct ScriptedOwner {
  bool whole = false;
  long long answer_ms = 0;
  size_t bytes = 0;
  int parts = 0;
  long long part_ms = 0;
  long long head_ms = 0;
  long long read_ms = 0;

  bool announced = false;
  int parts_sent = 0;
  long long waited_ms = 0;

  PasteWait wait(long long ms, TestClock::time_point deadline) {
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now()).count();
    if (ms > left) {
      waited_ms += std::max(left, 0LL);
      TestClock::now_ms += std::max(left, 0LL);
      return PasteWait::TimedOut;
    }
    waited_ms += ms;
    TestClock::now_ms += ms;
    return PasteWait::Got;
  }
  void request() {}
  PasteWait wait_answer(TestClock::time_point deadline, const std::atomic<bool>&, bool& refused) {
    refused = false;
    return wait(answer_ms, deadline);
  }
  PasteWait wait_part(TestClock::time_point deadline, const std::atomic<bool>&) {
    ++parts_sent;
    return wait(part_ms, deadline);
  }
  PasteValueHead head() {
    TestClock::now_ms += head_ms;
    PasteValueHead h;
    h.exists = true;
    if (!announced) {
      announced = true;
      h.in_parts = !whole;
      h.readable = whole;
      h.format = whole ? 8 : 32;
      h.bytes = whole ? bytes : 4;
      return h;
    }
    h.readable = true;
    h.format = 8;
    h.bytes = parts_sent <= parts ? bytes : 0;
    return h;
  }
  PasteStep read(bool latin1, PastedText& text) {
    TestClock::now_ms += read_ms;
    return text.add(std::string(bytes, '7'), latin1) ? PasteStep::Text : PasteStep::TooLong;
  }
  void done_with_value() {}
};

// The deadline of a conversion bounds the waits for the owner, all of them
// together, and nothing else: the read's own work on what has come (looking
// at a value, taking it), however long it takes on a busy machine, moves
// the deadline on; the owner's waits time out when together they reach it,
// however the read's work falls between them.
TEST(ClipboardWait, TheDeadlineCountsOnlyTheWaitsForTheOwner) {
  struct Case {
    const char* what;
    ScriptedOwner owner;
    PasteStep ends;
    size_t chars;  // of the text read, when it ends with the text
    long long waited_ms;
  };
  const Case cases[] = {
      {"in parts, the read's own work far longer than the deadline",
       {.answer_ms = 50, .bytes = 1000, .parts = 20, .part_ms = 50, .head_ms = 10, .read_ms = 400},
       PasteStep::Text, 20000, 50 + 21 * 50},
      {"announced late, and looked at slowly",
       {.answer_ms = 1900, .bytes = 1000, .parts = 1, .part_ms = 40, .head_ms = 300},
       PasteStep::Text, 1000, 1900 + 2 * 40},
      {"whole, answered late, looked at and read slowly",
       {.whole = true, .answer_ms = 1900, .bytes = 1000, .head_ms = 300, .read_ms = 1000},
       PasteStep::Text, 1000, 1900},
      {"in parts, the owner's waits together past the deadline",
       {.answer_ms = 50, .bytes = 10, .parts = 30, .part_ms = 100, .read_ms = 400},
       PasteStep::TimedOut, 0, 2000},
      {"in parts, the owner's waits past it with no work between them",
       {.answer_ms = 50, .bytes = 10, .parts = 30, .part_ms = 100},
       PasteStep::TimedOut, 0, 2000},
      {"an answer after the deadline",
       {.whole = true, .answer_ms = 2500, .bytes = 10, .head_ms = 300},
       PasteStep::TimedOut, 0, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestClock::now_ms = 0;
    ScriptedOwner owner = c.owner;
    TestClock::time_point deadline = TestClock::now() + std::chrono::milliseconds(2000);
    const std::atomic<bool> cancelled{false};
    PastedText text;
    EXPECT_EQ(read_conversion<TestClock>(owner, deadline, cancelled, text), c.ends);
    EXPECT_EQ(owner.waited_ms, c.waited_ms) << "the owner's time";
    if (c.ends == PasteStep::Text) {
      EXPECT_EQ(text.chars(), c.chars);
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

// An owner of the test's own sending a text whole or in parts of
// `part_bytes` (0: whole), at once, as the read asks for them.
struct PartsOwner {
  std::string text;
  size_t part_bytes = 0;
  bool latin1 = false;

  bool announced = false;
  size_t sent = 0;
  std::string value;

  void request() {}
  PasteWait wait_answer(TestClock::time_point, const std::atomic<bool>&, bool& refused) {
    refused = false;
    return PasteWait::Got;
  }
  PasteWait wait_part(TestClock::time_point, const std::atomic<bool>&) {
    value = text.substr(sent, part_bytes);
    sent += value.size();
    return PasteWait::Got;
  }
  PasteValueHead head() {
    PasteValueHead h;
    h.exists = true;
    h.latin1 = latin1;
    if (!announced) {
      announced = true;
      if (part_bytes != 0) {
        h.in_parts = true;
        h.format = 32;
        h.bytes = 4;
        return h;
      }
      value = text;
    }
    h.readable = true;
    h.format = 8;
    h.bytes = value.size();
    return h;
  }
  PasteStep read(bool as_latin1, PastedText& into) {
    return into.add(value, as_latin1) ? PasteStep::Text : PasteStep::TooLong;
  }
  void done_with_value() {}
};

// A text of exactly as many characters as the limit is read whole, however
// its parts cut its characters (a part may begin with the bytes that end a
// character of the part before, which count as none); one character more
// is too long. Four-byte characters, whole and in parts of 4 (along the
// characters), 7, 1 and 4,194,303 bytes (across them); one-byte
// characters; Latin-1.
TEST(PastedText, ExactlyItsLimitOfCharactersIsReadWholeHoweverThePartsCutThem) {
  const std::string face = "\xF0\x9F\x98\x80";
  auto repeated = [](const std::string& piece, size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += piece;
    return t;
  };
  struct Case {
    const char* what;
    std::string piece;
    size_t limit;
    size_t part_bytes;
    bool latin1;
  };
  const Case cases[] = {
      {"four-byte, whole", face, 10, 0, false},
      {"four-byte, parts along the characters", face, 10, 4, false},
      {"four-byte, parts of 7", face, 10, 7, false},
      {"four-byte, parts of 1", face, 10, 1, false},
      {"four-byte, 16,000,000 of them in parts of 4 MiB less one", face, kPasteMaxChars, (size_t{4} << 20) - 1,
       false},
      {"one-byte, parts of 3", "7", 10, 3, false},
      {"Latin-1, parts of 3", "\xE9", 10, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const size_t extra : {size_t{0}, size_t{1}}) {
      SCOPED_TRACE(extra == 0 ? "at the limit" : "one character more");
      PartsOwner owner;
      owner.text = repeated(c.piece, c.limit + extra);
      owner.part_bytes = c.part_bytes;
      owner.latin1 = c.latin1;
      TestClock::now_ms = 0;
      TestClock::time_point deadline = TestClock::now() + std::chrono::milliseconds(2000);
      const std::atomic<bool> cancelled{false};
      PastedText text(c.limit);
      const PasteStep step = read_conversion<TestClock>(owner, deadline, cancelled, text);
      if (extra == 0) {
        ASSERT_EQ(step, PasteStep::Text);
        EXPECT_EQ(text.chars(), c.limit);
        const std::string got = text.take();
        EXPECT_EQ(got.size(), c.latin1 ? 2 * c.limit : owner.text.size());
      } else {
        EXPECT_EQ(step, PasteStep::TooLong);
      }
    }
  }
}

// The waits of the window's owners of the clipboard, as the program's
// environment sets them for a test that starts it: three or four whole
// numbers of milliseconds (the fourth the first wait for a clipboard
// manager, which a user's program has unless it is given), each at most a
// year, else the waits of a user's program.
TEST(CopyWaits, TheEnvironmentSetsThemOnlyWhenWellFormed) {
  using std::chrono::milliseconds;
  struct Case {
    const char* text;
    std::optional<CopyWaits> waits;  // none: the defaults
  };
  const CopyWaits user;
  const Case cases[] = {
      {"30000,2000,86400000",
       CopyWaits{milliseconds(30000), milliseconds(2000), milliseconds(86400000), user.manager_first}},
      {"0,5,7", CopyWaits{milliseconds(0), milliseconds(5), milliseconds(7), user.manager_first}},
      {"1,2,3,4", CopyWaits{milliseconds(1), milliseconds(2), milliseconds(3), milliseconds(4)}},
      {"30000,86400000,86400000,86400000",
       CopyWaits{milliseconds(30000), milliseconds(86400000), milliseconds(86400000), milliseconds(86400000)}},
      {"1,2,3,31622400000", CopyWaits{milliseconds(1), milliseconds(2), milliseconds(3), milliseconds(31622400000)}},
      {"1,2,3,31622400001", std::nullopt},
      {"1,2,9223372036854775807", std::nullopt},
      {"1,2", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"1,2,3,", std::nullopt},
      {"1,,3", std::nullopt},
      {"-1,2,3", std::nullopt},
      {"1,2,3x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(setenv("ZENTHO_COPY_WAITS_MS", c.text, 1), 0);
    const CopyWaits expected = c.waits.value_or(CopyWaits{});
    const CopyWaits got = copy_waits();
    EXPECT_EQ(got.stalled, expected.stalled);
    EXPECT_EQ(got.manager_quiet, expected.manager_quiet);
    EXPECT_EQ(got.manager_most, expected.manager_most);
    EXPECT_EQ(got.manager_first, expected.manager_first);
  }
  unsetenv("ZENTHO_COPY_WAITS_MS");
  EXPECT_EQ(copy_waits().manager_most, CopyWaits{}.manager_most);
}

// A closing owner's hand-over of its copy to a clipboard manager, on the
// test's clock, for managers that read at the times given (milliseconds
// after they were asked to keep the copy: each time a part, or the copy
// whole, is written to them) and may then say they have kept it. With the
// waits of a user's program: a manager woken 2.5 s late, as a busy machine
// delays one, that then reads a part every 300 ms is served to its end; one
// that never reads holds the close for the first wait only (the program
// ends within six seconds of the close); one that reads a part every 1.8 s
// is served for as long as it reads, up to the longest hand-over. With the
// first wait no longer than the quiet, the quiet alone counts from the
// asking.
TEST(HandOverWait, AManagerIsWaitedForFirstThenForAsLongAsItReads) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    CopyWaits waits;
    std::vector<long long> reads;
    std::optional<long long> saved_at;
    size_t served;      // reads made before the hand-over ended
    long long ends_at;  // when it ended
  };
  std::vector<long long> late, every_1800, every_second;
  for (int i = 0; i <= 8; ++i) late.push_back(2800 + 300 * i);  // 8 parts and the empty last
  for (int i = 0; i < 5; ++i) every_1800.push_back(100 + 1800 * i);
  for (int i = 1; i <= 40; ++i) every_second.push_back(1000 * i);
  const CopyWaits user;
  const CopyWaits quiet_only{milliseconds(30000), milliseconds(1000), milliseconds(30000), milliseconds(0)};
  const Case cases[] = {
      {"never reads", user, {}, std::nullopt, 0, 4500},
      {"answers at once", user, {}, 10, 0, 10},
      {"woken 2.5 s late, then a part every 300 ms", user, late, 5300, 9, 5300},
      {"a part every 1.8 s", user, every_1800, 7400, 5, 7400},
      {"reads at once, then stops", user, {100, 400}, std::nullopt, 2, 4500},
      {"reads just within the first wait, then stops", user, {4000, 6500}, std::nullopt, 1, 6000},
      {"reads on past the longest", user, every_second, std::nullopt, 29, 30000},
      {"quiet only: never reads", quiet_only, {}, std::nullopt, 0, 1000},
      {"quiet only: starts late", quiet_only, {1500, 1800}, 1900, 0, 1000},
      {"quiet only: reads every 0.9 s", quiet_only, {900, 1800, 2700}, 2800, 3, 2800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestClock::now_ms = 50'000;
    HandOverWait<TestClock> wait(c.waits);
    size_t served = 0;
    std::optional<long long> ended;
    auto at = [&](long long ms) {
      TestClock::now_ms = 50'000 + ms;
      if (!ended && wait.over()) ended = (wait.until() - TestClock::time_point(milliseconds(50'000))).count();
      return !ended;
    };
    for (const long long t : c.reads) {
      if (!at(t)) break;
      wait.read();
      ++served;
    }
    if (c.saved_at && at(*c.saved_at)) {
      wait.saved();
      EXPECT_TRUE(wait.over());
      ended = *c.saved_at;
    }
    if (!ended) {
      EXPECT_FALSE(wait.over());
      ended = (wait.until() - TestClock::time_point(milliseconds(50'000))).count();
      TestClock::now_ms = 50'000 + *ended;
      EXPECT_TRUE(wait.over());
    }
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(*ended, c.ends_at);
  }
}

}  // namespace
}  // namespace clipboard_wait_test
}  // namespace desktop
