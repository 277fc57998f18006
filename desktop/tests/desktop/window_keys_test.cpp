// The window's keys and pointer on a window-less context: the key queue
// that feeds Dear ImGui, the shortcuts of the per-frame update, the search
// box's keyboard, the side panel's splitter and the About window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "desktop/app/identity.h"
#include "desktop/app/panels.h"
#include "desktop/data/catalog.h"
#include "desktop/search/search.h"
#include "window_support.h"

namespace desktop {
namespace window_keys_test {
namespace {

using window_test::bare_app;
using window_test::FakeGui;
using window_test::settle_page;
using Action = KeyEventQueue::Action;

const std::string kModel(kModelId);

// ---------------------------------------------------------------- queue

class WindowKeyQueue : public ::testing::Test {
 protected:
  // Feeds one frame and begins it; gives whether the key was pressed in it.
  bool frame_presses(int key) {
    fake.next_frame(keys);
    return ImGui::IsKeyPressed(key, false);
  }
  FakeGui fake;
  KeyEventQueue keys;
};

TEST_F(WindowKeyQueue, APressReleasedBeforeTheFrameIsSeenInIt) {
  keys.key(kKeyEnter, Action::Press);
  keys.key(kKeyEnter, Action::Release);
  EXPECT_TRUE(frame_presses(kKeyEnter));
  EXPECT_TRUE(ImGui::IsKeyDown(kKeyEnter));
  EXPECT_TRUE(keys.pending());  // let go in the next frame
  EXPECT_FALSE(frame_presses(kKeyEnter));
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyEnter));
  EXPECT_FALSE(keys.pending());
}

TEST_F(WindowKeyQueue, KeysThatComeWithAFocusChangeAreKept) {
  // The focus leaves and the keys of a shortcut arrive before the next
  // frame (the window was focused and typed into at once).
  ImGui::GetIO().AddFocusEvent(false);
  keys.key(kKeyLeftControl, Action::Press);
  keys.key(kKeyK, Action::Press);
  keys.key(kKeyK, Action::Release);
  keys.key(kKeyLeftControl, Action::Release);
  EXPECT_TRUE(frame_presses(kKeyK));
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
  // Keys held when the focus goes are let go.
  keys.key(kKeyDown, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyDown));
  ImGui::GetIO().AddFocusEvent(false);
  fake.next_frame(keys);
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyDown));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

TEST_F(WindowKeyQueue, SeveralPressesBeforeOneFrameAreOnePress) {
  for (int i = 0; i < 3; ++i) {
    keys.key(kKeyDown, Action::Press);
    keys.key(kKeyDown, Action::Repeat);
    keys.key(kKeyDown, Action::Release);
  }
  EXPECT_TRUE(frame_presses(kKeyDown));
  EXPECT_FALSE(frame_presses(kKeyDown));
  EXPECT_FALSE(keys.pending());
}

TEST_F(WindowKeyQueue, AHeldKeyLetGoAndPressedAgainIsPressedInTheNextFrame) {
  keys.key(kKeyEnter, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyEnter));
  keys.key(kKeyEnter, Action::Release);
  keys.key(kKeyEnter, Action::Press);
  EXPECT_FALSE(frame_presses(kKeyEnter));
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyEnter));
  EXPECT_TRUE(frame_presses(kKeyEnter));
}

TEST_F(WindowKeyQueue, TextAfterAShortcutWaitsTwoFrames) {
  ImGuiIO& io = ImGui::GetIO();
  // A typed letter (key and character) does not hold back what follows.
  keys.character('a');
  keys.key(kKeyLeftShift, Action::Press);
  keys.key('B', Action::Press);
  keys.character('B');
  keys.key('B', Action::Release);
  keys.key(kKeyLeftShift, Action::Release);
  keys.key(kKeyLeftControl, Action::Press);
  keys.key(kKeyK, Action::Press);
  keys.key(kKeyK, Action::Release);
  keys.key(kKeyLeftControl, Action::Release);
  keys.character('c');
  keys.character('d');
  std::vector<int> chars_per_frame;
  for (int frame = 0; frame < 5; ++frame) {
    fake.end_frame();
    keys.apply_frame(io);
    chars_per_frame.push_back(io.InputQueueCharacters.Size);
    // Shift+B and Ctrl+K are pressed with other modifiers: a frame each.
    if (frame == 0) {
      EXPECT_TRUE(io.KeyShift);
      EXPECT_FALSE(io.KeyCtrl);
    }
    if (frame == 1) {
      EXPECT_TRUE(io.KeyCtrl);
      EXPECT_FALSE(io.KeyShift);
      EXPECT_TRUE(io.KeysDown[kKeyK]);
    }
    if (frame == 2) {
      EXPECT_FALSE(io.KeyCtrl);
      EXPECT_FALSE(io.KeysDown[kKeyK]);
    }
    fake.next_frame();
  }
  EXPECT_EQ(chars_per_frame, (std::vector<int>{2, 0, 0, 2, 0}));
  EXPECT_FALSE(keys.pending());
}

// Each press is seen with the modifiers held when it was made, however the
// events fall between frames; a command (a key pressed with Ctrl) has a
// frame of its own, since a text field takes one command a frame, while
// typing goes on sharing frames.
TEST_F(WindowKeyQueue, APressIsSeenWithTheModifiersItWasMadeWith) {
  constexpr int kKeyA = 'A', kKeyC = 'C', kKeyV = 'V', kKeyX = 'X', kKeyZ = 'Z', kKeyTab = 258;
  struct Event {
    int key;
    Action action;
    int mods = kModsFromKeys;
    unsigned ch = 0;  // a typed character instead of a key
  };
  struct Seen {
    int key;  // the key pressed in the frame, or -1
    bool ctrl, shift;
    int chars = 0;  // characters typed in the frame
    int also = -1;  // another key pressed in the frame, or -1
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Event>> batches;  // the events before frame i
    std::vector<Seen> frames;
  };
  const Event ctrl_down{kKeyLeftControl, Action::Press}, ctrl_up{kKeyLeftControl, Action::Release};
  const Event shift_down{kKeyLeftShift, Action::Press}, shift_up{kKeyLeftShift, Action::Release};
  auto press = [](int key) { return Event{key, Action::Press}; };
  auto release = [](int key) { return Event{key, Action::Release}; };
  auto typed = [](char c) { return Event{0, Action::Press, kModsFromKeys, static_cast<unsigned char>(c)}; };
  const Case cases[] = {
      {"Ctrl down a frame early, let go with the key",
       {{ctrl_down}, {press(kKeyK), release(kKeyK), ctrl_up}},
       {{-1, true, false}, {kKeyK, true, false}, {-1, false, false}}},
      {"the whole chord in one batch",
       {{ctrl_down, press(kKeyK), release(kKeyK), ctrl_up}},
       {{kKeyK, true, false}, {-1, false, false}}},
      {"a letter typed just before Ctrl+A",
       {{press(kKeyX), release(kKeyX), ctrl_down, press(kKeyA), release(kKeyA), ctrl_up}},
       {{kKeyX, false, false}, {kKeyA, true, false}, {-1, false, false}}},
      {"Ctrl+Enter twice, let go in between",
       {{ctrl_down, press(kKeyEnter), release(kKeyEnter), ctrl_up, ctrl_down, press(kKeyEnter),
         release(kKeyEnter), ctrl_up}},
       {{kKeyEnter, true, false}, {-1, false, false}, {kKeyEnter, true, false}, {-1, false, false}}},
      {"Shift+Tab, then Tab",
       {{shift_down, press(kKeyTab), release(kKeyTab), shift_up, press(kKeyTab), release(kKeyTab)}},
       {{kKeyTab, false, true}, {-1, false, false}, {kKeyTab, false, false}, {-1, false, false}}},
      {"Down, and Down again in the batch of the frame that lets it go",
       {{press(kKeyDown), release(kKeyDown)}, {press(kKeyDown), release(kKeyDown)}},
       {{kKeyDown, false, false}, {-1, false, false}, {kKeyDown, false, false}, {-1, false, false}}},
      {"the window's own modifiers, without the Ctrl key seen",
       {{Event{kKeyK, Action::Press, kModControl}, Event{kKeyK, Action::Release, 0}}},
       {{kKeyK, true, false}, {-1, false, false}}},
      {"Ctrl+A and Ctrl+C with Ctrl held, in one batch",
       {{ctrl_down, press(kKeyA), release(kKeyA), press(kKeyC), release(kKeyC), ctrl_up}},
       {{kKeyA, true, false}, {kKeyC, true, false}, {-1, false, false}}},
      {"Ctrl+A, Ctrl+C and Ctrl+V with Ctrl held, the window's own modifiers",
       {{Event{kKeyA, Action::Press, kModControl}, Event{kKeyA, Action::Release, kModControl},
         Event{kKeyC, Action::Press, kModControl}, Event{kKeyC, Action::Release, kModControl},
         Event{kKeyV, Action::Press, kModControl}, Event{kKeyV, Action::Release, kModControl}}},
       {{kKeyA, true, false}, {kKeyC, true, false}, {kKeyV, true, false}, {-1, false, false}}},
      {"Ctrl+A and Ctrl+C as xdotool sends them, Ctrl let go before each key",
       {{ctrl_down, press(kKeyA), ctrl_up, release(kKeyA), ctrl_down, press(kKeyC), ctrl_up, release(kKeyC)}},
       {{kKeyA, true, false}, {-1, false, false}, {kKeyC, true, false}, {-1, false, false}}},
      {"Ctrl+Z twice with Ctrl held: two undos",
       {{ctrl_down, press(kKeyZ), release(kKeyZ), press(kKeyZ), release(kKeyZ), ctrl_up}},
       {{kKeyZ, true, false}, {-1, true, false}, {kKeyZ, true, false}, {-1, false, false}}},
      {"Ctrl+A and Ctrl+C, then typed text, which waits for the field",
       {{ctrl_down, press(kKeyA), release(kKeyA), press(kKeyC), release(kKeyC), ctrl_up, typed('4'), typed('2')}},
       {{kKeyA, true, false}, {kKeyC, true, false}, {-1, false, false}, {-1, false, false, 2}}},
      {"typing keeps sharing a frame",
       {{press(kKeyX), typed('x'), release(kKeyX), press(kKeyA), typed('a'), release(kKeyA)}},
       {{kKeyX, false, false, 2, kKeyA}, {-1, false, false}}},
  };
  for (const Case& c : cases) {
    FakeGui gui;
    KeyEventQueue queue;
    for (size_t frame = 0; frame < c.frames.size(); ++frame) {
      if (frame < c.batches.size())
        for (const Event& e : c.batches[frame]) {
          if (e.ch != 0)
            queue.character(e.ch);
          else
            queue.key(e.key, e.action, e.mods);
        }
      gui.next_frame(queue);
      const ImGuiIO& io = ImGui::GetIO();
      const Seen& want = c.frames[frame];
      for (int key : {kKeyK, kKeyA, kKeyC, kKeyV, kKeyX, kKeyZ, kKeyEnter, kKeyTab, kKeyDown})
        EXPECT_EQ(ImGui::IsKeyPressed(key, false), key == want.key || key == want.also)
            << c.name << ", frame " << frame << ", key " << key;
      EXPECT_EQ(io.KeyCtrl, want.ctrl) << c.name << ", frame " << frame;
      EXPECT_EQ(io.KeyShift, want.shift) << c.name << ", frame " << frame;
      EXPECT_EQ(io.InputQueueCharacters.Size, want.chars) << c.name << ", frame " << frame;
    }
    EXPECT_FALSE(queue.pending()) << c.name;
  }
}

TEST_F(WindowKeyQueue, KeysOutsideTheTableAreIgnored) {
  keys.key(-1, Action::Press);
  keys.key(100000, Action::Press);
  EXPECT_FALSE(keys.pending());
  EXPECT_FALSE(key_pressed(-1));
  EXPECT_FALSE(key_pressed(512));
}

TEST_F(WindowKeyQueue, AConsumedPressIsNotSeenLaterInTheFrame) {
  keys.key(kKeyEnter, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyEnter));
  consume_enter_press();
  EXPECT_FALSE(enter_pressed());
  EXPECT_TRUE(ImGui::IsKeyDown(kKeyEnter));
  // Still held: no new press in the next frame either.
  EXPECT_FALSE(frame_presses(kKeyEnter));
}

// ------------------------------------------------------ frames of the App

class WindowFrames : public ::testing::Test {
 protected:
  WindowFrames() : app(bare_app()) {
    for (int i = 0; i < 3; ++i) frame();
  }
  ~WindowFrames() override { settle_page(*app, fake.gui); }

  void frame() {
    fake.next_frame(keys);
    app_update(*app, fake.gui);
  }
  // A key pressed and let go (with Ctrl held around it when asked), then
  // the frame in which it is let go.
  void tap(int key, bool ctrl = false) {
    if (ctrl) keys.key(kKeyLeftControl, Action::Press);
    keys.key(key, Action::Press);
    keys.key(key, Action::Release);
    if (ctrl) keys.key(kKeyLeftControl, Action::Release);
    frame();
    frame();
  }
  void type(std::string_view text) {
    for (char c : text) keys.character(static_cast<unsigned char>(c));
    frame();
  }
  void focus_search() {
    tap(kKeyK, true);
    frame();
  }
  bool text_field_has_focus() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
  }

  FakeGui fake;
  KeyEventQueue keys;
  std::unique_ptr<DesktopApp> app;
};

TEST_F(WindowFrames, CtrlKFocusesTheSearchBox) {
  keys.key(kKeyLeftControl, Action::Press);
  keys.key(kKeyK, Action::Press);
  frame();
  // The search box took the request in the same frame.
  EXPECT_FALSE(app->focus_search);
  // Typed at once: the text reaches the field once it has the focus.
  keys.key(kKeyK, Action::Release);
  keys.key(kKeyLeftControl, Action::Release);
  type("alias");
  frame();
  frame();
  EXPECT_TRUE(text_field_has_focus());
  EXPECT_EQ(app->search_text, "alias");
  // Ctrl+K again with a highlighted row: back to the first row.
  app->highlighted_row = 2;
  tap(kKeyK, true);
  EXPECT_EQ(app->highlighted_row, 0u);
}

TEST_F(WindowFrames, EnterComputesOnlyOnAPageAndOutsideFields) {
  tap(kKeyEnter);
  tap(kKeyEnter, true);
  EXPECT_EQ(app->generation, 0u);  // home view

  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  frame();
  // In the (empty) search field Enter only leaves the field.
  focus_search();
  ASSERT_TRUE(text_field_has_focus());
  tap(kKeyEnter);
  EXPECT_EQ(app->generation, 0u);
  EXPECT_FALSE(text_field_has_focus());
  // Now no field has the keyboard: Enter computes.
  tap(kKeyEnter);
  EXPECT_EQ(app->generation, 1u);
  EXPECT_TRUE(app->page()->busy);
}

TEST_F(WindowFrames, CtrlEnterComputesFromInsideAField) {
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  focus_search();
  type("freq");
  tap(kKeyEnter, true);
  EXPECT_EQ(app->generation, 1u);
  // The press was taken: the field keeps the keyboard and opened no result.
  EXPECT_TRUE(text_field_has_focus());
  EXPECT_EQ(app->page()->key, "alias_frequency");
  EXPECT_EQ(app->search_text, "freq");
}

// Ctrl+K, Ctrl+Enter and Ctrl+A with Ctrl pressed a frame before the key
// and let go in the key's batch, again and again: each takes effect.
TEST_F(WindowFrames, ChordsWithCtrlLetGoWithTheKeyTakeEffect) {
  constexpr int kKeyA = 'A';
  auto chord = [&](int key) {
    keys.key(kKeyLeftControl, Action::Press);
    frame();
    keys.key(key, Action::Press);
    keys.key(key, Action::Release);
    keys.key(kKeyLeftControl, Action::Release);
    frame();
    frame();
  };
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  frame();
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE(trial);
    chord(kKeyK);
    frame();
    ASSERT_TRUE(text_field_has_focus());
    const uint64_t before = app->generation;
    chord(kKeyEnter);
    EXPECT_EQ(app->generation, before + 1);
    EXPECT_TRUE(text_field_has_focus());
    type("freq");
    chord(kKeyA);
    type("z");
    frame();
    frame();
    EXPECT_EQ(app->search_text, "z");
    // Escape empties the search and leaves the field.
    tap(kKeyEscape);
    EXPECT_FALSE(text_field_has_focus());
  }
}

TEST_F(WindowFrames, SeveralEntersInOneFrameComputeOnce) {
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  frame();
  for (int i = 0; i < 4; ++i) {
    keys.key(kKeyEnter, Action::Press);
    keys.key(kKeyEnter, Action::Release);
  }
  keys.key(kKeyPadEnter, Action::Press);
  keys.key(kKeyPadEnter, Action::Release);
  frame();
  EXPECT_EQ(app->generation, 1u);
  frame();
  frame();
  EXPECT_EQ(app->generation, 1u);
}

TEST_F(WindowFrames, SearchBoxKeyboard) {
  focus_search();
  type("frequency");
  const size_t rows = search_capabilities("frequency", 60).size();
  ASSERT_GE(rows, 3u);
  for (size_t i = 0; i < rows + 3; ++i) tap(kKeyDown);
  EXPECT_EQ(app->highlighted_row, rows - 1);
  tap(kKeyUp);
  tap(kKeyUp);
  EXPECT_EQ(app->highlighted_row, rows - 3);
  // An edit goes back to the first row.
  type(" ");
  EXPECT_EQ(app->highlighted_row, 0u);
  tap(kKeyUp);
  EXPECT_EQ(app->highlighted_row, 0u);
  tap(kKeyDown);
  const std::vector<SearchHit> hits = search_capabilities(app->search_text, 60);
  ASSERT_GE(hits.size(), 2u);
  tap(kKeyEnter);
  ASSERT_NE(app->page(), nullptr);
  EXPECT_EQ(app->page()->key, hits[1].key);
  EXPECT_EQ(app->generation, 1u);
  // The results stay in the panel.
  EXPECT_EQ(app->search_text, "frequency ");
  // Escape empties the search and keeps the row index.
  focus_search();
  tap(kKeyDown);
  EXPECT_EQ(app->highlighted_row, 1u);
  tap(kKeyEscape);
  EXPECT_EQ(app->search_text, "");
  EXPECT_EQ(app->highlighted_row, 1u);
}

TEST_F(WindowFrames, EnterWithoutResultsOpensNothing) {
  focus_search();
  type("zzzzqqq");
  ASSERT_TRUE(search_capabilities("zzzzqqq", 60).empty());
  tap(kKeyEnter);
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));
  EXPECT_EQ(app->generation, 0u);
}

// The side panel's scroll area (a child window of the panel).
ImGuiWindow* side_scroll_area() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).rfind("##side_panel/##side_scroll", 0) == 0) return w;
  return nullptr;
}

bool topic_open(const std::string& topic) {
  ImGuiWindow* area = side_scroll_area();
  return area != nullptr && area->StateStorage.GetInt(area->GetID(("signal_processing/" + topic).c_str()), 0) != 0;
}

TEST_F(WindowFrames, TheTreeOpensTheTopicOfAnOpenedPageOnce) {
  const IndexModel* row = catalog_row(kModelId);
  ASSERT_NE(row, nullptr);
  const std::string topic = capability_topic(*row, "alias_frequency")->topic;
  EXPECT_FALSE(topic_open(topic));
  // Opened from a search result: the tree is hidden while the search shows.
  focus_search();
  type("alias freq");
  tap(kKeyEnter);
  ASSERT_NE(app->page(), nullptr);
  EXPECT_EQ(app->page()->key, "alias_frequency");
  EXPECT_TRUE(app->reveal.has_value());
  // Escape shows the tree, which opens the topic and takes the reveal.
  focus_search();
  tap(kKeyEscape);
  EXPECT_FALSE(app->reveal.has_value());
  EXPECT_TRUE(topic_open(topic));
  // Closed by the user, it stays closed.
  ImGuiWindow* area = side_scroll_area();
  area->StateStorage.SetInt(area->GetID(("signal_processing/" + topic).c_str()), 0);
  frame();
  frame();
  EXPECT_FALSE(topic_open(topic));
}

// ---------------------------------------------------------------- pointer

class WindowPointer : public WindowFrames {
 protected:
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
};

TEST_F(WindowPointer, TheSplitterKeepsTheSidePanelBetweenItsLimits) {
  ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(app->side_panel_width, kSidePanelWidth);
  io.MousePos = ImVec2(kSidePanelWidth - 2.0f, 500.0f);
  frame();
  io.MouseDown[0] = true;
  frame();
  const std::pair<float, float> drags[] = {{400.0f, 400.0f}, {90.0f, 250.0f}, {1200.0f, 560.0f}, {300.0f, 300.0f}};
  for (const auto& [x, width] : drags) {
    io.MousePos = ImVec2(x, 500.0f);
    frame();
    EXPECT_EQ(app->side_panel_width, width) << x;
  }
  io.MouseDown[0] = false;
  frame();
  ImGuiWindow* side = ImGui::FindWindowByName("##side_panel");
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->Size.x, 300.0f);
}

TEST_F(WindowPointer, TheWordmarkLeadsHomeAndForgetsTheReading) {
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  app->reading = QuestionReading::Read{};
  app->not_read = NotReadResult{"not read", {}, "zzqx"};
  click(ImVec2(40.0f, 22.0f));
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));
  EXPECT_FALSE(app->reading.has_value());
  EXPECT_TRUE(app->not_read.has_value());
}

// The theme switch, clicked on a page with the About window open, leaves
// every colour of the style the new theme's: none of the panels' colour
// overrides is written back over it.
TEST_F(WindowPointer, TheThemeSwitchLeavesTheWholeStyleInTheNewTheme) {
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  app->about_open = true;
  frame();
  // The switch stands left of "About" at the right end of the top bar.
  const ImVec2 theme_switch(1200.0f, 22.0f);
  for (const bool dark : {true, false, true}) {
    click(theme_switch);
    ASSERT_EQ(app->dark, dark);
    EXPECT_TRUE(theme_is_dark(fake.gui.imgui) == dark);
    frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiStyle& want = theme_style(fake.gui.imgui, dark).style;
    for (int c = 0; c < ImGuiCol_COUNT; ++c) {
      const ImVec4 a = style.Colors[c], b = want.Colors[c];
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w)
          << (dark ? "dark" : "light") << ": " << ImGui::GetStyleColorName(c);
    }
    ImGuiWindow* about = ImGui::FindWindowByName(("About " + app_title() + "###about").c_str());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->Active);
  }
}

TEST_F(WindowPointer, AboutWindowIsCentredAndClosesWithItsButton) {
  app->about_open = true;
  frame();
  frame();
  ImGuiWindow* about = ImGui::FindWindowByName(("About " + app_title() + "###about").c_str());
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->Active);
  EXPECT_EQ(about->Size.x, 420.0f);
  // Sized to its body: nothing to scroll.
  EXPECT_FALSE(about->ScrollbarY);
  EXPECT_GE(about->Size.y, about->ContentSize.y + about->TitleBarHeight());
  EXPECT_NEAR(about->Pos.x + about->Size.x / 2.0f, 660.0f, 1.0f);
  EXPECT_NEAR(about->Pos.y + about->Size.y / 2.0f, 430.0f, 1.0f);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float title_h = about->TitleBarHeight();
  const ImVec2 close(about->Pos.x + about->Size.x - style.FramePadding.x - title_h * 0.5f,
                     about->Pos.y + title_h * 0.5f);
  click(close);
  EXPECT_FALSE(app->about_open);
  frame();
  EXPECT_FALSE(about->Active);
}

}  // namespace
}  // namespace window_keys_test
}  // namespace desktop
