#pragma once
// The program's copies (Ctrl+C and Ctrl+X in a field, the Copy buttons) on
// the X clipboard, owned and served by the program itself.
//
// GLFW 3.3 writes a copy into one X request when another program asks for
// it; a copy longer than the server takes in one request (some 16 MB) is
// refused with an error, and Xlib's default error handler ends the
// program. A field holds up to kPasteMaxChars characters, up to 64 MB of
// UTF-8. So the window owns the clipboard with a connection, a window and
// a thread of its own, which serve every copy as the X selection protocol
// (ICCCM) has it: a text longer than one part in parts (INCR), each well
// within the server's largest request; the targets TARGETS, MULTIPLE,
// TIMESTAMP (the server's time at which it took the clipboard),
// UTF8_STRING, STRING (Latin-1, only for a text it can hold) and TEXT
// (Latin-1 where it can hold the text, else UTF-8); any other target is
// refused (no property). Requestors are served side by side, each transfer
// on its own: one that stops reading is given up after some time without
// taking a part (CopyWaits), one that goes away at once (its window
// destroyed, or an error naming it). The thread serves while
// the window draws no frame; it never touches Dear ImGui or GLFW.
//
// A request whose requestor is a window of the program's own connections
// is refused (only a forged one names one). The text is kept, once, until
// another program takes the clipboard (a transfer going on keeps the text
// it serves until it ends). When the window closes while its copy is on
// the clipboard, a clipboard manager (the owner of CLIPBOARD_MANAGER), if
// any, is asked to keep it, and is served while it reads (CopyWaits, the
// rule of selection_replies.h's HandOverRule).
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/compute/spawn_thread.h"

struct GLFWwindow;

namespace desktop {

// The most bytes of a copy sent in one part; less when the server's
// largest request is small (a quarter of it).
inline constexpr size_t kCopyPartBytes = size_t{256} << 10;
// How long an owner waits for others: a requestor that takes no part of a
// copy for `stalled` is given up; a closing owner hands its copy over to a
// clipboard manager while the manager reads it: for `manager_first` at
// least from when it asks the manager to keep the copy, and then until the
// manager's own reading has been quiet for `manager_quiet` (asking without
// reading does not count, nor does another program's reading), and at most
// for `manager_most` in all.
//
// The first wait is longer than the quiet between parts: a manager starts
// its reading only once it has been woken, and on a machine busy with other
// work that takes seconds (2.5 s have been seen), while a manager that is
// reading asks for its next part within moments. The first wait still
// keeps the close prompt: a manager that never asks, or never answers,
// lets the program end within six seconds of its window's close, the window
// gone at once.
struct CopyWaits {
  std::chrono::milliseconds stalled{30'000};
  std::chrono::milliseconds manager_quiet{2'000};
  std::chrono::milliseconds manager_most{30'000};
  std::chrono::milliseconds manager_first{4'500};
};

// The waits of the window's owners of the clipboard: CopyWaits{} unless
// set. A test that looks at what comes of a wait sets it short or long, as
// the figure tests hold the figure clock: in the process with
// set_copy_waits, or, for the program started as a user starts it, with
// the environment's ZENTHO_COPY_WAITS_MS ("stalled,quiet,most" or
// "stalled,quiet,most,first" in milliseconds, each at most a year; the
// first wait a user's program has unless given), which is read when the
// window opens.
CopyWaits copy_waits();
void set_copy_waits(const CopyWaits& waits);

// The length of UTF-8 text in Latin-1 (a byte a character), none when it
// holds a character Latin-1 does not (or bytes that are no UTF-8).
std::optional<size_t> latin1_length(std::string_view utf8);
// Appends to `out` the Latin-1 of the UTF-8 text from byte `from` on, at
// most `most` bytes of it; gives the byte of the UTF-8 text where it
// stopped. The text is one latin1_length holds.
size_t append_latin1(std::string_view utf8, size_t from, size_t most, std::string& out);

class X11ClipboardOwner {
 public:
  // The window's owner: on a connection of its own to the window's X
  // server; where it cannot have one (or a thread), it takes no copy
  // (window() is 0), and the window's copies go to the fallback on GLFW's
  // connection (toolkit_selections.h).
  static std::unique_ptr<X11ClipboardOwner> for_window(GLFWwindow* window);
  // On a connection of its own to the display named, without GLFW.
  explicit X11ClipboardOwner(const std::string& display_name, CopyWaits waits = {});
  ~X11ClipboardOwner();
  X11ClipboardOwner(const X11ClipboardOwner&) = delete;
  X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

  // Takes the clipboard with the text (the window's thread); gives whether
  // the clipboard holds it. The X server has made the owner's window the
  // clipboard's owner when it returns.
  bool take(std::string_view text);
  // The text on the clipboard when `owner` (the clipboard's owner, as the
  // X server tells it) is this one's window; none otherwise.
  std::optional<std::string> text_if_owner(unsigned long owner) const;
  // The owner's window; 0 when it has no connection of its own.
  unsigned long window() const;
  // Transfers in parts going on (for inspection).
  size_t transfers() const;

  struct Shared;

 private:
  X11ClipboardOwner() = default;
  void open(const std::string& display_name, CopyWaits waits);
  void wake() const;
  // The X server's time now, told by the owner's thread for this asking;
  // 0 when it was not told within the wait for it (2 s).
  unsigned long server_time() const;

  std::unique_ptr<Shared> shared_;
  JoinableThread thread_;
  bool serving_ = false;
};

}  // namespace desktop
