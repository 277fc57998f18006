#pragma once
// Poly: a polynomial in one named generator with exact rational
// coefficients, constant term first; its arithmetic and algorithms, and the
// symbolic side of the runtime's operators.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/symbolic/core/expr.h"

namespace qv {

struct Poly {
  // Entry k multiplies gen**k; never ends in a zero (the zero polynomial has
  // no coefficients).
  std::vector<Rational> coeffs;
  Rc<std::string> gen;
  // Present only in the symbolic form (coefficients not all rational); then
  // coeffs is empty.
  Rc<std::vector<SymExpr>> sym_coeffs;

  bool is_symbolic_form() const { return static_cast<bool>(sym_coeffs); }
};

// ---- Records -----------------------------------------------------------------
Poly poly_new(Rc<std::string> gen, std::vector<Rational> coeffs);
PyValue make_poly_value(Poly record);
inline const Poly& value_poly(const PyValue& v) { return v.payload<Poly>(); }
Poly poly_add(const Poly& a, const Poly& b);
Poly poly_neg(const Poly& a);
Poly poly_mul(const Poly& a, const Poly& b);
Poly poly_pow(const Poly& base, uint32_t n);
std::vector<Rational> repeat_rational(const Rational& x, size_t n);
void poly_trim(std::vector<Rational>& coeffs);  // drops trailing zeros

// The expression form: the canonical sum of coeffs[k] * gen**k.
SymExpr poly_to_expr(const Poly& p);
// The expression a Poly shows: the expression form, or for the symbolic
// form the sum of its symbolic coefficients times gen**k.
SymExpr poly_display_expr(const Poly& p);
// Horner's rule at x, coefficients constant term first.
Rational poly_eval_exact(const std::vector<Rational>& coeffs, const Rational& x);

// ---- Expressions as polynomials -----------------------------------------------
bool expr_mentions(const SymExpr& e, std::string_view var);
// Coefficients of e in var, constant term first (not trimmed), or none.
std::optional<std::vector<SymExpr>> expr_as_poly(const SymExpr& e, std::string_view var);
std::vector<SymExpr> coeff_lists_mul(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b);

enum class PolyFromExprFailure : uint8_t { NotPolynomial, NonRationalCoefficient };
struct PolyFromExpr {
  std::optional<Poly> poly;
  PolyFromExprFailure failure = PolyFromExprFailure::NotPolynomial;
};
PolyFromExpr poly_from_expr(const SymExpr& e, const Rc<std::string>& gen);
std::optional<Poly> poly_from_value(const Rc<std::string>& gen, const PyValue& v);
// A Poly's expression form, a number's or an Expr's exact expression, or
// Type "cannot use {} as an expression".
PyResult<SymExpr> expect_expr(const PyValue& v);

// ---- Operators ---------------------------------------------------------------
// The symbolic side of "+", "-", "*", "/" and "**": none (not applicable)
// unless an operand is an Expr or a Poly.
std::optional<PyResult<PyValue>> sym_binary_op(const PyValue& left, const PyValue& right, std::string_view op);
// Unary minus of an Expr or a Poly; none for any other kind.
std::optional<PyResult<PyValue>> sym_negate(const PyValue& v);
// Unsupported: the operators work on the rational form only.
PyError poly_symbolic_form_error();
// Highest exponent accepted for Poly powers and in expr_as_poly.
inline constexpr int64_t kMaxPolyPower = 512;

// ---- Bounded forms ---------------------------------------------------------------
// Fixed caps on one call, whatever the work budget allows, so that no call
// runs for more than a few seconds: the terms of an expansion or the
// coefficients of a product; the products of symbolic terms (an expansion,
// or coefficient lists with symbolic entries); the multiply-adds of rational
// coefficients; and the machine-word products of the coefficient arithmetic
// (counted as schoolbook multiplication would).
inline constexpr uint64_t kMaxSymTerms = 100000;
inline constexpr uint64_t kMaxSymProducts = 250000;
inline constexpr uint64_t kMaxPolyOps = 4000000;
inline constexpr uint64_t kMaxSymWordProducts = 10000000000;  // about a second of arithmetic

// The same results as the forms above, with one work step per coefficient
// multiply-add (per term product for symbolic coefficients, plus the terms
// of the sum it joins): "work limit" once the budget is spent, Unsupported
// "the polynomial is too large" past a fixed cap. The runtime calls these;
// the forms that cannot fail throw ProgramFault when a bound stops them.
PyResult<Poly> poly_mul_checked(const Poly& a, const Poly& b);
PyResult<Poly> poly_pow_checked(const Poly& base, uint32_t n);
PyResult<std::optional<std::vector<SymExpr>>> expr_as_poly_checked(const SymExpr& e, std::string_view var);
PyResult<PolyFromExpr> poly_from_expr_checked(const SymExpr& e, const Rc<std::string>& gen);
PyResult<std::optional<Poly>> poly_from_value_checked(const Rc<std::string>& gen, const PyValue& v);

// ---- Algorithms (rational form) ------------------------------------------------
std::vector<Rational> poly_all_coeffs(const Poly& p);
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);
Poly poly_integrate(const Poly& p);
// (quotient, remainder); the divisor must not be zero.
std::pair<Poly, Poly> poly_divmod(const Poly& a, const std::vector<Rational>& d);
Poly poly_gcd(const Poly& a, const Poly& b);
Poly poly_sqf_part(const Poly& f);
struct SqfList {
  Rational content;
  std::vector<std::pair<Poly, uint32_t>> factors;
};
SqfList poly_sqf_list(const Poly& f);
std::vector<Rational> clone_coeffs(const std::vector<Rational>& c);

// Bounded forms of the algorithms (see above).
PyResult<std::pair<Poly, Poly>> poly_divmod_checked(const Poly& a, const std::vector<Rational>& d);
PyResult<Poly> poly_gcd_checked(const Poly& a, const Poly& b);
PyResult<Poly> poly_sqf_part_checked(const Poly& f);
PyResult<SqfList> poly_sqf_list_checked(const Poly& f);

}  // namespace qv
