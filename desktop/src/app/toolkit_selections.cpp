// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "toolkit_selections.h"

#include <algorithm>
#include <chrono>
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

// The longest the fallback waits for the change that tells the server's
// time (on the window's thread); past it the clipboard is taken at the
// server's current time, whose value is then not known.
constexpr std::chrono::seconds kStampWait{2};

// Whether an event answers the fallback's asking for the server's time.
struct StampWanted {
  Window window;
  Atom stamp;
  unsigned long asked;
};
Bool is_stamp(Display*, XEvent* e, XPointer arg) {
  const auto* wanted = reinterpret_cast<const StampWanted*>(arg);
  return tells_server_time(*e, wanted->window, wanted->stamp, wanted->asked) ? True : False;
}

}  // namespace

struct ToolkitSelections::State {
  Display* d = nullptr;
  Window w = 0;  // the fallback's window, made with its first copy
  CopyAtoms a{};
  size_t most_bytes = 0;  // the longest copy one request takes
  // The fallback's copy, while the clipboard holds it, and the server's
  // time when it was taken (0: not known).
  bool holding = false;
  std::string text;
  unsigned long time = 0;
  std::optional<size_t> latin1;  // the text's length in Latin-1, if it has one
  std::string scratch;            // the text in Latin-1, as it is written
  // While the closed window's copy is handed over to a clipboard manager.
  std::optional<HandOverRule> handing;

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
    // refused, and so is one naming a window of the program's own its
    // requestor.
    if (r.selection == a.clipboard && holding && r.owner == w && !program_window(r.requestor)) {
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
    const ServedCopy copy{&text, latin1, time};
    TextForm form;
    const TargetAnswer answer = answer_target(d, a, copy, requestor, target, property, form);
    if (answer != TargetAnswer::kText) return answer == TargetAnswer::kWritten;
    write_text_part(d, requestor, property, form, text, 0, form.bytes, scratch);
    std::string().swap(scratch);
    if (handing && handing->of_manager(requestor)) handing->read();
    return true;
  }

  // The server's time now, told with the change of a property of the
  // fallback's window asked for here (at most kStampWait; 0 past it). The
  // events of GLFW's connection that answer nothing stay for GLFW.
  unsigned long server_time() {
    StampWanted wanted{w, a.time_probe, ask_server_time(d, w, a.time_probe)};
    const SelectionClock::time_point end = SelectionClock::now() + kStampWait;
    for (;;) {
      XEvent e;
      if (XCheckIfEvent(d, &e, is_stamp, reinterpret_cast<XPointer>(&wanted))) return e.xproperty.time;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - SelectionClock::now()).count();
      if (left <= 0) return 0;
      // An event read into the queue by Xlib meanwhile is looked for again
      // within a short while.
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 10)));
    }
  }
};

ToolkitSelections::ToolkitSelections() : s_(std::make_unique<State>()) {}

std::unique_ptr<ToolkitSelections> ToolkitSelections::for_window(GLFWwindow*) {
  std::unique_ptr<ToolkitSelections> selections(new ToolkitSelections());
  Display* d = glfwGetX11Display();
  if (d == nullptr) return selections;
  State& s = *selections->s_;
  s.d = d;
  s.a = copy_atoms(d, "ZENTHO_COPY_TIME");
  long units = XExtendedMaxRequestSize(d);
  if (units <= 0) units = XMaxRequestSize(d);
  // The request's own header and fields, with room to spare.
  s.most_bytes = static_cast<size_t>(units) * 4 - 64;

  note_program_connection(d);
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
  forget_program_connection(s.d);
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
  const unsigned long time = s.server_time();
  XSetSelectionOwner(s.d, s.a.clipboard, s.w, time != 0 ? time : CurrentTime);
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

void ToolkitSelections::hand_over(const CopyWaits& waits) {
  State& s = *s_;
  if (s.d == nullptr || !s.holding) return;
  if (XGetSelectionOwner(s.d, s.a.clipboard) != s.w) return;
  const Window manager = XGetSelectionOwner(s.d, s.a.manager);
  if (manager == None) return;
  s.handing.emplace(s.d, manager, waits);
  XConvertSelection(s.d, s.a.manager, s.a.save_targets, None, s.w, CurrentTime);
  XFlush(s.d);
  for (;;) {
    XPending(s.d);
    XEvent e;
    while (XCheckTypedWindowEvent(s.d, s.w, SelectionNotify, &e))
      if (e.xselection.selection == s.a.manager && e.xselection.target == s.a.save_targets) s.handing->saved();
    const bool answered = s.answer_kept() > 0;
    if (s.handing->over()) break;
    // An answer looks at the clipboard's owner (a round trip), which reads
    // into Xlib's queue what came meanwhile: that is looked at before the
    // wait, which hears only what is still on the connection.
    if (answered) continue;
    pollfd fd{ConnectionNumber(s.d), POLLIN, 0};
    poll(&fd, 1, s.handing->wait_ms());
  }
  s.handing.reset();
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

void ToolkitSelections::hand_over(const CopyWaits&) {}

#endif

}  // namespace desktop
