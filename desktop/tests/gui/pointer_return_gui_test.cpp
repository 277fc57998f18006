// The pointer taken out of the real window and straight back in one move
// (a warped pointer: a tablet, a remote desktop, a program moving it),
// under Xvfb. It comes back where it last moved in the window, which X
// tells as an entry with no move: a click there, and the typing after it,
// go to the field under the pointer, in a form field and in the ask box,
// in both themes at the start size and the smallest, and in the program as
// a user starts it, whose loop waits for the click. Screenshots go into
// the build tree (gui-output/return_*.png). Runs itself under Xvfb when
// there is no display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/app_state.h"
#include "gui/window_driver.h"

namespace pointer_return_gui_test {
namespace {

bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

constexpr std::string_view kFLabel = "f frequency of the sampled sinusoid";
constexpr std::string_view kFsLabel = "fs sampling rate";

struct Look {
  const char* theme;
  int width, height;
  std::string name(const std::string& what) const {
    return "return_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 760, 520}, {"dark", 1320, 860}, {"light", 760, 520}};

class PointerReturn : public gui_test::WindowDriver {
 protected:
  std::string at(ImVec2 p) const {
    return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
  }
  // The pointer out of the window (right of it, on the screen), and frames
  // until the window has seen it leave.
  void pointer_out(const Look& look) {
    xdo("mousemove " + std::to_string(look.width + 30) + " 20");
    ASSERT_TRUE(frames_until([] { return ImGui::GetIO().MousePos.x == -FLT_MAX; })) << "the pointer left";
  }
  // The pointer back onto a point of the window in one move, clicked there
  // and `then` sent after it, all before one frame; then frames until the
  // window has fed it all.
  void back_and_click(ImVec2 p, const std::vector<std::string>& then) {
    xdo("mousemove --window " + window_id_ + " " + at(p) + " click 1");
    for (const std::string& c : then) xdo(c);
    ASSERT_TRUE(frames_until([&] { return !shell_->input_pending(); })) << "the input was fed";
  }
  // The pointer off the buttons, then the window's picture.
  void look_at(const std::string& name) {
    point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
    screenshot(name);
  }
};

// f clicked and "11" typed; the pointer out and straight back onto the
// same point of f, a click, Ctrl+A and "77": f is "77". A second click at
// the same point, Ctrl+A and "55": f is "55".
TEST_F(PointerReturn, AClickAfterThePointerCameBackLandsInTheField) {
  if (!with_a_display()) return;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name("field"));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    ASSERT_TRUE(scroll_to(kFsLabel).has_value());
    const auto label = screen().bounds_of(kFLabel);
    ASSERT_TRUE(label.has_value());
    const ImVec2 f(label->min.x + 40.0f, label->max.y + 16.0f);
    click(f);
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; })) << "f took the focus";
    xdo("key --clearmodifiers ctrl+a");
    xdo("type --delay 1 11");
    ASSERT_TRUE(frames_until([&] { return !shell_->input_pending(); }));
    ASSERT_EQ(input("f").value_text, "11");

    ASSERT_NO_FATAL_FAILURE(pointer_out(look));
    ASSERT_NO_FATAL_FAILURE(back_and_click(f, {"key --clearmodifiers ctrl+a", "type --delay 1 77"}));
    EXPECT_NE(ImGui::GetActiveID(), 0u) << "f keeps the caret";
    EXPECT_EQ(input("f").value_text, "77");
    ASSERT_NO_FATAL_FAILURE(back_and_click(f, {"key --clearmodifiers ctrl+a", "type --delay 1 55"}));
    EXPECT_EQ(input("f").value_text, "55");
    EXPECT_TRUE(screen().shows("55"));
    look_at(look.name("field"));
    TearDown();
  }
}

// A question asked in the ask box with Return; the pointer out and
// straight back onto the same point of the box, a click, Ctrl+A, a second
// question typed and Return: the second question is the one read.
TEST_F(PointerReturn, AQuestionTypedAfterThePointerCameBackIsAsked) {
  if (!with_a_display()) return;
  const std::string first = "What is the alias of 7 kHz at 10 kHz?";
  const std::string second = "What is the alias of 9 kHz at 10 kHz?";
  for (const Look& look : {kLooks[0], kLooks[1]}) {
    SCOPED_TRACE(look.name("ask"));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height));
    const auto hint = screen().bounds_of("Ask in words");
    ASSERT_TRUE(hint.has_value());
    const ImVec2 box(hint->min.x + 20.0f, (hint->min.y + hint->max.y) / 2.0f);
    click(box);
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; })) << "the ask box took the focus";
    xdo("type --delay 1 '" + first + "'");
    ASSERT_TRUE(frames_until([&] { return app_->question_text == first && !shell_->input_pending(); }));
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->reading.has_value() && app_->reading->question == first; }))
        << "asked with Return: " << app_->question_text;

    ASSERT_NO_FATAL_FAILURE(pointer_out(look));
    ASSERT_NO_FATAL_FAILURE(
        back_and_click(box, {"key --clearmodifiers ctrl+a", "type --delay 1 '" + second + "'", "key Return"}));
    EXPECT_EQ(app_->question_text, second);
    ASSERT_TRUE(app_->reading.has_value());
    EXPECT_EQ(app_->reading->question, second);
    look_at(look.name("ask"));
    TearDown();
  }
}

// The program as a user starts it, on the alias page, whose loop waits for
// input: f clicked, its text selected and "11" typed; the pointer out (the
// program has taken its leaving when it answers a ping) and straight back
// onto f, a click, Ctrl+A and "77": f holds "77".
TEST(PointerReturnProgram, AClickAfterThePointerCameBackWakesTheProgramAndLands) {
  if (!with_a_display()) return;
  gui_test::Program program({"--theme", "dark", "--open", "signal_processing/alias_frequency"});
  const std::string w = gui_test::find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  std::system(("xdotool windowfocus --sync " + w + " 2>/dev/null").c_str());
  gui_test::Pinger pinger(std::stoul(w));
  // A point in f at the start size, right of the worked example's value.
  const std::string f = "574 404";
  // The text of f: clicked, selected and copied, read once the program has
  // taken the clipboard for the copy.
  auto f_text = [&] {
    gui_test::ClipboardWatch watch;
    std::system(("xdotool mousemove --window " + w + " " + f +
                 " click 1 key --clearmodifiers ctrl+a ctrl+c 2>/dev/null")
                    .c_str());
    if (!watch.wait_taken()) return std::string("not copied");
    return gui_test::command_output("timeout 120 xclip -o -selection clipboard 2>/dev/null");
  };
  ASSERT_EQ(f_text(), "7000");
  std::system("xdotool type --delay 5 11 2>/dev/null");
  ASSERT_TRUE(pinger.settle());
  std::system(("xdotool mousemove --window " + w + " 1340 20 2>/dev/null").c_str());
  ASSERT_TRUE(pinger.round_trip()) << "the program took the pointer's leaving";
  std::system(("xdotool mousemove --window " + w + " " + f +
               " click 1 key --clearmodifiers ctrl+a type --delay 5 77 2>/dev/null")
                  .c_str());
  ASSERT_TRUE(pinger.settle());
  EXPECT_EQ(f_text(), "77");
  std::system(("xdotool mousemove --window " + w + " 4 856 2>/dev/null").c_str());
  ASSERT_TRUE(pinger.settle());
  std::system(("import -window " + w + " '" + (gui_test::output_dir() / "return_program_dark_1320x860.png").string() +
               "' 2>/dev/null")
                  .c_str());
  gui_test::close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
}

}  // namespace
}  // namespace pointer_return_gui_test
