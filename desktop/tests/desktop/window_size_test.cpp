// The size the window opens at, given the room the screen has for its
// inside (its work area less the window's frame): no display needed.
#include <gtest/gtest.h>

#include "desktop/app/window_shell.h"

namespace desktop {
namespace window_size_test {
namespace {

// The program's own options (1320 x 860, at least 760 x 520), and options
// of other sizes: the wanted size where the room holds it, else the room,
// but never less than the least size, each side on its own; a room that is
// not known (none or nothing) holds any size.
TEST(WindowSize, OpensWithinTheRoomTheScreenHasButNeverBelowItsLeast) {
  struct Case {
    const char* what;
    int width, height, min_width, min_height;  // the options
    int room_width, room_height;
    int opens_width, opens_height;
  };
  const WindowOptions program = program_window_options();
  const int w = program.width, h = program.height, mw = program.min_width, mh = program.min_height;
  ASSERT_EQ(w, 1320);
  ASSERT_EQ(h, 860);
  ASSERT_EQ(mw, 760);
  ASSERT_EQ(mh, 520);
  const Case cases[] = {
      {"room not known", w, h, mw, mh, 0, 0, 1320, 860},
      {"room below nothing", w, h, mw, mh, -5, -1, 1320, 860},
      {"a large screen", w, h, mw, mh, 1920, 1080, 1320, 860},
      {"exactly the room", w, h, mw, mh, 1320, 860, 1320, 860},
      {"a pixel less each way", w, h, mw, mh, 1319, 859, 1319, 859},
      {"1280x800 less a frame", w, h, mw, mh, 1276, 772, 1276, 772},
      {"800x600 less a frame", w, h, mw, mh, 796, 572, 796, 572},
      {"below the least", w, h, mw, mh, 700, 500, 760, 520},
      {"the least exactly", w, h, mw, mh, 760, 520, 760, 520},
      {"a pixel of room", w, h, mw, mh, 1, 1, 760, 520},
      {"wide but low", w, h, mw, mh, 1920, 500, 1320, 520},
      {"narrow but tall", w, h, mw, mh, 900, 2000, 900, 860},
      {"width known, height not", w, h, mw, mh, 1000, 0, 1000, 860},
      {"height known, width not", w, h, mw, mh, 0, 600, 1320, 600},
      {"other options, room for them", 500, 400, 300, 200, 640, 480, 500, 400},
      {"other options, less room", 500, 400, 300, 200, 450, 250, 450, 250},
      {"other options, below their least", 500, 400, 300, 200, 100, 100, 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowOptions options;
    options.width = c.width;
    options.height = c.height;
    options.min_width = c.min_width;
    options.min_height = c.min_height;
    const WindowSize size = opening_window_size(options, c.room_width, c.room_height);
    EXPECT_EQ(size.width, c.opens_width);
    EXPECT_EQ(size.height, c.opens_height);
  }
}

}  // namespace
}  // namespace window_size_test
}  // namespace desktop
