#pragma once
// The crossing between the engine and the runtime: checked inputs in,
// JSON values out.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/json/json.h"
#include "qv_engine/runtime/value.h"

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

PyValue value_from_arg(const ArgValue& arg);
// More nested containers than this in a result (a container that holds
// itself) is a program fault; it is also the deepest the JSON reader accepts,
// so every converted result writes and reads back.
inline constexpr size_t kMaxJsonValueDepth = kJsonMaxDepth;
Json value_to_json(const PyValue& v);
// The JSON number text of a double by the engine's float rule (null for NaN
// and the infinities is the caller's business: this is for finite x).
std::string json_float_text(double x);

}  // namespace qv
