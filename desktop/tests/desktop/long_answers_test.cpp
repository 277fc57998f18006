// Long answers, pasted columns and the user's own letters on a window-less
// GUI: pages holding answers at the limits their inputs allow are scrolled
// from top to end, hovered and copied with every frame kept within what the
// toolkit can index; text pasted into one-line fields keeps its line breaks
// as separators; fields draw the letters of other scripts from the
// embedded faces.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/page.h"
#include "desktop/app/paste.h"
#include "desktop/app/theme.h"
#include "desktop/compute/compute.h"
#include "desktop/data/model_entry.h"
#include "support/drawn_text.h"
#include "support/long_answers.h"
#include "app_frames.h"
#include "window_support.h"

namespace desktop {
namespace long_answers_test {
namespace {

using desktop_test::count_of;
using desktop_test::DrawnText;
using desktop_test::sine_samples;
using desktop_test::window_named;
using window_test::bare_app;
using window_test::FakeGui;

constexpr int kKeyV = 86;  // GLFW_KEY_V

// The whole window of an App on a window-less GUI, 1320 x 860, frame by
// frame: input is set between frames, as the window shell sets it.
class LongPage : public window_test::AppOnFakeGui {
 protected:
  // Opens a page and computes it here with the given input texts.
  CapabilityPage& open_computed(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values) {
    open_capability(*app_, fake_->gui, kModelId, key, false);
    CapabilityPage* page = app_->page();
    EXPECT_NE(page, nullptr) << key;
    for (const auto& [symbol, text] : values)
      for (FormInput& in : page->form.inputs)
        if (in.symbol == symbol) in.value_text = text;
    page->result = run_compute(signal_processing_entry(), page->form);
    return *page;
  }

  // One frame with the pointer at `mouse`, turning the wheel by `wheel`;
  // the glyphs it drew.
  DrawnText frame(ImVec2 mouse = ImVec2(-100.0f, -100.0f), float wheel = 0.0f, bool button = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseWheel = wheel;
    io.MouseDown[0] = button;
    fake_->next_frame();
    app_update(*app_, fake_->gui);
    const int dropped = fake_->windowless().dropped_drawings();
    const ImDrawData* data = fake_->windowless().render();
    EXPECT_EQ(fake_->windowless().dropped_drawings(), dropped) << "a drawing was too large for the toolkit";
    EXPECT_EQ(desktop_test::wrapped_indices_drawn(data), 0u);
    return DrawnText::of(data);
  }
  // Puts the text on the clipboard and presses Ctrl+V, frame by frame as
  // the window feeds keys.
  void paste(const char* text) {
    ImGui::SetClipboardText(text);
    KeyEventQueue keys;
    keys.key(kKeyLeftControl, KeyEventQueue::Action::Press);
    keys.key(kKeyV, KeyEventQueue::Action::Press);
    keys.key(kKeyV, KeyEventQueue::Action::Release);
    keys.key(kKeyLeftControl, KeyEventQueue::Action::Release);
    for (int i = 0; i < 4; ++i) {
      keys.apply_frame(ImGui::GetIO());
      fake_->next_frame();
      app_update(*app_, fake_->gui);
      fake_->windowless().render();
    }
  }
  void click(ImVec2 at) {
    frame(at);
    frame(at, 0.0f, true);
    frame(at);
  }
};

// ------------------------------------------------------------ long answers

struct LongCase {
  const char* key;
  std::vector<std::pair<std::string, std::string>> values;
  const char* long_symbol;  // the output holding the long list
  size_t items;             // its length
};

// Every long list output at its inputs' limits (a window of 100,000
// samples, a DFT of 65,536, a full linear convolution of 20,000 by 20,000)
// and at the sizes first seen to stop the program.
TEST_F(LongPage, PagesAtTheInputLimitsScrollHoverAndCopyWithinTheIndexRange) {
  const LongCase cases[] = {
      {"window_coefficients", {{"N", "2000"}}, "w", 2000},
      {"window_coefficients", {{"N", "100000"}}, "w", 100000},
      {"dft_spectrum", {{"x", sine_samples(65536, ", ")}}, "magnitude", 65536},
      {"inverse_dft", {{"re_", sine_samples(65536, ", ")}, {"im", sine_samples(65536, ", ")}}, "real", 65536},
      {"linear_convolution", {{"x", sine_samples(1000, ", ")}, {"h", sine_samples(1000, ", ")}}, "y", 1999},
      {"linear_convolution", {{"x", sine_samples(20000, ", ")}, {"h", sine_samples(20000, ", ")}}, "y", 39999},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.long_symbol + " of " + std::to_string(c.items));
    CapabilityPage& page = open_computed(c.key, c.values);
    ASSERT_TRUE(page.result->solved) << page.result->message;
    const auto row = std::find_if(page.result->rows.begin(), page.result->rows.end(),
                                  [&](const AnswerRow& r) { return r.symbol == c.long_symbol; });
    ASSERT_NE(row, page.result->rows.end());
    EXPECT_EQ(count_of(row->exact_text, ",") + 1, c.items);
    // The explanation quotes long lists cut, as the answer row shows them:
    // after a whole value, with the count of those left out.
    if (page.result->explanation) {
      const std::string& e = *page.result->explanation;
      EXPECT_LT(e.size(), 12000u);
      const DisplayCut cut = cut_display(row->display_text);
      const std::string count = cut.note.substr(0, cut.note.find(';')) + ")";
      EXPECT_NE(e.find(cut.value + " " + count), std::string::npos) << e.substr(e.size() > 400 ? e.size() - 400 : 0);
    }
    app_->scroll_to_top = true;
    DrawnText t = frame();
    t = frame();

    // The value as drawn, scrolled into view whole: whole values, then the
    // count of the others in the muted colour.
    const std::string drawn_symbol = std::string(c.long_symbol) + "=[";
    auto page_text = [] { return DrawnText({window_named("##central-page")->DrawList}); };
    for (int notch = 0; notch < 60 && !(page_text().shows(drawn_symbol) && page_text().shows("Copy takes them all"));
         ++notch)
      t = frame(ImVec2(1294.0f, 520.0f), -1.0f);  // the wheel over the page's scroll bar
    const DrawnText value_text = page_text();
    const auto at = t.bounds_of(drawn_symbol);
    ASSERT_TRUE(at.has_value()) << "the long value is drawn";
    const std::string from_value =
        value_text.text().substr(value_text.text().find(drawn_symbol) + drawn_symbol.size() - 1);
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(from_value, row->display_text, "; Copy takes them all"));
    EXPECT_EQ(value_text.colour_of("more values; Copy takes them all"), kLightPalette.muted.to_imgui());

    // The value hovered: its hover text is cut as the value is, after a
    // whole value with the count of the others, and stands above or below
    // the value, clear of the pointer (the whole row on screen leaves room
    // for fewer than 1500 characters: the text is cut further).
    const ImVec2 on_value(at->max.x + 40.0f, (at->min.y + at->max.y) / 2.0f);
    frame(on_value);
    frame(on_value);
    ImGuiWindow* tip = window_named("##Tooltip");
    ASSERT_NE(tip, nullptr) << "the hover text shows";
    const DrawnText tip_text({tip->DrawList});
    EXPECT_EQ(tip_text.text().substr(0, 1), "[") << tip_text.text().substr(0, 40);
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(tip_text.text(), row->exact_text, "; Copy takes them all",
                                                           false));
    const auto note = value_text.bounds_of("Copy takes them all");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(desktop_test::hover_text_clear(tip, on_value, at->min.y, note->max.y, ImGui::GetIO().DisplaySize));
    EXPECT_LT(tip_text.glyphs().size(), 1600u);
    EXPECT_TRUE(desktop_test::lines_break_between_values(tip_text));

    // Copy, at the right end of the row's first line, takes every digit.
    const auto copy = t.centre_of_button("Copy", "takes them all");
    ASSERT_TRUE(copy.has_value());
    fake_->recorded->clipboard.clear();
    click(ImVec2(copy->x, (at->min.y + at->max.y) / 2.0f));
    ASSERT_EQ(fake_->recorded->clipboard.size(), 1u);
    EXPECT_TRUE(fake_->recorded->clipboard[0] == copy_text(*row))
        << fake_->recorded->clipboard[0].substr(0, 80) << " copied of " << copy_text(*row).size() << " characters";

    // From top to end, the pointer sweeping the page (over the values and
    // their hover texts) while the wheel turns.
    ImGuiWindow* central = window_named("##central-page");
    ASSERT_NE(central, nullptr);
    ASSERT_GT(central->ScrollMax.y, 0.0f);
    int frames = 0;
    for (; frames < 400 && central->Scroll.y < central->ScrollMax.y; ++frames) {
      const float x = 380.0f + static_cast<float>((frames * 97) % 880);
      const float y = 120.0f + static_cast<float>((frames * 53) % 700);
      frame(ImVec2(x, y), -1.0f);
      central = window_named("##central-page");
      ASSERT_NE(central, nullptr);
    }
    EXPECT_GE(central->Scroll.y, central->ScrollMax.y) << "scrolled to the end in " << frames << " frames";
    t = frame(ImVec2(800.0f, 500.0f));
    EXPECT_EQ(t.text().find("\ufffd"), std::string::npos);
  }
}

// Should one text or shape still need more vertices than 16-bit indices
// reach, it is left out of the frame and the program goes on.
TEST(LongAnswersGuard, ADrawingPastTheIndexRangeIsLeftOutInsteadOfStopping) {
  WindowlessGui gui;
  const std::string digits = sine_samples(6000, ", ");  // some 50,000 glyphs
  for (int i = 0; i < 3; ++i) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(600.0f);
    ImGui::TextUnformatted(digits.data(), digits.data() + digits.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    gui.render();
    gui.next_frame();
  }
  EXPECT_GE(gui.dropped_drawings(), 1);
  // Later frames draw as before.
  const int dropped = gui.dropped_drawings();
  for (int i = 0; i < 2; ++i) {  // a new window shows from its second frame
    gui.next_frame();
    ImGui::Begin("after");
    ImGui::TextUnformatted("still drawing");
    ImGui::End();
  }
  const DrawnText t = DrawnText::of(gui.render());
  EXPECT_EQ(gui.dropped_drawings(), dropped);
  EXPECT_TRUE(t.shows("still drawing"));
}

// What is left on the screen once a drawing is left out: the renderer
// draws no index that wrapped around (stray triangles), and the rest of
// the frame, in the same window and in others, is drawn as it would be.
TEST(LongAnswersGuard, WhatStaysDrawnIsWholeWhereverTheDrawingTooLargeComes) {
  const std::string digits = sine_samples(6000, ", ");  // some 50,000 glyphs
  struct Case {
    const char* label;
    bool in_tooltip;  // else in a window of its own
    bool text_after;  // more is drawn after it in the same window
  };
  const Case cases[] = {
      {"the last drawing of a hover text", true, false},
      {"a hover text that goes on after it", true, true},
      {"a window that goes on after it", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WindowlessGui gui;
    ImDrawData* data = nullptr;
    for (int i = 0; i < 3; ++i) {  // a new window shows from its second frame
      gui.next_frame();
      ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
      ImGui::Begin("page before");
      ImGui::TextUnformatted("drawn before it");
      ImGui::End();
      if (c.in_tooltip) {
        ImGui::BeginTooltip();
      } else {
        ImGui::SetNextWindowPos(ImVec2(300.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(700.0f, 600.0f));
        ImGui::Begin("long");
      }
      ImGui::TextUnformatted("above it");
      ImGui::PushTextWrapPos(600.0f);
      ImGui::TextUnformatted(digits.data(), digits.data() + digits.size());
      ImGui::PopTextWrapPos();
      if (c.text_after) {  // drawn after it, on screen: at the window's top
        ImGui::SetCursorPos(ImVec2(200.0f, 40.0f));
        ImGui::TextUnformatted("drawn later");
      }
      if (c.in_tooltip)
        ImGui::EndTooltip();
      else
        ImGui::End();
      ImGui::SetNextWindowPos(ImVec2(20.0f, 700.0f));
      ImGui::Begin("page after");
      ImGui::TextUnformatted("drawn after it");
      ImGui::End();
      data = gui.render();
    }
    EXPECT_GE(gui.dropped_drawings(), 1);
    EXPECT_EQ(desktop_test::wrapped_indices_drawn(data), 0u) << "stray triangles of wrapped indices";
    const DrawnText drawn = DrawnText::of_triangles(data);
    EXPECT_TRUE(drawn.shows("drawn before it"));
    EXPECT_TRUE(drawn.shows("drawn after it"));
    EXPECT_TRUE(drawn.shows("above it"));
    if (c.text_after) {
      EXPECT_TRUE(drawn.shows("drawn later"));
    }
    EXPECT_FALSE(drawn.shows(digits.substr(0, 40))) << "the drawing too large is left out";
    EXPECT_LT(drawn.glyphs().size(), 200u);
  }
}

// ---------------------------------------------------------------- pasting

TEST(PastedText, LineBreaksTabsAndOtherControlCharactersBecomeSeparators) {
  using namespace std::string_literals;
  struct Case {
    std::string pasted;
    const char* as_list;    // joined for a list field
    const char* as_number;  // joined for any other field
  };
  const Case cases[] = {
      {"5000\0" "999"s, "5000, 999", "5000 999"},         // a NUL ends nothing
      {"1\0" "2\0\0" "3\0"s, "1, 2, 3", "1 2 3"},
      {"\0" "7"s, "7", "7"},
      {"50\x01" "00\x1f" "1\x7f" "2"s, "50, 00, 1, 2", "50 00 1 2"},  // nor do the other controls join values
      {"1 \0 2"s, "1, 2", "1 2"},
      {"1\n2\n3\n4", "1, 2, 3, 4", "1 2 3 4"},
      {"5000\n6000", "5000, 6000", "5000 6000"},
      {"5000\r\n6000\r\n", "5000, 6000", "5000 6000"},  // CR LF is one break; none at the end
      {"\n\n1\n\n\n2\n\n", "1, 2", "1 2"},                // runs of breaks are one, the ends go
      {"1\r2\r3", "1, 2, 3", "1 2 3"},
      {"1\t2\t3", "1, 2, 3", "1 2 3"},                   // a spreadsheet row
      {"1 \t 2\n  3  ", "1, 2, 3  ", "1 2 3  "},          // blanks beside a break go with it
      {"  1\n2", "  1, 2", "  1 2"},                      // other blanks stay
      {"1,\n2,\n3", "1, 2, 3", "1, 2, 3"},                // a comma already there is not doubled
      {"1\n, 2", "1 , 2", "1 , 2"},
      {"1\v2\f3", "1, 2, 3", "1 2 3"},
      {"1\xC2\x85" "2\xE2\x80\xA8" "3\xE2\x80\xA9" "4", "1, 2, 3, 4", "1 2 3 4"},
      {"1 2, 3", "1 2, 3", "1 2, 3"},                     // no break: as it is
      {"\n\r\n\t ", "", ""},
      {"", "", ""},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA\n\xD1\x81\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA, \xD1\x81\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA \xD1\x81\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_pasted_lines(c.pasted, ", "), c.as_list) << c.pasted;
    EXPECT_EQ(join_pasted_lines(c.pasted, " "), c.as_number) << c.pasted;
  }
}

// A NUL in the clipboard's text, as the window reads it with every byte:
// Ctrl+V in a number field, a list field and the ask box keeps what comes
// after it, apart, instead of the text ending there (the platform's reader
// gives only what comes before it).
TEST_F(LongPage, CtrlVKeepsWhatComesAfterANul) {
  using namespace std::string_literals;
  struct Case {
    const char* key;
    const char* symbol;  // none: the ask box
    std::string bytes;
    const char* value;
  };
  const Case cases[] = {
      {"alias_frequency", "f", "5000\0" "999"s, "5000 999"},
      {"dft_spectrum", "x", "1\0" "2\0" "3\0"s, "1, 2, 3"},
      {"alias_frequency", nullptr, "A 7 kHz tone is sampled at 10 kHz.\0What is the alias frequency?"s,
       "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ImGui::ClearActiveID();
    open_capability(*app_, fake_->gui, kModelId, c.key, false);
    ASSERT_NE(app_->page(), nullptr);
    std::string* value = &app_->question_text;
    for (FormInput& in : app_->page()->form.inputs)
      if (c.symbol != nullptr && in.symbol == c.symbol) value = &in.value_text;
    value->clear();
    if (c.symbol != nullptr) {
      app_->pending_focus = c.symbol;
      frame();
      frame();
    } else {
      const auto ask = frame().centre_of("Ask in words");
      ASSERT_TRUE(ask.has_value());
      click(*ask);
    }
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field took the focus";
    fake_->windowless().offer_clipboard_bytes(c.bytes);
    paste(c.bytes.c_str());  // the platform's own text ends at the NUL
    fake_->windowless().offer_clipboard_bytes(std::nullopt);
    EXPECT_EQ(*value, c.value);
  }
}

// Ctrl+V in the form's list and number fields and in the search box, with
// the clipboard holding a column of numbers.
TEST_F(LongPage, CtrlVKeepsTheLinesOfAPastedColumnApart) {
  struct Case {
    const char* key;
    const char* symbol;
    const char* pasted;
    const char* value;
  };
  const Case cases[] = {
      {"dft_spectrum", "x", "1\n2\n3\n4\n", "1, 2, 3, 4"},
      {"dft_spectrum", "x", "0.5\r\n-1.25\r\n2e3\r\n", "0.5, -1.25, 2e3"},
      {"alias_frequency", "f", "5000\n6000", "5000 6000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.symbol);
    ImGui::ClearActiveID();
    open_capability(*app_, fake_->gui, kModelId, c.key, false);
    ASSERT_NE(app_->page(), nullptr);
    for (FormInput& in : app_->page()->form.inputs)
      if (in.symbol == c.symbol) in.value_text.clear();
    app_->pending_focus = c.symbol;
    frame();
    frame();
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field took the focus";
    paste(c.pasted);
    const FormInput* in = nullptr;
    for (const FormInput& i : app_->page()->form.inputs)
      if (i.symbol == c.symbol) in = &i;
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->value_text, c.value);
  }

  // The search box joins with blanks.
  app_->focus_search = true;
  frame();
  frame();
  ASSERT_NE(ImGui::GetActiveID(), 0u) << "the search box took the focus";
  paste("alias\nfrequency\n");
  EXPECT_EQ(app_->search_text, "alias frequency");
}

// ------------------------------------------------------------ other scripts

// Letters and signs of the scripts the embedded faces cover, in the fonts
// the user's text is drawn with.
TEST(UserText, TheFontsOfUserTextHaveTheFacesLettersOfOtherScripts) {
  WindowlessGui gui;
  const std::u32string samples[] = {
      U"\u0141\u00f3d\u017a",                    // Polish
      U"\u0441\u0438\u0433\u043d\u0430\u043b",   // Russian
      U"\u05e9\u05dc\u05d5\u05dd",               // Hebrew
      U"\u0633\u0644\u0627\u0645",               // Arabic
      U"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1",   // Greek
      U"\u1f00\u1f10",                           // polytonic Greek
      U"\u0111\u01b0\u1eddng",                   // Vietnamese
      U"\u10e1\u10d0\u10e5",                     // Georgian
      U"\u0540\u0561\u0575",                     // Armenian
      U"\u011f\u0131\u015f\u0130",               // Turkish
      U"e\u0301a\u0308",                         // combining accents
      U"\u20ac\u20b9\u20bd\u2116\u2192\u2713\u2605\u2502",  // signs, arrows, ticks, stars, box lines
  };
  const std::pair<const char*, FontPick> fonts[] = {
      {"body", text_style_font(TextStyle::Body)},
      {"small", text_style_font(TextStyle::Small)},
      {"monospace", text_style_font(TextStyle::Monospace)},
      {"default", FontPick{ImGui::GetIO().FontDefault, 0.0f}},
  };
  for (const auto& [name, pick] : fonts) {
    ASSERT_NE(pick.font, nullptr) << name;
    for (const std::u32string& s : samples)
      for (char32_t c : s)
        EXPECT_NE(pick.font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << name << " U+" << std::hex << static_cast<unsigned>(c);
  }
}

// The ask box, the search box and a form field draw the user's letters,
// not the replacement sign.
TEST_F(LongPage, FieldsDrawTheUsersLetters) {
  const std::string words = "\u0141\u00f3d\u017a \u0441\u0438\u0433\u043d\u0430\u043b \u05e9\u05dc\u05d5\u05dd";
  app_->question_text = words;
  app_->search_text = words;
  open_capability(*app_, fake_->gui, kModelId, "alias_frequency", false);
  ASSERT_NE(app_->page(), nullptr);
  app_->page()->form.inputs[0].value_text = words;
  frame();
  const DrawnText t = frame();
  EXPECT_EQ(count_of(t.text(), DrawnText::squeeze(words)), 3u) << t.text().substr(0, 200);
  EXPECT_EQ(t.text().find("\ufffd"), std::string::npos);
}

}  // namespace
}  // namespace long_answers_test
}  // namespace desktop
