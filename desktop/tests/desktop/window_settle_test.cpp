// The window loop's rule of when to draw (FrameSettle over frame_layout),
// on the application's own frames on a window-less context: after a page
// is opened from the search box and after its result comes while the
// window waits, the frames the rule asks for are drawn; the frame left on
// screen is laid out as the next one would be.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app_frames.h"
#include "desktop/app/frame_settle.h"
#include "support/failure_line.h"

namespace desktop {
namespace window_settle_test {
namespace {

using desktop_test::DrawnText;

constexpr int kKeyA = 65;

// The rule alone: input gets its frames whatever the layout does; a
// layout that changed asks for another frame until two in a row are alike;
// one that never settles is drawn a bounded number of frames.
TEST(FrameSettle, DrawsUntilTwoFramesLayOutAlike) {
  FrameSettle settle;
  EXPECT_TRUE(settle.wants_frame()) << "the first frame";
  settle.drawn(1);
  EXPECT_TRUE(settle.wants_frame());
  settle.drawn(1);
  settle.drawn(1);
  EXPECT_FALSE(settle.wants_frame()) << "input frames drawn, layout alike";

  settle.input();
  for (int i = 0; i < FrameSettle::kInputFrames; ++i) {
    EXPECT_TRUE(settle.wants_frame()) << "input frame " << i;
    settle.drawn(1);
  }
  EXPECT_FALSE(settle.wants_frame());

  // A repaint: the frame drawn on waking differs, the next too, then two
  // alike.
  settle.woke();
  settle.drawn(2);
  EXPECT_TRUE(settle.wants_frame());
  settle.drawn(3);
  EXPECT_TRUE(settle.wants_frame());
  settle.drawn(3);
  EXPECT_FALSE(settle.wants_frame());

  // A layout that never settles.
  settle.woke();
  int frames = 0;
  for (uint64_t layout = 10; frames < 1000; ++layout) {
    settle.drawn(layout);
    ++frames;
    if (!settle.wants_frame()) break;
  }
  EXPECT_EQ(frames, FrameSettle::kMostLayoutFrames);
  settle.woke();
  settle.drawn(5000);
  EXPECT_TRUE(settle.wants_frame()) << "a wake-up chases it again";

  settle.stop();
  EXPECT_FALSE(settle.wants_frame()) << "made an icon";
}

struct Look {
  bool dark;
  float width, height;
};
constexpr Look kLooks[] = {{false, 1320.0f, 860.0f}, {true, 1320.0f, 860.0f}, {false, 760.0f, 520.0f}, {true, 760.0f, 520.0f}};

class WindowSettle : public window_test::AppFrames {
 protected:
  // The application anew in a look.
  void reopen(const Look& look) {
    TearDown();
    fake_ = std::make_unique<window_test::FakeGui>(look.dark);
    ImGui::GetIO().DisplaySize = ImVec2(look.width, look.height);
    fake_->end_frame();
    app_ = window_test::bare_app();
    app_->dark = look.dark;
    settle_ = FrameSettle();
    frames_as_the_loop_draws();
  }
  // The frames the window's loop draws after something happened: one, and
  // more while the rule asks. Gives the last one's text.
  DrawnText frames_as_the_loop_draws() {
    DrawnText last = loop_frame();
    while (settle_.wants_frame() || keys_.pending()) last = loop_frame();
    return last;
  }
  // One frame, told to the rule.
  DrawnText loop_frame() {
    DrawnText t = frame();
    ++drawn_;
    settle_.drawn(frame_layout(*ImGui::GetCurrentContext()));
    return t;
  }
  // A key press and what the loop draws after it.
  void key(int k, int mods = 0) {
    press(k, mods);
    settle_.input();
    frames_as_the_loop_draws();
  }

  FrameSettle settle_;
  int drawn_ = 0;
};

// Return in the search box opens the page; its result comes while the
// window waits (the computation's message is held back until the window
// has drawn what the Return asked for, and then let through with a repaint
// request). The frame left on screen then is the next frame's layout:
// every glyph in its place, the field RL among them.
TEST_F(WindowSettle, AResultThatComesWhileTheWindowWaitsIsShownSettled) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(std::string(look.dark ? "dark " : "light ") + std::to_string(int(look.width)));
    reopen(look);
    key(kKeyK, kModControl);
    key(kKeyA, kModControl);
    for (const char c : std::string("input impedance")) keys_.character(static_cast<unsigned char>(c));
    settle_.input();
    frames_as_the_loop_draws();
    ASSERT_EQ(app_->search_text, "input impedance");

    // The frame that takes Return opens the page and starts its
    // computation, which answers on the channel it was given; the window
    // reads another from the next frame on.
    const std::shared_ptr<ResultChannel> answers = app_->channel;
    const int repaints = fake_->recorded->repaints;
    press(kKeyEnter);
    settle_.input();
    for (int i = 0; i < 8 && app_->page() == nullptr; ++i) loop_frame();
    ASSERT_NE(app_->page(), nullptr);
    ASSERT_EQ(app_->page()->key, "input_impedance");
    app_->channel = std::make_shared<ResultChannel>();
    frames_as_the_loop_draws();
    ASSERT_TRUE(app_->page()->busy);

    // The result, and the repaint request that wakes the window.
    ASSERT_TRUE(window_test::wait_for_repaints(*fake_->recorded, repaints + 1))
        << "the computation asked for a repaint";
    while (std::optional<WorkerMessage> m = answers->try_receive()) app_->channel->send(std::move(*m));
    answers->close();
    settle_.woke();
    const int before = drawn_;
    const DrawnText shown = frames_as_the_loop_draws();
    ASSERT_TRUE(app_->page()->result.has_value());
    ASSERT_FALSE(app_->page()->busy);
    EXPECT_GE(drawn_ - before, 1);

    // What a pointer move would draw next.
    const uint64_t layout = frame_layout(*ImGui::GetCurrentContext());
    const DrawnText next = frame();
    EXPECT_EQ(frame_layout(*ImGui::GetCurrentContext()), layout);
    EXPECT_EQ(desktop_test::first_glyph_moved(shown, next), "");
  }
}

}  // namespace
}  // namespace window_settle_test
}  // namespace desktop
