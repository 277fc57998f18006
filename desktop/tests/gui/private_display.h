#pragma once
// The window tests need an X display. Without one, a test runs itself again
// in a private Xvfb server that picks a free display number on its own
// (-displayfd), so window tests started in parallel never race for one
// display as `xvfb-run -a` can.
#include <string>

namespace gui_test {

// True when DISPLAY names a display.
bool has_display();

// How a test without a display goes on.
enum class Rerun {
  kHere,     // there is a display: the caller runs the test itself
  kDone,     // the test ran again under a private server (its result is recorded)
  kSkipped,  // Xvfb (or another tool named in `also_needed`) is not installed
};

// Without a display whose screen holds the program's window (1320x860: none
// named, one that cannot be opened, or a smaller screen), runs this program
// again with `--gtest_filter=<filter>` under a private Xvfb of 1400x900x24
// and records a failure when that run fails or the server does not start.
// Inside such a run a missing display is itself a failure. `also_needed` lists further programs the test needs
// (e.g. "xdotool"); their absence skips the test like Xvfb's.
Rerun rerun_with_private_display(const std::string& filter, const std::string& also_needed = "");

}  // namespace gui_test
