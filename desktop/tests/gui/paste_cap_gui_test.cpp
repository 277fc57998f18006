// A field at the paste's limit of characters, in the real window under
// Xvfb: another program's text pasted into a number field that it would
// take past the limit is refused, the field keeping its text, with a line
// under the field that says so and moves nothing; at the window's smallest
// size in both themes, with a screenshot of each
// (gui-output/paste_field_full_*.png). Runs itself under Xvfb when there is
// no display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "desktop/app/paste.h"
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

}  // namespace
}  // namespace paste_cap_gui_test
