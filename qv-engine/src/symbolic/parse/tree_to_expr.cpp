// Syntax tree to symbolic expression: the symbolic subset only, everything
// else refused with a message for the user.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "qv_engine/modules/fraction/fraction.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/symbolic/parse/reader.h"

namespace qv {

namespace {

// Builds a symbolic expression from a syntax tree by recursion, children first, and gives back
// either the expression or a message for the user. The first message met is passed up unchanged,
// so a failure on the left hides one on the right. Functions are looked up by exact name in a
// fixed table that yields a function number or the square root mark, and whatever falls outside
// the accepted forms ends in one shared refusal quoting the source.
struct FunctionRow {
  std::string_view name;
  uint8_t code;  // SymFunc number, or 255 for the square root
};
constexpr uint8_t kSqrtCode = 255;
// Spellings of one function share a number: arcsin and asin are both 6, log and ln both 13. The
// numbers are cast straight to SymFunc, so they must stay in step with that enumeration.
constexpr std::array<FunctionRow, 19> kFunctions = {{
    {"arcsin", 6}, {"arccos", 7}, {"arctan", 8}, {"sinh", 9}, {"cosh", 10}, {"tanh", 11}, {"asin", 6},
    {"acos", 7},   {"atan", 8},   {"sqrt", kSqrtCode}, {"sin", 0}, {"cos", 1}, {"tan", 2}, {"sec", 3},
    {"csc", 4},    {"cot", 5},    {"exp", 12}, {"log", 13}, {"ln", 13},
}};
constexpr std::array<std::string_view, 4> kSymbols = {"x", "y", "z", "t"};

std::string unsupported(std::string_view source) { return "unsupported syntax in " + repr_str(source); }

}  // namespace

// Gives nothing when the exponent holds a symbol, can't be evaluated or isn't finite; the size
// limit for powers is then not applied.
std::optional<double> exponent_magnitude(const SymExpr& e) {
  if (!expr_has_no_symbols(e)) return std::nullopt;
  std::optional<double> v = expr_eval_f64(e, SymbolLookup());
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::fabs(*v);
}

ReadResult tree_to_expr(const SyntaxNode& node, std::string_view source) {
  switch (node.kind) {
    case SyntaxKind::Integer:
      return expr_rational(Rational(node.integer));
    case SyntaxKind::Float: {
      // The literal becomes a rational, not a double, so the expression holds no floating-point
      // number.
      std::optional<Rational> r = fraction_from_text(node.number);
      if (!r) return unsupported(source);
      return expr_rational(std::move(*r));
    }
    case SyntaxKind::Name: {
      if (node.name == "pi") return expr_pi();
      if (node.name == "e") return expr_e();
      for (std::string_view s : kSymbols) {
        if (node.name == s) return expr_symbol(s);
      }
      return "unknown name " + repr_str(node.name) + " (this capability uses x, y, z, t)";
    }
    case SyntaxKind::Binary: {
      ReadResult l = tree_to_expr(*node.left, source);
      if (std::holds_alternative<std::string>(l)) return l;
      ReadResult r = tree_to_expr(*node.right, source);
      if (std::holds_alternative<std::string>(r)) return r;
      SymExpr a = std::get<SymExpr>(std::move(l));
      SymExpr b = std::get<SymExpr>(std::move(r));
      switch (node.op) {
        case '+':
          return expr_add2(std::move(a), std::move(b));
        case '-':
          return expr_sub(std::move(a), std::move(b));
        case '*':
          return expr_mul2(std::move(a), std::move(b));
        case '/':
          if (expr_is_zero(b)) return std::string("division by zero in the expression");
          return expr_div(std::move(a), std::move(b));
        // Every operator not listed above is built as a power, so a new operator needs its own
        // case.
        default: {
          std::optional<double> m = exponent_magnitude(b);
          // The magnitude drops the sign: 64 and -64 pass, 65 and -65 are refused, and x**y passes
          // because its exponent has no numeric size.
          if (m && *m > 64.0) return std::string("exponents are limited to 64 in size");
          return expr_pow(std::move(a), std::move(b));
        }
      }
    }
    case SyntaxKind::Unary: {
      ReadResult v = tree_to_expr(*node.left, source);
      if (std::holds_alternative<std::string>(v)) return v;
      if (node.op == '-') return expr_neg(std::get<SymExpr>(std::move(v)));
      // Any unary operator but minus leaves the operand as it is.
      return v;
    }
    case SyntaxKind::Call: {
      const FunctionRow* row = nullptr;
      for (const FunctionRow& f : kFunctions) {
        if (f.name == node.name) {
          row = &f;
          break;
        }
      }
      if (row == nullptr || node.args.size() != 1 || node.weight != 0) return unsupported(source);
      ReadResult v = tree_to_expr(*node.args[0], source);
      if (std::holds_alternative<std::string>(v)) return v;
      SymExpr arg = std::get<SymExpr>(std::move(v));
      // The square root mark is no SymFunc number and must be caught before the cast below.
      if (row->code == kSqrtCode) return expr_sqrt(std::move(arg));
      return expr_apply(static_cast<SymFunc>(row->code), std::move(arg));
    }
    case SyntaxKind::Constant:
    case SyntaxKind::Opaque:
      break;
  }
  return unsupported(source);
}

}  // namespace qv
