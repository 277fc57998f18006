#include "desktop/app/key_input.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace desktop {

static_assert(kKeyK == GLFW_KEY_K && kKeyEnter == GLFW_KEY_ENTER && kKeyEscape == GLFW_KEY_ESCAPE &&
              kKeyDown == GLFW_KEY_DOWN && kKeyUp == GLFW_KEY_UP && kKeyPadEnter == GLFW_KEY_KP_ENTER);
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

// Frames that text typed after a shortcut or a non-printable key waits:
// the key may move the keyboard focus (Ctrl+K), and Dear ImGui gives a
// field the focus one frame after it was asked to, dropping the text of
// that frame.
constexpr int kTextHoldFrames = 2;

bool contains(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void remove(std::vector<int>& keys, int key) { std::erase(keys, key); }

}  // namespace

void KeyEventQueue::key(int key, Action action, int mods) {
  // Auto-repeat is Dear ImGui's own (from how long a key is held).
  if (action == Action::Repeat || !in_table(key)) return;
  if (is_modifier(key)) {
    const unsigned bit = 1u << (key - kKeyLeftShift);
    held_modifier_keys_ = action == Action::Press ? held_modifier_keys_ | bit : held_modifier_keys_ & ~bit;
  }
  const int held = mods == kModsFromKeys ? mods_of_held_keys(held_modifier_keys_) : mods & kModMask;
  events_.push_back(Event{false, key, action, 0, held});
}

void KeyEventQueue::character(unsigned codepoint) { events_.push_back(Event{true, 0, Action::Press, codepoint}); }

bool KeyEventQueue::apply_frame(ImGuiIO& io) {
  // A window that lost the focus has every key let go. Dear ImGui would do
  // that as the frame begins, after this frame's keys went down, so keys
  // that came in with a focus change (a window focused and typed into at
  // once) would be lost: they are let go here, before.
  if (io.AppFocusLost) {
    io.ClearInputKeys();
    io.AppFocusLost = false;
    release_next_.clear();
  }
  if (text_hold_ > 0) --text_hold_;

  std::vector<int> pressed;   // went down in this frame
  std::vector<int> released;  // went up in this frame after being down before it
  for (int k : release_next_) {
    io.KeysDown[k] = false;
    released.push_back(k);
  }
  release_next_.clear();
  // The modifiers of this frame's first press of a key that is no modifier.
  std::optional<int> frame_mods;
  while (!events_.empty()) {
    const Event e = events_.front();
    if (e.is_char) {
      if (text_hold_ > 0) break;
      io.AddInputCharacter(e.codepoint);
      events_.pop_front();
      continue;
    }
    if (is_modifier(e.key)) {
      // A modifier that goes down or up after a press waits for the next
      // frame: the press is seen with the modifiers it was made with.
      if (frame_mods.has_value()) break;
    } else if (e.action == Action::Press) {
      // A press made with other modifiers than this frame's belongs to a
      // frame of its own, and so does a command (a key pressed with Ctrl,
      // Alt or Super): a text field takes one command a frame, so Ctrl+A
      // and Ctrl+C pressed before one frame would only select.
      if (frame_mods.has_value() && (*frame_mods != e.mods || (e.mods & kCommandMods) != 0)) break;
    }
    if (e.action == Action::Press) {
      // Up and down again in one frame would show as no change at all.
      if (contains(released, e.key)) break;
      if (!is_modifier(e.key)) frame_mods = e.mods;
      if (contains(pressed, e.key)) {
        remove(release_next_, e.key);  // pressed again: one press, still held
      } else {
        pressed.push_back(e.key);
        io.KeysDown[e.key] = true;
        const bool command = (e.mods & kCommandMods) != 0;
        if (!is_modifier(e.key) && (!is_printable(e.key) || command)) text_hold_ = kTextHoldFrames;
      }
    } else if (contains(pressed, e.key)) {
      if (!contains(release_next_, e.key)) release_next_.push_back(e.key);
    } else if (io.KeysDown[e.key]) {
      io.KeysDown[e.key] = false;
      released.push_back(e.key);
    }
    events_.pop_front();
  }

  // The frame's modifiers: those of its presses, else the modifier keys
  // that are down.
  const int mods = frame_mods.value_or(mods_of_keys_down(io));
  io.KeyCtrl = (mods & kModControl) != 0;
  io.KeyShift = (mods & kModShift) != 0;
  io.KeyAlt = (mods & kModAlt) != 0;
  io.KeySuper = (mods & kModSuper) != 0;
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
  // A first press has been held for 0 s, a repeat has been held past the
  // repeat delay. Either way the held time is put just short of the delay,
  // which no press matches; a key that stays down repeats again from the
  // next frame on.
  held = held == 0.0f || !(io.KeyRepeatDelay > 0.0f) ? FLT_MIN : std::nextafter(io.KeyRepeatDelay, 0.0f);
}

void consume_enter_press() {
  consume_key_press(kKeyEnter);
  consume_key_press(kKeyPadEnter);
}

}  // namespace desktop
