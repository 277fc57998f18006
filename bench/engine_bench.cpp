/*
 * Times three engine steps separately: reading a compound unit, evaluating Lambert W at one point,
 * and loading the whole model document. The last is compiled in only when the model document's
 * header can be found, so the other two build without it.
 */
#include <benchmark/benchmark.h>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/units/units.h"

#if __has_include("signal_processing/registration/model_document.h")
#include "signal_processing/registration/model_document.h"
// Guards the load benchmark below, which needs the header just included.
#define ENGINE_BENCH_HAS_MODEL 1
#endif

namespace {

// Goal: under 1 microsecond.
void BM_ReadUnit(benchmark::State& state) {
  for (auto _ : state) {
    qv::UnitReading u = qv::read_unit("km/s^2");
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_ReadUnit);

void BM_LambertW(benchmark::State& state) {
  double x = 0.25;
  for (auto _ : state) {
    auto w = qv::expr::lambert_w(x, false);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_LambertW);

#ifdef ENGINE_BENCH_HAS_MODEL
// Goal: under 5 ms for the embedded document.
void BM_LoadModel(benchmark::State& state) {
  // Fetched before the loop, so only load_model is timed.
  std::string_view doc = sp::model_document();
  for (auto _ : state) {
    qv::ModelLoad m = qv::load_model(doc);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
