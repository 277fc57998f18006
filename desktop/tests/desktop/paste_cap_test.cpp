// A field never grows past the paste's limit of characters, on a window-less
// GUI with the whole window's frame (top bar, side panel, page): a paste
// that would take a number field, the ask box or the search box past it is
// refused with a line under the field, whose text stays as it was; a paste
// that replaces enough of a selection, or fits exactly, is taken; typed
// characters stop at the limit, and replace a selection in a full field;
// and Ctrl+V held down, the toolkit repeating it, adds a large clipboard's
// text only until the field is full.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "desktop/app/paste.h"
#include "desktop/data/model_entry.h"
#include "support/drawn_text.h"
#include "support/failure_line.h"
#include "app_frames.h"

namespace desktop {
namespace paste_cap_test {
namespace {

using desktop_test::DrawnText;

constexpr int kKeyV = 86, kKeyA = 65, kKeyEnd = 269, kKeyBackspace = 259, kKeyLeft = 263;

enum class Field { Form, Ask, Search };

class PasteCap : public window_test::AppFrames {
 protected:
  void SetUp() override {
    AppFrames::SetUp();
    open_capability(*app_, fake_->gui, kModelId, "alias_frequency", false);
    ask_box_ = frames(2).centre_of("Ask in words");
    ASSERT_TRUE(ask_box_.has_value());
  }
  void TearDown() override {
    fake_->windowless().offer_clipboard_bytes(std::nullopt);
    AppFrames::TearDown();
  }
  std::string& text_of(Field field) {
    switch (field) {
      case Field::Ask: return app_->question_text;
      case Field::Search: return app_->search_text;
      case Field::Form: break;
    }
    return app_->page()->form.inputs[0].value_text;
  }
  // The field, holding `text`, being edited with the caret at its end.
  void edit(Field field, std::string text) {
    ImGui::ClearActiveID();
    frame();
    text_of(field) = std::move(text);
    switch (field) {
      case Field::Form: app_->pending_focus = std::string("f"); break;
      case Field::Search: app_->focus_search = true; break;
      case Field::Ask: click(*ask_box_); break;
    }
    frames(3);
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field took the focus";
    press(kKeyEnd);
    frames(2);
  }
  // Ctrl+V with `clipboard` on the clipboard; the frames after it.
  DrawnText paste(const std::string& clipboard) {
    fake_->windowless().offer_clipboard_bytes(clipboard);
    press(kKeyV, kModControl);
    return frames(3);
  }

  std::optional<ImVec2> ask_box_;
};

// Each of the three kinds of field, holding three characters less than the
// limit: a paste of four is refused with the line under the field (in
// front of what lies there) and the field keeps its text; one of three fills it
// exactly; typing into the full field is refused the same way, and typing
// stops at the limit within one frame's characters too; a paste in place
// of all of it is taken.
TEST_F(PasteCap, NoPasteOrTypingTakesAFieldPastTheLimit) {
  const std::string why = field_too_long_text();
  EXPECT_EQ(why, "The field would hold more than 16,000,000 characters");
  const std::string almost(kPasteMaxChars - 3, '1');
  for (const Field field : {Field::Form, Field::Ask, Field::Search}) {
    SCOPED_TRACE(field == Field::Form ? "a number field" : field == Field::Ask ? "the ask box" : "the search box");
    ASSERT_NO_FATAL_FAILURE(edit(field, almost));
    const std::string& text = text_of(field);

    DrawnText t = paste("1234");
    EXPECT_TRUE(text == almost) << text.size() << " characters";
    ASSERT_TRUE(t.shows(why)) << "a line says why";
    const auto line = desktop_test::failure_line_box(t, why);
    ASSERT_TRUE(line.has_value());
    EXPECT_GE(line->min.y, desktop_test::edited_field().Max.y) << "under the field";
    EXPECT_TRUE(desktop_test::drawn_in_front(t, why)) << "in front of what lies under it";

    t = paste("9\n8\n");  // joined "9 8": three characters
    EXPECT_EQ(text.size(), kPasteMaxChars);
    EXPECT_EQ(text.substr(text.size() - 4), "19 8");
    EXPECT_FALSE(t.shows(why)) << "the field was edited";

    t = type("7");
    EXPECT_EQ(text.size(), kPasteMaxChars);
    EXPECT_TRUE(t.shows(why)) << "typing into the full field";
    EXPECT_NE(ImGui::GetActiveID(), 0u) << "the field is still edited";

    press(kKeyBackspace);
    frames(2);
    press(kKeyBackspace);
    t = frames(2);
    EXPECT_FALSE(t.shows(why));
    t = type("567");  // one frame's characters: two are taken
    EXPECT_EQ(text.size(), kPasteMaxChars);
    EXPECT_EQ(text.substr(text.size() - 4), "1956");
    EXPECT_TRUE(t.shows(why)) << "the third was refused";

    press(kKeyA, kModControl);
    frames(2);
    t = paste("5000");
    EXPECT_EQ(text, "5000");
    EXPECT_FALSE(t.shows(why));
  }
}

// Each kind of field, holding as many characters as it may: characters
// typed over a selection replace it, the field ending shorter or as long
// as before, and none is refused; a character typed with nothing selected
// is.
TEST_F(PasteCap, TypingOverASelectionInAFullFieldIsTaken) {
  const std::string why = field_too_long_text();
  const std::string full(kPasteMaxChars, '1');
  for (const Field field : {Field::Form, Field::Ask, Field::Search}) {
    SCOPED_TRACE(field == Field::Form ? "a number field" : field == Field::Ask ? "the ask box" : "the search box");
    ASSERT_NO_FATAL_FAILURE(edit(field, full));
    const std::string& text = text_of(field);
    // The last three characters selected (Shift+Left, a frame each), then
    // two typed in one frame: the first replaces the selection, and the
    // second fits in what that left.
    for (int i = 0; i < 3; ++i) {
      press(kKeyLeft, kModShift);
      frames(2);
    }
    DrawnText t = type("98");
    EXPECT_EQ(text.size(), kPasteMaxChars - 1);
    EXPECT_EQ(text.substr(text.size() - 3), "198");
    EXPECT_FALSE(t.shows(why)) << "nothing was refused";
    // One over a selection of one: as long as before.
    press(kKeyLeft, kModShift);
    frames(2);
    t = type("7");
    EXPECT_EQ(text.size(), kPasteMaxChars - 1);
    EXPECT_EQ(text.substr(text.size() - 3), "197");
    t = type("6");
    EXPECT_EQ(text.size(), kPasteMaxChars);
    EXPECT_FALSE(t.shows(why));
    t = type("5");
    EXPECT_EQ(text.size(), kPasteMaxChars) << "nothing selected: refused";
    EXPECT_TRUE(t.shows(why));
    // All of it selected, and replaced.
    press(kKeyA, kModControl);
    frames(2);
    t = type("77");
    EXPECT_TRUE(text == "77") << text.size() << " characters";
    EXPECT_FALSE(t.shows(why));
  }
}

// The clipboard holds four million characters and Ctrl+V stays down,
// repeating (the platform repeats a held key, and so may the toolkit):
// four pastes fill the field to the limit, and every one after them is
// refused; the field ends at the limit, not at many times it.
TEST_F(PasteCap, CtrlVHeldDownFillsTheFieldOnlyToTheLimit) {
  const std::string quarter(kPasteMaxChars / 4, '4');
  ASSERT_NO_FATAL_FAILURE(edit(Field::Form, ""));
  fake_->windowless().offer_clipboard_bytes(quarter);
  keys_.key(kKeyLeftControl, KeyEventQueue::Action::Press);
  keys_.key(kKeyV, KeyEventQueue::Action::Press);
  // Frames for at least eight repeats either way: the platform's every
  // third frame, the toolkit's past its repeat delay (io.DeltaTime a frame).
  const ImGuiIO& io = ImGui::GetIO();
  const int frames_held =
      std::max(24, static_cast<int>((io.KeyRepeatDelay + 8.0f * io.KeyRepeatRate) / io.DeltaTime) + 2);
  int refused_frames = 0;
  for (int i = 1; i <= frames_held; ++i) {
    if (i % 3 == 0) keys_.key(kKeyV, KeyEventQueue::Action::Repeat);
    refused_frames += frame().shows(field_too_long_text());
  }
  keys_.key(kKeyV, KeyEventQueue::Action::Release);
  keys_.key(kKeyLeftControl, KeyEventQueue::Action::Release);
  const DrawnText t = frames(3);
  const std::string& text = text_of(Field::Form);
  EXPECT_EQ(text.size(), kPasteMaxChars);
  EXPECT_TRUE(text.find_first_not_of('4') == std::string::npos);
  EXPECT_GT(refused_frames, 0);
  EXPECT_TRUE(t.shows(field_too_long_text()));
}

}  // namespace
}  // namespace paste_cap_test
}  // namespace desktop
