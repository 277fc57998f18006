// Per-call cost of the double kernels next to the system math library's
// functions, over the same 1024 arguments in a typical range.
#include "qv_engine/num/kernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Fills a vector of 1024 values by a xorshift generator that restarts from the same seed on each
// call. Two benchmarks given the same bounds therefore time identical arguments in identical
// order.
std::vector<double> arguments(double lo, double hi) {
    std::vector<double> v(1024);
    // The state must start nonzero: shifts and xors turn zero into zero again, and each value
    // would then equal lo.
    std::uint64_t s = 0x9e3779b97f4a7c15ULL;
    for (double& x : v) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The shift keeps the top 53 bits, which a double holds exactly, and 0x1p-53 scales them
        // to a fraction below 1. For bounds -700 and 700, top bits equal to 2^52 give 0.5 and x =
        // 0.
        x = lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1p-53;
    }
    return v;
}

template <double (*F)(double)>
void unary(benchmark::State& state, double lo, double hi) {
    const auto args = arguments(lo, hi);
    for (auto _ : state) {
        // Without DoNotOptimize the unused result would let the compiler drop a call it can see
        // into.
        for (double x : args) benchmark::DoNotOptimize(F(x));
    }
    // Reported time covers a pass over 1024 arguments; the item count gives the rate per call.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(args.size()));
}

template <double (*F)(double, double)>
void binary(benchmark::State& state) {
    const auto xs = arguments(0.01, 100.0);
    // Same seed as xs, so xs[i] and ys[i] come from one fraction: 0.5 gives x = 50.005 with y = 0.
    // The positive x keeps pow real for fractional y.
    const auto ys = arguments(-20.0, 20.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(F(xs[i], ys[i]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// std::exp is overloaded; a plain double function gives the template one definite target.
double libm_exp(double x) { return std::exp(x); }
double libm_log(double x) { return std::log(x); }
double libm_pow(double x, double y) { return std::pow(x, y); }
double libm_expm1(double x) { return std::expm1(x); }
double libm_sinh(double x) { return std::sinh(x); }
double libm_cosh(double x) { return std::cosh(x); }
double libm_tanh(double x) { return std::tanh(x); }

// The bounds stay inside the range where exp is finite, which ends near 709.78.
void BM_fm_exp(benchmark::State& s) { unary<qv::fm_exp>(s, -700.0, 700.0); }
void BM_libm_exp(benchmark::State& s) { unary<libm_exp>(s, -700.0, 700.0); }
void BM_fm_log(benchmark::State& s) { unary<qv::fm_log>(s, 1e-3, 1e6); }
void BM_libm_log(benchmark::State& s) { unary<libm_log>(s, 1e-3, 1e6); }
void BM_fm_pow(benchmark::State& s) { binary<qv::fm_pow>(s); }
void BM_libm_pow(benchmark::State& s) { binary<libm_pow>(s); }
void BM_fm_expm1(benchmark::State& s) { unary<qv::fm_expm1>(s, -5.0, 5.0); }
void BM_libm_expm1(benchmark::State& s) { unary<libm_expm1>(s, -5.0, 5.0); }
void BM_fm_sinh(benchmark::State& s) { unary<qv::fm_sinh>(s, -30.0, 30.0); }
void BM_libm_sinh(benchmark::State& s) { unary<libm_sinh>(s, -30.0, 30.0); }
void BM_fm_cosh(benchmark::State& s) { unary<qv::fm_cosh>(s, -30.0, 30.0); }
void BM_libm_cosh(benchmark::State& s) { unary<libm_cosh>(s, -30.0, 30.0); }
void BM_fm_tanh(benchmark::State& s) { unary<qv::fm_tanh>(s, -5.0, 5.0); }
void BM_libm_tanh(benchmark::State& s) { unary<libm_tanh>(s, -5.0, 5.0); }

BENCHMARK(BM_fm_exp);
BENCHMARK(BM_libm_exp);
BENCHMARK(BM_fm_log);
BENCHMARK(BM_libm_log);
BENCHMARK(BM_fm_pow);
BENCHMARK(BM_libm_pow);
BENCHMARK(BM_fm_expm1);
BENCHMARK(BM_libm_expm1);
BENCHMARK(BM_fm_sinh);
BENCHMARK(BM_libm_sinh);
BENCHMARK(BM_fm_cosh);
BENCHMARK(BM_libm_cosh);
BENCHMARK(BM_fm_tanh);
BENCHMARK(BM_libm_tanh);

}  // namespace
