// Long answers, pasted columns and the letters of other scripts in the real
// window under Xvfb: real X input (xdotool) types, pastes, turns the wheel,
// hovers and clicks; the clipboard is filled and read back with xclip;
// what is on screen is read back from the frame's glyphs, and screenshots
// go into the build tree (gui-output/long_*.png; long_*_hover.png shows a
// hover text placed above the pointer and the value it holds). One test starts the
// program itself and follows the steps that once stopped it. Runs itself
// under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/page.h"
#include "desktop/data/catalog.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"
#include "support/long_answers.h"

namespace long_answers_gui_test {
namespace {

using desktop_test::count_of;
using desktop_test::DrawnText;
using desktop_test::sine_samples;
using desktop_test::window_named;
using gui_test::command_output;
using gui_test::output_dir;

// These tests send X input and use the clipboard.
bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

// The application in a real window, with frames driven by the test.
class LongAnswersWindow : public gui_test::WindowDriver {
 protected:
  void TearDown() override {
    if (shell_) {
      EXPECT_EQ(shell_->dropped_drawings(), 0) << "a drawing was too large for the toolkit";
    }
    WindowDriver::TearDown();
  }

  // The central page's glyphs, without the hover texts above it.
  DrawnText page_screen() {
    const ImGuiWindow* central = window_named("##central-page");
    return central != nullptr ? DrawnText({central->DrawList}) : DrawnText(std::vector<const ImDrawList*>{});
  }
  // A cut list on the page whose note ends with `note_end`, scrolled with
  // the wheel until the note stands in the lower half of the window; then
  // what is drawn of the list up to its note: from `start` ("w = [") when
  // that is on screen too, else the last lines above the note. Checked
  // against the whole list (and the note's colour, when it is the muted
  // one), and the window's picture is taken.
  void expect_cut_list_on_page(std::string_view start, const std::string& list, std::string_view rest,
                               std::string_view note_end, bool muted_note, const std::string& shot) {
    const float h = ImGui::GetIO().DisplaySize.y;
    std::optional<std::string> shown;
    for (int notch = 0; notch < 300 && !shown; ++notch) {
      const DrawnText t = page_screen();
      const std::string& s = t.text();
      const size_t note = s.find(DrawnText::squeeze(note_end));
      const auto box = note != std::string::npos ? t.bounds_of(note_end) : std::nullopt;
      if (box && box->max.y < h - 16.0f && box->min.y > h * 0.4f) {
        const size_t ellipsis = s.rfind("\u2026", note);
        const std::string from_start = DrawnText::squeeze(start);
        const size_t begin = start.empty() ? std::string::npos : s.rfind(from_start, ellipsis);
        if (begin != std::string::npos) {
          shown = s.substr(begin + from_start.size() - 1);  // from the list's "["
        } else {
          const size_t back = ellipsis > 240 ? s.find(',', ellipsis - 240) + 1 : 0;  // from a value's start
          shown = s.substr(back);
        }
        if (muted_note) {
          EXPECT_EQ(t.colour_of(note_end), desktop::palette_for(app_->dark).muted.to_imgui());
        }
        break;
      }
      const bool above = box && box->min.y <= h * 0.4f;
      point_at(ImVec2(ImGui::GetIO().DisplaySize.x - 26.0f, h * 0.6f));
      xdo(above ? "click 4" : "click 5");
      frames(2);
    }
    ASSERT_TRUE(shown.has_value()) << "the cut list's note shows: " << note_end;
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(*shown, list, rest)) << shown->substr(0, 200);
    screenshot(shot);
  }

  // The long value of output `symbol` on the open page, hovered, copied
  // and scrolled past from the top of the page to its end, the pointer
  // sweeping over the page; screenshots at the top, of the hover text and
  // at the end.
  void hover_copy_and_scroll(const std::string& symbol, size_t items, const std::string& shot) {
    ASSERT_TRUE(page()->result->solved) << page()->result->message;
    const desktop::AnswerRow* row = nullptr;
    for (const desktop::AnswerRow& r : page()->result->rows)
      if (r.symbol == symbol) row = &r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(count_of(row->exact_text, ",") + 1, items);

    app_->scroll_to_top = true;
    frames(3);
    DrawnText t = screen();
    EXPECT_EQ(t.text().find("\ufffd"), std::string::npos);
    bool cut_seen = t.shows("\u2026");
    screenshot(shot + "_top");
    const auto at = scroll_to(symbol + "=[");
    ASSERT_TRUE(at.has_value()) << "the value is drawn";
    t = screen();

    // The hover text, cut as the value is: after a whole value of the
    // exact list, with the count of the others.
    point_at(ImVec2(at->max.x + 60.0f, (at->min.y + at->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return window_named("##Tooltip") != nullptr; })) << "the hover text shows";
    const ImGuiWindow* tip_window = window_named("##Tooltip");
    const DrawnText tip({tip_window->DrawList});
    EXPECT_EQ(tip.text().substr(0, 1), "[");
    EXPECT_LT(tip.glyphs().size(), 1600u);
    EXPECT_LT(tip_window->ContentSize.y, 600.0f) << "some 1500 characters, not all";
    // On the screen whole at every size, its end and count readable: at the
    // start size as many values as 1500 characters hold, in a small window
    // fewer.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    EXPECT_TRUE(tip_window->Pos.x >= 0.0f && tip_window->Pos.y >= 0.0f &&
                tip_window->Pos.x + tip_window->Size.x <= display.x &&
                tip_window->Pos.y + tip_window->Size.y <= display.y)
        << "the hover text at " << tip_window->Pos.x << ", " << tip_window->Pos.y << " of size "
        << tip_window->Size.x << " x " << tip_window->Size.y << " leaves the window";
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(tip.text(), row->exact_text, "; Copy takes them all",
                                                           display.y >= 860.0f));
    EXPECT_TRUE(desktop_test::lines_break_between_values(tip));
    // The value's first line, with the pointer on it, stands near the
    // bottom of the window; the rest of the row runs on below it. The hover
    // text does not fit below: it stands above the pointer and the row,
    // covering neither.
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    EXPECT_GT(pointer.y, display.y * 0.6f) << "the pointer near the bottom";
    EXPECT_TRUE(desktop_test::hover_text_clear(tip_window, pointer, at->min.y, display.y, display));
    EXPECT_LE(tip_window->Pos.y + tip_window->Size.y, at->min.y) << "above the value";
    screenshot(shot + "_hover");

    // Copy: every digit, as another program reads it.
    const auto copy = t.centre_of_button("Copy", "takes them all");
    ASSERT_TRUE(copy.has_value());
    click(ImVec2(copy->x, (at->min.y + at->max.y) / 2.0f));
    const std::string copied = clipboard();
    EXPECT_TRUE(copied == desktop::copy_text(*row))
        << copied.size() << " characters copied of " << desktop::copy_text(*row).size();
    point_at(ImVec2(5.0f, ImGui::GetIO().DisplaySize.y - 5.0f));  // no hover text over what follows

    // The row's end and the explanation: whole values, then the count of
    // the others.
    expect_cut_list_on_page(symbol + " = [", row->display_text, "; Copy takes them all",
                            "more values; Copy takes them all)", true, shot + "_row_end");
    expect_cut_list_on_page("", row->display_text, "", "more values)", false, shot + "_meaning");

    // Top to end, one notch of the wheel a step, the pointer moving over
    // the page's values between the notches.
    int steps = 0;
    for (; steps < 300; ++steps) {
      const ImGuiWindow* central = window_named("##central-page");
      ASSERT_NE(central, nullptr);
      if (central->ScrollMax.y > 0.0f && central->Scroll.y >= central->ScrollMax.y) break;
      // Right of the side panel (330 wide), across the page.
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      point_at(ImVec2(350.0f + (size.x - 370.0f) * (0.1f + 0.15f * static_cast<float>(steps % 6)), size.y * 0.55f));
      xdo("click 5");
      frames(2);
      cut_seen = cut_seen || screen().shows("\u2026");
    }
    EXPECT_LT(steps, 300) << "the page scrolled to its end";
    EXPECT_TRUE(cut_seen) << "the value is shown cut";
    screenshot(shot + "_end");
    EXPECT_EQ(screen().text().find("\ufffd"), std::string::npos);
  }

  // Enter in the focused field, and frames until the computation it
  // started is done.
  void compute_with_enter() {
    const uint64_t before = app_->generation;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->generation != before; }));
    ASSERT_TRUE(wait_computed());
  }
  static std::string shot_name(const std::string& what, const char* theme, int width, int height) {
    return "long_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }

  // A window of n samples typed into the form, in one theme, at the start
  // size and (when `small_too`) at the smallest.
  void window_of(int n, const char* theme, bool small_too) {
    for (const auto& [width, height] : {std::pair{1320, 860}, std::pair{760, 520}}) {
      if (width != 1320 && !small_too) break;
      const std::string shot = shot_name("window" + std::to_string(n), theme, width, height);
      SCOPED_TRACE(shot);
      ASSERT_NO_FATAL_FAILURE(open_at(theme, width, height, "window_coefficients"));
      ASSERT_NO_FATAL_FAILURE(focus_field_below("N window length"));
      xdo("type --delay 1 '" + std::to_string(n) + "'");
      ASSERT_NO_FATAL_FAILURE(compute_with_enter());
      ASSERT_NO_FATAL_FAILURE(hover_copy_and_scroll("w", static_cast<size_t>(n), shot));
      TearDown();
    }
  }
};

// ------------------------------------------------------------ long answers

// Windows of 2,000 and 5,000 samples typed into the form; the first in both
// themes and at both window sizes.
TEST_F(LongAnswersWindow, WindowOf2000SamplesLightScrollsHoversAndCopies) {
  if (!with_a_display()) return;
  window_of(2000, "light", true);
}

TEST_F(LongAnswersWindow, WindowOf2000SamplesDarkScrollsHoversAndCopies) {
  if (!with_a_display()) return;
  window_of(2000, "dark", true);
}

TEST_F(LongAnswersWindow, WindowOf5000SamplesScrollsHoversAndCopies) {
  if (!with_a_display()) return;
  window_of(5000, "light", false);
}

// 65,536 samples pasted as a column (one number a line), the largest DFT
// the form takes: dark at the start size, light at the smallest. The paste
// (some 600 KB from xclip) waits as long as a busy machine takes to hand it
// over.
TEST_F(LongAnswersWindow, DftOf65536PastedSamplesScrollsHoversAndCopies) {
  if (!with_a_display()) return;
  const gui_test::LongPasteDeadline long_wait;
  for (const auto& [theme, width, height] : {std::tuple{"dark", 1320, 860}, std::tuple{"light", 760, 520}}) {
    const std::string shot = shot_name("dft65536", theme, width, height);
    SCOPED_TRACE(shot);
    ASSERT_NO_FATAL_FAILURE(open_at(theme, width, height, "dft_spectrum"));
    put_on_clipboard(sine_samples(65536, "\n") + "\n");
    ASSERT_NO_FATAL_FAILURE(focus_field_below("x samples x[0..N-1]"));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return count_of(page()->form.inputs[0].value_text, ", ") == 65535; }))
        << "the column became one list of 65,536 numbers";
    EXPECT_TRUE(page()->form.inputs[0].value_text == sine_samples(65536, ", "));
    ASSERT_NO_FATAL_FAILURE(compute_with_enter());
    ASSERT_NO_FATAL_FAILURE(hover_copy_and_scroll("magnitude", 65536, shot));
    TearDown();
  }
}

// A 1,000 by 1,000 convolution: x pasted as a column with CR LF line ends,
// h as a spreadsheet row (tab between the numbers); light at the start
// size, dark at the smallest.
TEST_F(LongAnswersWindow, ConvolutionOf1000By1000PastedFromColumnAndRow) {
  if (!with_a_display()) return;
  for (const auto& [theme, width, height] : {std::tuple{"light", 1320, 860}, std::tuple{"dark", 760, 520}}) {
    const std::string shot = shot_name("convolution1000", theme, width, height);
    SCOPED_TRACE(shot);
    ASSERT_NO_FATAL_FAILURE(open_at(theme, width, height, "linear_convolution"));
    put_on_clipboard(sine_samples(1000, "\r\n"));
    ASSERT_NO_FATAL_FAILURE(focus_field_below("x first sequence x[n]"));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return page()->form.inputs[0].value_text == sine_samples(1000, ", "); }));
    put_on_clipboard(sine_samples(1000, "\t"));
    ASSERT_NO_FATAL_FAILURE(focus_field_below("h second sequence h[n]"));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return page()->form.inputs[1].value_text == sine_samples(1000, ", "); }));
    ASSERT_NO_FATAL_FAILURE(compute_with_enter());
    ASSERT_NO_FATAL_FAILURE(hover_copy_and_scroll("y", 1999, shot));
    TearDown();
  }
}

// --------------------------------------------------------- pasted columns

// A column pasted into a list field becomes a list; into a number field,
// numbers apart, which the engine refuses instead of reading 50006000.
TEST_F(LongAnswersWindow, PastedColumnsBecomeAListAndStayApartInANumberField) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.open = "signal_processing/dft_spectrum";
  options.theme = "light";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  ASSERT_TRUE(wait_computed());
  put_on_clipboard("1\n2\n3\n4\n");
  ASSERT_NO_FATAL_FAILURE(focus_field_below("x samples x[0..N-1]"));
  xdo("key --clearmodifiers ctrl+v");
  ASSERT_TRUE(frames_until([&] { return page()->form.inputs[0].value_text == "1, 2, 3, 4"; }))
      << page()->form.inputs[0].value_text;
  uint64_t before = app_->generation;
  xdo("key Return");
  ASSERT_TRUE(frames_until([&] { return app_->generation != before; }));
  ASSERT_TRUE(wait_computed());
  EXPECT_TRUE(page()->result->solved) << page()->result->message;
  EXPECT_TRUE(screen().shows("1, 2, 3, 4"));
  screenshot("long_paste_list_light");

  desktop::open_capability(*app_, shell_->gui(), desktop::kModelId, "alias_frequency", true);
  ASSERT_TRUE(wait_computed());
  put_on_clipboard("5000\n6000\n");
  ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
  xdo("key --clearmodifiers ctrl+v");
  ASSERT_TRUE(frames_until([&] { return page()->form.inputs[0].value_text == "5000 6000"; }))
      << page()->form.inputs[0].value_text;
  before = app_->generation;
  xdo("key Return");
  ASSERT_TRUE(frames_until([&] { return app_->generation != before; }));
  ASSERT_TRUE(wait_computed());
  EXPECT_FALSE(page()->result->solved) << "5000 6000 is not read as one number";
  EXPECT_TRUE(screen().shows("An input cannot be used"));
  EXPECT_TRUE(screen().shows("5000 6000"));
  screenshot("long_paste_number_light");
}

// ------------------------------------------------------------ other scripts

// Polish, Russian and Hebrew pasted into the ask box, the search box and a
// form field, in both themes and at both window sizes: the letters are
// drawn, not the replacement sign.
TEST_F(LongAnswersWindow, OtherScriptsInTheAskBoxSearchBoxAndFields) {
  if (!with_a_display()) return;
  const std::string words = "\u0141\u00f3d\u017a \u0441\u0438\u0433\u043d\u0430\u043b \u05e9\u05dc\u05d5\u05dd";
  for (const char* theme : {"light", "dark"}) {
    SCOPED_TRACE(theme);
    desktop::StartOptions options;
    options.open = "signal_processing/alias_frequency";
    options.theme = theme;
    ASSERT_NO_FATAL_FAILURE(open_app(options));
    ASSERT_TRUE(wait_computed());
    // Pasted: xdotool cannot type letters the display's keyboard map
    // lacks into a GLFW window, which keeps the map it read at start.
    put_on_clipboard(words);
    const auto ask = screen().bounds_of("Ask in words");
    ASSERT_TRUE(ask.has_value());
    click(ImVec2(ask->min.x + 20.0f, (ask->min.y + ask->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return app_->question_text == words; })) << app_->question_text;
    const auto search = screen().bounds_of("Search this model");
    ASSERT_TRUE(search.has_value());
    click(ImVec2(search->min.x + 20.0f, (search->min.y + search->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return app_->search_text == words; })) << app_->search_text;
    ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return page()->form.inputs[0].value_text == words; }));
    point_at(ImVec2(5.0f, 500.0f));
    for (const auto& [w, h] : {std::pair{1320, 860}, std::pair{760, 520}}) {
      resize(w, h);
      ASSERT_TRUE(scroll_to("f frequency of the sampled sinusoid").has_value());
      const DrawnText t = screen();
      EXPECT_EQ(count_of(t.text(), DrawnText::squeeze(words)), 3u) << w << " " << t.text().substr(0, 160);
      EXPECT_EQ(t.text().find("\ufffd"), std::string::npos);
      screenshot(std::string("long_scripts_") + theme + "_" + std::to_string(w) + "x" + std::to_string(h));
    }
    TearDown();
  }
}

// ------------------------------------------------- a drawing left out

// What stays on the screen when a drawing too large for 16-bit indices is
// left out: a window whose text of some 50,000 glyphs is followed by more
// drawing shows, pixel for pixel, what it shows without that text, over a
// capability page, in both themes: no stray triangles of wrapped indices,
// nothing else lost.
class GuardWindow : public gui_test::WindowDriver {
 protected:
  // Frames of the application with a window of its own on top.
  void draw(bool with_long_text) {
    for (int i = 0; i < 4; ++i) {
      glfwPollEvents();
      shell_->frame([&] {
        desktop::app_update(*app_, shell_->gui());
        ImGui::SetNextWindowPos(ImVec2(420.0f, 140.0f));
        ImGui::SetNextWindowSize(ImVec2(560.0f, 420.0f));
        ImGui::Begin("over the page", nullptr,
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMove);
        ImGui::TextUnformatted("above it");
        if (with_long_text) {
          ImGui::PushTextWrapPos(540.0f);
          ImGui::TextUnformatted(digits_.data(), digits_.data() + digits_.size());
          ImGui::PopTextWrapPos();
        }
        ImGui::SetCursorPos(ImVec2(40.0f, 200.0f));
        ImGui::TextUnformatted("drawn later, in the same window");
        ImGui::End();
      });
    }
  }
  const std::string digits_ = sine_samples(6000, ", ");
};

TEST_F(GuardWindow, ADrawingLeftOutLeavesTheRestOfTheScreenAsItWas) {
  if (!with_a_display()) return;
  for (const char* theme : {"light", "dark"}) {
    SCOPED_TRACE(theme);
    ASSERT_NO_FATAL_FAILURE(open_at(theme, 1320, 860, "alias_frequency"));
    point_at(ImVec2(5.0f, ImGui::GetIO().DisplaySize.y - 5.0f));
    draw(false);
    const gui_test::Picture without = gui_test::load_picture(save_window_picture(std::string("long_guard_without_") + theme));
    EXPECT_EQ(shell_->dropped_drawings(), 0);
    draw(true);
    const gui_test::Picture with = gui_test::load_picture(save_window_picture(std::string("long_guard_with_") + theme));
    EXPECT_GT(shell_->dropped_drawings(), 0) << "the text was too large to index";
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    ASSERT_GT(with.width, 0);
    int differing = 0;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) differing += with.at(x, y) != without.at(x, y);
    EXPECT_EQ(differing, 0) << "pixels drawn differently with the drawing left out";
    TearDown();
  }
}

// ------------------------------------------------------ the program itself

// --open signal_processing/window_coefficients, N = 2000, Enter, one notch
// of the wheel, the pointer resting on the value: the program goes on, says
// nothing on standard error, and closes with exit code 0. Each step is sent
// once the window has taken the one before and drawn what came of it (its
// computations included: it draws a spinner meanwhile).
TEST(LongAnswersProgram, TheStepsThatStoppedTheProgramLeaveItRunning) {
  if (!with_a_display()) return;
  gui_test::Program program({"--open", "signal_processing/window_coefficients", "--theme", "dark"});
  ASSERT_TRUE(program.running());
  const std::string window = gui_test::find_program_window();
  ASSERT_FALSE(window.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(window));
  std::system(("xdotool windowmove --sync " + window + " 0 0 windowfocus --sync " + window).c_str());
  ASSERT_TRUE(pinger.settle()) << program.stderr_text();
  // The field of N, right of the window's type in the form's first row at
  // the start size; then Copy at the end of the first answer row, clicked
  // until the clipboard holds the answer of N = 2000 (a click while the
  // page still shows the worked example copies that).
  std::system("xdotool mousemove --sync 1040 434 click --repeat 3 --delay 60 1");
  std::system("xdotool key --clearmodifiers ctrl+a type --delay 40 2000");
  std::system("xdotool key Return");
  std::string copied;
  for (const auto end = gui_test::wait_end(); count_of(copied, ",") != 1999 && std::chrono::steady_clock::now() < end;) {
    ASSERT_TRUE(pinger.settle()) << program.stderr_text();
    gui_test::ClipboardWatch watch;
    std::system("xdotool mousemove --sync 1220 627 click 1");
    ASSERT_TRUE(pinger.settle()) << program.stderr_text();
    if (watch.taken()) copied = command_output("xclip -o -selection clipboard 2>/dev/null");
  }
  if (count_of(copied, ",") != 1999) gui_test::wait_ran_out();
  EXPECT_EQ(count_of(copied, ","), 1999u) << "the window of 2,000 samples was computed and copied";
  std::system("xdotool mousemove --sync 800 600 click 5");
  std::system("xdotool mousemove --sync 760 640");
  ASSERT_TRUE(pinger.settle()) << program.stderr_text();
  std::system(("import -window root -crop 1320x860+0+0 +repage '" + (output_dir() / "long_program_window2000.png").string() +
               "' 2>/dev/null")
                  .c_str());
  EXPECT_TRUE(program.running()) << program.stderr_text();
  EXPECT_EQ(program.stderr_text(), "");
  gui_test::close_window(window);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
}

}  // namespace
}  // namespace long_answers_gui_test
