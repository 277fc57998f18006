// The window on screens of its own (Xvfb servers the test starts): on a
// screen smaller than the window's start size the whole window is on the
// screen (the Ask button, the theme switch, About and the page's scroll
// bar), in both themes; and a plain server (one that resets whenever its
// last client leaves) does not reset between the tests' look at the display
// and the window's connection. Screenshots go into the build tree
// (gui-output/screen_*.png). Runs itself under Xvfb when there is no
// display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "desktop/app/app_state.h"
#include "desktop/app/panels.h"
#include "gui/private_display.h"
#include "gui/window_driver.h"

// Last: its macros (Bool, Status, None, ...) would rename words of the
// headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace screen_fit_gui_test {
namespace {

bool with_a_display() { return gui_test::with_a_display("xdotool import"); }

// DISPLAY names another display while the object lives.
class DisplayName {
 public:
  explicit DisplayName(const std::string& name) {
    if (const char* d = std::getenv("DISPLAY")) before_ = d;
    setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayName() {
    if (before_)
      setenv("DISPLAY", before_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  DisplayName(const DisplayName&) = delete;
  DisplayName& operator=(const DisplayName&) = delete;

 private:
  std::optional<std::string> before_;
};

class ScreenFit : public gui_test::WindowDriver {};

// Screens of 800x600 and 1280x800 (a plain server each, its connection
// kept open by the test): the window opens within the screen, and the Ask
// button, the theme switch, About and the page's scroll bar lie on it.
TEST_F(ScreenFit, TheWholeWindowIsOnASmallScreen) {
  if (!with_a_display()) return;
  struct ScreenSize {
    int width, height;
  };
  for (const ScreenSize s : {ScreenSize{800, 600}, ScreenSize{1280, 800}}) {
    for (const char* theme : {"light", "dark"}) {
      const std::string name =
          std::string("screen_") + theme + "_" + std::to_string(s.width) + "x" + std::to_string(s.height);
      SCOPED_TRACE(name);
      gui_test::PrivateServer server(s.width, s.height, /*reset_when_idle=*/true);
      ASSERT_FALSE(server.display().empty()) << "the server did not start";
      const DisplayName display(server.display());
      ASSERT_TRUE(gui_test::keep_display_open());
      desktop::StartOptions options;
      options.open = "signal_processing/alias_frequency";
      options.theme = theme;
      ASSERT_NO_FATAL_FAILURE(open_app(options));
      ASSERT_TRUE(wait_computed());
      frames(3);

      GLFWwindow* window = glfwGetCurrentContext();
      int x = 0, y = 0, width = 0, height = 0;
      glfwGetWindowPos(window, &x, &y);
      glfwGetWindowSize(window, &width, &height);
      EXPECT_GE(x, 0);
      EXPECT_GE(y, 0);
      EXPECT_LE(x + width, s.width);
      EXPECT_LE(y + height, s.height);
      // Not below the least size the window keeps.
      EXPECT_GE(width, 760);
      EXPECT_GE(height, 520);
      const ImVec2 inside = ImGui::GetIO().DisplaySize;
      EXPECT_LE(inside.x, static_cast<float>(s.width));
      EXPECT_LE(inside.y, static_cast<float>(s.height));

      const std::string theme_label(std::string_view(app_->dark ? desktop::kThemeToLight : desktop::kThemeToDark));
      const auto bar = screen().bounds_of("Ask" + theme_label + "About");
      ASSERT_TRUE(bar.has_value()) << screen().text().substr(0, 200);
      EXPECT_GE(bar->min.x, 0.0f);
      EXPECT_LE(bar->max.x, inside.x);
      EXPECT_LE(bar->max.y, inside.y);
      int bars = 0;
      for (ImGuiWindow* w : GImGui->Windows) {
        if (!w->Active || !w->ScrollbarY) continue;
        ++bars;
        const ImRect r = ImGui::GetWindowScrollbarRect(w, ImGuiAxis_Y);
        EXPECT_LE(r.Max.x, inside.x) << w->Name;
        EXPECT_LE(r.Max.y, inside.y) << w->Name;
        EXPECT_GE(r.Min.y, 0.0f) << w->Name;
      }
      EXPECT_GE(bars, 1) << "the page has a scroll bar";
      point_at(ImVec2(4.0f, inside.y - 4.0f));
      screenshot(name);
      TearDown();
      // A screen that failed stops the test: the next would wait for what
      // did not come on this one.
      ASSERT_FALSE(HasFailure()) << "the screens after " << name << " are not tried";
    }
  }
}

// A plain server: a connection of the test marks the root window, the
// tests' look at the display is made, then the test's connection goes. The
// look keeps a connection of its own, so the server does not reset (which
// would wipe the mark, and refuse the window's connection meanwhile); the
// window opens on it.
TEST_F(ScreenFit, APlainServerDoesNotResetUnderTheWindow) {
  if (!with_a_display()) return;
  gui_test::PrivateServer server(1400, 900, /*reset_when_idle=*/true);
  ASSERT_FALSE(server.display().empty()) << "the server did not start";
  const DisplayName display(server.display());
  Display* marker = XOpenDisplay(nullptr);
  ASSERT_NE(marker, nullptr);
  const Atom mark = XInternAtom(marker, "ZENTHO_TEST_MARK", False);
  const unsigned char kept[] = "kept";
  XChangeProperty(marker, DefaultRootWindow(marker), mark, XA_STRING, 8, PropModeReplace, kept, 4);
  XSync(marker, False);

  ASSERT_TRUE(gui_test::has_display());
  ASSERT_EQ(gui_test::rerun_with_private_display("unused"), gui_test::Rerun::kHere);
  XCloseDisplay(marker);

  // A server that reset refuses connections for a moment: the test waits
  // for one (at most its hang guard).
  Display* d = nullptr;
  for (const auto end = gui_test::wait_end(); d == nullptr && std::chrono::steady_clock::now() < end;) {
    d = XOpenDisplay(nullptr);
    if (d == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(d, nullptr);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  const Atom again = XInternAtom(d, "ZENTHO_TEST_MARK", False);
  XGetWindowProperty(d, DefaultRootWindow(d), again, 0, 16, False, XA_STRING, &type, &format, &items, &after, &value);
  EXPECT_EQ(items, 4u) << "the server reset: the root window lost its mark";
  if (value != nullptr) XFree(value);
  XCloseDisplay(d);

  desktop::StartOptions options;
  options.open = "signal_processing/alias_frequency";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  EXPECT_TRUE(wait_computed());
  TearDown();
}

}  // namespace
}  // namespace screen_fit_gui_test
