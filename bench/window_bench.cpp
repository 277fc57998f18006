// The window under a display (run under xvfb-run; without a display the
// benchmarks report an error and measure nothing). Start-up to the first
// frame: window, OpenGL context, fonts, theme and App, then one frame drawn
// and finished (goal: under 300 ms). One frame of the home view and of a
// capability page with four figures, drawn and finished by the GPU
// (software OpenGL under Xvfb), without waiting for the display's refresh
// (goal: under 8 ms). The frames the window's loop draws for a page opened
// from the search box, until what it shows has settled.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "desktop/app/app_state.h"
#include "desktop/app/frame_settle.h"
#include "desktop/app/theme.h"
#include "desktop/app/window_shell.h"

namespace {

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

desktop::WindowOptions bench_window() {
  desktop::WindowOptions o = desktop::program_window_options();
  o.vsync = false;
  return o;
}

void BM_WindowStartToFirstFrame(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    std::string error;
    auto shell = desktop::WindowShell::open(bench_window(), error);
    if (!shell) {
      state.SkipWithError(error.c_str());
      return;
    }
    auto app = desktop::create_app(shell->gui(), {});
    shell->frame([&] { desktop::app_update(*app, shell->gui()); });
    glFinish();
    state.PauseTiming();
    app.reset();
    shell.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The font set alone, baked without a context as the window bakes it
// beside the creation of its window (needs no display).
void BM_WindowFontBake(benchmark::State& state) {
  for (auto _ : state) {
    desktop::BakedFonts baked = desktop::bake_math_fonts();
    benchmark::DoNotOptimize(baked.atlas->TexHeight);
  }
}
BENCHMARK(BM_WindowFontBake)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Draws frames until the page's computation has arrived (at most a minute).
bool settle(desktop::WindowShell& shell, desktop::DesktopApp& app) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    shell.frame([&] { desktop::app_update(app, shell.gui()); });
    const desktop::CapabilityPage* page = app.page();
    if (page == nullptr || !page->busy) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void frames(benchmark::State& state, bool page_with_figures) {
  if (!have_display()) {
    state.SkipWithError("no display");
    return;
  }
  std::string error;
  auto shell = desktop::WindowShell::open(bench_window(), error);
  if (!shell) {
    state.SkipWithError(error.c_str());
    return;
  }
  desktop::StartOptions options;
  if (page_with_figures) options.open = "signal_processing/butterworth_design";
  auto app = desktop::create_app(shell->gui(), options);
  if (!settle(*shell, *app)) {
    state.SkipWithError("the computation did not arrive");
    return;
  }
  if (page_with_figures) {
    // No worked example draws four figures: the page's own are repeated.
    desktop::CapabilityPage* page = app->page();
    if (page == nullptr || page->figures.empty()) {
      state.SkipWithError("no figures");
      return;
    }
    desktop::Computed more;
    more.result = *page->result;
    for (size_t i = 0; more.figure_images.size() < 4; ++i) {
      const desktop::FigureTexture& f = page->figures[i % page->figures.size()];
      more.figure_images.push_back({f.slug + std::to_string(i), f.title, f.caption, f.svg, f.image});
    }
    more.generation = app->generation;
    more.dark = app->dark;
    more.key = page->key;
    app->channel->send(std::move(more));
  }
  for (int i = 0; i < 5; ++i) shell->frame([&] { desktop::app_update(*app, shell->gui()); });
  if (page_with_figures && shell->texture_count() != 4) {
    state.SkipWithError("the page does not hold four figures");
    return;
  }
  for (auto _ : state) {
    shell->frame([&] { desktop::app_update(*app, shell->gui()); });
    glFinish();
  }
  desktop::shut_down_app(*app);
  app.reset();
}

// Pages opened one after another as the search box's Return opens them,
// drawn as the window's loop draws (frame_settle.h): the frames after the
// Return, those while the computation runs (30 a second), and those from
// the one that shows the result until the layout has settled. The counters
// are frames per page opened; the time is the whole opening's.
void BM_WindowFramesPerPageOpen(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display");
    return;
  }
  std::string error;
  auto shell = desktop::WindowShell::open(bench_window(), error);
  if (!shell) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto app = desktop::create_app(shell->gui(), {});
  if (!settle(*shell, *app)) {
    state.SkipWithError("the window did not start");
    return;
  }
  const char* const keys[] = {"input_impedance", "reflection_coefficient"};
  long opens = 0, after_input = 0, while_busy = 0, after_result = 0;
  desktop::FrameSettle rule;
  auto draw = [&] {
    shell->frame([&] { desktop::app_update(*app, shell->gui()); });
    glFinish();
    rule.drawn(desktop::frame_layout(*ImGui::GetCurrentContext()));
  };
  for (auto _ : state) {
    desktop::open_capability(*app, shell->gui(), "signal_processing", keys[opens++ % 2], true);
    rule.input();
    do {
      draw();
      ++after_input;
    } while (rule.wants_frame());
    while (app->page() != nullptr && app->page()->busy) {
      glfwWaitEventsTimeout(1.0 / 30.0);
      rule.woke();
      draw();
      ++(app->page()->busy ? while_busy : after_result);
    }
    while (rule.wants_frame()) {
      draw();
      ++after_result;
    }
  }
  const double n = static_cast<double>(std::max(opens, 1L));
  state.counters["after_input"] = static_cast<double>(after_input) / n;
  state.counters["while_busy"] = static_cast<double>(while_busy) / n;
  state.counters["after_result"] = static_cast<double>(after_result) / n;
  desktop::shut_down_app(*app);
  app.reset();
}
BENCHMARK(BM_WindowFramesPerPageOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_WindowFrameHome(benchmark::State& state) { frames(state, false); }
BENCHMARK(BM_WindowFrameHome)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowFramePageWithFourFigures(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_WindowFramePageWithFourFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
