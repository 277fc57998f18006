// The sympy-like module functions, expansion, integration and the Expr and
// Poly method tables.
#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace sympy_module_test {
namespace {

using namespace symtest;

PyValue E(SymExpr e) { return value_from_expr(std::move(e)); }
// A Python string, not a symbol. Where a variable is expected, "x" names it just as E(x()) does,
// but elsewhere the two differ: has() finds the symbol x and answers False for the string.
PyValue Str(const char* s) { return value_from_str(s); }

// "Expr(text)", "Float(text)", "Complex(...)", "Poly(text)" or the error's
// diagnostic.
std::string show(const PyResult<PyValue>& r) {
  if (!r.ok()) return r.error().diagnostic();
  const PyValue& v = r.value();
  switch (v.kind()) {
    case PyKind::Expr:
      return "Expr(" + expr_print(value_expr(v)) + ")";
    case PyKind::Poly:
      return "Poly(" + repr_value(v) + ")";
    // The type name is part of the text so that values of equal size stay apart: the integer 2
    // shows as "int(2)" and the float as "float(2.0)".
    default:
      return std::string(type_name(v.kind())) + "(" + repr_value(v) + ")";
  }
}

// Takes a vector by value so that calls can list their arguments in braces.
PyResult<PyValue> call(const char* name, std::vector<PyValue> args) { return sympy_call(name, args); }

struct CallCase {
  const char* name;
  std::vector<PyValue> args;
  std::string expected;
};

TEST(SympyCall, Table) {
  const SymExpr x3 = pw(x(), I(3));
  // N gives nan while a symbol is left without a value, and inf where the result overflows a
  // double. Strings are read as expressions by S but refused by N. The count given to diff is cut
  // to an integer, so 2.7 differentiates twice, and zero or a negative count returns the input.
  // Variables may follow one another: x**3*y by x twice is 6*x*y, then by y is 6*x. The sign of pi
  // - 4 is -1 because its value is about -0.86.
  const std::vector<CallCase> cases = {
      {"N", {E(x())}, "float(nan)"},
      {"N", {E(pw(I(-2), Q(1, 2)))}, "complex((nan+nanj))"},
      {"N", {PyValue::from_int(2)}, "float(2.0)"},
      {"N", {E(pi())}, "float(3.141592653589793)"},
      {"N", {E(fn(SymFunc::Exp, I(1000)))}, "float(inf)"},
      {"N", {Str("x")}, "Type(\"cannot use str as an expression\")"},
      {"S", {Str("x^2")}, "Expr(x**2)"},
      {"S", {Str("q")}, "Value(\"unknown name 'q' (this capability uses x, y, z, t)\")"},
      {"S", {PyValue::from_float(0.5)}, "Expr(1/2)"},
      {"abs", {E(x())}, "Unsupported(\"sympy.abs\")"},
      {"Abs", {E(I(-3))}, "Expr(3)"},
      {"sin", {E(I(0))}, "Expr(0)"},
      {"log", {E(x()), PyValue::from_int(2)}, "Expr(log(x))"},
      {"sqrt", {E(I(4))}, "Expr(2)"},
      {"sin", {}, "Type(\"sympy.sin() missing an argument\")"},
      {"nothing", {}, "Unsupported(\"sympy.nothing\")"},
      {"sign", {PyValue::from_int(-3)}, "Expr(-1)"},
      {"sign", {E(add({pi(), I(-4)}))}, "Expr(-1)"},
      {"sign", {E(x())}, "Unsupported(\"sign\")"},
      {"sign", {Str("x")}, "Type(\"sign() of this value\")"},
      {"prod", {list_from_vec({})}, "Expr(1)"},
      {"prod", {list_from_vec({PyValue::from_int(2), PyValue::from_int(3)})}, "Expr(6)"},
      {"prod", {PyValue::from_int(3)}, "Type(\"object is not iterable\")"},
      {"diff", {E(x3), Str("x"), PyValue::from_int(0)}, "Expr(x**3)"},
      {"diff", {E(x3), Str("x"), PyValue::from_float(2.7)}, "Expr(6*x)"},
      {"diff", {E(x3), Str("x"), PyValue::from_int(-5)}, "Expr(x**3)"},
      {"diff", {E(x3)}, "Type(\"diff() needs a variable\")"},
      {"diff", {E(mul({x3, y()})), Str("x"), PyValue::from_int(2), E(y())}, "Expr(6*x)"},
      {"diff", {E(x3), PyValue::from_bool(true)}, "Type(\"a variable is expected\")"},
      {"diff", {E(x3), E(I(2))}, "Type(\"a variable is expected\")"},
      {"Poly", {E(x())}, "Unsupported(\"Poly without a generator\")"},
      {"Poly", {E(fn(SymFunc::Sin, x())), Str("x")}, "Other(\"PolynomialError\")"},
  };
  for (const CallCase& c : cases) EXPECT_EQ(show(sympy_call(c.name, c.args)), c.expected) << c.name;
}

TEST(SympyCall, PolyForms) {
  PyResult<PyValue> p = call("Poly", {E(add({pw(x(), I(2)), I(1)})), Str("x")});
  ASSERT_TRUE(p.ok());
  const Poly& rec = value_poly(p.value());
  EXPECT_FALSE(rec.is_symbolic_form());
  // The size is asserted first because the next lines index into the list. The absent x term keeps
  // its place as a zero; since 1, 0, 1 reads the same from both ends, these checks do not fix the
  // order of the coefficients.
  ASSERT_EQ(rec.coeffs.size(), 3u);
  EXPECT_EQ(rec.coeffs[0], 1);
  EXPECT_EQ(rec.coeffs[1], 0);
  EXPECT_EQ(rec.coeffs[2], 1);
  // The coefficient of x is the symbol a, which is no rational number, so the polynomial takes the
  // symbolic form. Degree and as_expr still work on that form, while monic is refused.
  PyResult<PyValue> s = call("Poly", {E(add({mul({S("a"), x()}), I(1)})), Str("x")});
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(value_poly(s.value()).is_symbolic_form());
  EXPECT_EQ(show(py_call_method(s.value(), "degree", {})), "int(1)");
  EXPECT_EQ(show(py_call_method(s.value(), "as_expr", {})), "Expr(a*x + 1)");
  EXPECT_EQ(show(py_call_method(s.value(), "monic", {})),
            "Unsupported(\"method .monic of a polynomial with irrational coefficients\")");
  // S of a Poly is that Poly.
  PyResult<PyValue> same = call("S", {p.value()});
  ASSERT_TRUE(same.ok());
  // Compares the boxes themselves: S must hand back the same object, not an equal copy.
  EXPECT_EQ(same.value().box(), p.value().box());
}

struct TextCase {
  SymExpr in;
  std::string expected;
};

TEST(Expand, Cases) {
  const SymExpr x1 = add({x(), I(1)});
  // The power 65 and the fractional power stay whole, while a square inside a function's argument
  // is expanded. In (x + y)*(x - y) the cross terms -x*y and x*y cancel, leaving two terms.
  const std::vector<TextCase> cases = {
      {pw(x1, I(2)), "x**2 + 2*x + 1"},
      {pw(x1, I(65)), "(x + 1)**65"},
      {pw(x1, Q(1, 2)), "sqrt(x + 1)"},
      {fn(SymFunc::Sin, pw(x1, I(2))), "sin(x**2 + 2*x + 1)"},
      {mul({add({x(), y()}), add({x(), mul({I(-1), y()})})}), "-y**2 + x**2"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(expr_print(expr_expand(c.in)), c.expected) << c.expected;
}

struct IntegrateCase {
  SymExpr in;
  // The arguments are applied from left to right. A name asks for an antiderivative, and a tuple
  // of variable, lower and upper bound asks for a definite integral.
  std::vector<PyValue> args;
  std::string expected;
};

TEST(Integrate, Cases) {
  const SymExpr a = S("a");
  const PyValue vx = Str("x");
  // A linear argument divides the result by its slope: sin(2*x + 1) gives -cos(2*x + 1)/2, with
  // the symbol a carried along as a constant. The bounds 0 and 1 turn x into x**2/2 at 1 less its
  // value at 0, 1/2. For x*y the first pass gives x**2*y/2 and the second x**2*y**2/4. Bounds in a
  // list are refused; they must come as a tuple.
  const std::vector<IntegrateCase> cases = {
      {pw(x(), I(2)), {vx}, "Expr(x**3/3)"},
      {I(3), {vx}, "Expr(3*x)"},
      {fn(SymFunc::Exp, mul({I(2), x()})), {vx}, "Expr(exp(2*x)/2)"},
      {mul({a, fn(SymFunc::Sin, add({mul({I(2), x()}), I(1)}))}), {vx}, "Expr(-a*cos(2*x + 1)/2)"},
      {add({fn(SymFunc::Cos, x()), x()}), {vx}, "Expr(x**2/2 + sin(x))"},
      {mul({x(), fn(SymFunc::Exp, x())}), {vx}, "Unsupported(\"integrate of a non-polynomial\")"},
      {fn(SymFunc::Exp, pw(x(), I(2))), {vx}, "Unsupported(\"integrate of a non-polynomial\")"},
      {pw(x(), I(-1)), {vx}, "Unsupported(\"integrate of a non-polynomial\")"},
      {x(), {tuple_from_vec({vx, PyValue::from_int(0), PyValue::from_int(1)})}, "Expr(1/2)"},
      {mul({x(), y()}), {vx, Str("y")}, "Expr(x**2*y**2/4)"},
      {x(), {}, "Unsupported(\"integrate without a variable\")"},
      {x(), {list_from_vec({vx, PyValue::from_int(0), PyValue::from_int(1)})}, "Type(\"a variable is expected\")"},
  };
  for (const IntegrateCase& c : cases) EXPECT_EQ(show(sym_integrate(c.in, c.args)), c.expected) << c.expected;
}

TEST(ExprMethods, Table) {
  const PyValue e = E(add({mul({x(), y()}), fn(SymFunc::Sin, x())}));
  struct M {
    const char* name;
    std::vector<PyValue> args;
    std::string expected;
  };
  // The expression is x*y + sin(x). Setting x to 0 clears both terms. With x to y and y to 2, the
  // product becomes y*2 and the sine sin(y): the y that replaced x is not replaced again. A
  // dictionary key must name a variable, so the integer 1 is refused.
  const std::vector<M> cases = {
      {"has", {E(x())}, "bool(True)"},
      {"has", {E(S("z"))}, "bool(False)"},
      {"has", {Str("x")}, "bool(False)"},
      {"has", {}, "bool(False)"},
      {"subs", {}, "Type(\".subs() missing an argument\")"},
      {"subs", {PyValue::from_int(1)}, "Type(\"subs() arguments\")"},
      {"subs", {Str("x"), PyValue::from_int(0)}, "Expr(0)"},
      {"subs", {dict_from_pairs({{Str("x"), E(y())}, {Str("y"), PyValue::from_int(2)}})}, "Expr(2*y + sin(y))"},
      {"subs", {dict_from_pairs({{PyValue::from_int(1), E(y())}})}, "Type(\"a variable is expected\")"},
      {"diff", {Str("x")}, "Expr(y + cos(x))"},
      {"evalf", {PyValue::from_int(30)}, "float(nan)"},
      {"expand", {}, "Expr(x*y + sin(x))"},
      {"integrate", {Str("y")}, "Expr(x*y**2/2 + y*sin(x))"},
      {"nope", {}, "Unsupported(\"expression method .nope\")"},
  };
  for (const M& c : cases) EXPECT_EQ(show(py_call_method(e, c.name, c.args)), c.expected) << c.name;
  // Simultaneous substitution: x + y with (x, y), (y, 2) is y + 2; the first
  // pair of a name wins.
  const PyValue s = E(add({x(), y()}));
  // Replacing one after the other would turn x + y into y + y and then into 4.
  const std::vector<PyValue> chain = {dict_from_pairs({{Str("x"), E(y())}, {Str("y"), PyValue::from_int(2)}})};
  EXPECT_EQ(show(py_call_method(s, "subs", chain)), "Expr(y + 2)");
  // The string "x" and the symbol x are different keys of the dictionary but name the same
  // variable, so both pairs reach subs and the earlier value, 1, is used.
  const std::vector<PyValue> twice = {dict_from_pairs({{Str("x"), PyValue::from_int(1)}, {E(x()), PyValue::from_int(2)}})};
  EXPECT_EQ(show(py_call_method(E(x()), "subs", twice)), "Expr(1)");
}

TEST(PolyMethods, Table) {
  PyResult<PyValue> p = call("Poly", {E(add({pw(x(), I(2)), mul({I(2), x()}), I(1)})), Str("x")});
  ASSERT_TRUE(p.ok());
  // The zero polynomial gets its own receiver because it has no leading term, and degree and
  // all_coeffs answer for it specially.
  PyResult<PyValue> zero = call("Poly", {E(I(0)), Str("x")});
  ASSERT_TRUE(zero.ok());
  struct M {
    // Points at a value held by p or zero, which are declared before the table and so outlive it.
    const PyValue* recv;
    const char* name;
    std::vector<PyValue> args;
    std::string expected;
  };
  // The degree of zero is minus infinity, which makes that result a float where other degrees are
  // integers, and its coefficient list is [0], not empty. Evaluating at 2 gives 4 + 4 + 1 = 9; the
  // kind of the point decides the kind of the answer, an exact expression for an integer and a
  // float for a float. A string is not read as a number.
  const std::vector<M> cases = {
      {&p.value(), "degree", {}, "int(2)"},
      {&zero.value(), "degree", {}, "float(-inf)"},
      {&zero.value(), "all_coeffs", {}, "list([0])"},
      {&p.value(), "all_coeffs", {}, "list([1, 2, 1])"},
      {&p.value(), "as_expr", {}, "Expr(x**2 + 2*x + 1)"},
      {&p.value(), "eval", {PyValue::from_int(2)}, "Expr(9)"},
      {&p.value(), "eval", {PyValue::from_float(2.0)}, "float(9.0)"},
      {&p.value(), "eval", {}, "Type(\"eval() needs a point\")"},
      {&p.value(), "eval", {Str("a")}, "Type(\"a number is required\")"},
      {&p.value(), "frob", {}, "Unsupported(\"polynomial method .frob\")"},
  };
  for (const M& c : cases) EXPECT_EQ(show(py_call_method(*c.recv, c.name, c.args)), c.expected) << c.name;
  PyResult<PyValue> sqf = py_call_method(p.value(), "sqf_list", {});
  ASSERT_TRUE(sqf.ok());
  // x**2 + 2*x + 1 is (x + 1)**2, so the list holds the constant factor 1 and a single pair, x + 1
  // with multiplicity 2.
  EXPECT_EQ(repr_value(sqf.value()), "(1, [(Poly(x + 1, x, domain='QQ'), 2)])");
}

}  // namespace
}  // namespace sympy_module_test
}  // namespace qv
