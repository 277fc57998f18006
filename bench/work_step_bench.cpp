// The work step in the hot path of every runtime operator: a run of steps
// without a cancellation flag and with one installed (read every few
// thousand steps), and py_add of two floats (one step each), which every
// numeric loop of the procedures pays. A step is one comparison either way.
#include <benchmark/benchmark.h>

#include <atomic>

#include "qv_engine/runtime/arith.h"

namespace {

constexpr int kSteps = 1000;

void BM_work_step_x1000(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      auto s = qv::work_step();
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_work_step_x1000);

void BM_work_step_x1000_cancel_installed(benchmark::State& state) {
  std::atomic<bool> flag{false};
  const qv::CancelScope scope(&flag);
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      auto s = qv::work_step();
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_work_step_x1000_cancel_installed);

void BM_py_add_float_x1000(benchmark::State& state) {
  const qv::PyValue a = qv::PyValue::from_float(1.5), b = qv::PyValue::from_float(2.25);
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      auto r = qv::py_add(a, b);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_py_add_float_x1000);

}  // namespace
