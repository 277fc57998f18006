// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "toolkit_selections.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "clipboard_owner.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#if defined(ZENTHO_X11_CLIPBOARD)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>

#include "selection_replies.h"

// GLFW's native access to its X display (glfw3native.h would also want the
// headers of the X extensions), and Xlib's hook for the events of one
// connection as they are read (declared in Xlibint.h, whose macros are
// better left out).
extern "C" {
Display* glfwGetX11Display(void);
Bool (*XESetWireToEvent(Display* display, int event_number,
                        Bool (*proc)(Display*, XEvent*, xEvent*)))(Display*, XEvent*, xEvent*);
}
#endif

namespace desktop {

#if defined(ZENTHO_X11_CLIPBOARD)

namespace {

using SelectionClock = std::chrono::steady_clock;
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The requests taken off GLFW's connection, for the window's thread. Built
// once and never destroyed: the hook stays with the connection until GLFW
// closes it.
struct KeptRequests {
  std::mutex mutex;
  Display* display = nullptr;     // GLFW's connection, while its requests are answered
  WireToEvent convert = nullptr;  // Xlib's own making of the event
  std::vector<XSelectionRequestEvent> requests;
};

KeptRequests& kept_requests() {
  static KeptRequests* const kept = new KeptRequests;
  return *kept;
}

// Xlib's hook for a SelectionRequest read from GLFW's connection, with the
// connection held: no X request here. The request is kept; GLFW is handed
// an event of no window in its place, which it drops (it knows no such
// window) but which wakes its wait for events all the same.
Bool keep_selection_request(Display* d, XEvent* event, xEvent* wire) {
  KeptRequests& kept = kept_requests();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  if (kept.convert == nullptr || !kept.convert(d, event, wire)) return False;
  if (event->type == SelectionRequest && kept.display == d) kept.requests.push_back(event->xselectionrequest);
  XEvent none{};
  none.xclient.type = ClientMessage;
  none.xclient.serial = event->xany.serial;
  none.xclient.send_event = event->xany.send_event;
  none.xclient.display = d;
  none.xclient.window = None;
  none.xclient.format = 32;
  *event = none;
  return True;
}

struct SelectionAtoms {
  Atom clipboard, targets, multiple, timestamp, save_targets, utf8, text, null_type, manager, stamp;
};

// Whether an event is the one that tells the server's time (a property of
// the window appended to).
struct StampWanted {
  Window window;
  Atom stamp;
};
Bool is_stamp(Display*, XEvent* e, XPointer arg) {
  const auto* wanted = reinterpret_cast<const StampWanted*>(arg);
  return e->type == PropertyNotify && e->xproperty.window == wanted->window && e->xproperty.atom == wanted->stamp;
}

}  // namespace

struct ToolkitSelections::State {
  Display* d = nullptr;
  Window w = 0;  // the fallback's window, made with its first copy
  SelectionAtoms a{};
  size_t most_bytes = 0;  // the longest copy one request takes
  // The fallback's copy, while the clipboard holds it, and the server's
  // time when it was taken.
  bool holding = false;
  std::string text;
  Time time = CurrentTime;
  std::optional<size_t> latin1;  // the text's length in Latin-1, if it has one

  // The requests kept since the last look; gives how many were answered.
  size_t answer_kept() {
    std::vector<XSelectionRequestEvent> requests;
    {
      KeptRequests& kept = kept_requests();
      const std::lock_guard<std::mutex> lock(kept.mutex);
      if (kept.display == d) requests.swap(kept.requests);
    }
    if (requests.empty()) return 0;
    // The copy is served while the server says the window owns the
    // clipboard (one look for all the requests that came together).
    if (holding && std::any_of(requests.begin(), requests.end(),
                               [&](const XSelectionRequestEvent& r) { return r.selection == a.clipboard; }))
      if (XGetSelectionOwner(d, a.clipboard) != w) let_go();
    for (const XSelectionRequestEvent& r : requests) answer_one(r);
    XFlush(d);
    return requests.size();
  }

  void let_go() {
    holding = false;
    std::string().swap(text);
    latin1.reset();
  }

  void answer_one(const XSelectionRequestEvent& r) {
    // A requestor that names no property (an old one) gets the target's.
    const Atom property = r.property != None ? r.property : r.target;
    bool done = false;
    // Served where owned: a request naming another window of GLFW's
    // connection its owner (which only a client's own XSendEvent does) is
    // refused.
    if (r.selection == a.clipboard && holding && r.owner == w) {
      if (r.target == a.multiple)
        done = r.property != None && convert_multiple(d, r.requestor, r.property, a.multiple,
                                                       [&](Atom target, Atom into) {
                                                         return convert(r.requestor, target, into);
                                                       });
      else
        done = convert(r.requestor, r.target, property);
    }
    notify_requestor(d, r, done ? property : None);
  }

  // One target into the requestor's property; false when refused. The
  // text fits in one request: longer copies are not taken.
  bool convert(Window requestor, Atom target, Atom property) {
    if (target == a.targets) {
      std::vector<Atom> offered = {a.targets, a.multiple, a.timestamp, a.utf8, a.text};
      if (latin1) offered.push_back(XA_STRING);
      XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      return true;
    }
    if (target == a.timestamp) {
      const long taken_at = static_cast<long>(time);
      XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&taken_at), 1);
      return true;
    }
    // A clipboard manager asked to keep the copy: the answer is empty.
    if (target == a.save_targets) {
      XChangeProperty(d, requestor, property, a.null_type, 32, PropModeReplace, nullptr, 0);
      return true;
    }
    const bool as_latin1 = target == XA_STRING || (target == a.text && latin1);
    if (target != a.utf8 && target != a.text && !(target == XA_STRING && latin1)) return false;
    if (!as_latin1) {
      XChangeProperty(d, requestor, property, a.utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      return true;
    }
    std::string bytes;
    bytes.reserve(*latin1);
    append_latin1(text, 0, *latin1, bytes);
    XChangeProperty(d, requestor, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return true;
  }

  // The server's time now: a property of the window appended to with
  // nothing, and the time its change is told with.
  Time server_time() {
    XChangeProperty(d, w, a.stamp, a.stamp, 8, PropModeAppend, nullptr, 0);
    StampWanted wanted{w, a.stamp};
    XEvent e;
    XIfEvent(d, &e, is_stamp, reinterpret_cast<XPointer>(&wanted));
    return e.xproperty.time;
  }
};

ToolkitSelections::ToolkitSelections() : s_(std::make_unique<State>()) {}

std::unique_ptr<ToolkitSelections> ToolkitSelections::for_window(GLFWwindow*) {
  std::unique_ptr<ToolkitSelections> selections(new ToolkitSelections());
  Display* d = glfwGetX11Display();
  if (d == nullptr) return selections;
  State& s = *selections->s_;
  s.d = d;
  char names[][24] = {"CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "UTF8_STRING",
                      "TEXT",      "NULL",    "CLIPBOARD_MANAGER",      "ZENTHO_COPY_TIME"};
  constexpr int kNames = 10;
  char* name_list[kNames];
  for (int i = 0; i < kNames; ++i) name_list[i] = names[i];
  Atom got[kNames] = {};
  XInternAtoms(d, name_list, kNames, False, got);
  s.a = SelectionAtoms{got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7], got[8], got[9]};
  long units = XExtendedMaxRequestSize(d);
  if (units <= 0) units = XMaxRequestSize(d);
  // The request's own header and fields, with room to spare.
  s.most_bytes = static_cast<size_t>(units) * 4 - 64;

  KeptRequests& kept = kept_requests();
  {
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.display = d;
    kept.requests.clear();
  }
  // Set outside the lock, which the hook takes while Xlib holds the
  // connection. Only this thread reads GLFW's connection.
  const WireToEvent before = XESetWireToEvent(d, SelectionRequest, keep_selection_request);
  if (before != keep_selection_request) {
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.convert = before;
  }
  return selections;
}

ToolkitSelections::~ToolkitSelections() {
  State& s = *s_;
  if (s.d == nullptr) return;
  s.answer_kept();
  if (s.w != 0) XDestroyWindow(s.d, s.w);
  XFlush(s.d);
  KeptRequests& kept = kept_requests();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  kept.display = nullptr;
  kept.requests.clear();
}

void ToolkitSelections::answer() {
  if (s_->d != nullptr) s_->answer_kept();
}

std::optional<std::string> ToolkitSelections::take(std::string_view text) {
  State& s = *s_;
  if (s.d == nullptr) return std::nullopt;
  if (text.size() > s.most_bytes) {
    std::fputs(("ZENTHO: a copy of " + std::to_string(text.size()) +
                " bytes is too long for the clipboard and was not made\n")
                   .c_str(),
               stderr);
    return std::string(kCopyTooLong);
  }
  if (s.w == 0) {
    s.w = XCreateSimpleWindow(s.d, DefaultRootWindow(s.d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(s.d, s.w, PropertyChangeMask);
  }
  s.let_go();
  const Time time = s.server_time();
  XSetSelectionOwner(s.d, s.a.clipboard, s.w, time);
  // A round trip: the server has made the change, so that a paste asked
  // for next finds this window the owner. Another program that took the
  // clipboard later has it, as it should.
  if (XGetSelectionOwner(s.d, s.a.clipboard) != s.w) return std::nullopt;
  s.holding = true;
  s.text.assign(text);
  s.time = time;
  s.latin1 = latin1_length(s.text);
  return std::nullopt;
}

std::optional<std::string> ToolkitSelections::text_if_owner(unsigned long owner) const {
  if (!s_->holding || owner == 0 || owner != s_->w) return std::nullopt;
  return s_->text;
}

unsigned long ToolkitSelections::window() const { return s_->w; }

void ToolkitSelections::hand_over(std::chrono::milliseconds quiet, std::chrono::milliseconds most) {
  State& s = *s_;
  if (s.d == nullptr || !s.holding) return;
  if (XGetSelectionOwner(s.d, s.a.clipboard) != s.w || XGetSelectionOwner(s.d, s.a.manager) == None) return;
  XConvertSelection(s.d, s.a.manager, s.a.save_targets, None, s.w, CurrentTime);
  XFlush(s.d);
  const SelectionClock::time_point end = SelectionClock::now() + most;
  SelectionClock::time_point quiet_until = SelectionClock::now() + quiet;
  for (;;) {
    XPending(s.d);
    bool saved = false;
    XEvent e;
    while (XCheckTypedWindowEvent(s.d, s.w, SelectionNotify, &e))
      if (e.xselection.selection == s.a.manager && e.xselection.target == s.a.save_targets) saved = true;
    const SelectionClock::time_point now = SelectionClock::now();
    if (s.answer_kept() > 0) quiet_until = now + quiet;
    const SelectionClock::time_point until = std::min(quiet_until, end);
    if (saved || now >= until) return;
    pollfd fd{ConnectionNumber(s.d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
  }
}

#else

struct ToolkitSelections::State {
  GLFWwindow* window = nullptr;
  std::string text;
};

ToolkitSelections::ToolkitSelections() : s_(std::make_unique<State>()) {}

std::unique_ptr<ToolkitSelections> ToolkitSelections::for_window(GLFWwindow* window) {
  std::unique_ptr<ToolkitSelections> selections(new ToolkitSelections());
  selections->s_->window = window;
  return selections;
}

ToolkitSelections::~ToolkitSelections() = default;

void ToolkitSelections::answer() {}

// Without X, the platform's clipboard takes the copy.
std::optional<std::string> ToolkitSelections::take(std::string_view text) {
  if (s_->window == nullptr) return std::nullopt;
  s_->text.assign(text);
  glfwSetClipboardString(s_->window, s_->text.c_str());
  return std::nullopt;
}

std::optional<std::string> ToolkitSelections::text_if_owner(unsigned long) const { return std::nullopt; }

unsigned long ToolkitSelections::window() const { return 0; }

void ToolkitSelections::hand_over(std::chrono::milliseconds, std::chrono::milliseconds) {}

#endif

}  // namespace desktop
