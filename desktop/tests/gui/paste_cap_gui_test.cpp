// A field at the paste's limit of characters, in the real window under
// Xvfb: another program's text pasted into a number field that it would
// take past the limit is refused, the field keeping its text, with a line
// under the field that says so and moves nothing; at the window's smallest
// size in both themes, with a screenshot of each
// (gui-output/paste_field_full_*.png). A text of exactly as many four-byte
// characters as the limit, sent in parts that cut its characters, is pasted
// whole into an empty field. Runs itself under Xvfb when there is no
// display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <string>

#include "desktop/app/paste.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"
#include "support/failure_line.h"

namespace paste_cap_gui_test {
namespace {

using desktop_test::DrawnText;

class PasteCapWindow : public gui_test::WindowDriver {};

TEST_F(PasteCapWindow, APasteThatWouldTakeTheFieldPastTheLimitIsRefusedWithALine) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  const std::string almost(desktop::kPasteMaxChars - 2, '1');
  const std::string why = desktop::field_too_long_text();
  for (const char* theme : {"dark", "light"}) {
    SCOPED_TRACE(theme);
    ASSERT_NO_FATAL_FAILURE(open_at(theme, 760, 520, "alias_frequency"));
    desktop::FormInput& f = page()->form.inputs[0];
    f.value_text = almost;
    // Scrolled so that the next input shows too (its value, 10000), the
    // one the line must not cover.
    ASSERT_TRUE(scroll_to("10000").has_value());
    ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
    const ImGuiID field = ImGui::GetActiveID();
    xdo("key End");
    frames(3);
    ASSERT_NO_FATAL_FAILURE(put_on_clipboard("12345"));
    const DrawnText before = screen();
    xdo("key --clearmodifiers ctrl+v");
    ASSERT_TRUE(frames_until([&] { return screen().shows(why); }, 1500)) << "a line says why";
    EXPECT_TRUE(f.value_text == almost) << f.value_text.size() << " characters in the field";
    EXPECT_EQ(ImGui::GetActiveID(), field) << "the field is still edited";
    // The pointer off the page's controls: no hover text in the picture.
    point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
    const DrawnText shown = screen();
    const auto line = desktop_test::failure_line_box(shown, why);
    ASSERT_TRUE(line.has_value());
    EXPECT_GE(line->min.y, desktop_test::edited_field().Max.y) << "under the field";
    EXPECT_TRUE(desktop_test::drawn_in_front(shown, why)) << "in front of what lies under it";
    // The next input (its value, 10000) stays where it was, as does every
    // other text.
    EXPECT_EQ(desktop_test::first_glyph_moved(before, shown), "") << "the line moved no text";
    EXPECT_TRUE(shown.shows("10000")) << "the next input's value";
    screenshot(std::string("paste_field_full_") + theme + "_760x520");
    TearDown();
  }
}

// 16,000,000 four-byte characters (64,000,000 bytes), as much as a field
// holds, from an owner that sends them in parts of 4 MiB less a byte (as
// xclip sends parts of its own odd size): a part may begin with the bytes
// that end a character of the part before. Pasted over the whole text of
// field f, they are taken, with no line under the field (the toolkit's
// field holds each as U+FFFD); at the start size in the dark theme and at
// the smallest in the light one.
TEST_F(PasteCapWindow, AsManyFourByteCharactersAsTheLimitArePastedWhole) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  // 64 MB from an owner that is itself a program competing for the machine:
  // what is looked at is that it is taken whole, not how fast.
  const gui_test::LongPasteDeadline long_wait;
  std::string faces;
  faces.reserve(4 * desktop::kPasteMaxChars);
  for (size_t i = 0; i < desktop::kPasteMaxChars; ++i) faces += "\xF0\x9F\x98\x80";
  const auto file = gui_test::output_dir() / "paste_cap_faces.txt";
  std::ofstream(file, std::ios::binary) << faces;
  std::string().swap(faces);
  const size_t field_bytes = 3 * desktop::kPasteMaxChars;  // U+FFFD each
  struct Look {
    const char* theme;
    int width, height;
  };
  for (const Look look : {Look{"dark", 1320, 860}, Look{"light", 760, 520}}) {
    const std::string name = std::string(look.theme) + "_" + std::to_string(look.width) + "x" +
                             std::to_string(look.height);
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    desktop::FormInput& f = page()->form.inputs[0];
    ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
    gui_test::ClipboardOwnerProcess owner("text", file.string(), {std::to_string((size_t{4} << 20) - 1)});
    ASSERT_TRUE(owner.ready());
    xdo("key --clearmodifiers ctrl+v");
    const auto says_why = [&] {
      const DrawnText shown = screen();
      return shown.shows(desktop::paste_too_long_text()) || shown.shows(desktop::field_too_long_text()) ||
             shown.shows(desktop::kPasteNoAnswer);
    };
    ASSERT_TRUE(frames_until([&] { return f.value_text.size() == field_bytes || says_why(); }));
    EXPECT_EQ(f.value_text.size(), field_bytes) << "every character pasted";
    EXPECT_FALSE(says_why()) << screen().text().substr(0, 400);
    point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
    screenshot("paste_field_faces_" + name);
    TearDown();
  }
}

}  // namespace
}  // namespace paste_cap_gui_test
