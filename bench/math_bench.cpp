// math_call("sin", x) per call (compare CPython's math.sin(x) under timeit).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "qv_engine/modules/math/math.h"

namespace {

// Gives 64 floats from 0.1 to 23.41 in steps of 0.37, built before timing starts.
std::array<qv::PyValue, 64> sample_args() {
  std::array<qv::PyValue, 64> xs;
  for (std::size_t i = 0; i < xs.size(); ++i)
    xs[i] = qv::PyValue::from_float(0.1 + 0.37 * static_cast<double>(i));
  return xs;
}

void BM_MathCallSin(benchmark::State& state) {
  const auto xs = sample_args();
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index, 64 back to 0, and works because the array's length is a power of
    // two.
    auto r = qv::math_call("sin", xs[i++ & 63]);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MathCallSin);

// Repeats one argument, leaving out the array indexing and the variation between arguments that
// BM_MathCallSin includes.
void BM_MathCallSinFixedArg(benchmark::State& state) {
  const qv::PyValue x = qv::PyValue::from_float(0.7);
  for (auto _ : state) {
    auto r = qv::math_call("sin", x);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MathCallSinFixedArg);

void BM_MathCallGamma(benchmark::State& state) {
  const qv::PyValue x = qv::PyValue::from_float(7.3);
  for (auto _ : state) {
    auto r = qv::math_call("gamma", x);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MathCallGamma);

void BM_CmathCallExp(benchmark::State& state) {
  // Both parts are nonzero, so the result, e^0.3 (cos 1.2 + i sin 1.2), has two nonzero parts as
  // well.
  const qv::PyValue z = qv::PyValue::from_complex(0.3, 1.2);
  for (auto _ : state) {
    auto r = qv::cmath_call("exp", z);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CmathCallExp);

}  // namespace
