// Complex product, quotient and magnitude, each step one rounded double
// operation (the build never contracts a*b+c into an fma).
#include <cmath>

#include "qv_engine/runtime/arith.h"

namespace qv {

Complex complex_mul(Complex a, Complex b) {
  const double ar = a.re, ai = a.im, br = b.re, bi = b.im;
  return {ar * br - ai * bi, ai * br + ar * bi};
}

PyResult<Complex> complex_div(Complex a, Complex b) {
  const double ar = a.re, ai = a.im, br = b.re, bi = b.im;
  const double abs_br = std::fabs(br), abs_bi = std::fabs(bi);
  if (abs_br >= abs_bi) {
    if (br == 0.0) return PyError::zero_division();
    const double e = bi / br;
    const double d = bi * e + br;
    return Complex{(ar + ai * e) / d, (ai - ar * e) / d};
  }
  if (abs_bi >= abs_br) {
    const double e = br / bi;
    const double d = br * e + bi;
    return Complex{(ar * e + ai) / d, (ai * e - ar) / d};
  }
  return Complex{NAN, NAN};  // a NaN part of the divisor
}

namespace {
double magnitude(double re, double im) {
  double ar = std::fabs(re), ai = std::fabs(im);
  double x = ar > ai ? ar : ai;
  if (x == 0.0) return 0.0;
  int e = 0;
  std::frexp(x, &e);
  if (e < -1023) {
    // 2^-e would overflow: scale subnormal inputs up, and the result back.
    constexpr double up = 0x1p1022, down = 0x1p-1022;
    return magnitude(ar * up, ai * up) * down;
  }
  const double s = std::ldexp(1.0, -e);
  const double u = ar * s, v = ai * s;
  // Exact squares as (high, low) pairs.
  const double uh = u * u, ul = std::fma(u, u, -uh);
  const double vh = v * v, vl = std::fma(v, v, -vh);
  const double L = vl + ul;
  // Compensated sum, starting from the constant 1.
  const double t = 1.0 + uh;
  const double l1 = (1.0 - t) + uh;
  const double S = t + vh;
  const double l2 = ((t - S) + vh) + l1;
  const double r = std::sqrt((L + l2) + (S - 1.0));
  // One correction step.
  const double q = r * r, ql = std::fma(-r, r, q);
  const double D = S - q;
  const double l3 = (S - D) - q;
  const double residual = (D - 1.0) + ((l3 + l2) + (ql + L));
  return (residual / (r + r) + r) / s;
}
}  // namespace

double complex_abs(double re, double im) {
  if (std::isinf(re) || std::isinf(im)) return INFINITY;
  if (std::isnan(re) || std::isnan(im)) return NAN;
  return magnitude(re, im);
}

}  // namespace qv
