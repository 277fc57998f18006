#pragma once
// The checked input a procedure receives: plain data, free of the runtime's
// values, so that the engine's model and coercion headers need not include
// the runtime.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

struct Edge {
  std::string u;
  std::string v;
  std::optional<double> weight;
  bool operator==(const Edge&) const = default;
};

// One checked input as a procedure receives it. Forms in this order:
// number, integer, text, boolean, vector, matrix, edges.
struct ArgValue {
  using Matrix = std::vector<std::vector<double>>;
  std::variant<double, int64_t, std::string, bool, std::vector<double>, Matrix, std::vector<Edge>> v;

  static ArgValue number(double x) { return {x}; }
  static ArgValue integer(int64_t i) { return {i}; }
  static ArgValue text(std::string s) { return {std::move(s)}; }
  static ArgValue boolean(bool b) { return {b}; }
  static ArgValue vector(std::vector<double> xs) { return {std::move(xs)}; }
  static ArgValue matrix(Matrix m) { return {std::move(m)}; }
  static ArgValue edges(std::vector<Edge> e) { return {std::move(e)}; }
  bool operator==(const ArgValue&) const = default;
};

}  // namespace qv
