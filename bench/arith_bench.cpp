// Runtime operators on the commonest pairs, work step included.
#include <benchmark/benchmark.h>

#include "qv_engine/runtime/arith.h"

namespace {

void BM_PyAddFloatFloat(benchmark::State& state) {
  qv::PyValue a = qv::PyValue::from_float(1.5), b = qv::PyValue::from_float(2.25);
  for (auto _ : state) {
    // Marking both operands on each pass makes the compiler treat them as possibly changed, so it
    // cannot work out 1.5 + 2.25 once and reuse the sum.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = qv::py_add(a, b);
    // Keeps the result in use, as otherwise the call could be dropped as dead code.
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PyAddFloatFloat);

void BM_PyMulIntInt(benchmark::State& state) {
  // The product is 97,406,784, which fits in 32 bits, so this pair stays well clear of integer
  // overflow.
  qv::PyValue a = qv::PyValue::from_int(123456), b = qv::PyValue::from_int(789);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = qv::py_mul(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PyMulIntInt);

void BM_PyTrueDivIntInt(benchmark::State& state) {
  // 7 / 2 is 3.5, a quotient that no integer can hold.
  qv::PyValue a = qv::PyValue::from_int(7), b = qv::PyValue::from_int(2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = qv::py_truediv(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PyTrueDivIntInt);

void BM_PyPowIntInt(benchmark::State& state) {
  // 3 to the power 20 is 3,486,784,401, beyond a signed 32-bit integer but within 64 bits.
  qv::PyValue a = qv::PyValue::from_int(3), b = qv::PyValue::from_int(20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = qv::py_pow(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PyPowIntInt);

void BM_ComplexAbs(benchmark::State& state) {
  // The 3-4-5 triangle, so the modulus is exactly 5.
  double re = 3.0, im = 4.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    double r = qv::complex_abs(re, im);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ComplexAbs);

}  // namespace
