#pragma once
// When the window draws. It sleeps until something happens; then it draws
// until what it shows has settled, and only then sleeps again. Dear ImGui
// lays a window out partly from what the frame before measured: whether a
// window has a scroll bar, how large a window that fits its contents is,
// how far a window may scroll and where a scroll asked for goes. A page
// that changes (opened, a result come in, another theme or window size)
// therefore takes a frame or two to settle: a page that has grown past the
// window gets its scroll bar a frame later, and its text rewraps to the
// narrower width a frame after that. The frame shown while the window
// sleeps must be the settled one, for that is where the user's next click
// lands.
//
// So every frame's layout is taken down (`frame_layout`), and the window
// draws another frame whenever a frame laid out otherwise than the one
// before it, until two in a row lay out alike. Input gets a few frames
// more whatever the layout does, so that hover states follow the pointer.
#include <cstdint>

struct ImGuiContext;

namespace desktop {

// The layout of the frame that last ended in a context (after
// ImGui::EndFrame or ImGui::Render), as one digest of what the next frame
// lays out from: every window the frame showed, with its place, size,
// scroll position, scroll bars, the extent of its contents, whether it was
// hidden while it measured itself and a scroll it has yet to make; and the
// items hovered and held, and a move of the keyboard focus still to come.
// Two frames of one digest lay out alike, and so does the next unless
// something else happens.
uint64_t frame_layout(const ImGuiContext& context);

// The window loop's rule of when to draw.
class FrameSettle {
 public:
  // Frames drawn after input whatever the layout does.
  static constexpr int kInputFrames = 3;
  // Frames drawn at most for a layout that keeps changing, from a wake-up
  // or input on (a layout settles in two or three).
  static constexpr int kMostLayoutFrames = 20;

  // Input came, or something else happened that the frames after it should
  // settle (a paste's text or its failure).
  void input();
  // The loop woke up from waiting for events, and will draw.
  void woke();
  // A frame was drawn that laid out as `layout`.
  void drawn(uint64_t layout);
  // The window was made an icon: it draws nothing more until it is shown
  // again (which comes as input).
  void stop();
  // Whether another frame is to be drawn before waiting for events.
  bool wants_frame() const;

 private:
  int input_frames_ = kInputFrames;
  int layout_frames_ = 0;
  bool changed_ = true;
  bool have_layout_ = false;
  uint64_t layout_ = 0;
};

}  // namespace desktop
