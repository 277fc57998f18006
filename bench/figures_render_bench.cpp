// Figures of a computation as the compute worker draws them: render_figures
// of every procedure's worked example at scale 2.0 with the answer already
// in the thread's memo (as run_compute leaves it), so what is measured is
// the figure builder's evaluations and the rasterising of up to four
// figures. The goal is under 150 ms for every worked example on one core.
// figures_builder/<key> is the builder alone with the same memoised answer,
// which tells the two parts apart. Also rasterize_figure of one typical
// figure (the first of the alias frequency example) at 2.0, and the bar
// chart body alone for sixteen bars whose value labels are wider than
// their slots (where the labels' placement does the most work).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "../signal-processing/tests/support/example_call.h"
#include "desktop/compute/answer_memo.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"
#include "desktop/compute/rasterize.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/json/json.h"
#include "qv_engine/runtime/boundary.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/registered_model.h"

namespace {

// The figures request text of a worked example call.
std::string request_text(const sp_test::ExampleCall& ex) {
  qv::Json inputs = qv::Json::object();
  for (const qv::GivenInput& in : ex.inputs) {
    if (in.value.is_text())
      inputs.set(in.name, qv::Json::string(in.value.as_text()));
    else if (in.value.is_integer())
      inputs.set(in.name, qv::Json::number_i64(in.value.as_integer()));
    else if (in.value.is_number())
      inputs.set(in.name, qv::Json::number(qv::json_float_text(in.value.as_number())));
  }
  return qv::json_write(qv::Json::object(
      {{"key", qv::Json::string(ex.key)}, {"inputs", std::move(inputs)}, {"target", qv::Json::null()}}));
}

// The worked example's request with its answer in this thread's memo
// (solved through answer_request, as run_compute does); none when the
// example cannot be read or does not solve.
std::optional<std::string> memoised_example(benchmark::State& state, const std::string& key) {
  const qv::Procedure* p = sp::registered_model().find_procedure(key);
  std::optional<sp_test::ExampleCall> ex;
  if (p != nullptr) ex = sp_test::read_example_call(p->structured_example);
  if (!ex) {
    state.SkipWithError("no readable worked example");
    return std::nullopt;
  }
  std::string request = request_text(*ex);
  (void)desktop::answer_request(sp::registered_model(), request);
  if (desktop::answer_memo() == nullptr) {
    state.SkipWithError("example does not solve");
    return std::nullopt;
  }
  return request;
}

void render_example(benchmark::State& state, const std::string& key) {
  const std::optional<std::string> request = memoised_example(state, key);
  if (!request) return;
  size_t figures = 0;
  for (auto _ : state) {
    std::vector<desktop::FigureImage> images = desktop::render_figures(&sp::registered_model, *request, false, 2.0f);
    figures = images.size();
    benchmark::DoNotOptimize(images);
  }
  state.counters["figures"] = double(figures);
}

void build_example(benchmark::State& state, const std::string& key) {
  const std::optional<std::string> request = memoised_example(state, key);
  if (!request) return;
  const std::optional<desktop::FiguresRequest> r = desktop::read_figures_request(*request);
  for (auto _ : state) {
    auto records = qv::figures::figures_for_answer(sp::registered_model(), r->key, r->inputs, r->target, r->budget,
                                                   r->ms, desktop::memo_answer_for(r->cache_key));
    benchmark::DoNotOptimize(records);
  }
}

struct Registrar {
  Registrar() {
    for (size_t i = 0; i < sp::proc_entry_count(); ++i) {
      const std::string key(sp::proc_entry_at(i).key);
      benchmark::RegisterBenchmark(("render_figures/" + key).c_str(),
                                   [key](benchmark::State& s) { render_example(s, key); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("figures_builder/" + key).c_str(),
                                   [key](benchmark::State& s) { build_example(s, key); })
          ->Unit(benchmark::kMillisecond);
    }
  }
};
const Registrar registrar;

void BM_rasterize_typical_figure_scale2(benchmark::State& state) {
  static const std::string svg = [] {
    const std::string request =
        R"({"key":"alias_frequency","inputs":{"f":"7000 Hz","fs":"10000 Hz"},"target":null})";
    (void)desktop::answer_request(sp::registered_model(), request);
    std::vector<desktop::FigureImage> images = desktop::render_figures(&sp::registered_model, request, false, 1.0f);
    return images.empty() ? std::string() : images.front().svg;
  }();
  if (svg.empty() || !desktop::rasterize_figure(svg, false, 2.0f)) {
    state.SkipWithError("no figure");
    return;
  }
  for (auto _ : state) {
    auto pixels = desktop::rasterize_figure(svg, false, 2.0f);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_rasterize_typical_figure_scale2)->Unit(benchmark::kMillisecond);

// Sixteen bars: an impulse response swinging through zero, an envelope,
// DFT magnitudes among rounding residues, and equal bars.
void BM_bar_chart_sixteen_crowded_bars(benchmark::State& state) {
  using Values = std::vector<std::optional<double>>;
  const Values charts[] = {
      {-0.57, -1.296, -1.885, -1.95, -1.86, -1.476, -1.009, -0.466, 0.0242, 0.4418, 0.7209, 0.8639, 0.8612, 0.7549,
       0.5659, 0.3367},
      {1.357, 0.826, 0.3057, 0.4849, 0.6418, 1.483, 1.805, 0.8408, 0.7928, 1.183, 0.1445, 1.332, 1.767, 1.289, 1.73,
       1.953},
      {8, 3.999921, 0, 3.854e-05, 0, 0.0002251, 0, 0.0003426, 0, 0.0003426, 0, 0.0002251, 0, 3.854e-05, 0, 3.999921},
      Values(16, 0.1234)};
  std::vector<std::string> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back(std::to_string(i));
  for (auto _ : state) {
    for (const Values& values : charts) {
      std::string body;
      qv::figures::bar_chart(body, entries, std::vector<qv::figures::BarSeries>{{"", values}}, {}, "Entry", "Value",
                             "");
      benchmark::DoNotOptimize(body);
    }
  }
}
BENCHMARK(BM_bar_chart_sixteen_crowded_bars)->Unit(benchmark::kMillisecond);

}  // namespace
