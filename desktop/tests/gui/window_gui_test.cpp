// The program's window under Xvfb: started as a user starts it, driven with
// xdotool, looked at with ImageMagick screenshots written into the build
// tree (gui-output/). Each test runs itself under a private Xvfb when there is
// no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/window_driver.h"

// Last: its macros (Bool, Complex, None, ...) would rename the project's
// own words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace window_gui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kTitle = gui_test::kProgramTitle;
const char* const kQuestion = "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";

using gui_test::close_window;
using gui_test::find_program_window;
using gui_test::output_dir;
using gui_test::Program;

// Runs the current test again under a private display when there is none,
// and ends it here unless it has a display.
#define RUN_WITH_A_DISPLAY()                     \
  do {                                           \
    if (!gui_test::with_a_display()) return;     \
  } while (0)

// The output of a shell command, without the blanks and line breaks at its end.
std::string run(const std::string& cmd) {
  std::string out = gui_test::command_output(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A picture of the screen, with colour counts in a region.
struct Shot : gui_test::Picture {
  // Pixels of the figures' marker colour (#18a874, used by no other part
  // of the window) in a region.
  int marker_pixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        if (std::abs(p[0] - 0x18) <= 3 && std::abs(p[1] - 0xa8) <= 3 && std::abs(p[2] - 0x74) <= 3) ++n;
      }
    return n;
  }
  // Pixels within `tolerance` of a colour in a region.
  int pixels_near(int x0, int y0, int x1, int y1, std::array<int, 3> colour, int tolerance) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
            std::abs(p[2] - colour[2]) <= tolerance)
          ++n;
      }
    return n;
  }
};

// The screen's top-left area as the X server holds it (empty when it cannot
// be read): cheap enough to poll, unlike a screenshot file.
Shot grab_screen(int width, int height) {
  Shot shot;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return shot;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
    shot.width = width;
    shot.height = height;
    shot.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);  // a 24-bit true-colour screen
        shot.rgb.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
        shot.rgb.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
        shot.rgb.push_back(static_cast<unsigned char>(p & 0xFF));
      }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return shot;
}

// A screenshot of the window's area, written with ImageMagick once the
// window has taken everything sent to it and drawn what came of it (see
// Pinger::settle) and, when `ready` is given, shows what it waits for (a
// figure a worker draws comes on its own time: looked at again after each
// settling, at most for kHangGuard; the picture of a wait that ran out is
// kept for the failing check).
Shot screenshot(gui_test::Pinger& pinger, const std::string& name, int width, int height,
                const std::function<bool(const Shot&)>& ready = nullptr) {
  const auto deadline = gui_test::wait_end();
  while (pinger.settle() && ready && !ready(grab_screen(width, height))) {
    if (std::chrono::steady_clock::now() >= deadline) {
      gui_test::wait_ran_out();
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  const fs::path path = output_dir() / (name + ".png");
  const std::string cmd = "import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
                          "+0+0 +repage '" + path.string() + "' 2>/dev/null";
  std::system(cmd.c_str());
  return Shot{gui_test::load_picture(path)};
}

// Gives the window the keyboard focus. The keys are sent by a command of
// their own: in one xdotool command line a focus wait that gives up (as it
// may on a loaded machine) would drop every key after it, while the window
// is the only one on the display and gets them anyway.
void focus(const std::string& window) {
  if (std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null").c_str()) != 0)
    std::fprintf(stderr, "note: xdotool could not confirm the focus of window %s\n", window.c_str());
}
void keys(const std::string& window, const std::string& names) {
  focus(window);
  std::system(("xdotool key --delay 40 " + names).c_str());
}
void type(const std::string& window, const std::string& text) {
  focus(window);
  std::system(("xdotool type --delay 40 '" + text + "'").c_str());
}
// Sends keys until the window's picture changes from `before` (three
// tries, each looked at once the window has taken the keys and drawn what
// came of them), for a first key whose only effect is to be seen: on a
// loaded machine the first keys sent just after the window came up have
// been seen to have no effect. A resend is noted in the log.
bool keys_until_changed(gui_test::Pinger& pinger, const std::string& window, const std::string& names,
                        const Shot& before) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    keys(window, names);
    pinger.settle();
    const Shot now = grab_screen(before.width, before.height);
    if (!now.rgb.empty() && now.rgb != before.rgb) return true;
    std::fprintf(stderr, "note: the keys %s changed nothing\n", names.c_str());
  }
  return false;
}
void click(int x, int y) {
  std::system(("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
}

// The central panel of the window at its start size.
constexpr int kCentralLeft = 340, kCentralTop = 60;

// Every figure writes the summary line on its top in the marker colour, so
// a few dozen of its pixels show a figure: the plain bars the program draws
// when its 250 ms figure clock runs out (on a busy machine) as well as the
// sweeps with their marked points. No other part of the window has that
// colour.
bool shows_figures(const Shot& shot) { return shot.marker_pixels(kCentralLeft, kCentralTop, 1320, 860) > 10; }

// Whether the page comes to show the answer's figures (their marker colour),
// looking further down the central panel when they are below its fold;
// looked at again until they show (at most for kHangGuard), as the page may
// still be opening or computing, or its figures drawing.
bool figures_shown(gui_test::Pinger& pinger, const std::string& name) {
  const auto deadline = gui_test::wait_end();
  do {
    if (shows_figures(screenshot(pinger, name, 1320, 860))) return true;
    std::system("xdotool mousemove --sync 800 500 click --repeat 12 --delay 20 5");
    if (shows_figures(screenshot(pinger, name + "-scrolled", 1320, 860))) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  gui_test::wait_ran_out();
  return false;
}

// The "About" button at the right end of the top bar of a window this wide.
void click_about(int window_width) { click(window_width - 46, 22); }

// ------------------------------------------------------------------ tests

TEST(WindowGui, OpensAtItsSizeWithItsNamesAndClosesWithExitCodeZero) {
  RUN_WITH_A_DISPLAY();
  Program program({});
  ASSERT_TRUE(program.started());
  const std::string w = find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  EXPECT_EQ(run("xdotool getwindowname " + w), kTitle);
  EXPECT_NE(run("xdotool getwindowgeometry " + w).find("Geometry: 1320x860"), std::string::npos);
  EXPECT_NE(run("xprop -id " + w + " WM_CLASS").find("\"zentho-signal-processing\", \"zentho-signal-processing\""),
            std::string::npos);
  EXPECT_NE(run("xprop -id " + w + " WM_NORMAL_HINTS").find("minimum size: 760 by 520"), std::string::npos);
  EXPECT_NE(run("xprop -len 8 -id " + w + " _NET_WM_ICON").find("Icon (256 x 256)"), std::string::npos);
  const Shot home = screenshot(pinger, "window-home-start", 1320, 860);
  EXPECT_EQ(home.marker_pixels(kCentralLeft, kCentralTop, 1320, 860), 0);
  // The toolkit's own style is dark. The wordmark's letters come from the
  // font atlas: accent strokes with the panel showing between them, not
  // solid blocks (96 x 30 pixels around the word).
  const int accent = home.pixels_near(10, 10, 106, 40, {0xff, 0x5c, 0x93}, 12);
  const int panel = home.pixels_near(10, 10, 106, 40, {0x17, 0x16, 0x1d}, 0);
  EXPECT_GT(accent, 150);
  EXPECT_LT(accent, 900);
  EXPECT_GT(panel, 1200);

  close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
  EXPECT_EQ(program.stderr_text(), "");
}

TEST(WindowGui, WithoutADisplayItSaysSoAndExitsWithOne) {
  Program program({"--open", "signal_processing/alias_frequency"}, true);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait_for_exit(), 1);
  const std::string err = program.stderr_text();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.rfind("ZENTHO could not open its window: ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_GT(err.size(), std::string("ZENTHO could not open its window: \n").size());
}

TEST(WindowGui, OpenComputesTheWorkedExample) {
  RUN_WITH_A_DISPLAY();
  Program program({"--open", "signal_processing/alias_frequency"});
  const std::string w = find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  // The answer's figures are drawn in the page.
  EXPECT_TRUE(figures_shown(pinger, "window-open-alias-frequency"));
  close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST(WindowGui, AskOpensTheCapabilityWithTheValuesRead) {
  RUN_WITH_A_DISPLAY();
  Program program({"--ask", kQuestion, "--open", "signal_processing"});
  const std::string w = find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  EXPECT_TRUE(figures_shown(pinger, "window-ask-alias-frequency"));
  close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST(WindowGui, SearchKeysOpenTheHighlightedCapability) {
  RUN_WITH_A_DISPLAY();
  Program program({"--theme", "light"});
  const std::string w = find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  // Keys go in once the first page is drawn and still (a slow build, such
  // as the sanitizers', may map its window well before that).
  screenshot(pinger, "window-search-start", 1320, 860);
  // The search field takes the focus (its caret shows).
  ASSERT_TRUE(keys_until_changed(pinger, w, "ctrl+k", grab_screen(1320, 860)));
  type(w, "alias freq");
  keys(w, "Down Up");
  const Shot results = screenshot(pinger, "window-search-typed", 1320, 860);
  EXPECT_EQ(results.marker_pixels(kCentralLeft, kCentralTop, 1320, 860), 0);
  keys(w, "Return");
  EXPECT_TRUE(figures_shown(pinger, "window-search-opened"));
  close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST(WindowGui, TheThemeSwitchRecoloursTheWindow) {
  RUN_WITH_A_DISPLAY();
  Program program({"--theme", "dark", "--open", "signal_processing/alias_frequency"});
  const std::string w = find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  const std::array<int, 3> dark_panel = {0x17, 0x16, 0x1d}, light_panel = {0xee, 0xec, 0xf3};
  const auto panel_is = [](std::array<int, 3> colour) {
    return [colour](const Shot& shot) { return shot.at(6, 840) == colour; };
  };
  EXPECT_EQ(screenshot(pinger, "window-theme-dark", 1320, 860, panel_is(dark_panel)).at(6, 840), dark_panel);
  // The switch stands left of "About" at the right end of the top bar.
  click(1200, 22);
  EXPECT_EQ(screenshot(pinger, "window-theme-switched", 1320, 860, panel_is(light_panel)).at(6, 840), light_panel);
  EXPECT_TRUE(figures_shown(pinger, "window-theme-switched-figures"));
  click(1200, 22);
  EXPECT_EQ(screenshot(pinger, "window-theme-switched-back", 1320, 860, panel_is(dark_panel)).at(6, 840), dark_panel);
  close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

// Home, search results, the topic tree and the About window in both themes
// at the start size and the smallest size; the window is resized in place.
TEST(WindowGui, ScreenshotsOfBothThemesAndSizes) {
  RUN_WITH_A_DISPLAY();
  const auto resize = [](const std::string& w, int width, int height) {
    std::system(("xdotool windowsize --sync " + w + " " + std::to_string(width) + " " + std::to_string(height)).c_str());
  };
  for (const char* theme : {"dark", "light"}) {
    const std::string big = std::string(theme) + "-1320x860", small = std::string(theme) + "-760x520";
    {
      Program program({"--theme", theme});
      const std::string w = find_program_window();
      ASSERT_FALSE(w.empty()) << program.stderr_text();
      gui_test::Pinger pinger(std::stoul(w));
      screenshot(pinger, "window-home-" + big, 1320, 860);
      resize(w, 760, 520);
      screenshot(pinger, "window-home-" + small, 760, 520);
      keys(w, "ctrl+k");
      type(w, "frequency");
      keys(w, "Down Down");
      screenshot(pinger, "window-search-" + small, 760, 520);
      resize(w, 1320, 860);
      screenshot(pinger, "window-search-" + big, 1320, 860);
      keys(w, "Escape");
      click_about(1320);
      screenshot(pinger, "window-about-" + big, 1320, 860);
      // The About window stays centred in the smaller window.
      resize(w, 760, 520);
      screenshot(pinger, "window-about-" + small, 760, 520);
      close_window(w);
      EXPECT_EQ(program.wait_for_exit(), 0) << theme;
    }
    {
      Program program({"--theme", theme, "--open", "signal_processing/alias_frequency"});
      const std::string w = find_program_window();
      ASSERT_FALSE(w.empty()) << program.stderr_text();
      gui_test::Pinger pinger(std::stoul(w));
      screenshot(pinger, "window-tree-" + big, 1320, 860);
      resize(w, 760, 520);
      screenshot(pinger, "window-tree-" + small, 760, 520);
      close_window(w);
      EXPECT_EQ(program.wait_for_exit(), 0) << theme;
    }
  }
}

}  // namespace
}  // namespace window_gui_test

#undef RUN_WITH_A_DISPLAY
