// Float evaluation of expressions; rational_to_f64, the polynomial
// algorithms and int() of expressions against reference values from CPython
// and SymPy.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/symbolic/parse/reader.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace eval_and_oracle_test {
namespace {

using namespace symtest;

// Evaluates with an empty lookup, so an expression with a free symbol has no value.
std::optional<double> ev(const SymExpr& e) { return expr_eval_f64(e, SymbolLookup()); }

TEST(ExprEval, Cases) {
  EXPECT_EQ(ev(add({pi(), I(1)})), 4.141592653589793);
  EXPECT_FALSE(ev(add({x(), I(1)})).has_value());
  auto at = [](std::string_view n) -> std::optional<double> {
    if (n == "x") return 2.0;
    return std::nullopt;
  };
  EXPECT_EQ(expr_eval_f64(add({x(), I(1)}), SymbolLookup::of(at)), 3.0);
  EXPECT_FALSE(expr_eval_f64(add({y(), I(1)}), SymbolLookup::of(at)).has_value());
  // Values at a point: log at exactly 0, 0 to a negative power, domain
  // edges of asin and acos, and an overflowing sum have no value.
  auto pt = [](std::string_view n) -> std::optional<double> {
    // Bound symbols keep the arguments from being simplified as exact numbers when the expression
    // is built, so the checks reach the evaluator itself. Names not listed have no value.
    if (n == "z") return 0.0;
    if (n == "o") return 1.0;
    if (n == "m") return -1.0;
    if (n == "b") return 1e308;
    return std::nullopt;
  };
  SymbolLookup L = SymbolLookup::of(pt);
  EXPECT_FALSE(expr_eval_f64(fn(SymFunc::Log, S("z")), L).has_value());
  EXPECT_FALSE(expr_eval_f64(pw(S("z"), I(-1)), L).has_value());
  EXPECT_FALSE(expr_eval_f64(pw(S("z"), Q(-1, 3)), L).has_value());
  EXPECT_EQ(expr_eval_f64(fn(SymFunc::Asin, S("o")), L), std::asin(1.0));
  EXPECT_EQ(expr_eval_f64(fn(SymFunc::Acos, S("m")), L), std::acos(-1.0));
  // 1e308 + 2e308 is above the largest double, about 1.8e308, and a sum or product that overflows
  // gives no value.
  EXPECT_FALSE(expr_eval_f64(add({S("b"), mul({I(2), S("b")})}), L).has_value());
  EXPECT_FALSE(expr_eval_f64(mul({I(3), S("b"), S("o")}), L).has_value());
  // An integer power is returned as it is, even when it overflows.
  EXPECT_EQ(expr_eval_f64(mul({S("b"), S("b")}), L), INFINITY);
  // Differs from expr_evalf, which gives inf for the same expression.
  EXPECT_FALSE(ev(fn(SymFunc::Exp, I(1000))).has_value());
  EXPECT_EQ(ev(pw(add({pi(), I(1)}), I(1000))), INFINITY);
  EXPECT_EQ(ev(pw(mul({I(-1), pi()}), I(3))), std::pow(-3.141592653589793, 3.0));
  EXPECT_FALSE(ev(pw(mul({I(-1), pi()}), Q(1, 2))).has_value());
  // A negative base with a fractional exponent has no value, even for 1/3, where a real cube root
  // exists.
  EXPECT_FALSE(ev(pw(mul({I(-1), pi()}), Q(1, 3))).has_value());
  EXPECT_TRUE(ev(pw(pi(), Q(-1, 2))).has_value());
  // The largest integer exponent applied is 2**31 - 1, the top of a signed 32-bit integer. One
  // more gives no value, whereas expr_evalf carries on with a reduced exponent.
  EXPECT_FALSE(ev(pw(pi(), I(2147483648L))).has_value());
  EXPECT_EQ(ev(pw(pi(), I(2147483647L))), INFINITY);
  EXPECT_FALSE(ev(fn(SymFunc::Asin, Q(1000001, 1000000))).has_value());
  EXPECT_FALSE(ev(fn(SymFunc::Acos, Q(-1000001, 1000000))).has_value());
  EXPECT_EQ(ev(expr_zoo()), std::nullopt);
  EXPECT_EQ(ev(expr_nan()), std::nullopt);
  EXPECT_EQ(ev(expr_sqrt(I(2))), std::sqrt(2.0));
}

TEST(RationalToF64, Edges) {
  EXPECT_EQ(rational_to_f64(Rational(1, 3)), 0.3333333333333333);
  BigInt p1100;
  mpz_ui_pow_ui(p1100.get_mpz_t(), 2, 1100);
  // 2**1100 is beyond the double range, which ends just below 2**1024, and becomes infinity
  // instead of an error. Its reciprocal lies below the smallest subnormal, 2**-1074, and becomes
  // zero.
  EXPECT_EQ(rational_to_f64(Rational(p1100)), INFINITY);
  double tiny = rational_to_f64(Rational(BigInt(1), p1100));
  EXPECT_EQ(tiny, 0.0);
  // -0.0 compares equal to 0.0, so the sign needs a check of its own.
  EXPECT_FALSE(std::signbit(tiny));
  BigInt t53;
  mpz_ui_pow_ui(t53.get_mpz_t(), 2, 53);
  // 2**53 + 1 lies halfway between the doubles 2**53 and 2**53 + 2, and the tie goes to the even
  // one, 2**53.
  EXPECT_EQ(rational_to_f64(Rational(t53 + 1)), 9007199254740992.0);
  EXPECT_FALSE(std::signbit(rational_to_f64(Rational(0))));
}

double parse_hex_float(std::string s) {
  // std::from_chars does not accept a 0x prefix, and the sign stands in front of it, so both are
  // removed by hand: -0x1.8p+1 is read as 1.8p+1, which is 3, and returned as -3. Negating at the
  // end also keeps the sign of a negative zero.
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  if (s.rfind("0x", 0) == 0) s.erase(0, 2);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::hex);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_EQ(r.ec, std::errc()) << s;
  return neg ? -v : v;
}

TEST(RationalToF64, MatchesCPythonFractionFloat) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/symbolic/rational_to_f64.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string n, d, h;
  size_t count = 0;
  while (in >> n >> d >> h) {
    Rational r{BigInt(n), BigInt(d)};
    // GMP expects fractions in lowest terms with a positive denominator, and the constructor from
    // two integers does not reduce them.
    r.canonicalize();
    double want = parse_hex_float(h);
    double got = rational_to_f64(r);
    // Compares the bits, so the sign of a zero counts as well.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << n << "/" << d << " want " << h;
    // The evaluator's fast path for small parts gives the same double.
    auto e = ev(expr_rational(r));
    // Where the reference is infinite, nothing is asked of the evaluator.
    if (std::isfinite(want)) {
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(*e, want);
    }
    ++count;
  }
  // An empty or cut-off fixture would otherwise pass without testing anything.
  EXPECT_GT(count, 1000u);
}

// "a,b,c" (highest degree first) as a Poly in x.
Poly parse_poly(const std::string& text) {
  std::vector<Rational> hi;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    Rational r(item);
    r.canonicalize();
    hi.push_back(r);
  }
  // Poly stores the lowest degree first, so the list is reversed: "3,0,1" is 3*x**2 + 1 and is
  // stored as 1, 0, 3.
  return poly_new(Rc<std::string>::make("x"), std::vector<Rational>(hi.rbegin(), hi.rend()));
}

std::string coeff_text(const Poly& p) {
  // The inverse of parse_poly. The zero polynomial may have no coefficients at all and would
  // otherwise print as an empty string.
  if (p.coeffs.empty()) return "0";
  std::string s;
  for (size_t i = p.coeffs.size(); i-- > 0;) {
    s += p.coeffs[i].get_str();
    if (i) s += ',';
  }
  return s;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    // Text without the separator comes back as a single part, which lets the caller detect a
    // malformed line by the count. The separator must not be empty, or the position would never
    // advance.
    size_t k = s.find(sep, at);
    out.push_back(trim(s.substr(at, k == std::string::npos ? std::string::npos : k - at)));
    if (k == std::string::npos) return out;
    at = k + sep.size();
  }
}

TEST(PolyAlgorithms, AgreeWithSymPyOverTheRationals) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/symbolic/poly_qq.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  size_t count = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A line holds a three-letter operation, a space, the arguments separated by semicolons, then
    // => and the expected text.
    std::string op = line.substr(0, 3);
    auto sides = split(line.substr(4), "=>");
    ASSERT_EQ(sides.size(), 2u) << line;
    if (op == "sqf") {
      SqfList got = poly_sqf_list(parse_poly(sides[0]));
      // Written as the content followed by " | factor^multiplicity" for each factor, so the order
      // of the factors is compared too.
      std::string text = got.content.get_str();
      for (const auto& [f, m] : got.factors) text += " | " + coeff_text(f) + "^" + std::to_string(m);
      EXPECT_EQ(text, sides[1]) << line;
    } else if (op == "gcd") {
      auto args = split(sides[0], ";");
      EXPECT_EQ(coeff_text(poly_gcd(parse_poly(args[0]), parse_poly(args[1]))), sides[1]) << line;
    } else {
      // Any other operation is taken as a division, with the expected text "quotient ; remainder".
      auto args = split(sides[0], ";");
      auto [q, r] = poly_divmod(parse_poly(args[0]), parse_poly(args[1]).coeffs);
      EXPECT_EQ(coeff_text(q) + " ; " + coeff_text(r), sides[1]) << line;
    }
    ++count;
  }
  // The exact size of the fixture: adding or removing cases means changing this number.
  EXPECT_EQ(count, 180u);
}

TEST(PolyAlgorithms, Cases) {
  auto P = [](const char* t) { return parse_poly(t); };
  EXPECT_EQ(poly_all_coeffs(P("3,0,1")).size(), 3u);
  EXPECT_EQ(poly_all_coeffs(P("0")), std::vector<Rational>{Rational(0)});
  EXPECT_EQ(coeff_text(poly_monic(P("2,4"))), "1,2");
  // The zero polynomial has no leading coefficient to divide by and stays as it is.
  EXPECT_EQ(coeff_text(poly_monic(P("0"))), "0");
  EXPECT_EQ(coeff_text(poly_diff(P("7"))), "0");
  EXPECT_EQ(coeff_text(poly_diff(P("1,0,0,0"))), "3,0,0");
  EXPECT_EQ(coeff_text(poly_integrate(P("3"))), "3,0");
  EXPECT_EQ(coeff_text(poly_integrate(P("0"))), "0");
  // x**2 + 1 = (x/2)*(2*x) + 1, so the quotient needs a fraction even though both inputs have
  // integer coefficients.
  auto [q, r] = poly_divmod(P("1,0,1"), P("2,0").coeffs);
  EXPECT_EQ(coeff_text(q), "1/2,0");
  EXPECT_EQ(coeff_text(r), "1");
  // x**2 - 1 and (x - 1)**2 share x - 1. A gcd is returned monic, so with 0 as the other argument
  // 3*x + 3 becomes x + 1, and only two zeros give 0.
  EXPECT_EQ(coeff_text(poly_gcd(P("1,0,-1"), P("1,-2,1"))), "1,-1");
  EXPECT_EQ(coeff_text(poly_gcd(P("3,3"), P("0"))), "1,1");
  EXPECT_EQ(coeff_text(poly_gcd(P("0"), P("0"))), "0");
  // 2*x**3 - 2*x**2 - 2*x + 2 is 2*(x - 1)**2*(x + 1). The squarefree part drops both the content
  // and the repetition and leaves x**2 - 1, while the list form further down keeps them and puts
  // the lower multiplicity first.
  EXPECT_EQ(coeff_text(poly_sqf_part(P("2,-2,-2,2"))), "1,0,-1");
  EXPECT_EQ(coeff_text(poly_sqf_part(P("5"))), "1");

  auto sqf = [](const Poly& p) {
    SqfList l = poly_sqf_list(p);
    std::string text = l.content.get_str();
    for (const auto& [f, m] : l.factors) text += " | " + coeff_text(f) + "^" + std::to_string(m);
    return text;
  };
  EXPECT_EQ(sqf(P("2,-2,-2,2")), "2 | 1,1^1 | 1,-1^2");
  EXPECT_EQ(sqf(P("5")), "5");
  EXPECT_EQ(sqf(P("0")), "0");
  EXPECT_EQ(sqf(P("1,0,0")), "1 | 1,0^2");
  EXPECT_EQ(sqf(P("1,3,3,1")), "1 | 1,1^3");
  // Integer coefficients are still worked over the rationals: the content
  // is the leading coefficient and every factor is monic, where SymPy's
  // integer domain gives (1, [(2*x + 1, 2)]) and a gcd of 2*x - 2.
  EXPECT_EQ(sqf(P("4,4,1")), "4 | 1,1/2^2");
  EXPECT_EQ(coeff_text(poly_gcd(P("2,-2"), P("4,-4"))), "1,-1");
}

// int() of an expression: an exact rational truncates toward zero (to a big
// integer past 64 bits), anything else through its float value, as SymPy
// gives it; a free symbol is the Type error of the float conversion.
TEST(IntOfExpr, AgreesWithSymPy) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/symbolic/int_of_expr.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  size_t count = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    // Fields are separated by tabs: the expression, a status and, for "ok", the expected integer.
    // Every other status stands for the same Type error.
    for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
    ASSERT_GE(f.size(), 2u) << line;
    ReadResult read = read_expression(f[0]);
    ASSERT_EQ(read.index(), 0u) << f[0];
    PyResult<PyValue> got = py_int(value_from_expr(std::get<SymExpr>(std::move(read))));
    if (f[1] == "ok") {
      ASSERT_EQ(f.size(), 3u) << line;
      ASSERT_TRUE(got.ok()) << f[0] << ": " << got.error().diagnostic();
      const PyValue& v = got.value();
      ASSERT_TRUE(v.is(PyKind::Int) || v.is(PyKind::BigInt)) << f[0];
      // An Int exactly when the value fits in 64 bits.
      const BigInt want(f[2]);
      // Checks the kind as well as the value: a BigInt holding a small number would fail even
      // though it is numerically right.
      EXPECT_EQ(v.is(PyKind::Int), bigint_fits_i64(want)) << f[0];
      // The cast is there because GMP's integer class has constructors for long but not for long
      // long.
      EXPECT_EQ(v.is(PyKind::Int) ? BigInt(static_cast<long>(v.as_int())) : v.bigint(), want) << f[0];
    } else {
      EXPECT_EQ(got.error(), PyError::type("Cannot convert expression to float")) << f[0];
    }
    ++count;
  }
  EXPECT_GT(count, 200u);
}

// Where the float value is not finite, the float rule's errors; SymPy would
// give the exact integer of (pi + 1)**1000 instead.
TEST(IntOfExpr, NonFiniteFloatValues) {
  const SymExpr big = pw(add({pi(), I(1)}), I(1000));
  // The evaluator returns infinity for this power, which int() turns into an overflow error. The
  // next line reaches negative infinity through a negative base and an odd exponent and gives the
  // same error.
  EXPECT_EQ(py_int(value_from_expr(big)).error(), PyError::overflow());
  EXPECT_EQ(py_int(value_from_expr(pw(add({mul({I(-1), pi()}), I(-1)}), I(1001)))).error(), PyError::overflow());
  // exp(1000) has no float value at all.
  EXPECT_EQ(py_int(value_from_expr(fn(SymFunc::Exp, I(1000)))).error(),
            PyError::type("Cannot convert expression to float"));
}

}  // namespace
}  // namespace eval_and_oracle_test
}  // namespace qv
