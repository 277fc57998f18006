// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "clipboard_bytes.h"

#if defined(ZENTHO_X11_CLIPBOARD)
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

// GLFW's native access to its X display and windows (glfw3native.h would
// also want the headers of the X extensions).
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}
#endif

namespace desktop {

#if defined(ZENTHO_X11_CLIPBOARD)

namespace {

using Clock = std::chrono::steady_clock;

// How long the clipboard's owner has to answer each request.
constexpr auto kAnswerTime = std::chrono::seconds(2);

struct Wanted {
  Window window;
  Atom selection;  // for SelectionNotify
  Atom property;   // for PropertyNotify
};

Bool is_selection_notify(Display*, XEvent* e, XPointer arg) {
  const auto* w = reinterpret_cast<const Wanted*>(arg);
  return e->type == SelectionNotify && e->xselection.requestor == w->window &&
         e->xselection.selection == w->selection;
}

Bool is_new_value(Display*, XEvent* e, XPointer arg) {
  const auto* w = reinterpret_cast<const Wanted*>(arg);
  return e->type == PropertyNotify && e->xproperty.window == w->window && e->xproperty.atom == w->property &&
         e->xproperty.state == PropertyNewValue;
}

// Takes the first event that matches from the queue, waiting for the X
// connection until the deadline. Other events stay queued for GLFW.
bool wait_for(Display* d, XEvent& e, Bool (*matches)(Display*, XEvent*, XPointer), const Wanted& wanted,
              Clock::time_point deadline) {
  for (;;) {
    if (XCheckIfEvent(d, &e, matches, reinterpret_cast<XPointer>(const_cast<Wanted*>(&wanted)))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

// The bytes of a window property of 8-bit items, read whole, and its type.
bool read_property(Display* d, Window w, Atom property, std::string& out, Atom& type) {
  long offset = 0;  // in 32-bit units
  for (;;) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, offset, 1L << 20, False, AnyPropertyType, &actual, &format, &count, &after,
                           &data) != Success)
      return false;
    type = actual;
    if (data != nullptr && format == 8) out.append(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    if (format != 8 || after == 0) return true;
    offset += static_cast<long>(count / 4);
  }
}

}  // namespace

void ClipboardBytes::own_text_set() {
  Display* d = glfwGetX11Display();
  if (d == nullptr) return;
  own_owner_ = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

std::optional<std::string> ClipboardBytes::read() {
  Display* d = glfwGetX11Display();
  const Window w = window_ != nullptr ? glfwGetX11Window(window_) : 0;
  if (d == nullptr || w == 0) return std::nullopt;
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  const Atom property = XInternAtom(d, "ZENTHO_PASTE", False);
  const Window owner = XGetSelectionOwner(d, clipboard);
  if (owner == None || owner == own_owner_) return std::nullopt;

  const Wanted wanted{w, clipboard, property};
  XDeleteProperty(d, w, property);
  XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
  XEvent e;
  if (!wait_for(d, e, is_selection_notify, wanted, Clock::now() + kAnswerTime)) return std::string();
  if (e.xselection.property == None) return std::nullopt;

  std::string text;
  Atom type = 0;
  if (!read_property(d, w, property, text, type)) return std::nullopt;
  if (type != incr) {
    XDeleteProperty(d, w, property);
    return type == utf8 ? std::optional<std::string>(std::move(text)) : std::nullopt;
  }
  // Sent in parts: each part is a new value of the property, taken by
  // deleting it; an empty part ends the text. The property's value that
  // announced the parts is not one of them.
  while (XCheckIfEvent(d, &e, is_new_value, reinterpret_cast<XPointer>(const_cast<Wanted*>(&wanted)))) {
  }
  text.clear();
  XDeleteProperty(d, w, property);
  XFlush(d);
  for (;;) {
    if (!wait_for(d, e, is_new_value, wanted, Clock::now() + kAnswerTime)) return std::string();
    std::string part;
    if (!read_property(d, w, property, part, type)) return std::nullopt;
    XDeleteProperty(d, w, property);
    XFlush(d);
    if (part.empty()) return text;
    text += part;
  }
}

#else

void ClipboardBytes::own_text_set() {}

std::optional<std::string> ClipboardBytes::read() { return std::nullopt; }

#endif

}  // namespace desktop
