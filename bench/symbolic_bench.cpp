// Symbolic expressions: building, printing and evaluating (x + 1)**2 * (y - 2).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/symbolic/core/expr.h"

namespace {

qv::SymExpr build_sample() {
  using namespace qv;
  SymExpr x = expr_symbol("x");
  SymExpr y = expr_symbol("y");
  // Only a is moved into the product, since it is not used again. At x = 1.5, y = 0.25 the tree is
  // worth 2.5**2 * (0.25 - 2) = 6.25 * -1.75 = -10.9375.
  SymExpr a = expr_pow(expr_add2(x, expr_int(1)), expr_int(2));
  return expr_mul2(std::move(a), expr_sub(y, expr_int(2)));
}

// The point x = 1.5, y = 0.25.
const auto at_point = [](std::string_view name) -> std::optional<double> {
  if (name == "x") return 1.5;
  if (name == "y") return 0.25;
  // A name other than x or y has no value here, so an expression with a further symbol needs its
  // point added above.
  return std::nullopt;
};

void BM_SymBuild(benchmark::State& state) {
  for (auto _ : state) {
    qv::SymExpr e = build_sample();
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_SymBuild);

void BM_SymPrint(benchmark::State& state) {
  // Built once before the loop, so the timing holds printing without construction.
  qv::SymExpr e = build_sample();
  for (auto _ : state) {
    std::string s = qv::expr_print(e);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SymPrint);

void BM_SymEvalAtPoint(benchmark::State& state) {
  qv::SymExpr e = build_sample();
  // The lookup wraps a namespace-scope callable, which outlives it, and is made once so that only
  // evaluation is timed.
  auto lookup = qv::SymbolLookup::of(at_point);
  for (auto _ : state) {
    auto v = qv::expr_eval_f64(e, lookup);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_SymEvalAtPoint);

// The whole round: build, print and evaluate.
void BM_SymBuildPrintEval(benchmark::State& state) {
  auto lookup = qv::SymbolLookup::of(at_point);
  for (auto _ : state) {
    qv::SymExpr e = build_sample();
    std::string s = qv::expr_print(e);
    auto v = qv::expr_eval_f64(e, lookup);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_SymBuildPrintEval);

}  // namespace
