// What the user types or pastes, in the real window under Xvfb: a pasted
// NUL keeps what follows it (and the program's own copy pastes back at
// once), a question too long to read says why, and a long question is
// quoted by its beginning, so that the page under the card stays in view.
// Run-on values are read the same with their names before or after them,
// and values go only where their own names put them.
// Real X input (xdotool) pastes and presses Enter, the clipboard is filled
// with xclip (every byte, a NUL too), what is on screen is read back from
// the frame's glyphs, and screenshots go into the build tree
// (gui-output/typed_*.png), light and dark, at the start size and the
// smallest. Runs itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <tuple>

#include "desktop/app/app_state.h"
#include "desktop/app/page.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"

namespace typed_text_gui_test {
namespace {

using desktop_test::DrawnText;
using namespace std::string_literals;

// These tests send X input and use the clipboard.
bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

struct Look {
  const char* theme;
  int width, height;
  std::string name(const std::string& what) const {
    return "typed_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
// Each test is looked at in both themes and at both sizes.
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 760, 520}, {"dark", 1320, 860}, {"light", 760, 520}};

class TypedText : public gui_test::WindowDriver {
 protected:
  void open(const Look& look, const std::string& key = "") { open_at(look.theme, look.width, look.height, key); }
  // The ask box takes the clipboard's text; gives whether it holds `want`.
  bool paste_into_ask_box(const std::string& text, const std::string& want) {
    put_on_clipboard(text);
    const auto mark = screen().bounds_of("ZENTHO");  // the ask box follows the wordmark
    if (!mark) return false;
    click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
    if (!frames_until([] { return ImGui::GetActiveID() != 0; })) return false;
    xdo("key --clearmodifiers ctrl+a");
    frames(2);
    xdo("key --clearmodifiers ctrl+v");
    return frames_until([&] { return app_->question_text == want; }, 500);
  }
  // Types the text into the focused field key by key. A character the
  // keyboard map lacks ("Ω", "₀") is one xdotool binds to a spare key,
  // presses and unbinds: the window reads the press only while the key is
  // bound, so xdotool types it beside the frames that take it.
  bool type_with_unicode(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = at;
      const bool ascii = static_cast<unsigned char>(text[at]) < 0x80;
      if (ascii) {
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
        xdo("type --delay 4 '" + text.substr(at, end - at) + "'");
      } else {
        end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        // xdotool types a character the keyboard map lacks by binding it to
        // a spare key for the moment of the press; on a busy machine the
        // window may read that press with the map as it was again, and the
        // character never arrives. Nothing else arrives in its place: it is
        // then typed once more.
        const std::string want = text.substr(0, end);
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
          FILE* typing = popen(("xdotool type --delay 200 '" + text.substr(at, end - at) + "'").c_str(), "r");
          if (typing == nullptr) return false;
          typed = frames_until([&] { return app_->question_text == want; }, 500);
          pclose(typing);
          if (!typed) typed = frames_until([&] { return app_->question_text == want; }, 200);
          if (!typed && app_->question_text != text.substr(0, at)) return false;
        }
        if (!typed) return false;
      }
      if (!frames_until([&] { return app_->question_text == text.substr(0, end); })) return false;
      at = end;
    }
    return true;
  }
  // Enter in the ask box; frames until the question was read.
  void submit_with_enter() {
    xdo("key Return");
    EXPECT_TRUE(frames_until([&] { return app_->not_read.has_value() || app_->reading.has_value(); }))
        << "the question was read";
    frames(4);
  }
};

// "5000␀999" pasted into a number field is 5000 and 999, which the engine
// refuses, not 5000; a question pasted with a NUL inside is read whole.
TEST_F(TypedText, ANulPastedKeepsWhatFollowsIt) {
  if (!with_a_display()) return;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name("nul"));
    ASSERT_NO_FATAL_FAILURE(open(look, "alias_frequency"));
    put_on_clipboard("5000\0" "999"s);
    ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return page()->form.inputs[0].value_text == "5000 999"; }, 500))
        << page()->form.inputs[0].value_text;
    const uint64_t before = app_->generation;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->generation != before; }));
    ASSERT_TRUE(wait_computed());
    EXPECT_FALSE(page()->result->solved) << "5000 999 is not read as 5000";
    ASSERT_TRUE(scroll_to("An input cannot be used").has_value());
    EXPECT_TRUE(screen().shows("5000 999"));
    screenshot(look.name("nul_number"));

    // The question, pasted with a NUL between its sentences.
    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box("A 7 kHz tone is sampled at 10 kHz.\0What is the alias frequency?"s,
                                   "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?"))
        << app_->question_text;
    submit_with_enter();
    ASSERT_TRUE(app_->reading.has_value()) << "the question was read";
    ASSERT_TRUE(wait_computed());
    const DrawnText t = screen();
    EXPECT_TRUE(t.shows("Your question: A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?"));
    EXPECT_TRUE(t.shows("Read from the question: f = 7 kHz, fs = 10 kHz."));
    screenshot(look.name("nul_question"));
    TearDown();
  }
}

// What the program copied itself (its Copy button, Ctrl+C in a field) is
// served by the program: pasted back in the frame that takes the key,
// without a wait on the X server for an answer from this very window
// (which would come only frames later).
TEST_F(TypedText, TheProgramsOwnCopyPastesBack) {
  if (!with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open(kLooks[0], "alias_frequency"));
  ASSERT_TRUE(page()->result->solved);
  const std::string copied = desktop::copy_text(page()->result->rows[0]);
  const auto copy = screen().centre_of_button("Copy", "takes them all");
  ASSERT_TRUE(copy.has_value());
  click(*copy);
  const auto mark = screen().bounds_of("ZENTHO");
  ASSERT_TRUE(mark.has_value());
  click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
  ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
  xdo("key --clearmodifiers ctrl+v");
  bool pressed = false;
  for (int i = 0; i < 500 && !pressed; ++i) {
    frame();
    pressed = ImGui::GetIO().KeysDown[GLFW_KEY_V];
  }
  ASSERT_TRUE(pressed) << "V went down";
  EXPECT_EQ(app_->question_text, copied) << "pasted in the frame of the key";
}

// Values run on with their names after them, typed key by key, and the
// same facts with the names before them, pasted: both are read into the
// same inputs and computed; a question whose words name its values either
// way places neither value and the card says why.
TEST_F(TypedText, RunOnValuesAreReadWhereverTheirNamesStand) {
  if (!with_a_display()) return;
  const std::string after = "What is the magnitude of a 2nd order butterworth with 1 kHz cutoff 3 kHz frequency?";
  const std::string before = "What is the magnitude of a 2nd order butterworth with cutoff 1 kHz frequency 3 kHz?";
  const std::string either = "bilinear RC lowpass 3 kHz cutoff 1 kHz";
  for (const Look& look : {kLooks[0], kLooks[1]}) {
    SCOPED_TRACE(look.name("run_on"));
    ASSERT_NO_FATAL_FAILURE(open(look));
    const auto mark = screen().bounds_of("ZENTHO");  // the ask box follows the wordmark
    ASSERT_TRUE(mark.has_value());
    click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
    xdo("type --delay 4 '" + after + "'");
    ASSERT_TRUE(frames_until([&] { return app_->question_text == after; })) << app_->question_text;
    submit_with_enter();
    ASSERT_TRUE(app_->reading.has_value()) << "the question was read";
    ASSERT_TRUE(wait_computed());
    EXPECT_TRUE(page()->result->solved);
    EXPECT_EQ(input("fc").value_text + " " + input("fc").unit_text, "1 kHz");
    EXPECT_EQ(input("f").value_text + " " + input("f").unit_text, "3 kHz");
    EXPECT_TRUE(screen().shows("Read from the question: N = 2, fc = 1 kHz, f = 3 kHz."));
    screenshot(look.name("run_on_after"));

    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(before, before)) << app_->question_text;
    const uint64_t generation = app_->generation;
    submit_with_enter();
    ASSERT_TRUE(frames_until([&] { return app_->generation != generation; }));
    ASSERT_TRUE(wait_computed());
    EXPECT_TRUE(page()->result->solved);
    EXPECT_TRUE(screen().shows("Read from the question: N = 2, fc = 1 kHz, f = 3 kHz."));
    screenshot(look.name("run_on_before"));

    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(either, either)) << app_->question_text;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->reading.has_value() && app_->reading->question == either; }));
    EXPECT_TRUE(app_->reading->inputs.empty());
    EXPECT_EQ(input("fc").value_text, "");
    EXPECT_EQ(input("fs").value_text, "");
    // The card above the form says why (in the small window the form,
    // whose first empty field takes the focus, is scrolled into view).
    app_->scroll_to_top = true;
    const bool noted =
        frames_until([&] { return screen().shows("fc is 3 kHz or 1 kHz as the words between them are read"); }, 200);
    screenshot(look.name("run_on_either"));
    ASSERT_TRUE(noted) << screen().text().substr(0, 800);
    EXPECT_FALSE(screen().shows("Read from the question:"));
    TearDown();
  }
}

// Values go where their own names put them: names from the model's words
// for each input, typed key by key; a run of twenty values named after
// them pasted over three lines, whose four the capability takes are placed
// and the sixteen others are not; and two lists named by words the reader
// does not know, which order places nowhere, the card saying why.
TEST_F(TypedText, ValuesGoWhereTheirOwnNamesPutThem) {
  if (!with_a_display()) return;
  const std::string named = "bilinear RC lowpass: corner 1 kHz, sample frequency 8 kHz";
  std::string run = "butterworth order 1 kHz passband 2 kHz stopband\n3 dB ripple 40 dB attenuation\n";
  for (int i = 1; i <= 16; ++i) run += std::to_string(i) + " kHz zorp" + std::to_string(i % 3) + (i < 16 ? " " : "");
  std::string run_joined = run;
  for (char& c : run_joined)
    if (c == '\n') c = ' ';
  const std::string unknown = "total noise figure zudirum [20, 10] dB vorduk [1, 8] dB";
  for (const Look& look : {kLooks[0], kLooks[1]}) {
    SCOPED_TRACE(look.name("own_names"));
    ASSERT_NO_FATAL_FAILURE(open(look));
    const auto mark = screen().bounds_of("ZENTHO");  // the ask box follows the wordmark
    ASSERT_TRUE(mark.has_value());
    click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
    xdo("type --delay 4 '" + named + "'");
    ASSERT_TRUE(frames_until([&] { return app_->question_text == named; })) << app_->question_text;
    submit_with_enter();
    ASSERT_TRUE(app_->reading.has_value()) << "the question was read";
    EXPECT_EQ(input("fc").value_text + " " + input("fc").unit_text, "1 kHz");
    EXPECT_EQ(input("fs").value_text + " " + input("fs").unit_text, "8 kHz");
    screenshot(look.name("own_names_words"));

    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(run, run_joined)) << app_->question_text;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->reading.has_value() && app_->reading->question == run_joined; }));
    EXPECT_EQ(input("fp").value_text + " " + input("fp").unit_text, "1 kHz");
    EXPECT_EQ(input("fstop").value_text + " " + input("fstop").unit_text, "2 kHz");
    EXPECT_EQ(input("Rp").value_text, "3.0");
    EXPECT_EQ(input("As").value_text, "40.0");
    app_->scroll_to_top = true;
    const bool counted = frames_until([&] { return screen().shows("16 stated value(s) could not be placed"); }, 200);
    screenshot(look.name("own_names_twenty"));
    EXPECT_TRUE(counted) << screen().text().substr(0, 800);

    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(unknown, unknown)) << app_->question_text;
    xdo("key Return");
    ASSERT_TRUE(frames_until([&] { return app_->reading.has_value() && app_->reading->question == unknown; }));
    EXPECT_TRUE(app_->reading->inputs.empty());
    EXPECT_EQ(input("nf_db").value_text, "");
    EXPECT_EQ(input("gain_db").value_text, "");
    app_->scroll_to_top = true;
    const bool noted =
        frames_until([&] { return screen().shows("this reader does not know the word 'zudirum'"); }, 200);
    screenshot(look.name("own_names_unknown"));
    EXPECT_TRUE(noted) << screen().text().substr(0, 800);
    TearDown();
  }
}

// Symbols as textbooks write them: a question typed key by key with a
// Unicode subscript ("Z₀") and one pasted over two lines with symbols
// written with their index ("a_k", "b[k]"). Each value goes to the input
// its symbol names, the subscript's digit is no value, and the answer
// comes at once.
TEST_F(TypedText, TextbookNotationIsReadAsWritten) {
  if (!with_a_display()) return;
  const std::string typed = "reflection coefficient, Z_L = 100 \u03A9, Z\u2080 = 50 \u03A9";
  const std::string pasted = "DC gain of a digital filter\na_k = [1, -0.2, 0.1]; b[k]=[1, 2, 1]";
  const std::string pasted_joined = "DC gain of a digital filter a_k = [1, -0.2, 0.1]; b[k]=[1, 2, 1]";
  for (const Look& look : {kLooks[0], kLooks[1]}) {
    SCOPED_TRACE(look.name("notation"));
    ASSERT_NO_FATAL_FAILURE(open(look));
    const auto mark = screen().bounds_of("ZENTHO");  // the ask box follows the wordmark
    ASSERT_TRUE(mark.has_value());
    click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
    ASSERT_TRUE(type_with_unicode(typed)) << app_->question_text;
    submit_with_enter();
    ASSERT_TRUE(app_->reading.has_value()) << "the question was read";
    ASSERT_TRUE(wait_computed());
    EXPECT_TRUE(page()->result->solved) << page()->result->message;
    EXPECT_EQ(page()->key, "reflection_coefficient");
    EXPECT_EQ(input("RL").value_text + " " + input("RL").unit_text, "100 \u03A9");
    EXPECT_EQ(input("Z0").value_text + " " + input("Z0").unit_text, "50 \u03A9");
    EXPECT_TRUE(screen().shows("Your question: " + typed));
    EXPECT_TRUE(screen().shows("Read from the question: RL = 100 \u03A9, Z0 = 50 \u03A9."));
    screenshot(look.name("notation_typed"));

    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(pasted, pasted_joined)) << app_->question_text;
    const uint64_t generation = app_->generation;
    submit_with_enter();
    ASSERT_TRUE(frames_until([&] { return app_->generation != generation; }));
    ASSERT_TRUE(wait_computed());
    EXPECT_TRUE(page()->result->solved) << page()->result->message;
    EXPECT_EQ(page()->key, "dc_gain");
    EXPECT_EQ(input("b").value_text, "1, 2, 1");
    EXPECT_EQ(input("a").value_text, "1, -0.2, 0.1");
    EXPECT_TRUE(screen().shows("Read from the question: b = 1, 2, 1, a = 1, -0.2, 0.1."));
    screenshot(look.name("notation_pasted"));
    EXPECT_TRUE(scroll_to("4.44444").has_value()) << "the gain, 4 / 0.9";
    screenshot(look.name("notation_pasted_answer"));
    TearDown();
  }
}

// Questions longer than the reader takes: the card says why, in the
// engine's words, and quotes the question by its first 300 characters.
TEST_F(TypedText, QuestionsTooLongToReadSayWhy) {
  if (!with_a_display()) return;
  std::string long_question = "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";
  while (long_question.size() < 2001) long_question += " Note that the tone comes from a test generator.";
  long_question.resize(2001);
  std::string many_words;  // 400 words in some 1,600 characters
  for (int i = 0; i < 400; ++i) many_words += "Hz, ";
  many_words.pop_back();
  const std::tuple<const char*, std::string, const char*> cases[] = {
      {"longer", long_question, "The question is longer than 2000 characters."},
      {"words", many_words, "The question is too long to read."},
  };
  for (const Look& look : kLooks) {
    for (const auto& [what, question, message] : cases) {
      SCOPED_TRACE(look.name(what));
      ASSERT_NO_FATAL_FAILURE(open(look));
      ASSERT_TRUE(paste_into_ask_box(question, question));
      submit_with_enter();
      ASSERT_TRUE(app_->not_read.has_value());
      EXPECT_EQ(app_->not_read->message, message);
      const DrawnText t = screen();
      EXPECT_TRUE(t.shows("Not read"));
      EXPECT_TRUE(t.shows(message));
      EXPECT_FALSE(t.shows("No model reads this question"));
      EXPECT_TRUE(t.shows("Your question: " + desktop::quoted_question(question)));
      EXPECT_EQ(desktop::quoted_question(question).substr(desktop::quoted_question(question).size() - 3), "\u2026");
      EXPECT_FALSE(t.shows(question.substr(0, 320)));
      screenshot(look.name(std::string("too_long_") + what));
      TearDown();
    }
  }
}

// A question of 92 KB pasted into the ask box: the not-read card quotes
// its beginning and the page stays in view under it, on the home view and
// on a capability page; a long question that is read is quoted so too.
TEST_F(TypedText, A92KBQuestionIsQuotedByItsBeginning) {
  if (!with_a_display()) return;
  std::string pasted;
  while (pasted.size() < 92 * 1024)
    pasted += "Sample " + std::to_string(pasted.size()) + " of the tone sampled at 10 kHz reads 0.25 V. ";
  std::string read_question = "What is the total harmonic distortion of a signal with harmonic amplitudes [10";
  for (int i = 0; i < 80; ++i) read_question += ", 0.0" + std::to_string(10 + i);
  read_question += "]?";  // 640 characters
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name("92kb"));
    ASSERT_NO_FATAL_FAILURE(open(look));
    ASSERT_TRUE(paste_into_ask_box(pasted, pasted)) << app_->question_text.size() << " bytes in the ask box";
    const auto ask = screen().centre_of("Ask");
    ASSERT_TRUE(ask.has_value());
    click(*ask);
    ASSERT_TRUE(frames_until([&] { return app_->not_read.has_value(); }, 500));
    frames(4);
    DrawnText t = screen();
    EXPECT_TRUE(t.shows("The question is longer than 2000 characters."));
    EXPECT_TRUE(t.shows("Your question: " + desktop::quoted_question(pasted)));
    EXPECT_FALSE(t.shows(pasted.substr(0, 320)));
    screenshot(look.name("92kb_home"));
    // The model's overview under the card, a few notches of the wheel away
    // at most (the whole question would fill some 2,000 lines).
    EXPECT_TRUE(scroll_to("capabilities in").has_value()) << "the model's overview under the card";

    // Another page: the card stays above it, as high as before.
    desktop::open_capability(*app_, shell_->gui(), desktop::kModelId, "alias_frequency", true);
    ASSERT_TRUE(wait_computed());
    t = screen();
    EXPECT_TRUE(t.shows("Not read"));
    screenshot(look.name("92kb_page"));
    EXPECT_TRUE(scroll_to("Fill in the inputs").has_value()) << "the form under the card";

    // A question of 640 characters that is read: the reading card quotes
    // its first 300.
    app_->scroll_to_top = true;
    frames(2);
    ASSERT_TRUE(paste_into_ask_box(read_question, read_question));
    submit_with_enter();
    ASSERT_TRUE(app_->reading.has_value());
    ASSERT_TRUE(wait_computed());
    EXPECT_TRUE(page()->result->solved) << page()->result->message;
    t = screen();
    EXPECT_TRUE(t.shows("Read as:"));
    EXPECT_TRUE(t.shows("Your question: " + desktop::quoted_question(read_question)));
    EXPECT_FALSE(t.shows(read_question.substr(0, 320)));
    screenshot(look.name("long_read"));
    TearDown();
  }
}

}  // namespace
}  // namespace typed_text_gui_test
