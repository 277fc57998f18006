/*
 * Times creating and releasing one float or short string value per iteration; the value leaves
 * scope inside the loop, so its destruction counts too.
 */
#include <benchmark/benchmark.h>

#include "qv_engine/runtime/value.h"

static void BM_FloatValueCreateDrop(benchmark::State& state) {
  double x = 1.5;
  for (auto _ : state) {
    qv::PyValue v = qv::PyValue::from_float(x);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_FloatValueCreateDrop);

static void BM_ShortStrValueCreateDrop(benchmark::State& state) {
  for (auto _ : state) {
    qv::PyValue v = qv::value_from_str("alias");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ShortStrValueCreateDrop);
