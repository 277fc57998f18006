// A form field holding 10 MB of pasted text, on a window-less GUI: the
// paste itself (lines joined, the text handed to the field), and one frame
// of the page with the field left, edited with the caret at the text's
// beginning or end, with all of it selected, and with a character typed.
// Dear ImGui converts and compares the whole text of a field being edited
// every frame, so these frames grow with the text; the field left costs
// about what a short one does.
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <charconv>
#include <memory>
#include <string>

#include "desktop/app/key_input.h"
#include "desktop/app/page.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/data/model_entry.h"

namespace {

constexpr int kKeyV = 86, kKeyA = 65, kKeyEnd = 269;

// An ordinary text of `bytes` bytes: the numbers from 0 on, one a line.
std::string numbers_text(size_t bytes) {
  std::string text;
  text.reserve(bytes + 16);
  char digits[16];
  for (int i = 0; text.size() < bytes; ++i) {
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    text.append(digits, end);
    text.push_back('\n');
  }
  text.resize(bytes);
  return text;
}

struct LongField {
  desktop::WindowlessGui gui{ImVec2(1320.0f, 860.0f)};
  desktop::GuiContext context;
  desktop::DesktopApp app;
  desktop::KeyEventQueue keys;

  LongField() {
    desktop::install_key_map(ImGui::GetIO());
    context.imgui = gui.context();
    app.channel = std::make_shared<desktop::ResultChannel>();
    desktop::open_capability(app, context, desktop::kModelId, "alias_frequency", false);
    app.pending_focus.emplace("f");
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    keys.apply_frame(ImGui::GetIO());
    gui.next_frame();
    ImGui::SetNextWindowPos(ImVec2(330.0f, 50.0f));
    ImGui::SetNextWindowSize(ImVec2(990.0f, 810.0f));
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
    desktop::central_page(app, context, desktop::kLightPalette);
    ImGui::End();
    benchmark::DoNotOptimize(gui.render());
  }
  void press(int key, int mods = 0) {
    keys.key(key, desktop::KeyEventQueue::Action::Press, mods);
    keys.key(key, desktop::KeyEventQueue::Action::Release, mods);
  }
  // Pastes the text in place of the field's, then waits out the key.
  void paste(const std::string& text) {
    gui.offer_clipboard_bytes(text);
    press(kKeyA, desktop::kModControl);
    frame();
    press(kKeyV, desktop::kModControl);
    frame();
    frame();
    gui.offer_clipboard_bytes(std::nullopt);
  }
  const std::string& value() { return app.page()->form.inputs[0].value_text; }
};

void BM_PasteTenMegabytes(benchmark::State& state) {
  LongField f;
  const std::string text = numbers_text(10'000'000);
  for (auto _ : state) {
    f.paste(text);
    if (f.value().size() + 1 < text.size()) state.SkipWithError("not pasted");
  }
}
BENCHMARK(BM_PasteTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

enum class Look { Left, CaretAtStart, CaretAtEnd, AllSelected, Typing };

void BM_FrameWithTenMegabyteField(benchmark::State& state) {
  LongField f;
  f.paste(numbers_text(10'000'000));
  switch (static_cast<Look>(state.range(0))) {
    case Look::Left:
      ImGui::ClearActiveID();
      break;
    case Look::CaretAtStart:
      break;
    case Look::CaretAtEnd:
    case Look::Typing:
      f.press(kKeyEnd);
      break;
    case Look::AllSelected:
      f.press(kKeyA, desktop::kModControl);
      break;
  }
  for (int i = 0; i < 3; ++i) f.frame();
  for (auto _ : state) {
    if (static_cast<Look>(state.range(0)) == Look::Typing) f.keys.character('7');
    f.frame();
  }
}
BENCHMARK(BM_FrameWithTenMegabyteField)
    ->ArgName("left_start_end_all_typing")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

