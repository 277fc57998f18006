// The capability page in the real window under Xvfb: the application is
// started as the command line starts it, real X input (xdotool) types,
// presses Enter and clicks, the clipboard is read back with xclip, and the
// texts on screen are read back from the frame's glyphs. Screenshots of five
// pages of different kinds, light and dark, at the usual and at the minimum
// window size go into the build tree. Runs itself under Xvfb when there is
// no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/app/app_state.h"
#include "desktop/app/page.h"
#include "desktop/data/catalog.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"

namespace page_window_test {
namespace {

using desktop_test::DrawnText;

// These tests send X input.
bool with_a_display() { return gui_test::with_a_display("xdotool"); }

// The application in a real window, with frames driven by the test.
class PageWindow : public gui_test::WindowDriver {
 protected:
  // Replaces the text of input `index`, whose field shows `shown`, and
  // presses Enter; gives whether a computation started.
  bool retype(size_t index, std::string_view shown, const std::string& typed) {
    click_text(shown);
    EXPECT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; })) << "the field took the focus";
    xdo("key --clearmodifiers ctrl+a");
    frames(2);
    xdo("type --delay 1 '" + typed + "'");
    EXPECT_TRUE(frames_until([&] { return page()->form.inputs[index].value_text == typed; }))
        << page()->form.inputs[index].value_text;
    const uint64_t before = app_->generation;
    xdo("key Return");
    return frames_until([&] { return app_->generation != before; }) && app_->generation == before + 1;
  }
  // The window takes the keyboard before its picture is taken.
  void screenshot(const std::string& name) {
    frames(3);
    xdo("windowfocus --sync " + window_id_);
    save_window_picture(name);
  }
  // Scrolls the central page to its end with the mouse wheel, turned over
  // the page's scroll bar (no tooltip comes up there), then moves the
  // pointer off the page.
  void scroll_page_down() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const int x = static_cast<int>(size.x) - 26, y = static_cast<int>(size.y * 0.6f);
    xdo("mousemove --window " + window_id_ + " " + std::to_string(x) + " " + std::to_string(y));
    for (int i = 0; i < 3; ++i) {
      xdo("click --repeat 20 --delay 2 5");
      frames(4);
    }
    xdo("mousemove --window " + window_id_ + " " + std::to_string(static_cast<int>(size.x) - 3) + " " +
        std::to_string(static_cast<int>(size.y) - 3));
    frames(6);
  }

  // Texts that are drawn on top of each other: pairs of glyphs of different
  // runs whose boxes overlap by more than a third of the smaller one.
  static int overlapping_glyphs(const DrawnText& t, std::string* example) {
    const auto& g = t.glyphs();
    int found = 0;
    for (size_t i = 0; i < g.size(); ++i)
      for (size_t j = i + 2; j < g.size(); ++j) {
        const float w = std::min(g[i].max.x, g[j].max.x) - std::max(g[i].min.x, g[j].min.x);
        const float h = std::min(g[i].max.y, g[j].max.y) - std::max(g[i].min.y, g[j].min.y);
        if (w <= 0.0f || h <= 0.0f) continue;
        const float a = (g[i].max.x - g[i].min.x) * (g[i].max.y - g[i].min.y);
        const float b = (g[j].max.x - g[j].min.x) * (g[j].max.y - g[j].min.y);
        if (w * h > std::min(a, b) / 3.0f) {
          if (found++ == 0 && example != nullptr) {
            std::string s;
            for (char32_t c : {g[i].ch, g[j].ch}) s += c < 128 ? static_cast<char>(c) : '#';
            *example = s + " at " + std::to_string(g[i].min.x) + "," + std::to_string(g[i].min.y);
          }
        }
      }
    return found;
  }
};

TEST_F(PageWindow, AliasFrequencyPageComputesTypesResetsAndCopies) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.open = "signal_processing/alias_frequency";
  options.theme = "light";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  ASSERT_NE(page(), nullptr);
  ASSERT_TRUE(wait_computed());

  // The page as it opens, with the worked example computed.
  DrawnText t = screen();
  const desktop::IndexModel* row = desktop::catalog_row(desktop::kModelId);
  ASSERT_NE(row, nullptr);
  const std::string topic_line = row->display + " \u00b7 " + page()->topic;
  EXPECT_TRUE(t.shows("SIGNAL PROCESSING \u00b7 SAMPLING AND SIGNAL BASICS")) << topic_line;
  EXPECT_TRUE(t.shows("Alias (apparent) frequency after sampling"));
  EXPECT_TRUE(t.shows("round(")) << "the typeset equation";
  EXPECT_TRUE(t.shows("HOLDS WHEN"));
  EXPECT_TRUE(t.shows("f\u22650")) << "first condition, typeset";
  EXPECT_TRUE(t.shows("fs>0")) << "second condition, typeset";
  EXPECT_TRUE(t.shows("frequency of the sampled sinusoid"));
  EXPECT_TRUE(t.shows("7000"));
  EXPECT_TRUE(t.shows("10000"));
  EXPECT_TRUE(t.shows("Fill in the inputs (prefilled with a worked example), then press Compute."));
  EXPECT_TRUE(t.shows("Answer"));
  EXPECT_TRUE(t.shows("f_alias = 3000 Hz"));
  EXPECT_TRUE(t.shows("Computed in"));
  EXPECT_TRUE(t.shows("What this means"));
  EXPECT_TRUE(t.shows("FIGURES FOR THESE INPUTS"));
  EXPECT_FALSE(page()->figures.empty());
  EXPECT_EQ(t.text().find("\ufffd"), std::string::npos) << "a glyph was missing";
  for (const auto& in : page()->form.inputs) EXPECT_EQ(in.unit_text, "Hz") << in.symbol;
  screenshot("page_alias_frequency_opened");

  // Other values, Enter: computed again.
  EXPECT_TRUE(retype(0, "7000", "12000")) << "Enter in the field started one computation";
  ASSERT_TRUE(wait_computed());
  EXPECT_EQ(page()->form.inputs[0].value_text, "12000");
  EXPECT_TRUE(screen().shows("f_alias = 2000 Hz"));

  // A value that is no number: the engine's message and no figures.
  EXPECT_TRUE(retype(0, "12000", "abc"));
  ASSERT_TRUE(wait_computed());
  t = screen();
  EXPECT_TRUE(t.shows("An input cannot be used"));
  ASSERT_FALSE(page()->result->message.empty());
  EXPECT_TRUE(t.shows(page()->result->message)) << page()->result->message;
  EXPECT_TRUE(page()->figures.empty());
  EXPECT_FALSE(t.shows("FIGURES FOR THESE INPUTS"));
  EXPECT_FALSE(t.shows("No figure is drawn for these inputs."));
  screenshot("page_alias_frequency_bad_input");

  // Reset: the worked example again, computed at once.
  const uint64_t before_reset = app_->generation;
  click_text("Reset");
  EXPECT_EQ(app_->generation, before_reset + 1);
  ASSERT_TRUE(wait_computed());
  EXPECT_EQ(page()->form.inputs[0].value_text, "7000");
  EXPECT_EQ(page()->form.inputs[1].value_text, "10000");
  EXPECT_TRUE(screen().shows("f_alias = 3000 Hz"));

  // Copy: every digit and the unit, as another program reads it.
  click_text("Copy");
  EXPECT_EQ(clipboard(), "3000.0 Hz");
}

// Five pages of different kinds in both themes and at both window sizes,
// each at its top and scrolled to its end.
TEST_F(PageWindow, ScreenshotsOfFivePages) {
  if (!with_a_display()) return;
  struct Shot {
    const char* name;
    const char* key;
    const char* bad_value;  // typed into the first input, or nullptr
  };
  const Shot shots[] = {
      {"scalar", "alias_frequency", nullptr},
      {"list", "dft_spectrum", nullptr},
      {"filter_design", "butterworth_design", nullptr},
      {"choice", "window_coefficients", nullptr},
      {"failing", "alias_frequency", "abc"},
  };
  for (const bool dark : {false, true}) {
    desktop::StartOptions options;
    options.theme = dark ? "dark" : "light";
    TearDown();  // the other theme's window closes before this one opens
    ASSERT_NO_FATAL_FAILURE(open_app(options));
    for (const Shot& s : shots) {
      SCOPED_TRACE(s.name);
      desktop::open_capability(*app_, shell_->gui(), desktop::kModelId, s.key, true);
      ASSERT_TRUE(wait_computed());
      if (s.bad_value != nullptr) {
        page()->form.inputs[0].value_text = s.bad_value;
        desktop::start_compute(*app_, shell_->gui());
        ASSERT_TRUE(wait_computed());
        EXPECT_FALSE(page()->result->solved);
      } else {
        EXPECT_TRUE(page()->result->solved) << page()->result->message;
      }
      for (const auto& [w, h] : {std::pair{1320, 860}, std::pair{760, 520}}) {
        resize(w, h);
        app_->scroll_to_top = true;
        frames(3);
        const std::string base = std::string("page_") + s.name + (dark ? "_dark_" : "_light_") + std::to_string(w) +
                                 "x" + std::to_string(h);
        for (const char* part : {"top", "end"}) {
          if (std::string(part) == "end") scroll_page_down();
          const DrawnText t = screen();
          EXPECT_EQ(t.text().find("\ufffd"), std::string::npos) << base << " " << part << ": a glyph was missing";
          std::string example;
          EXPECT_EQ(overlapping_glyphs(t, &example), 0) << base << " " << part << ": " << example;
          screenshot(base + "_" + part);
        }
      }
      resize(1320, 860);
    }
    TearDown();
  }
}

}  // namespace
}  // namespace page_window_test

namespace page_window_test {
namespace {

// The overview, a question read as a capability, and one no capability
// reads, each taken through its links.
TEST_F(PageWindow, OverviewAndQuestionCards) {
  if (!with_a_display()) return;
  desktop::StartOptions options;
  options.theme = "light";
  options.ask = "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";
  ASSERT_NO_FATAL_FAILURE(open_app(options));
  ASSERT_NE(page(), nullptr);
  ASSERT_TRUE(wait_computed());

  // Read as its own capability: the reading card above the page.
  DrawnText t = screen();
  EXPECT_TRUE(t.shows("Read as: Alias (apparent) frequency after sampling"));
  EXPECT_TRUE(t.shows("Your question: A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?"));
  EXPECT_TRUE(t.shows("Read from the question:"));
  EXPECT_FALSE(t.shows("(your choice)"));
  EXPECT_TRUE(t.shows("f_alias = 3000 Hz"));
  screenshot("page_reading_light");
  ASSERT_TRUE(app_->reading.has_value());

  // A question read only in part: its message, the values still needed,
  // and the other readings as links.
  app_->question_text = "hamming window coefficients";
  desktop::submit_question(*app_, shell_->gui());
  frames(3);
  ASSERT_TRUE(app_->reading.has_value());
  ASSERT_NE(page(), nullptr);
  ASSERT_FALSE(app_->reading->alternatives.empty());
  t = screen();
  EXPECT_TRUE(t.shows("Read as: " + page()->title));
  EXPECT_TRUE(t.shows(app_->reading->message));
  EXPECT_TRUE(t.shows("Or read as:"));
  EXPECT_FALSE(t.shows("(your choice)"));
  EXPECT_NE(ImGui::GetActiveID(), 0u) << "a field that still needs a value has the focus";
  screenshot("page_reading_in_part_light");
  const desktop::SearchHit own = app_->reading->hit;
  const desktop::SearchHit alt = app_->reading->alternatives.front();
  click_text(alt.name);
  ASSERT_TRUE(frames_until([&] { return page() != nullptr && page()->key == alt.key; }));
  frames(3);
  t = screen();
  EXPECT_TRUE(t.shows("Read as: " + page()->title + " (your choice)"));
  EXPECT_TRUE(t.shows("Or read as: " + own.name)) << "the question's own reading comes first";
  screenshot("page_reading_alternative_light");

  // A question no capability reads: the not-read card, and its links.
  app_->question_text = "zzqx blorf wibble";
  desktop::submit_question(*app_, shell_->gui());
  frames(3);
  ASSERT_TRUE(app_->not_read.has_value());
  t = screen();
  EXPECT_TRUE(t.shows("Not read"));
  EXPECT_TRUE(t.shows("Your question: zzqx blorf wibble"));
  EXPECT_TRUE(t.shows(app_->not_read->message));
  screenshot("page_not_read_light");
  // The closest capabilities as links (set here: a question without any
  // reading rarely has close ones).
  app_->not_read->alternatives = {
      desktop::make_search_hit(desktop::kModelId, "nyquist_rate", "", "", 0.0f),
      desktop::make_search_hit(desktop::kModelId, "sine_rms", "", "", 0.0f)};
  frames(3);
  t = screen();
  const desktop::SearchHit first = app_->not_read->alternatives.front();
  EXPECT_TRUE(t.shows("Closest capabilities: " + first.name + " (" + first.model_name + ")"));
  screenshot("page_not_read_with_links_light");
  click_text(first.name + " (" + first.model_name + ")");
  ASSERT_TRUE(frames_until([&] { return !app_->not_read.has_value(); }));
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->key, "nyquist_rate");
  EXPECT_TRUE(wait_computed()) << "a link of the card computes at once";
  EXPECT_FALSE(screen().shows("Not read"));

  // The overview: the model's card and one card per topic.
  app_->view = desktop::HomeView{};
  frames(3);
  t = screen();
  const desktop::IndexModel* row = desktop::catalog_row(desktop::kModelId);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(t.shows(row->display));
  EXPECT_TRUE(t.shows("74 capabilities in " + std::to_string(row->topics.size()) + " topics \u00b7 version " +
                      row->version));
  EXPECT_TRUE(t.shows(row->topics.front().name));
  EXPECT_EQ(t.text().find("\ufffd"), std::string::npos);
  screenshot("page_overview_light_1320x860");
  resize(760, 520);
  screenshot("page_overview_light_760x520");
  resize(1320, 860);
  // A capability link of the first topic opens its page and computes.
  const desktop::IndexCap& cap = row->topics.front().caps.front();
  click_text(cap.description);
  ASSERT_TRUE(frames_until([&] { return page() != nullptr && page()->key == cap.id; }));
  EXPECT_TRUE(wait_computed());
}

}  // namespace
}  // namespace page_window_test
