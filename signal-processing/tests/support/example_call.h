#pragma once
// Reading a procedure's worked example call, written as
// solve('key', f='7000 Hz', n=4, x=0.8), into the key and the given inputs
// that a caller would pass to solve (quoted values as texts, whole numbers
// as integers, other numbers as doubles); the tolerance of a written
// decimal; and telling whether a procedure body is built yet.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "signal_processing/registration/dispatch.h"

namespace sp_test {

struct ExampleCall {
  std::string key;
  std::vector<qv::GivenInput> inputs;
};

inline std::optional<ExampleCall> read_example_call(std::string_view text) {
  const std::string_view head = "solve('";
  if (text.size() <= head.size() || text.substr(0, head.size()) != head || text.back() != ')')
    return std::nullopt;
  text.remove_prefix(head.size());
  text.remove_suffix(1);
  size_t end = text.find('\'');
  if (end == std::string_view::npos) return std::nullopt;
  ExampleCall ex{std::string(text.substr(0, end)), {}};
  text.remove_prefix(end + 1);
  while (!text.empty()) {
    if (text.substr(0, 2) != ", ") return std::nullopt;
    text.remove_prefix(2);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(0, eq));
    text.remove_prefix(eq + 1);
    if (!text.empty() && text.front() == '\'') {
      size_t close = text.find('\'', 1);
      if (close == std::string_view::npos) return std::nullopt;
      ex.inputs.push_back({name, qv::InputValue::text(std::string(text.substr(1, close - 1)))});
      text.remove_prefix(close + 1);
      continue;
    }
    std::string_view literal = text.substr(0, text.find(','));
    const char* first = literal.data();
    const char* last = first + literal.size();
    int64_t i = 0;
    auto ri = std::from_chars(first, last, i);
    if (ri.ec == std::errc() && ri.ptr == last) {
      ex.inputs.push_back({name, qv::InputValue::integer(i)});
    } else {
      double x = 0;
      auto rf = std::from_chars(first, last, x);
      if (rf.ec != std::errc() || rf.ptr != last) return std::nullopt;
      ex.inputs.push_back({name, qv::InputValue::number(x)});
    }
    text.remove_prefix(literal.size());
  }
  return ex;
}

// Half a unit in the last written digit of a decimal text (a tolerance for
// an output written with that many digits, widened by a billionth).
inline double half_last_digit(std::string_view text) {
  size_t e = text.find_first_of("eE");
  std::string_view mant = text.substr(0, e);
  int exp10 = 0;
  if (e != std::string_view::npos) std::from_chars(text.data() + e + 1, text.data() + text.size(), exp10);
  size_t dot = mant.find('.');
  int decimals = dot == std::string_view::npos ? 0 : int(mant.size() - dot - 1);
  return 0.5 * std::pow(10.0, exp10 - decimals) * (1 + 1e-9);
}

}  // namespace sp_test
