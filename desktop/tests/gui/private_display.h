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

// Keeps a connection to the display that DISPLAY names open for the rest
// of this program (one per display name): an X server started without
// -noreset resets whenever its last client leaves, refusing connections
// meanwhile, and would do so between a look at the display and the
// window's own connection. The look at the display above keeps its
// connection so. Gives whether the display could be opened.
bool keep_display_open();

// An Xvfb server of the test's own with one screen of `width` x `height`
// (24 bits), for the object's life. With `reset_when_idle` it is started
// as a plain server is (without -noreset): it resets whenever its last
// client leaves.
class PrivateServer {
 public:
  PrivateServer(int width, int height, bool reset_when_idle);
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  // ":<number>", empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace gui_test
