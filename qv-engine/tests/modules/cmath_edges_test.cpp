// cmath_call on its edges: branch cuts with signed zeros, the subnormal and
// huge branches, refusals of non-finite arguments, errors and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math_test_util.h"
#include "qv_engine/modules/math/math.h"

namespace qv {
namespace cmath_edges_test {
namespace {

using namespace math_test;

// Checks the complex math entry point against a table of function name, argument and wanted
// outcome, where the outcome is a value or an exact error. Helpers from the shared math test
// header build the arguments and compare results, and one loop sends the whole table through
// cmath_call. Two further tests cover the step that takes the single argument out of an argument
// list, and the rule that real input still gives a complex result.
struct CmathCase {
  const char* name;
  PyValue x;
  Outcome want;
};

// Builds the refusal for a non-finite argument. The name passed in is that of the kernel that
// reports, which may differ from the function called: cos reports as cosh, asin as asinh and log10
// as log.
PyError refused(const char* kernel) {
  return PyError::unsupported(std::string("cmath.") + kernel + " of an infinite or nan argument");
}

// On a branch cut the sign of a zero picks the side: sqrt of -4 + 0i is 2i, but with -0.0 as
// imaginary part it is -2i. A change that drops the sign of zero breaks these rows first.
TEST(CmathCall, EdgeTable) {
  const double pi = 3.141592653589793;
  // Several rows sit just beside a limit. exp(709.5) still fits in a double while exp(710)
  // overflows. polar of 1.5e308 + 1.5e308i has finite parts, but its modulus of about 2.1e308 does
  // not fit. log of 1 + 1e-20i must keep the real part 5e-41, half the square of 1e-20, which is
  // lost if the modulus is first rounded to 1.
  const std::vector<CmathCase> cases = {
      // Square roots and the side of the cut.
      {"sqrt", I(4), C(2.0, 0.0)},
      {"sqrt", I(-4), C(0.0, 2.0)},
      {"sqrt", C(-4.0, -0.0), C(0.0, -2.0)},
      {"sqrt", C(-4.0, 0.0), C(0.0, 2.0)},
      {"sqrt", C(0.0, -0.0), C(0.0, -0.0)},
      {"sqrt", C(-0.0, 0.0), C(0.0, 0.0)},
      {"sqrt", F(1e-320), C(9.99994433575849e-161, 0.0)},
      {"sqrt", C(1e308, 1e308), C(1.09868411346781e+154, 4.5508986056222734e+153)},
      {"sqrt", B(true), C(1.0, 0.0)},
      {"sqrt", Fr(1, 4), C(0.5, 0.0)},

      // Logarithms.
      {"log", I(0), Domain()},
      {"log", C(-0.0, -0.0), Domain()},
      {"log10", F(0.0), Domain()},
      {"log", I(-1), C(0.0, pi)},
      {"log", C(-1.0, -0.0), C(0.0, -pi)},
      {"log10", I(-100), C(2.0, 1.3643763538418412)},
      {"log", C(1.0, 1e-20), C(5e-41, 1e-20)},
      {"log", I(1), C(0.0, 0.0)},

      // Exponentials and overflow.
      {"exp", C(710.0, 0.0), Ovf()},
      {"exp", C(709.5, 0.0), C(1.3549863193146326e+308, 0.0)},
      {"exp", I(0), C(1.0, 0.0)},
      {"cosh", C(800.0, 0.0), Ovf()},
      {"sinh", C(-800.0, 0.0), Ovf()},
      {"cos", C(0.0, 800.0), Ovf()},
      {"sin", C(0.0, -800.0), Ovf()},
      {"tanh", C(800.0, 1.0), C(1.0, 0.0)},
      {"tanh", C(-800.0, 0.0), C(-1.0, 0.0)},

      // Refusals name the kernel that reports.
      {"exp", C(kInf, 0.0), refused("exp")},
      {"log", C(0.0, kNaN), refused("log")},
      {"log10", F(kInf), refused("log")},
      {"sqrt", F(-kInf), refused("sqrt")},
      {"cos", C(kInf, 0.0), refused("cosh")},
      {"cosh", C(0.0, kInf), refused("cosh")},
      {"sin", F(kNaN), refused("sinh")},
      {"sinh", F(kNaN), refused("sinh")},
      {"tan", C(1.0, kNaN), refused("tanh")},
      {"tanh", F(kInf), refused("tanh")},
      {"acos", F(kInf), refused("acos")},
      {"acosh", F(kNaN), refused("acosh")},
      {"asin", F(kInf), refused("asinh")},
      {"asinh", C(kInf, 1.0), refused("asinh")},
      {"atan", C(kNaN, 0.0), refused("atanh")},
      {"atanh", F(-kInf), refused("atanh")},

      // atanh and atan at their singular points and on the cut.
      {"atanh", I(1), Domain()},
      {"atanh", I(-1), Domain()},
      {"atan", C(0.0, 1.0), Domain()},
      {"atan", C(0.0, -1.0), Domain()},
      {"atanh", C(2.0, 0.0), C(0.5493061443340549, 1.5707963267948966)},
      {"atanh", C(2.0, -0.0), C(0.5493061443340549, -1.5707963267948966)},

      // phase, polar and the classifiers.
      {"phase", I(-1), F(pi)},
      {"phase", C(-1.0, -0.0), F(-pi)},
      {"phase", C(kNaN, 1.0), F(kNaN)},
      {"polar", C(3.0, 4.0), Tup({F(5.0), F(0.9272952180016122)})},
      {"polar", C(1.5e308, 1.5e308), Ovf()},
      {"polar", C(kInf, kNaN), Tup({F(kInf), F(kNaN)})},
      {"polar", C(kNaN, -kInf), Tup({F(kInf), F(kNaN)})},
      {"polar", C(kNaN, 1.0), Tup({F(kNaN), F(kNaN)})},
      {"isnan", C(1.0, kNaN), B(true)},
      {"isnan", C(kInf, 1.0), B(false)},
      {"isfinite", C(kInf, 1.0), B(false)},
      {"isfinite", I(7), B(true)},

      // Names are looked up before the argument is converted.
      {"isnan", S("x"), PyError::type("unsupported operand for isnan")},
      {"sqrt", PyValue::none(), PyError::type("unsupported operand for sqrt")},
      {"exp2", S("x"), PyError::unsupported("cmath.exp2")},
      {"exp2", F(1.0), PyError::unsupported("cmath.exp2")},
      {"lgamma", F(1.0), PyError::unsupported("cmath.lgamma")},
      {"degrees", F(1.0), PyError::unsupported("cmath.degrees")},
      {"", F(1.0), PyError::unsupported("cmath.")},
  };
  // A failed row does not stop the loop, and its message gives the call, since several rows share
  // a function name.
  for (const auto& c : cases) {
    EXPECT_TRUE(matches(cmath_call(c.name, c.x), c.want)) << c.name << "(" << show(c.x) << ")";
  }
}

// Exactly one numeric argument is accepted. No argument, two arguments and a text all give the
// same type error, which carries the name of the calling function.
TEST(CmathCall, ArgumentCountAndKinds) {
  const std::vector<PyValue> one = {C(1.0, 2.0)};
  auto r = cmath_argument(one, "exp");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), (Complex{1.0, 2.0}));
  const std::vector<PyValue> none;
  EXPECT_EQ(cmath_argument(none, "exp").error(), PyError::type("unsupported operand for exp"));
  const std::vector<PyValue> two = {F(1.0), F(2.0)};
  EXPECT_EQ(cmath_argument(two, "log").error(), PyError::type("unsupported operand for log"));
  const std::vector<PyValue> text = {S("1")};
  EXPECT_EQ(cmath_argument(text, "sqrt").error(), PyError::type("unsupported operand for sqrt"));
}

// A real argument inside the real domain must not collapse the result to a float: callers can rely
// on the Complex kind whatever the imaginary part is.
TEST(CmathCall, ResultsStayComplexWithZeroImaginaryPart) {
  for (const char* name : {"exp", "sqrt", "cos", "cosh", "acos", "asinh", "atan", "log10"}) {
    auto r = cmath_call(name, F(0.5));
    // Stops the test on an error, because the next line reads the value.
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_EQ(r.value().kind(), PyKind::Complex) << name;
  }
}

}  // namespace
}  // namespace cmath_edges_test
}  // namespace qv
