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

class KeyEventQueue {
 public:
  enum class Action { Release, Press, Repeat };

  void key(int key, Action action);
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
  };
  std::deque<Event> events_;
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
