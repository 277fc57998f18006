#pragma once
// A window-less GUI context with a fake GuiContext for the window's tests:
// textures and clipboard texts are recorded, repaint requests counted, and
// frames are driven with key and pointer input.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/app/key_input.h"
#include "desktop/app/windowless_gui.h"

namespace desktop::window_test {

struct Recorded {
  std::vector<std::string> texture_names;
  int live_textures = 0;
  std::vector<std::string> clipboard;
  std::atomic<int> repaints{0};
  uintptr_t next_id = 0;
};

class FakeGui {
 public:
  explicit FakeGui(bool dark = false) : windowless_(ImVec2(1320.0f, 860.0f), dark) {
    ImGuiIO& io = ImGui::GetIO();
    install_key_map(io);
    gui.imgui = windowless_.context();
    auto rec = recorded;
    gui.handle = std::make_shared<const GuiHandle>(GuiHandle{[rec] { ++rec->repaints; }});
    gui.make_texture = [rec](const FigurePixels& pixels, std::string_view name) {
      rec->texture_names.emplace_back(name);
      ++rec->live_textures;
      auto t = std::make_shared<GuiTexture>();
      t->id = reinterpret_cast<void*>(++rec->next_id);
      t->width = pixels.width;
      t->height = pixels.height;
      t->release = [rec](void*) { --rec->live_textures; };
      return t;
    };
    gui.set_clipboard = [rec](std::string_view text) { rec->clipboard.emplace_back(text); };
  }

  // Ends the frame the context is in and begins the next one.
  void next_frame() { windowless_.next_frame(); }
  // The same with the queue's next keys fed in between the frames.
  void next_frame(KeyEventQueue& keys) {
    windowless_.render();
    keys.apply_frame(ImGui::GetIO());
    windowless_.next_frame();
  }
  // Ends the frame without beginning another (fonts may be rebuilt then).
  void end_frame() { windowless_.render(); }
  WindowlessGui& windowless() { return windowless_; }

  std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
  GuiContext gui;

 private:
  WindowlessGui windowless_;
};

// An App as create_app starts it, without fonts, theme or warm-up.
inline std::unique_ptr<DesktopApp> bare_app() {
  auto app = std::make_unique<DesktopApp>();
  app->channel = std::make_shared<ResultChannel>();
  return app;
}

// Takes in worker messages until `done` holds; false when it does not
// within a minute (the workers compute small worked examples).
inline bool intake_until(DesktopApp& app, GuiContext& gui, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    intake_results(app, gui);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Waits until the workers have asked for `count` repaints in all; false
// when they have not within a minute. A worker asks for its repaint after
// it has sent its message, so a message taken in does not tell that the
// repaint has been asked for.
inline bool wait_for_repaints(const Recorded& recorded, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (recorded.repaints.load() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Waits for the open page's newest computation.
inline bool settle_page(DesktopApp& app, GuiContext& gui) {
  return intake_until(app, gui, [&] { return app.page() == nullptr || !app.page()->busy; });
}

}  // namespace desktop::window_test
