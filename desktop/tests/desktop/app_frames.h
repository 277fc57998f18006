#pragma once
// The whole window's frames (top bar, side panel, page) on a window-less
// GUI, driven with keys, typed characters and pointer clicks as a user
// gives them, for the tests of what the user meets in the window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/app/key_input.h"
#include "desktop/app/panels.h"
#include "support/drawn_text.h"
#include "window_support.h"

namespace desktop::window_test {

// An application on a window-less GUI of its own, made before each test
// and shut down after it.
class AppOnFakeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_unique<FakeGui>();
    fake_->end_frame();
    app_ = bare_app();
  }
  void TearDown() override {
    shut_down_app(*app_);
    app_.reset();
    fake_.reset();
  }

  std::unique_ptr<FakeGui> fake_;
  std::unique_ptr<DesktopApp> app_;
};

class AppFrames : public AppOnFakeGui {
 protected:
  // One frame with the keys and characters queued so far; the glyphs it
  // drew.
  desktop_test::DrawnText frame() {
    keys_.apply_frame(ImGui::GetIO());
    fake_->next_frame();
    app_update(*app_, fake_->gui);
    return desktop_test::DrawnText::of_triangles(fake_->windowless().render());
  }
  desktop_test::DrawnText frames(int n) {
    desktop_test::DrawnText t = frame();
    for (int i = 1; i < n; ++i) t = frame();
    return t;
  }
  void press(int key, int mods = 0) {
    keys_.key(key, KeyEventQueue::Action::Press, mods);
    keys_.key(key, KeyEventQueue::Action::Release, mods);
  }
  // The characters, typed before one frame; the frames after them.
  desktop_test::DrawnText type(std::string_view characters) {
    for (const char c : characters) keys_.character(static_cast<unsigned char>(c));
    return frames(2);
  }
  // A click of the primary button at a point, the pointer then leaving.
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
  // A click on a text of the last frames; false when it is not drawn.
  bool click_on(std::string_view text) {
    const auto at = frames(2).centre_of(text);
    if (!at) return false;
    click(*at);
    return true;
  }

  KeyEventQueue keys_;
};

}  // namespace desktop::window_test
