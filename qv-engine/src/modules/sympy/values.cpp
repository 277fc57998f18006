// Expressions and polynomials as runtime values, and the exact expression
// of a number.
#include "qv_engine/modules/sympy/poly.h"

namespace qv {

// Converts between runtime values and symbolic expressions or polynomials. Numbers become exact
// rationals, floats included, so 0.5 turns into 1/2; a value with no expression form gives an
// empty result, which expect_expr turns into a type error. In the other direction, expressions and
// polynomials are moved into boxes, with a depth check first in the checked form.
std::optional<SymExpr> value_to_expr(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    case PyKind::Fraction: {
      auto r = value_to_ratio(v);
      if (!r) return std::nullopt;
      return expr_rational(std::move(*r));
    }
    case PyKind::Float: {
      auto r = float_integer_ratio(v.as_float());
      if (!r.ok()) return std::nullopt;
      return expr_rational(std::move(r).value());
    }
    case PyKind::Expr:
      return expr_clone(value_expr(v));
    default:
      return std::nullopt;
  }
}

PyValue value_from_expr(SymExpr e) { return PyValue::from_box(PyKind::Expr, new Box<SymExpr>(std::move(e))); }

PyResult<PyValue> value_from_expr_checked(SymExpr e) {
  QV_CHECK(expr_check_depth(e));
  return value_from_expr(std::move(e));
}

PyValue make_poly_value(Poly record) { return PyValue::from_box(PyKind::Poly, new Box<Poly>(std::move(record))); }

PyResult<SymExpr> expect_expr(const PyValue& v) {
  // Handled first because value_to_expr gives nothing for a Poly, which would otherwise end in the
  // type error below.
  if (v.is(PyKind::Poly)) return poly_to_expr(value_poly(v));
  if (auto e = value_to_expr(v)) return std::move(*e);
  std::string m = "cannot use ";
  m += type_name(v.kind());
  m += " as an expression";
  return PyError::type(std::move(m));
}

}  // namespace qv
