#pragma once
// Reading the X clipboard as other programs do, step by step, and X errors
// provoked on purpose, for the window tests of copies. The X calls live in
// x_clipboard.cpp, whose name sorts after every other file of the folder:
// the X headers' macros (None, Bool, Status, ...) reach no file batched
// after it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/window_driver.h"

namespace gui_test {

// A requestor of the clipboard on a connection and window of its own. It
// asks for one target and takes the answer one step at a time: the answer,
// then each part of a text sent in parts (INCR), so that a test can read
// slowly, read beside other readers, stop halfway or go away.
class SelectionReader {
 public:
  // `target`: UTF8_STRING, STRING, TEXT, TARGETS, ...
  explicit SelectionReader(const std::string& target = "UTF8_STRING");
  ~SelectionReader();
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  // Asks the clipboard's owner for the target, as of `time` (the server's,
  // as a paste asks with the time of the key that asked for it; 0: the
  // server's time when it takes the request).
  void ask(unsigned long time = 0);
  // The server's time now (that of a change to the reader's own window).
  unsigned long server_time();
  // Waits for the next step (the answer, or the next part) and takes it;
  // `meanwhile` runs between looks at the connection (a frame of the
  // window, say). False when nothing came within `most`.
  bool step(const std::function<void()>& meanwhile = {}, std::chrono::milliseconds most = kHangGuard);
  // Steps until the end; false when a step did not come.
  bool read_all(const std::function<void()>& meanwhile = {});
  // Waits for the next part to come (as step), and leaves it unread: the
  // owner has written it and waits for the reader. The next step takes it.
  bool wait_for_part(const std::function<void()>& meanwhile = {}, std::chrono::milliseconds most = kHangGuard);
  // Destroys the reader's window: what the owner writes there next fails.
  void go_away();
  // Asks and goes away before the owner can act on the request (the server
  // held for the two): every request the owner makes of the reader's
  // window then fails, however quickly it answers.
  void ask_and_go_away();

  bool done() const { return done_; }
  bool refused() const { return refused_; }
  bool in_parts() const { return in_parts_; }
  int parts() const { return parts_; }
  const std::string& text() const { return text_; }
  // The answer's type (UTF8_STRING, STRING, ATOM, ...).
  const std::string& type() const { return type_; }
  // TARGETS: the names of the targets offered.
  std::vector<std::string> atom_names() const;

 private:
  void take_value();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long target_ = 0, property_ = 0;
  bool asked_ = false, answered_ = false, done_ = false, refused_ = false, in_parts_ = false;
  bool part_waiting_ = false;  // a part has come, not yet taken
  int parts_ = 0;
  std::string text_, type_;
};

// MULTIPLE: each target converted into a property of its own, in one
// request, as clipboard managers ask; a target refused gives none. Short
// answers only (not in parts).
std::vector<std::optional<std::string>> read_multiple(const std::vector<std::string>& targets,
                                                      const std::function<void()>& meanwhile = {});
// MULTIPLE asked with a property holding the atoms named as they are (an
// odd number of them, say): whether the owner answered with the property
// (true) or refused (false); none when no answer came.
std::optional<bool> multiple_answered(const std::vector<std::string>& atoms,
                                      const std::function<void()>& meanwhile = {});

// How a clipboard manager of the tests answers an owner that asks it to
// keep its copy.
enum class Keeping {
  kReads,         // reads the copy as UTF8_STRING and says it has kept it
  kReadsSlowly,   // the same, waiting a while before it asks for each part
  kNeverAnswers,  // takes the request and does nothing
  kKeepsAsking,   // asks for the copy's targets again and again, and reads nothing
};

// What a clipboard manager saw of an owner's hand-over, in the order the X
// server told it (one connection sees all of it).
struct HandOver {
  enum Event { kAsked, kWindowGone, kPart, kOwnerGone };
  std::vector<Event> events;
  // The steady clock's time at which the manager took each event.
  std::vector<std::chrono::steady_clock::time_point> times;
  std::optional<std::string> kept;  // the copy read whole
  int parts = 0;                    // parts of a copy sent in parts

  // Where an event first came (events.size() when it never did).
  size_t first(Event e) const;
  // Parts read after an event.
  int parts_after(Event e) const;
  // Seconds from `from` to the first event `e` (negative when it never came).
  double seconds_to(Event e, std::chrono::steady_clock::time_point from) const;
};

// A clipboard manager (the owner of CLIPBOARD_MANAGER) on a connection of
// its own, while it lives. It watches the top-level windows from the start,
// and a window of the tests' choosing (`watched`, 0 for none) as it leaves
// the screen. Asked to keep a copy, it begins its reading `late` after it
// took the request (as a busy machine may wake a manager late).
class ClipboardManager {
 public:
  explicit ClipboardManager(Keeping how = Keeping::kReads, std::chrono::milliseconds pause = {},
                            unsigned long watched = 0, std::chrono::milliseconds late = {});
  ~ClipboardManager();
  ClipboardManager(const ClipboardManager&) = delete;
  ClipboardManager& operator=(const ClipboardManager&) = delete;
  // Waits for an owner that goes to ask it to keep its copy (SAVE_TARGETS),
  // answers as it was made to, and goes on until that owner's window has
  // gone (and the watched window has left the screen), at most
  // kHangGuard. `window_gone` runs when the watched window has left the
  // screen, before the manager takes its next event.
  HandOver hand_over(const std::function<void()>& window_gone = {});
  // hand_over()'s copy read whole (none when no owner asked).
  std::optional<std::string> keep_next();

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
  Keeping how_;
  std::chrono::milliseconds pause_;
  unsigned long watched_;
  std::chrono::milliseconds late_;
};

// The clipboard's owner, as the X server tells it.
unsigned long clipboard_owner_window();

// The windows made on the X connection that made `window`, `window` among
// them: the root window's children whose numbers have the same client part
// (the server gives each connection a range of numbers of its own).
std::vector<unsigned long> windows_of_the_client_of(unsigned long window);

// What a window answered to one SelectionRequest sent to it by another
// client (XSendEvent, as any client may send one), naming it the owner.
struct SelectionAnswer {
  bool answered = false;  // a SelectionNotify came to the requestor
  bool refused = false;   // with no property
  std::string type;       // the value's type (UTF8_STRING, STRING, INTEGER, ATOM, ...)
  int format = 0;
  std::string bytes;            // format 8: the value
  std::vector<long> numbers;    // format 32: the numbers
  std::vector<std::string> names;  // format 32: the numbers as atom names (TARGETS, a MULTIPLE's pairs)
  std::vector<std::optional<std::string>> multiple;  // MULTIPLE: the value of each pair's property, if any
};
// Sends `window` a SelectionRequest for `selection` and `target` into a
// property of a requestor window of its own, and waits for the answer
// (`meanwhile` runs between looks: a frame of the window, say). For
// MULTIPLE, `pairs` are written as the requestor's list first (atom names,
// their number odd if the test likes: each even one a target, the next a
// property).
// The wait ends too, unanswered, once `alive` (optional) no longer holds.
SelectionAnswer ask_window(unsigned long window, const std::string& selection, const std::string& target,
                           const std::function<void()>& meanwhile = {}, const std::vector<std::string>& pairs = {},
                           const std::function<bool()>& alive = {});
// Many requests sent at once, each from a requestor window of its own;
// their answers in the same order.
struct SelectionAsk {
  std::string selection, target;
  std::vector<std::string> pairs;
};
std::vector<SelectionAnswer> ask_window(unsigned long window, const std::vector<SelectionAsk>& asks,
                                        const std::function<void()>& meanwhile = {},
                                        const std::function<bool()>& alive = {});

// A SelectionRequest for CLIPBOARD and `target` sent to `owner` by another
// client (XSendEvent), naming `requestor` (any window, the owner's own
// say) its requestor, into the property ZENTHO_TEST_FORGED; then a request
// of a requestor of its own, whose answer comes once the owner has taken
// the forged one (`meanwhile` runs between looks). Gives whether the owner
// wrote the property on `requestor` (none when no answer came).
std::optional<bool> forged_request_written(unsigned long owner, unsigned long requestor, const std::string& target,
                                           const std::function<void()>& meanwhile = {});

// Every property of `window` changed by another client: nothing appended
// to it. Returns once the server has made the changes.
void touch_every_property(unsigned long window);

// Connections to the X server that fill every place it has for clients,
// but `left` of them, while they are held.
class FilledClientSlots {
 public:
  explicit FilledClientSlots(int left = 0);
  ~FilledClientSlots();
  FilledClientSlots(const FilledClientSlots&) = delete;
  FilledClientSlots& operator=(const FilledClientSlots&) = delete;
  // How many were opened (the server took no more).
  size_t held() const { return displays_.size(); }
  // Closes them all (the last after a round trip on it, which finds the
  // others' places free; a round trip on another connection then finds
  // the last one's free too).
  void release();

 private:
  std::vector<void*> displays_;
};

// A drag that enters `window` and moves over it, as another program's drag
// does (XDND), from a source window that no longer exists: the window's
// answer to the move goes to that window and fails with an X error there.
// Returns once the server has delivered the messages.
void drag_from_a_window_gone(unsigned long window);

// A request that fails, on the connection of this process's GLFW window (a
// message to a window that no longer exists); its error comes with the
// connection's next read.
void send_a_failing_request();

// Leaves the process with Xlib's default error handler (which ends the
// process), as releases of GLFW 3.3 before 3.3.8 leave it after making a
// window or a context.
void drop_x_error_handler();

}  // namespace gui_test
