// The shortest round-trip float writers over 100,000 doubles per pass:
// the scientific text, the JSON number text and Python's repr. Two sets of
// inputs: values of signal size (16-17 digits, the common output of the
// vector procedures) and random finite bit patterns over all exponents,
// plus short decimals (fewer digits, trailing zeros removed).
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "num/float_digits.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/boundary.h"

namespace {

constexpr size_t kFloatWriterCount = 100000;

// 0: signal values, 1: random finite bit patterns, 2: short decimals.
const std::vector<double>& float_writer_inputs(int64_t kind) {
  static const std::vector<std::vector<double>> sets = [] {
    std::vector<std::vector<double>> s(3);
    std::mt19937_64 rng(77);
    for (size_t i = 0; i < kFloatWriterCount; ++i) {
      const double t = static_cast<double>(i);
      s[0].push_back(std::sin(0.37 * t + 0.1) + 0.25 * std::cos(1.3 * t));
      double x;
      do x = std::bit_cast<double>(rng());
      while (!std::isfinite(x));
      s[1].push_back(x);
      s[2].push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000.0);
    }
    return s;
  }();
  return sets[static_cast<size_t>(kind)];
}

// write(text, x) over one set of inputs per iteration, into a 32-byte text.
template <class Write>
void write_each(benchmark::State& state, Write write) {
  const std::vector<double>& xs = float_writer_inputs(state.range(0));
  char text[32];
  for (auto _ : state) {
    for (double x : xs) {
      const char* end = write(text, x);
      benchmark::DoNotOptimize(end);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * xs.size()));
}

static_assert(qv::kJsonFloatTextMax <= 32);

void BM_JsonFloatChars(benchmark::State& state) {
  write_each(state, [](char* text, double x) { return qv::json_float_chars(x, text); });
}
BENCHMARK(BM_JsonFloatChars)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ShortestScientific(benchmark::State& state) {
  write_each(state, [](char* text, double x) { return qv::shortest_scientific(text, x); });
}
BENCHMARK(BM_ShortestScientific)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReprFloatMany(benchmark::State& state) {
  const std::vector<double>& xs = float_writer_inputs(state.range(0));
  for (auto _ : state) {
    for (double x : xs) {
      std::string s = qv::repr_float(x);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_ReprFloatMany)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
