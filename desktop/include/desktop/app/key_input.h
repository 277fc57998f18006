#pragma once
// The window's input as it hands it to Dear ImGui 1.86, and the shortcuts'
// reading and consuming of key presses.
//
// Dear ImGui 1.86 has no queue of input events: it reads one down flag per
// key and per mouse button, one pointer position and the characters typed,
// once per frame. Events that arrive between two frames (a loaded machine,
// a slow frame, a fast typist) would be seen all at once, in no order: a
// key pressed and let go would never be seen, several presses of one key
// would be one, and a click would take effect before the keys typed ahead
// of it. The queue takes every input event of the window in the order it
// came (keys, characters, mouse buttons, pointer moves, the wheel, the
// window's focus) and feeds them frame by frame, splitting them into as
// many frames as it takes for each to be seen in its order:
//
// - A key pressed and let go before a frame is held down for that frame
//   and let go in the next. A key pressed again, or repeated by the
//   platform (a key held down), is a new press in a frame of its own:
//   no press and no repeat is lost however many arrive before one frame.
//   Dear ImGui's own repeat (from how long a key is held, counted in frame
//   time) is switched off, so that a key held through slow frames repeats
//   as often as the platform repeats it, no more and no less.
// - A key that acts (one that is not a character's, or any key pressed
//   with Ctrl, Alt or Super: a command) has a frame of its own: a text
//   field takes one such key a frame, and it takes the frame's characters
//   before its keys, so characters typed after the key wait for a later
//   frame. Characters and the keys of typed characters share frames.
// - After a key that may move the keyboard focus (Tab, Enter, Escape, a
//   command such as Ctrl+K), later presses, characters and clicks wait two
//   frames, until the field that took the focus (Dear ImGui gives it a
//   frame later) can take them.
// - A mouse button's press and its release each have a frame of their own,
//   with the pointer where it was at that moment; a click waits for a frame
//   after the keys typed before it, and keys typed after it wait for a
//   frame after it. Pointer moves before a button share its frame; the
//   wheel turns in a frame with the pointer where it was turned.
// - The window losing the focus lets go of every key and button, after the
//   presses that came before it.
//
// Each press keeps the modifiers held when it was made, and a frame's
// modifier flags are those of its presses: a frame takes no press made with
// other modifiers than its first one, and no change of a modifier key after
// it, so that Ctrl let go just after K (both before one frame) still gives
// Ctrl+K, and a letter typed just before Ctrl+A is not taken for Ctrl+letter.
#include <cstddef>
#include <deque>
#include <vector>

struct ImGuiIO;

namespace desktop {

// Key codes (the window's own, GLFW's; io.KeysDown is indexed by them).
inline constexpr int kKeyK = 75;
inline constexpr int kKeyV = 86;
inline constexpr int kKeyEnter = 257;
inline constexpr int kKeyEscape = 256;
inline constexpr int kKeyTab = 258;
inline constexpr int kKeyBackspace = 259;
inline constexpr int kKeyRight = 262;
inline constexpr int kKeyLeft = 263;
inline constexpr int kKeyDown = 264;
inline constexpr int kKeyUp = 265;
inline constexpr int kKeyEnd = 269;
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
  // (read for presses of keys that are not modifiers themselves). A repeat
  // is a press of a key held down.
  void key(int key, Action action, int mods = kModsFromKeys);
  void character(unsigned codepoint);
  // The pointer moved to a point of the window, or left it.
  void mouse_move(float x, float y);
  void mouse_leave();
  // A mouse button (0 the left one) went down or up where the pointer is.
  void mouse_button(int button, bool down);
  // A mouse button went down or up at a point of the window: the pointer is
  // there for it, whatever moves came (or did not come) before it.
  void mouse_button(int button, bool down, float x, float y);
  // The wheel turned where the pointer is.
  void scroll(float x, float y);
  // The window got or lost the keyboard focus.
  void focus(bool focused);
  // A press and release of a key, put ahead of every event waiting: the
  // window's own Ctrl+V that pastes a text read for a Ctrl+V of the user's,
  // which belongs where that Ctrl+V was, before what came after it.
  void tap_first(int key, int mods);

  // Feeds the next frame's events into io (key down flags, modifiers,
  // characters, the pointer, its buttons and the wheel); call before the
  // frame begins, after the platform's own update of the pointer. The
  // pointer and the buttons are set once the queue has had events of them.
  // With `take_events` false the events wait (only the keys pressed and let
  // go before the last frame are let go). Gives whether events are left for
  // later frames.
  bool apply_frame(ImGuiIO& io, bool take_events = true);
  // Events are waiting for a frame, or a key is held for one more frame.
  bool pending() const { return !events_.empty() || !release_next_.empty(); }

 private:
  enum class Kind { Key, Char, Button, Move, Leave, Scroll, Focus };
  struct Event {
    Kind kind = Kind::Key;
    int key = 0;  // the key, or the mouse button
    Action action = Action::Press;
    int mods = 0;
    unsigned codepoint = 0;
    bool down = false;  // a button's press, or the focus got
    float x = 0.0f, y = 0.0f;  // the pointer's place, or the wheel's turn
    bool placed = false;       // a button's event carries the pointer's place
  };
  struct Frame;
  bool take(ImGuiIO& io, const Event& e, Frame& frame);

  static constexpr int kButtons = 5;  // the mouse buttons Dear ImGui knows
  std::deque<Event> events_;
  unsigned held_modifier_keys_ = 0;  // one bit per modifier key down after the events so far
  std::vector<int> release_next_;    // pressed and released before the last frame
  int hold_ = 0;                     // frames that presses, characters and clicks still wait
  bool pointer_known_ = false;       // the pointer's place is the queue's (it had events of it)
  float pointer_x_ = 0.0f, pointer_y_ = 0.0f;
  bool buttons_known_ = false;  // the buttons are the queue's
  bool button_down_[kButtons] = {};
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
