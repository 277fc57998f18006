#pragma once
// Driving the window from a window test. WindowDriver opens the window
// shell and the application in this process and draws the frames itself,
// sends real X input with xdotool and writes screenshots into the build
// tree (gui-output/). Program starts the program itself, as a user starts
// it, for the tests that look at it from outside.
#include <gtest/gtest.h>

// Only GLFW's own declarations: the OpenGL headers are left to the files
// that need their extension prototypes.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#undef GLFW_INCLUDE_NONE
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/window_shell.h"
#include "gui/private_display.h"
#include "support/drawn_text.h"

namespace gui_test {

// The title of the program's window.
inline constexpr char kProgramTitle[] = "ZENTHO Signal Processing";

// The longest a window test waits for something to happen: a guard against
// a hang only, far beyond what any step takes on a machine loaded by other
// work. The tests wait for what they look for (an answer, a text shown, a
// copy taken), never for a fixed time, and none depends on speed.
inline constexpr std::chrono::milliseconds kHangGuard{120'000};

// A failed window test stops waiting: once one of its waits has run out at
// the hang guard (what it waited for never came), or the test has failed
// fatally, what the test does next depends on what did not come, so every
// later wait of the same test looks once and gives up. A failing test so
// ends within about one hang guard, however many steps are left.
bool waits_given_up();
// Notes that a wait of the current test ran out at the hang guard (a wait
// of at most `most` counts when `most` is the hang guard or longer).
void wait_ran_out(std::chrono::milliseconds most = kHangGuard);
// The end of a wait of at most `most` from now: now itself (one look) once
// the test's waits are given up.
std::chrono::steady_clock::time_point wait_end(std::chrono::milliseconds most = kHangGuard);

// Where the window tests write their screenshots and files: gui-output/ in
// the build tree.
inline std::filesystem::path output_dir() {
  auto dir = std::filesystem::path(QV_FIXTURE_DIR).parent_path() / "gui-output";
  std::filesystem::create_directories(dir);
  return dir;
}

// A file of gui-output/ for the current test alone, <what>-<suite>.<test>.txt:
// tests run side by side (ctest -j) must not write and read one file.
inline std::filesystem::path own_output_file(const std::string& what) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return output_dir() /
         (what + "-" + std::string(info->test_suite_name()) + "." + std::string(info->name()) + ".txt");
}

// The standard output of a shell command.
inline std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  while (size_t got = std::fread(buf, 1, sizeof buf, p)) out.append(buf, got);
  pclose(p);
  return out;
}

// Runs the current test again under a private display when there is none;
// true when the caller has a display and goes on itself. `also_needed` as
// for rerun_with_private_display.
inline bool with_a_display(const std::string& also_needed = "") {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  return rerun_with_private_display(filter, also_needed) == Rerun::kHere;
}

// Keeps the GL driver that the window loaded (Mesa's DRI driver, which
// the window's end unloads) in the process until the process ends, for
// the leak check at its end.
void keep_gl_driver_loaded();

// A picture read back: 8-bit RGB, rows from the top.
struct Picture {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;

  // The colour of a pixel ({-1, -1, -1} outside the picture).
  std::array<int, 3> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// A PNG file read back (empty when it cannot be read).
Picture load_picture(const std::filesystem::path& path);

// The program, started with arguments (without DISPLAY and WAYLAND_DISPLAY
// when `without_display`); its standard error goes to a file of the build
// tree named after the test. Stopped if still running at the end.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args, bool without_display = false);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running();
  // The exit code once the program has ended (within a minute), else none.
  std::optional<int> wait_for_exit();
  std::string stderr_text() const;

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
  std::filesystem::path err_path_;
};

// The program's window, once it is mapped (within a minute); empty when
// it does not show.
std::string find_program_window();

// Asks the window to close, as a window manager's close button does.
void close_window(const std::string& id);

// How a window answered while it was watched.
struct Answering {
  double longest_wait = 0.0;  // seconds from a ping to its answer (or to the end, unanswered)
  int pings = 0;
  int unanswered = 0;
  // Pings sent while a window made at the top level after the watch began
  // was there (a clipboard read makes one for its length, on a connection
  // of its own), and answered before that window went: the window answered
  // while the read went on.
  int answered_while_reading = 0;
  long max_rss_kb = 0;  // the program's resident memory, at its most
};

// The resident memory of a process, in KiB (0 when it cannot be read).
long rss_kb(pid_t pid);

// Pings a window as a window manager does (_NET_WM_PING, which GLFW answers
// from its event loop), from a connection of its own, and reads the
// program's memory meanwhile. The same connection sees the windows made and
// destroyed at the top level, in the order the X server made them and the
// answers, so that what the window did while another window existed is
// known without looking at a clock.
class Pinger {
 public:
  explicit Pinger(unsigned long window);
  ~Pinger();
  Pinger(const Pinger&) = delete;
  Pinger& operator=(const Pinger&) = delete;

  // One ping, and its answer waited for (at most `most`): the window has
  // gone through its event loop, and taken every event sent to it before,
  // since. False when no answer came.
  bool round_trip(std::chrono::milliseconds most = kHangGuard);
  // Round trips until the window's picture stays the same over two in a
  // row (at most `most`): it has taken the input sent to it before and
  // drawn what came of it. The window draws a frame on every event it
  // takes, a ping included.
  bool settle(std::chrono::milliseconds most = kHangGuard);
  // Does `act` (a key sent, say), then pings every 100 ms until `done`
  // holds (looked at after every ping) or `most` has passed, then for
  // `after` more; then waits for the answers still due (at most
  // kHangGuard).
  Answering watch(pid_t pid, const std::function<void()>& act, const std::function<bool()>& done,
                  std::chrono::milliseconds most, std::chrono::milliseconds after);

 private:
  long send_ping();
  // Takes the events that have come: windows made and destroyed, and the
  // answers to pings (their serials given to `answered`).
  void take_events(const std::function<void(long)>& answered);
  std::vector<unsigned char> picture();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long protocols_ = 0, ping_ = 0;
  long serial_ = 0;
  std::set<unsigned long> made_;  // top-level windows made and not yet destroyed
};

// The top-level windows made from some point on and still there, seen from
// a connection of its own: a clipboard read of the window makes one for
// the read's length.
class MadeWindows {
 public:
  MadeWindows();  // from now on
  ~MadeWindows();
  MadeWindows(const MadeWindows&) = delete;
  MadeWindows& operator=(const MadeWindows&) = delete;
  // How many of them are there now (after a round trip: everything the
  // server did before it is seen).
  int there();

 private:
  void* display_ = nullptr;
  std::set<unsigned long> made_;
};

// Watches for a new owner of the X clipboard, from a connection of its own
// (the XFixes extension tells of every owner set, even the same one again):
// a program's copy is taken once the program has made itself the owner, and
// only then does the clipboard hold it.
class ClipboardWatch {
 public:
  ClipboardWatch();  // from now on
  ~ClipboardWatch();
  ClipboardWatch(const ClipboardWatch&) = delete;
  ClipboardWatch& operator=(const ClipboardWatch&) = delete;
  // Whether an owner has taken the clipboard since the watch began.
  bool taken();
  // Waits until one has (at most `most`); gives whether one has.
  bool wait_taken(std::chrono::milliseconds most = kHangGuard);
  // The time the first owner since the watch began gave for taking it (the
  // server's, X's 32-bit milliseconds); 0 before one has.
  unsigned long taken_at() const { return taken_at_; }

 private:
  void* display_ = nullptr;
  int event_base_ = 0;
  bool taken_ = false;
  unsigned long taken_at_ = 0;
};

// A region of the screen as the X server holds it (a 24-bit true-colour
// screen), with colour counts.
struct Region {
  int width = 0, height = 0;
  std::vector<unsigned long> pixels;  // 0xRRGGBB, rows from the top
  static Region grab(int x0, int y0, int width, int height);
  // Pixels within `tolerance` of a colour.
  int near(std::array<int, 3> colour, int tolerance) const;
};

// Counts the presses and repeats of one key that reach the window while it
// lives, handing every key event on to the window's own handler.
class KeyPressCount {
 public:
  KeyPressCount(GLFWwindow* window, int key) : window_(window) {
    key_ = key;
    presses_ = 0;
    handler_ = glfwSetKeyCallback(window, &KeyPressCount::on_key);
  }
  ~KeyPressCount() { glfwSetKeyCallback(window_, handler_); }
  KeyPressCount(const KeyPressCount&) = delete;
  KeyPressCount& operator=(const KeyPressCount&) = delete;
  int presses() const { return presses_; }

 private:
  static void on_key(GLFWwindow* window, int k, int scancode, int action, int mods) {
    if (k == key_ && action != GLFW_RELEASE) ++presses_;
    if (handler_ != nullptr) handler_(window, k, scancode, action, mods);
  }
  static inline GLFWkeyfun handler_ = nullptr;
  static inline int key_ = 0;
  static inline int presses_ = 0;
  GLFWwindow* window_;
};

// The application in a real window of this process, with frames drawn by
// the test.
class WindowDriver : public ::testing::Test {
 protected:
  // Opens the window and the application, then moves the window to the
  // top left corner and gives it the keyboard.
  void open_app(desktop::StartOptions options) {
    std::string error;
    shell_ = desktop::WindowShell::open(desktop::program_window_options(), error);
    if (after_shell_opened_) after_shell_opened_();
    ASSERT_NE(shell_, nullptr) << error;
    keep_gl_driver_loaded();
    app_ = desktop::create_app(shell_->gui(), std::move(options));
    ASSERT_NE(app_, nullptr);
    frames(3);
    // The window as X knows it, for xdotool and import.
    std::istringstream ids(
        command_output("xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null"));
    ids >> window_id_;
    ASSERT_FALSE(window_id_.empty()) << "the window was not found";
    xdo("windowmove " + window_id_ + " 0 0");
    xdo("windowfocus --sync " + window_id_);
    frames(3);
  }
  // The application opened in a theme ("light" or "dark") at a window
  // size, on the page of a capability of the model with its worked example
  // computed, or on the home view when `key` is empty.
  void open_at(const char* theme, int width, int height, const std::string& key = "") {
    desktop::StartOptions options;
    if (!key.empty()) options.open = "signal_processing/" + key;
    options.theme = theme;
    ASSERT_NO_FATAL_FAILURE(open_app(options));
    if (width != 1320 || height != 860) resize(width, height);
    if (!key.empty()) {
      ASSERT_TRUE(wait_computed());
    }
  }
  void TearDown() override {
    if (app_) desktop::shut_down_app(*app_);
    app_.reset();
    shell_.reset();
  }

  // One frame: the events that have arrived, then the application's update.
  void frame() {
    glfwPollEvents();
    shell_->frame([&] { desktop::app_update(*app_, shell_->gui()); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames until the condition holds, 20 ms apart: at most `limit` frames
  // when one is given, and at most the hang guard (a wait without a limit
  // that runs out gives up the test's waits, see waits_given_up).
  bool frames_until(const std::function<bool()>& done, int limit = 0) {
    const auto end = wait_end();
    for (int i = 0; limit == 0 || i < limit; ++i) {
      frame();
      if (done()) {
        frames(3);  // hover and layout settle
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (limit == 0) wait_ran_out();
    return false;
  }
  desktop::CapabilityPage* page() { return app_->page(); }
  // The open page's form input of a symbol.
  desktop::FormInput& input(std::string_view symbol) {
    for (desktop::FormInput& in : page()->form.inputs)
      if (in.symbol == symbol) return in;
    ADD_FAILURE() << "no input " << symbol;
    return page()->form.inputs[0];
  }
  bool computed() { return page() != nullptr && !page()->busy && page()->result.has_value(); }
  bool wait_computed() { return frames_until([&] { return computed(); }); }
  desktop_test::DrawnText screen() { return desktop_test::DrawnText::of(ImGui::GetDrawData()); }

  // An xdotool command, then a round trip of the window's connection.
  // xdotool has ended, and with it its connection (which waits for the
  // server); the round trip then finds every event the server made of its
  // input in the window's queue, so that the next frame takes them however
  // slowly the server runs.
  void xdo(const std::string& args) {
    const std::string cmd = "xdotool " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    x_round_trip();
  }
  void x_round_trip();
  // Moves the pointer onto a point of the window; frames are drawn until
  // the window has seen it.
  void point_at(ImVec2 at) {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    xdo("mousemove --window " + window_id_ + " " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_TRUE(frames_until([&] {
      const ImVec2 m = ImGui::GetIO().MousePos;
      return std::abs(m.x - x) < 1.5f && std::abs(m.y - y) < 1.5f;
    }));
  }
  // Moves onto a point of the window and clicks it. X delivers the events
  // a little later: frames are drawn until each step has arrived, so that
  // hover, press and release are each seen in a frame of their own.
  void click(ImVec2 at) {
    point_at(at);
    xdo("mousedown 1");
    EXPECT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
    xdo("mouseup 1");
    EXPECT_TRUE(frames_until([] { return !ImGui::GetIO().MouseDown[0]; }));
  }
  void click_text(std::string_view text) {
    const auto at = screen().centre_of(text);
    ASSERT_TRUE(at.has_value()) << "not on screen: " << text;
    click(*at);
  }
  // What the clipboard holds, read with xclip (through a file of the test's
  // own) while frames keep the window answering the request.
  std::string clipboard();
  // The text (every byte of it) on the X clipboard, owned by xclip (which
  // serves it until another program takes the clipboard).
  void put_on_clipboard(const std::string& text);
  // Where the text is drawn, the page scrolled down with the wheel (over
  // its scroll bar) until the text shows with room below it.
  std::optional<desktop_test::DrawnText::Box> scroll_to(std::string_view text) {
    auto box = screen().bounds_of(text);
    for (int notch = 0; notch < 40 && (!box || box->max.y + 40.0f > ImGui::GetIO().DisplaySize.y); ++notch) {
      point_at(ImVec2(ImGui::GetIO().DisplaySize.x - 26.0f, ImGui::GetIO().DisplaySize.y * 0.6f));
      xdo("click 5");
      frames(2);
      box = screen().bounds_of(text);
    }
    return box;
  }
  // The text field below the label of an input (its symbol and meaning)
  // takes the focus, with its text selected.
  void focus_field_below(std::string_view label) {
    const auto box = scroll_to(label);
    ASSERT_TRUE(box.has_value()) << "not on screen: " << label;
    click(ImVec2(box->min.x + 40.0f, box->max.y + 16.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; })) << "the field took the focus";
    xdo("key --clearmodifiers ctrl+a");
    frames(2);
  }
  // Three frames, then the window's picture in gui-output/<name>.png.
  std::filesystem::path screenshot(const std::string& name) {
    frames(3);
    return save_window_picture(name);
  }
  // The window's picture as it is, in gui-output/<name>.png.
  std::filesystem::path save_window_picture(const std::string& name) {
    const auto path = output_dir() / (name + ".png");
    const std::string cmd = "import -window " + window_id_ + " '" + path.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }
  void resize(int w, int h) {
    xdo("windowsize --sync " + window_id_ + " " + std::to_string(w) + " " + std::to_string(h));
    frames(4);
  }

  std::unique_ptr<desktop::WindowShell> shell_;
  std::unique_ptr<desktop::DesktopApp> app_;
  std::string window_id_;
  // Called as soon as the window shell has been opened, before the test
  // uses the X server again (optional).
  std::function<void()> after_shell_opened_;
};

}  // namespace gui_test
