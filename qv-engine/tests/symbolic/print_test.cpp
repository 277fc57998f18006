// Printed text of stored expressions, and the exact trigonometric values as
// printed text.
#include <gtest/gtest.h>

#include <functional>

#include "symbolic/sym_util.h"

namespace qv {
namespace print_test {
namespace {

using namespace symtest;

// One row checks two stages: what the builders store and what the printer makes of it. The two
// orders differ, as in Add[1, x, Pow(x, 2)], which prints as x**2 + x + 1.
struct PrintCase {
  const char* what;
  // A function, not a finished expression, so that each tree is built inside the loop when its row
  // is reached.
  std::function<SymExpr()> build;
  const char* stored;  // the stored structure (dump)
  const char* text;
};

// The inputs are often given out of order on purpose, so that a row also shows the builders
// sorting operands and folding numbers before anything is printed. A change to the stored order
// will usually show in the second column first.
TEST(ExprPrint, StoredExpressionTable) {
  const SymFunc sin = SymFunc::Sin;
  // Some rows mark distinctions that are easy to lose. A lone x**(-2) keeps its exponent, but with
  // a numerator it prints as 2/x**2, while x**(-1) prints as 1/x. 2**(-1/2) is stored as 1/2 *
  // 2**(1/2), yet sqrt(2/3) stays sqrt(2)/sqrt(3). (x**2)**(1/3) stays nested, since x**(2/3) has
  // another value for negative x. A constant goes last in a sum, except before a reciprocal, as in
  // 1 + 1/x.
  const PrintCase cases[] = {
      {"zero", [] { return I(0); }, "0", "0"},
      {"-3/4", [] { return Q(-3, 4); }, "-3/4", "-3/4"},
      {"-12", [] { return I(-12); }, "-12", "-12"},
      {"1+x+x^2", [] { return add({x(), I(1), pw(x(), I(2))}); }, "Add[1, x, Pow(x, 2)]", "x**2 + x + 1"},
      {"x-1", [] { return add({x(), I(-1)}); }, "Add[-1, x]", "x - 1"},
      {"1-x", [] { return add({I(1), expr_neg(x())}); }, "Add[1, Mul[-1, x]]", "-x + 1"},
      {"-1-x", [] { return add({I(-1), expr_neg(x())}); }, "Add[-1, Mul[-1, x]]", "-x - 1"},
      {"1+x+sin", [=] { return add({fn(sin, x()), x(), I(1)}); }, "Add[1, x, sin(x)]", "x + sin(x) + 1"},
      {"1+1/x", [] { return add({I(1), pw(x(), I(-1))}); }, "Add[1, Pow(x, -1)]", "1 + 1/x"},
      {"2+2x", [] { return add({mul({I(2), x()}), I(2)}); }, "Add[2, Mul[2, x]]", "2*x + 2"},
      {"y+2x", [] { return add({mul({I(2), x()}), y()}); }, "Add[y, Mul[2, x]]", "y + 2*x"},
      {"xy+x^2", [] { return add({pw(x(), I(2)), mul({x(), y()})}); }, "Add[Mul[x, y], Pow(x, 2)]", "x*y + x**2"},
      {"2x", [] { return mul({x(), I(2)}); }, "Mul[2, x]", "2*x"},
      {"-x", [] { return expr_neg(x()); }, "Mul[-1, x]", "-x"},
      {"x/2", [] { return mul({x(), Q(1, 2)}); }, "Mul[1/2, x]", "x/2"},
      {"-3x/2y", [] { return mul({Q(-3, 2), pw(y(), I(-1)), x()}); }, "Mul[-3/2, x, Pow(y, -1)]", "-3*x/(2*y)"},
      {"2/x^2", [] { return mul({I(2), pw(x(), I(-2))}); }, "Mul[2, Pow(x, -2)]", "2/x**2"},
      {"1/xy", [] { return mul({pw(y(), I(-1)), pw(x(), I(-1))}); }, "Mul[Pow(x, -1), Pow(y, -1)]", "1/(x*y)"},
      {"-1/x", [] { return mul({I(-1), pw(x(), I(-1))}); }, "Mul[-1, Pow(x, -1)]", "-1/x"},
      {"2y(x+1)", [] { return mul({I(2), y(), add({x(), I(1)})}); }, "Mul[2, y, Add[1, x]]", "2*y*(x + 1)"},
      {"2pi", [] { return mul({I(2), pi()}); }, "Mul[2, pi]", "2*pi"},
      {"pi/4", [] { return expr_div(pi(), I(4)); }, "Mul[1/4, pi]", "pi/4"},
      {"-pi/2", [] { return expr_neg(expr_div(pi(), I(2))); }, "Mul[-1/2, pi]", "-pi/2"},
      {"sqrt2/2", [] { return pw(I(2), Q(-1, 2)); }, "Mul[1/2, Pow(2, 1/2)]", "sqrt(2)/2"},
      {"sqrt(2/3)", [] { return pw(Q(2, 3), Q(1, 2)); }, "Mul[Pow(2, 1/2), Pow(3, -1/2)]", "sqrt(2)/sqrt(3)"},
      {"sqrt(x/y)", [] { return mul({pw(y(), Q(-1, 2)), pw(x(), Q(1, 2))}); }, "Mul[Pow(x, 1/2), Pow(y, -1/2)]",
       "sqrt(x)/sqrt(y)"},
      {"x^-1", [] { return pw(x(), I(-1)); }, "Pow(x, -1)", "1/x"},
      {"x^-2", [] { return pw(x(), I(-2)); }, "Pow(x, -2)", "x**(-2)"},
      {"x^1/2", [] { return pw(x(), Q(1, 2)); }, "Pow(x, 1/2)", "sqrt(x)"},
      {"x^-1/2", [] { return pw(x(), Q(-1, 2)); }, "Pow(x, -1/2)", "1/sqrt(x)"},
      {"x^3/2", [] { return pw(x(), Q(3, 2)); }, "Pow(x, 3/2)", "x**(3/2)"},
      {"(x+1)^2", [] { return pw(add({x(), I(1)}), I(2)); }, "Pow(Add[1, x], 2)", "(x + 1)**2"},
      {"(x+1)^1/2", [] { return pw(add({x(), I(1)}), Q(1, 2)); }, "Pow(Add[1, x], 1/2)", "sqrt(x + 1)"},
      {"(x+1)^-1", [] { return pw(add({x(), I(1)}), I(-1)); }, "Pow(Add[1, x], -1)", "1/(x + 1)"},
      {"2^x", [] { return pw(I(2), x()); }, "Pow(2, x)", "2**x"},
      {"(1/2)^x", [] { return pw(Q(1, 2), x()); }, "Pow(1/2, x)", "(1/2)**x"},
      {"x^y", [] { return pw(x(), y()); }, "Pow(x, y)", "x**y"},
      {"x^pi", [] { return pw(x(), pi()); }, "Pow(x, pi)", "x**pi"},
      {"x^2y", [] { return pw(x(), mul({I(2), y()})); }, "Pow(x, Mul[2, y])", "x**(2*y)"},
      {"sin^2", [=] { return pw(fn(sin, x()), I(2)); }, "Pow(sin(x), 2)", "sin(x)**2"},
      {"(x^2)^1/3", [] { return pw(pw(x(), I(2)), Q(1, 3)); }, "Pow(Pow(x, 2), 1/3)", "(x**2)**(1/3)"},
      {"sqrt sqrt 2", [] { return pw(pw(I(2), Q(1, 2)), Q(1, 2)); }, "Pow(Pow(2, 1/2), 1/2)", "sqrt(sqrt(2))"},
      {"sin(x+1)", [=] { return fn(sin, add({x(), I(1)})); }, "sin(Add[1, x])", "sin(x + 1)"},
      {"exp(2)", [] { return fn(SymFunc::Exp, I(2)); }, "exp(2)", "exp(2)"},
      {"Abs", [] { return fn(SymFunc::Abs, x()); }, "Abs(x)", "Abs(x)"},
      {"zoo", [] { return expr_zoo(); }, "zoo", "zoo"},
      {"nan", [] { return expr_nan(); }, "nan", "nan"},
      {"E", [] { return expr_e(); }, "E", "E"},
      {"pi", [] { return pi(); }, "pi", "pi"},
  };
  for (const auto& c : cases) {
    SymExpr e = c.build();
    // The structure is compared before the text, so a failure in both points to the builders, and
    // a failure in the text alone points to the printer.
    EXPECT_EQ(dump(e), c.stored) << c.what;
    EXPECT_EQ(expr_print(e), c.text) << c.what;
  }
}

// The rows cover one full turn, 0 up to but not including 2*pi, at the multiples of pi/6 and pi/4,
// which makes 16 angles. For each one, six functions must fold to an exact value when the node is
// built, with no function call left in the printed text.
TEST(ExprPrint, ExactTrigValuesAtPiMultiples) {
  struct Row {
    // The angle is n/d times pi, so {5, 6} stands for 5*pi/6.
    long n, d;
    // Column k belongs to kinds[k] below, so the two orders have to change together.
    const char* v[6];  // sin cos tan sec csc cot
  };
  // Poles are written as zoo: tan and sec at pi/2 and 3*pi/2, where cos is 0, and csc and cot at 0
  // and pi, where sin is 0. Roots are expected in the numerator, so sec(pi/6) = 2/sqrt(3) appears
  // as 2*sqrt(3)/3.
  const Row rows[] = {
      {0, 1, {"0", "1", "0", "1", "zoo", "zoo"}},
      {1, 6, {"1/2", "sqrt(3)/2", "sqrt(3)/3", "2*sqrt(3)/3", "2", "sqrt(3)"}},
      {1, 4, {"sqrt(2)/2", "sqrt(2)/2", "1", "sqrt(2)", "sqrt(2)", "1"}},
      {1, 3, {"sqrt(3)/2", "1/2", "sqrt(3)", "2", "2*sqrt(3)/3", "sqrt(3)/3"}},
      {1, 2, {"1", "0", "zoo", "zoo", "1", "0"}},
      {2, 3, {"sqrt(3)/2", "-1/2", "-sqrt(3)", "-2", "2*sqrt(3)/3", "-sqrt(3)/3"}},
      {3, 4, {"sqrt(2)/2", "-sqrt(2)/2", "-1", "-sqrt(2)", "sqrt(2)", "-1"}},
      {5, 6, {"1/2", "-sqrt(3)/2", "-sqrt(3)/3", "-2*sqrt(3)/3", "2", "-sqrt(3)"}},
      {1, 1, {"0", "-1", "0", "-1", "zoo", "zoo"}},
      {7, 6, {"-1/2", "-sqrt(3)/2", "sqrt(3)/3", "-2*sqrt(3)/3", "-2", "sqrt(3)"}},
      {5, 4, {"-sqrt(2)/2", "-sqrt(2)/2", "1", "-sqrt(2)", "-sqrt(2)", "1"}},
      {4, 3, {"-sqrt(3)/2", "-1/2", "sqrt(3)", "-2", "-2*sqrt(3)/3", "sqrt(3)/3"}},
      {3, 2, {"-1", "0", "zoo", "zoo", "-1", "0"}},
      {5, 3, {"-sqrt(3)/2", "1/2", "-sqrt(3)", "2", "-2*sqrt(3)/3", "-sqrt(3)/3"}},
      {7, 4, {"-sqrt(2)/2", "sqrt(2)/2", "-1", "sqrt(2)", "-sqrt(2)", "-1"}},
      {11, 6, {"-1/2", "sqrt(3)/2", "-sqrt(3)/3", "2*sqrt(3)/3", "-2", "-sqrt(3)"}},
  };
  // Follows the column order of Row::v.
  const SymFunc kinds[6] = {SymFunc::Sin, SymFunc::Cos, SymFunc::Tan, SymFunc::Sec, SymFunc::Csc, SymFunc::Cot};
  for (const Row& r : rows) {
    for (int k = 0; k < 6; ++k) {
      // The factor is an exact rational, not a float, so the multiple of pi can be matched
      // exactly.
      SymExpr arg = mul({Q(r.n, r.d), pi()});
      EXPECT_EQ(expr_print(fn(kinds[k], arg)), r.v[k]) << sym_func_name(kinds[k]) << "(" << r.n << "/" << r.d << "*pi)";
      // The same angle one or two turns away gives the same value.
      SymExpr turned = mul({add({Q(r.n, r.d), I(-2)}), pi()});
      // Adding -2 to the factor moves the angle back by one turn: 1/6 becomes -11/6. As each
      // factor in the table is below 2, all the turned angles are negative, so this also covers
      // the reduction of negative multiples.
      EXPECT_EQ(expr_print(fn(kinds[k], turned)), r.v[k]) << sym_func_name(kinds[k]) << " turned";
    }
  }
}

}  // namespace
}  // namespace print_test
}  // namespace qv
