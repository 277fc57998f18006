// The capability page: its texts and numbers, the column, column counts and
// editor widths, Reset, and the form and outcome driven through a
// window-less GUI (focus, Enter, Compute while busy, Copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <functional>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/page_widgets.h"
#include "desktop/app/key_input.h"
#include "desktop/app/page.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/data/catalog.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "support/drawn_text.h"

namespace page_test {
namespace {

using desktop::AnswerRow;
using desktop::CapabilityForm;
using desktop::ComputeResult;
using desktop::FormActions;
using desktop::FormInput;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PageTexts, ElapsedTimeDecimalsFollowTheDuration) {
  struct Case {
    double ms;
    const char* text;
  };
  const Case cases[] = {
      {0.4, "0.40 ms"},     {0.0, "0.00 ms"},      {0.996, "1.00 ms"},  {1.0, "1.0 ms"},
      {12.34, "12.3 ms"},   {99.94, "99.9 ms"},    {99.96, "100.0 ms"}, {100.0, "100 ms"},
      {250.0, "250 ms"},    {1234.5, "1234 ms"},   {1235.5, "1236 ms"}, {-3.0, "-3.00 ms"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::elapsed_text(c.ms), c.text) << c.ms;
  }
  // A huge duration is written whole, without decimals.
  const std::string huge = desktop::elapsed_text(1e300);
  EXPECT_EQ(huge.size(), 301u + 3u);
  EXPECT_EQ(huge.substr(huge.size() - 3), " ms");
  // Durations that are no number get no decimals.
  EXPECT_EQ(desktop::elapsed_text(kNaN), "NaN ms");
  EXPECT_EQ(desktop::elapsed_text(kInf), "inf ms");
  EXPECT_EQ(desktop::elapsed_text(-kInf), "-inf ms");
}

TEST(PageTexts, DisplayTextIsCutAt1500Characters) {
  const std::string ascii1500(1500, '7');
  EXPECT_EQ(desktop::cut_display_text(ascii1500), ascii1500);
  EXPECT_EQ(desktop::cut_display_text(ascii1500 + "8"), ascii1500 + " \u2026");
  EXPECT_EQ(desktop::cut_display_text(""), "");
  // Characters, not bytes: 1500 two-byte letters stay whole; one more is
  // cut after the 1500th letter, never inside one.
  std::string accents;
  for (int i = 0; i < 1500; ++i) accents += "\u00e9";
  EXPECT_EQ(desktop::cut_display_text(accents), accents);
  EXPECT_EQ(desktop::cut_display_text(accents + "\u20ac"), accents + " \u2026");
  // A byte that is no character counts as one.
  const std::string broken = std::string(1499, '1') + "\xff" + "2";
  EXPECT_EQ(desktop::cut_display_text(broken), std::string(1499, '1') + "\xff" + " \u2026");
}

TEST(PageTexts, TheQuestionIsQuotedUpTo300Characters) {
  std::string accents;  // two bytes a letter
  for (int i = 0; i < 301; ++i) accents += "\u00e9";
  const struct {
    std::string question;
    std::string quoted;
  } cases[] = {
      {"  \u00a0what is the alias \t", "what is the alias"},
      {std::string(300, 'q'), std::string(300, 'q')},
      {std::string(301, 'q'), std::string(300, 'q') + "\u2026"},
      {" " + std::string(300, 'q') + "\n", std::string(300, 'q')},  // blanks around do not count
      {std::string(299, 'q') + " rest", std::string(299, 'q') + "\u2026"},
      {std::string(250, 'q') + " word " + std::string(100, 'z'), std::string(250, 'q') + " word\u2026"},
      {std::string(200, 'q') + " " + std::string(200, 'z'), std::string(200, 'q') + " " + std::string(99, 'z') + "\u2026"},
      {accents, accents.substr(0, 600) + "\u2026"},  // whole letters, never half of one
      {std::string(92000, '7'), std::string(300, '7') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::quoted_question(c.question), c.quoted) << c.question.substr(0, 40);
}

TEST(PageTexts, CopyTextIsTheExactValueWithItsUnit) {
  AnswerRow with_unit{"f_alias", "apparent frequency", "3000", "3000.0", "Hz"};
  EXPECT_EQ(desktop::copy_text(with_unit), "3000.0 Hz");
  AnswerRow plain{"x", "", "0.5", "0.5", ""};
  EXPECT_EQ(desktop::copy_text(plain), "0.5");
  // Every digit, also beyond what is displayed.
  AnswerRow long_value{"y", "", "1.23457", std::string(3000, '3'), "V"};
  EXPECT_EQ(desktop::copy_text(long_value), std::string(3000, '3') + " V");
}

TEST(PageTexts, OutcomeHeadings) {
  const std::pair<const char*, const char*> table[] = {
      {"SOLVED", "Answer"},
      {"NO_SOLUTION", "No admissible answer"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"AMBIGUOUS", "More than one reading"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"MISSING_INPUT", "A value is missing"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"NEEDS_INPUT", "Not computed"},
      {"INTERNAL_ERROR", "Not computed"},
      {"solved", "Not computed"},
      {"", "Not computed"},
  };
  for (const auto& [code, heading] : table) EXPECT_EQ(desktop::outcome_heading(code), heading) << code;
}

TEST(PageLayout, ColumnCounts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float width;
    int form, overview, figures;
  };
  const Case cases[] = {
      {-5.0f, 1, 1, 1},   {0.0f, 1, 1, 1},    {329.0f, 1, 1, 1},  {330.0f, 1, 1, 1},  {359.0f, 1, 1, 1},
      {360.0f, 1, 1, 1},  {659.0f, 1, 1, 1},  {660.0f, 2, 1, 1},  {719.0f, 2, 1, 1},  {720.0f, 2, 2, 1},
      {899.0f, 2, 2, 1},  {900.0f, 2, 2, 2},  {990.0f, 3, 2, 2},  {1079.0f, 3, 2, 2}, {1080.0f, 3, 3, 2},
      {5000.0f, 3, 3, 2}, {nan, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::form_columns(c.width), c.form) << c.width;
    EXPECT_EQ(desktop::overview_columns(c.width), c.overview) << c.width;
    EXPECT_EQ(desktop::figure_columns(c.width), c.figures) << c.width;
  }
}

TEST(PageLayout, EditorWidths) {
  struct Case {
    float width;
    const char* unit;
    float value, unit_field;
  };
  const Case cases[] = {
      {300.0f, "Hz", 196.0f, 84.0f}, {100.0f, "Hz", 60.0f, 84.0f}, {168.0f, "m^2", 64.0f, 84.0f},
      {300.0f, "1", 292.0f, 0.0f},   {300.0f, "", 292.0f, 0.0f},   {50.0f, "", 60.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), "Hz", 60.0f, 84.0f},
  };
  for (const Case& c : cases) {
    const desktop::EditorWidths w = desktop::editor_widths(c.width, c.unit);
    EXPECT_EQ(w.value, c.value) << c.width << " " << c.unit;
    EXPECT_EQ(w.unit, c.unit_field) << c.width << " " << c.unit;
  }
}

TEST(PageLayout, ColumnIsCentredAndNeverNegative) {
  struct Case {
    float available, margin, width;
  };
  const Case cases[] = {
      {2000.0f, 410.0f, 1180.0f}, {1194.0f, 7.0f, 1180.0f}, {800.0f, 7.0f, 786.0f},
      {14.0f, 7.0f, 0.0f},        {10.0f, 5.0f, 0.0f},      {-20.0f, 0.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const desktop::PageColumn col = desktop::page_column(c.available);
    EXPECT_EQ(col.margin, c.margin) << c.available;
    EXPECT_EQ(col.width, c.width) << c.available;
  }
}

TEST(PageLayout, FigureImageSize) {
  struct Case {
    uint32_t w, h;
    float available;
    float shown_w, shown_h;
  };
  const Case cases[] = {
      {1200, 600, 700.0f, 700.0f, 350.0f},
      {1200, 600, 1000.0f, 960.0f, 480.0f},
      {1200, 900, 5000.0f, 960.0f, 720.0f},
      {1200, 600, -3.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const auto size = desktop::figure_image_size(c.w, c.h, c.available);
    ASSERT_TRUE(size.has_value());
    EXPECT_FLOAT_EQ(size->x, c.shown_w);
    EXPECT_FLOAT_EQ(size->y, c.shown_h);
  }
  // A texture without area is shown as a figure that could not be drawn,
  // never as a size divided by zero.
  EXPECT_FALSE(desktop::figure_image_size(0, 600, 700.0f).has_value());
  EXPECT_FALSE(desktop::figure_image_size(600, 0, 700.0f).has_value());
  const auto nan_room = desktop::figure_image_size(100, 100, std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(nan_room.has_value());
  EXPECT_EQ(nan_room->x, 0.0f);
}

// Where hover texts go, over a table of window sizes, pointers, hovered
// items and text sizes: always within the window; clear of the pointer's
// box and of the hovered item where the text fits above or below both (below
// first), or where six lines of it do, cut to the side with the more room;
// else clear of the pointer's box alone; only where neither side of the
// pointer holds six lines over the pointer, centred on it as far as the
// window allows. A text that is cut is placed again at its new height, as
// the page does.
TEST(PageLayout, HoverTextsStayClearOfThePointerAndTheHoveredItem) {
  struct Span {
    float top, bottom;
  };
  auto overlap = [](Span a, Span b) { return a.top < b.bottom && b.top < a.bottom; };
  const ImVec2 pad(8.0f, 8.0f);
  const ImVec2 windows[] = {{1320.0f, 860.0f}, {760.0f, 520.0f}, {500.0f, 300.0f}, {300.0f, 160.0f}};
  const float ems[] = {14.5f, 16.9f};
  const ImVec2 boxes[] = {{80.0f, 30.0f},   {400.0f, 120.0f}, {620.0f, 330.0f},
                          {620.0f, 490.0f}, {620.0f, 900.0f}, {2000.0f, 60.0f}};
  const float across[] = {0.0f, 0.3f, 0.97f, 1.0f};
  const float down[] = {0.0f, 0.02f, 0.2f, 0.5f, 0.8f, 0.98f, 1.0f};
  struct Item {
    const char* label;
    float left, top, right, bottom;  // from the pointer; all 0: no item
  };
  const Item items[] = {
      {"no item", 0.0f, 0.0f, 0.0f, 0.0f},
      {"a button about the pointer", -40.0f, -10.0f, 40.0f, 10.0f},
      {"a row from the pointer's line down", -300.0f, -12.0f, 500.0f, 400.0f},
      {"a row up to the pointer's line", -300.0f, -400.0f, 500.0f, 12.0f},
      {"an item taller than the window", -300.0f, -2000.0f, 500.0f, 2000.0f},
  };
  int clear_of_both = 0, clear_of_pointer = 0, over_pointer = 0, cut = 0;
  for (const ImVec2 window : windows) {
    for (const float em : ems) {
      const float least = 6.0f * em + 2.0f * pad.y;  // six lines
      for (const ImVec2 box : boxes) {
        for (const float fx : across) {
          for (const float fy : down) {
            for (const Item& item : items) {
              const ImVec2 pointer(window.x * fx, window.y * fy);
              const ImVec2 item_min(pointer.x + item.left, pointer.y + item.top);
              const ImVec2 item_max(pointer.x + item.right, pointer.y + item.bottom);
              SCOPED_TRACE(::testing::Message() << "window " << window.x << " x " << window.y << ", em " << em
                                                << ", box " << box.x << " x " << box.y << ", pointer " << pointer.x
                                                << ", " << pointer.y << ", " << item.label);
              // What the text must keep clear of, and the room about it.
              const Span arrow{pointer.y - 0.5f * em, pointer.y + 1.5f * em};
              const bool has_item = item.bottom > item.top;
              const Span hovered{std::max(item_min.y, 0.0f), std::min(item_max.y, window.y)};
              const Span both{has_item ? std::min(arrow.top, hovered.top) : arrow.top,
                              has_item ? std::max(arrow.bottom, hovered.bottom) : arrow.bottom};
              // (between the window's padding and what is kept clear of,
              // which may lie in the padding)
              const float top = pad.y, bottom = window.y - pad.y;
              const float below_both = bottom - std::max(both.bottom, top);
              const float above_both = std::min(both.top, bottom) - top;
              const float below_arrow = bottom - std::max(arrow.bottom, top);
              const float above_arrow = std::min(arrow.top, bottom) - top;

              const desktop::HoverPlace first =
                  desktop::place_hover_text(window, pad, em, pointer, item_min, item_max, box);
              // The page cuts a text taller than the room to it and places it
              // again.
              const bool whole = first.room >= box.y;
              const ImVec2 shown = whole ? box : ImVec2(box.x, first.room);
              const desktop::HoverPlace place =
                  whole ? first : desktop::place_hover_text(window, pad, em, pointer, item_min, item_max, shown);
              const Span text{place.pos.y, place.pos.y + shown.y};
              cut += !whole;

              // Within the window, at its padding.
              if (box.x <= window.x - 2.0f * pad.x) {
                EXPECT_GE(place.pos.x, pad.x);
                EXPECT_LE(place.pos.x + box.x, window.x - pad.x + 0.01f);
              } else {
                EXPECT_EQ(place.pos.x, pad.x);
              }
              EXPECT_GE(place.room, shown.y);
              EXPECT_GE(text.top, pad.y - 0.01f);
              EXPECT_LE(text.bottom, window.y - pad.y + 0.01f);

              if (std::max(below_both, above_both) >= std::min(box.y, least)) {
                ++clear_of_both;
                EXPECT_FALSE(overlap(text, arrow)) << "over the pointer at " << text.top << ".." << text.bottom;
                if (has_item) {
                  EXPECT_FALSE(overlap(text, hovered)) << "over the item at " << text.top << ".." << text.bottom;
                }
                // Whole where it fits, below first; else cut to the larger room.
                if (below_both >= box.y) {
                  EXPECT_TRUE(whole);
                  EXPECT_EQ(place.side, desktop::HoverSide::BelowBoth);
                } else if (above_both >= box.y) {
                  EXPECT_TRUE(whole);
                  EXPECT_EQ(place.side, desktop::HoverSide::AboveBoth);
                } else {
                  EXPECT_FALSE(whole);
                  EXPECT_EQ(first.room, std::max(below_both, above_both));
                }
              } else if (std::max(below_arrow, above_arrow) >= std::min(box.y, least)) {
                ++clear_of_pointer;
                EXPECT_FALSE(overlap(text, arrow)) << "over the pointer at " << text.top << ".." << text.bottom;
                EXPECT_TRUE(place.side == desktop::HoverSide::BelowPointer ||
                            place.side == desktop::HoverSide::AbovePointer);
                if (below_arrow < box.y && above_arrow < box.y) {
                  EXPECT_EQ(first.room, std::max(below_arrow, above_arrow));
                }
              } else {
                // The last resort: over the pointer, centred on it as far as
                // the window allows, the window's height its room.
                ++over_pointer;
                EXPECT_EQ(place.side, desktop::HoverSide::OverPointer);
                EXPECT_EQ(first.room, window.y - 2.0f * pad.y);
                EXPECT_FLOAT_EQ(text.top, std::clamp(pointer.y - shown.y / 2.0f, pad.y,
                                                     std::max(window.y - pad.y - shown.y, pad.y)));
              }
            }
          }
        }
      }
    }
  }
  // Every rule was met.
  EXPECT_GT(clear_of_both, 100);
  EXPECT_GT(clear_of_pointer, 100);
  EXPECT_GT(over_pointer, 10);
  EXPECT_GT(cut, 100);
}

FormInput input(std::string symbol, std::string example_value, std::string example_unit, std::string si_unit) {
  FormInput in;
  in.symbol = std::move(symbol);
  in.meaning = "meaning of " + in.symbol;
  in.si_unit = std::move(si_unit);
  in.type = "number";
  in.value_text = in.example_value = std::move(example_value);
  in.unit_text = in.example_unit = std::move(example_unit);
  return in;
}

TEST(PageForm, ResetRestoresTheWorkedExample) {
  CapabilityForm form;
  form.key = "alias_frequency";
  form.inputs = {input("f", "7000", "Hz", "Hz"), input("fs", "10000", "kHz", "Hz"), input("n", "3", "", "")};
  const CapabilityForm example = form;

  form.inputs[0].value_text = "abc";
  form.inputs[1].unit_text = "MHz";
  form.inputs[1].value_text.clear();
  form.inputs[2].value_text = "-1";
  form.inputs[2].unit_text = "typed where no unit belongs";
  form.target = "fs";
  desktop::reset_form(form);
  EXPECT_EQ(form, example);

  // A form that lets the user choose the quantity goes back to its
  // example's target, or to none.
  form.choose_target = true;
  form.example_target = "f";
  form.target = "n";
  desktop::reset_form(form);
  EXPECT_EQ(form.target, std::optional<std::string>("f"));
  form.example_target.reset();
  desktop::reset_form(form);
  EXPECT_FALSE(form.target.has_value());
}

TEST(PageForm, ResetOfABuiltFormGivesTheBuiltForm) {
  const std::optional<CapabilityForm> built = desktop::build_form("alias_frequency");
  ASSERT_TRUE(built.has_value());
  CapabilityForm form = *built;
  for (auto& in : form.inputs) {
    in.value_text = "1e9";
    in.unit_text = "GHz";
  }
  desktop::reset_form(form);
  EXPECT_EQ(form, *built);
}

TEST(PageTexts, UpperCaseIsFullUnicode) {
  const std::pair<const char*, const char*> table[] = {
      {"Signal processing \u00b7 Sampling and signal basics", "SIGNAL PROCESSING \u00b7 SAMPLING AND SIGNAL BASICS"},
      {"stra\u00dfe", "STRASSE"},
      {"\u03c9 and \u03c0", "\u03a9 AND \u03a0"},
      {"", ""},
      {" \u00b7 ", " \u00b7 "},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(desktop::page_ui::upper_case(in), out) << in;
  // Bytes that are no UTF-8 do not stop the rest from being mapped.
  const std::string mapped = desktop::page_ui::upper_case("ab\xff" "cd");
  EXPECT_EQ(mapped.front(), 'A');
  EXPECT_EQ(mapped.back(), 'D');
}

// ------------------------------------------------------------ window-less

// A window-less GUI with the Enter key mapped, and helpers to find what a
// frame drew and to click it.
class PageGui : public ::testing::Test {
 protected:
  static constexpr int kEnterKey = desktop::kKeyEnter;

  // One context for the suite (building the font atlas takes a while);
  // every test starts with no input and nothing active.
  static void SetUpTestSuite() { gui_ = std::make_unique<desktop::WindowlessGui>(ImVec2(1000.0f, 900.0f)); }
  static void TearDownTestSuite() { gui_.reset(); }
  void SetUp() override {
    ImGui::SetCurrentContext(gui_->context());
    desktop::install_key_map(ImGui::GetIO());
    set_enter(false);
    set_mouse(ImVec2(-100.0f, -100.0f), false);
    gui_->next_frame();
    ImGui::ClearActiveID();
  }

  // Draws `draw` in a window covering the display, in one frame; the draw
  // list is kept for searching until the next frame.
  template <class F>
  void frame(F&& draw, float width = 1000.0f) {
    gui_->next_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 900.0f));
    ImGui::Begin("page-test", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    draw_list_ = ImGui::GetWindowDrawList();
    ImGui::End();
  }

  // One frame, rendered: the glyphs it drew in every window.
  template <class F>
  desktop_test::DrawnText frame_text(F&& draw, float width = 1000.0f) {
    frame(draw, width);
    return desktop_test::DrawnText::of(gui_->render());
  }

  // The bounds of every vertex of a shape (not text) of the last frame's
  // window drawn in exactly this colour; none when no such vertex was drawn.
  // Only vertices above `below_y` count.
  std::optional<ImRect> find_fill(ImU32 colour, float below_y = 1e9f) const {
    std::optional<ImRect> box;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (const ImDrawVert& v : draw_list_->VtxBuffer) {
      if (v.col != colour || v.uv.x != white.x || v.uv.y != white.y || v.pos.y >= below_y) continue;
      if (!box) box = ImRect(v.pos, v.pos);
      box->Add(v.pos);
    }
    return box;
  }

  void set_mouse(ImVec2 pos, bool down) {
    ImGui::GetIO().MousePos = pos;
    ImGui::GetIO().MouseDown[0] = down;
  }
  void set_enter(bool down) { ImGui::GetIO().KeysDown[kEnterKey] = down; }

  // Moves onto the point, presses and releases, drawing `draw` each frame.
  template <class F>
  void click(ImVec2 at, F&& draw) {
    set_mouse(at, false);
    frame(draw);
    set_mouse(at, true);
    frame(draw);
    set_mouse(at, false);
    frame(draw);
  }

  static inline std::unique_ptr<desktop::WindowlessGui> gui_;
  ImDrawList* draw_list_ = nullptr;
  const desktop::Palette& palette_ = desktop::kLightPalette;
};

CapabilityForm two_input_form() {
  CapabilityForm form;
  form.key = "alias_frequency";
  form.inputs = {input("f", "7000", "Hz", "Hz"), input("fs", "10000", "Hz", "Hz")};
  return form;
}

TEST_F(PageGui, PendingFocusThenEnterAsksForOneComputation) {
  CapabilityForm form = two_input_form();
  FormActions actions;
  std::optional<std::string> focus = "fs";
  auto draw = [&] {
    desktop::input_form(form, form.key, false, focus, palette_, actions);
    focus.reset();  // the page takes the request for one drawing only
  };
  frame(draw);
  frame(draw);
  const ImGuiID active = ImGui::GetActiveID();
  EXPECT_NE(active, 0u) << "the field of fs has the keyboard focus";
  EXPECT_FALSE(actions.compute);

  set_enter(true);
  frame(draw);
  set_enter(false);
  EXPECT_TRUE(actions.compute) << "Enter left the field and asked for a computation";
  EXPECT_FALSE(actions.reset);
  EXPECT_EQ(ImGui::GetActiveID(), 0u);
  EXPECT_EQ(form, two_input_form()) << "nothing typed, nothing changed";

  // Enter with no field focused asks nothing of the form (the window's own
  // Enter rule handles it).
  actions = {};
  set_enter(true);
  frame(draw);
  set_enter(false);
  frame(draw);
  EXPECT_FALSE(actions.compute);
}

TEST_F(PageGui, PendingFocusOnNoShownInputFocusesNothing) {
  CapabilityForm form = two_input_form();
  form.target = "fs";  // the target's field is not shown
  FormActions actions;
  for (const char* symbol : {"fs", "nothing"}) {
    std::optional<std::string> focus = symbol;
    auto draw = [&] {
      desktop::input_form(form, form.key, false, focus, palette_, actions);
      focus.reset();
    };
    frame(draw);
    frame(draw);
    frame(draw);
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << symbol;
  }
}

TEST_F(PageGui, ComputeButtonWorksOnlyWhileNotBusy) {
  CapabilityForm form = two_input_form();
  // The button is #e0306f in both themes; the dark palette's accent differs,
  // so only the button has that colour.
  const desktop::Palette& dark = desktop::kDarkPalette;
  const ImU32 fill = IM_COL32(0xe0, 0x30, 0x6f, 255);
  for (bool busy : {false, true}) {
    FormActions actions;
    auto draw = [&] { desktop::input_form(form, form.key, busy, std::nullopt, dark, actions); };
    frame(draw);
    // The button's fill is dimmed while it is disabled: find it by its
    // colour when enabled, and at the same place when busy.
    static std::optional<ImRect> button;
    if (!busy) {
      button = find_fill(fill);
      ASSERT_TRUE(button.has_value()) << "the Compute button is drawn in #e0306f";
      // The opaque vertices of an anti-aliased fill lie half a point inside.
      EXPECT_GE(button->GetWidth(), 110.0f - 1.01f);
      EXPECT_GE(button->GetHeight(), 30.0f - 1.01f);
    } else {
      EXPECT_FALSE(find_fill(fill).has_value()) << "dimmed while busy";
    }
    ASSERT_TRUE(button.has_value());
    click(button->GetCenter(), draw);
    EXPECT_EQ(actions.compute, !busy) << busy;
    EXPECT_FALSE(actions.reset);
  }
}

TEST_F(PageGui, CopyPutsEveryDigitAndTheUnitOnTheClipboard) {
  ComputeResult result;
  result.outcome = "SOLVED";
  result.solved = true;
  result.rows = {AnswerRow{"f_alias", "apparent frequency", "3000", "3000.0", "Hz"}};
  result.elapsed_ms = 0.4;
  std::vector<std::string> copied;
  desktop::GuiContext gui;
  gui.set_clipboard = [&](std::string_view text) { copied.emplace_back(text); };
  auto draw = [&] { desktop::outcome_view(result, gui, palette_); };
  frame(draw);
  // The only button of the card is Copy.
  const auto button = find_fill(ImGui::GetColorU32(ImGuiCol_Button));
  ASSERT_TRUE(button.has_value());
  click(button->GetCenter(), draw);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], "3000.0 Hz");

  // A dimensionless value is copied alone.
  copied.clear();
  result.rows = {AnswerRow{"x", "", "0.5", "0.5", ""}};
  set_mouse(ImVec2(-100.0f, -100.0f), false);
  frame(draw);
  const auto again = find_fill(ImGui::GetColorU32(ImGuiCol_Button));
  ASSERT_TRUE(again.has_value());
  click(again->GetCenter(), draw);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], "0.5");
}

TEST_F(PageGui, WrapRowKeepsLongTextInsideItsWidth) {
  using desktop::page_ui::WrapRow;
  const auto style = desktop::page_ui::run_style(desktop::kBoldFamily, 19.0f, palette_.text);
  // An unbroken number far wider than the row breaks between characters.
  ImVec2 digits, words, one_line;
  frame([&] {
    WrapRow row(200.0f);
    row.text(std::string(1500, '9'), style);
    row.end();
    digits = row.size();
    WrapRow prose(200.0f);
    for (int i = 0; i < 40; ++i) prose.text("word ", style);
    prose.end();
    words = prose.size();
    WrapRow shortrow(200.0f);
    shortrow.text("x = 1", style);
    shortrow.end();
    one_line = shortrow.size();
  });
  EXPECT_LE(digits.x, 200.0f);
  EXPECT_GT(digits.y, 20.0f * one_line.y);
  EXPECT_LE(words.x, 200.0f);
  EXPECT_GT(words.y, 5.0f * one_line.y);
  EXPECT_GT(one_line.x, 0.0f);
  EXPECT_LT(one_line.x, 100.0f);
}

}  // namespace
}  // namespace page_test
namespace page_test {
namespace {

// A link is one hit area across its words (the blank between two words
// takes the click too), also while a field drawn below it has the keyboard
// focus, and it is underlined while hovered.
TEST_F(PageGui, LinkTakesAClickBetweenItsWordsWhileAFieldIsFocused) {
  CapabilityForm form = two_input_form();
  FormActions actions;
  std::optional<std::string> focus;
  int clicks = 0;
  auto draw = [&] {
    desktop::page_ui::WrapRow row;
    row.text("Or read as:", desktop::page_ui::run_style(desktop::TextStyle::Body, palette_.muted));
    row.gap();
    row.link("Main-lobe width of a spectral window",
             desktop::page_ui::run_style(desktop::TextStyle::Body, palette_.text));
    if (row.end() == 0) ++clicks;
    desktop::input_form(form, form.key, false, focus, palette_, actions);
    focus.reset();
  };
  frame(draw);
  const desktop_test::DrawnText before({draw_list_});
  // A point on the blank between "spectral" and "window".
  const auto word = before.bounds_of("spectral");
  const auto next = before.bounds_of("window");
  ASSERT_TRUE(word && next);
  ASSERT_GT(next->min.x - word->max.x, 2.0f);
  const ImVec2 blank((word->max.x + next->min.x) / 2.0f, (word->min.y + word->max.y) / 2.0f);
  for (bool focused : {false, true}) {
    if (focused) {
      focus = "fs";
      frame(draw);
      frame(draw);
      ASSERT_NE(ImGui::GetActiveID(), 0u);
    }
    const int before_clicks = clicks;
    click(blank, draw);
    EXPECT_EQ(clicks, before_clicks + 1) << (focused ? "with a focused field" : "");
  }
  // Hovered: an underline in the link colour spans the words and blanks.
  set_mouse(blank, false);
  frame(draw);
  // (The form below has shapes in the same colour.)
  const auto line = find_fill(desktop::page_ui::link_colour().to_imgui(), word->max.y + 6.0f);
  ASSERT_TRUE(line.has_value());
  EXPECT_LT(line->GetHeight(), 3.0f) << "one line under the text";
  EXPECT_LT(line->Min.x, word->min.x);
  EXPECT_GT(line->Max.x, next->max.x - 1.0f);
}

}  // namespace
}  // namespace page_test

// ------------------------------------------------------- the central page

namespace page_test {
namespace {

using desktop_test::DrawnText;

// The central page of an App in the window-less GUI; navigation and
// computing are the App's own (computations run on worker threads and
// report through the App's channel).
class PagePage : public PageGui {
 protected:
  void SetUp() override {
    PageGui::SetUp();
    app_ = std::make_unique<desktop::DesktopApp>();
    app_->channel = std::make_shared<desktop::ResultChannel>();
    gui_ctx_.imgui = gui_->context();
    gui_ctx_.set_clipboard = [this](std::string_view t) { clipboard_.emplace_back(t); };
  }
  void TearDown() override { desktop::shut_down_app(*app_); }

  // Opens a page without computing, then computes its form here.
  desktop::CapabilityPage& open_computed(std::string_view key) {
    desktop::open_capability(*app_, gui_ctx_, desktop::kModelId, key, false);
    desktop::CapabilityPage* page = app_->page();
    EXPECT_NE(page, nullptr) << key;
    page->result = desktop::run_compute(desktop::signal_processing_entry(), page->form);
    return *page;
  }
  std::function<void()> draw() {
    return [this] { desktop::central_page(*app_, gui_ctx_, palette_); };
  }
  DrawnText shown(float width = 1000.0f) { return frame_text(draw(), width); }
  void click_on(const DrawnText& t, std::string_view text) {
    const auto at = t.centre_of(text);
    ASSERT_TRUE(at.has_value()) << "not drawn: " << text;
    click(*at, draw());
  }

  std::unique_ptr<desktop::DesktopApp> app_;
  desktop::GuiContext gui_ctx_;
  std::vector<std::string> clipboard_;
};

TEST_F(PagePage, CapabilityPageShowsItsPartsAndHidesTheNoFigureLineWhileBusy) {
  desktop::CapabilityPage& page = open_computed("alias_frequency");
  ASSERT_TRUE(page.result->solved);
  DrawnText t = shown();
  EXPECT_TRUE(t.shows("SIGNAL PROCESSING \u00b7 SAMPLING AND SIGNAL BASICS"));
  EXPECT_TRUE(t.shows("Alias (apparent) frequency after sampling"));
  EXPECT_TRUE(t.shows("fa=|f\u2212fs")) << "the typeset equation";
  EXPECT_TRUE(t.shows("HOLDS WHEN"));
  EXPECT_TRUE(t.shows("Fill in the inputs (prefilled with a worked example), then press Compute."));
  EXPECT_TRUE(t.shows("Answer"));
  EXPECT_TRUE(t.shows("f_alias = 3000 Hz"));
  EXPECT_TRUE(t.shows("apparent (principal alias) frequency"));
  EXPECT_TRUE(t.shows("Computed in"));
  EXPECT_TRUE(t.shows("What this means"));
  EXPECT_TRUE(t.shows("No figure is drawn for these inputs."));
  EXPECT_FALSE(t.shows("FIGURES FOR THESE INPUTS"));
  EXPECT_EQ(t.colour_of("Answer"), palette_.good.to_imgui());

  // A new computation runs: the result stays, the line goes.
  page.busy = true;
  t = shown();
  EXPECT_TRUE(t.shows("f_alias = 3000 Hz"));
  EXPECT_FALSE(t.shows("No figure is drawn for these inputs."));

  // Figures: a drawn one and one that could not be drawn, with captions.
  page.busy = false;
  auto texture = std::make_shared<desktop::GuiTexture>();
  texture->id = reinterpret_cast<void*>(uintptr_t{7});
  texture->width = 1200;
  texture->height = 800;
  page.figures.push_back(desktop::FigureTexture{texture, "a", "First figure", "First caption", "", nullptr});
  page.figures.push_back(desktop::FigureTexture{nullptr, "b", "Second figure", "Second caption", "", nullptr});
  t = shown();
  EXPECT_TRUE(t.shows("FIGURES FOR THESE INPUTS"));
  EXPECT_TRUE(t.shows("First figure"));
  EXPECT_TRUE(t.shows("Second figure"));
  EXPECT_TRUE(t.shows("This figure could not be drawn."));
  EXPECT_EQ(t.colour_of("This figure could not be drawn."), palette_.bad.to_imgui());
  EXPECT_TRUE(t.shows("Second caption"));
  EXPECT_FALSE(t.shows("No figure is drawn for these inputs."));
}

TEST_F(PagePage, UnsolvedResultShowsItsHeadingAndMessageOnly) {
  desktop::CapabilityPage& page = open_computed("alias_frequency");
  page.result = desktop::ComputeResult{};
  page.result->outcome = "INTERNAL_ERROR";
  page.result->message = "This computation stopped unexpectedly. Try other inputs.";
  const DrawnText t = shown();
  EXPECT_TRUE(t.shows("Not computed"));
  EXPECT_EQ(t.colour_of("Not computed"), palette_.bad.to_imgui());
  EXPECT_TRUE(t.shows(page.result->message));
  EXPECT_FALSE(t.shows("Computed in"));
  EXPECT_FALSE(t.shows("What this means"));
  EXPECT_FALSE(t.shows("No figure is drawn for these inputs."));
}

TEST_F(PagePage, HeaderWithoutDescriptionKeepsTheSeparatorAndTitle) {
  desktop::CapabilityPage& page = open_computed("alias_frequency");
  page.cap_data = nullptr;
  page.topic.clear();
  page.title = "alias frequency";
  const DrawnText t = shown();
  EXPECT_TRUE(t.shows("SIGNAL PROCESSING \u00b7 alias frequency")) << "the upper line, then the title";
  EXPECT_FALSE(t.shows("HOLDS WHEN"));
  EXPECT_FALSE(t.shows("fa=|f\u2212fs")) << "no equation";
}

TEST_F(PagePage, PendingFocusLastsOneDrawing) {
  open_computed("alias_frequency");
  for (const char* symbol : {"fs", "no_such_input"}) {
    ImGui::ClearActiveID();
    app_->pending_focus = symbol;
    frame(draw());
    EXPECT_FALSE(app_->pending_focus.has_value()) << symbol;
    frame(draw());
    EXPECT_EQ(ImGui::GetActiveID() != 0, std::string(symbol) == "fs") << symbol;
  }
}

TEST_F(PagePage, ResetRestoresTheExampleAndComputesOnce) {
  desktop::CapabilityPage& page = open_computed("alias_frequency");
  const desktop::CapabilityForm example = page.form;
  page.form.inputs[0].value_text = "123";
  page.form.inputs[1].unit_text = "kHz";
  page.busy = true;  // Reset works while a computation runs
  const uint64_t before = app_->generation;
  click_on(shown(), "Reset");
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->form, example);
  EXPECT_EQ(app_->generation, before + 1);
  EXPECT_TRUE(app_->page()->busy);
}

TEST_F(PagePage, ReadingCardOnItsPageOnlyAndItsLinksOpenTheOtherReading) {
  open_computed("alias_frequency");
  desktop::QuestionReading::Read reading;
  reading.hit = desktop::make_search_hit(desktop::kModelId, "alias_frequency", "", "", 1.0f);
  reading.alternatives = {desktop::make_search_hit(desktop::kModelId, "nyquist_rate", "", "", 0.0f)};
  reading.inputs = {desktop::ReadInput{"f", "7", "kHz"}, desktop::ReadInput{"n", "3", ""}};
  reading.answered = false;
  reading.message = "This looks like it, but not all was read.";
  reading.question = "what is the alias";
  app_->reading = reading;
  app_->reading_target = desktop::CapabilityRef{std::string(desktop::kModelId), "alias_frequency"};

  DrawnText t = shown();
  EXPECT_TRUE(t.shows("Read as: Alias (apparent) frequency after sampling"));
  EXPECT_FALSE(t.shows("(your choice)"));
  EXPECT_TRUE(t.shows("Your question: what is the alias"));
  EXPECT_TRUE(t.shows("This looks like it, but not all was read."));
  EXPECT_TRUE(t.shows("Read from the question: f = 7 kHz, n = 3."));
  EXPECT_TRUE(t.shows("Or read as: Nyquist rate"));

  // Another page's target: no card.
  app_->reading_target = desktop::CapabilityRef{std::string(desktop::kModelId), "nyquist_rate"};
  EXPECT_FALSE(shown().shows("Read as:"));
  app_->reading_target = desktop::CapabilityRef{std::string(desktop::kModelId), "alias_frequency"};

  // The other reading: its page, marked as the user's choice, with the
  // question's own reading offered first.
  click_on(shown(), "Nyquist rate");
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->key, "nyquist_rate");
  ASSERT_TRUE(app_->reading_target.has_value());
  EXPECT_EQ(app_->reading_target->key, "nyquist_rate");
  t = shown();
  EXPECT_TRUE(t.shows("Read as: Nyquist rate (your choice)"));
  EXPECT_TRUE(t.shows("Or read as: Alias (apparent) frequency after sampling"));
  EXPECT_FALSE(t.shows("Read from the question:")) << "only the question's own page shows what was read";
  EXPECT_FALSE(t.shows("not all was read"));
}

// A question whose two frequencies the reader cannot tell apart (the words
// of both speak only for the tone's input): the page fills neither input,
// shows nothing as read, and says which values were left out.
TEST_F(PagePage, ValuesTheReaderCannotTellApartAreLeftForTheUser) {
  app_->question_text = "A sampled tone of 2.4 GHz and a sampled sinusoid of 5 GHz. What is the alias frequency?";
  desktop::submit_question(*app_, gui_ctx_);
  ASSERT_TRUE(app_->reading.has_value());
  EXPECT_FALSE(app_->reading->answered);
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->key, "alias_frequency");
  EXPECT_EQ(app_->generation, 0u) << "nothing computed";
  for (const FormInput& in : app_->page()->form.inputs) EXPECT_EQ(in.value_text, "") << in.symbol;
  EXPECT_EQ(app_->pending_focus, std::optional<std::string>("f"));
  const DrawnText t = shown();
  EXPECT_TRUE(t.shows("Read as: Alias (apparent) frequency after sampling"));
  EXPECT_TRUE(t.shows("(it needs: f, fs; 2 stated value(s) could not be placed; which of 2.4 GHz and 5 GHz is f is "
                      "not clear from the words around them)"));
  EXPECT_FALSE(t.shows("Read from the question:"));
}

TEST_F(PagePage, NotReadCardStaysOnEveryViewUntilALinkIsTaken) {
  app_->not_read = desktop::NotReadResult{
      "No model reads this question.", {desktop::make_search_hit(desktop::kModelId, "sine_rms", "", "", 0.0f)}, "zzqx"};
  DrawnText t = shown();
  EXPECT_TRUE(t.shows("Not read"));
  EXPECT_TRUE(t.shows("Your question: zzqx"));
  EXPECT_TRUE(t.shows("Closest capabilities:"));
  EXPECT_TRUE(t.shows("Signal Processing")) << "the model overview below the card";
  const desktop::SearchHit& hit = app_->not_read->alternatives[0];
  const std::string link = hit.name + " (" + hit.model_name + ")";
  const uint64_t before = app_->generation;
  click_on(t, link);
  EXPECT_FALSE(app_->not_read.has_value());
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->key, "sine_rms");
  EXPECT_EQ(app_->generation, before + 1) << "computed at once";
  EXPECT_FALSE(shown().shows("Not read"));
}

// A question of 92 KB is quoted by its first 300 characters in both cards,
// which stay a few lines high.
TEST_F(PagePage, CardsQuoteALongQuestionByItsBeginning) {
  std::string question;
  while (question.size() < 92000) question += "What is the alias of 7 kHz at 10 kHz, " + std::to_string(question.size()) + "? ";
  app_->question_text = question;
  const std::string quoted = "Your question: " + desktop::quoted_question(question);
  ASSERT_LE(quoted.size(), 15u + 300u + 3u);

  desktop::submit_question(*app_, gui_ctx_);
  ASSERT_TRUE(app_->not_read.has_value());
  DrawnText t = shown();
  EXPECT_TRUE(t.shows("Not read"));
  EXPECT_TRUE(t.shows(quoted));
  EXPECT_FALSE(t.shows(question.substr(0, 320)));
  EXPECT_TRUE(t.shows("The question is longer than 2000 characters."));
  EXPECT_TRUE(t.shows("Signal Processing")) << "the model overview below the card, on screen";

  app_->not_read.reset();
  open_computed("alias_frequency");
  desktop::QuestionReading::Read reading;
  reading.hit = desktop::make_search_hit(desktop::kModelId, "alias_frequency", "", "", 1.0f);
  reading.answered = true;
  reading.question = question;
  app_->reading = reading;
  app_->reading_target = desktop::CapabilityRef{std::string(desktop::kModelId), "alias_frequency"};
  t = shown();
  EXPECT_TRUE(t.shows("Read as: Alias (apparent) frequency after sampling"));
  EXPECT_TRUE(t.shows(quoted));
  EXPECT_FALSE(t.shows(question.substr(0, 320)));
  EXPECT_TRUE(t.shows("Compute")) << "the form below the card, on screen";
}

TEST_F(PagePage, OverviewLinksOpenTheirPagesAndAnUnknownModelShowsNothing) {
  DrawnText t = shown();
  const desktop::IndexModel* row = desktop::catalog_row(desktop::kModelId);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(t.shows(desktop::page_ui::upper_case(row->field)));
  EXPECT_TRUE(t.shows(row->display));
  EXPECT_TRUE(t.shows("74 capabilities in " + std::to_string(row->topics.size()) + " topics \u00b7 version " +
                      row->version));
  // The first row of topic cards (the others lie below the visible part).
  EXPECT_TRUE(t.shows(row->topics[0].name + row->topics[0].caps[0].description));
  EXPECT_TRUE(t.shows(row->topics[1].name + row->topics[1].caps[0].description));
  const desktop::IndexCap& cap = row->topics.front().caps.front();
  click_on(t, cap.description);
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->key, cap.id);
  EXPECT_EQ(app_->generation, 1u);

  app_->view = desktop::OverviewView{"another_model"};
  t = shown();
  EXPECT_TRUE(t.text().empty()) << t.text();
}

TEST_F(PagePage, NarrowColumnsDrawEveryPartWithoutFailing) {
  desktop::CapabilityPage& page = open_computed("butterworth_design");
  page.result->rows.push_back(desktop::AnswerRow{"x", "a very long value", std::string(4000, '9'), std::string(4000, '9'), "V"});
  page.figures.push_back(desktop::FigureTexture{nullptr, "b", "A figure", "", "", nullptr});
  for (float width : {1000.0f, 400.0f, 120.0f, 30.0f, 1.0f}) {
    const DrawnText t = shown(width);
    // (A window a few points wide leaves no room to show anything.)
    if (width >= 120.0f) {
      EXPECT_FALSE(t.text().empty()) << width;
    }
    EXPECT_EQ(t.text().find("\ufffd"), std::string::npos) << width;
  }
  // The long value is cut: 1500 digits and the ellipsis at most.
  const DrawnText wide = shown(1000.0f);
  EXPECT_FALSE(wide.shows(std::string(1501, '9')));
}

}  // namespace
}  // namespace page_test

// ------------------------------------------------------------- the form

namespace page_test {
namespace {

using desktop_test::DrawnText;

FormInput typed_input(std::string symbol, std::string type, std::string value, bool required,
                      std::vector<std::string> choices = {}, std::string si_unit = "") {
  FormInput in = input(std::move(symbol), std::move(value), "", std::move(si_unit));
  in.type = std::move(type);
  in.required = required;
  in.choices = std::move(choices);
  return in;
}

TEST_F(PageGui, EditorsShowTheirClosedTextsAndHints) {
  CapabilityForm form;
  form.key = "editors";
  form.inputs = {
      typed_input("b1", "boolean", "TRUE", true),
      typed_input("c1", "choice", "", true, {"hann", "hamming"}),
      typed_input("c2", "choice", "", false, {"symmetric", "periodic"}),
      typed_input("v1", "vector", "", true),
      typed_input("m1", "matrix", "", true),
      typed_input("n1", "number", "", false),
      typed_input("n2", "number", "", true),
  };
  FormActions actions;
  const DrawnText t = frame_text([&] { desktop::input_form(form, form.key, false, std::nullopt, palette_, actions); });
  EXPECT_TRUE(t.shows("meaning of b1 TRUE")) << "a boolean's text as it stands";
  EXPECT_TRUE(t.shows("\u2014 choose \u2014")) << "a required choice without a value";
  EXPECT_TRUE(t.shows("meaning of c2 (optional)"));
  EXPECT_TRUE(t.shows("\u2014 default \u2014")) << "an optional choice without a value";
  EXPECT_TRUE(t.shows("e.g. 1, 2, 3"));
  EXPECT_TRUE(t.shows("e.g. [[1, 2], [3, 4]]"));
  // Only the optional number has the hint; the required one has none.
  const std::string hint = DrawnText::squeeze("leave empty for the default");
  const size_t first = t.text().find(hint);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(t.text().find(hint, first + 1), std::string::npos);
  EXPECT_FALSE(t.shows("Find"));
  EXPECT_TRUE(t.shows("Fill in the inputs (prefilled with a worked example), then press Compute."));
}

TEST_F(PageGui, ChoiceListsOfferTheDefaultOnlyWhenOptional) {
  CapabilityForm form;
  form.key = "choices";
  form.inputs = {typed_input("c1", "choice", "hann", true, {"hann", "hamming"}),
                 typed_input("c2", "choice", "periodic", false, {"symmetric", "periodic"})};
  FormActions actions;
  auto draw = [&] { desktop::input_form(form, form.key, false, std::nullopt, palette_, actions); };
  // Open the required list: no default entry; choose "hamming".
  click(*frame_text(draw).centre_of("hann"), draw);
  DrawnText open = frame_text(draw);
  EXPECT_TRUE(open.shows("hamming"));
  EXPECT_FALSE(open.shows("\u2014 default \u2014"));
  click(*open.centre_of("hamming"), draw);
  EXPECT_EQ(form.inputs[0].value_text, "hamming");
  // Open the optional list and choose its default: the value empties.
  frame(draw);
  click(*frame_text(draw).centre_of("periodic"), draw);
  open = frame_text(draw);
  ASSERT_TRUE(open.shows("\u2014 default \u2014"));
  click(*open.centre_of("\u2014 default \u2014"), draw);
  EXPECT_EQ(form.inputs[1].value_text, "");
  EXPECT_FALSE(actions.compute);
}

TEST_F(PageGui, UnitFieldHoverNamesTheSiUnit) {
  CapabilityForm form = two_input_form();
  FormActions actions;
  auto draw = [&] { desktop::input_form(form, form.key, false, std::nullopt, palette_, actions); };
  const auto unit = frame_text(draw).centre_of("Hz");
  ASSERT_TRUE(unit.has_value());
  EXPECT_FALSE(frame_text(draw).shows("Unit (any unit"));
  set_mouse(*unit, false);
  frame(draw);
  EXPECT_TRUE(frame_text(draw).shows("Unit (any unit of the same kind, e.g. Hz)"));
}

TEST_F(PageGui, TargetRowHidesTheTargetInput) {
  CapabilityForm form = two_input_form();
  form.choose_target = true;
  form.target = "fs";
  FormActions actions;
  auto draw = [&] { desktop::input_form(form, form.key, false, std::nullopt, palette_, actions); };
  DrawnText t = frame_text(draw);
  EXPECT_TRUE(t.shows("Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute."));
  EXPECT_TRUE(t.shows("Find fs \u2014 meaning of fs"));
  EXPECT_TRUE(t.shows("meaning of f"));
  EXPECT_FALSE(t.shows("10000")) << "the target's own field is hidden";
  // Choosing another quantity shows the first one's field again.
  click(*t.centre_of("fs \u2014 meaning of fs"), draw);
  const DrawnText open = frame_text(draw);
  const auto entry = open.bounds_of("f \u2014 meaning of f");
  ASSERT_TRUE(entry.has_value());
  click(ImVec2(entry->min.x + 2.0f, (entry->min.y + entry->max.y) / 2.0f), draw);
  EXPECT_EQ(form.target, std::optional<std::string>("f"));
  t = frame_text(draw);
  EXPECT_TRUE(t.shows("10000"));
  EXPECT_FALSE(t.shows("7000"));
  // A target that names no input hides nothing and is shown as it stands.
  form.target = "Z";
  t = frame_text(draw);
  EXPECT_TRUE(t.shows("Find Z"));
  EXPECT_TRUE(t.shows("7000"));
  EXPECT_TRUE(t.shows("10000"));
}

}  // namespace
}  // namespace page_test
