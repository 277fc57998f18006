#pragma once
// Reading the numbers of a solved answer in tests, and judging them against
// values from an oracle.
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"

namespace sp_test {

// The value of the output `symbol`, or null when the answer has none.
inline const qv::Json* output_of(const qv::Answer& a, std::string_view symbol) {
  for (const qv::ValueEntry& e : a.values)
    if (e.symbol == symbol) return &e.value;
  return nullptr;
}

// A number of the answer; one beyond the doubles (written as +-1e999) reads
// as an infinity, anything else that is not a number as NaN.
inline double json_number(const qv::Json& j) {
  if (!j.is_number()) return NAN;
  const std::string_view t = j.number_text();
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) return t[0] == '-' ? -INFINITY : INFINITY;
  return r.ec == std::errc() ? v : NAN;
}

// The numbers of a list output, in order; empty when it is no list.
inline std::vector<double> json_numbers(const qv::Json* j) {
  std::vector<double> out;
  if (j == nullptr || !j->is_array()) return out;
  for (const qv::Json& item : j->items()) out.push_back(json_number(item));
  return out;
}

// Within 1e-9 of the true value, or one unit of the smallest subnormal; a
// zero only where zero is the nearest double.
inline bool close_to_truth(double got, double want) {
  if (!std::isfinite(got)) return false;
  if (want == 0.0 || got == 0.0) return got == want;
  return std::fabs(got - want) <= std::max(1e-9 * std::fabs(want), 0x1p-1074);
}

}  // namespace sp_test
