#pragma once
// The runtime's math and cmath modules: functions of Python's math and cmath
// called by name on one dynamic value, the gamma machinery, and the float
// logarithm kernels log10, log1p and log2 that other modules share.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/result.h"
#include "qv_engine/runtime/value.h"

namespace qv {

// ---- math ----

// math.<name>(x). Float for the analytic functions, Bool for isnan, isinf and
// isfinite, Int or BigInt for ceil, floor and trunc. A name the module does
// not serve is Unsupported "math.<name>" (after x converted to a float).
PyResult<PyValue> math_call(std::string_view name, const PyValue& x);

// "log": fm_log(x); "log10": fm_log10(x); any other name: fm_log2(x).
double math_log_base(std::string_view name, double x);

// NaN from a finite input: "math domain error"; NaN from a non-finite input:
// the Float NaN; infinity from a finite input: Overflow; else the Float r.
PyResult<PyValue> float_result_check(double r, bool input_finite);

// Value "math domain error" (shared by math and cmath).
PyError math_domain_error();

// Result of the gamma functions: failed without overflow is a domain error,
// failed with overflow an Overflow error.
struct GammaOutcome {
  bool failed = false;
  bool overflow = false;
  double value = 0.0;
};

// The gamma function and log|gamma| (Lanczos approximation).
GammaOutcome math_gamma(double x);
GammaOutcome math_lgamma(double x);
// The Lanczos rational sum for x > 0.
double lanczos_gamma(double x);
// sin(pi*x) for finite x, exact at integers and half-integers.
double sinpi(double x);

// Float logarithm kernels. They never fail: log10(+-0) and log2(+-0) are
// -infinity, log1p(-1) is -infinity, arguments below the domain give NaN.
double fm_log10(double x);
double fm_log1p(double x);
double fm_log2(double x);

// ---- cmath ----

// cmath.<name>(x) for x taken as a complex number. Analytic functions give a
// Complex, phase a Float, polar a Tuple of two Floats, isnan and isfinite a
// Bool. A name the module does not serve is Unsupported "cmath.<name>"
// whatever x is; a non-numeric x is Type "unsupported operand for <name>".
PyResult<PyValue> cmath_call(std::string_view name, const PyValue& x);

// The single argument of a cmath function as a complex number, or Type
// "unsupported operand for <name>" (also for a count other than one).
PyResult<Complex> cmath_argument(std::span<const PyValue> args, std::string_view name);

// Complex kernels on finite (re, im). An infinite or NaN part gives
// Unsupported "cmath.<kernel> of an infinite or nan argument".
PyResult<Complex> cmath_exp(double re, double im);
PyResult<Complex> cmath_log(double re, double im);
PyResult<Complex> cmath_log10(double re, double im);
PyResult<Complex> cmath_sqrt(double re, double im);
PyResult<Complex> cmath_cosh(double re, double im);
PyResult<Complex> cmath_sinh(double re, double im);
PyResult<Complex> cmath_tanh(double re, double im);
PyResult<Complex> cmath_acos(double re, double im);
PyResult<Complex> cmath_acosh(double re, double im);
PyResult<Complex> cmath_asinh(double re, double im);
PyResult<Complex> cmath_atanh(double re, double im);
// Rotations into the hyperbolic kernels (errors name those kernels).
PyResult<Complex> cmath_cos(double re, double im);
PyResult<Complex> cmath_sin(double re, double im);
PyResult<Complex> cmath_tan(double re, double im);
PyResult<Complex> cmath_asin(double re, double im);
PyResult<Complex> cmath_atan(double re, double im);

// |re + im j| for polar: an infinite part gives infinity (even beside NaN),
// else a NaN part NaN; a finite argument with an infinite modulus Overflow.
PyResult<double> cmath_modulus(double re, double im);

}  // namespace qv
