/*
 * Plays the other side of the X clipboard and drag protocols, so that a test can watch how a
 * program under test answers. Requests go out on connections opened here, except for one made on
 * GLFW's own, so the server treats most of them as another client's. SelectionReader asks for one
 * target and then takes the answer a step at a time, while ClipboardManager waits for a
 * SAVE_TARGETS request and fetches the text itself. Waits share one pattern: drain the queued
 * events, run the caller's `meanwhile` if there is one, then sleep briefly until the deadline.
 * Text too long for one property arrives in INCR parts, where deleting the property is what asks
 * for the next part.
 */
#include "gui/x_clipboard.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <utility>

// Last: its macros (Bool, None, Status, ...) would rename the project's own
// words in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// GLFW's X connection (from its native interface, whose header wants the
// XRandR headers too).
extern "C" Display* glfwGetX11Display(void);

namespace gui_test {

namespace {

using XClock = std::chrono::steady_clock;

// The classes hold their connection as an untyped pointer; null means it could not be opened, and
// the methods check for that before they use it.
Display* display_of(void* d) { return static_cast<Display*>(d); }

// Waits until events come on the connection, at most `ms`.
void wait_for_x_input(Display* d, long long ms) {
  // Events that Xlib has already read sit in its own queue, where poll on the socket cannot see
  // them. XPending also sends buffered requests, so the wait is not for an answer to something
  // still unsent.
  if (XPending(d) > 0) return;
  pollfd fd{ConnectionNumber(d), POLLIN, 0};
  // The cap of 100 ms brings the callers back to run `meanwhile` and look at their deadline again:
  // 4000 ms left becomes 100. A deadline just passed gives a negative number, which poll would
  // take as no limit, so it becomes 0.
  poll(&fd, 1, static_cast<int>(std::clamp<long long>(ms, 0, 100)));
}

// None is no atom the server can name, and asking for it would raise an X error, so it gets its
// name here. The name Xlib returns is copied before it is freed.
std::string atom_name(Display* d, Atom atom) {
  if (atom == None) return "None";
  char* name = XGetAtomName(d, atom);
  std::string text = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return text;
}

// A property's whole value as the X server gives it (no data when the
// window has no such property).
struct Property {
  // These defaults stand when the request fails, so a failed read looks like a missing property.
  Atom type = None;
  int format = 0;
  // Counts items of `format` bits, not bytes. Xlib hands items of format 32 over as longs,
  // whatever the size of a long.
  unsigned long count = 0;
  unsigned char* data = nullptr;

  Property(Display* d, Window w, Atom property) {
    unsigned long after = 0;
    // The length is in units of four bytes, so LONG_MAX / 4 asks for everything. False leaves the
    // property in place: deleting it is a signal to the owner in an INCR transfer, and the callers
    // choose its moment.
    XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type, &format, &count, &after, &data);
  }
  ~Property() {
    if (data != nullptr) XFree(data);
  }
  // A copy would free the same data twice.
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
};

// A window that existed and no longer does.
Window window_gone(Display* d) {
  // Both requests travel in order on `d`, so whatever the caller sends next on that connection
  // finds the number already without a window. No round trip is needed here.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(d, w);
  return w;
}

}  // namespace

SelectionReader::SelectionReader(const std::string& target) {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (d == nullptr) return;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Property events drive both server_time and the INCR parts; without this mask those waits would
  // run to their end.
  XSelectInput(d, window_, PropertyChangeMask);
  target_ = XInternAtom(d, target.c_str(), False);
  property_ = XInternAtom(d, "ZENTHO_TEST_READ", False);
  // The round trip makes sure the server has the window before the constructor returns.
  XSync(d, False);
}

SelectionReader::~SelectionReader() {
  Display* d = display_of(display_);
  if (d == nullptr) return;
  if (window_ != 0) XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

// Sends the request and returns without waiting; step takes the answer. Nothing here clears
// answered_, done_ or text_, so a reader serves for one value.
void SelectionReader::ask(unsigned long time) {
  Display* d = display_of(display_);
  if (d == nullptr || window_ == 0) return;
  // A value left under this name could otherwise be taken for the new answer.
  XDeleteProperty(d, window_, property_);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), target_, property_, window_,
                    time != 0 ? time : CurrentTime);
  XFlush(d);
  asked_ = true;
}

unsigned long SelectionReader::server_time() {
  Display* d = display_of(display_);
  // Refused once a request is out: the loop below throws away events that are not its own, and the
  // owner's answer could be among them. The 0 returned makes ask fall back to CurrentTime.
  if (d == nullptr || window_ == 0 || asked_) return 0;
  const Atom probe = XInternAtom(d, "ZENTHO_TEST_TIME", False);
  // Appending nothing leaves the property's value alone, but the server still reports a change,
  // and that event carries the server's time.
  XChangeProperty(d, window_, probe, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XFlush(d);
  for (const auto end = wait_end(); XClock::now() < end;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == probe)
        return e.xproperty.time;
    }
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(end - XClock::now()).count());
  }
  wait_ran_out();
  return 0;
}

void SelectionReader::go_away() {
  Display* d = display_of(display_);
  if (d == nullptr || window_ == 0) return;
  XDestroyWindow(d, window_);
  XSync(d, False);
  // With no window, the reader's asking and waiting methods return at once and the destructor does
  // not destroy it a second time.
  window_ = 0;
}

void SelectionReader::ask_and_go_away() {
  Display* d = display_of(display_);
  if (d == nullptr || window_ == 0) return;
  // While the server is held it takes requests from this connection only:
  // the owner hears of the request, but the window is gone before any
  // request of the owner's is taken.
  XGrabServer(d);
  // The order matters: ask needs the window to name as requestor, and go_away ends it with a round
  // trip while the server is still held.
  ask();
  go_away();
  XUngrabServer(d);
  // The release is only buffered until something sends it. Without this the server could stay held
  // and the owner's requests would wait.
  XSync(d, False);
}

// Takes what the property holds now, as the first answer or as a later part. For an INCR answer
// followed by parts of 4000, 1000 and 0 bytes, the first call only sets in_parts_, the next two
// append 5000 bytes and add 2 to parts_, and the empty one sets done_.
void SelectionReader::take_value() {
  Display* d = display_of(display_);
  const Property value(d, window_, property_);
  const std::string type_name = atom_name(d, value.type);
  auto keep = [&] {
    if (value.data == nullptr) return;
    if (value.format == 8) text_.append(reinterpret_cast<const char*>(value.data), value.count);
    // Atoms, kept as their numbers' bytes.
    if (value.format == 32) text_.append(reinterpret_cast<const char*>(value.data), value.count * sizeof(long));
  };
  const bool first = !answered_;
  answered_ = true;
  if (first && type_name == "INCR") {
    in_parts_ = true;  // the value is the text's size; the parts follow
  } else if (first) {
    type_ = type_name;
    keep();
    done_ = true;
  } else if (value.count == 0) {
    // An empty part is the protocol's end mark, so it is not counted in parts_.
    done_ = true;
  } else {
    // The first answer's type was INCR; the text's real type comes with the first part.
    if (type_.empty()) type_ = type_name;
    ++parts_;
    keep();
  }
  // Deleting the property asks for the next part.
  XDeleteProperty(d, window_, property_);
  XFlush(d);
}

// Moves the reading on by one answer: a refusal, a whole value, the INCR announcement or one part.
// False means that nothing was asked, that the reading is over, or that the time ran out.
bool SelectionReader::step(const std::function<void()>& meanwhile, std::chrono::milliseconds most) {
  Display* d = display_of(display_);
  if (d == nullptr || window_ == 0 || !asked_ || done_) return false;
  // wait_for_part has already used up the event for this part, and the owner sends no other until
  // the property is deleted. Waiting for an event here would last until the deadline.
  if (std::exchange(part_waiting_, false)) {
    take_value();
    return true;
  }
  for (const auto end = wait_end(most); XClock::now() < end;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (!answered_) {
        // The owner writes the property before it sends SelectionNotify, so that write's own event
        // arrives first and is dropped here. It must not count as a part.
        if (e.type != SelectionNotify || e.xselection.requestor != window_ || e.xselection.target != target_) continue;
        // A property of None is the owner's refusal. It also ends the reading, so read_all returns
        // true for it.
        if (e.xselection.property == None) {
          answered_ = refused_ = done_ = true;
          return true;
        }
        take_value();
        return true;
      }
      // Deleting the property in take_value raises an event for the same atom; only a new value is
      // a part.
      if (e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
          e.xproperty.state == PropertyNewValue) {
        take_value();
        return true;
      }
    }
    if (meanwhile) meanwhile();
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(end - XClock::now()).count());
  }
  wait_ran_out(most);
  return false;
}

// Waits for the next part but leaves it in the property, which holds the owner in the middle of
// its transfer. The next step takes it. It needs an answer first, so it follows a step that has
// met INCR.
bool SelectionReader::wait_for_part(const std::function<void()>& meanwhile, std::chrono::milliseconds most) {
  Display* d = display_of(display_);
  if (d == nullptr || window_ == 0 || !answered_ || done_) return false;
  for (const auto end = wait_end(most); !part_waiting_ && XClock::now() < end;) {
    while (!part_waiting_ && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // Stops at the first new value and leaves later events queued for step.
      part_waiting_ = e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                      e.xproperty.state == PropertyNewValue;
    }
    if (part_waiting_) break;
    if (meanwhile) meanwhile();
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(end - XClock::now()).count());
  }
  if (!part_waiting_) wait_ran_out(most);
  return part_waiting_;
}

// Stays in step until the value is complete or refused; one step that times out ends it with
// false. Text read up to then stays in text_.
bool SelectionReader::read_all(const std::function<void()>& meanwhile) {
  while (!done_)
    if (!step(meanwhile)) return false;
  return true;
}

std::vector<std::string> SelectionReader::atom_names() const {
  std::vector<std::string> names;
  Display* d = display_of(display_);
  if (d == nullptr) return names;
  // Meant for a value of format 32, whose longs take_value kept as bytes. With longs of 8 bytes,
  // 24 bytes give three names; a tail shorter than a long is left out.
  for (size_t at = 0; at + sizeof(long) <= text_.size(); at += sizeof(long)) {
    long atom = 0;
    // Copied out rather than read in place, as the string's bytes need not be aligned for a long.
    text_.copy(reinterpret_cast<char*>(&atom), sizeof atom, at);
    names.push_back(atom_name(d, static_cast<Atom>(atom)));
  }
  return names;
}

namespace {

// MULTIPLE asked of the clipboard's owner into a property of `w` holding
// the atoms named; whether it answered with the property (true) or refused
// (false), none when no answer came.
std::optional<bool> ask_multiple(Display* d, Window w, Atom pairs_property, const std::vector<std::string>& atoms,
                                 const std::function<void()>& meanwhile) {
  const Atom multiple = XInternAtom(d, "MULTIPLE", False);
  // Xlib wants an array of longs for format 32, even where a long has 64 bits.
  std::vector<long> list;
  for (const std::string& name : atoms) list.push_back(static_cast<long>(XInternAtom(d, name.c_str(), False)));
  XChangeProperty(d, w, pairs_property, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
  // One property carries both the list to the owner and the owner's answer back, so it has to be
  // written before this request.
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), multiple, pairs_property, w, CurrentTime);
  XFlush(d);
  for (const auto end = wait_end(); XClock::now() < end;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.target == multiple)
        return e.xselection.property == pairs_property;
    }
    if (meanwhile) meanwhile();
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(end - XClock::now()).count());
  }
  wait_ran_out();
  return std::nullopt;
}

}  // namespace

std::vector<std::optional<std::string>> read_multiple(const std::vector<std::string>& targets,
                                                      const std::function<void()>& meanwhile) {
  // One entry for each target, in the same order; an entry stays empty when its conversion, or the
  // whole request, fails.
  std::vector<std::optional<std::string>> got(targets.size());
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return got;
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom pairs_property = XInternAtom(d, "ZENTHO_TEST_MULTIPLE", False);
  std::vector<std::string> pairs;
  // Each target gets a property of its own: two targets make the list target 0, PART_0, target 1,
  // PART_1.
  for (size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(targets[i]);
    pairs.push_back("ZENTHO_TEST_PART_" + std::to_string(i));
  }
  // No answer compares unequal to true as well, so a timeout is treated like a refusal.
  if (ask_multiple(d, w, pairs_property, pairs, meanwhile) == true) {
    const Property answer_pairs(d, w, pairs_property);
    const long* answer = reinterpret_cast<const long*>(answer_pairs.data);
    // The owner may have rewritten the list, so its format and length are checked again. With four
    // atoms, i = 0 reads place 1, i = 1 reads place 3, and i = 2 would need place 5 and stops.
    for (size_t i = 0; answer != nullptr && answer_pairs.format == 32 && 2 * i + 1 < answer_pairs.count &&
                       i < targets.size();
         ++i) {
      // None in the property's place marks a target the owner could not convert.
      if (answer[2 * i + 1] == None) continue;
      const Property part(d, w, static_cast<Atom>(answer[2 * i + 1]));
      if (part.data != nullptr && part.format == 8)
        got[i] = std::string(reinterpret_cast<const char*>(part.data), part.count);
    }
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return got;
}

// Sends the atoms exactly as given, without pairing them or checking that their number is even,
// and tells only how the owner reacted. None also stands for a connection that could not be
// opened.
std::optional<bool> multiple_answered(const std::vector<std::string>& atoms, const std::function<void()>& meanwhile) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return std::nullopt;
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const std::optional<bool> answered =
      ask_multiple(d, w, XInternAtom(d, "ZENTHO_TEST_MULTIPLE", False), atoms, meanwhile);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return answered;
}

// Gives events.size() when the event did not happen; the two methods below rely on that.
size_t HandOver::first(Event e) const {
  return static_cast<size_t>(std::find(events.begin(), events.end(), e) - events.begin());
}

// For asked, part, window gone, part, part, the count after window gone is 2. An event that did
// not happen gives 0, and kPart counts itself.
int HandOver::parts_after(Event e) const {
  const size_t from = first(e);
  int n = 0;
  for (size_t i = from; i < events.size(); ++i) n += events[i] == kPart ? 1 : 0;
  return n;
}

double HandOver::seconds_to(Event e, std::chrono::steady_clock::time_point from) const {
  const size_t at = first(e);
  // -1 stands for an event that did not happen. One that came before `from` gives a negative
  // number too.
  if (at == events.size()) return -1.0;
  return std::chrono::duration<double>(times[at] - from).count();
}

ClipboardManager::ClipboardManager(Keeping how, std::chrono::milliseconds pause, unsigned long watched,
                                   std::chrono::milliseconds late)
    : how_(how), pause_(pause), watched_(watched), late_(late) {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (d == nullptr) return;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window_, PropertyChangeMask);
  // The windows made at the top level and their end (an owner's among
  // them); the watched window's leaving the screen, wherever a window
  // manager has put it.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  if (watched_ != 0) XSelectInput(d, watched_, StructureNotifyMask);
  // Owning this selection is what makes a client the clipboard manager: requests to save the
  // clipboard go to its owner. The round trip after it means the role is taken before the
  // constructor returns.
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD_MANAGER", False), window_, CurrentTime);
  XSync(d, False);
}

ClipboardManager::~ClipboardManager() {
  Display* d = display_of(display_);
  if (d == nullptr) return;
  XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

// Runs one hand-over from the SAVE_TARGETS request until both the owner's window and the watched
// one are gone, or the time runs out. Events only change the state and set `next`; the delayed
// step itself is done at the foot of the loop, so a pause does not stop the manager from noticing
// that a window has gone. Finishing the text does not end the loop, as the order of the later
// events is part of the result.
HandOver ClipboardManager::hand_over(const std::function<void()>& window_gone_now) {
  HandOver h;
  Display* d = display_of(display_);
  if (d == nullptr) return h;
  const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  const Atom save_targets = XInternAtom(d, "SAVE_TARGETS", False);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom asked_for = XInternAtom(d, how_ == Keeping::kKeepsAsking ? "TARGETS" : "UTF8_STRING", False);
  const Atom property = XInternAtom(d, "ZENTHO_TEST_KEPT", False);
  // Both lists grow together, so a place found in `events` is also right for `times`.
  const auto log = [&](HandOver::Event e) {
    h.events.push_back(e);
    h.times.push_back(XClock::now());
  };
  XSelectionRequestEvent request{};
  Window owner = None;
  // With no window to watch, that half of the loop's end is met from the start.
  bool window_gone = watched_ == 0, owner_gone = false;
  bool answered = false, in_parts = false, reading = false;
  std::string text;
  // What the manager does next, and when (after its pause).
  enum class Next { kNothing, kAsk, kTakePart } next = Next::kNothing;
  XClock::time_point next_at{};
  // Clearing `answered` lets the next SelectionNotify count; without it a repeated request would
  // have its answer ignored.
  const auto ask = [&] {
    XDeleteProperty(d, window_, property);
    XConvertSelection(d, clipboard, asked_for, property, window_, CurrentTime);
    XFlush(d);
    answered = false;
  };
  // Deleting the property asks for the next part.
  const auto take_part = [&] {
    XDeleteProperty(d, window_, property);
    XFlush(d);
  };
  const auto then = [&](Next what) {
    next = what;
    next_at = XClock::now() + pause_;
  };
  // Tells the owner that its clipboard is saved, by the SelectionNotify that answers its request.
  // It repeats the request's requestor, property and time, by which the owner can recognise it.
  const auto kept = [&] {
    reading = false;
    h.kept = text;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = manager;
    reply.xselection.target = save_targets;
    reply.xselection.property = request.property;
    reply.xselection.time = request.time;
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
  };
  const auto end = wait_end();
  for (; !(owner_gone && window_gone) && XClock::now() < end;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // Leaving the screen and being destroyed both count. One window may give both events, and a
      // top-level one is reported through the root window too, so only the first is logged and
      // calls window_gone_now.
      if ((e.type == UnmapNotify && e.xunmap.window == watched_) ||
          (e.type == DestroyNotify && e.xdestroywindow.window == watched_)) {
        if (!window_gone) {
          log(HandOver::kWindowGone);
          if (window_gone_now) window_gone_now();
        }
        window_gone = true;
      }
      // Nothing more can come from an owner that is gone, so the pending step is dropped with it.
      if (e.type == DestroyNotify && owner != None && e.xdestroywindow.window == owner) {
        if (!owner_gone) log(HandOver::kOwnerGone);
        owner_gone = true;
        reading = false;
        next = Next::kNothing;
      }
      // Only the first request is served; a later one finds `owner` set.
      if (e.type == SelectionRequest && owner == None && e.xselectionrequest.selection == manager &&
          e.xselectionrequest.target == save_targets) {
        request = e.xselectionrequest;
        owner = request.requestor;
        log(HandOver::kAsked);
        if (how_ != Keeping::kNeverAnswers) {
          // A manager that keeps asking is not reading: it requests TARGETS over and over and does
          // not reach the reply.
          reading = how_ != Keeping::kKeepsAsking;
          // late_ holds back only the first request; later steps wait for pause_.
          if (late_.count() > 0) {
            next = Next::kAsk;
            next_at = XClock::now() + late_;
          } else {
            ask();
          }
        }
      }
      if (e.type == SelectionNotify && e.xselection.requestor == window_ && e.xselection.selection == clipboard &&
          !owner_gone && !answered) {
        answered = true;
        if (how_ == Keeping::kKeepsAsking) {
          then(Next::kAsk);
        } else if (e.xselection.property == None) {
          reading = false;
        } else {
          const Property value(d, window_, property);
          if (atom_name(d, value.type) == "INCR") {
            in_parts = true;
            // The pause comes before the deletion that starts the transfer, and again after each
            // part. With a pause of 200 ms and 10 parts the owner is kept for at least 11 pauses,
            // 2.2 s, before its empty part comes.
            then(Next::kTakePart);
          } else {
            if (value.data != nullptr && value.format == 8)
              text.assign(reinterpret_cast<const char*>(value.data), value.count);
            kept();
          }
        }
      }
      // The INCR announcement's own write comes before its SelectionNotify, while in_parts is
      // still false, and so is not taken as a part.
      if (e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property &&
          e.xproperty.state == PropertyNewValue && reading && answered && in_parts) {
        const Property value(d, window_, property);
        if (value.count == 0) {
          // The end mark is deleted at once, without the pause, and is not logged as a part.
          take_part();
          kept();
        } else {
          if (value.data != nullptr && value.format == 8)
            text.append(reinterpret_cast<const char*>(value.data), value.count);
          ++h.parts;
          log(HandOver::kPart);
          then(Next::kTakePart);
        }
      }
    }
    if (next != Next::kNothing && XClock::now() >= next_at) {
      // Cleared before it is carried out, so that one step runs once.
      const Next what = std::exchange(next, Next::kNothing);
      if (what == Next::kAsk) ask();
      if (what == Next::kTakePart) take_part();
      continue;
    }
    const auto until = next != Next::kNothing ? std::min(next_at, end) : end;
    // The cast drops fractions, so 0.4 ms left would become 0 and the loop would spin; one more
    // millisecond sleeps past the moment instead.
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(until - XClock::now()).count() + 1);
  }
  if (!(owner_gone && window_gone)) wait_ran_out();
  return h;
}

// Returns only when the hand-over is over, owner's window included, not as soon as the text is
// kept.
std::optional<std::string> ClipboardManager::keep_next() { return hand_over().kept; }

// 0 means that nobody owns the clipboard or that the display could not be opened.
unsigned long clipboard_owner_window() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 0;
  const Window owner = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
  XCloseDisplay(d);
  return owner;
}

std::vector<unsigned long> windows_of_the_client_of(unsigned long window) {
  std::vector<unsigned long> windows;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return windows;
  // Every client gets the same mask of the numbers it makes itself: the
  // connection's resource_mask, as Xlibint.h names the field that Xlib.h
  // calls private4.
  const XID mask = reinterpret_cast<_XPrivDisplay>(d)->private4;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
    // Windows of one client differ only in the masked bits. With a mask of 0x1fffff, 0x600003 and
    // 0x60000a both leave 0x600000 and match, while 0x800001 leaves 0x800000 and does not.
    for (unsigned int i = 0; i < count; ++i)
      if ((children[i] & ~mask) == (window & ~mask)) windows.push_back(children[i]);
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(d);
  // A window manager may have put the window inside a frame, where it is no longer a child of the
  // root; it belongs in the list all the same.
  if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
  return windows;
}

// Sends SelectionRequest events straight to the window instead of going through XConvertSelection.
// That reaches a window whether or not it owns the selection, and puts several requests in its
// queue before any answer is awaited. The answers keep the order of `asks`, whatever order they
// arrive in.
std::vector<SelectionAnswer> ask_window(unsigned long window, const std::vector<SelectionAsk>& asks,
                                        const std::function<void()>& meanwhile,
                                        const std::function<bool()>& alive) {
  std::vector<SelectionAnswer> answers(asks.size());
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return answers;
  const Atom property = XInternAtom(d, "ZENTHO_TEST_ASKED", False);
  // A requestor window for each request, which tells their answers apart.
  std::vector<Window> requestors;
  std::vector<Atom> targets;
  for (const SelectionAsk& ask : asks) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    requestors.push_back(w);
    targets.push_back(XInternAtom(d, ask.target.c_str(), False));
    if (!ask.pairs.empty()) {
      std::vector<long> list;
      for (const std::string& name : ask.pairs) list.push_back(static_cast<long>(XInternAtom(d, name.c_str(), False)));
      XChangeProperty(d, w, property, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    }
    XEvent request{};
    request.xselectionrequest.type = SelectionRequest;
    request.xselectionrequest.owner = window;
    request.xselectionrequest.requestor = w;
    request.xselectionrequest.selection = XInternAtom(d, ask.selection.c_str(), False);
    request.xselectionrequest.target = targets.back();
    request.xselectionrequest.property = property;
    request.xselectionrequest.time = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &request);
  }
  XFlush(d);
  size_t answered = 0;
  bool gone = false;
  for (const auto end = wait_end(); answered < asks.size() && XClock::now() < end;) {
    while (answered < asks.size() && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify) continue;
      for (size_t i = 0; i < asks.size(); ++i) {
        // The first answer to a request stands; a second one must not raise the count, or the wait
        // would end with another request still open.
        if (e.xselection.requestor != requestors[i] || e.xselection.target != targets[i] || answers[i].answered)
          continue;
        answers[i].answered = true;
        answers[i].refused = e.xselection.property == None;
        ++answered;
      }
    }
    // Looked at after the queue is drained, so answers sent before the program ended still count.
    // Without an `alive` function the program is taken to be running.
    gone = alive && !alive();
    if (answered == asks.size() || gone) break;
    if (meanwhile) meanwhile();
    wait_for_x_input(d, std::chrono::duration_cast<std::chrono::milliseconds>(end - XClock::now()).count());
  }
  // A program that has ended is a result of its own, not a wait that ran out.
  if (answered < asks.size() && !gone) wait_ran_out();
  for (size_t i = 0; i < asks.size(); ++i) {
    SelectionAnswer& answer = answers[i];
    if (!answer.answered || answer.refused) continue;
    const Property value(d, requestors[i], property);
    answer.type = atom_name(d, value.type);
    answer.format = value.format;
    if (value.data != nullptr && value.format == 8)
      answer.bytes.assign(reinterpret_cast<const char*>(value.data), value.count);
    if (value.data != nullptr && value.format == 32) {
      const long* numbers = reinterpret_cast<const long*>(value.data);
      answer.numbers.assign(numbers, numbers + value.count);
      if (value.type == XA_ATOM || answer.type == "ATOM_PAIR")
        for (const long n : answer.numbers) answer.names.push_back(atom_name(d, static_cast<Atom>(n)));
    }
    // MULTIPLE: each pair's property, where one was written.
    if (answer.type == "ATOM_PAIR")
      for (size_t k = 1; k < answer.numbers.size(); k += 2) {
        std::optional<std::string> part;
        if (answer.numbers[k] != None) {
          const Property written(d, requestors[i], static_cast<Atom>(answer.numbers[k]));
          if (written.data != nullptr && written.format == 8)
            part = std::string(reinterpret_cast<const char*>(written.data), written.count);
        }
        // Added even when empty, so that place n belongs to pair n: target, property, target, None
        // gives one text and one empty entry.
        answer.multiple.push_back(part);
      }
  }
  // The answers lie in properties of these windows and vanish with them, so this comes after the
  // reading.
  for (const Window w : requestors) XDestroyWindow(d, w);
  XCloseDisplay(d);
  return answers;
}

SelectionAnswer ask_window(unsigned long window, const std::string& selection, const std::string& target,
                           const std::function<void()>& meanwhile, const std::vector<std::string>& pairs,
                           const std::function<bool()>& alive) {
  // The list form returns one answer for each request even without a connection, so front() has
  // something to return.
  return ask_window(window, {SelectionAsk{selection, target, pairs}}, meanwhile, alive).front();
}

// Names another client's window as the requestor and tells whether the owner wrote its answer
// there. None means that this could not be found out.
std::optional<bool> forged_request_written(unsigned long owner, unsigned long requestor, const std::string& target,
                                           const std::function<void()>& meanwhile) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return std::nullopt;
  const Atom property = XInternAtom(d, "ZENTHO_TEST_FORGED", False);
  // A property left there earlier would look like one the owner wrote.
  XDeleteProperty(d, requestor, property);
  XEvent request{};
  request.xselectionrequest.type = SelectionRequest;
  request.xselectionrequest.owner = owner;
  request.xselectionrequest.requestor = requestor;
  request.xselectionrequest.selection = XInternAtom(d, "CLIPBOARD", False);
  request.xselectionrequest.target = XInternAtom(d, target.c_str(), False);
  request.xselectionrequest.property = property;
  request.xselectionrequest.time = CurrentTime;
  XSendEvent(d, owner, False, NoEventMask, &request);
  // The forged request is in the owner's queue before the next one.
  XSync(d, False);
  // This second request serves as a fence: an owner that takes its events in order has dealt with
  // the first by the time it answers. Without an answer the property proves nothing, so the result
  // stays empty.
  const SelectionAnswer after = ask_window(owner, "CLIPBOARD", "TARGETS", meanwhile);
  std::optional<bool> written;
  if (after.answered) {
    const Property value(d, requestor, property);
    written = value.type != None;
  }
  XDeleteProperty(d, requestor, property);
  XCloseDisplay(d);
  return written;
}

void touch_every_property(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  int count = 0;
  Atom* properties = XListProperties(d, window, &count);
  for (int i = 0; i < count; ++i) {
    const Property value(d, window, properties[i]);
    // Appending no items keeps the value but still sends a property event to those who listen.
    // Type and format must match the stored ones, or the server refuses to append.
    XChangeProperty(d, window, properties[i], value.type, value.format != 0 ? value.format : 8, PropModeAppend,
                    nullptr, 0);
  }
  if (properties != nullptr) XFree(properties);
  XSync(d, False);
  XCloseDisplay(d);
}

// Opens connections until the server refuses one, then gives `left` places back: where 250 could
// be opened, a `left` of 3 keeps 247. At least one is kept for the round trip below, even when
// `left` is larger.
FilledClientSlots::FilledClientSlots(int left) {
  // Far more than any server takes by default (it says no first).
  for (int i = 0; i < 100'000; ++i) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) break;
    displays_.push_back(d);
  }
  for (int i = 0; i < left && displays_.size() > 1; ++i) {
    XCloseDisplay(display_of(displays_.back()));
    displays_.pop_back();
  }
  // A round trip on one still held: the server has seen the others close
  // (their ends came before the request), so their places are free.
  if (!displays_.empty()) XSync(display_of(displays_.front()), False);
}

FilledClientSlots::~FilledClientSlots() { release(); }

void FilledClientSlots::release() {
  if (displays_.empty()) return;
  // The first connection stays open to confirm that the server has seen the others close, and is
  // closed last. The emptied list makes a second call, such as the destructor's, do nothing.
  for (size_t i = 1; i < displays_.size(); ++i) XCloseDisplay(display_of(displays_[i]));
  XSync(display_of(displays_.front()), False);
  XCloseDisplay(display_of(displays_.front()));
  displays_.clear();
}

void drag_from_a_window_gone(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  const Window source = window_gone(d);
  auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, message, False);
    e.xclient.format = 32;
    // The first number of each of these messages names the drag's source, so a receiver that looks
    // at the source or replies to it meets a window that does not exist.
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, window, False, NoEventMask, &e);
  };
  // Version 5, offering a list of files; then a move to (40, 40) of the
  // screen, asking to copy; then the drag leaves.
  send("XdndEnter", 5L << 24, static_cast<long>(XInternAtom(d, "text/uri-list", False)), None, None);
  // The position packs x into the high 16 bits and y into the low ones: (40, 40) is 2621480. The
  // messages follow one another without waiting for the receiver's replies.
  send("XdndPosition", 0, (40L << 16) | 40L, CurrentTime, static_cast<long>(XInternAtom(d, "XdndActionCopy", False)));
  send("XdndLeave", 0, 0, 0, 0);
  XSync(d, False);
  XCloseDisplay(d);
}

// Uses the connection GLFW holds, so GLFW must already be running on X11. The error belongs to
// that connection and comes back later, when its requests have been sent and the replies are read,
// not from this call.
void send_a_failing_request() {
  Display* d = glfwGetX11Display();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_gone(d);
  e.xclient.message_type = XInternAtom(d, "ZENTHO_TEST_NOWHERE", False);
  e.xclient.format = 32;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
}

// Null puts back Xlib's default handler, which prints the error and ends the process. The handler
// is shared by the connections of the whole process.
void drop_x_error_handler() { XSetErrorHandler(nullptr); }

}  // namespace gui_test
