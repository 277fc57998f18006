// The window's keys and pointer on a window-less context: the key queue
// that feeds Dear ImGui, the shortcuts of the per-frame update, the search
// box's keyboard, the side panel's splitter and the About window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // Frames until the queue has fed every event.
  void drain() {
    for (int i = 0; i < 100 && keys.pending(); ++i) fake.next_frame(keys);
    ASSERT_FALSE(keys.pending());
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
  ASSERT_NO_FATAL_FAILURE(drain());
  // Keys held when the focus goes are let go.
  keys.key(kKeyDown, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyDown));
  ImGui::GetIO().AddFocusEvent(false);
  fake.next_frame(keys);
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyDown));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  // The same through the queue, in the order of the events: a key pressed
  // before the focus went is seen first, one pressed after it is kept.
  keys.key(kKeyLeftControl, Action::Press);
  keys.key(kKeyUp, Action::Press);
  keys.focus(false);
  keys.focus(true);
  keys.key(kKeyDown, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyUp));
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
  EXPECT_FALSE(frame_presses(kKeyDown));
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyUp));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  EXPECT_TRUE(frame_presses(kKeyDown));
  EXPECT_FALSE(keys.pending());
}

// Every press of a key and every repeat of a key held down is a press in a
// frame of its own, however many arrive before one frame.
TEST_F(WindowKeyQueue, EveryPressAndRepeatBeforeOneFrameIsSeen) {
  for (int i = 0; i < 3; ++i) {
    keys.key(kKeyDown, Action::Press);
    keys.key(kKeyDown, Action::Repeat);
    keys.key(kKeyDown, Action::Release);
  }
  int presses = 0, frames = 0;
  for (; frames < 20 && keys.pending(); ++frames) presses += frame_presses(kKeyDown) ? 1 : 0;
  EXPECT_EQ(presses, 6);
  EXPECT_EQ(frames, 7);
  EXPECT_FALSE(ImGui::IsKeyDown(kKeyDown));
  // A key held over many frames repeats when the platform repeats it, and
  // only then: the toolkit adds no repeats of its own, however slow the
  // frames.
  keys.key(kKeyDown, Action::Press);
  EXPECT_TRUE(frame_presses(kKeyDown));
  for (int i = 0; i < 5; ++i) {
    ImGui::GetIO().DeltaTime = 1.0f;  // one second a frame
    EXPECT_FALSE(frame_presses(kKeyDown)) << i;
  }
  keys.key(kKeyDown, Action::Repeat);
  EXPECT_TRUE(frame_presses(kKeyDown));
  EXPECT_FALSE(frame_presses(kKeyDown));
  EXPECT_TRUE(ImGui::IsKeyDown(kKeyDown));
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
// frame of its own, since a text field takes one command a frame, and the
// presses after it wait two frames (it may have moved the focus), while
// typing goes on sharing frames.
TEST_F(WindowKeyQueue, APressIsSeenWithTheModifiersItWasMadeWith) {
  constexpr int kKeyA = 'A', kKeyC = 'C', kKeyX = 'X', kKeyZ = 'Z';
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
       {{kKeyDown, false, false}, {kKeyDown, false, false}, {-1, false, false}}},
      {"the window's own modifiers, without the Ctrl key seen",
       {{Event{kKeyK, Action::Press, kModControl}, Event{kKeyK, Action::Release, 0}}},
       {{kKeyK, true, false}, {-1, false, false}}},
      {"Ctrl+A and Ctrl+C with Ctrl held, in one batch",
       {{ctrl_down, press(kKeyA), release(kKeyA), press(kKeyC), release(kKeyC), ctrl_up}},
       {{kKeyA, true, false}, {-1, true, false}, {kKeyC, true, false}, {-1, false, false}}},
      {"Ctrl+A, Ctrl+C and Ctrl+V with Ctrl held, the window's own modifiers",
       {{Event{kKeyA, Action::Press, kModControl}, Event{kKeyA, Action::Release, kModControl},
         Event{kKeyC, Action::Press, kModControl}, Event{kKeyC, Action::Release, kModControl},
         Event{kKeyV, Action::Press, kModControl}, Event{kKeyV, Action::Release, kModControl}}},
       {{kKeyA, true, false},
        {-1, false, false},
        {kKeyC, true, false},
        {-1, false, false},
        {kKeyV, true, false},
        {-1, false, false}}},
      {"Ctrl+A and Ctrl+C as xdotool sends them, Ctrl let go before each key",
       {{ctrl_down, press(kKeyA), ctrl_up, release(kKeyA), ctrl_down, press(kKeyC), ctrl_up, release(kKeyC)}},
       {{kKeyA, true, false}, {-1, false, false}, {kKeyC, true, false}, {-1, false, false}}},
      {"Ctrl+Z twice with Ctrl held: two undos",
       {{ctrl_down, press(kKeyZ), release(kKeyZ), press(kKeyZ), release(kKeyZ), ctrl_up}},
       {{kKeyZ, true, false}, {-1, true, false}, {kKeyZ, true, false}, {-1, false, false}}},
      {"Ctrl+A and Ctrl+C, then typed text, which waits for the field",
       {{ctrl_down, press(kKeyA), release(kKeyA), press(kKeyC), release(kKeyC), ctrl_up, typed('4'), typed('2')}},
       {{kKeyA, true, false}, {-1, true, false}, {kKeyC, true, false}, {-1, false, false}, {-1, false, false, 2}}},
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

// What a frame saw: the keys that act pressed in it ("+ctrl" with Ctrl
// held), the characters typed in quotes, a left button going down or up
// with the pointer's place, the wheel's turn with the pointer's place; "-"
// for a frame that saw none of these.
std::string seen_in_frame() {
  const ImGuiIO& io = ImGui::GetIO();
  auto at = [&] {
    return "(" + std::to_string(static_cast<int>(io.MousePos.x)) + "," +
           std::to_string(static_cast<int>(io.MousePos.y)) + ")";
  };
  std::string seen;
  auto add = [&](const std::string& part) { seen += (seen.empty() ? "" : " ") + part; };
  const std::pair<int, const char*> named[] = {{kKeyBackspace, "BackSpace"}, {kKeyLeft, "Left"}, {kKeyTab, "Tab"},
                                               {kKeyEnter, "Enter"},         {kKeyUp, "Up"},     {kKeyDown, "Down"},
                                               {kKeyK, "K"},                 {'A', "A"},         {kKeyV, "V"}};
  for (const auto& [key, name] : named)
    if (ImGui::IsKeyPressed(key, false)) add(std::string(name) + (io.KeyCtrl ? "+ctrl" : ""));
  if (io.InputQueueCharacters.Size > 0) {
    std::string typed;
    for (const ImWchar c : io.InputQueueCharacters) typed += static_cast<char>(c);
    add("'" + typed + "'");
  }
  if (io.MouseClicked[0]) add("down " + at());
  if (io.MouseReleased[0]) add("up " + at());
  if (io.MouseWheel != 0.0f) add("wheel " + std::to_string(static_cast<int>(io.MouseWheel)) + " " + at());
  return seen.empty() ? "-" : seen;
}

// Typed text as the window gets it: each character's key pressed, the
// character, the key let go.
void type(KeyEventQueue& q, std::string_view text) {
  for (const char c : text) {
    const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    q.key(key, Action::Press);
    q.character(static_cast<unsigned char>(c));
    q.key(key, Action::Release);
  }
}

void tap(KeyEventQueue& q, int key) {
  q.key(key, Action::Press);
  q.key(key, Action::Release);
}

// Keys, characters, the pointer, its buttons, the wheel and the window's
// own Ctrl+V, all arrived before one frame: each is seen in the order it
// came, in as many frames as that takes, and none is lost.
TEST_F(WindowKeyQueue, InputEventsAreSeenInTheOrderTheyCame) {
  struct Case {
    const char* name;
    std::function<void(KeyEventQueue&)> events;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"keys, a click on another field and more keys",
       [](KeyEventQueue& q) {
         type(q, ", 9");
         q.mouse_move(200.0f, 300.0f);
         q.mouse_button(0, true);
         q.mouse_button(0, false);
         type(q, "1");
       },
       {"', 9'", "down (200,300)", "up (200,300)", "'1'", "-"}},
      {"BackSpace four times",
       [](KeyEventQueue& q) {
         for (int i = 0; i < 4; ++i) tap(q, kKeyBackspace);
       },
       {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "-"}},
      {"BackSpace held down, repeated three times",
       [](KeyEventQueue& q) {
         q.key(kKeyBackspace, Action::Press);
         for (int i = 0; i < 3; ++i) q.key(kKeyBackspace, Action::Repeat);
         q.key(kKeyBackspace, Action::Release);
       },
       {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "-"}},
      {"Left, BackSpace and a letter: a field takes one key a frame, and its characters first",
       [](KeyEventQueue& q) {
         tap(q, kKeyLeft);
         tap(q, kKeyBackspace);
         type(q, "x");
       },
       {"Left", "BackSpace", "'x'", "-"}},
      {"BackSpace, then a character that came without a key (an input method's)",
       [](KeyEventQueue& q) {
         tap(q, kKeyBackspace);
         q.character('x');
       },
       {"BackSpace", "'x'"}},
      {"letters, then BackSpace, in one frame",
       [](KeyEventQueue& q) {
         type(q, "bc");
         tap(q, kKeyBackspace);
       },
       {"BackSpace 'bc'", "-"}},
      {"Tab, then typing, which waits for the field Tab went to",
       [](KeyEventQueue& q) {
         tap(q, kKeyTab);
         type(q, "x");
       },
       {"Tab", "-", "'x'", "-"}},
      {"Ctrl+K and Ctrl+A with Ctrl held: Ctrl+A waits for the search box",
       [](KeyEventQueue& q) {
         q.key(kKeyLeftControl, Action::Press);
         tap(q, kKeyK);
         tap(q, 'A');
         q.key(kKeyLeftControl, Action::Release);
       },
       {"K+ctrl", "-", "A+ctrl", "-"}},
      {"a click right after Ctrl+K waits for the search box",
       [](KeyEventQueue& q) {
         q.key(kKeyLeftControl, Action::Press);
         tap(q, kKeyK);
         q.key(kKeyLeftControl, Action::Release);
         q.mouse_move(5.0f, 6.0f);
         q.mouse_button(0, true);
         q.mouse_button(0, false);
       },
       {"K+ctrl", "-", "down (5,6)", "up (5,6)"}},
      {"a drag: the button goes up where the pointer went",
       [](KeyEventQueue& q) {
         q.mouse_move(10.0f, 10.0f);
         q.mouse_button(0, true);
         q.mouse_move(50.0f, 10.0f);
         q.mouse_move(90.0f, 10.0f);
         q.mouse_button(0, false);
       },
       {"down (10,10)", "-", "up (90,10)"}},
      {"the wheel turns where it was turned, before and after a click",
       [](KeyEventQueue& q) {
         q.mouse_move(10.0f, 10.0f);
         q.scroll(0.0f, -1.0f);
         q.scroll(0.0f, -1.0f);
         q.mouse_button(0, true);
         q.mouse_button(0, false);
         q.mouse_move(20.0f, 30.0f);
         q.scroll(0.0f, 2.0f);
       },
       {"wheel -2 (10,10)", "down (10,10)", "up (10,10)", "wheel 2 (20,30)"}},
      {"the window's own Ctrl+V goes before the events that wait",
       [](KeyEventQueue& q) {
         type(q, "b");
         q.tap_first(kKeyV, kModControl);
       },
       {"V+ctrl", "-", "'b'", "-"}},
      {"the focus lost and got back between two keys",
       [](KeyEventQueue& q) {
         q.key(kKeyUp, Action::Press);
         q.focus(false);
         q.focus(true);
         tap(q, kKeyDown);
       },
       {"Up", "-", "Down", "-"}},
  };
  for (const Case& c : cases) {
    FakeGui gui;
    KeyEventQueue queue;
    c.events(queue);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 30 && queue.pending(); ++frame) {
      gui.next_frame(queue);
      seen.push_back(seen_in_frame());
    }
    EXPECT_EQ(seen, c.frames) << c.name;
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

// A frame with presses of both Enter keys computes once; presses that
// arrive before one frame are each fed in a frame of their own.
TEST_F(WindowFrames, AFrameComputesOnceAndEveryEnterIsAPress) {
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  frame();
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[kKeyEnter] = io.KeysDown[kKeyPadEnter] = true;
  frame();
  EXPECT_EQ(app->generation, 1u);
  io.KeysDown[kKeyEnter] = io.KeysDown[kKeyPadEnter] = false;
  frame();
  frame();
  EXPECT_EQ(app->generation, 1u);
  for (int i = 0; i < 4; ++i) {
    keys.key(kKeyEnter, Action::Press);
    keys.key(kKeyEnter, Action::Release);
  }
  keys.key(kKeyPadEnter, Action::Press);
  keys.key(kKeyPadEnter, Action::Release);
  for (int i = 0; i < 30 && keys.pending(); ++i) frame();
  EXPECT_EQ(app->generation, 6u);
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

// A character that comes without a key event of its own (text of an input
// method, a key the platform does not know) right after a key that acts
// keeps a frame after that key's: the field takes a frame's characters
// before its key, so in one frame BackSpace would delete the character and
// Left would leave it behind the caret.
TEST_F(WindowFrames, ACharacterWithoutAKeyAfterAnActingKeyIsNotUndoneByIt) {
  struct Case {
    const char* what;
    std::function<void(KeyEventQueue&)> events;
    std::string text;
  };
  const Case cases[] = {
      {"BackSpace, then an input method's character",
       [](KeyEventQueue& q) {
         q.key(kKeyBackspace, Action::Press);
         q.key(kKeyBackspace, Action::Release);
         q.character(0xE9);  // é
       },
       "700\xC3\xA9"},
      {"BackSpace held and repeated, then two",
       [](KeyEventQueue& q) {
         q.key(kKeyBackspace, Action::Press);
         q.key(kKeyBackspace, Action::Repeat);
         q.key(kKeyBackspace, Action::Release);
         q.character(0x65E5);  // 日
         q.character(0x672C);  // 本
       },
       "70\xE6\x97\xA5\xE6\x9C\xAC"},
      {"Left, then a key the platform does not know, its character alone",
       [](KeyEventQueue& q) {
         q.key(kKeyLeft, Action::Press);
         q.key(kKeyLeft, Action::Release);
         q.character('x');
       },
       "700x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImGui::ClearActiveID();
    frame();
    app->search_text = "7000";
    focus_search();
    tap(kKeyEnd);
    ASSERT_TRUE(text_field_has_focus());
    c.events(keys);
    for (int i = 0; i < 30 && keys.pending(); ++i) frame();
    frame();
    EXPECT_EQ(app->search_text, c.text);
  }
}

// A key held down in a field while frames go on, each long after the last:
// it acts when it goes down and at each of the platform's repeats, and
// never in between, however long it has been held (the toolkit's own
// repeat, counted from the held time, stays off).
TEST_F(WindowFrames, AHeldKeyActsOnlyWhenThePlatformRepeatsIt) {
  ImGuiIO& io = ImGui::GetIO();
  app->search_text = "123456789";
  focus_search();
  tap(kKeyEnd);
  ASSERT_TRUE(text_field_has_focus());
  std::vector<std::string> texts;
  auto slow_frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      io.DeltaTime = 0.5f;
      frame();
    }
    texts.push_back(app->search_text);
  };
  keys.key(kKeyBackspace, Action::Press);
  slow_frames(6);
  keys.key(kKeyBackspace, Action::Repeat);
  slow_frames(6);
  keys.key(kKeyBackspace, Action::Repeat);
  keys.key(kKeyBackspace, Action::Repeat);
  slow_frames(6);
  keys.key(kKeyBackspace, Action::Release);
  slow_frames(3);
  io.DeltaTime = 1.0f / 60.0f;
  EXPECT_EQ(texts, (std::vector<std::string>{"12345678", "1234567", "12345", "12345"}));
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
