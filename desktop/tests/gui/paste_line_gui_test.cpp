// The line that says a paste was refused, in the real window under Xvfb:
// it moves nothing, so the user's next click lands where it was aimed. At
// both sizes and in both themes, a clipboard of more than 16,000,000
// characters is pasted into the ask box, the search box and a form field;
// each time the line is drawn in front of what lies under the field, every
// other text and window stays where it was, and then field f, clicked where
// it stood, takes Ctrl+A and 77. After a paste into the search box a click
// on a topic of the tree, where the topic stood, opens that topic.
// Screenshots go into the build tree (gui-output/paste_line_*.png). Runs
// itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/panels.h"
#include "desktop/app/paste.h"
#include "desktop/data/catalog.h"
#include "desktop/data/model_entry.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"
#include "support/failure_line.h"

namespace paste_line_gui_test {
namespace {

using desktop_test::DrawnText;

// The page of the tests: its field f stands in a row below the field Pt.
constexpr char kPage[] = "friis_received_power";

struct Look {
  const char* theme;
  int width, height;
  std::string name(const std::string& what) const {
    return "paste_line_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 1320, 860}, {"light", 760, 520}, {"dark", 760, 520}};

// Where the paste goes.
enum class Target { Ask, Search, Form };

const char* name_of(Target t) { return t == Target::Ask ? "ask" : t == Target::Search ? "search" : "form"; }

class PasteLine : public gui_test::WindowDriver {
 protected:
  // The value field of an input takes the keyboard focus; its rectangle.
  ImRect focus_input(const std::string& symbol) {
    app_->pending_focus = symbol;
    EXPECT_TRUE(frames_until([] {
      const ImGuiContext& g = *ImGui::GetCurrentContext();
      return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
    }));
    return desktop_test::edited_field();
  }
  // The page scrolled so that f's field stands low in the window with room
  // under it; its rectangle then.
  ImRect bring_f_into_view() {
    focus_input("f");
    ImGuiWindow* scrolled = ImGui::GetCurrentContext()->ActiveIdWindow;
    EXPECT_NE(scrolled, nullptr);
    if (scrolled == nullptr) return {};
    const float low = ImGui::GetIO().DisplaySize.y - 90.0f;
    ImGui::SetScrollY(scrolled, std::max(scrolled->Scroll.y + desktop_test::edited_field().Max.y - low, 0.0f));
    frames(3);
    return desktop_test::edited_field();
  }
  // The target being edited.
  void edit(Target target) {
    switch (target) {
      case Target::Ask: click_text("Ask in words"); break;
      case Target::Search: click_text("Search this model"); break;
      case Target::Form: focus_input("Pt"); break;
    }
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }, 200)) << "the field took the focus";
  }
  // Ctrl+V from a clipboard that holds more than the limit (its owner
  // sends 1 MiB parts without end): the read stops at the limit, or, on a
  // machine too busy to take that much in time, at its deadline. Gives the
  // line that says so once it is drawn.
  std::string paste_too_much() {
    gui_test::ClipboardOwnerProcess owner("endless");
    EXPECT_TRUE(owner.ready());
    xdo("key --clearmodifiers ctrl+v");
    std::string said;
    EXPECT_TRUE(frames_until([&] {
      const DrawnText shown = screen();
      for (const std::string& line : {desktop::paste_too_long_text(), std::string(desktop::kPasteNoAnswer)})
        if (shown.shows(line)) said = line;
      return !said.empty();
    }));
    return said;
  }
  // The window has fed every input event that came.
  void drain() {
    ASSERT_TRUE(frames_until([&] { return !shell_->input_pending(); })) << "the input was fed";
    frames(3);
  }
  // The line `said`, drawn for the field being edited: in front of what
  // lies under it, clear of the field, within the window; and nothing else
  // moved since `before` (every other text in its place, every window).
  void expect_moved_nothing(const std::string& said, const DrawnText& before,
                            const std::vector<std::string>& windows_before) {
    const DrawnText shown = screen();
    const auto box = desktop_test::failure_line_box(shown, said);
    ASSERT_TRUE(box.has_value());
    const ImRect field = desktop_test::edited_field();
    EXPECT_TRUE(box->min.y >= field.Max.y || box->max.y <= field.Min.y + 2.0f) << "clear of the field";
    EXPECT_LT(box->min.y, field.Max.y + 12.0f) << "right at it";
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    EXPECT_TRUE(box->min.x >= 0.0f && box->min.y >= 0.0f && box->max.x <= display.x && box->max.y <= display.y)
        << "within the window";
    EXPECT_TRUE(desktop_test::drawn_in_front(shown, said)) << "in front of what lies under it";
    EXPECT_EQ(desktop_test::first_glyph_moved(before, shown), "") << "no text moved";
    EXPECT_EQ(desktop_test::window_places(), windows_before) << "no window moved";
  }
};

// The reproducer: a paste refused in the ask box, the search box or the
// field Pt; then a click on f where it stood, Ctrl+A and 77. f holds 77.
TEST_F(PasteLine, TheNextClickLandsWhereItWasAimed) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, kPage));
    for (const Target target : {Target::Ask, Target::Search, Target::Form}) {
      SCOPED_TRACE(look.name(name_of(target)));
      ImGui::ClearActiveID();
      frames(2);
      input("f").value_text = "2.4";
      const ImRect f = bring_f_into_view();
      ASSERT_EQ(input("f").value_text, "2.4");
      ASSERT_GT(f.GetHeight(), 0.0f);
      ASSERT_NO_FATAL_FAILURE(edit(target));
      const DrawnText before = screen();
      const std::vector<std::string> windows_before = desktop_test::window_places();

      const std::string said = paste_too_much();
      ASSERT_FALSE(said.empty()) << "a line says why";
      ASSERT_NO_FATAL_FAILURE(expect_moved_nothing(said, before, windows_before));
      // The pointer off the controls: no hover text in the picture.
      point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
      ASSERT_TRUE(screen().shows(said)) << "still there";
      screenshot(look.name(name_of(target)));

      click(f.GetCenter());
      xdo("key --clearmodifiers ctrl+a");
      xdo("type --delay 1 77");
      ASSERT_NO_FATAL_FAILURE(drain());
      EXPECT_EQ(input("f").value_text, "77");
      EXPECT_FALSE(screen().shows(said)) << "the line ended with the click";
    }
    TearDown();
  }
}

// A paste refused in the search box, then a click on a closed topic of the
// tree where it stood: that topic opens, and shows its first capability.
TEST_F(PasteLine, ATopicClickedAfterARefusedPasteOpens) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  const desktop::IndexModel* model = desktop::catalog_row(desktop::kModelId);
  ASSERT_NE(model, nullptr);
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name("topic"));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, kPage));
    ASSERT_NO_FATAL_FAILURE(edit(Target::Search));
    const ImRect search = desktop_test::edited_field();
    const DrawnText before = screen();
    const std::vector<std::string> windows_before = desktop_test::window_places();
    // The first closed topic well below the box, past where the line will
    // be.
    std::optional<ImVec2> header;
    std::string first_row;
    for (const desktop::IndexTopic& topic : model->topics) {
      if (topic.caps.empty()) continue;
      // A row's text may end in an ellipsis: its beginning.
      const std::string row = topic.caps.front().description.substr(0, 16);
      const auto at = before.centre_of(topic.name);
      if (before.shows(row) || !at || at->y < search.Max.y + 80.0f) continue;
      if (at->y < ImGui::GetIO().DisplaySize.y - 20.0f) {
        header = at;
        first_row = row;
      }
      break;
    }
    ASSERT_TRUE(header.has_value()) << "a closed topic shows";

    const std::string said = paste_too_much();
    ASSERT_FALSE(said.empty()) << "a line says why";
    ASSERT_NO_FATAL_FAILURE(expect_moved_nothing(said, before, windows_before));
    click(*header);
    ASSERT_NO_FATAL_FAILURE(drain());
    EXPECT_TRUE(screen().shows(first_row)) << "the topic clicked opened: " << first_row;
    TearDown();
  }
}

// At 760x520, in both themes: the line of the last row's field, which
// stands at the window's bottom edge, goes above the field, within the
// window; the line of a field at the right edge (the side panel dragged
// to its widest) stays within the window too. Scrolled out of view with the wheel, up or down, while it is
// still edited, the field takes its line with it; scrolled back, the line
// is there again.
TEST_F(PasteLine, TheLineStaysInTheWindowAndGoesWithItsField) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  for (const char* theme : {"light", "dark"}) {
    const Look look{theme, 760, 520};
    SCOPED_TRACE(look.name("edges"));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, kPage));
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    auto within_window = [&](const DrawnText::Box& b) {
      return b.min.x >= 0.0f && b.min.y >= 0.0f && b.max.x <= display.x && b.max.y <= display.y;
    };
    // The last row's field, its bottom at the window's bottom edge.
    focus_input("d");
    ImGuiWindow* page = ImGui::GetCurrentContext()->ActiveIdWindow;
    ASSERT_NE(page, nullptr);
    ImGui::SetScrollY(page, std::max(page->Scroll.y + desktop_test::edited_field().Max.y - (display.y - 3.0f), 0.0f));
    frames(3);
    const ImRect last_row = desktop_test::edited_field();
    ASSERT_GT(last_row.Max.y, display.y - 30.0f) << "the field stands at the bottom edge";
    ASSERT_LE(last_row.Max.y, display.y);
    std::string said = paste_too_much();
    ASSERT_FALSE(said.empty()) << "a line says why";
    auto box = desktop_test::failure_line_box(screen(), said);
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(within_window(*box)) << "within the window at its bottom edge: " << box->max.y;
    EXPECT_LE(box->max.y, last_row.Min.y + 2.0f) << "above the field";
    point_at(ImVec2(4.0f, display.y - 4.0f));
    screenshot(look.name("last_row"));

    // Scrolled out of view both ways with the wheel, the field still
    // edited: no line; back in view: the line again.
    const ImVec2 over_page(display.x - 60.0f, display.y * 0.5f);
    for (const char* wheel : {"4", "5"}) {
      SCOPED_TRACE(std::string("wheel button ") + wheel);
      point_at(over_page);
      const float first = page->Scroll.y;
      for (int notch = 0; notch < 60; ++notch) {
        const ImRect field = desktop_test::edited_field();
        if (field.Max.y < page->InnerClipRect.Min.y || field.Min.y > page->InnerClipRect.Max.y) break;
        xdo(std::string("click ") + wheel);
        frames(2);
      }
      frames(3);
      ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field is still edited";
      const ImRect field = desktop_test::edited_field();
      ASSERT_TRUE(field.Max.y < page->InnerClipRect.Min.y || field.Min.y > page->InnerClipRect.Max.y)
          << "scrolled out of view";
      EXPECT_FALSE(screen().shows(said)) << "the line went with its field";
      screenshot(look.name(std::string("scrolled_out_") + (wheel[0] == '4' ? "up" : "down")));
      ImGui::SetScrollY(page, first);
      frames(3);
      EXPECT_TRUE(screen().shows(said)) << "back with its field";
    }

    // A field far right: the side panel dragged to its widest puts the
    // form at the window's right edge, where a line from the row's left
    // edge would pass it.
    ImGui::ClearActiveID();
    app_->side_panel_width = desktop::kSidePanelMaxWidth;
    frames(3);
    const ImRect far_right = focus_input("f");
    said = paste_too_much();
    ASSERT_FALSE(said.empty()) << "a line says why";
    box = desktop_test::failure_line_box(screen(), said);
    ASSERT_TRUE(box.has_value());
    ASSERT_GT(far_right.Min.x + (box->max.x - box->min.x), display.x) << "the row's left edge leaves too little room";
    EXPECT_TRUE(within_window(*box)) << "within the window at its right edge: " << box->max.x;
    EXPECT_TRUE(box->min.y >= far_right.Max.y || box->max.y <= far_right.Min.y + 2.0f) << "clear of the field";
    point_at(ImVec2(4.0f, display.y - 4.0f));
    screenshot(look.name("right_edge"));
    TearDown();
  }
}

}  // namespace
}  // namespace paste_line_gui_test
