/*
 * Takes short JSON texts through parsing, reading into an ExprTree and evaluation, then compares
 * the value, the error bound or the exact failure message. The helpers at the top chain these
 * steps and turn an unexpected failure into a recorded test failure plus a placeholder result, so
 * the rest of the test still runs. Later tests cover the real branches of LambertW, the bound
 * carried beside a value, and the estimates of order, sign and accuracy, which can succeed where
 * the value itself overflows or underflows. The tests share no mutable state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/num/kernels.h"

namespace qv::expr {
namespace expr_test {
namespace {

// ADD_FAILURE marks the test as failed without leaving the function, so a typo in a test's JSON is
// reported with its text and p.value is still returned.
Json parse(const std::string& text) {
  JsonParse p = json_parse(text);
  if (!p.ok) ADD_FAILURE() << "bad test JSON: " << text;
  return p.value;
}

// Reading errors are reported here with the JSON text. The default tree returned afterwards only
// keeps the caller running; the test has already failed by then.
ExprTree tree(const std::string& text) {
  Result<ExprTree> t = read_expr(parse(text));
  if (!t.ok()) ADD_FAILURE() << text << ": " << t.error();
  return t.ok() ? t.value() : ExprTree{};
}

// NaN compares unequal to everything, itself included, so after a failure the caller's comparisons
// fail too and cannot match an expected value by chance.
Complex eval(const std::string& text, const ValueTable& table = {}) {
  Result<Complex> v = eval_expr(tree(text), table);
  if (!v.ok()) ADD_FAILURE() << text << ": " << v.error();
  return v.ok() ? v.value() : Complex{NAN, NAN};
}

// Returns the message so that it can be compared directly. A successful evaluation gives "(no
// failure)", which matches none of the expected messages and reads clearly in the test output.
std::string eval_failure(const std::string& text, const ValueTable& table = {}) {
  Result<Complex> v = eval_expr(tree(text), table);
  return v.ok() ? "(no failure)" : v.error();
}

// The messages are compared word for word, so rewording one in the reader means changing its row
// here. Some rows fix which check comes first: a constant or function node whose other key is
// unusable ends as "unknown expression node", while a function name that is not a string is
// reported with an empty name.
TEST(ReadExpr, Failures) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"3", "an expression node must be an object"},
      {"null", "an expression node must be an object"},
      {R"({"n":"1"})", "bad number"},
      {R"({"n":1e400})", "bad number"},
      {R"({"k":"tau"})", "unknown constant tau"},
      {R"({"k":3})", "unknown expression node"},
      {R"({"c":5})", "bad complex"},
      {R"({"s":5})", "bad symbol"},
      {R"({"+":5})", "bad list"},
      {R"({"*":[{"n":1},7]})", "an expression node must be an object"},
      {R"({"^":[{"n":1}]})", "bad power"},
      {R"({"^":{"n":1}})", "bad list"},
      {R"({"f":"gamma","a":[{"n":1}]})", "unsupported function gamma"},
      {R"({"f":"Sin","a":[{"n":1}]})", "unsupported function Sin"},
      {R"({"f":7,"a":[{"n":1}]})", "unsupported function "},
      {R"({"f":"LambertW","a":[]})", "bad LambertW arguments"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":0},{"n":0}]})", "bad LambertW arguments"},
      {R"({"f":"LambertW","a":[{"n":1},{"s":"k"}]})", "bad LambertW branch"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":2.0}]})", "unsupported LambertW branch 2"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":0.5}]})", "unsupported LambertW branch 0.5"},
      {R"({"f":"sin","a":[{"x":1}]})", "unknown expression node"},
      {R"({"f":"sin"})", "unknown expression node"},
      {R"({"f":"sin","a":5})", "bad list"},
      {R"({"f":"cos","a":[{"n":1},{"s":2}]})", "bad symbol"},
      {R"({"a":[]})", "unknown expression node"},
      {R"({})", "unknown expression node"},
      // Sound behaviour for nodes evaluation could not use: no argument, or a
      // ratio or complex list too short to hold two numbers.
      {R"({"f":"sin","a":[]})", "function sin has no argument"},
      {R"({"q":[1]})", "bad ratio"},
      {R"({"q":[]})", "bad ratio"},
      {R"({"c":[1]})", "bad complex"},
  };
  // The ASSERT leaves the whole test at the first text that is read without a failure, because
  // error() is only meaningful on a failed result. A wrong message alone lets the loop go on to
  // the next row.
  for (const auto& c : cases) {
    Result<ExprTree> t = read_expr(parse(c.json));
    ASSERT_FALSE(t.ok()) << c.json;
    EXPECT_EQ(t.error(), c.message) << c.json;
  }
}

// A value built in memory can nest deeper than any parsed document; reading
// it stops with a message instead of exhausting the stack.
TEST(ReadExpr, NestingIsBounded) {
  Json node = Json::object({{"n", Json::number("1")}});
  // Each pass wraps the node in a sum of one term, so the number ends up under 600 nested sums.
  // The tree is built directly because the JSON parser would not deliver one this deep.
  for (int i = 0; i < 600; ++i) node = Json::object({{"+", Json::array({std::move(node)})}});
  Result<ExprTree> t = read_expr(node);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error(), "an expression is nested too deeply");
}

TEST(ReadExpr, Nodes) {
  // Named constants are folded to plain numbers while reading, so the tree keeps no trace of the
  // name.
  EXPECT_EQ(tree(R"({"k":"pi"})"), ExprTree::number(3.141592653589793));
  EXPECT_EQ(tree(R"({"k":"e"})"), ExprTree::number(2.718281828459045));
  EXPECT_EQ(tree(R"({"s":"x","n":2})"), ExprTree::number(2));  // key order decides
  EXPECT_EQ(tree(R"({"q":5,"s":"x"})"), ExprTree::symbol("x"));  // "q" not a list falls through
  // Entries that are not numbers fall back to 0 above and 1 below the line, and the third entry is
  // ignored, so the ratio is 0/1.
  EXPECT_EQ(tree(R"({"q":["a",null,9]})"), ExprTree::ratio(0, 1));
  // An imaginary part that is not a number is read as 0, whereas a list with fewer than two
  // entries is refused in the failure table above.
  EXPECT_EQ(tree(R"({"c":[1,"x"]})"), ExprTree::complex(1, 0));
  // With three entries the last two count: the base is 2 and the exponent 3, and the leading 9 is
  // dropped.
  EXPECT_EQ(tree(R"({"^":[{"n":9},{"n":2},{"n":3}]})"), ExprTree::power(ExprTree::number(2), ExprTree::number(3)));
  // A second argument of -1 selects the lower branch when the node is read, so the function itself
  // already tells the branches apart.
  ExprTree w = tree(R"({"f":"LambertW","a":[{"n":1},{"n":-1}]})");
  EXPECT_EQ(w.func, Func::LambertWm1);
  ASSERT_EQ(w.children.size(), 2u);  // the branch stays as an argument
  // Branch 0 written out and no branch at all lead to the same function.
  EXPECT_EQ(tree(R"({"f":"LambertW","a":[{"n":1},{"n":0}]})").func, Func::LambertW0);
  EXPECT_EQ(tree(R"({"f":"LambertW","a":[{"n":1}]})").func, Func::LambertW0);
  // The spelling is matched with its case: "Abs" is accepted with a capital, while "Sin" is
  // refused above.
  EXPECT_EQ(tree(R"({"f":"Abs","a":[{"n":1}]})").func, Func::Abs);

  Result<std::vector<ExprTree>> l = read_expr_list(parse(R"([{"n":1},{"s":"y"}])"));
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(l.value().size(), 2u);
  // A list reader given an object refuses it as a whole; given a bad entry, as on the next line,
  // it passes on that entry's own message.
  EXPECT_EQ(read_expr_list(parse("{}")).error(), "bad list");
  EXPECT_EQ(read_expr_list(parse(R"([{"n":1},{"s":1}])")).error(), "bad symbol");
}

TEST(EvalExpr, Values) {
  // With these values the sum x + y + i comes to 2 - 0.5 + i = 1.5 + i, the fifth row below.
  const ValueTable t{{"x", 2.0}, {"y", -0.5}};
  const struct {
    const char* json;
    double re, im;
  } cases[] = {
      {R"({"n":1.5})", 1.5, 0},
      {R"({"q":[1,4]})", 0.25, 0},
      {R"({"c":[1,-2]})", 1, -2},
      {R"({"s":"x"})", 2, 0},
      {R"({"+":[{"s":"x"},{"s":"y"},{"c":[0,1]}]})", 1.5, 1},
      {R"({"+":[]})", 0, 0},
      {R"({"*":[]})", 1, 0},
      {R"({"*":[{"c":[0,1]},{"c":[0,1]}]})", -1, 0},
      {R"({"*":[{"s":"x"},{"n":3}]})", 6, 0},
      {R"({"^":[{"n":8},{"q":[1,3]}]})", 2, 0},
      {R"({"^":[{"n":8},{"q":[-1,3]}]})", 0.5, 0},
      {R"({"^":[{"n":2},{"n":10}]})", 1024, 0},
      {R"({"^":[{"n":0},{"n":-0.5}]})", INFINITY, 0},
      {R"({"^":[{"n":0},{"n":0.5}]})", 0, 0},
      {R"({"^":[{"n":-4},{"n":0.5}]})", 1.2246467991473532e-16, 2},
      {R"({"f":"log","a":[{"^":[{"n":10},{"n":1000}]}]})", 2302.5850929940457, 0},
      {R"({"f":"Abs","a":[{"c":[3,4]}]})", 5, 0},
      {R"({"f":"atan","a":[{"n":1}]})", std::atan(1.0), 0},
      {R"({"f":"exp","a":[{"n":1}]})", fm_exp(1.0), 0},
      {R"({"f":"expm1","a":[{"n":1e-10}]})", fm_expm1(1e-10), 0},
      {R"({"f":"log1p","a":[{"n":1e-300}]})", 1e-300, 0},
      {R"({"f":"log1p","a":[{"n":-2}]})", 0, 3.141592653589793},
      {R"({"f":"log","a":[{"n":-1}]})", 0, 3.141592653589793},
      {R"({"f":"sinh","a":[{"n":1}]})", fm_sinh(1.0), 0},
      {R"({"f":"tanh","a":[{"n":0.5}]})", fm_tanh(0.5), 0},
      {R"({"f":"asin","a":[{"n":0.5}]})", std::asin(0.5), 0},
      {R"({"f":"acos","a":[{"n":0.5}]})", std::acos(0.5), 0},
      {R"({"f":"sin","a":[{"n":0.5}]})", std::sin(0.5), 0},
      {R"({"f":"LambertW","a":[{"n":0}]})", 0, 0},
      {R"({"f":"LambertW","a":[{"c":[1,1e-13]}]})", 0.5671432904097838, 0},
  };
  // Both parts are compared exactly. Where the expected value is written as a call to an fm_
  // kernel, the evaluator has to give the same bits as that kernel. The tiny real part of (-4)^0.5
  // is expected as well: it is 2·cos(π/2) with π/2 rounded to a double.
  for (const auto& c : cases) {
    Complex v = eval(c.json, t);
    EXPECT_EQ(v.re, c.re) << c.json;
    EXPECT_EQ(v.im, c.im) << c.json;
  }
}

TEST(EvalExpr, CubeRootAndPrincipalValues) {
  // -8 to the ratio 1/3 is the principal value, not -2.
  Complex z = eval(R"({"^":[{"n":-8},{"q":[1,3]}]})");
  // The principal root has modulus 2 and angle π/3, hence 2·cos 60° = 1 and 2·sin 60° = 1.732.
  EXPECT_NEAR(z.re, 1.0, 1e-15);
  EXPECT_NEAR(z.im, 1.7320508075688772, 1e-15);
  // The plain number 1/3 goes through pow, which is not exactly 2.
  double third = 1.0 / 3.0;
  // The decimal text reads back as the same double as 1.0 / 3.0, so both sides raise 8 to an
  // identical exponent.
  Complex p = eval(R"({"^":[{"n":8},{"n":0.3333333333333333}]})");
  EXPECT_EQ(p.re, fm_pow(8.0, third));
  // Overflowing power: the log of it is still finite (checked above); the
  // power itself is infinite, not a failure.
  EXPECT_EQ(eval(R"({"^":[{"n":10},{"n":1000}]})").re, INFINITY);
  // asin outside [-1, 1] and tan of a complex number.
  Complex a = eval(R"({"f":"asin","a":[{"n":2}]})");
  // asin 2 has real part π/2 and an imaginary part of size ln(2 + √3) = 1.31696. Its sign depends
  // on the side of the branch cut, so only the magnitude is compared.
  EXPECT_NEAR(a.re, 1.5707963267948966, 1e-15);
  EXPECT_NEAR(std::fabs(a.im), 1.3169578969248166, 1e-15);
  Complex tz = eval(R"({"f":"tan","a":[{"c":[1,1]}]})");
  EXPECT_NEAR(tz.re, 0.27175258531951174, 1e-15);
  EXPECT_NEAR(tz.im, 1.0839233273386946, 1e-15);
}

// A complex argument changes the value of sinh, cosh and tanh: they give the
// complex function, not the function of the real part.
TEST(EvalExpr, HyperbolicOfComplexArgument) {
  // cosh(iπ) is cos π = -1. Using the real part alone would give cosh 0 = 1, so the sign shows
  // which function ran.
  Complex c = eval(R"({"f":"cosh","a":[{"c":[0,3.141592653589793]}]})");
  EXPECT_NEAR(c.re, -1.0, 1e-15);
  EXPECT_NEAR(c.im, 0.0, 1e-15);
  Complex s = eval(R"({"f":"sinh","a":[{"c":[1,2]}]})");  // cmath.sinh(1+2j)
  EXPECT_NEAR(s.re, -0.4890562590412937, 1e-15);
  EXPECT_NEAR(s.im, 1.4031192506220405, 1e-15);
  Complex t = eval(R"({"f":"tanh","a":[{"c":[1,2]}]})");  // cmath.tanh(1+2j)
  // The tolerance is ten times wider than for sinh above.
  EXPECT_NEAR(t.re, 1.16673625724092, 1e-14);
  EXPECT_NEAR(t.im, -0.24345820118572523, 1e-14);
}

TEST(EvalExpr, Failures) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"s":"nope"})", "no value for nope"},
      {R"({"f":"atan","a":[{"c":[1,1]}]})", "complex atan"},
      {R"({"f":"LambertW","a":[{"c":[1,1e-11]}]})", "LambertW of a complex number"},
      {R"({"f":"LambertW","a":[{"n":-0.5}]})", "LambertW below -1/e has no real value"},
      {R"({"f":"LambertW","a":[{"n":0.1},{"n":-1}]})",
       "the lower branch of LambertW is real only for -1/e <= x < 0"},
      // The first failure in evaluation order: the base before the exponent.
      {R"({"^":[{"s":"a"},{"s":"b"}]})", "no value for a"},
      {R"({"+":[{"n":1},{"s":"b"},{"s":"c"}]})", "no value for b"},
  };
  // A LambertW argument with imaginary part 1e-11 is refused here, while 1e-13 is dropped as
  // rounding noise among the values above; the limit lies between the two.
  for (const auto& c : cases) EXPECT_EQ(eval_failure(c.json), c.message) << c.json;
  // A hand-built function node without an argument fails instead of reading
  // past its list.
  EXPECT_EQ(eval_expr(ExprTree::function(Func::Sin, {}), {}).error(), "function sin has no argument");
  // Evaluation with bounds has to refuse the missing argument as well.
  EXPECT_FALSE(eval_expr_with(ExprTree::function(Func::Exp, {}), {}).ok());
}

// The flag chooses the lower branch. Both branches meet at -1/e with the value -1, and the double
// nearest to -1/e has to give exactly that. The lower branch runs to minus infinity as x
// approaches 0 from below, so 0 itself is refused there while the upper branch gives 0.
TEST(LambertW, EdgeValues) {
  EXPECT_EQ(lambert_w(0.0, false).value(), 0.0);
  EXPECT_NEAR(lambert_w(1.0, false).value(), 0.5671432904097838, 2e-16);
  EXPECT_EQ(lambert_w(-0.36787944117144233, false).value(), -1.0);
  EXPECT_EQ(lambert_w(-0.36787944117144233, true).value(), -1.0);
  EXPECT_NEAR(lambert_w(-0.1, true).value(), -3.577152063957297, 1e-15);
  EXPECT_EQ(lambert_w(INFINITY, false).value(), INFINITY);
  EXPECT_EQ(lambert_w(NAN, false).error(), "LambertW of NaN");
  EXPECT_EQ(lambert_w(-INFINITY, false).error(), "LambertW below -1/e has no real value");
  EXPECT_EQ(lambert_w(-0.5, true).error(), "LambertW below -1/e has no real value");
  EXPECT_EQ(lambert_w(0.0, true).error(), "the lower branch of LambertW is real only for -1/e <= x < 0");
  EXPECT_EQ(lambert_w(0.1, true).error(), "the lower branch of LambertW is real only for -1/e <= x < 0");
}

// Each line holds a branch number, an argument and the reference value. QV_SOURCE_DIR has to be a
// string literal, since it is joined to the path at compile time.
TEST(LambertW, AgreesWithReference) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/lambertw/lambertw.txt");
  ASSERT_TRUE(in) << "missing lambertw fixture";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    // All three fields are needed on a line, because std::stod throws on text without a number.
    int branch;
    std::string xs, ws;
    ls >> branch >> xs >> ws;
    double x = std::stod(xs), want = std::stod(ws);
    Result<double> w = lambert_w(x, branch == -1);
    ASSERT_TRUE(w.ok()) << line << ": " << w.error();
    EXPECT_LE(std::fabs(w.value() - want), 1e-14 * std::fabs(want)) << line << " got " << w.value();
    ++n;
  }
  // Guards against a truncated fixture, with which the loop would pass after checking little or
  // nothing.
  EXPECT_GT(n, 800);
}

// Close to the branch point the result is checked by its defining equation.
TEST(LambertW, NearBranchPoint) {
  const double xb = -0.36787944117144233;
  for (bool lower : {false, true}) {
    // The offset shrinks by 1.7 per step until it is below half the spacing of doubles near xb
    // (about 2.8e-17), so the last steps test xb itself.
    for (double d = 0.01; d > 1e-17; d /= 1.7) {
      double x = xb + d;
      Result<double> w = lambert_w(x, lower);
      ASSERT_TRUE(w.ok()) << x << " " << lower;
      // Near the branch point w is about -1 ± √(2e·d), so an offset of 1e-16 in x already moves w
      // by about 2e-8. Comparing w·exp(w) with x avoids that sensitivity, which a direct
      // comparison of w would suffer from.
      double r = std::fabs(w.value() * fm_exp(w.value()) - x);
      EXPECT_LE(r, 1e-13 * std::fmax(std::fabs(x), 1e-300)) << x << " lower=" << lower;
      // The branches touch at -1 and lie on opposite sides of it, so a result on the wrong side
      // belongs to the other branch, even if it satisfies the equation.
      if (lower) {
        EXPECT_LE(w.value(), -1.0);
      } else {
        EXPECT_GE(w.value(), -1.0);
      }
    }
  }
}

TEST(EvalExprWith, Bounds) {
  const double eps = 2.220446049250313e-16;
  Result<BoundedValue> one = eval_expr_with(tree(R"({"n":1})"), {});
  EXPECT_EQ(one.value().re, 1.0);
  // A literal carries a bound of eps times its size, here eps · 1.
  EXPECT_EQ(one.value().err, eps);
  BoundedValue s = eval_expr_with(tree(R"({"+":[]})"), {}).value();
  EXPECT_EQ(s.re, 0.0);
  // The empty sum is an exact zero, whereas the empty product below starts from 1 with a bound of
  // eps.
  EXPECT_EQ(s.err, 0.0);
  BoundedValue p = eval_expr_with(tree(R"({"*":[]})"), {}).value();
  EXPECT_EQ(p.re, 1.0);
  EXPECT_EQ(p.err, eps);
  // Sum: errors plus eps times the moduli.
  BoundedValue sum = eval_expr_with(tree(R"({"+":[{"n":1},{"n":-3}]})"), {}).value();
  EXPECT_EQ(sum.re, -2.0);
  // The literals bring eps and 3·eps, and the addition adds eps · (1 + 3), so the bound is 8·eps
  // in total.
  EXPECT_EQ(sum.err, 4 * eps + eps * 4);
  // Product of x and 2: relative errors add.
  BoundedValue prod = eval_expr_with(tree(R"({"*":[{"n":3},{"n":2}]})"), {}).value();
  EXPECT_EQ(prod.re, 6.0);
  // Three shares of eps, one for each factor and one more, are scaled by the product 6. The order
  // of the additions may differ, hence the comparison within a few units in the last place.
  EXPECT_DOUBLE_EQ(prod.err, (eps + eps + eps) * 6);
  // A negative exponent on a base whose error reaches its size: unbounded.
  BoundedValue inv = eval_expr_with(tree(R"({"^":[{"+":[{"n":1e-20},{"n":-1e-20}]},{"n":-1}]})"), {}).value();
  // The base comes out as 0 with a positive bound, so the true base may be arbitrarily close to
  // zero and its reciprocal arbitrarily large.
  EXPECT_EQ(inv.err, INFINITY);
  // Functions add half an ulp of the result; exp scales by the result.
  BoundedValue e = eval_expr_with(tree(R"({"f":"exp","a":[{"n":2}]})"), {}).value();
  EXPECT_EQ(e.re, fm_exp(2.0));
  // The argument 2 has a bound of 2·eps, which exp multiplies by its slope exp(2). The function's
  // own share is 4.44e-16, or 2·eps, times the result.
  EXPECT_DOUBLE_EQ(e.err, 2 * eps * fm_exp(2.0) + fm_exp(2.0) * 4.440892098500626e-16);
  // Failures pass through.
  EXPECT_EQ(eval_expr_with(tree(R"({"s":"q"})"), {}).error(), "no value for q");
}

TEST(Estimates, OrderEstimate) {
  ValueTable t;
  // The order is the base-10 logarithm of the magnitude, 1000 / ln 10 = 434.29, found although the
  // value itself overflows as the next line shows.
  EXPECT_EQ(order_estimate(tree(R"({"f":"exp","a":[{"n":1000}]})"), t), 434.2944819032518);
  EXPECT_EQ(eval(R"({"f":"exp","a":[{"n":1000}]})").re, INFINITY);
  EXPECT_EQ(order_estimate(tree(R"({"+":[{"f":"exp","a":[{"n":1000}]},{"n":1}]})"), t), 434.2944819032518);
  // Two equal and opposite terms leave nothing whose order could be told, so the result is empty.
  EXPECT_FALSE(order_estimate(
      tree(R"({"+":[{"f":"exp","a":[{"n":1000}]},{"*":[{"n":-1},{"f":"exp","a":[{"n":1000}]}]}]})"), t));
  // The orders of factors add, 434.29 - 434.29 = 0, where multiplying the values would give
  // infinity times zero.
  EXPECT_EQ(order_estimate(tree(R"({"*":[{"f":"exp","a":[{"n":1000}]},{"f":"exp","a":[{"n":-1000}]}]})"), t), 0.0);
  EXPECT_EQ(order_estimate(tree(R"({"n":1000})"), t), 3.0);
  EXPECT_EQ(order_estimate(tree(R"({"*":[]})"), t), 0.0);
  EXPECT_FALSE(order_estimate(tree(R"({"+":[]})"), t));
  // Zero has no logarithm, so it has no order either.
  EXPECT_FALSE(order_estimate(tree(R"({"n":0})"), t));
  EXPECT_FALSE(order_estimate(tree(R"({"s":"missing"})"), t));
  // 10^-400 underflows, its order survives.
  EXPECT_EQ(order_estimate(tree(R"({"^":[{"n":10},{"n":-400}]})"), t), -400.0);
  // decimal_order agrees for ordinary values but gives nothing for 10^-400, which order_estimate
  // still handles.
  EXPECT_EQ(decimal_order(tree(R"({"n":100})"), t), 2.0);
  EXPECT_FALSE(decimal_order(tree(R"({"^":[{"n":10},{"n":-400}]})"), t));
}

TEST(Estimates, SignEstimate) {
  ValueTable t;
  EXPECT_EQ(sign_estimate(tree(R"({"^":[{"n":-2},{"n":3}]})"), t), -1);
  EXPECT_EQ(sign_estimate(tree(R"({"^":[{"n":-2},{"n":2}]})"), t), 1);
  // A negative base to a fractional power is not real, so it has no sign.
  EXPECT_FALSE(sign_estimate(tree(R"({"^":[{"n":-2},{"n":0.5}]})"), t));
  EXPECT_EQ(sign_estimate(tree(R"({"f":"exp","a":[{"n":5000}]})"), t), 1);
  EXPECT_EQ(sign_estimate(tree(R"({"*":[{"n":-1},{"f":"exp","a":[{"n":5000}]}]})"), t), -1);
  // The huge negative term outweighs the 1, so the sign is known without a finite value for the
  // sum.
  EXPECT_EQ(sign_estimate(tree(R"({"+":[{"n":1},{"*":[{"n":-1},{"f":"exp","a":[{"n":5000}]}]}]})"), t), -1);
  EXPECT_EQ(sign_estimate(tree(R"({"*":[]})"), t), 1);
  EXPECT_FALSE(sign_estimate(tree(R"({"n":0})"), t));
}

TEST(Estimates, AccuracyAndReliability) {
  ValueTable t{{"x", 1.0}};
  EXPECT_TRUE(is_accurate(tree(R"({"s":"x"})"), t));
  // A literal zero counts as accurate, although no bound can be judged relative to it.
  EXPECT_TRUE(is_accurate(tree(R"({"n":0})"), t));
  // Total cancellation: the bound exceeds the value.
  EXPECT_FALSE(is_accurate(tree(R"({"+":[{"n":1},{"n":1e-20},{"n":-1}]})"), t));
  EXPECT_FALSE(is_accurate(tree(R"({"s":"y"})"), t));
  // The order can be trusted even where the value overflows or, on the next line, underflows.
  EXPECT_TRUE(order_is_reliable(tree(R"({"f":"exp","a":[{"n":1000}]})"), t));
  EXPECT_TRUE(order_is_reliable(tree(R"({"^":[{"n":10},{"n":-400}]})"), t));
  EXPECT_TRUE(order_is_reliable(tree(R"({"*":[]})"), t));
  EXPECT_FALSE(order_is_reliable(tree(R"({"+":[{"n":1},{"n":1e-20},{"n":-1}]})"), t));
}

TEST(Estimates, ContainsLog1pAndSumAt) {
  // The search goes into exponents and, on the next line, into an argument after the first.
  EXPECT_TRUE(contains_log1p(tree(R"({"^":[{"n":2},{"f":"log1p","a":[{"s":"x"}]}]})")));
  EXPECT_TRUE(contains_log1p(tree(R"({"f":"sin","a":[{"n":1},{"f":"log1p","a":[{"n":1}]}]})")));
  EXPECT_FALSE(contains_log1p(tree(R"({"f":"log","a":[{"s":"x"}]})")));

  // The two trees sum to x + 2x. With x replaced by 3 this gives 9, not the 3 that the table's own
  // x = 1 would give.
  std::vector<ExprTree> trees{tree(R"({"s":"x"})"), tree(R"({"*":[{"n":2},{"s":"x"}]})")};
  ValueTable t{{"x", 1.0}};
  auto r = sum_at(trees, t, "x", 3.0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 9.0);
  EXPECT_GT(r->second, 0.0);
  EXPECT_EQ(t.at("x"), 1.0);  // the table itself is not changed
  EXPECT_EQ(sum_at({}, t, "x", 3.0), (std::pair<double, double>{0.0, 0.0}));
  // A sum that is not real, or a symbol without a value as on the next line, gives no result
  // rather than a partial one.
  EXPECT_FALSE(sum_at({tree(R"({"c":[1,1]})")}, t, "x", 3.0));
  EXPECT_FALSE(sum_at({tree(R"({"s":"z"})")}, t, "x", 3.0));
}

}  // namespace
}  // namespace expr_test
}  // namespace qv::expr
