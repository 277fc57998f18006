// Input that arrives all at once, in the real window under Xvfb: keys, a
// click on another field and more keys; bursts of BackSpace, of caret keys
// and of a key's repeats; typing and then a click on Compute. The test
// draws no frames while xdotool sends the input, so that every event has
// arrived before the window takes the next frame, as on a loaded machine or
// after a slow frame; then it draws frames until the window has fed them
// all. Every character must land where it was typed. The program itself is
// stopped (SIGSTOP) while the input is sent and continued after it.
// Screenshots go into the build tree (gui-output/order_*.png), light and
// dark, at the start size and the smallest. Runs itself under Xvfb when
// there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/app/app_state.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"

// Last: its macros (Bool, Complex, None, ...) would rename the project's
// own words in the headers above.
#include <X11/Xlib.h>

// GLFW's X11 connection (from its native interface, whose header wants
// the XRandR headers too).
extern "C" Display* glfwGetX11Display(void);

namespace input_order_gui_test {
namespace {

using namespace std::chrono_literals;

// These tests send X input and read the clipboard.
bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

constexpr std::string_view kFLabel = "f frequency of the sampled sinusoid";
constexpr std::string_view kFsLabel = "fs sampling rate";

struct Look {
  const char* theme;
  int width, height;
  std::string name(const std::string& what) const {
    return "order_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
// Both themes at both sizes, and the two that cover both themes and sizes.
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 760, 520}, {"dark", 1320, 860}, {"light", 760, 520}};
constexpr Look kTwoLooks[] = {{"light", 1320, 860}, {"dark", 760, 520}};

class InputOrder : public gui_test::WindowDriver {
 protected:
  // The alias page with the texts of f and fs, scrolled so that both show.
  void open(const Look& look, const std::string& f, const std::string& fs) {
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    input("f").value_text = f;
    input("fs").value_text = fs;
    ASSERT_TRUE(scroll_to(kFsLabel).has_value());
  }
  // A point in the field below an input's label (its symbol and meaning),
  // right of a short text.
  std::optional<ImVec2> field_point(std::string_view label) {
    const auto box = screen().bounds_of(label);
    if (!box) return std::nullopt;
    return ImVec2(box->min.x + 40.0f, box->max.y + 16.0f);
  }
  // The field below the label is edited with the caret at its text's end.
  void edit_at_end(std::string_view label) {
    const auto at = field_point(label);
    ASSERT_TRUE(at.has_value()) << "not on screen: " << label;
    click(*at);
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; })) << "the field took the focus";
    xdo("key End");
    ASSERT_NO_FATAL_FAILURE(drain());
  }
  // xdotool's input, each command sent while the window draws no frame:
  // every event of it has arrived before the next frame. Then frames until
  // the window has fed them all.
  void all_at_once(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) xdo(c);
    // xdotool has ended, and with it its connection (which waits for the
    // server); a round trip of the window's own connection then finds every
    // event the server made of it in the window's queue.
    XSync(glfwGetX11Display(), False);
    ASSERT_NO_FATAL_FAILURE(drain());
  }
  void drain() {
    ASSERT_TRUE(frames_until([&] { return !shell_->input_pending(); })) << "the input was fed";
  }
  // The pointer off the buttons (no hover text in the picture), then the
  // window's picture.
  void look_at(const std::string& name) {
    point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
    screenshot(name);
  }
  std::string click_at(ImVec2 at) {
    return "mousemove --window " + window_id_ + " " + std::to_string(static_cast<int>(at.x)) + " " +
           std::to_string(static_cast<int>(at.y)) + " click 1";
  }
  // Holds a key down until the window has had `repeats` of the platform's
  // repeats of it (frames are not drawn meanwhile: the presses wait in the
  // window's queue), then lets it go. Gives how many presses and repeats of
  // the key reached the window.
  int hold_key(const std::string& name, int key, int repeats) {
    const gui_test::KeyPressCount count(glfwGetCurrentContext(), key);
    xdo("keydown " + name);
    for (const auto end = gui_test::wait_end();
         count.presses() < 1 + repeats && std::chrono::steady_clock::now() < end;)
      glfwWaitEventsTimeout(0.05);
    if (count.presses() < 1 + repeats) gui_test::wait_ran_out();
    xdo("keyup " + name);
    XSync(glfwGetX11Display(), False);
    glfwPollEvents();
    return count.presses();
  }
};

// The alias page with f = 5 and fs = 8, f edited: ", 9, 8, 7" typed into
// f, a click on fs and "1" typed, all before one frame. f becomes
// "5, 9, 8, 7" and fs "81": the click takes effect after the keys before
// it and before the key after it.
TEST_F(InputOrder, KeysAClickOnAnotherFieldAndMoreKeys) {
  if (!with_a_display()) return;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name("click"));
    ASSERT_NO_FATAL_FAILURE(open(look, "5", "8"));
    const auto fs = field_point(kFsLabel);
    ASSERT_TRUE(fs.has_value());
    ASSERT_NO_FATAL_FAILURE(edit_at_end(kFLabel));
    ASSERT_NO_FATAL_FAILURE(all_at_once({"type --delay 1 ', 9, 8, 7'", click_at(*fs), "type --delay 1 '1'"}));
    EXPECT_EQ(input("f").value_text, "5, 9, 8, 7");
    EXPECT_EQ(input("fs").value_text, "81");
    EXPECT_TRUE(screen().shows("5, 9, 8, 7"));
    EXPECT_TRUE(screen().shows("81"));
    look_at(look.name("click_between_keys"));
    TearDown();
  }
}

// Four BackSpaces before one frame delete four characters; caret keys,
// BackSpace and a letter before one frame each act in their order.
TEST_F(InputOrder, BurstsOfBackSpaceAndCaretKeys) {
  if (!with_a_display()) return;
  for (const Look& look : kTwoLooks) {
    SCOPED_TRACE(look.name("backspace"));
    ASSERT_NO_FATAL_FAILURE(open(look, "7000", "123456789"));
    ASSERT_NO_FATAL_FAILURE(edit_at_end(kFsLabel));
    ASSERT_NO_FATAL_FAILURE(all_at_once({"key --delay 1 BackSpace BackSpace BackSpace BackSpace"}));
    EXPECT_EQ(input("fs").value_text, "12345");
    ASSERT_NO_FATAL_FAILURE(all_at_once({"key --delay 1 Left Left BackSpace", "type --delay 1 x",
                                         "key --delay 1 Right BackSpace End", "type --delay 1 '0'"}));
    EXPECT_EQ(input("fs").value_text, "12x50");
    EXPECT_TRUE(screen().shows("12x50"));
    look_at(look.name("backspace"));
    TearDown();
  }
}

// A key held down: every repeat of the platform's acts, however many came
// before one frame; a letter typed after the repeats lands where they left
// the caret.
TEST_F(InputOrder, EveryRepeatOfAHeldKeyActs) {
  if (!with_a_display()) return;
  // Longer than a held key can take away before the test lets it go, even
  // on a loaded machine.
  std::string digits;
  while (digits.size() < 1000) digits += "1234567890";
  for (const Look& look : kTwoLooks) {
    SCOPED_TRACE(look.name("repeat"));
    ASSERT_NO_FATAL_FAILURE(open(look, "7000", digits));
    ASSERT_NO_FATAL_FAILURE(edit_at_end(kFsLabel));

    const int deleted = hold_key("BackSpace", GLFW_KEY_BACKSPACE, 4);
    ASSERT_GE(deleted, 5);
    ASSERT_LT(deleted, static_cast<int>(digits.size())) << "the key was let go before the text ran out";
    ASSERT_NO_FATAL_FAILURE(drain());
    std::string want = digits.substr(0, digits.size() - static_cast<size_t>(deleted));
    EXPECT_EQ(input("fs").value_text, want) << deleted << " presses and repeats of BackSpace";

    const int moved = hold_key("Left", GLFW_KEY_LEFT, 4);
    ASSERT_GE(moved, 5);
    ASSERT_LE(moved, static_cast<int>(want.size())) << "the key was let go before the caret reached the start";
    ASSERT_NO_FATAL_FAILURE(all_at_once({"type --delay 1 x"}));
    want.insert(want.size() - static_cast<size_t>(moved), "x");
    EXPECT_EQ(input("fs").value_text, want) << moved << " presses and repeats of Left";
    look_at(look.name("repeat"));
    TearDown();
  }
}

// Typed into f, a click on fs, typed into fs and Compute clicked, all
// before one frame: the computation takes the inputs as typed.
TEST_F(InputOrder, TypingThenComputeComputesWhatWasTyped) {
  if (!with_a_display()) return;
  for (const Look& look : kTwoLooks) {
    SCOPED_TRACE(look.name("compute"));
    ASSERT_NO_FATAL_FAILURE(open(look, "7", "1000"));
    ASSERT_TRUE(scroll_to("Runs on this computer").has_value());
    const desktop_test::DrawnText shown = screen();
    const size_t bar = shown.text().find("ComputeReset");
    ASSERT_NE(bar, std::string::npos);
    const auto compute = shown.centre_of("Compute", bar);
    const auto fs = field_point(kFsLabel);
    ASSERT_TRUE(compute.has_value() && fs.has_value());
    ASSERT_NO_FATAL_FAILURE(edit_at_end(kFLabel));
    const uint64_t before = app_->generation;
    ASSERT_NO_FATAL_FAILURE(all_at_once(
        {"type --delay 1 '500'", click_at(*fs), "type --delay 1 '0'", click_at(*compute)}));
    ASSERT_TRUE(wait_computed());
    EXPECT_EQ(app_->generation, before + 1);
    EXPECT_EQ(input("f").value_text, "7500");
    EXPECT_EQ(input("fs").value_text, "10000");
    const desktop::ComputeResult& result = *page()->result;
    ASSERT_TRUE(result.solved) << result.message;
    ASSERT_FALSE(result.rows.empty());
    // 7.5 kHz sampled at 10 kHz shows at 2.5 kHz.
    EXPECT_NEAR(std::stod(result.rows[0].exact_text), 2500.0, 1e-9) << result.rows[0].exact_text;
    ASSERT_TRUE(scroll_to("Answer").has_value());
    look_at(look.name("typed_then_compute"));
    TearDown();
  }
}

// The window's own loop, with eight BackSpaces arrived before its first
// frame: it draws frames until it has fed them all, without waiting for a
// further event (the test sends none; it gives up at the hang guard).
TEST_F(InputOrder, TheLoopFeedsQueuedInputWithoutWaitingForMore) {
  if (!with_a_display()) return;
  const Look look = kTwoLooks[0];
  ASSERT_NO_FATAL_FAILURE(open(look, "7000", "123456789012"));
  ASSERT_NO_FATAL_FAILURE(edit_at_end(kFsLabel));
  xdo("key --delay 1 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  XSync(glfwGetX11Display(), False);
  GLFWwindow* window = glfwGetCurrentContext();
  std::atomic<bool> give_up = false;
  std::mutex mutex;
  std::condition_variable fed;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (fed.wait_until(lock, gui_test::wait_end(), [&] { return done; })) return;
    gui_test::wait_ran_out();
    give_up = true;
    glfwPostEmptyEvent();
  });
  int frames = 0;
  shell_->run(
      [&] {
        desktop::app_update(*app_, shell_->gui());
        ++frames;
        if (give_up || (frames > 1 && !shell_->input_pending())) glfwSetWindowShouldClose(window, GLFW_TRUE);
      },
      [] { return false; });
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  fed.notify_all();
  watchdog.join();
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  EXPECT_FALSE(give_up) << "the loop waited with input queued";
  EXPECT_EQ(input("fs").value_text, "1234");
  look_at(look.name("loop"));
}

// The tests' clipboard owner answering every request half a second late
// with a text, while this object lives.
class LateClipboardOwner {
 public:
  explicit LateClipboardOwner(const std::string& text)
      : owner_("late", with_text(text)) {}
  bool ready() const { return owner_.ready(); }

 private:
  static std::string with_text(const std::string& text) {
    const auto file = gui_test::own_output_file("late_clipboard");
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  gui_test::ClipboardOwnerProcess owner_;
};

// Ctrl+V in f from a clipboard that answers half a second late, then "4"
// typed, a click on fs and "5" typed, all before one frame: the input
// after the Ctrl+V waits for the paste, which goes into f where the Ctrl+V
// was; f becomes "1234" and fs "85".
TEST_F(InputOrder, InputAfterAPasteWaitsForIt) {
  if (!with_a_display()) return;
  for (const Look& look : kTwoLooks) {
    SCOPED_TRACE(look.name("paste"));
    ASSERT_NO_FATAL_FAILURE(open(look, "1", "8"));
    const auto fs = field_point(kFsLabel);
    ASSERT_TRUE(fs.has_value());
    ASSERT_NO_FATAL_FAILURE(edit_at_end(kFLabel));
    LateClipboardOwner owner("23");
    ASSERT_TRUE(owner.ready());
    ASSERT_NO_FATAL_FAILURE(all_at_once({"key ctrl+v", "type --delay 1 '4'", click_at(*fs), "type --delay 1 '5'"}));
    EXPECT_EQ(input("f").value_text, "1234");
    EXPECT_EQ(input("fs").value_text, "85");
    look_at(look.name("after_paste"));
    TearDown();
  }
}

// ------------------------------------------------ the program itself

// Points in the fields of f and fs in the program's window at its start
// size, on the alias page: right of the worked example's values (the
// in-process tests find the fields below the inputs' labels).
const ImVec2 kFField(574.0f, 404.0f), kFsField(1023.0f, 404.0f);

// The text of the program's field at a point of its window: the field
// clicked, its text selected and copied, and the clipboard read once the
// program has taken it for the copy.
std::string field_text(const std::string& window, ImVec2 at) {
  gui_test::ClipboardWatch watch;
  std::system(("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(at.x)) + " " +
               std::to_string(static_cast<int>(at.y)) + " click 1 key --clearmodifiers ctrl+a ctrl+c 2>/dev/null")
                  .c_str());
  if (!watch.wait_taken()) return "not copied";
  return gui_test::command_output("timeout 120 xclip -o -selection clipboard 2>/dev/null");
}

// The steps that reordered the input of the program as a user starts it:
// the alias page (f = 7000 and fs = 10000), f edited, the program stopped,
// ", 9, 8, 7" typed into f, a click on fs and "1" typed, the program
// continued. All of it arrives before one frame, and the program feeds it
// frame by frame without any further event: f is "7000, 9, 8, 7" and fs
// "100001".
TEST(InputOrderProgram, InputSentWhileTheProgramIsStoppedKeepsItsOrder) {
  if (!with_a_display()) return;
  gui_test::Program program({"--theme", "dark", "--open", "signal_processing/alias_frequency"});
  const std::string w = gui_test::find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  std::system(("xdotool windowfocus --sync " + w + " 2>/dev/null").c_str());
  // f edited (its text copied, so the program has taken the keys), the
  // caret at its end.
  ASSERT_EQ(field_text(w, kFField), "7000");
  std::system("xdotool key End 2>/dev/null");

  ASSERT_EQ(kill(program.pid(), SIGSTOP), 0);
  std::system("xdotool type --delay 5 ', 9, 8, 7' 2>/dev/null");
  std::system(("xdotool mousemove --window " + w + " " + std::to_string(static_cast<int>(kFsField.x)) + " " +
               std::to_string(static_cast<int>(kFsField.y)) + " click 1 2>/dev/null")
                  .c_str());
  std::system("xdotool type --delay 5 '1' 2>/dev/null");
  ASSERT_EQ(kill(program.pid(), SIGCONT), 0);

  EXPECT_EQ(field_text(w, kFsField), "100001");
  EXPECT_EQ(field_text(w, kFField), "7000, 9, 8, 7");
  std::system("xdotool mousemove 4 856 2>/dev/null");
  std::system(("import -window " + w + " '" +
               (gui_test::output_dir() / "order_program_stopped_dark_1320x860.png").string() + "' 2>/dev/null")
                  .c_str());
  gui_test::close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
}

}  // namespace
}  // namespace input_order_gui_test
