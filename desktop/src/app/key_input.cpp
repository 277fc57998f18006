#include "desktop/app/key_input.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace desktop {

static_assert(kKeyK == GLFW_KEY_K && kKeyV == GLFW_KEY_V && kKeyEnter == GLFW_KEY_ENTER &&
              kKeyEscape == GLFW_KEY_ESCAPE && kKeyTab == GLFW_KEY_TAB && kKeyBackspace == GLFW_KEY_BACKSPACE &&
              kKeyRight == GLFW_KEY_RIGHT && kKeyLeft == GLFW_KEY_LEFT && kKeyDown == GLFW_KEY_DOWN &&
              kKeyUp == GLFW_KEY_UP && kKeyEnd == GLFW_KEY_END && kKeyPadEnter == GLFW_KEY_KP_ENTER);
static_assert(kKeyLeftShift == GLFW_KEY_LEFT_SHIFT && kKeyLeftControl == GLFW_KEY_LEFT_CONTROL &&
              kKeyLeftAlt == GLFW_KEY_LEFT_ALT && kKeyLeftSuper == GLFW_KEY_LEFT_SUPER &&
              kKeyRightShift == GLFW_KEY_RIGHT_SHIFT && kKeyRightControl == GLFW_KEY_RIGHT_CONTROL &&
              kKeyRightAlt == GLFW_KEY_RIGHT_ALT && kKeyRightSuper == GLFW_KEY_RIGHT_SUPER);
static_assert(kModShift == GLFW_MOD_SHIFT && kModControl == GLFW_MOD_CONTROL && kModAlt == GLFW_MOD_ALT &&
              kModSuper == GLFW_MOD_SUPER);

namespace {

constexpr int kKeyCount = static_cast<int>(sizeof(ImGuiIO::KeysDown) / sizeof(bool));

bool in_table(int key) { return key >= 0 && key < kKeyCount; }

bool is_modifier(int key) { return key >= kKeyLeftShift && key <= kKeyRightSuper; }

constexpr int kModMask = kModShift | kModControl | kModAlt | kModSuper;
constexpr int kCommandMods = kModControl | kModAlt | kModSuper;

// The modifier bit of a modifier key (left and right alike).
int modifier_bit(int key) {
  switch (key) {
    case kKeyLeftShift:
    case kKeyRightShift: return kModShift;
    case kKeyLeftControl:
    case kKeyRightControl: return kModControl;
    case kKeyLeftAlt:
    case kKeyRightAlt: return kModAlt;
    case kKeyLeftSuper:
    case kKeyRightSuper: return kModSuper;
    default: return 0;
  }
}

// The modifiers of the modifier keys that are down: one bit per key, from
// the left Shift on.
int mods_of_held_keys(unsigned held) {
  int mods = 0;
  for (int key = kKeyLeftShift; key <= kKeyRightSuper; ++key)
    if ((held & (1u << (key - kKeyLeftShift))) != 0) mods |= modifier_bit(key);
  return mods;
}

int mods_of_keys_down(const ImGuiIO& io) {
  int mods = 0;
  for (int key = kKeyLeftShift; key <= kKeyRightSuper; ++key)
    if (io.KeysDown[key]) mods |= modifier_bit(key);
  return mods;
}

// Keys below 256 are the printable ones (letters, digits, punctuation).
bool is_printable(int key) { return key >= 32 && key < 256; }

// Keys that may move the keyboard focus: Tab to the next field, Enter and
// Escape out of a field (Enter also opens a search result).
bool moves_focus(int key) {
  return key == kKeyTab || key == kKeyEnter || key == kKeyPadEnter || key == kKeyEscape;
}

// Frames that presses, characters and clicks wait after a key that may
// move the keyboard focus: Dear ImGui gives a field the focus one frame
// after it was asked to, and the field takes no keys in the frame it got
// the focus in.
constexpr int kHoldFrames = 2;

// A held time that no key is held for: Dear ImGui's own repeat never acts.
constexpr float kNoRepeatDelay = FLT_MAX;

bool contains(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void remove(std::vector<int>& keys, int key) { std::erase(keys, key); }

}  // namespace

// What one frame has taken so far.
struct KeyEventQueue::Frame {
  std::vector<int> pressed;   // went down in this frame
  std::vector<int> released;  // went up in this frame after being down before it
  // The modifiers of this frame's first press of a key that is no modifier.
  std::optional<int> mods;
  bool typed = false;     // a key that is no modifier was pressed, or a character typed
  bool acted = false;     // a key acted, a button went down or up, or the focus was lost
  bool moved = false;     // the pointer moved
  bool fixed = false;     // the pointer's place is that of a button or of the wheel
  float wheel_x = 0.0f, wheel_y = 0.0f;
};

void KeyEventQueue::key(int key, Action action, int mods) {
  if (!in_table(key)) return;
  if (is_modifier(key) && action != Action::Repeat) {
    const unsigned bit = 1u << (key - kKeyLeftShift);
    held_modifier_keys_ = action == Action::Press ? held_modifier_keys_ | bit : held_modifier_keys_ & ~bit;
  }
  const int held = mods == kModsFromKeys ? mods_of_held_keys(held_modifier_keys_) : mods & kModMask;
  events_.push_back(Event{.kind = Kind::Key, .key = key, .action = action, .mods = held});
}

void KeyEventQueue::character(unsigned codepoint) {
  events_.push_back(Event{.kind = Kind::Char, .codepoint = codepoint});
}

void KeyEventQueue::mouse_move(float x, float y) {
  // Only the last of the moves in a row counts (a move after the pointer
  // left: it came back).
  const Event e{.kind = Kind::Move, .x = x, .y = y};
  if (!events_.empty() && (events_.back().kind == Kind::Move || events_.back().kind == Kind::Leave))
    events_.back() = e;
  else
    events_.push_back(e);
}

// Kept apart from the move before it: while a button is held, the pointer
// leaving is no move, and the last place counts.
void KeyEventQueue::mouse_leave() { events_.push_back(Event{.kind = Kind::Leave}); }

void KeyEventQueue::mouse_button(int button, bool down) {
  events_.push_back(Event{.kind = Kind::Button, .key = button, .down = down});
}

void KeyEventQueue::mouse_button(int button, bool down, float x, float y) {
  events_.push_back(Event{.kind = Kind::Button, .key = button, .down = down, .x = x, .y = y, .placed = true});
}

void KeyEventQueue::scroll(float x, float y) { events_.push_back(Event{.kind = Kind::Scroll, .x = x, .y = y}); }

void KeyEventQueue::focus(bool focused) {
  if (!focused) held_modifier_keys_ = 0;
  events_.push_back(Event{.kind = Kind::Focus, .down = focused});
}

void KeyEventQueue::tap_first(int key, int mods) {
  if (!in_table(key)) return;
  events_.push_front(Event{.kind = Kind::Key, .key = key, .action = Action::Release, .mods = mods & kModMask});
  events_.push_front(Event{.kind = Kind::Key, .key = key, .action = Action::Press, .mods = mods & kModMask});
}

// Applies the event to io when it belongs to this frame; gives whether it
// did (else the event and all after it wait for a later frame).
bool KeyEventQueue::take(ImGuiIO& io, const Event& e, Frame& f) {
  switch (e.kind) {
    case Kind::Char:
      // A field takes a frame's characters before its keys: characters
      // after a key that acted wait for the next frame.
      if (hold_ > 0 || f.acted) return false;
      io.AddInputCharacter(e.codepoint);
      f.typed = true;
      return true;

    case Kind::Key:
      if (is_modifier(e.key)) {
        // A platform's repeat of a modifier key presses nothing.
        if (e.action == Action::Repeat) return true;
        // A modifier that goes down or up after a press waits for the next
        // frame: the press is seen with the modifiers it was made with.
        if (f.mods.has_value() || f.acted) return false;
        if (e.action == Action::Press) {
          // Up and down again in one frame would show as no change at all.
          if (contains(f.released, e.key)) return false;
          if (!io.KeysDown[e.key]) {
            io.KeysDown[e.key] = true;
            f.pressed.push_back(e.key);
          }
        } else if (contains(f.pressed, e.key)) {
          if (!contains(release_next_, e.key)) release_next_.push_back(e.key);
        } else if (io.KeysDown[e.key]) {
          io.KeysDown[e.key] = false;
          f.released.push_back(e.key);
        }
        return true;
      }
      if (e.action == Action::Release) {
        // Pressed in this frame: held down for it and let go in the next.
        if (contains(f.pressed, e.key)) {
          if (!contains(release_next_, e.key)) release_next_.push_back(e.key);
        } else if (io.KeysDown[e.key]) {
          io.KeysDown[e.key] = false;
          f.released.push_back(e.key);
        }
        return true;
      }
      {
        // A press, or the platform's repeat of a key held down.
        if (hold_ > 0 || f.acted) return false;
        // A press made with other modifiers than this frame's belongs to a
        // frame of its own.
        if (f.mods.has_value() && *f.mods != e.mods) return false;
        const bool command = (e.mods & kCommandMods) != 0;
        const bool acts = command || !is_printable(e.key);
        if (contains(f.pressed, e.key)) {
          // A key that acts, pressed again, acts again in a frame of its
          // own. The key of a typed character does nothing itself (its
          // character types): pressed again it stays held.
          if (acts) return false;
          remove(release_next_, e.key);
          return true;
        }
        // Down now, whether it was up, let go in this frame, or held from
        // an earlier frame (a repeat): its held time starts again, which
        // Dear ImGui sees as a new press.
        remove(f.released, e.key);
        io.KeysDown[e.key] = true;
        io.KeysDownDuration[e.key] = -1.0f;
        f.pressed.push_back(e.key);
        f.mods = e.mods;
        f.typed = true;
        if (acts) {
          f.acted = true;
          if (command || moves_focus(e.key)) hold_ = kHoldFrames;
        }
        return true;
      }

    case Kind::Button: {
      if (e.key < 0 || e.key >= kButtons) return true;  // a button Dear ImGui does not know
      if (e.down && hold_ > 0) return false;
      // A button has a frame of its own, after the keys and the wheel that
      // came before it; a button let go after the pointer moved with it
      // down (a drag) is let go in the frame after the move.
      bool any_down = false;
      for (bool d : button_down_) any_down = any_down || d;
      if (f.acted || f.typed || f.wheel_x != 0.0f || f.wheel_y != 0.0f || (f.moved && any_down)) return false;
      buttons_known_ = true;
      // The button acts where the pointer was when it went down or up: the
      // pointer may have come back into the window with no move at all (a
      // warped pointer enters where it left, which is no move).
      if (e.placed) {
        pointer_x_ = e.x;
        pointer_y_ = e.y;
        pointer_known_ = true;
      }
      if (button_down_[e.key] == e.down) return true;  // no change
      button_down_[e.key] = e.down;
      f.acted = true;
      f.fixed = true;
      return true;
    }

    case Kind::Move:
    case Kind::Leave:
      if (f.fixed) return false;
      if (e.kind == Kind::Leave) {
        // Pointer moves go on reaching the window while a button is held.
        for (bool d : button_down_)
          if (d) return true;
        pointer_x_ = pointer_y_ = -FLT_MAX;
      } else {
        pointer_x_ = e.x;
        pointer_y_ = e.y;
      }
      pointer_known_ = true;
      f.moved = true;
      return true;

    case Kind::Scroll:
      if (f.acted) return false;
      f.wheel_x += e.x;
      f.wheel_y += e.y;
      f.fixed = true;
      return true;

    case Kind::Focus:
      if (e.down) return true;
      // Every key and button is let go, after the presses of this frame.
      if (f.typed || f.acted || !f.pressed.empty()) return false;
      for (int k = 0; k < kKeyCount; ++k)
        if (io.KeysDown[k]) {
          io.KeysDown[k] = false;
          f.released.push_back(k);
        }
      release_next_.clear();
      for (bool& d : button_down_) d = false;
      f.acted = true;
      return true;
  }
  return true;
}

bool KeyEventQueue::apply_frame(ImGuiIO& io, bool take_events) {
  // The window's own repeats (the platform's, of a key held down) are the
  // only ones: Dear ImGui would add repeats of its own from how long a key
  // has been held, counted in frame time, so that a key held through slow
  // frames would repeat too often, or with the platform's repeats too.
  io.KeyRepeatDelay = kNoRepeatDelay;
  // A window that lost the focus has every key let go. Dear ImGui would do
  // that as the frame begins, after this frame's keys went down, so keys
  // that came in with a focus change (a window focused and typed into at
  // once) would be lost: they are let go here, before.
  if (io.AppFocusLost) {
    io.ClearInputKeys();
    io.AppFocusLost = false;
    release_next_.clear();
  }
  if (hold_ > 0) --hold_;

  Frame frame;
  for (int k : release_next_) {
    io.KeysDown[k] = false;
    frame.released.push_back(k);
  }
  release_next_.clear();
  while (take_events && !events_.empty() && take(io, events_.front(), frame)) events_.pop_front();

  // The frame's modifiers: those of its presses, else the modifier keys
  // that are down.
  const int mods = frame.mods.value_or(mods_of_keys_down(io));
  io.KeyCtrl = (mods & kModControl) != 0;
  io.KeyShift = (mods & kModShift) != 0;
  io.KeyAlt = (mods & kModAlt) != 0;
  io.KeySuper = (mods & kModSuper) != 0;
  if (pointer_known_) io.MousePos = ImVec2(pointer_x_, pointer_y_);
  if (buttons_known_)
    for (int b = 0; b < kButtons; ++b) io.MouseDown[b] = button_down_[b];
  io.MouseWheelH += frame.wheel_x;
  io.MouseWheel += frame.wheel_y;
  return pending();
}

void install_key_map(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
  io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
  io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
  io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
  io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
  io.KeyMap[ImGuiKey_Insert] = GLFW_KEY_INSERT;
  io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
  io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
  io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
  io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
  io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
  io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
  io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
  io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
}

bool key_pressed(int key) { return in_table(key) && ImGui::IsKeyPressed(key, true); }

bool enter_pressed() { return key_pressed(kKeyEnter) || key_pressed(kKeyPadEnter); }

void consume_key_press(int key) {
  if (!key_pressed(key)) return;
  ImGuiIO& io = ImGui::GetIO();
  float& held = io.KeysDownDuration[key];
  // A press (the window's repeats are presses too) has been held for 0 s,
  // a repeat of Dear ImGui's own (where it is on) past the repeat delay.
  // Either way the held time is put just short of the delay, which no
  // press matches.
  held = held == 0.0f || !(io.KeyRepeatDelay > 0.0f) ? FLT_MIN : std::nextafter(io.KeyRepeatDelay, 0.0f);
}

void consume_enter_press() {
  consume_key_press(kKeyEnter);
  consume_key_press(kKeyPadEnter);
}

}  // namespace desktop
