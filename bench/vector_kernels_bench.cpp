// The kernels under the plain-number paths of the vector procedures: exact
// sums of short and long runs of products, the streaming exact accumulator,
// and the radix-2 and direct transforms on arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "procedures/exact_sum.h"
#include "qv_engine/runtime/boundary.h"
#include "procedures/plain_transforms.h"

namespace {

std::vector<double> terms(size_t n) {
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    x[i] = (std::sin(0.37 * t + 0.1) + 0.25 * std::cos(1.3 * t)) * std::sin(0.11 * t + 0.7);
  }
  return x;
}

// One exact sum of n terms per iteration (items processed: terms).
void BM_VectorExactSum(benchmark::State& state) {
  const std::vector<double> x = terms(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sp::plain::exact_sum(x));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorExactSum)->Arg(5)->Arg(100)->Arg(1000);

void BM_VectorWideAccumulator(benchmark::State& state) {
  const std::vector<double> x = terms(static_cast<size_t>(state.range(0)));
  sp::plain::WideAccumulator acc;
  for (auto _ : state) {
    for (double v : x) acc.add(v);
    benchmark::DoNotOptimize(acc.take());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorWideAccumulator)->Arg(5)->Arg(1000);

void BM_VectorFft(benchmark::State& state) {
  const std::vector<double> x = terms(static_cast<size_t>(state.range(0)));
  std::vector<sp::plain::Cplx> z(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i) z[i] = sp::plain::Cplx{x[i], 0.0};
    sp::plain::fft_in_place(z, -1);
    benchmark::DoNotOptimize(z.data());
  }
}
BENCHMARK(BM_VectorFft)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

// One bin of the direct transform of a prime length (terms per second).
void BM_VectorDirectBin(benchmark::State& state) {
  const std::vector<double> x = terms(static_cast<size_t>(state.range(0)));
  std::vector<sp::plain::Cplx> z(x.size());
  for (size_t i = 0; i < x.size(); ++i) z[i] = sp::plain::Cplx{x[i], 0.0};
  int64_t k = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sp::plain::direct_bin(z, k, -1));
    k = (k * 7 + 3) % state.range(0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorDirectBin)->Arg(1021)->Arg(65521)->Unit(benchmark::kMicrosecond);

// The output numbers of a result: a List of n Floats as a JSON array, and
// the text of one double.
void BM_VectorOutputJson(benchmark::State& state) {
  const qv::PyValue list = qv::list_from_floats(terms(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(qv::value_to_json(list));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorOutputJson)->Arg(4096);

void BM_VectorNumberText(benchmark::State& state) {
  const std::vector<double> x = terms(1024);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::json_float_text(x[i]));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_VectorNumberText);

}  // namespace
