#pragma once
// A model written in a test whose procedures are computed by a dispatcher
// written in the same test, so that a figure test decides exactly where a
// capability answers, fails or works past its limit; and the readers and
// writers such a dispatcher needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/boundary.h"
#include "support/model_document.h"

namespace qv::figures::testing {

inline Model native_model(std::string_view document, NativeFn dispatcher) {
  Model m = test_support::load_test_model(document);
  m.native = std::move(dispatcher);
  return m;
}

// A number, whole number or boolean input as a double; NaN when absent.
inline double arg_number(const NativeInputs& in, std::string_view symbol) {
  auto it = in.find(symbol);
  if (it == in.end()) return NAN;
  if (const double* d = std::get_if<double>(&it->second.v)) return *d;
  if (const int64_t* i = std::get_if<int64_t>(&it->second.v)) return static_cast<double>(*i);
  if (const bool* b = std::get_if<bool>(&it->second.v)) return *b ? 1.0 : 0.0;
  return NAN;
}

inline std::string arg_text(const NativeInputs& in, std::string_view symbol) {
  auto it = in.find(symbol);
  if (it == in.end()) return {};
  if (const std::string* s = std::get_if<std::string>(&it->second.v)) return *s;
  return {};
}

inline Json number_json(double x) { return Json::number(json_float_text(x)); }

// Work that runs into the thread's limit when it is low enough; false once
// the limit is reached.
inline bool burn_work(uint64_t steps) {
  for (uint64_t i = 0; i < steps; ++i)
    if (!work_step().ok()) return false;
  return true;
}

// a within 1e-9 relative of b.
inline bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b)); }

// The user's request solved, with the figure context the builder would make
// from it; the budget starts from that answer as from a cached one.
struct Request {
  std::vector<GivenInput> given;
  Answer answer;
  FigureBudget budget;
  std::optional<FigureContext> ctx;
};

inline std::unique_ptr<Request> request(const Model& m, std::string key, std::vector<GivenInput> given,
                                        std::optional<uint64_t> budget = std::nullopt) {
  auto r = std::make_unique<Request>();
  r->given = std::move(given);
  r->answer = solve(m, key, r->given);
  EXPECT_EQ(r->answer.outcome, Outcome::Solved) << key << ": " << r->answer.message;
  r->budget = make_figure_budget(m, key, std::nullopt, budget, std::nullopt);
  set_cached_base(r->budget, 2000);
  r->ctx = figure_context(m, key, r->answer, r->given);
  return r;
}

inline GivenInput text_input(std::string name, std::string value) {
  return GivenInput{std::move(name), InputValue::text(std::move(value))};
}

}  // namespace qv::figures::testing
