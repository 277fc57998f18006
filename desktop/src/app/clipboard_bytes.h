#pragma once
// The clipboard's text read from the X server for a paste, with every byte
// (GLFW hands a pasted text over as a C string, which ends at the text's
// first NUL, so "5000␀999" would be pasted as 5000) and without waiting for
// it on the window's thread.
//
// The read runs on a thread of its own with its own connection to the X
// server and its own window to receive the text: GLFW reads its connection
// only on the window's thread, and takes every event that arrives on it,
// so the events of a transfer could not be waited for there without
// stopping the window. A connection of its own also ends the transfer with
// it: a part its owner sends late, for a read given up, goes to a window
// that no longer exists, never into a later paste.
//
// One deadline (two seconds) bounds the read's waits for the owner, all of
// them together: the request, every part of a text sent in parts, and the
// formats tried after UTF8_STRING (STRING, then TEXT) when the owner
// refuses one or answers in another type. The read's own work on the parts
// that have come moves the deadline on by its length, so that a busy
// machine slows a large paste without failing it. The
// text read is at most kPasteMaxChars characters; a longer one is not read
// further. The program's own copied text is given at once, as its owner
// (clipboard_owner.h) holds it, without asking the X server for it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/paste.h"

struct GLFWwindow;

namespace desktop {

// The time a paste waits for the clipboard's owner, in all (the read's own
// work on what the owner sent is not counted).
inline constexpr std::chrono::milliseconds kPasteDeadline{2000};

// The time pastes started from now on wait: kPasteDeadline unless set. A
// test that pastes tens of megabytes from an owner of its own, on a machine
// that may be busy with other work, sets it longer, as figure tests hold
// the figure clock.
std::chrono::milliseconds paste_deadline();
void set_paste_deadline(std::chrono::milliseconds wait);

// The text of a paste as it arrives, in parts: counted and kept while it
// stays within kPasteMaxChars characters, and within four bytes a
// character of them (the most a character of UTF-8 takes; bytes that
// continue a character are counted as none). Text of type STRING is Latin-1,
// one character a byte, and is kept as UTF-8. The parts are kept in blocks
// of 1 MiB, so that a text stopped at the limit has taken no more memory
// than its bytes and one block (a string grown by doubling would have
// left its earlier buffers with the allocator too).
class PastedText {
 public:
  explicit PastedText(size_t max_chars = kPasteMaxChars) : max_chars_(max_chars) {}
  // Adds a part; false, adding nothing, when the text would pass the limit.
  bool add(std::string_view part, bool latin1);
  // Whether a part of `bytes` bytes would surely pass the limit (read
  // before the part itself: a character is at most four bytes, and the
  // part may first end the text's last character, which counts as none).
  bool surely_too_long(size_t bytes, bool latin1) const;
  size_t chars() const { return chars_; }
  // The whole text (the parts are let go).
  std::string take();

  static constexpr size_t kBlockBytes = size_t{1} << 20;
  // The most bytes a character of UTF-8 takes.
  static constexpr size_t kMaxBytesPerChar = 4;

 private:
  void append(const char* bytes, size_t n);
  // The byte `back` bytes before the end of the text (1: the last).
  char last_byte(size_t back) const;
  size_t max_chars_;
  size_t chars_ = 0;
  size_t bytes_ = 0;
  size_t owed_ = 0;  // the bytes the text's last character still lacks
  std::vector<std::string> blocks_;
};

// How a wait of the read for one event of the clipboard's owner ends.
enum class PasteWait { Got, TimedOut, Cancelled };

// Takes the events of the read's connection until one matches, the
// deadline passes or the read is given up; the others are of no use and
// dropped. Events that keep coming (another client may change properties of
// the reading window, or send it events, without end) do not hold the wait
// past its deadline: it is looked at after every event. The connection
// gives pending() (an event is ready without waiting), next(event) and
// wait(ms) (until input may have come, at most ms milliseconds).
template <class Clock, class Connection, class Event, class Match>
PasteWait wait_for_event(Connection& connection, Event& event, const Match& matches,
                         typename Clock::time_point deadline, const std::atomic<bool>& cancelled, int poll_ms) {
  for (;;) {
    if (cancelled.load()) return PasteWait::Cancelled;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return PasteWait::TimedOut;
    while (connection.pending()) {
      connection.next(event);
      if (matches(event)) return PasteWait::Got;
      if (cancelled.load()) return PasteWait::Cancelled;
      if (Clock::now() >= deadline) return PasteWait::TimedOut;
    }
    connection.wait(static_cast<int>(std::min<long long>(left, poll_ms)));
  }
}

// How one conversion of the clipboard (a request for one target, answered
// whole or in parts) ends.
enum class PasteStep { Text, Refused, TimedOut, TooLong, Cancelled };

// The value the owner put on the reading window, as far as the read looks
// at it before taking it.
struct PasteValueHead {
  bool exists = false;
  bool in_parts = false;  // INCR: the text comes in parts
  bool readable = false;  // of a type the read takes (UTF8_STRING, or STRING)
  bool latin1 = false;    // STRING: Latin-1, one character a byte
  int format = 0;
  size_t bytes = 0;
};

// The read's own work on what the owner has sent (taking a part from the X
// server, adding it to the text) is not the owner's time: the deadline
// moves on by it, so that a machine busy with other work (or a sanitizer
// build) slows a large paste down but never turns a text that keeps
// arriving into one whose owner "did not answer". The deadline still
// bounds every wait for the owner, all of them together.
template <class Clock>
class PasteOwnWork {
 public:
  explicit PasteOwnWork(typename Clock::time_point& deadline) : deadline_(deadline), start_(Clock::now()) {}
  ~PasteOwnWork() { deadline_ += Clock::now() - start_; }
  PasteOwnWork(const PasteOwnWork&) = delete;
  PasteOwnWork& operator=(const PasteOwnWork&) = delete;

 private:
  typename Clock::time_point& deadline_;
  typename Clock::time_point start_;
};

// One conversion of the clipboard, read whole or in parts, within the
// deadline, which only the waits for the owner use up. The transfer gives
// request() (asks the owner for the text), wait_answer(deadline, cancelled,
// refused) and wait_part(deadline, cancelled) (wait for the owner's answer,
// and for its next part, as wait_for_event does; `refused` is set when the
// answer gave no text), head() (the value's PasteValueHead), read(latin1,
// text) (adds the value to the text: Text, Refused or TooLong) and
// done_with_value() (deletes the value, which asks for the next part).
template <class Clock, class Transfer>
PasteStep read_conversion(Transfer& transfer, typename Clock::time_point& deadline,
                          const std::atomic<bool>& cancelled, PastedText& text) {
  auto step_of = [](PasteWait w) { return w == PasteWait::TimedOut ? PasteStep::TimedOut : PasteStep::Cancelled; };
  transfer.request();
  bool refused = false;
  PasteWait wait = transfer.wait_answer(deadline, cancelled, refused);
  if (wait != PasteWait::Got) return step_of(wait);
  if (refused) return PasteStep::Refused;
  {
    const PasteOwnWork<Clock> work(deadline);
    const PasteValueHead head = transfer.head();
    if (!head.exists) return PasteStep::Refused;
    if (!head.in_parts) {
      if (!head.readable || head.format != 8) return PasteStep::Refused;
      if (text.surely_too_long(head.bytes, head.latin1)) return PasteStep::TooLong;
      const PasteStep step = transfer.read(head.latin1, text);
      transfer.done_with_value();
      return step;
    }
    // Sent in parts: deleting the value asks for the next part, a new
    // value is that part, and an empty part ends the text.
    transfer.done_with_value();
  }
  for (;;) {
    wait = transfer.wait_part(deadline, cancelled);
    if (wait != PasteWait::Got) return step_of(wait);
    const PasteOwnWork<Clock> work(deadline);
    const PasteValueHead head = transfer.head();
    if (!head.exists) continue;
    if (head.bytes == 0) {
      transfer.done_with_value();
      return PasteStep::Text;
    }
    if (!head.readable || head.format != 8) return PasteStep::Refused;
    if (text.surely_too_long(head.bytes, head.latin1)) return PasteStep::TooLong;
    const PasteStep step = transfer.read(head.latin1, text);
    if (step != PasteStep::Text) return step;
    transfer.done_with_value();
  }
}

// The program's own copy on the clipboard when the window given (the
// clipboard's owner, as the X server tells it) is the program's owner of
// it; none otherwise.
using OwnCopy = std::function<std::optional<std::string>(unsigned long owner)>;

class X11PasteSource final : public PasteSource {
 public:
  // `wake` asks the window for a frame; called from the reading thread when
  // the read has ended. `own_copy` gives the program's own copies (none:
  // the X server is asked for every paste).
  X11PasteSource(GLFWwindow* window, std::function<void()> wake, OwnCopy own_copy = {});
  ~X11PasteSource() override;
  X11PasteSource(const X11PasteSource&) = delete;
  X11PasteSource& operator=(const X11PasteSource&) = delete;

  PasteRead start() override;
  std::optional<PasteRead> finished() override;
  void cancel() override;

  struct Job;

 private:
  GLFWwindow* window_ = nullptr;
  std::function<void()> wake_;
  OwnCopy own_copy_;
  std::shared_ptr<Job> job_;
};

}  // namespace desktop
