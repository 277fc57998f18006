// Expr and Poly operands through the runtime's operators, conversions,
// printers, comparisons and the engine boundary.
#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/text.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace operators_test {
namespace {

using namespace symtest;

// The expression is taken by value and moved on, so a builder's result can be passed in directly.
PyValue E(SymExpr e) { return value_from_expr(std::move(e)); }
PyValue X() { return E(x()); }
// Coefficients run from the constant term upwards, so the index is the power: {1, 0, 3} is 3*x**2
// + 1. An empty list is the zero polynomial.
PyValue P(std::vector<Rational> c, const char* gen = "x") {
  return make_poly_value(poly_new(Rc<std::string>::make(gen), std::move(c)));
}
PyValue Int(int64_t i) { return PyValue::from_int(i); }
PyValue Flt(double f) { return PyValue::from_float(f); }

// Folds success and failure into one string, so a table row can expect either. The type name in
// front makes a row fail when the value reads right but has the wrong kind, such as an Expr where
// a Poly is due.
std::string show(const PyResult<PyValue>& r) {
  if (!r.ok()) return "error " + r.error().diagnostic();
  return std::string(type_name(r.value().kind())) + " " + repr_value(r.value());
}

TEST(SymOperators, ThroughTheRuntimeOperators) {
  PyValue p = P({Rational(1), Rational(2)});  // 2x + 1
  PyValue q = P({Rational(0), Rational(1)}, "y");
  struct Case {
    // The label is also looked up in the loop below, where "p+0.1" selects a separate check, so
    // renaming that row means changing both places.
    const char* what;
    PyResult<PyValue> got;
    const char* want;
  };
  // Every operator call runs while this array is initialised, before the first comparison. The
  // rows pin down when a Poly operand keeps the result a Poly: p + q stays one in the left
  // operand's generator, with the other generator moved into the constant term as a plain x or y,
  // while p + sin(x), p*y, p/2 and negative or fractional powers fall back to an Expr. Floats
  // enter exactly, so 0.1 becomes 3602879701896397/2**55.
  const Case cases[] = {
      {"x+1", py_add(X(), Int(1)), "Expr x + 1"},
      {"1-x", py_sub(Int(1), X()), "Expr -x + 1"},
      {"x*x", py_mul(X(), X()), "Expr x**2"},
      {"x/2", py_truediv(X(), Int(2)), "Expr x/2"},
      {"x**0.5", py_pow(X(), Flt(0.5)), "Expr sqrt(x)"},
      {"2**x", py_pow(Int(2), X()), "Expr 2**x"},
      {"x/0", py_truediv(X(), Int(0)), "Expr zoo"},
      {"x/0.0", py_truediv(X(), Flt(0.0)), "Expr zoo"},
      {"0/0", py_truediv(E(I(0)), Int(0)), "Expr zoo"},
      {"x+0.1", py_add(X(), Flt(0.1)), "Expr x + 3602879701896397/36028797018963968"},
      {"x+str", py_add(X(), value_from_str("a")), "error Type(\"unsupported operand for +\")"},
      {"x*nan", py_mul(X(), Flt(NAN)), "error Type(\"unsupported operand for *\")"},
      {"-x", py_unary_neg(X()), "Expr -x"},
      {"p+0.5", py_add(p, Flt(0.5)), "Poly Poly(2*x + 3/2, x, domain='QQ')"},
      {"p+0.1", py_add(p, Flt(0.1)),
       "(checked below)"},
      {"p-p", py_sub(p, p), "Poly Poly(0, x, domain='QQ')"},
      {"p*p", py_mul(p, p), "Poly Poly(4*x**2 + 4*x + 1, x, domain='QQ')"},
      {"p**2.0", py_pow(p, Flt(2.0)), "Poly Poly(4*x**2 + 4*x + 1, x, domain='QQ')"},
      {"p**0", py_pow(p, Int(0)), "Poly Poly(1, x, domain='QQ')"},
      {"p**513", py_pow(P({Rational(0), Rational(1)}), Int(513)), "Expr x**513"},
      {"p**-1", py_pow(p, Int(-1)), "Expr 1/(2*x + 1)"},
      {"p**1/2", py_pow(p, Flt(0.5)), "Expr sqrt(2*x + 1)"},
      {"2**p", py_pow(Int(2), p), "Expr 2**(2*x + 1)"},
      {"p/2", py_truediv(p, Int(2)), "Expr x + 1/2"},
      {"p+q", py_add(p, q), "Poly Poly(3*x + 1, x, domain='QQ')"},
      {"q+p", py_add(q, p), "Poly Poly(3*y + 1, y, domain='QQ')"},
      {"p+sin", py_add(p, E(fn(SymFunc::Sin, x()))), "Expr 2*x + sin(x) + 1"},
      {"p*x", py_mul(p, X()), "Poly Poly(2*x**2 + x, x, domain='QQ')"},
      {"p*y", py_mul(p, E(y())), "Expr y*(2*x + 1)"},
      {"p+str", py_add(p, value_from_str("a")), "error Type(\"cannot use str as an expression\")"},
      {"-p", py_unary_neg(p), "Poly Poly(-2*x - 1, x, domain='QQ')"},
  };
  for (const Case& c : cases) {
    // The comparison goes through std::string because == on two const char* would compare
    // addresses, not text.
    if (std::string(c.what) == "p+0.1") {
      // The exact binary value of 0.1 joins the constant term.
      ASSERT_TRUE(c.got.ok());
      const Poly& r = value_poly(c.got.value());
      // An assertion, not an expectation, because the next line indexes the list. Two entries also
      // show that adding a constant left the degree at 1.
      ASSERT_EQ(r.coeffs.size(), 2u);
      EXPECT_EQ(r.coeffs[0], Rational(1) + Rational(3602879701896397, 36028797018963968UL));
      continue;
    }
    EXPECT_EQ(show(c.got), c.want) << c.what;
  }
}

// A Poly whose coefficients are expressions is refused by each operator tried here with the same
// error, whether it stands left or right and whether the other operand is an integer, an Expr or a
// rational Poly.
TEST(SymOperators, SymbolicFormPolyArithmeticIsAnError) {
  Poly rec;
  rec.gen = Rc<std::string>::make("x");
  // The record is filled by hand, with sym_coeffs set and coeffs left as constructed. The order is
  // again constant term first.
  rec.sym_coeffs = Rc<std::vector<SymExpr>>::make(std::vector<SymExpr>{I(1), S("a")});  // a*x + 1
  PyValue s = make_poly_value(std::move(rec));
  const std::string err = "error Unsupported(\"arithmetic on a Poly with non-rational coefficients\")";
  EXPECT_EQ(show(py_add(s, Int(1))), err);
  EXPECT_EQ(show(py_sub(Int(1), s)), err);
  EXPECT_EQ(show(py_mul(s, P({Rational(2)}))), err);
  EXPECT_EQ(show(py_truediv(s, Int(2))), err);
  EXPECT_EQ(show(py_pow(s, Int(2))), err);
  EXPECT_EQ(show(py_add(X(), s)), err);
  EXPECT_EQ(show(py_unary_neg(s)), err);
  // It still prints and counts as a non-zero polynomial.
  EXPECT_EQ(repr_value(s), "Poly(a*x + 1, x, domain='QQ')");
  EXPECT_TRUE(value_truthy(s));
}

TEST(SymValues, TruthTextConversionsAndEquality) {
  EXPECT_FALSE(value_truthy(E(I(0))));
  EXPECT_TRUE(value_truthy(E(pi())));
  EXPECT_FALSE(value_truthy(P({})));
  EXPECT_TRUE(value_truthy(P({Rational(3)})));
  EXPECT_EQ(str_value(E(add({x(), I(1)}))), "x + 1");
  EXPECT_EQ(repr_value(P({Rational(1), Rational(0), Rational(3)})), "Poly(3*x**2 + 1, x, domain='QQ')");

  // A free symbol has no numeric value, so the conversion reports an error instead of returning a
  // number.
  EXPECT_EQ(value_to_f64(X()).error().message, "Cannot convert expression to float");
  EXPECT_EQ(value_to_f64(E(Q(1, 2))).value(), 0.5);
  // (pi + 1)**1000 is about 10**617, far past the largest double, near 1.8 * 10**308. The overflow
  // comes back as infinity, not as an error.
  EXPECT_TRUE(std::isinf(value_to_f64(E(pw(add({pi(), I(1)}), I(1000)))).value()));
  // A Poly is refused even when it is constant, and with a different message from the one for an
  // Expr.
  EXPECT_EQ(value_to_f64(P({Rational(1)})).error().message, "a number is required");
  EXPECT_EQ(expr_print(*value_to_expr(Flt(0.5))), "1/2");
  // Infinity and complex numbers have no counterpart here, so the optional is empty. It must be
  // tested before it is dereferenced.
  EXPECT_FALSE(value_to_expr(Flt(INFINITY)).has_value());
  EXPECT_FALSE(value_to_expr(PyValue::from_complex(1, 0)).has_value());
  EXPECT_EQ(expr_print(*value_to_expr(PyValue::from_bool(true))), "1");

  EXPECT_TRUE(value_eq(E(I(1)), Int(1)));
  EXPECT_TRUE(value_eq(Flt(0.5), E(Q(1, 2))));
  // Equality is exact, with no tolerance: the double 0.5 is 1/2, but the double 0.1 is slightly
  // more than 1/10.
  EXPECT_FALSE(value_eq(E(Q(1, 10)), Flt(0.1)));
  EXPECT_TRUE(value_eq(X(), X()));
  EXPECT_FALSE(value_eq(X(), value_from_str("x")));
  EXPECT_TRUE(value_eq(P({Rational(1), Rational(2)}), P({Rational(1), Rational(2)})));
  EXPECT_FALSE(value_eq(P({Rational(1), Rational(2)}), P({Rational(1), Rational(2)}, "y")));
  // A constant Poly differs from the equal integer, in both operand orders, although the Expr 1
  // equals the integer 1.
  EXPECT_FALSE(value_eq(P({Rational(1)}), Int(1)));
  EXPECT_FALSE(value_eq(Int(1), P({Rational(1)})));
  // Ordering goes by numeric value, so pi sorts above 3, and an operand with a free symbol makes
  // the comparison fail.
  auto o = value_sort_cmp(E(pi()), Int(3));
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value(), Ordering::Greater);
  EXPECT_EQ(value_sort_cmp(X(), Int(3)).error().message, "Cannot convert expression to float");

  // A finite constant crosses the boundary as a JSON number. Expressions with symbols, and zoo,
  // become strings of their printed text, and a Poly becomes its bare polynomial without the
  // Poly(...) wrapper.
  EXPECT_EQ(json_write(value_to_json(E(expr_sqrt(I(2))))), "1.4142135623730951");
  EXPECT_EQ(json_write(value_to_json(E(add({x(), I(1)})))), "\"x + 1\"");
  EXPECT_EQ(json_write(value_to_json(E(expr_zoo()))), "\"zoo\"");
  EXPECT_EQ(json_write(value_to_json(P({Rational(1), Rational(2)}))), "\"2*x + 1\"");
}

TEST(SymPolyRecords, ExpressionsAsPolynomials) {
  // Joins the coefficients from the constant term upwards, each followed by ";", so (x + 1)**2
  // gives "1;2;1;". An expression that is no polynomial in v gives "none".
  auto coeffs = [](const SymExpr& e, const char* v) {
    auto c = expr_as_poly(e, v);
    if (!c) return std::string("none");
    std::string s;
    for (const SymExpr& t : *c) s += expr_print(t) + ";";
    return s;
  };
  EXPECT_EQ(coeffs(pw(add({x(), I(1)}), I(2)), "x"), "1;2;1;");
  // Only the chosen variable matters: sin(y) is a constant with respect to x, while sin(x) is not
  // a polynomial in it.
  EXPECT_EQ(coeffs(fn(SymFunc::Sin, y()), "x"), "sin(y);");
  EXPECT_EQ(coeffs(fn(SymFunc::Sin, x()), "x"), "none");
  // A power of 513 is refused although it is a polynomial, in line with the p**513 row above,
  // which falls back to an Expr.
  EXPECT_EQ(coeffs(pw(x(), I(513)), "x"), "none");
  EXPECT_EQ(coeffs(pw(x(), I(-1)), "x"), "none");
  EXPECT_EQ(coeffs(pw(I(2), x()), "x"), "none");
  // Zero yields a single coefficient 0, not an empty list.
  EXPECT_EQ(coeffs(I(0), "x"), "0;");
  // Powers that do not occur are filled with 0, so a*x**2 + b has an entry for x**1.
  EXPECT_EQ(coeffs(add({mul({S("a"), pw(x(), I(2))}), S("b")}), "x"), "b;0;a;");

  Rc<std::string> gx = Rc<std::string>::make("x");
  // a*x + 1 is a polynomial in x, but its coefficient a is not rational. That failure is kept
  // apart from NotPolynomial, which sin(x) gives below.
  auto r = poly_from_expr(add({mul({S("a"), x()}), I(1)}), gx);
  EXPECT_FALSE(r.poly.has_value());
  EXPECT_EQ(r.failure, PolyFromExprFailure::NonRationalCoefficient);
  r = poly_from_expr(fn(SymFunc::Sin, x()), gx);
  EXPECT_EQ(r.failure, PolyFromExprFailure::NotPolynomial);
  PyValue py = P({Rational(1), Rational(1)}, "y");
  // A value that is already a Poly keeps its own generator, and the requested x is not imposed on
  // it.
  auto same = poly_from_value(gx, py);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(*same->gen, "y");
  EXPECT_EQ(expect_expr(value_from_str("s")).error().message, "cannot use str as an expression");
}

}  // namespace
}  // namespace operators_test
}  // namespace qv
