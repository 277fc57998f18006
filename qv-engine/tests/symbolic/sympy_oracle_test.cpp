// Expansion, integration and differentiation against SymPy: named cases by
// value at a point, random polynomial cases by their coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/symbolic/parse/reader.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace sympy_oracle_test {
namespace {

using namespace symtest;

// QV_SOURCE_DIR must expand to a string literal, since it is joined to the path at compile time.
// Both tests read this one file and pick out their own rows by the tag before the first tab.
const char* kFixture = QV_SOURCE_DIR "/tools/oracle/sympy_calc/calculus.txt";

// Empty fields between tabs are kept, but an empty last field is lost: "a\t\tb" gives three parts
// and "a\t" gives one. The field counts asserted by the tests rely on this.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, '\t')) out.push_back(part);
  return out;
}

// The formula through the tokenizer, parser and tree conversion (the
// reader's size limits are for typed text, not for these products).
SymExpr parse_formula(const std::string& text) {
  // Each stage that fails throws with the text it was given. GoogleTest reports the exception as a
  // failure of the running test, so callers need no check of their own.
  std::optional<std::vector<ExprToken>> toks = tokenize_expression(text);
  if (!toks) throw std::runtime_error("tokens: " + text);
  std::optional<SyntaxPtr> tree = parse_expression(*toks);
  if (!tree) throw std::runtime_error("parse: " + text);
  // The result holds either the expression at index 0 or an error message, which is thrown on as
  // it is.
  ReadResult r = tree_to_expr(**tree, text);
  if (r.index() != 0) throw std::runtime_error(std::get<std::string>(r));
  return std::get<SymExpr>(r);
}

using Coeffs = std::map<std::pair<int, int>, Rational>;

// Coefficients of an expanded polynomial in x and y; none when it is not one.
std::optional<Coeffs> coefficients(const SymExpr& e) {
  // The expression is split by powers of x first, then each coefficient by powers of y. So 3*x*y^2
  // + 5 ends up as {1,2} = 3 and {0,0} = 5.
  std::optional<std::vector<SymExpr>> cx = expr_as_poly(e, "x");
  if (!cx) return std::nullopt;
  Coeffs out;
  for (size_t i = 0; i < cx->size(); ++i) {
    std::optional<std::vector<SymExpr>> cy = expr_as_poly((*cx)[i], "y");
    if (!cy) return std::nullopt;
    for (size_t j = 0; j < cy->size(); ++j) {
      const SymExpr& c = (*cy)[j];
      if (!c.is_rational()) return std::nullopt;
      // Zeros are left out here and also when the fixture is read, so the two maps can be compared
      // directly.
      if (sgn(c.rational()) != 0) out[{static_cast<int>(i), static_cast<int>(j)}] = c.rational();
    }
  }
  return out;
}

// Builds the input for one named fixture row and applies the operation under test. A new name in
// the fixture needs a branch here, or the throw at the end fails the test.
SymExpr ours(const std::string& name) {
  const SymExpr a = S("a");
  const SymExpr vx = x();
  if (name == "expand_square") return expr_expand(pw(add({vx, I(1)}), I(2)));
  if (name == "integrate_a_sin") {
    const std::vector<PyValue> v = {value_from_str("x")};
    return value_expr(sym_integrate(mul({a, fn(SymFunc::Sin, add({mul({I(2), vx}), I(1)}))}), v).value());
  }
  if (name == "integrate_exp") {
    const std::vector<PyValue> v = {value_from_str("x")};
    return value_expr(sym_integrate(fn(SymFunc::Exp, mul({I(2), vx})), v).value());
  }
  if (name == "integrate_limits") {
    // A definite integral passes a tuple of variable, lower and upper limit where the indefinite
    // ones pass the bare name.
    const std::vector<PyValue> v = {tuple_from_vec({value_from_str("x"), PyValue::from_int(0), PyValue::from_int(1)})};
    return value_expr(sym_integrate(vx, v).value());
  }
  if (name == "diff_two_pow") return expr_diff(pw(I(2), vx), "x");
  if (name == "diff_x_pow_x") return expr_diff(pw(vx, vx), "x");
  throw std::runtime_error("unknown case " + name);
}

TEST(SympyOracle, NamedCases) {
  std::ifstream in(kFixture);
  ASSERT_TRUE(in) << kFixture;
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line.rfind("named\t", 0) != 0) continue;
    const std::vector<std::string> f = split_tabs(line);
    // The fields are the tag, the case name, the text SymPy prints and the value at the sample
    // point.
    ASSERT_EQ(f.size(), 4u) << line;
    const SymExpr e = ours(f[1]);
    // The fixture's values must belong to this same point, x = 0.3 and a = 1.7. Another name has
    // no value here.
    auto at = [](std::string_view n) -> std::optional<double> {
      if (n == "x") return 0.3;
      if (n == "a") return 1.7;
      return std::nullopt;
    };
    EvalResult v = expr_evalf(e, SymbolLookup::of(at));
    ASSERT_EQ(v.index(), 0u) << f[1];
    const double want = std::stod(f[3]);
    // The relative part covers rounding in the evaluation; the small absolute part keeps the bound
    // above zero when the wanted value is zero.
    EXPECT_NEAR(std::get<double>(v), want, 1e-14 * std::fabs(want) + 1e-15) << f[1] << ": " << expr_print(e);
    ++seen;
    // These print exactly as SymPy prints them.
    if (f[1] == "integrate_a_sin" || f[1] == "integrate_limits" || f[1] == "integrate_exp" ||
        f[1] == "expand_square" || f[1] == "diff_two_pow") {
      // diff_x_pow_x is not in this list, so it is compared by value alone.
      EXPECT_EQ(expr_print(e), f[2]) << f[1];
    }
  }
  // Without this count an empty or cut fixture would pass, as the loop would check nothing.
  EXPECT_EQ(seen, 6);
}

TEST(SympyOracle, RandomPolynomials) {
  std::ifstream in(kFixture);
  ASSERT_TRUE(in) << kFixture;
  std::string line;
  int cases = 0;
  // A case row gives the operation and the formula; the lines after it, up to "end", give the
  // wanted coefficients.
  while (std::getline(in, line)) {
    if (line.rfind("case\t", 0) != 0) continue;
    const std::vector<std::string> f = split_tabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    Coeffs want;
    // This inner loop reads on from the same stream, so the outer loop resumes after "end". Each
    // line holds a tag, the power of x, the power of y and the coefficient.
    while (std::getline(in, line) && line != "end") {
      std::istringstream ls(line);
      std::string tag, value;
      int i = 0, j = 0;
      ls >> tag >> i >> j >> value;
      Rational c(value);
      // GMP does not reduce a fraction read from text, and its equality expects lowest terms: 2/4
      // would not equal 1/2.
      c.canonicalize();
      if (sgn(c) != 0) want[{i, j}] = c;
    }
    const SymExpr e = parse_formula(f[2]);
    SymExpr r;
    // A name other than the four tested here is taken as the mixed derivative, first by x and then
    // by y.
    if (f[1] == "expand")
      r = e;
    else if (f[1] == "diff_x")
      r = expr_diff(e, "x");
    else if (f[1] == "diff_y")
      r = expr_diff(e, "y");
    else if (f[1] == "diff_xx")
      r = expr_diff(expr_diff(e, "x"), "x");
    else
      r = expr_diff(expr_diff(e, "x"), "y");
    // coefficients() needs an expanded polynomial, and derivatives may still hold products. For
    // "expand" this call is itself the operation under test.
    const SymExpr expanded = expr_expand(r);
    std::optional<Coeffs> got = coefficients(expanded);
    ASSERT_TRUE(got.has_value()) << f[2] << " -> " << expr_print(expanded);
    EXPECT_EQ(*got, want) << f[1] << " " << f[2] << " -> " << expr_print(expanded);
    ++cases;
  }
  EXPECT_EQ(cases, 300);
}

}  // namespace
}  // namespace sympy_oracle_test
}  // namespace qv
