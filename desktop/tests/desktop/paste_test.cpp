// Pastes that wait for the clipboard, on a window-less GUI: the text kept as
// it arrives within its limit of characters, a read that ends later pasted
// into the field that asked for it (or dropped when the user left it), a
// failure said on a line of its own under the field with its text kept,
// and a text too long for the toolkit to draw shown from its beginning.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/clipboard_bytes.h"
#include "desktop/app/key_input.h"
#include "desktop/app/page.h"
#include "desktop/app/panels.h"
#include "desktop/app/paste.h"
#include "desktop/data/model_entry.h"
#include "support/drawn_text.h"
#include "support/failure_line.h"
#include "support/long_answers.h"
#include "window_support.h"

namespace desktop {
namespace paste_test {
namespace {

using desktop_test::DrawnText;
using desktop_test::edited_field;
using desktop_test::failure_line_box;
using window_test::bare_app;
using window_test::FakeGui;

constexpr int kKeyV = 86;  // GLFW_KEY_V
constexpr int kKeyX = 88;  // GLFW_KEY_X

// ------------------------------------------------------- the text kept

// Characters are counted, not bytes; a part that would pass the limit adds
// nothing; Latin-1 becomes UTF-8; parts over several blocks come back whole.
TEST(PastedText, KeepsCharactersWithinItsLimit) {
  struct Part {
    std::string bytes;
    bool latin1;
    bool added;
  };
  struct Case {
    const char* what;
    size_t limit;
    std::vector<Part> parts;
    std::string text;
  };
  const std::string blocks(3 * PastedText::kBlockBytes + 5, 'x');
  const Case cases[] = {
      {"up to the limit", 10, {{"12345", false, true}, {"67890", false, true}, {"1", false, false}}, "1234567890"},
      {"a part past the limit adds nothing", 10, {{"123456", false, true}, {"7890x", false, false}}, "123456"},
      {"characters, not bytes", 3, {{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", false, true}, {"a", false, false}},
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"Latin-1 as UTF-8", 4, {{"caf\xE9", true, true}, {"s", true, false}}, "caf\xC3\xA9"},
      {"over several blocks", blocks.size(),
       {{blocks.substr(0, 700000), false, true}, {blocks.substr(700000), false, true}, {"y", false, false}},
       blocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PastedText text(c.limit);
    for (const Part& p : c.parts) EXPECT_EQ(text.add(p.bytes, p.latin1), p.added);
    EXPECT_EQ(text.take(), c.text);
  }
  // A part is refused by its size alone when even four bytes a character
  // would pass the limit.
  PastedText text(10);
  ASSERT_TRUE(text.add("12345678", false));
  EXPECT_FALSE(text.surely_too_long(8, false));
  EXPECT_TRUE(text.surely_too_long(9, false));
  EXPECT_FALSE(text.surely_too_long(2, true));
  EXPECT_TRUE(text.surely_too_long(3, true));
  EXPECT_EQ(paste_too_long_text(), "The clipboard holds more than 16,000,000 characters");
}

// ------------------------------------------------- pastes that wait

// A clipboard whose reads end when the test says so.
struct LateClipboard final : PasteSource {
  int starts = 0;
  int cancels = 0;
  std::optional<PasteRead> ends;  // what the read ends with, once set
  PasteRead start() override {
    ++starts;
    return PasteRead::pending();
  }
  std::optional<PasteRead> finished() override {
    std::optional<PasteRead> r = std::move(ends);
    ends.reset();
    return r;
  }
  void cancel() override { ++cancels; }
};

class PasteLater : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_unique<FakeGui>();
    fake_->end_frame();
    app_ = bare_app();
    fake_->windowless().use_paste_source(&late_, [this] {
      keys_.key(kKeyV, KeyEventQueue::Action::Press, kModControl);
      keys_.key(kKeyV, KeyEventQueue::Action::Release, kModControl);
    });
  }
  void TearDown() override {
    fake_->windowless().use_paste_source(nullptr);
    shut_down_app(*app_);
    app_.reset();
    fake_.reset();
  }
  // One frame with the keys queued so far; the glyphs it drew.
  DrawnText frame() {
    keys_.apply_frame(ImGui::GetIO());
    fake_->next_frame();
    app_update(*app_, fake_->gui);
    const ImDrawData* data = fake_->windowless().render();
    EXPECT_EQ(desktop_test::wrapped_indices_drawn(data), 0u);
    return DrawnText::of_triangles(data);
  }
  DrawnText frames(int n) {
    DrawnText t = frame();
    for (int i = 1; i < n; ++i) t = frame();
    return t;
  }
  // One frame with the pointer at `at`, the wheel turned by `wheel` and the
  // button down when asked; the pointer then leaves the window.
  DrawnText frame_at(ImVec2 at, float wheel = 0.0f, bool button = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseWheel = wheel;
    io.MouseDown[0] = button;
    DrawnText t = frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = false;
    return t;
  }
  void click(ImVec2 at) {
    frame_at(at);
    frame_at(at, 0.0f, true);
    frame_at(at);
  }
  void press(int key, int mods) {
    keys_.key(key, KeyEventQueue::Action::Press, mods);
    keys_.key(key, KeyEventQueue::Action::Release, mods);
  }
  // The alias page with its field f being edited (holding `text` when
  // given), its text selected.
  FormInput& edit_f(std::optional<std::string> text = std::nullopt) {
    ImGui::ClearActiveID();
    open_capability(*app_, fake_->gui, kModelId, "alias_frequency", false);
    if (text) app_->page()->form.inputs[0].value_text = *text;
    app_->pending_focus = "f";
    frames(3);
    EXPECT_NE(ImGui::GetActiveID(), 0u) << "the field took the focus";
    return app_->page()->form.inputs[0];
  }

  LateClipboard late_;
  KeyEventQueue keys_;
  std::unique_ptr<FakeGui> fake_;
  std::unique_ptr<DesktopApp> app_;
};

// The text comes after Ctrl+V: it is pasted then, with its lines joined,
// in place of the selection, and no second read is started.
TEST_F(PasteLater, ATextThatComesLaterIsPastedIntoItsField) {
  FormInput& f = edit_f();
  press(kKeyV, kModControl);
  frames(4);
  EXPECT_EQ(late_.starts, 1);
  EXPECT_EQ(f.value_text, "7000") << "nothing pasted while the clipboard has not answered";
  press(kKeyV, kModControl);  // pressed again while it waits
  frames(3);
  EXPECT_EQ(late_.starts, 1);
  late_.ends = PasteRead::of_text("5000\n6000\n");
  frames(4);
  EXPECT_EQ(f.value_text, "5000 6000");
  EXPECT_EQ(late_.starts, 1);
  EXPECT_EQ(late_.cancels, 0);
}

// The clipboard does not answer in time, or holds too much: the field
// keeps its text and a line under it says why, in the theme's colour for
// what went wrong, until the field is edited; the next failure says so
// again, and a field left ends its line.
TEST_F(PasteLater, AFailedPasteSaysWhyUnderTheFieldAndKeepsItsText) {
  FormInput& f = edit_f();
  for (const std::string& why : {std::string(kPasteNoAnswer), paste_too_long_text()}) {
    SCOPED_TRACE(why);
    const std::string before = f.value_text;
    press(kKeyV, kModControl);
    frames(2);
    late_.ends = PasteRead::failed(why);
    const DrawnText t = frames(2);
    EXPECT_EQ(f.value_text, before);
    ASSERT_TRUE(t.shows(why)) << t.text();
    const auto line = t.bounds_of(why);
    const auto field = t.bounds_of(before.empty() ? "Hz" : before);  // its unit field when it is empty
    ASSERT_TRUE(field.has_value());
    EXPECT_GT(line->min.y, field->max.y) << "under the field";
    EXPECT_LT(line->min.y, field->max.y + 40.0f) << "right under it";
    EXPECT_EQ(t.colour_of(why), palette_for(false).bad.to_imgui());
    // Typing ends the line.
    keys_.character('1');
    const DrawnText typed = frames(2);
    EXPECT_EQ(f.value_text, "1");
    EXPECT_FALSE(typed.shows(why));
    press(kKeyX, kModControl);  // cut: back to an empty field, still edited
    frames(2);
  }
  press(kKeyV, kModControl);
  frames(2);
  late_.ends = PasteRead::failed(kPasteNoAnswer);
  ASSERT_TRUE(frames(2).shows(kPasteNoAnswer));
  ImGui::ClearActiveID();
  EXPECT_FALSE(frames(2).shows(kPasteNoAnswer)) << "the field was left";
}

// A failed paste says why on a line under the field where the user pasted,
// be it an input of the form, the ask box in the top bar or the search box:
// the line is drawn in front of what lies below the field, right under it
// (above it at the window's bottom edge), within the window and clear of
// the field, and nothing else moves, neither when it comes nor when it
// ends: every other text and every window stays where it was, so the next
// click lands where the user aimed it. At the window's start size and its
// smallest.
TEST_F(PasteLater, AFailureLineMovesNothingAndHidesNoPartOfItsField) {
  enum class Field { Form, FormAtTheBottom, Ask, Search };
  struct Case {
    const char* what;
    Field field;
    ImVec2 display;
  };
  const Case cases[] = {
      {"a number field, 1320x860", Field::Form, ImVec2(1320.0f, 860.0f)},
      {"a number field, 760x520", Field::Form, ImVec2(760.0f, 520.0f)},
      {"a number field at the window's bottom edge, 760x520", Field::FormAtTheBottom, ImVec2(760.0f, 520.0f)},
      {"the ask box, 1320x860", Field::Ask, ImVec2(1320.0f, 860.0f)},
      {"the ask box, 760x520", Field::Ask, ImVec2(760.0f, 520.0f)},
      {"the search box, 1320x860", Field::Search, ImVec2(1320.0f, 860.0f)},
      {"the search box, 760x520", Field::Search, ImVec2(760.0f, 520.0f)},
  };
  for (const Case& c : cases) {
    for (const std::string& why : {std::string(kPasteNoAnswer), paste_too_long_text()}) {
      SCOPED_TRACE(std::string(c.what) + ": " + why);
      ImGui::GetIO().DisplaySize = c.display;
      edit_f();
      if (c.field == Field::Form || c.field == Field::FormAtTheBottom) {
        // The page scrolled so that the field's row has room under it, or
        // ends just above the window's bottom edge, leaving none for the
        // line.
        frames(2);
        ImGuiWindow* page = ImGui::GetCurrentContext()->ActiveIdWindow;
        ASSERT_NE(page, nullptr);
        const float bottom = c.field == Field::Form ? c.display.y - 100.0f : c.display.y - 6.0f;
        ImGui::SetScrollY(page, std::max(page->Scroll.y + edited_field().Max.y - bottom, 0.0f));
        frames(3);
        if (c.field == Field::Form)
          ASSERT_LE(edited_field().Max.y, c.display.y - 60.0f) << "scrolled";
        else
          ASSERT_NEAR(edited_field().Max.y, bottom, 1.0f) << "scrolled";
      } else if (c.field == Field::Ask) {
        ImGui::ClearActiveID();
        const auto ask = frames(2).centre_of("Ask in words");
        ASSERT_TRUE(ask.has_value());
        click(*ask);
      } else if (c.field == Field::Search) {
        ImGui::ClearActiveID();
        app_->focus_search = true;
      }
      const DrawnText before = frames(3);
      const std::vector<std::string> windows_before = desktop_test::window_places();
      ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field took the focus";
      const ImRect field = edited_field();
      ASSERT_GT(field.GetHeight(), 0.0f);

      press(kKeyV, kModControl);
      frames(2);
      late_.ends = PasteRead::failed(why);
      const DrawnText t = frames(3);
      const auto box = failure_line_box(t, why);
      ASSERT_TRUE(box.has_value()) << t.text();
      if (c.field == Field::FormAtTheBottom) {
        // (The box is measured from the glyphs, a pixel or two generous.)
        EXPECT_LE(box->max.y, field.Min.y + 2.0f) << "above the field";
        EXPECT_GT(box->max.y, field.Min.y - 12.0f) << "right above it";
      } else {
        EXPECT_GE(box->min.y, field.Max.y) << "under the field";
        EXPECT_LT(box->min.y, field.Max.y + 12.0f) << "right under it";
      }
      EXPECT_NEAR(box->min.x, field.Min.x, 2.0f) << "from the field's left edge";
      EXPECT_GE(box->min.y, 0.0f) << "within the window";
      EXPECT_LE(box->max.y, c.display.y) << "within the window";
      EXPECT_LE(box->max.x, c.display.x) << "within the window";
      EXPECT_TRUE(desktop_test::drawn_in_front(t, why)) << "in front of what lies under it";
      EXPECT_EQ(desktop_test::first_glyph_moved(before, t), "") << "the line moved no text";
      EXPECT_EQ(desktop_test::window_places(), windows_before) << "nor any window";
      EXPECT_TRUE(edited_field().Min.x == field.Min.x && edited_field().Min.y == field.Min.y &&
                  edited_field().Max.x == field.Max.x && edited_field().Max.y == field.Max.y)
          << "the field stays where it was";

      ImGui::ClearActiveID();
      const DrawnText left = frames(3);
      EXPECT_FALSE(left.shows(why));
      EXPECT_EQ(desktop_test::first_glyph_moved(before, left), "") << "nothing moved when the line ended";
      EXPECT_EQ(desktop_test::window_places(), windows_before);
    }
  }
  ImGui::GetIO().DisplaySize = ImVec2(1320.0f, 860.0f);
}

// The user leaves the field while the clipboard has not answered: the read
// is given up, and a text that still comes is pasted nowhere.
TEST_F(PasteLater, AReadForAFieldLeftIsGivenUp) {
  FormInput& f = edit_f();
  press(kKeyV, kModControl);
  frames(2);
  ImGui::ClearActiveID();
  frames(2);
  EXPECT_EQ(late_.cancels, 1);
  late_.ends = PasteRead::of_text("5000");
  frames(4);
  EXPECT_EQ(f.value_text, "7000");
  EXPECT_EQ(app_->question_text, "");
}

// ------------------------------------------------ long pasted text shows

// A pasted text of three million characters, past what the toolkit draws
// in a one-line field: the field shows its beginning while it is edited
// (the caret at the paste's start) and after it was left, the frame within
// what 16-bit indices reach; the field holds the whole text.
TEST_F(PasteLater, ALongPastedTextShowsItsBeginning) {
  std::string pasted;
  for (int i = 0; pasted.size() < 3'000'000; ++i) pasted += std::to_string(i) + ", ";
  FormInput& f = edit_f();
  fake_->windowless().use_paste_source(nullptr);
  fake_->windowless().offer_clipboard_bytes(pasted);
  press(kKeyV, kModControl);
  const DrawnText editing = frames(3);
  fake_->windowless().offer_clipboard_bytes(std::nullopt);
  ASSERT_TRUE(f.value_text == pasted) << f.value_text.size() << " bytes in the field";
  EXPECT_TRUE(editing.shows("0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,")) << editing.text().substr(0, 400);
  const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Stb.cursor, 0);
  EXPECT_EQ(fake_->windowless().dropped_drawings(), 0);

  ImGui::ClearActiveID();
  const DrawnText left = frames(2);
  EXPECT_TRUE(left.shows("0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,")) << left.text().substr(0, 400);
  // Only what the field's width shows.
  EXPECT_FALSE(left.shows("500, 501,"));
  EXPECT_EQ(fake_->windowless().dropped_drawings(), 0);
}

// A long text of characters that take no room (combining marks after a
// letter) in the ask box, whose face gives them no advance: only as many
// characters as could ever show are drawn, left or being edited, so the
// drawing stays within what the toolkit can draw.
TEST_F(PasteLater, ALongTextOfMarksWithoutAdvanceDrawsOnlyWhatCanShow) {
  std::string marks = "e";
  while (marks.size() < 2'400'000) marks += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
  const auto ask = frames(2).centre_of("Ask in words");
  ASSERT_TRUE(ask.has_value());
  app_->question_text = marks;
  frames(2);
  EXPECT_EQ(fake_->windowless().dropped_drawings(), 0) << "left";
  click(*ask);
  frames(2);
  EXPECT_NE(ImGui::GetActiveID(), 0u) << "the ask box took the focus";
  EXPECT_EQ(fake_->windowless().dropped_drawings(), 0) << "edited";
  ImGui::ClearActiveID();
}

// A paste of more than 1,500 characters leaves the caret at its beginning;
// a shorter one after it, as usual.
TEST_F(PasteLater, TheCaretOfALongPasteIsAtItsBeginning) {
  struct Case {
    size_t chars;
    bool at_start;
  };
  for (const Case& c : {Case{1500, false}, Case{1501, true}}) {
    SCOPED_TRACE(c.chars);
    FormInput& f = edit_f("");
    fake_->windowless().use_paste_source(nullptr);
    fake_->windowless().offer_clipboard_bytes(std::string(c.chars, '9'));
    press(kKeyV, kModControl);  // in place of the text, which the focus selected
    frames(4);
    fake_->windowless().offer_clipboard_bytes(std::nullopt);
    EXPECT_EQ(f.value_text, std::string(c.chars, '9'));
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Stb.cursor, c.at_start ? 0 : static_cast<int>(c.chars));
    ImGui::ClearActiveID();
    frames(2);
  }
}

}  // namespace
}  // namespace paste_test
}  // namespace desktop
