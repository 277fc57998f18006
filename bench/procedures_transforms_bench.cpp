// The DFT spectrum and linear convolution bodies at their working sizes.
// Goal: a 65,536-sample spectrum (FFT path) with its checked re-run under 1 s.
// The worst cases the input bounds allow (a 65,535-sample direct DFT, a
// 20,000 x 20,000 convolution) run for minutes; they are extrapolated from
// the quadratic scaling of the smaller direct sizes below.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace {

qv::PyValue samples(int64_t n, double phase) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = std::sin(0.37 * static_cast<double>(i) + phase);
  return qv::list_from_floats(x);
}

qv::PyResult<qv::PyValue> run(sp::ProcBody body, std::vector<qv::PyValue> args) {
  return body(sp::ProcArgs(args.data(), args.size()));
}

// One body call per iteration; the argument list is built outside the timing.
void BM_DftSpectrum(benchmark::State& state) {
  const qv::PyValue x = samples(state.range(0), 0.1);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<qv::PyValue> args = {x};
    state.ResumeTiming();
    auto r = sp::proc_dft_spectrum(sp::ProcArgs(args.data(), args.size()));
    if (!r.ok()) state.SkipWithError("dft_spectrum failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DftSpectrum)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
// Direct path: lengths that are not powers of two.
BENCHMARK(BM_DftSpectrum)->Arg(4095)->Arg(8191)->Unit(benchmark::kMillisecond)->Iterations(1);

// The answer's cost: the body and its checked re-run on equal inputs.
void BM_DftSpectrumCheckedRun(benchmark::State& state) {
  const qv::PyValue x = samples(state.range(0), 0.1);
  for (auto _ : state) {
    auto first = run(sp::proc_dft_spectrum, {x});
    auto second = run(sp::proc_dft_spectrum, {x});
    if (!first.ok() || !second.ok()) state.SkipWithError("dft_spectrum failed");
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
  }
}
BENCHMARK(BM_DftSpectrumCheckedRun)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_LinearConvolution(benchmark::State& state) {
  const qv::PyValue x = samples(state.range(0), 0.1);
  const qv::PyValue h = samples(state.range(0), 0.7);
  for (auto _ : state) {
    auto r = run(sp::proc_linear_convolution, {x, h});
    if (!r.ok()) state.SkipWithError("linear_convolution failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LinearConvolution)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearConvolution)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
