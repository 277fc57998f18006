// Order, equality and symbols of expressions; canonical sums, products,
// powers and function applications.
#include <gtest/gtest.h>

#include <functional>

#include "qv_engine/modules/sympy/poly.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace builders_test {
namespace {

using namespace symtest;

// Checks how symbolic expressions are ordered, compared, built into canonical form and turned back
// into text. Most checks are table rows that pair a lambda with the expected dump; the lambda runs
// only when run reaches its row, so the expression is built at that point and not while the table
// is set up. The dump spells out the stored tree, such as Mul[2, x], while expr_print gives
// operator text such as 3*x**2 + 1. Coefficient splitting, polynomials, root extraction and very
// large exponents are checked by direct calls. The tests share no mutable state of their own.
struct BuildCase {
  const char* what;
  std::function<SymExpr()> build;
  const char* stored;
};

// Walks the half-open range from b to e, so tables of different lengths share one loop. EXPECT_EQ
// does not stop at a mismatch: the row's label is printed and the later rows still run.
void run(const BuildCase* b, const BuildCase* e) {
  for (; b != e; ++b) EXPECT_EQ(dump(b->build()), b->stored) << b->what;
}

// The checks up to nan form one rising chain: rationals by value, then pi, E, symbols, sums,
// powers, functions, zoo and nan. Only the sign of expr_cmp is tested, so its magnitude is free to
// change.
TEST(ExprOrder, CompareEqualAndSymbols) {
  EXPECT_LT(expr_cmp(Q(1, 2), I(2)), 0);
  EXPECT_LT(expr_cmp(I(-5), I(0)), 0);
  EXPECT_LT(expr_cmp(I(0), pi()), 0);
  EXPECT_LT(expr_cmp(pi(), expr_e()), 0);
  EXPECT_LT(expr_cmp(expr_e(), x()), 0);
  // Symbols compare as text, with a prefix first, which puts xy between x and y.
  EXPECT_LT(expr_cmp(x(), S("xy")), 0);
  EXPECT_LT(expr_cmp(S("xy"), y()), 0);
  // The kind decides before the content: a sum follows the symbol y even though its own symbol is
  // x.
  EXPECT_LT(expr_cmp(y(), add({x(), I(1)})), 0);
  // When the terms of one sum are a prefix of the other's, the shorter sum comes first.
  EXPECT_LT(expr_cmp(add({I(1), x()}), add({I(1), x(), y()})), 0);
  EXPECT_LT(expr_cmp(pw(x(), I(2)), pw(x(), I(3))), 0);
  // Bases are compared before exponents, so x**3 precedes y**2 in spite of its larger exponent.
  EXPECT_LT(expr_cmp(pw(x(), I(3)), pw(y(), I(2))), 0);
  // The function is compared before its argument, so sin(y) precedes cos(x).
  EXPECT_LT(expr_cmp(fn(SymFunc::Sin, y()), fn(SymFunc::Cos, x())), 0);
  EXPECT_LT(expr_cmp(fn(SymFunc::Exp, x()), fn(SymFunc::Log, x())), 0);
  EXPECT_LT(expr_cmp(fn(SymFunc::Abs, x()), expr_zoo()), 0);
  EXPECT_LT(expr_cmp(expr_zoo(), expr_nan()), 0);
  EXPECT_GT(expr_cmp(I(2), Q(1, 2)), 0);
  EXPECT_EQ(expr_cmp(pw(x(), I(2)), pw(x(), I(2))), 0);

  EXPECT_TRUE(expr_eq(pw(x(), I(2)), pw(x(), I(2))));
  // Names must match exactly; a trailing space makes a different symbol.
  EXPECT_FALSE(expr_eq(x(), S("x ")));
  EXPECT_FALSE(expr_eq(I(1), pi()));

  // Joins the collected names in the order expr_symbols appended them, each followed by a comma,
  // so that both a repeated name and a changed order would show up in the text.
  auto names = [](const SymExpr& e) {
    std::vector<Rc<std::string>> n;
    expr_symbols(e, n);
    std::string s;
    for (const auto& r : n) s += *r + ",";
    return s;
  };
  EXPECT_EQ(names(add({I(2), pi()})), "");
  EXPECT_TRUE(expr_has_no_symbols(add({I(2), pi()})));
  EXPECT_FALSE(expr_has_no_symbols(fn(SymFunc::Sin, x())));
  // x occurs in both factors but is collected once.
  EXPECT_EQ(names(mul({fn(SymFunc::Exp, x()), x()})), "x,");
  // Collection visits the base before the exponent, so the names come in order of first appearance
  // and not alphabetically.
  EXPECT_EQ(names(pw(y(), x())), "y,x,");
  EXPECT_EQ(names(add({mul({x(), fn(SymFunc::Sin, y())}), pw(y(), S("z"))})), "x,y,z,");
}

TEST(ExprBuild, SumsAndProducts) {
  // Like terms add their coefficients and like bases their exponents: 2x - 2x leaves 0, and x**2 *
  // x**(1/2) gives 2 + 1/2 = 5/2. A number is distributed over a sum only when the sum is the sole
  // other factor, so 2(x+1) expands but 2y(x+1) does not. Two Abs(x) factors become x**2, which
  // stays beside a separate x instead of merging into x**3. One zoo absorbs x in a sum, while zoo
  // + zoo and 0 * zoo are nan.
  const BuildCase cases[] = {
      {"add []", [] { return add({}); }, "0"},
      {"add [x]", [] { return add({x()}); }, "x"},
      {"x+x", [] { return add({x(), x()}); }, "Mul[2, x]"},
      {"2x-2x", [] { return add({mul({I(2), x()}), mul({I(-2), x()})}); }, "0"},
      {"1+x-1", [] { return add({I(1), x(), I(-1)}); }, "x"},
      {"(x+1)+(x+1)", [] { return add({add({x(), I(1)}), add({x(), I(1)})}); }, "Add[2, Mul[2, x]]"},
      {"zoo+x", [] { return add({expr_zoo(), x()}); }, "zoo"},
      {"zoo+zoo", [] { return add({expr_zoo(), expr_zoo()}); }, "nan"},
      {"nan+zoo", [] { return add({expr_nan(), expr_zoo()}); }, "nan"},
      {"y+x", [] { return add({y(), x()}); }, "Add[x, y]"},
      {"2y+x", [] { return add({mul({I(2), y()}), x()}); }, "Add[x, Mul[2, y]]"},
      {"mul []", [] { return mul({}); }, "1"},
      {"2*3", [] { return mul({I(2), I(3)}); }, "6"},
      {"x*x", [] { return mul({x(), x()}); }, "Pow(x, 2)"},
      {"x/x", [] { return mul({x(), pw(x(), I(-1))}); }, "1"},
      {"x^2*x^1/2", [] { return mul({pw(x(), I(2)), pw(x(), Q(1, 2))}); }, "Pow(x, 5/2)"},
      {"0*zoo", [] { return mul({I(0), expr_zoo()}); }, "nan"},
      {"0*x", [] { return mul({I(0), x()}); }, "0"},
      {"zoo*x", [] { return mul({expr_zoo(), x()}); }, "zoo"},
      {"2(x+1)", [] { return mul({I(2), add({x(), I(1)})}); }, "Add[2, Mul[2, x]]"},
      {"2y(x+1)", [] { return mul({I(2), y(), add({x(), I(1)})}); }, "Mul[2, y, Add[1, x]]"},
      {"-(x+1)", [] { return mul({I(-1), add({x(), I(1)})}); }, "Add[-1, Mul[-1, x]]"},
      {"sqrt2 sqrt2", [] { return mul({expr_sqrt(I(2)), expr_sqrt(I(2))}); }, "2"},
      {"sqrt2 sqrt3", [] { return mul({expr_sqrt(I(2)), expr_sqrt(I(3))}); }, "Mul[Pow(2, 1/2), Pow(3, 1/2)]"},
      {"(x+1)(x+1)", [] { return mul({add({x(), I(1)}), add({x(), I(1)})}); }, "Pow(Add[1, x], 2)"},
      {"2 sqrt2", [] { return mul({I(2), expr_sqrt(I(2))}); }, "Mul[2, Pow(2, 1/2)]"},
      {"2^1/2 2^1/3", [] { return mul({pw(I(2), Q(1, 2)), pw(I(2), Q(1, 3))}); }, "Pow(2, 5/6)"},
      {"x Abs Abs", [] { return mul({x(), fn(SymFunc::Abs, x()), fn(SymFunc::Abs, x())}); }, "Mul[x, Pow(x, 2)]"},
      {"exp exp-", [] { return mul({fn(SymFunc::Exp, x()), fn(SymFunc::Exp, expr_neg(x()))}); }, "1"},
      {"E E", [] { return mul({expr_e(), expr_e()}); }, "exp(2)"},
      {"E exp(x)", [] { return mul({expr_e(), fn(SymFunc::Exp, x())}); }, "exp(Add[1, x])"},
      {"exp a exp b", [] { return mul({fn(SymFunc::Exp, x()), fn(SymFunc::Exp, y())}); }, "exp(Add[x, y])"},
      {"pi pi", [] { return mul({pi(), pi()}); }, "Pow(pi, 2)"},
  };
  run(std::begin(cases), std::end(cases));

  // Shows the rational coefficient and the remaining expression side by side, so one comparison
  // covers both halves.
  auto split = [](const SymExpr& e) {
    auto [c, r] = expr_split_coeff(e);
    return Rational(c).get_str() + " | " + dump(r);
  };
  EXPECT_EQ(split(mul({I(-3), x(), y()})), "-3 | Mul[x, y]");
  // With one factor left, the rest is that factor itself and not a product of one.
  EXPECT_EQ(split(mul({I(-3), x()})), "-3 | x");
  EXPECT_EQ(split(x()), "1 | x");
  // A plain number is all coefficient, which leaves 1 as the rest.
  EXPECT_EQ(split(I(5)), "5 | 1");

  // Coefficients run from the constant term upwards, so {1, 0, 3} means 1 + 0*x + 3*x**2, and the
  // zero term is dropped on conversion.
  Poly p = poly_new(Rc<std::string>::make("x"), {Rational(1), Rational(0), Rational(3)});
  EXPECT_EQ(expr_print(poly_to_expr(p)), "3*x**2 + 1");
  // An empty coefficient list and a lone zero must both convert to 0.
  EXPECT_EQ(expr_print(poly_to_expr(poly_new(p.gen, {}))), "0");
  EXPECT_EQ(expr_print(poly_to_expr(poly_new(p.gen, {Rational(0)}))), "0");
  // Same low-to-high order: 1 + 2*(1/2) + 3*(1/4) = 11/4.
  EXPECT_EQ(poly_eval_exact({Rational(1), Rational(2), Rational(3)}, Rational(1, 2)), Rational(11, 4));
}

TEST(ExprBuild, PowersAndRoots) {
  // Exact roots are pulled out of rationals: 72 = 6**2 * 2 gives 6*sqrt(2), and (27/8)**(-2/3) is
  // (2/3)**2 = 4/9. 2**(-1/2) and (1/2)**(1/2) are equal in value but have different stored forms,
  // and both are pinned. An integer outer exponent multiplies into the inner one, while
  // (x**2)**(1/3) stays nested. The square root of an even power of x needs Abs only where the
  // halved exponent is odd: x**4 gives x**2, but x**6 gives Abs(x)**3. Exponent 0 turns zoo into 1
  // but leaves nan as nan.
  const BuildCase cases[] = {
      {"8^1/2", [] { return pw(I(8), Q(1, 2)); }, "Mul[2, Pow(2, 1/2)]"},
      {"12^1/2", [] { return pw(I(12), Q(1, 2)); }, "Mul[2, Pow(3, 1/2)]"},
      {"72^1/2", [] { return pw(I(72), Q(1, 2)); }, "Mul[6, Pow(2, 1/2)]"},
      {"18^1/2", [] { return pw(I(18), Q(1, 2)); }, "Mul[3, Pow(2, 1/2)]"},
      {"16^3/4", [] { return pw(I(16), Q(3, 4)); }, "8"},
      {"4^3/2", [] { return pw(I(4), Q(3, 2)); }, "8"},
      {"(9/4)^1/2", [] { return pw(Q(9, 4), Q(1, 2)); }, "3/2"},
      {"(27/8)^-2/3", [] { return pw(Q(27, 8), Q(-2, 3)); }, "4/9"},
      {"(1/4)^-1/2", [] { return pw(Q(1, 4), Q(-1, 2)); }, "2"},
      {"2^-1/2", [] { return pw(I(2), Q(-1, 2)); }, "Mul[1/2, Pow(2, 1/2)]"},
      {"(1/2)^1/2", [] { return pw(Q(1, 2), Q(1, 2)); }, "Pow(2, -1/2)"},
      {"(2/3)^1/2", [] { return pw(Q(2, 3), Q(1, 2)); }, "Mul[Pow(2, 1/2), Pow(3, -1/2)]"},
      {"(3/2)^1/2", [] { return pw(Q(3, 2), Q(1, 2)); }, "Mul[Pow(3, 1/2), Pow(2, -1/2)]"},
      {"2^1/3", [] { return pw(I(2), Q(1, 3)); }, "Pow(2, 1/3)"},
      {"(-8)^1/3", [] { return pw(I(-8), Q(1, 3)); }, "Pow(-8, 1/3)"},
      {"0^-1", [] { return pw(I(0), I(-1)); }, "zoo"},
      {"0^1/2", [] { return pw(I(0), Q(1, 2)); }, "0"},
      {"0^x", [] { return pw(I(0), x()); }, "Pow(0, x)"},
      {"0^0", [] { return pw(I(0), I(0)); }, "1"},
      {"zoo^0", [] { return pw(expr_zoo(), I(0)); }, "1"},
      {"1^x", [] { return pw(I(1), x()); }, "1"},
      {"zoo^2", [] { return pw(expr_zoo(), I(2)); }, "zoo"},
      {"zoo^-2", [] { return pw(expr_zoo(), I(-2)); }, "0"},
      {"zoo^x", [] { return pw(expr_zoo(), x()); }, "nan"},
      {"E^x", [] { return pw(expr_e(), x()); }, "exp(x)"},
      {"exp(x)^2", [] { return pw(fn(SymFunc::Exp, x()), I(2)); }, "exp(Mul[2, x])"},
      {"(x^1/2)^2", [] { return pw(pw(x(), Q(1, 2)), I(2)); }, "x"},
      {"(2x)^3", [] { return pw(mul({I(2), x()}), I(3)); }, "Mul[8, Pow(x, 3)]"},
      {"(x^2)^1/3", [] { return pw(pw(x(), I(2)), Q(1, 3)); }, "Pow(Pow(x, 2), 1/3)"},
      {"sqrt(x^2)", [] { return expr_sqrt(pw(x(), I(2))); }, "Abs(x)"},
      {"sqrt(x^4)", [] { return expr_sqrt(pw(x(), I(4))); }, "Pow(x, 2)"},
      {"sqrt(x^6)", [] { return expr_sqrt(pw(x(), I(6))); }, "Pow(Abs(x), 3)"},
      {"sqrt(pi^2)", [] { return expr_sqrt(pw(pi(), I(2))); }, "Pow(Pow(pi, 2), 1/2)"},
      {"Abs^2", [] { return pw(fn(SymFunc::Abs, x()), I(2)); }, "Pow(x, 2)"},
      {"Abs^3", [] { return pw(fn(SymFunc::Abs, x()), I(3)); }, "Pow(Abs(x), 3)"},
      {"nan^0", [] { return pw(expr_nan(), I(0)); }, "nan"},
  };
  run(std::begin(cases), std::end(cases));

  // split_power writes n as o**q * i and returns o and i; for 72 and q = 2 that is 6**2 * 2, shown
  // as 6,2.
  auto sp = [](long n, uint64_t q) {
    auto [o, i] = split_power(BigInt(n), q);
    return o.get_str() + "," + i.get_str();
  };
  EXPECT_EQ(sp(8, 2), "2,2");
  EXPECT_EQ(sp(72, 2), "6,2");
  EXPECT_EQ(sp(16, 4), "2,1");
  // With no square factor to take out, the outer part is 1 and n stays inside whole.
  EXPECT_EQ(sp(97, 2), "1,97");
  EXPECT_EQ(sp(1, 3), "1,1");
  // A prime above the trial bound, squared: found by the final root.
  EXPECT_EQ(sp(100003L * 100003L, 2), "100003,1");
  // Left with another factor, the large prime square stays inside.
  EXPECT_EQ(sp(2L * 100003L * 100003L, 2), "1,20001200018");
}

TEST(ExprBuild, FunctionValuesAndSymmetry) {
  using F = SymFunc;
  // Multiples of pi are reduced by full turns first: 13pi/6 - 2pi = pi/6, so the sine is 1/2.
  // Angles without a listed value, such as pi/12, stay as calls. Odd functions move a minus sign
  // outside and even ones drop it, but acos is neither and keeps it. cos(x-y) and cos(y-x) remain
  // two distinct expressions.
  const BuildCase cases[] = {
      {"sin(pi/6)", [] { return fn(F::Sin, expr_div(pi(), I(6))); }, "1/2"},
      {"cos(-pi/6)", [] { return fn(F::Cos, expr_neg(expr_div(pi(), I(6)))); }, "Mul[1/2, Pow(3, 1/2)]"},
      {"sin(13pi/6)", [] { return fn(F::Sin, mul({Q(13, 6), pi()})); }, "1/2"},
      {"tan(pi/2)", [] { return fn(F::Tan, expr_div(pi(), I(2))); }, "zoo"},
      {"cot(0)", [] { return fn(F::Cot, I(0)); }, "zoo"},
      {"sin(pi/12)", [] { return fn(F::Sin, mul({Q(1, 12), pi()})); }, "sin(Mul[1/12, pi])"},
      {"sin(pi/5)", [] { return fn(F::Sin, mul({Q(1, 5), pi()})); }, "sin(Mul[1/5, pi])"},
      {"sin(-pi/5)", [] { return fn(F::Sin, mul({Q(-1, 5), pi()})); }, "Mul[-1, sin(Mul[1/5, pi])]"},
      {"cos(-pi/5)", [] { return fn(F::Cos, mul({Q(-1, 5), pi()})); }, "cos(Mul[1/5, pi])"},
      {"sin(-x)", [] { return fn(F::Sin, expr_neg(x())); }, "Mul[-1, sin(x)]"},
      {"cos(-x)", [] { return fn(F::Cos, expr_neg(x())); }, "cos(x)"},
      {"sinh(-x)", [] { return fn(F::Sinh, expr_neg(x())); }, "Mul[-1, sinh(x)]"},
      {"cosh(-x)", [] { return fn(F::Cosh, expr_neg(x())); }, "cosh(x)"},
      {"acos(-x)", [] { return fn(F::Acos, expr_neg(x())); }, "acos(Mul[-1, x])"},
      {"sin(1-x)", [] { return fn(F::Sin, expr_sub(I(1), x())); }, "Mul[-1, sin(Add[-1, x])]"},
      {"sin(-x-1)", [] { return fn(F::Sin, expr_sub(expr_neg(x()), I(1))); }, "Mul[-1, sin(Add[1, x])]"},
      {"cos(x-y)", [] { return fn(F::Cos, expr_sub(x(), y())); }, "cos(Add[x, Mul[-1, y]])"},
      {"cos(y-x)", [] { return fn(F::Cos, expr_sub(y(), x())); }, "cos(Add[y, Mul[-1, x]])"},
      {"asin(-1/2)", [] { return fn(F::Asin, Q(-1, 2)); }, "Mul[-1, asin(1/2)]"},
      {"asin(-1)", [] { return fn(F::Asin, I(-1)); }, "Mul[-1/2, pi]"},
      {"atan(-1)", [] { return fn(F::Atan, I(-1)); }, "Mul[-1/4, pi]"},
      {"acos(-1)", [] { return fn(F::Acos, I(-1)); }, "pi"},
      {"acos(0)", [] { return fn(F::Acos, I(0)); }, "Mul[1/2, pi]"},
      {"exp(0)", [] { return fn(F::Exp, I(0)); }, "1"},
      {"exp(1)", [] { return fn(F::Exp, I(1)); }, "E"},
      {"exp(log x)", [] { return fn(F::Exp, fn(F::Log, x())); }, "x"},
      {"log(exp x)", [] { return fn(F::Log, fn(F::Exp, x())); }, "x"},
      {"log(E)", [] { return fn(F::Log, expr_e()); }, "1"},
      {"log(1)", [] { return fn(F::Log, I(1)); }, "0"},
      {"log(0)", [] { return fn(F::Log, I(0)); }, "zoo"},
      {"log(2)", [] { return fn(F::Log, I(2)); }, "log(2)"},
      {"log(zoo)", [] { return fn(F::Log, expr_zoo()); }, "zoo"},
      {"Abs(zoo)", [] { return fn(F::Abs, expr_zoo()); }, "zoo"},
      {"sin(zoo)", [] { return fn(F::Sin, expr_zoo()); }, "nan"},
      {"exp(zoo)", [] { return fn(F::Exp, expr_zoo()); }, "nan"},
      {"Abs(-3/4)", [] { return fn(F::Abs, Q(-3, 4)); }, "3/4"},
      {"Abs(-2x)", [] { return fn(F::Abs, mul({I(-2), x()})); }, "Abs(Mul[2, x])"},
      {"Abs(x^2)", [] { return fn(F::Abs, pw(x(), I(2))); }, "Pow(x, 2)"},
      {"Abs(x^3)", [] { return fn(F::Abs, pw(x(), I(3))); }, "Abs(Pow(x, 3))"},
      {"Abs(Abs)", [] { return fn(F::Abs, fn(F::Abs, x())); }, "Abs(x)"},
  };
  run(std::begin(cases), std::end(cases));
  // The symbol's term decides here, not the constant: 1 - x counts as negative and x - 1 does not,
  // which matches the sin(1-x) row that becomes -sin(x-1).
  EXPECT_TRUE(looks_negative(expr_sub(I(1), x())));
  EXPECT_FALSE(looks_negative(expr_sub(x(), I(1))));
  // An empty result means there is no minus sign to take out, so callers have to test for it
  // before using the value.
  EXPECT_FALSE(extract_minus(x()).has_value());
}

// Exact powers whose result would pass the big-integer result limit stay
// unevaluated powers instead of exhausting memory.
TEST(ExprBuild, OversizedExactPowersStayUnevaluated) {
  // Evaluated, this would be an integer of 5000001 bits.
  EXPECT_EQ(expr_print(pw(I(2), I(5000000))), "2**5000000");
  EXPECT_EQ(expr_print(pw(I(3), I(INT64_MAX))), "3**" + std::to_string(INT64_MAX));
  EXPECT_EQ(expr_print(pw(Q(2, 3), I(-10000000))), "(2/3)**(-10000000)");
  // The integer part of a fractional power is bounded the same way.
  EXPECT_EQ(expr_print(pw(I(2), Q(20000001, 2))), "2**(20000001/2)");
  // Nested powers multiply their exponents: ((2**1000)**1000)**1000.
  SymExpr nested = pw(pw(pw(I(2), I(1000)), I(1000)), I(1000));
  // Stops the test here unless the result is a power, because the next checks read its base and
  // exponent.
  ASSERT_TRUE(nested.is(SymKind::Pow));
  // The two inner powers are evaluated exactly to 2**1000000, which has 1000001 bits. Only the
  // outermost step, which would need 1000000001 bits, stays a power with exponent 1000.
  EXPECT_EQ(bigint_bit_length(nested.base().rational().get_num()), 1000001u);
  EXPECT_EQ(expr_print(nested.exponent()), "1000");
  // Within the limit the power is exact.
  SymExpr ok = pw(I(2), I(4194303));
  ASSERT_TRUE(ok.is_rational());
  // 2**k has k + 1 bits, so exponent 4194303 gives 4194304.
  EXPECT_EQ(bigint_bit_length(ok.rational().get_num()), 4194304u);
  // A base of -1 never grows, so even a huge exponent is evaluated; INT64_MAX is odd, hence -1.
  EXPECT_EQ(expr_print(pw(I(-1), I(INT64_MAX))), "-1");
  // INT64_MIN has no positive counterpart in int64_t, which makes it the edge case for code that
  // negates an exponent.
  EXPECT_EQ(expr_print(pw(Q(1, 2), I(INT64_MIN))), "(1/2)**(-9223372036854775808)");
}

// Tiny root exponents use the guard: no candidate's q-th power is formed
// beyond the radicand.
TEST(ExprBuild, HugeRootDegreesStayCheap) {
  // The fractions passed here are already in lowest terms; a GMP rational built from two integers
  // is not reduced by its constructor.
  EXPECT_EQ(dump(pw(I(2), expr_rational(Rational(1, 4000000000UL)))), "Pow(2, 1/4000000000)");
  EXPECT_EQ(dump(pw(I(12), expr_rational(Rational(3, 4000000001UL)))), "Pow(12, 3/4000000001)");
  BigInt two64;
  // 2**64 does not fit a 64-bit integer, so it is built with GMP.
  mpz_ui_pow_ui(two64.get_mpz_t(), 2, 64);
  // A large degree must still find an exact root: the 64th root of 2**64 is 2.
  EXPECT_EQ(dump(pw(expr_rational(Rational(two64)), Q(1, 64))), "2");
  // Even 2 raised to this degree far exceeds the radicand, so no outer factor above 1 is possible
  // and the whole number stays inside.
  auto [o, i] = split_power(BigInt(1000000007L), 4294967295UL);
  EXPECT_EQ(o, 1);
  EXPECT_EQ(i, 1000000007L);
}

}  // namespace
}  // namespace builders_test
}  // namespace qv
