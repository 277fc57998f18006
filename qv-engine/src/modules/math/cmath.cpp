// cmath_call: the functions of Python's cmath module by name. The kernels use
// the classic formulas that stay accurate near the branch cuts (signed zeros
// choose the side) and avoid intermediate overflow. Arguments with an
// infinite or NaN part are refused, except by phase, polar, isnan and
// isfinite, which only classify or measure.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"
#include "runtime/arith_detail.h"

namespace qv {
namespace {

// Past this size the kernels halve both parts before hypot. Two parts at DBL_MAX then give about
// 0.71 * DBL_MAX instead of infinity.
constexpr double kLarge = 4.4942328371557893e307;       // DBL_MAX / 4
// cmath_atanh squares its parts up to this bound. The sum of two such squares stays near DBL_MAX /
// 2.
constexpr double kSqrtLarge = 6.703903964971298e153;    // sqrt(kLarge)
constexpr double kLogLarge = 708.3964185322641;         // ln(kLarge)
constexpr double kSqrtTiny = 1.4916681462400413e-154;   // sqrt(DBL_MIN)
constexpr double kTiny = 2.2250738585072014e-308;       // DBL_MIN
constexpr double kLn2 = 0.6931471805599453;
// ln 4. For large z the inverse functions need log(2|z|), computed as log(|z| / 2) + ln 4.
constexpr double kTwoLn2 = 1.3862943611198906;
// 53 * ln 2, which takes the 2^53 scaling in cmath_log back out of the logarithm.
constexpr double k53Ln2 = 36.7368005696771;

bool finite_pair(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

PyError refused(const char* kernel) {
  std::string m = "cmath.";
  m += kernel;
  m += " of an infinite or nan argument";
  return PyError::unsupported(std::move(m));
}

// Reads the variables a and b of the calling kernel and returns from that kernel, so it fits only
// functions whose parameters have these names.
#define QV_REQUIRE_FINITE(kernel)                      \
  do {                                                 \
    if (!finite_pair(a, b)) return refused(kernel);    \
  } while (0)

// When b is 0 and the exponential is infinite, the imaginary part is 0 * inf = NaN, but the real
// part is then infinite and still reports the overflow.
PyResult<Complex> overflow_checked(double re, double im) {
  if (std::isinf(re) || std::isinf(im)) return PyError::overflow();
  return Complex{re, im};
}

// Square root of a finite pair (no checks).
Complex sqrt_finite(double a, double b) {
  // Returns early because s would be 0 and the division by 2s below would give NaN. Passing b
  // through keeps the sign of its zero.
  if (a == 0.0 && b == 0.0) return {0.0, b};
  const double A = std::fabs(a);
  const double B = std::fabs(b);
  double s;
  if (A < kTiny && B < kTiny) {
    // hypot would be subnormal: scale up by 2^53, take the root, scale back.
    const double as = A * 0x1p53;
    // s is sqrt((A + |z|) / 2). The root turns the 2^53 scale into 2^26.5, and the factor 2^-27
    // removes that and supplies the remaining 1/sqrt(2).
    s = std::sqrt(as + std::hypot(as, B * 0x1p53)) * 0x1p-27;
  } else {
    // Dividing by 8 keeps A + |z| finite for the largest inputs, and the factor 2 restores the
    // scale. For 3 + 4i: 0.375 + 0.625 = 1, so s = 2, d = 4 / 4 = 1, and the root is 2 + 1i.
    const double a8 = A / 8.0;
    s = 2.0 * std::sqrt(a8 + std::hypot(a8, B / 8.0));
  }
  const double d = B / (2.0 * s);
  // The real part is never negative, and the imaginary part takes the sign of b, even of a zero.
  // So -4 + 0.0i gives 2i and -4 - 0.0i gives -2i.
  if (a >= 0.0) return {s, std::copysign(d, b)};
  return {d, std::copysign(s, b)};
}

// Multiplies by -i. The circular functions call their hyperbolic partner with iz = (-b, a) and
// turn the result back with this.
Complex swap_rotate(const Complex& s) { return {s.im, -s.re}; }

PyError cmath_unsupported(std::string_view name) {
  std::string m = "cmath.";
  m.append(name);
  return PyError::unsupported(std::move(m));
}

enum class CmathFn {
  Exp, Log, Cos, Sin, Tan, Sqrt, Cosh, Sinh, Tanh, Acos, Asin, Atan,
  Log10, Acosh, Asinh, Atanh, Phase, Polar, IsNan, IsFinite, None
};

// Switching on the length first leaves at most seven comparisons. Matching is exact and
// case-sensitive, and an unknown name gives None rather than an error.
CmathFn lookup_cmath(std::string_view n) {
  switch (n.size()) {
    case 3:
      if (n == "exp") return CmathFn::Exp;
      if (n == "log") return CmathFn::Log;
      if (n == "cos") return CmathFn::Cos;
      if (n == "sin") return CmathFn::Sin;
      if (n == "tan") return CmathFn::Tan;
      break;
    case 4:
      if (n == "sqrt") return CmathFn::Sqrt;
      if (n == "cosh") return CmathFn::Cosh;
      if (n == "sinh") return CmathFn::Sinh;
      if (n == "tanh") return CmathFn::Tanh;
      if (n == "acos") return CmathFn::Acos;
      if (n == "asin") return CmathFn::Asin;
      if (n == "atan") return CmathFn::Atan;
      break;
    case 5:
      if (n == "log10") return CmathFn::Log10;
      if (n == "acosh") return CmathFn::Acosh;
      if (n == "asinh") return CmathFn::Asinh;
      if (n == "atanh") return CmathFn::Atanh;
      if (n == "phase") return CmathFn::Phase;
      if (n == "polar") return CmathFn::Polar;
      if (n == "isnan") return CmathFn::IsNan;
      break;
    case 8:
      if (n == "isfinite") return CmathFn::IsFinite;
      break;
  }
  return CmathFn::None;
}

PyResult<PyValue> complex_result(PyResult<Complex> r) {
  if (!r.ok()) return std::move(r).take_error();
  return PyValue::from_complex(r.value().re, r.value().im);
}

}  // namespace

PyResult<Complex> cmath_exp(double a, double b) {
  QV_REQUIRE_FINITE("exp");
  if (a > kLogLarge) {
    // exp(a) alone may overflow while exp(a) * cos(b) does not.
    const double l = fm_exp(a - 1.0);
    // The factor e must come last. At a = 710, b = pi/4, exp(710) is infinite, but exp(709) is
    // about 8.2e307; times 0.707 and then e it gives a finite 1.58e308.
    return overflow_checked(std::cos(b) * l * std::numbers::e, std::sin(b) * l * std::numbers::e);
  }
  const double l = fm_exp(a);
  return overflow_checked(std::cos(b) * l, std::sin(b) * l);
}

PyResult<Complex> cmath_cosh(double a, double b) {
  QV_REQUIRE_FINITE("cosh");
  if (std::fabs(a) > kLogLarge) {
    // Moves a one step toward zero. At this size cosh(a) equals e * cosh(|a| - 1) to double
    // precision, because the exp(-|a|) term is negligible.
    const double a1 = a - std::copysign(1.0, a);
    return overflow_checked(std::cos(b) * fm_cosh(a1) * std::numbers::e, std::sin(b) * fm_sinh(a1) * std::numbers::e);
  }
  return overflow_checked(std::cos(b) * fm_cosh(a), std::sin(b) * fm_sinh(a));
}

// sinh(a + ib) = sinh(a) cos(b) + i cosh(a) sin(b), with the same split by e as cmath_cosh.
// cmath_sin relies on it too.
PyResult<Complex> cmath_sinh(double a, double b) {
  QV_REQUIRE_FINITE("sinh");
  if (std::fabs(a) > kLogLarge) {
    const double a1 = a - std::copysign(1.0, a);
    return overflow_checked(std::cos(b) * fm_sinh(a1) * std::numbers::e, std::sin(b) * fm_cosh(a1) * std::numbers::e);
  }
  return overflow_checked(std::cos(b) * fm_sinh(a), std::sin(b) * fm_cosh(a));
}

PyResult<Complex> cmath_tanh(double a, double b) {
  QV_REQUIRE_FINITE("tanh");
  if (std::fabs(a) > kLogLarge) {
    // The real part has already rounded to 1 in magnitude. The exponential is below the smallest
    // double here, so the imaginary part becomes a zero with the sign of sin(b) * cos(b).
    return Complex{std::copysign(1.0, a),
                 4.0 * std::sin(b) * std::cos(b) * fm_exp(-2.0 * std::fabs(a))};
  }
  const double tx = fm_tanh(a);
  const double ty = std::tan(b);
  // cx * cx stands for 1 - tx * tx, which would lose its digits to cancellation as tx nears 1.
  const double cx = 1.0 / fm_cosh(a);
  const double txty = tx * ty;
  const double d = 1.0 + txty * txty;
  return Complex{tx * (1.0 + ty * ty) / d, ((ty / d) * cx) * cx};
}

PyResult<Complex> cmath_log(double a, double b) {
  QV_REQUIRE_FINITE("log");
  const double A = std::fabs(a);
  const double B = std::fabs(b);
  double re;
  if (A > kLarge || B > kLarge) {
    re = fm_log(std::hypot(A / 2.0, B / 2.0)) + kLn2;
  } else if (A < kTiny && B < kTiny) {
    // The logarithm has a pole at zero. This must precede the scaling, which cannot lift a zero.
    if (A == 0.0 && B == 0.0) return math_domain_error();
    re = fm_log(std::hypot(A * 0x1p53, B * 0x1p53)) - k53Ln2;
  } else {
    const double h = std::hypot(A, B);
    if (0.71 <= h && h <= 1.73) {
      // Near the unit circle log(h) loses digits; log1p(h^2 - 1)/2 does not.
      const double M = A > B ? A : B;
      const double m = A > B ? B : A;
      // This is h^2 - 1 without squaring M. With h between 0.71 and 1.73, M lies between 0.5 and
      // 2, so M - 1 is exact. For 0.6 + 0.8i: -0.2 * 1.8 + 0.36 = 0, the log of modulus 1.
      re = fm_log1p((M - 1.0) * (M + 1.0) + m * m) / 2.0;
    } else {
      re = fm_log(h);
    }
  }
  // atan2 honours the sign of a zero b: -1 + 0.0i gives pi and -1 - 0.0i gives -pi.
  return Complex{re, std::atan2(b, a)};
}

PyResult<Complex> cmath_log10(double a, double b) {
  QV_TRY(Complex r, cmath_log(a, b));
  return Complex{r.re / std::numbers::ln10, r.im / std::numbers::ln10};
}

// Needs no overflow check, since the root of a finite number is far inside the float range.
PyResult<Complex> cmath_sqrt(double a, double b) {
  QV_REQUIRE_FINITE("sqrt");
  return sqrt_finite(a, b);
}

PyResult<Complex> cmath_acos(double a, double b) {
  QV_REQUIRE_FINITE("acos");
  if (std::fabs(a) > kLarge || std::fabs(b) > kLarge) {
    const double l = fm_log(std::hypot(a / 2.0, b / 2.0)) + kTwoLn2;
    // The imaginary part has the sign opposite to b, including when b is a zero.
    return Complex{std::atan2(std::fabs(b), a), std::copysign(std::fabs(l), -b)};
  }
  // Roots of 1 - z and 1 + z. Negating b directly keeps the side of the cut: for z = 2 + 0.0i, s1
  // is -1i and s2 is 1.732, so the result is 0 - 1.317i.
  const Complex s1 = sqrt_finite(1.0 - a, -b);
  const Complex s2 = sqrt_finite(1.0 + a, b);
  return Complex{2.0 * std::atan2(s1.re, s2.re),
               std::asinh(s2.re * s1.im - s2.im * s1.re)};
}

PyResult<Complex> cmath_acosh(double a, double b) {
  QV_REQUIRE_FINITE("acosh");
  if (std::fabs(a) > kLarge || std::fabs(b) > kLarge) {
    return Complex{fm_log(std::hypot(a / 2.0, b / 2.0)) + kTwoLn2, std::atan2(b, a)};
  }
  // The roots of z - 1 and z + 1 are taken separately, which avoids squaring z and leaves the
  // signed zero of b untouched.
  const Complex s1 = sqrt_finite(a - 1.0, b);
  const Complex s2 = sqrt_finite(a + 1.0, b);
  return Complex{std::asinh(s1.re * s2.re + s1.im * s2.im),
               2.0 * std::atan2(s1.im, s2.re)};
}

PyResult<Complex> cmath_asinh(double a, double b) {
  QV_REQUIRE_FINITE("asinh");
  if (std::fabs(a) > kLarge || std::fabs(b) > kLarge) {
    const double l = fm_log(std::hypot(a / 2.0, b / 2.0)) + kTwoLn2;
    // The real part follows the sign of a, while |a| in atan2 keeps the angle within -pi/2 to
    // pi/2.
    return Complex{std::copysign(std::fabs(l), a), std::atan2(b, std::fabs(a))};
  }
  // s1 is the root of 1 - iz and s2 the root of 1 + iz.
  const Complex s1 = sqrt_finite(1.0 + b, -a);
  const Complex s2 = sqrt_finite(1.0 - b, a);
  return Complex{std::asinh(s1.re * s2.im - s1.im * s2.re),
               std::atan2(b, s1.re * s2.re - s1.im * s2.im)};
}

PyResult<Complex> cmath_atanh(double a, double b) {
  QV_REQUIRE_FINITE("atanh");
  // False for -0.0, so a zero real part goes straight on. For z = -1 the inner call meets the pole
  // at 1 and its domain error is passed out.
  if (a < 0.0) {
    // atanh(z) = -atanh(-z); -a > 0, so this recurses once at most.
    QV_TRY(Complex r, cmath_atanh(-a, -b));
    return Complex{-r.re, -r.im};
  }
  const double B = std::fabs(b);
  if (a > kSqrtLarge || B > kSqrtLarge) {
    // Large |z|: atanh(z) ~ 1/z +- i pi/2.
    const double h = std::hypot(a / 2.0, b / 2.0);
    // The real part of 1/z is a / |z|^2. With h = |z| / 2 it becomes a / 4 / h / h, and dividing
    // in steps avoids a square that could overflow.
    return Complex{a / 4.0 / h / h, std::copysign((std::numbers::pi / 2), b)};
  }
  // Next to the pole b * b would underflow and the general formula would divide by zero, so the
  // limit form is used.
  if (a == 1.0 && B < kSqrtTiny) {
    if (b == 0.0) return math_domain_error();
    return Complex{-fm_log(std::sqrt(B) / std::sqrt(std::hypot(B, 2.0))),
                 std::copysign(std::atan2(2.0, -B) / 2.0, b)};
  }
  // The real part is ln(|1 + z|^2 / |1 - z|^2) / 4. For z = 0.5: 4 * 0.5 / 0.25 = 8, and ln(9) / 4
  // is about 0.549.
  return Complex{fm_log1p(4.0 * a / ((1.0 - a) * (1.0 - a) + b * b)) / 4.0,
               -std::atan2(-2.0 * b, (1.0 + a) * (1.0 - a) - b * b) / 2.0};
}

// cos(z) = cosh(iz), so no rotation back is needed.
PyResult<Complex> cmath_cos(double a, double b) { return cmath_cosh(-b, a); }

PyResult<Complex> cmath_sin(double a, double b) {
  QV_TRY(Complex s, cmath_sinh(-b, a));
  return swap_rotate(s);
}

PyResult<Complex> cmath_tan(double a, double b) {
  QV_TRY(Complex t, cmath_tanh(-b, a));
  return swap_rotate(t);
}

PyResult<Complex> cmath_asin(double a, double b) {
  QV_TRY(Complex s, cmath_asinh(-b, a));
  return swap_rotate(s);
}

// atan(z) = -i atanh(iz), so the poles at 1 and -1 turn into domain errors at z = i and z = -i.
PyResult<Complex> cmath_atan(double a, double b) {
  QV_TRY(Complex t, cmath_atanh(-b, a));
  return swap_rotate(t);
}

PyResult<double> cmath_modulus(double a, double b) {
  // Infinity is tested before NaN, so a pair holding both has an infinite modulus.
  if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<double>::infinity();
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  const double r = complex_abs(a, b);
  // Finite parts can still have a modulus out of range: 1.5e308 in both gives about 2.1e308.
  if (std::isinf(r)) return PyError::overflow();
  return r;
}

// A wrong argument count and a value that does not convert to complex give the same error.
PyResult<Complex> cmath_argument(std::span<const PyValue> args, std::string_view name) {
  if (args.size() != 1) return arith_detail::unsupported_operand(name);
  auto z = value_to_complex(args[0]);
  if (!z) return arith_detail::unsupported_operand(name);
  return *z;
}

// The name is resolved before the argument is converted, so an unknown name is reported whatever x
// is.
PyResult<PyValue> cmath_call(std::string_view name, const PyValue& x) {
  const CmathFn fn = lookup_cmath(name);
  if (fn == CmathFn::None) return cmath_unsupported(name);
  auto z = value_to_complex(x);
  if (!z) return arith_detail::unsupported_operand(name);
  const double a = z->re;
  const double b = z->im;
  switch (fn) {
    case CmathFn::Exp:
      return complex_result(cmath_exp(a, b));
    case CmathFn::Log:
      return complex_result(cmath_log(a, b));
    case CmathFn::Cos:
      return complex_result(cmath_cos(a, b));
    case CmathFn::Sin:
      return complex_result(cmath_sin(a, b));
    case CmathFn::Tan:
      return complex_result(cmath_tan(a, b));
    case CmathFn::Sqrt:
      return complex_result(cmath_sqrt(a, b));
    case CmathFn::Cosh:
      return complex_result(cmath_cosh(a, b));
    case CmathFn::Sinh:
      return complex_result(cmath_sinh(a, b));
    case CmathFn::Tanh:
      return complex_result(cmath_tanh(a, b));
    case CmathFn::Acos:
      return complex_result(cmath_acos(a, b));
    case CmathFn::Asin:
      return complex_result(cmath_asin(a, b));
    case CmathFn::Atan:
      return complex_result(cmath_atan(a, b));
    case CmathFn::Log10:
      return complex_result(cmath_log10(a, b));
    case CmathFn::Acosh:
      return complex_result(cmath_acosh(a, b));
    case CmathFn::Asinh:
      return complex_result(cmath_asinh(a, b));
    case CmathFn::Atanh:
      return complex_result(cmath_atanh(a, b));
    case CmathFn::Phase:
      return PyValue::from_float(std::atan2(b, a));
    case CmathFn::Polar: {
      // The modulus comes first, so an overflow there fails the whole call and no tuple is built.
      QV_TRY(double r, cmath_modulus(a, b));
      std::vector<PyValue> items;
      items.reserve(2);
      items.push_back(PyValue::from_float(r));
      items.push_back(PyValue::from_float(std::atan2(b, a)));
      return tuple_from_vec(std::move(items));
    }
    case CmathFn::IsNan:
      return PyValue::from_bool(std::isnan(a) || std::isnan(b));
    case CmathFn::IsFinite:
      return PyValue::from_bool(finite_pair(a, b));
    case CmathFn::None:
      break;
  }
  return cmath_unsupported(name);
}

}  // namespace qv

// File-local macros end here (the file may share a translation unit).
#undef QV_REQUIRE_FINITE
