#pragma once
// Formulas of the model document as trees of numbers, ratios, complex
// numbers, symbols, sums, products, powers and functions, with evaluation in
// complex arithmetic (optionally with a first-order absolute error bound) and
// the tests that explain values which overflow, underflow or lose digits.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/engine/model/text_map.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/complex.h"
#include "qv_engine/result.h"

namespace qv::expr {

enum class NodeKind : uint8_t { Number, Ratio, Complex, Symbol, Sum, Product, Power, Function };

enum class Func : uint8_t {
  Sin, Cos, Tan, Asin, Acos, Atan, Exp, Expm1, Log, Log1p, Abs, Sinh, Cosh, Tanh,
  LambertW0,   // principal branch
  LambertWm1,  // lower branch (-1)
};

// One node. Which fields are used depends on kind:
//   Number: a; Ratio: a / b (p, q); Complex: a + b i; Symbol: name;
//   Sum: terms in children; Product: factors in children;
//   Power: children = {base, exponent};
//   Function: func, arguments in children (only the first is evaluated).
struct ExprTree {
  NodeKind kind = NodeKind::Number;
  Func func = Func::Sin;
  double a = 0.0;
  double b = 0.0;
  std::string name;
  std::vector<ExprTree> children;

  static ExprTree number(double x);
  static ExprTree ratio(double p, double q);
  static ExprTree complex(double re, double im);
  static ExprTree symbol(std::string name);
  static ExprTree sum(std::vector<ExprTree> terms);
  static ExprTree product(std::vector<ExprTree> factors);
  static ExprTree power(ExprTree base, ExprTree exponent);
  static ExprTree function(Func f, std::vector<ExprTree> args);

  bool operator==(const ExprTree&) const = default;
};

// The name a function has in the model document ("LambertW" for both
// branches).
const char* func_name(Func f);

// Symbol name to value.
using ValueTable = TextMap<double>;

using qv::Complex;

// A complex value with a bound on its absolute error (never negative,
// possibly +infinity).
struct BoundedValue {
  double re = 0.0;
  double im = 0.0;
  double err = 0.0;
};


// Reading from the document's one-key JSON nodes.
Result<ExprTree> read_expr(const Json& node);
Result<std::vector<ExprTree>> read_expr_list(const Json& list);

Result<Complex> eval_expr(const ExprTree& tree, const ValueTable& table);
Result<BoundedValue> eval_expr_with(const ExprTree& tree, const ValueTable& table);

// The real Lambert W function on the principal (lower = false) or the lower
// branch.
Result<double> lambert_w(double x, bool lower);

// log10 of the value's magnitude, when it is finite and not zero.
std::optional<double> decimal_order(const ExprTree& tree, const ValueTable& table);
// log10 of the magnitude the value has even when it overflows, underflows or
// cancels in floating point.
std::optional<double> order_estimate(const ExprTree& tree, const ValueTable& table);
bool is_accurate(const ExprTree& tree, const ValueTable& table);
bool order_is_reliable(const ExprTree& tree, const ValueTable& table);
// +1 or -1 when the sign can be known.
std::optional<int> sign_estimate(const ExprTree& tree, const ValueTable& table);
bool contains_log1p(const ExprTree& tree);
// With name set to value in a copy of the table: (sum of the values, sum of
// the error bounds) of the trees, when every one is real and finite.
std::optional<std::pair<double, double>> sum_at(const std::vector<ExprTree>& trees,
                                                const ValueTable& table, std::string_view name,
                                                double value);

// The complex helpers of evaluation (principal values).
Complex complex_exp(Complex z);
Complex complex_log(Complex z);
Complex complex_sin(Complex z);
Complex complex_cos(Complex z);
Complex complex_asin(Complex z);
Complex complex_acos(Complex z);
Complex complex_pow(Complex z, Complex w);

}  // namespace qv::expr
