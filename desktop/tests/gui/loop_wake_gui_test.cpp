// The window's own loop (WindowShell::run) woken again and again by
// repaint requests alone, as workers wake it, with no input: after each
// wake it draws until what it shows has settled before it waits again,
// however many wakes came before. Each wake draws a layout that changes
// for four frames and then stays; the loop's allowance of frames for a
// layout that keeps changing counts from the wake, so ten wakes (forty
// changing frames, twice the allowance) each end settled. The loop runs on
// the test's main thread, as in the program; a second thread wakes it,
// only while it waits. Runs itself under Xvfb when there is no display.
//
// Nothing here depends on the machine's speed: the second thread waits
// for the loop to wait, and the loop says where it is when it does.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/app/window_shell.h"
#include "gui/window_driver.h"

namespace loop_wake_gui_test {
namespace {

// Frames a wake's layout changes for, and the wakes driven.
constexpr int kChangingFrames = 4;
constexpr int kWakes = 10;

TEST(LoopWake, EveryRepaintWakeIsDrawnUntilItHasSettled) {
  if (!gui_test::with_a_display()) return;
  std::string error;
  std::unique_ptr<desktop::WindowShell> shell = desktop::WindowShell::open(desktop::program_window_options(), error);
  ASSERT_NE(shell, nullptr) << error;
  gui_test::keep_gl_driver_loaded();
  const desktop::GuiHandlePtr handle = shell->gui().handle;

  std::mutex mutex;
  std::condition_variable waiting;
  int waits = 0;      // the loop's waits for events so far
  int unsettled = 0;  // waits after a driven wake whose last frame had not settled
  // Frames drawn since the last driven wake (set by the waking thread
  // while the loop waits).
  std::atomic<int> frames_since_wake{0};

  const auto update = [&] {
    const int n = ++frames_since_wake;
    const float height = 100.0f + 10.0f * static_cast<float>(std::min(n, kChangingFrames));
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 300.0f));
    ImGui::Begin("wakes", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Dummy(ImVec2(50.0f, height));
    ImGui::End();
  };
  const auto busy = [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    // The last two frames drawn laid out alike: the wake's layout has
    // stopped changing and been drawn once more.
    if (waits > 0 && frames_since_wake.load() <= kChangingFrames) ++unsettled;
    ++waits;
    if (waits > kWakes) glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
    waiting.notify_all();
    return false;
  };
  std::thread waker([&] {
    for (int wake = 0; wake <= kWakes; ++wake) {
      std::unique_lock<std::mutex> lock(mutex);
      if (!waiting.wait_until(lock, gui_test::wait_end(), [&] { return waits > wake; })) {
        gui_test::wait_ran_out();
        break;
      }
      frames_since_wake.store(0);
      lock.unlock();
      // The last wakes the loop to find it closed.
      handle->request_repaint();
    }
  });
  shell->run(update, busy);
  waker.join();
  EXPECT_EQ(waits, kWakes + 1);
  EXPECT_EQ(unsettled, 0) << "waits after a wake with the layout still changing";
  shell.reset();
}

}  // namespace
}  // namespace loop_wake_gui_test
