#pragma once
// Keys as the window hands them to Dear ImGui 1.86, and the shortcuts'
// reading and consuming of key presses.
//
// Dear ImGui 1.86 keeps one down flag per key, read once per frame: a key
// pressed and released between two frames would never be seen. The queue
// collects the window's key and character events and feeds them frame by
// frame, so that every press is seen in some frame: a key pressed and
// released before a frame is held down for that frame and let go in the
// next; several presses of a key before one frame count as one press in
// it; and text typed after a shortcut or a non-printable key waits two
// frames, until a field that the key focused (Ctrl+K: the search box) has
// taken the focus and can take the text.
//
// Each press keeps the modifiers held when it was made, and a frame's
// modifier flags are those of its presses: a frame takes no press made with
// other modifiers than its first one, and no change of a modifier key after
// it, so that Ctrl let go just after K (both before one frame) still gives
// Ctrl+K, and a letter typed just before Ctrl+A is not taken for Ctrl+letter.
// A command (a key pressed with Ctrl, Alt or Super) has a frame of its own:
// a text field of Dear ImGui 1.86 takes one command a frame, so Ctrl+A,
// Ctrl+C and Ctrl+V pressed quickly with Ctrl held would otherwise only
// select. Other keys go on sharing a frame.
#include <cstddef>
#include <deque>
#include <vector>

struct ImGuiIO;

namespace desktop {

// Key codes (the window's own, GLFW's; io.KeysDown is indexed by them).
inline constexpr int kKeyK = 75;
inline constexpr int kKeyEnter = 257;
inline constexpr int kKeyEscape = 256;
inline constexpr int kKeyDown = 264;
inline constexpr int kKeyUp = 265;
inline constexpr int kKeyPadEnter = 335;
inline constexpr int kKeyLeftShift = 340;
inline constexpr int kKeyLeftControl = 341;
inline constexpr int kKeyLeftAlt = 342;
inline constexpr int kKeyLeftSuper = 343;
inline constexpr int kKeyRightShift = 344;
inline constexpr int kKeyRightControl = 345;
inline constexpr int kKeyRightAlt = 346;
inline constexpr int kKeyRightSuper = 347;

// Modifier bits of a key press (the window's own, GLFW's).
inline constexpr int kModShift = 0x1;
inline constexpr int kModControl = 0x2;
inline constexpr int kModAlt = 0x4;
inline constexpr int kModSuper = 0x8;
// The modifiers of a press are not given: those of the modifier keys that
// the queue has seen go down and not yet up.
inline constexpr int kModsFromKeys = -1;

class KeyEventQueue {
 public:
  enum class Action { Release, Press, Repeat };

  // A key event; `mods` are the modifiers held at the moment of the event
  // (read for presses of keys that are not modifiers themselves).
  void key(int key, Action action, int mods = kModsFromKeys);
  void character(unsigned codepoint);

  // Feeds the next frame's events into io (key down flags, modifiers and
  // characters); call before the frame begins. Gives whether events are
  // left for later frames.
  bool apply_frame(ImGuiIO& io);
  // Events are waiting for a frame, or a key is held for one more frame.
  bool pending() const { return !events_.empty() || !release_next_.empty(); }

 private:
  struct Event {
    bool is_char = false;
    int key = 0;
    Action action = Action::Press;
    unsigned codepoint = 0;
    int mods = 0;
  };
  std::deque<Event> events_;
  unsigned held_modifier_keys_ = 0;  // one bit per modifier key down after the events so far
  std::vector<int> release_next_;  // pressed and released before the last frame
  int text_hold_ = 0;              // frames that text still waits
};

// Maps Dear ImGui's named keys to the key codes, as the window's platform
// layer does (for contexts without a window).
void install_key_map(ImGuiIO& io);

// On the current context: the key was pressed in this frame (a first press
// or an auto-repeat); an index outside the key table is never pressed.
bool key_pressed(int key);
// Enter or the keypad's Enter was pressed in this frame.
bool enter_pressed();
// Takes this frame's press of the key away, so that widgets drawn later in
// the frame do not see it (a held key repeats as before).
void consume_key_press(int key);
void consume_enter_press();

}  // namespace desktop
