// Drawing the central page once, as every frame does: a capability page
// with its equation, form, answer rows, explanation and figure cards, and
// the model overview with all its topic cards.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "desktop/app/page.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/compute/compute.h"
#include "desktop/data/model_entry.h"

namespace {

struct PageFixture {
  desktop::WindowlessGui gui{ImVec2(1320.0f, 860.0f)};
  desktop::GuiContext context;
  desktop::DesktopApp app;

  explicit PageFixture(const char* key) {
    context.imgui = gui.context();
    app.channel = std::make_shared<desktop::ResultChannel>();
    if (key == nullptr) return;
    desktop::open_capability(app, context, desktop::kModelId, key, false);
    desktop::CapabilityPage* page = app.page();
    page->result = desktop::run_compute(desktop::signal_processing_entry(), page->form);
    // Two figure cards without pixels (the texture is not drawn here).
    for (const char* title : {"First figure", "Second figure"})
      page->figures.push_back(desktop::FigureTexture{nullptr, "f", title, "A caption under the figure.", "", nullptr});
  }
  void frame() {
    gui.next_frame();
    ImGui::SetNextWindowPos(ImVec2(330.0f, 50.0f));
    ImGui::SetNextWindowSize(ImVec2(990.0f, 810.0f));
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
    desktop::central_page(app, context, desktop::kLightPalette);
    ImGui::End();
    benchmark::DoNotOptimize(gui.render());
  }
};

void BM_PageFrame(benchmark::State& state, const char* key) {
  PageFixture f(key);
  for (auto _ : state) f.frame();
}
BENCHMARK_CAPTURE(BM_PageFrame, alias_frequency, "alias_frequency")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageFrame, dft_spectrum, "dft_spectrum")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageFrame, butterworth_design, "butterworth_design")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageFrame, overview, nullptr)->Unit(benchmark::kMicrosecond);

}  // namespace
