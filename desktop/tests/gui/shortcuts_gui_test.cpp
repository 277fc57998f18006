// The window's keys, the theme switch and the other readings of a question,
// as a user meets them: the application in its real window under Xvfb,
// driven by real X input (xdotool), looked at through screenshots in the
// build tree (gui-output/) and the texts each frame drew. Frames are drawn
// by the test, so all the events that one xdotool command sends arrive
// between two frames, as one batch, the way quick chords arrive in the
// program's own loop. Runs itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/app/app_state.h"
#include "desktop/app/identity.h"
#include "desktop/app/theme.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"

namespace shortcuts_gui_test {
namespace {

using desktop_test::DrawnText;

// A screenshot read back, with colour counts in a box.
struct Picture : gui_test::Picture {
  // Pixels of the box [x0, x1) x [y0, y1) within `tolerance` of the colour,
  // and how many pixels the box holds.
  std::pair<int, int> count_near(float x0, float y0, float x1, float y1, desktop::Rgba c, int tolerance) const {
    int near = 0, all = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width, static_cast<int>(x1)); ++x) {
        const std::array<int, 3> p = at(x, y);
        ++all;
        if (std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance)
          ++near;
      }
    return {near, all};
  }
};

// A theme's fill of Dear ImGui's windows (its panel fill) and its label text.
desktop::Rgba window_fill(bool dark) { return dark ? desktop::Rgba{0x12, 0x11, 0x17} : desktop::Rgba{0xf5, 0xf4, 0xf8}; }
desktop::Rgba label_text(bool dark) { return dark ? desktop::Rgba{0xe8, 0xe6, 0xef} : desktop::Rgba{0x1d, 0x1b, 0x26}; }

class ShortcutWindow : public gui_test::WindowDriver {
 protected:
  // Keys sent with no delay between them, then one frame: they arrive in
  // one batch (xdo ends with a round trip of the window's connection).
  void keys_in_one_batch(const std::string& names) {
    xdo("key --delay 0 " + names);
    frame();
  }
  // Ctrl goes down and a frame is drawn; then the key and the release of
  // Ctrl come in one batch, the release right after the key.
  void key_with_ctrl_let_go_in_its_batch(const std::string& key) {
    xdo("keydown ctrl");
    frame();
    xdo("key --delay 0 " + key + " keyup ctrl");
    frame();
  }
  // The chord in the way of trial i: even trials one batch, odd ones with
  // Ctrl pressed a frame earlier.
  void chord(int trial, const std::string& key) {
    if (trial % 2 == 0)
      keys_in_one_batch("ctrl+" + key);
    else
      key_with_ctrl_let_go_in_its_batch(key);
  }

  // The keyboard is in a text field of the window whose name begins so.
  static bool field_active_in(std::string_view window) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId && g.ActiveIdWindow != nullptr &&
           std::string_view(g.ActiveIdWindow->Name).substr(0, window.size()) == window;
  }

  // The screenshot read back.
  Picture screenshot(const std::string& name) { return Picture{gui_test::load_picture(WindowDriver::screenshot(name))}; }
};

// These tests send X input.
bool with_a_display() { return gui_test::with_a_display("xdotool"); }

// Ctrl+K, Ctrl+A in a field and Ctrl+Enter, each sent six times, half of
// them with Ctrl let go in the batch of the key after going down a frame
// earlier: every chord takes effect.
TEST_F(ShortcutWindow, ChordsTakeEffectWhenCtrlIsLetGoWithTheKey) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.theme = "dark";
  options.open = "signal_processing/alias_frequency";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  ASSERT_TRUE(frames_until([&] { return computed(); }));
  ASSERT_FALSE(page()->form.inputs[0].value_text.empty());
  constexpr int kTrials = 6;

  // Ctrl+K from a form field: the search field takes the keyboard.
  int searched = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    click_text(page()->form.inputs[0].value_text);
    ASSERT_TRUE(frames_until([] { return field_active_in("##central_panel"); }, 100)) << trial;
    chord(trial, "k");
    if (frames_until([] { return field_active_in("##side_panel"); }, 20)) ++searched;
  }
  EXPECT_EQ(searched, kTrials) << "Ctrl+K reached the search field";
  // Typed text follows the shortcut into the search field.
  xdo("type --delay 1 'alias'");
  EXPECT_TRUE(frames_until([&] { return app_->search_text == "alias"; }, 200)) << app_->search_text;
  screenshot("shortcuts_ctrl_k_dark_1320x860");

  // Ctrl+A in a field, then typing: the typed value replaces the whole text.
  int replaced = 0;
  std::string typed;
  for (int trial = 0; trial < kTrials; ++trial) {
    click_text(page()->form.inputs[0].value_text);
    ASSERT_TRUE(frames_until([] { return field_active_in("##central_panel"); }, 100)) << trial;
    chord(trial, "a");
    frames(2);
    typed = std::to_string(12001 + trial);
    xdo("type --delay 1 '" + typed + "'");
    if (frames_until([&] { return page()->form.inputs[0].value_text == typed; }, 100)) {
      ++replaced;
    } else {
      ADD_FAILURE() << "trial " << trial << ": the field holds " << page()->form.inputs[0].value_text;
    }
  }
  EXPECT_EQ(replaced, kTrials) << "Ctrl+A selected the whole field";

  // Ctrl+Enter in the field: one computation each time, and the field
  // keeps the keyboard.
  int started = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const uint64_t before = app_->generation;
    chord(trial, "Return");
    if (frames_until([&] { return app_->generation != before; }, 20) && app_->generation == before + 1) ++started;
    EXPECT_TRUE(field_active_in("##central_panel")) << trial;
  }
  EXPECT_EQ(started, kTrials) << "Ctrl+Enter started a computation";
  ASSERT_TRUE(frames_until([&] { return computed(); }));
  EXPECT_TRUE(page()->result->solved);
  EXPECT_EQ(page()->form.inputs[0].value_text, typed);
  screenshot("shortcuts_ctrl_enter_dark_1320x860");
  resize(760, 520);
  screenshot("shortcuts_ctrl_enter_dark_760x520");
}

// A question typed into the ask box, then another of its readings taken
// from "Or read as:": the page under "Your question" answers the question's
// own value, not the worked example's. First in the light theme at the
// start size, then in the dark theme at the smallest size.
TEST_F(ShortcutWindow, AnotherReadingOfAQuestionAnswersItsOwnValue) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.theme = "light";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  struct Case {
    const char* question;
    const char* other;  // the reading taken
    double value;       // its answer
    const char* worked_example;  // the answer of the worked example
    bool dark;
    int width, height;
  };
  const Case cases[] = {
      {"What is -3 dBm?", "dbm_to_watts", 5.011872336272722e-4, "1 W", false, 1320, 860},
      {"a voltage ratio of 0.05 dB", "db_to_amplitude_ratio", 1.0057730630017383, "100", true,
       760, 520},
  };
  std::string previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    resize(c.width, c.height);
    if (app_->dark != c.dark) {
      click_text(app_->dark ? "\u2600Light" : "\u263EDark");
      ASSERT_TRUE(frames_until([&] { return app_->dark == c.dark; }, 100));
    }
    // Into the ask box (right of the wordmark), its text replaced, Enter.
    const ImGuiWindow* top = ImGui::FindWindowByName("##top_panel");
    ASSERT_NE(top, nullptr);
    click(ImVec2(200.0f, top->Pos.y + top->Size.y / 2.0f));
    ASSERT_TRUE(frames_until([] { return field_active_in("##top_panel"); }, 100));
    if (!previous.empty()) {
      keys_in_one_batch("ctrl+a");
      frames(3);
    }
    xdo(std::string("type --delay 1 '") + c.question + "'");
    ASSERT_TRUE(frames_until([&] { return app_->question_text == c.question; }, 500)) << app_->question_text;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->reading.has_value() && page() != nullptr; }, 500));
    ASSERT_NE(app_->reading->hit.key, c.other);
    const auto other = std::find_if(app_->reading->alternatives.begin(), app_->reading->alternatives.end(),
                                    [&](const desktop::SearchHit& h) { return h.key == c.other; });
    ASSERT_NE(other, app_->reading->alternatives.end());
    const std::string other_name = other->name;
    ASSERT_TRUE(frames_until([&] { return screen().shows("Or read as:"); }, 100));

    // The other reading, from its link.
    click_text(other_name);
    ASSERT_TRUE(frames_until([&] { return page() != nullptr && page()->key == c.other && computed(); }));
    const desktop::ComputeResult& result = *page()->result;
    ASSERT_TRUE(result.solved) << result.message;
    ASSERT_FALSE(result.rows.empty());
    EXPECT_NEAR(std::stod(result.rows[0].exact_text), c.value, std::abs(c.value) * 1e-12);
    const DrawnText t = screen();
    EXPECT_TRUE(t.shows("Read as: " + page()->title + " (your choice)"));
    EXPECT_TRUE(t.shows(std::string("Your question: ") + c.question));
    const desktop::AnswerRow& row = result.rows[0];
    const std::string shown = row.symbol + " = " + row.display_text + (row.unit.empty() ? "" : " " + row.unit);
    app_->scroll_to_top = false;
    const std::string name = std::string("shortcuts_other_reading_") + c.other + (c.dark ? "_dark_" : "_light_") +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    screenshot(name);
    // The answer card, scrolled to when the window is small.
    if (!screen().shows(shown)) {
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      xdo("mousemove --window " + window_id_ + " " + std::to_string(static_cast<int>(size.x) - 26) + " " +
          std::to_string(static_cast<int>(size.y * 0.6f)));
      for (int i = 0; i < 6 && !screen().shows(shown); ++i) {
        xdo("click --repeat 3 --delay 2 5");
        frames(4);
      }
      screenshot(name + "_answer");
    }
    EXPECT_TRUE(screen().shows(shown)) << shown;
    EXPECT_FALSE(screen().shows(row.symbol + " = " + c.worked_example)) << "the worked example's answer";
    previous = c.question;
  }
}

// The About window after the theme switch, each way: its fill and its text
// are the new theme's, read from the screenshot.
TEST_F(ShortcutWindow, AboutWindowTakesTheThemeSwitchedTo) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.theme = "light";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  const std::string title = "About " + desktop::app_title() + "###about";
  struct Step {
    const char* switch_label;  // the switch's text before the click
    bool dark;                 // the theme switched to
    int width, height;
  };
  const Step steps[] = {{"\u263EDark", true, 1320, 860}, {"\u2600Light", false, 760, 520}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.switch_label);
    resize(step.width, step.height);
    click_text(step.switch_label);
    ASSERT_TRUE(frames_until([&] { return app_->dark == step.dark; }, 100));
    if (!app_->about_open) click_text("About");
    ASSERT_TRUE(frames_until([&] { return ImGui::FindWindowByName(title.c_str()) != nullptr; }, 100));
    frames(3);
    const ImGuiWindow* about = ImGui::FindWindowByName(title.c_str());
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->Active);
    // The pointer off the buttons: no hover text over the picture.
    xdo("mousemove --window " + window_id_ + " 4 " + std::to_string(step.height - 4));
    frames(3);
    const auto version = screen().bounds_of("Version 1.2.0");
    ASSERT_TRUE(version.has_value());
    const std::string name = std::string("shortcuts_about_after_switch_") + (step.dark ? "dark_" : "light_") +
                             std::to_string(step.width) + "x" + std::to_string(step.height);
    const Picture pic = screenshot(name);
    ASSERT_EQ(pic.width, step.width) << name;

    // The body below the title bar: mostly the window fill of the theme.
    const float top = about->Pos.y + about->TitleBarHeight() + 2.0f;
    const auto [fill, body] = pic.count_near(about->Pos.x + 4.0f, top, about->Pos.x + about->Size.x - 4.0f,
                                             about->Pos.y + about->Size.y - 4.0f, window_fill(step.dark), 0);
    EXPECT_GT(fill, body * 6 / 10) << name << ": the About window's fill";
    // Inside the version line's box: the theme's text colour, where the
    // glyphs are solid.
    const auto [text, box] = pic.count_near(version->min.x, version->min.y, version->max.x, version->max.y,
                                            label_text(step.dark), 24);
    EXPECT_GT(text, box / 30) << name << ": the About window's text";
    const auto [fill_in_line, line_box] = pic.count_near(version->min.x, version->min.y, version->max.x,
                                                         version->max.y, window_fill(step.dark), 24);
    EXPECT_GT(fill_in_line, line_box / 4) << name << ": the fill between the letters";
  }
}

}  // namespace
}  // namespace shortcuts_gui_test
