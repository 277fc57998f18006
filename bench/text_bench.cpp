// Per-call cost of the double printers (goals: repr_float <= 100 ns,
// format_sig <= 150 ns) and of repr of a small container.
#include <benchmark/benchmark.h>

#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/text.h"

static void BM_ReprFloatWideExponent(benchmark::State& state) {
  // Seventeen significant digits and a three-digit negative exponent give the printer a long
  // mantissa far from 1.
  double x = 1.2345678901234567e-300;
  for (auto _ : state) {
    // Passing the non-const x makes the compiler assume it may have changed, so the conversion
    // cannot be folded to a constant or moved out of the loop.
    benchmark::DoNotOptimize(x);
    std::string s = qv::repr_float(x);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReprFloatWideExponent);

static void BM_ReprFloatPlain(benchmark::State& state) {
  double x = 3000.25;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    std::string s = qv::repr_float(x);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReprFloatPlain);

static void BM_FormatSig6(benchmark::State& state) {
  double x = 1.2345678901234567e-300;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    std::string s = qv::format_sig(x, 6);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatSig6);

static void BM_FormatSig6Plain(benchmark::State& state) {
  // 3000.25 has exactly six significant digits, so nothing is rounded away, unlike the 17-digit
  // value in BM_FormatSig6.
  double x = 3000.25;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    std::string s = qv::format_sig(x, 6);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatSig6Plain);

static void BM_ReprSmallList(benchmark::State& state) {
  // An int, a float, a string and None make one repr call cover four kinds of element.
  qv::PyValue v = qv::list_from_vec({qv::PyValue::from_int(1), qv::PyValue::from_float(2.5),
                                     qv::value_from_str("a"), qv::PyValue::none()});
  for (auto _ : state) {
    std::string s = qv::repr_value(v);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReprSmallList);
