/*
 * Tells whether another frame is needed before the picture has come to rest. Each drawn frame's
 * window geometry and interaction state are reduced to one digest, which is compared with that of
 * the frame before. Input asks for a fixed number of frames; after those, frames are wanted only
 * while the digest keeps changing, up to a limit.
 */
#include "desktop/app/frame_settle.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace desktop {

namespace {

// FNV-1a over the values taken down, 64 bits.
class LayoutDigest {
 public:
  void add(uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFFu;
      hash_ *= 0x100000001b3ull;
    }
  }
  void add(float value) {
    // The bits are compared, not the number: a NaN, unequal to itself, still gives the same digest
    // twice.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    add(uint64_t{bits});
  }
  void add(ImVec2 value) {
    add(value.x);
    add(value.y);
  }
  void add(bool value) { add(uint64_t{value ? 1u : 0u}); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t frame_layout(const ImGuiContext& g) {
  LayoutDigest digest;
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->Active) continue;
    digest.add(uint64_t{window->ID});
    digest.add(window->Pos);
    digest.add(window->Size);
    digest.add(window->Scroll);
    digest.add(window->ScrollTarget);
    digest.add(window->ScrollbarX);
    digest.add(window->ScrollbarY);
    digest.add(window->Hidden);
    digest.add(uint64_t(uint8_t(window->HiddenFramesCanSkipItems)));
    digest.add(uint64_t(uint8_t(window->HiddenFramesCannotSkipItems)));
    // What the window's contents reached in this frame, which the next one
    // sizes its scrolling and its fit from.
    digest.add(ImVec2(window->DC.CursorMaxPos.x - window->DC.CursorStartPos.x,
                      window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y));
    digest.add(ImVec2(window->DC.IdealMaxPos.x - window->DC.CursorStartPos.x,
                      window->DC.IdealMaxPos.y - window->DC.CursorStartPos.y));
  }
  digest.add(uint64_t{g.HoveredId});
  digest.add(uint64_t{g.ActiveId});
  digest.add(g.NavMoveSubmitted);
  return digest.value();
}

void FrameSettle::input() {
  input_frames_ = kInputFrames;
  layout_frames_ = 0;
}

// Renews the allowance for layout changes without asking for a frame by itself.
void FrameSettle::woke() { layout_frames_ = 0; }

void FrameSettle::drawn(uint64_t layout) {
  if (input_frames_ > 0) --input_frames_;
  // The first frame has nothing to compare with and counts as a change.
  changed_ = !have_layout_ || layout != layout_;
  have_layout_ = true;
  layout_ = layout;
  if (changed_) ++layout_frames_;
}

// The last layout is kept, so the next frame drawn is still compared with it.
void FrameSettle::stop() {
  input_frames_ = 0;
  changed_ = false;
}

bool FrameSettle::wants_frame() const {
  // The limit ends a layout that flips back and forth without settling.
  return input_frames_ > 0 || (changed_ && layout_frames_ < kMostLayoutFrames);
}

}  // namespace desktop
