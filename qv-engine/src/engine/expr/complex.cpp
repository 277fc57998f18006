// Principal-value complex helpers of expression evaluation. They take the
// real road whenever an imaginary part is exactly zero, so real formulas give
// exactly the real kernels' results.
#include <cmath>

#include "engine/expr/expr_detail.h"
#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/num/kernels.h"

namespace qv::expr {

// Evaluates elementary functions on principal branches, with complex_pow resting on complex_log
// for whatever its real cases leave over. Arcsine and arccosine take the real kernel inside [-1,
// 1]; elsewhere both go through asin_log, which takes its square root as a complex_pow with
// exponent 0.5 and then calls complex_log, so a change to the branch chosen in complex_log reaches
// all of them.
Complex complex_exp(Complex z) {
  double r = fm_exp(z.re);
  if (is_zero(z.im)) return {r, 0.0};
  return {r * std::cos(z.im), r * std::sin(z.im)};
}

Complex complex_log(Complex z) {
  // A negative real falls through to atan2: -1 with imaginary part +0 gets the angle pi.
  if (z.re > 0.0 && is_zero(z.im)) return {fm_log(z.re), 0.0};
  return {fm_log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

Complex complex_sin(Complex z) {
  if (is_zero(z.im)) return {std::sin(z.re), 0.0};
  return {std::sin(z.re) * fm_cosh(z.im), std::cos(z.re) * fm_sinh(z.im)};
}

Complex complex_cos(Complex z) {
  if (is_zero(z.im)) return {std::cos(z.re), 0.0};
  return {std::cos(z.re) * fm_cosh(z.im), -(std::sin(z.re) * fm_sinh(z.im))};
}

namespace {

// log(iz + sqrt(1 - z^2)), shared by asin and acos.
Complex asin_log(Complex z) {
  double a = z.re, b = z.im;
  // The real case writes +0 because -2ab would be -0 for a = 2; atan2 would then give w = -3 the
  // angle -pi and turn the root into -i*sqrt(3).
  Complex w = is_zero(b) ? Complex{1.0 - a * a, 0.0} : Complex{1.0 - a * a + b * b, -2.0 * a * b};
  Complex s = complex_pow(w, {0.5, 0.0});
  return complex_log({s.re - b, s.im + a});
}

bool is_integer(double x) { return std::isfinite(x) && std::trunc(x) == x; }

}  // namespace

Complex complex_asin(Complex z) {
  if (is_zero(z.im) && std::fabs(z.re) <= 1.0) return {std::asin(z.re), 0.0};
  Complex l = asin_log(z);
  return {l.im, -l.re};
}

Complex complex_acos(Complex z) {
  if (is_zero(z.im) && std::fabs(z.re) <= 1.0) return {std::acos(z.re), 0.0};
  Complex l = asin_log(z);
  return {1.5707963267948966 - l.im, l.re};
}

Complex complex_pow(Complex z, Complex w) {
  double a = z.re, b = z.im, c = w.re, d = w.im;
  if (is_zero(b)) {
    if (is_zero(d) && (a > 0.0 || is_integer(c))) return {fm_pow(a, c), 0.0};
    if (is_zero(d) && a == 0.0 && !is_integer(c)) return {c > 0.0 ? 0.0 : INFINITY, 0.0};
    if (!is_zero(d) && a == 0.0) return {c > 0.0 ? 0.0 : NAN, 0.0};
  }
  Complex l = complex_log(z);
  if (is_zero(d) && is_zero(l.im)) return {fm_exp(c * l.re), 0.0};
  // This is exp(w log z) split up: the modulus takes c*l.re - d*l.im, the angle d*l.re + c*l.im.
  double r = fm_exp(c * l.re - d * l.im);
  double theta = l.re * d + c * l.im;
  if (is_zero(theta)) return {r, 0.0};
  return {r * std::cos(theta), r * std::sin(theta)};
}

}  // namespace qv::expr
