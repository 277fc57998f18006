// A clipboard owner for the window tests: takes the X CLIPBOARD and answers
// requests for it in one of several ways, well-behaved or not, so that the
// tests can paste from it. Prints "ready" once it owns the clipboard and
// runs until it is killed or another program takes the clipboard.
//
//   stalled             announces a text in parts (INCR), then sends none
//   trickle             in parts, one byte every 1.9 s, without end (and
//                       without waiting for the requestor to take the last)
//   endless             in parts of 1 MiB, without end
//   refuse-then-silent  refuses UTF8_STRING, then ignores every request
//   other-then-silent   answers UTF8_STRING with bytes of another type
//                       (image/png), then ignores every request
//   refuse-all          refuses every request
//   latin1 FILE         offers only STRING: the file's bytes (Latin-1)
//   late FILE           the file's bytes as UTF8_STRING, half a second after
//                       each request
//   text FILE [PART]    the file's bytes as UTF8_STRING, in parts of
//                       PART bytes (256 KiB unless given) when they are
//                       more than that
//   whole FILE          the file's bytes as UTF8_STRING, written whole
//                       into the requestor's property before the answer,
//                       as toolkit programs write a text: in one request
//                       when the server takes it, else in requests that
//                       each add to the one property
//   flood               answers no request, and sends the requestor's window
//                       messages of no use to it without end instead, until
//                       the window is gone
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 256 * 1024;
constexpr size_t kEndlessPart = 1024 * 1024;
constexpr auto kTrickleGap = std::chrono::milliseconds(1900);
constexpr auto kLateAnswer = std::chrono::milliseconds(500);

// A transfer in parts to one requestor.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  size_t sent = 0;             // bytes of the text sent so far
  bool waiting_delete = true;  // the requestor has not yet taken the last value
  bool done = false;
  Clock::time_point next_byte{};  // trickle: when the next byte may go
};

// flood: the window of the last request, until it is gone.
Window g_flooded = 0;

// Errors are of no use here, but one that says the flooded window is gone
// ends the flood.
int ignore_errors(Display*, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->resourceid == g_flooded) g_flooded = 0;
  return 0;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODE [FILE]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  std::string text;
  size_t part_bytes = kChunk;
  if (mode == "text" || mode == "latin1" || mode == "late" || mode == "whole") {
    if (argc < 3) return 2;
    text = read_file(argv[2]);
  }
  if (mode == "text" && argc >= 4) part_bytes = std::stoul(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  // A requestor that gave up and went away makes writes to its window fail.
  XSetErrorHandler(ignore_errors);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom text_atom = XInternAtom(d, "TEXT", False);
  const Atom targets = XInternAtom(d, "TARGETS", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  const Atom png = XInternAtom(d, "image/png", False);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) return 1;
  // The most bytes of a property written in one request.
  long units = XExtendedMaxRequestSize(d);
  if (units <= 0) units = XMaxRequestSize(d);
  const size_t most_in_one_request = static_cast<size_t>(units) * 4 - 64;
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<Transfer> transfers;
  const Atom flood_atom = XInternAtom(d, "ZENTHO_FLOOD", False);
  std::vector<std::pair<XSelectionRequestEvent, Clock::time_point>> late;  // requests answered later
  int requests = 0;
  const std::string endless_part(kEndlessPart, '7');

  auto notify = [&](const XSelectionRequestEvent& r, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = property;
    reply.xselection.time = r.time;
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  };
  auto start_in_parts = [&](const XSelectionRequestEvent& r, Atom property, Atom type) {
    XSelectInput(d, r.requestor, PropertyChangeMask);
    const long size = mode == "text" ? static_cast<long>(text.size()) : static_cast<long>(kEndlessPart);
    XChangeProperty(d, r.requestor, property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                    1);
    Transfer t;
    t.requestor = r.requestor;
    t.property = property;
    t.type = type;
    transfers.push_back(t);
    notify(r, property);
  };
  // The next part of a transfer whose requestor took the last one.
  auto send_part = [&](Transfer& t) {
    const unsigned char* bytes = nullptr;
    size_t n = 0;
    if (mode == "endless") {
      bytes = reinterpret_cast<const unsigned char*>(endless_part.data());
      n = endless_part.size();
    } else if (mode == "trickle") {
      if (Clock::now() < t.next_byte) return;
      bytes = reinterpret_cast<const unsigned char*>("5");
      n = 1;
    } else if (mode == "text") {
      n = std::min(part_bytes, text.size() - t.sent);
      bytes = reinterpret_cast<const unsigned char*>(text.data() + t.sent);
      if (n == 0) t.done = true;
    } else {
      return;  // stalled
    }
    XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace, bytes, static_cast<int>(n));
    t.sent += n;
    t.waiting_delete = true;
    t.next_byte = Clock::now() + kTrickleGap;
  };

  for (;;) {
    // Trickle parts are due on a clock, the others when the requestor has
    // taken the last one.
    for (Transfer& t : transfers)
      if ((!t.waiting_delete || (mode == "trickle" && t.sent > 0)) && !t.done) send_part(t);
    for (auto it = late.begin(); it != late.end();) {
      if (Clock::now() < it->second) {
        ++it;
        continue;
      }
      const XSelectionRequestEvent& r = it->first;
      const Atom property = r.property != None ? r.property : r.target;
      XChangeProperty(d, r.requestor, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      notify(r, property);
      it = late.erase(it);
    }
    if (g_flooded != 0) {
      // Messages of no use to the requestor, as fast as the server takes
      // them.
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = g_flooded;
      ev.xclient.message_type = flood_atom;
      ev.xclient.format = 32;
      for (int i = 0; i < 1024; ++i) XSendEvent(d, g_flooded, False, NoEventMask, &ev);
    }
    XFlush(d);
    if (XPending(d) == 0) {
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, g_flooded != 0 ? 0 : 50);
      if (XPending(d) == 0) continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
      for (Transfer& t : transfers)
        if (t.requestor == e.xproperty.window && t.property == e.xproperty.atom) t.waiting_delete = false;
      continue;
    }
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent r = e.xselectionrequest;
    const Atom property = r.property != None ? r.property : r.target;
    ++requests;
    if (r.target == targets) {
      const Atom offered[] = {targets, mode == "latin1" ? XA_STRING : utf8};
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      notify(r, property);
      continue;
    }
    if (mode == "flood") {
      g_flooded = r.requestor;
    } else if (mode == "stalled" || mode == "trickle" || mode == "endless") {
      if (r.target == utf8)
        start_in_parts(r, property, utf8);
      else
        notify(r, None);
    } else if (mode == "refuse-then-silent") {
      if (requests == 1) notify(r, None);
    } else if (mode == "other-then-silent") {
      if (requests == 1) {
        const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        XChangeProperty(d, r.requestor, property, png, 8, PropModeReplace, header, sizeof header);
        notify(r, property);
      }
    } else if (mode == "refuse-all") {
      notify(r, None);
    } else if (mode == "latin1") {
      if (r.target == XA_STRING || r.target == text_atom) {
        XChangeProperty(d, r.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        notify(r, property);
      } else {
        notify(r, None);
      }
    } else if (mode == "late") {
      if (r.target == utf8)
        late.emplace_back(r, Clock::now() + kLateAnswer);
      else
        notify(r, None);
    } else if (mode == "whole") {
      if (r.target != utf8) {
        notify(r, None);
      } else {
        size_t at = 0;
        do {
          const size_t n = std::min(most_in_one_request, text.size() - at);
          XChangeProperty(d, r.requestor, property, utf8, 8, at == 0 ? PropModeReplace : PropModeAppend,
                          reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<int>(n));
          at += n;
        } while (at < text.size());
        notify(r, property);
      }
    } else if (mode == "text") {
      if (r.target != utf8) {
        notify(r, None);
      } else if (text.size() <= part_bytes) {
        XChangeProperty(d, r.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        notify(r, property);
      } else {
        start_in_parts(r, property, utf8);
      }
    } else {
      notify(r, None);
    }
  }
}
