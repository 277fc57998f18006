// The symbolic side of the binary operators and of unary minus: Expr and
// Poly operands.
#include "qv_engine/modules/sympy/poly.h"
#include "runtime/arith_detail.h"

namespace qv {

namespace {

// Binary operators and negation return an empty optional when the operation is not theirs, so the
// caller can go on to other rules; a filled one holds the final value or error. Poly operands are
// first kept as polynomials where the operator and the other operand allow it. Otherwise both
// sides become expressions and combine builds the result, as it does for plain Expr operands.
bool is_sym(const PyValue& v) { return v.is(PyKind::Expr) || v.is(PyKind::Poly); }

bool symbolic_form_poly(const PyValue& v) { return v.is(PyKind::Poly) && value_poly(v).is_symbolic_form(); }

// Whatever is not one of the four tested operators is taken as a power, so op must have passed
// known_op.
SymExpr combine(SymExpr a, SymExpr b, std::string_view op) {
  if (op == "+") return expr_add2(std::move(a), std::move(b));
  if (op == "-") return expr_sub(std::move(a), std::move(b));
  if (op == "*") return expr_mul2(std::move(a), std::move(b));
  if (op == "/") {
    // A zero divisor yields the symbolic complex infinity instead of an exception, and expr_div is
    // not reached with it.
    if (expr_is_zero(b)) return expr_zoo();
    return expr_div(std::move(a), std::move(b));
  }
  return expr_pow(std::move(a), std::move(b));
}

bool known_op(std::string_view op) { return op == "+" || op == "-" || op == "*" || op == "/" || op == "**"; }

}  // namespace

PyError poly_symbolic_form_error() {
  return PyError::unsupported("arithmetic on a Poly with non-rational coefficients");
}

std::optional<PyResult<PyValue>> sym_binary_op(const PyValue& left, const PyValue& right, std::string_view op) {
  if (!is_sym(left) && !is_sym(right)) return std::nullopt;
  // Other operators are left to the caller, even with a symbolic operand.
  if (!known_op(op)) return std::nullopt;
  // The operators below read only the rational coefficients; a symbolic-form
  // Poly would silently count as zero.
  if (symbolic_form_poly(left) || symbolic_form_poly(right)) return PyResult<PyValue>(poly_symbolic_form_error());

  if (left.is(PyKind::Poly) || right.is(PyKind::Poly)) {
    // When both operands are Polys, the left one supplies the generator.
    const Rc<std::string>& g = left.is(PyKind::Poly) ? value_poly(left).gen : value_poly(right).gen;
    if (op == "+" || op == "-" || op == "*") {
      // Converting an expression operand and multiplying are bounded: their
      // errors ("work limit", "the polynomial is too large") are the result.
      PyResult<std::optional<Poly>> L = poly_from_value_checked(g, left);
      if (!L.ok()) return PyResult<PyValue>(std::move(L).take_error());
      // An empty optional is no error: the operand is not a polynomial in g with rational
      // coefficients, e.g. sin(x). Control then falls through to the expression arithmetic below.
      if (L.value()) {
        PyResult<std::optional<Poly>> R = poly_from_value_checked(g, right);
        if (!R.ok()) return PyResult<PyValue>(std::move(R).take_error());
        if (R.value()) {
          const Poly& lp = *L.value();
          const Poly& rp = *R.value();
          if (op == "+") return PyResult<PyValue>(make_poly_value(poly_add(lp, rp)));
          if (op == "-") return PyResult<PyValue>(make_poly_value(poly_add(lp, poly_neg(rp))));
          PyResult<Poly> m = poly_mul_checked(lp, rp);
          if (!m.ok()) return PyResult<PyValue>(std::move(m).take_error());
          return PyResult<PyValue>(make_poly_value(std::move(m).value()));
        }
      }
    } else if (op == "**" && left.is(PyKind::Poly)) {
      auto n = value_to_expr(right);
      if (n && n->is_rational()) {
        const Rational& r = n->rational();
        // Exponents such as -1 or 1/2, and those above kMaxPolyPower, leave the Poly form and
        // become an expression power. The test has to precede mpz_get_ui, which ignores the sign
        // and keeps only the low bits of a large number.
        if (rational_is_integer(r) && sgn(r) >= 0 && r <= kMaxPolyPower) {
          auto k = static_cast<uint32_t>(mpz_get_ui(r.get_num_mpz_t()));
          PyResult<Poly> p = poly_pow_checked(value_poly(left), k);
          if (!p.ok()) return PyResult<PyValue>(std::move(p).take_error());
          return PyResult<PyValue>(make_poly_value(std::move(p).value()));
        }
      }
    }
    // Division arrives here directly, as does a power whose base is not a Poly; so do the cases
    // above that could not stay polynomials.
    auto A = expect_expr(left);
    if (!A.ok()) return PyResult<PyValue>(std::move(A).take_error());
    auto B = expect_expr(right);
    if (!B.ok()) return PyResult<PyValue>(std::move(B).take_error());
    return value_from_expr_checked(combine(std::move(A).value(), std::move(B).value(), op));
  }

  auto A = value_to_expr(left);
  auto B = value_to_expr(right);
  // One operand is symbolic, but the other has no expression form, so the usual operand error is
  // the answer.
  if (!A || !B) return PyResult<PyValue>(arith_detail::unsupported_operand(op));
  return value_from_expr_checked(combine(std::move(*A), std::move(*B), op));
}

std::optional<PyResult<PyValue>> sym_negate(const PyValue& v) {
  if (v.is(PyKind::Expr)) return value_from_expr_checked(expr_neg(value_expr(v)));
  if (v.is(PyKind::Poly)) {
    // poly_neg reads only the rational coefficients, so a symbolic form has to be refused before
    // it.
    if (value_poly(v).is_symbolic_form()) return PyResult<PyValue>(poly_symbolic_form_error());
    return PyResult<PyValue>(make_poly_value(poly_neg(value_poly(v))));
  }
  return std::nullopt;
}

}  // namespace qv
