#pragma once
// Selection requests that reach the windows of GLFW's own X connection,
// answered by the program, never by GLFW.
//
// Any X client may send any window a SelectionRequest (XSendEvent), for
// any selection and target, whatever the window owns. GLFW 3.3 answers
// every request that reaches one of its windows (the window and its hidden
// helper window), for the clipboard or the primary selection, with its own
// copy of that selection, and reads a null pointer for a text it does not
// hold; the program keeps its copies itself, so one such request ended it.
// GLFW also walks a MULTIPLE list by twos without looking at an odd count.
//
// So the requests are taken off GLFW's connection before GLFW sees them:
// Xlib's hook that turns each event read from the server into an XEvent
// keeps the request and hands GLFW, in its place, an event of no window,
// which GLFW drops but which still wakes a wait for events. The hook makes
// no X request (Xlib holds the connection while it runs); the window's
// thread answers the requests kept after GLFW has read events (answer()).
// A request is served only for a copy held here (the fallback below), and
// never to a window of the program's own, with the targets TARGETS,
// TIMESTAMP (when the server's time is known), MULTIPLE, UTF8_STRING, STRING (Latin-1,
// for a text it holds) and TEXT; every other one is refused, as the
// protocol has it: a SelectionNotify with no property.
//
// The fallback: where the program has no X connection of its own for its
// copies (clipboard_owner.h; the server may have no room for another
// client), a copy is owned here, by a window of its own on GLFW's
// connection, and served whole, as the owner serves a copy
// (selection_replies.h): one longer than the server takes in one request
// is refused, with a line that says so. When the window closes with that
// copy on the clipboard, a clipboard manager is asked to keep it, as GLFW
// did.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard_owner.h"

struct GLFWwindow;

namespace desktop {

// The line under a field whose copy was refused: too long for the one
// request the fallback writes it with.
inline constexpr std::string_view kCopyTooLong = "The copy is too long for the clipboard and was not made";

class ToolkitSelections {
 public:
  // Takes the selection requests of GLFW's connection from now on (GLFW is
  // initialised, with its window). Without X, a stand-in that takes no
  // copy.
  static std::unique_ptr<ToolkitSelections> for_window(GLFWwindow* window);
  // While GLFW's connection is still open: the requests left are refused
  // and the window of the fallback goes. The hook stays with the
  // connection, which GLFW closes.
  ~ToolkitSelections();
  ToolkitSelections(const ToolkitSelections&) = delete;
  ToolkitSelections& operator=(const ToolkitSelections&) = delete;

  // Answers the requests taken since the last call (the window's thread).
  void answer();

  // The fallback: takes the clipboard with the text (the window's thread);
  // none when the clipboard holds it, else the line that says why not.
  std::optional<std::string> take(std::string_view text);
  // The copy held here when `owner` (the clipboard's owner, as the X server
  // tells it) is the fallback's window; none otherwise.
  std::optional<std::string> text_if_owner(unsigned long owner) const;
  // The fallback's window (0 without X).
  unsigned long window() const;
  // The window has closed: with the fallback's copy on the clipboard, a
  // clipboard manager (the owner of CLIPBOARD_MANAGER) is asked to keep it
  // and served while it reads, under the same rule as the owner's own
  // connection (selection_replies.h's HandOverRule, with `waits`).
  void hand_over(const CopyWaits& waits = copy_waits());

  struct State;

 private:
  ToolkitSelections();
  std::unique_ptr<State> s_;
};

}  // namespace desktop
