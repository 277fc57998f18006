#pragma once
// The window shell: a GLFW window with an OpenGL 3.3 core context and Dear
// ImGui on it, the GuiContext the application draws through (textures,
// clipboard, repaint requests from workers), and an event-driven loop that
// sleeps until input arrives or a worker asks for a repaint.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/app/app_state.h"

namespace desktop {

struct WindowOptions {
  std::string title;
  std::string app_id;  // the X11 class and instance name
  int width = 1320;
  int height = 860;
  int min_width = 760;
  int min_height = 520;
  bool visible = true;
  bool vsync = true;  // frames wait for the display's refresh
};

// The program's own window options: app_title, program_name, 1320 x 860,
// at least 760 x 520.
WindowOptions program_window_options();

// The size the window opens at, given the room a screen has for its inside
// (the work area less the window's frame; none or nothing when unknown):
// the options' size where it fits, else as much as there is room for, but
// never less than the options' least size.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize opening_window_size(const WindowOptions& options, int room_width, int room_height);

// A decoded image: straight 8-bit RGBA, rows from the top.
struct RgbaImage {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};
// A PNG file decoded to RGBA; none when it is not a PNG image it can read.
std::optional<RgbaImage> decode_png_rgba(std::span<const unsigned char> png);

// Straight-alpha sRGBA turned into the premultiplied form the window's
// textures hold: alpha 0 gives all zeros, alpha 255 keeps the colour, and
// otherwise each colour channel is taken to linear light, multiplied by
// the alpha and taken back to sRGB (rounded). The length is kept; a last
// incomplete pixel is left as it is.
std::vector<uint8_t> premultiply_srgba(std::span<const uint8_t> straight);

class WindowShell {
 public:
  // Opens the window, its OpenGL context and Dear ImGui; none with the
  // platform's description of the failure in `error`.
  static std::unique_ptr<WindowShell> open(const WindowOptions& options, std::string& error);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  GuiContext& gui() { return gui_; }

  // One frame: pending input, update (which draws with Dear ImGui), render
  // and present.
  void frame(const std::function<void()>& update);
  // Frames until the window is closed. Sleeps between events; after one,
  // draws until what the window shows has settled (frame_settle.h: a few
  // frames after input, and more until two frames in a row lay out alike),
  // and keeps drawing at a modest rate while `busy` says so. `busy` is
  // asked only when the loop is about to wait for events.
  void run(const std::function<void()>& update, const std::function<bool()>& busy);

  bool should_close() const;
  // Takes the window off the screen at once; it is destroyed with the
  // shell, whose end may take a while after (a copy on the clipboard goes
  // to a clipboard manager first).
  void hide();
  // How many textures the window holds now (for inspection).
  size_t texture_count() const;
  // How many windows' drawings were left out as too large to index, over
  // every frame so far (draw_guard.h; for inspection).
  int dropped_drawings() const;
  // Input events are queued for frames still to come (for inspection).
  bool input_pending() const;
  // Copies of the program sent in parts to other programs, going on (for
  // inspection).
  size_t copy_transfers() const;

  // The platform side: window, contexts, input queue (window.cpp).
  struct State;

 private:
  explicit WindowShell(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  GuiContext gui_;
};

}  // namespace desktop
