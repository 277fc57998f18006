// Per-call cost of format(x, ".3f") (goal: at most a third of CPython's
// format(x, '.3f') on the same machine), with round(x, 2) beside it.
#include <benchmark/benchmark.h>

#include <array>

#include "qv_engine/modules/format/format.h"

namespace {

const std::array<double, 8> kValues = {1234.5678,  0.001234,   -98765.4321, 3.14159265358979,
                                       1e15 / 7.0, -0.5,       42.0,        6.02214076e23};

void BM_FormatValueFixed3(benchmark::State& state) {
  const qv::PyValue x = qv::PyValue::from_float(1234.5678);
  for (auto _ : state) {
    auto r = qv::format_value(x, ".3f");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FormatValueFixed3);

void BM_FormatValueFixed3Mixed(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const qv::PyValue x = qv::PyValue::from_float(kValues[i++ & 7]);
    auto r = qv::format_value(x, ".3f");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FormatValueFixed3Mixed);

void BM_PyRound2(benchmark::State& state) {
  const qv::PyValue x = qv::PyValue::from_float(1234.5678);
  for (auto _ : state) {
    auto r = qv::py_round(x, true, 2);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PyRound2);

}  // namespace
