#pragma once
// The sympy-like module: functions called by name, expansion, integration,
// differentiation and substitution, evaluation in doubles and as Taylor
// series, numeric derivatives at a point, compiled numeric functions, and
// the method tables of Expr and Poly values.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qv_engine/modules/sympy/poly.h"

namespace qv {

// ---- Module functions ------------------------------------------------------------

// sympy.<name>(*args): N, S, Abs, sin ... log, sqrt, sign, prod, diff, Poly.
// Any other name is Unsupported "sympy.{}".
PyResult<PyValue> sympy_call(std::string_view name, std::span<const PyValue> args);

// Every term product takes a work step, and one expansion multiplies out at
// most kMaxSymProducts term products into results of at most kMaxSymTerms terms
// (poly.h). Past the budget or a cap the expansion stops and returns an
// expression equal to e, less expanded (the budget's limit_reached tells a
// spent budget apart).
SymExpr expr_expand(const SymExpr& e);
// The same, with the "work limit" error or Unsupported "the expansion is too
// large" instead of a less expanded result.
PyResult<SymExpr> expr_expand_checked(const SymExpr& e);
// The multiplied-out product of two expanded expressions (under the same
// bounds; past them the product stays unexpanded).
SymExpr expand_mul2(const SymExpr& a, const SymExpr& b);
// integrate(expr, *args): variables and (variable, lower, upper) tuples.
PyResult<PyValue> sym_integrate(const SymExpr& e, std::span<const PyValue> args);
// Antiderivative in var of a polynomial plus sin/cos/exp of linear arguments,
// or Unsupported "integrate of a non-polynomial".
PyResult<SymExpr> poly_integrate_expr(const SymExpr& e, std::string_view var);
SymExpr integrate_coeffs(const std::vector<SymExpr>& coeffs, std::string_view var);

// A Str, or an Expr that is a single symbol; else Type "a variable is expected".
PyResult<Rc<std::string>> value_as_variable(const PyValue& v);
using SubsPairs = std::vector<std::pair<Rc<std::string>, SymExpr>>;
PyResult<SubsPairs> read_subs_pairs(std::span<const DictPair> pairs);
std::vector<PyValue> exprs_to_values(const std::vector<SymExpr>& exprs);
std::vector<PyValue> sqf_factors_to_values(const std::vector<std::pair<Poly, uint32_t>>& factors);
PyError type_error(std::string_view message);
PyError eval_needs_point_error();

// The methods of Expr and Poly receivers (the receiver's kind is checked by
// the caller).
PyResult<PyValue> expr_call_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args);
PyResult<PyValue> poly_call_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args);

// ---- Differentiation and substitution -----------------------------------------------

SymExpr expr_diff(const SymExpr& e, std::string_view var);
// All pairs at once; the first pair of a name wins.
SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs);
// One work step per node of e (shared subtrees counted each time they are
// reached, as the recursive rewrites reach them); "work limit" once spent.
PyStatus charge_expr_nodes(const SymExpr& e);
// Takes `steps` work steps at once (saturating); "work limit" once spent.
PyStatus charge_work(uint64_t steps);

// ---- Evaluation in doubles ---------------------------------------------------------

enum class EvalFailure : uint8_t { ZeroDivision = 0, Overflow = 1, Undefined = 2, NotReal = 3 };
// "ZeroDivisionError", "OverflowError", "ValueError".
const char* eval_failure_class_name(EvalFailure f);
// The errors the numeric callers make of a failure: ZeroDivision (no message)
// when zero_division_error is set, else the Value errors "the expression is
// not real there" and "the expression is not defined there ({class})".
PyError eval_failure_error(EvalFailure f, bool zero_division_error);

using EvalResult = std::variant<double, EvalFailure>;
EvalResult expr_evalf(const SymExpr& e, const SymbolLookup& lookup);

// ---- Taylor series ---------------------------------------------------------------

// For a symbol: (value, slope) of the line p + t*d, or none.
class LineLookup {
 public:
  using Fn = std::optional<std::pair<double, double>> (*)(const void* ctx, std::string_view name);
  LineLookup(Fn fn, const void* ctx) noexcept : fn_(fn), ctx_(ctx) {}
  template <class F>
  static LineLookup of(const F& f) {
    return LineLookup([](const void* c, std::string_view n) -> std::optional<std::pair<double, double>> {
      return (*static_cast<const F*>(c))(n);
    }, &f);
  }
  std::optional<std::pair<double, double>> operator()(std::string_view name) const { return fn_(ctx_, name); }

 private:
  Fn fn_;
  const void* ctx_;
};

using Series = std::vector<double>;
// The coefficients c0 .. cn of f(p + t*d), the first failure, or the budget's
// "work limit" (integer powers take one work step per series product).
using TaylorResult = std::variant<Series, EvalFailure, PyError>;
// Highest order served; a higher one is refused as the work limit.
inline constexpr uint64_t kMaxTaylorOrder = 65535;
TaylorResult expr_taylor(const SymExpr& e, const LineLookup& lookup, uint64_t n);

// ---- Numeric derivatives at a point --------------------------------------------------

using NameList = std::vector<Rc<std::string>>;
PyResult<double> directional_derivative(const SymExpr& e, const NameList& names,
                                        std::span<const double> point,
                                        std::span<const double> direction, uint64_t q);
PyResult<double> numeric_diff_at(const SymExpr& e, const NameList& names,
                                 std::span<const double> point, std::span<const uint64_t> orders);

// ---- Compiled numeric functions -----------------------------------------------------

struct CompiledFunction {
  NameList names;
  SymExpr expr;
  uint64_t precision = 53;
  bool bigfloat = true;
};
// Most live entries the per-thread registry holds.
inline constexpr size_t kCompiledRegistryCap = 4096;

PyResult<PyValue> compile_expr_function(const SymExpr& e, const NameList& names);
// "ComplexInfinity" or "NaN" for the first undefined part met, depth first.
std::optional<const char*> expr_undefined_part(const SymExpr& e);
// The call of a compiled function's value.
PyResult<PyValue> compiled_function_call(const CompiledFunction& f, std::span<const PyValue> args);
// The registry's entry for a Function value: copies of its expression and
// names, or none when it is not a registered live compiled function.
std::optional<std::pair<SymExpr, NameList>> compiled_function_lookup(const PyValue& f);
// Entries in this thread's registry, live or not yet compacted.
size_t compiled_registry_size();

}  // namespace qv
