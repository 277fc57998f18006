// Figures to pixels: rasterize_figure of a real figure of the engine (the
// first figure of the Butterworth design example, 520 by 340 with curves,
// grid, legend and text) at scale 2.0, as the window draws it, and at 1.0,
// as the self-test does; the dark theme; the first figure of a new thread at
// scale 2.0, as each compute worker draws (the text layout's per-thread font
// map is built anew); and the guard alone. The goal for scale 2.0 is under
// 10 ms. The font database is built before timing.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "desktop/compute/rasterize.h"
#include "desktop/compute/svg_guard.h"
#include "qv_engine/figures/builder.h"
#include "signal_processing/registration/registered_model.h"

namespace {

const std::string& butterworth_figure() {
  static const std::string svg = [] {
    std::vector<qv::GivenInput> inputs = {{"N", qv::InputValue::integer(2)},
                                          {"fc", qv::InputValue::text("1000 Hz")},
                                          {"fs", qv::InputValue::text("8000 Hz")},
                                          {"btype", qv::InputValue::text("lowpass")}};
    auto figures = qv::figures::figures_for_answer(sp::registered_model(), "butterworth_design", inputs,
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return figures.empty() ? std::string() : figures.front().svg;
  }();
  return svg;
}

void rasterize_at(benchmark::State& state, float scale, bool dark) {
  const std::string& svg = butterworth_figure();
  if (svg.empty() || !desktop::figure_font_db() || !desktop::rasterize_figure(svg, dark, scale)) {
    state.SkipWithError("no figure");
    return;
  }
  for (auto _ : state) {
    auto pixels = desktop::rasterize_figure(svg, dark, scale);
    benchmark::DoNotOptimize(pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(svg.size()));
}

void BM_rasterize_figure_scale2(benchmark::State& state) { rasterize_at(state, 2.0f, false); }
void BM_rasterize_figure_scale1(benchmark::State& state) { rasterize_at(state, 1.0f, false); }
void BM_rasterize_figure_scale2_dark(benchmark::State& state) { rasterize_at(state, 2.0f, true); }

void BM_rasterize_figure_new_thread(benchmark::State& state) {
  const std::string& svg = butterworth_figure();
  if (svg.empty() || !desktop::figure_font_db()) {
    state.SkipWithError("no figure");
    return;
  }
  for (auto _ : state) {
    bool drawn = false;
    std::thread worker([&] { drawn = desktop::rasterize_figure(svg, false, 2.0f).has_value(); });
    worker.join();
    if (!drawn) state.SkipWithError("not drawn");
  }
}

void BM_guard_figure_svg(benchmark::State& state) {
  const std::string& svg = butterworth_figure();
  for (auto _ : state) {
    std::string guarded = desktop::guard_figure_svg(svg);
    benchmark::DoNotOptimize(guarded);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(svg.size()));
}

BENCHMARK(BM_rasterize_figure_scale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rasterize_figure_scale1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rasterize_figure_scale2_dark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rasterize_figure_new_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_guard_figure_svg)->Unit(benchmark::kMicrosecond);

}  // namespace
