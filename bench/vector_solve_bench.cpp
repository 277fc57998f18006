// The vector capabilities at real signal lengths, as a caller runs them:
// solve on the registered model with the samples given as one text, so the
// timing holds the reading of the text, the body, its checked re-run, the
// residual and the output numbers.
//
// tools/bench/compare_numpy.py runs these benchmarks and times NumPy/SciPy
// on the same texts in the same run (parsing included there too), and
// reports the ratios. The inputs are built here and there by the same
// formulas: sample i of a signal is sin(0.37 i + phase) + 0.25 cos(1.3 i),
// written with its shortest round-trip text and joined with ", ".
//
// The 65,521-sample direct transform runs for minutes; it is registered
// only when ZENTHO_BENCH_LONG is set in the environment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/num/float_text.h"
#include "signal_processing/registration/registered_model.h"

namespace {

using qv::GivenInput;
using qv::InputValue;

// n samples of the shared test signal as one comma-separated text.
std::string signal_text(int64_t n, double phase) {
  std::string text;
  text.reserve(static_cast<size_t>(n) * 22);
  for (int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    const double x = std::sin(0.37 * t + phase) + 0.25 * std::cos(1.3 * t);
    if (i) text += ", ";
    text += qv::repr_float(x);
  }
  return text;
}

void solve_loop(benchmark::State& state, const char* key, const std::vector<GivenInput>& inputs) {
  const qv::Model& m = sp::registered_model();
  for (auto _ : state) {
    qv::Answer a = qv::solve(m, key, inputs);
    if (a.outcome != qv::Outcome::Solved) {
      state.SkipWithError(("not solved: " + a.message).c_str());
      return;
    }
    benchmark::DoNotOptimize(a);
  }
}

void BM_VectorSolve_DftSpectrum(benchmark::State& state) {
  solve_loop(state, "dft_spectrum", {{"x", InputValue::text(signal_text(state.range(0), 0.1))}});
}
BENCHMARK(BM_VectorSolve_DftSpectrum)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);
// The direct, exactly summed transform (a prime length).
BENCHMARK(BM_VectorSolve_DftSpectrum)->Arg(1021)->Unit(benchmark::kMicrosecond);

void BM_VectorSolve_LinearConvolution(benchmark::State& state) {
  solve_loop(state, "linear_convolution",
             {{"x", InputValue::text(signal_text(state.range(0), 0.1))},
              {"h", InputValue::text(signal_text(state.range(0), 0.7))}});
}
BENCHMARK(BM_VectorSolve_LinearConvolution)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A second-order section (a low-pass biquad) over a long input.
void BM_VectorSolve_IirFilterOutput(benchmark::State& state) {
  solve_loop(state, "iir_filter_output",
             {{"b", InputValue::text("0.0675, 0.135, 0.0675")},
              {"a", InputValue::text("1, -1.143, 0.4128")},
              {"x", InputValue::text(signal_text(state.range(0), 0.1))}});
}
BENCHMARK(BM_VectorSolve_IirFilterOutput)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_VectorSolve_Periodogram(benchmark::State& state) {
  solve_loop(state, "periodogram",
             {{"x", InputValue::text(signal_text(state.range(0), 0.1))}, {"fs", InputValue::text("8000 Hz")}});
}
BENCHMARK(BM_VectorSolve_Periodogram)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The longest direct transform the bounds accept (65,521 is prime).
[[maybe_unused]] const bool long_registered = [] {
  if (std::getenv("ZENTHO_BENCH_LONG") == nullptr) return false;
  benchmark::RegisterBenchmark("BM_VectorSolve_DftSpectrum/65521",
                               [](benchmark::State& state) {
                                 solve_loop(state, "dft_spectrum",
                                            {{"x", InputValue::text(signal_text(65521, 0.1))}});
                               })
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
