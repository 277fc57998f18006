#pragma once
// X protocol errors are recorded, never fatal. Xlib's default handler of an
// error prints it and ends the process, and an error can come of a request
// the program makes in good faith: a reply sent to a window that another
// program has just destroyed (a requestor of the clipboard that went away,
// the source of a drag), or a request the server refuses. Each error is
// counted and the first few are told on standard error; the program goes
// on.
//
// The process has one error handler, which GLFW replaces while it creates a
// window or a context (and which releases of GLFW 3.3 before 3.3.8 leave
// unset afterwards, so that Xlib's default would be back): the window
// installs the recording handler once it is open and again before it reads
// events. The clipboard's own connections, which other threads read,
// record their errors themselves, whatever handler the process has.
#include <cstddef>
#include <functional>

struct _XDisplay;

namespace desktop {

// Makes the recording handler the process's X error handler.
void record_x_errors();

// Every error of this connection is recorded, whatever handler the process
// has; none reaches that handler. `on_error` (optional) hears the resource
// each error names and the serial number of the request that failed; it is
// called while the connection is locked, so it must not use the
// connection. Forget the connection before closing it.
void record_x_errors_of(_XDisplay* display,
                        std::function<void(unsigned long resource, unsigned long serial)> on_error = {});
void forget_x_errors_of(_XDisplay* display);

// The X errors recorded so far, by either way.
size_t x_errors_recorded();

}  // namespace desktop
