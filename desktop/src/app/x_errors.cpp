// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "x_errors.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if defined(ZENTHO_X11_CLIPBOARD)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

// Xlib's hook for the errors of one connection, which the extension
// libraries use (declared in Xlibint.h, whose macros are better left out).
extern "C" Bool (*XESetWireToError(Display* display, int error_number,
                                   Bool (*proc)(Display*, XErrorEvent*, xError*)))(Display*, XErrorEvent*, xError*);
#endif

namespace desktop {

namespace {

std::atomic<size_t> g_x_errors{0};

// Errors told on standard error; the rest are only counted, so that a
// stream of them does not fill the log.
constexpr size_t kXErrorsTold = 20;

std::string hex_text(unsigned long value) {
  char digits[2 * sizeof value];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return "0x" + std::string(digits, end);
}

[[maybe_unused]] void note_x_error(int code, int request, int minor, unsigned long resource) {
  const size_t n = g_x_errors.fetch_add(1) + 1;
  if (n > kXErrorsTold) return;
  std::string line = "ZENTHO: X error " + std::to_string(code) + " of request " + std::to_string(request) + "." +
                     std::to_string(minor) + " on " + hex_text(resource) + ", recorded; the program goes on";
  if (n == kXErrorsTold) line += " (further X errors are counted only)";
  line += "\n";
  std::fputs(line.c_str(), stderr);
}

#if defined(ZENTHO_X11_CLIPBOARD)

// The connections that record their own errors, with what hears them.
// Built once and never destroyed: detached readers may still use it while
// the process ends.
struct OwnConnections {
  std::mutex mutex;
  std::vector<std::pair<Display*, std::function<void(unsigned long, unsigned long)>>> hearing;
};

OwnConnections& own_connections() {
  static OwnConnections* const connections = new OwnConnections;
  return *connections;
}

int on_x_error(Display*, XErrorEvent* e) {
  note_x_error(e->error_code, e->request_code, e->minor_code, e->resourceid);
  return 0;
}

// False: the error goes no further.
Bool on_own_connection_error(Display* d, XErrorEvent* e, xError*) {
  note_x_error(e->error_code, e->request_code, e->minor_code, e->resourceid);
  std::function<void(unsigned long, unsigned long)> hear;
  {
    OwnConnections& own = own_connections();
    const std::lock_guard<std::mutex> lock(own.mutex);
    for (const auto& [display, fn] : own.hearing)
      if (display == d) hear = fn;
  }
  if (hear) hear(e->resourceid, e->serial);
  return False;
}

#endif

}  // namespace

#if defined(ZENTHO_X11_CLIPBOARD)

void record_x_errors() { XSetErrorHandler(on_x_error); }

void record_x_errors_of(_XDisplay* display, std::function<void(unsigned long, unsigned long)> on_error) {
  if (display == nullptr) return;
  {
    OwnConnections& own = own_connections();
    const std::lock_guard<std::mutex> lock(own.mutex);
    own.hearing.emplace_back(display, std::move(on_error));
  }
  // Every code an error can have: the core's and the extensions'.
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, on_own_connection_error);
}

void forget_x_errors_of(_XDisplay* display) {
  OwnConnections& own = own_connections();
  const std::lock_guard<std::mutex> lock(own.mutex);
  for (auto it = own.hearing.begin(); it != own.hearing.end();)
    it = it->first == display ? own.hearing.erase(it) : it + 1;
}

#else

void record_x_errors() {}
void record_x_errors_of(_XDisplay*, std::function<void(unsigned long, unsigned long)>) {}
void forget_x_errors_of(_XDisplay*) {}

#endif

size_t x_errors_recorded() { return g_x_errors.load(); }

}  // namespace desktop
