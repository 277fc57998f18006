// sorted of 10,000 floats and str.split of a 10 kB text through the runtime.
// CPython for the same work:
//   python3 -m timeit -s "import random; r=random.Random(1); xs=[r.random() for _ in range(10000)]" "sorted(xs)"
//   python3 -m timeit -s "t=' '.join(['word%d' % (i % 97) for i in range(1600)])[:10240]" "t.split()"
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/sort.h"

namespace {

qv::PyValue random_floats(size_t n) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> xs(n);
  for (double& x : xs) x = u(rng);
  return qv::list_from_floats(xs);
}

void BM_SortedFloats10k(benchmark::State& state) {
  qv::PyValue list = random_floats(10000);
  for (auto _ : state) {
    auto r = qv::py_sorted(list, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SortedFloats10k)->Unit(benchmark::kMicrosecond);

// Mixed kinds take the general comparison (value_sort_cmp on every pair).
void BM_SortedMixedNumbers10k(benchmark::State& state) {
  std::mt19937_64 rng(2);
  std::vector<qv::PyValue> items;
  for (int i = 0; i < 10000; ++i)
    items.push_back(i % 2 ? qv::PyValue::from_float(static_cast<double>(rng() % 100000) / 3.0)
                          : qv::PyValue::from_int(static_cast<int64_t>(rng() % 100000)));
  qv::PyValue list = qv::list_from_vec(std::move(items));
  for (auto _ : state) {
    auto r = qv::py_sorted(list, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SortedMixedNumbers10k)->Unit(benchmark::kMicrosecond);

std::string ten_kb_text() {
  std::string t;
  for (int i = 0; i < 1600; ++i) {
    if (i) t += ' ';
    t += "word" + std::to_string(i % 97);
  }
  t.resize(10240);
  return t;
}

void BM_SplitWhitespace10kB(benchmark::State& state) {
  qv::PyValue text = qv::value_from_str(ten_kb_text());
  for (auto _ : state) {
    auto r = qv::py_call_method(text, "split", {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SplitWhitespace10kB)->Unit(benchmark::kMicrosecond);

void BM_SplitSeparator10kB(benchmark::State& state) {
  qv::PyValue text = qv::value_from_str(ten_kb_text());
  const qv::PyValue sep[1] = {qv::value_from_str(" ")};
  for (auto _ : state) {
    auto r = qv::py_call_method(text, "split", sep);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SplitSeparator10kB)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The floor under split: making and releasing 1,600 short Str values in a list.
void BM_MakeShortStrList1600(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<qv::PyValue> items;
    items.reserve(1600);
    for (int i = 0; i < 1600; ++i) items.push_back(qv::value_from_str("word42"));
    qv::PyValue list = qv::list_from_vec(std::move(items));
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_MakeShortStrList1600)->Unit(benchmark::kMicrosecond);

}  // namespace
