// A key held down in the real window under Xvfb while the window goes on
// drawing frames: it acts once when it goes down and once at each repeat
// the X server makes of it, and never in between, however long it is held
// (the toolkit's own repeat, counted from frame times, stays off). The
// server repeats slowly here, so that a repeat of the toolkit's own would
// fall between two of the server's. Light and dark, at the start size and
// the smallest, with a screenshot of each (gui-output/held_key_*.png). Runs
// itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <string>
#include <string_view>

#include "desktop/app/app_state.h"
#include "gui/window_driver.h"

// Last: its macros (Bool, Status, None, ...) would rename the project's
// own words in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// GLFW's X11 connection (from its native interface, whose header wants
// the XRandR headers too).
extern "C" Display* glfwGetX11Display(void);

namespace held_key_gui_test {
namespace {

struct Look {
  const char* theme;
  int width, height;
  std::string name() const {
    return std::string("held_key_") + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 760, 520}};

// The X server's repeat of a held key for the life of the object: the
// first after `delay_ms`, then one every `interval_ms`; as it was after.
class ServerRepeat {
 public:
  ServerRepeat(Display* d, unsigned delay_ms, unsigned interval_ms) : d_(d) {
    saved_ = XkbGetAutoRepeatRate(d_, XkbUseCoreKbd, &delay_, &interval_);
    set_ = XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, delay_ms, interval_ms);
    XSync(d_, False);
  }
  ~ServerRepeat() {
    if (saved_) XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, delay_, interval_);
    XSync(d_, False);
  }
  ServerRepeat(const ServerRepeat&) = delete;
  ServerRepeat& operator=(const ServerRepeat&) = delete;
  bool set() const { return set_; }

 private:
  Display* d_;
  bool saved_ = false, set_ = false;
  unsigned delay_ = 0, interval_ = 0;
};

class HeldKey : public gui_test::WindowDriver {
 protected:
  // Holds the key down while frames are drawn, until the window has had
  // `repeats` of the server's repeats of it, then lets it go and draws
  // frames until the window has fed every event. Gives how many presses
  // and repeats reached the window.
  int hold_while_drawing(const std::string& name, int key, int repeats) {
    const gui_test::KeyPressCount count(glfwGetCurrentContext(), key);
    xdo("keydown " + name);
    for (const auto end = gui_test::wait_end();
         count.presses() < 1 + repeats && std::chrono::steady_clock::now() < end;)
      frame();
    if (count.presses() < 1 + repeats) gui_test::wait_ran_out();
    xdo("keyup " + name);
    EXPECT_TRUE(frames_until([&] { return !shell_->input_pending(); })) << "the input was fed";
    frames(3);
    return count.presses();
  }
};

TEST_F(HeldKey, ActsAsOftenAsTheServerRepeatsIt) {
  if (!gui_test::with_a_display("xdotool")) return;
  // Longer than a held key can take away before the test lets it go.
  std::string digits;
  while (digits.size() < 2000) digits += "1234567890";
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name());
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    input("fs").value_text = digits;
    ASSERT_TRUE(scroll_to("fs sampling rate").has_value());
    ASSERT_NO_FATAL_FAILURE(focus_field_below("fs sampling rate"));
    xdo("key End");
    frames(3);
    {
      // The first repeat after 600 ms held, then one every 400 ms: a
      // repeat of the toolkit's own (after 275 ms, then every 50 ms) would
      // come between. Set on the window's connection, while it is open.
      ServerRepeat slow(glfwGetX11Display(), 600, 400);
      ASSERT_TRUE(slow.set()) << "the server's repeat rate was set";

      const int presses = hold_while_drawing("BackSpace", GLFW_KEY_BACKSPACE, 3);
      ASSERT_GE(presses, 4) << "the server repeated the key";
      const std::string& fs = input("fs").value_text;
      ASSERT_LT(static_cast<size_t>(presses), digits.size()) << "the key was let go before the text ran out";
      EXPECT_EQ(digits.size() - fs.size(), static_cast<size_t>(presses))
          << "characters deleted for " << presses << " presses and repeats of BackSpace";
      EXPECT_TRUE(fs == digits.substr(0, fs.size()));

      const int moved = hold_while_drawing("Left", GLFW_KEY_LEFT, 3);
      ASSERT_GE(moved, 4);
      xdo("type --delay 1 x");
      EXPECT_TRUE(frames_until([&] { return !shell_->input_pending(); }));
      frames(3);
      std::string want = digits.substr(0, digits.size() - static_cast<size_t>(presses));
      want.insert(want.size() - static_cast<size_t>(moved), "x");
      EXPECT_TRUE(input("fs").value_text == want) << moved << " presses and repeats of Left";
    }
    screenshot(look.name());
    TearDown();
  }
}

}  // namespace
}  // namespace held_key_gui_test
