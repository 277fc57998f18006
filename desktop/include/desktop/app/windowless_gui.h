#pragma once
// A Dear ImGui context without a window: the program's fonts installed, the
// atlas built and a frame begun with empty input, so that text can be
// measured and drawn into draw lists. Used by the self-test and the tests.
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "desktop/app/paste.h"

namespace desktop {

class WindowlessGui {
 public:
  // Creates the context (and makes it current), installs the fonts, applies
  // the theme and begins the first frame.
  explicit WindowlessGui(ImVec2 display_size = ImVec2(1320.0f, 860.0f), bool dark = false);
  ~WindowlessGui();
  WindowlessGui(const WindowlessGui&) = delete;
  WindowlessGui& operator=(const WindowlessGui&) = delete;

  ImGuiContext* context() const { return ctx_; }
  // Ends the current frame, if any, and begins the next one.
  void next_frame();
  // Ends the current frame and gives its draw data (valid until the next
  // frame begins).
  ImDrawData* render();
  // How many windows' drawings were left out as too large to index, over
  // every frame rendered so far (draw_guard.h).
  int dropped_drawings() const { return dropped_; }
  // The clipboard's text with every byte, as the window reads it from the
  // X server for a paste (NULs included); none: the context's own
  // clipboard text, as a C string.
  void offer_clipboard_bytes(std::optional<std::string> bytes) { offered_.bytes = std::move(bytes); }
  // Pastes read from `source` instead (null: back to the offered bytes);
  // `press_paste` as for PasteJoiner::install.
  void use_paste_source(PasteSource* source, std::function<void()> press_paste = {}) {
    paste_.use_source(source != nullptr ? source : &offered_, std::move(press_paste));
  }

 private:
  ImGuiContext* ctx_ = nullptr;
  ImGuiContext* previous_ = nullptr;
  bool in_frame_ = false;
  int dropped_ = 0;
  // The bytes offered, else the context's own clipboard text.
  struct OfferedBytes final : PasteSource {
    std::optional<std::string> bytes;
    PasteRead start() override { return bytes ? PasteRead::of_text(*bytes) : PasteRead{}; }
  };
  OfferedBytes offered_;
  PasteJoiner paste_;
};

}  // namespace desktop
