// Special functions computed in doubles: the Riemann zeta function by
// Euler-Maclaurin summation, the incomplete gamma function, and the
// log-gamma behind beta.
#include <cmath>

#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/num/kernels.h"

namespace qv {
namespace {

// B_2j / (2j)! for j = 1..10, as these decimal literals.
constexpr double kZetaCoefficients[10] = {
    0.08333333333333333,     -0.001388888888888889,   3.3068783068783064e-05,
    -8.267195767195768e-07,  2.08767569878681e-08,    -5.284190138687493e-10,
    1.338253653068468e-11,   -3.3896802963225827e-13, 8.586062056277845e-15,
    -2.174868698558062e-16,
};

constexpr double kZetaTiny = 1e-300;
constexpr double kHuge = 9.999999999999999e299;

}  // namespace

PyResult<PyValue> mp_zeta(double s) {
  if (s == 1.0) return PyError::value("zeta(1) is a pole");
  if (s < 1.0) return PyError::unsupported("mpmath.zeta for s <= 1");
  if (s > 60.0) return PyValue::from_float(fm_pow(3.0, -s) + (fm_pow(2.0, -s) + 1.0));

  // Euler-Maclaurin with N = 12: the first 11 terms summed from the
  // smallest, the tail integral, half the 12th term and ten corrections.
  double sum = fm_pow(11.0, -s);
  for (int k = 10; k >= 1; --k) sum = sum + fm_pow(static_cast<double>(k), -s);
  const double b = fm_pow(12.0, -1.0 - s);
  double value = ((0.5 * fm_pow(12.0, -s) + fm_pow(12.0, 1.0 - s) / (s - 1.0)) + sum) +
                 kZetaCoefficients[0] * s * b;
  double rising = s;  // s (s+1) ... (s + 2j - 2)
  double bj = b;      // 12^(-1-s) / 144^(j-1)
  for (int j = 2; j <= 10; ++j) {
    const double m = static_cast<double>(2 * j - 2);
    rising = ((s + m) - 1.0) * (s + m) * rising;
    bj = bj / 144.0;
    value = value + kZetaCoefficients[j - 1] * rising * bj;
  }
  return PyValue::from_float(value);
}

GammaPQ gammainc_pq(double a, double x) {
  if (x <= 0.0) return {0.0, 1.0};
  if (std::isinf(x) && x > 0.0) return {1.0, 0.0};
  const GammaOutcome lg_out = math_lgamma(a);
  const double lg = lg_out.failed ? INFINITY : lg_out.value;
  const double pre = fm_exp(fm_log(x) * a - x - lg);
  if (x < a + 1.0) {
    // Series of the lower function.
    double e = 1.0 / a, f = e, ap = a;
    for (int i = 0; i < 100000; ++i) {
      ap = ap + 1.0;
      f = (x / ap) * f;
      e = e + f;
      if (std::fabs(e) * 1e-17 > std::fabs(f)) break;
    }
    const double p = pre * e;
    return {p, 1.0 - p};
  }
  // Continued fraction of the upper function (modified Lentz).
  double b = x + 1.0 - a;
  double h = 1.0 / b, d = h, c = kHuge;
  for (int i = 1; i <= 99999; ++i) {
    const double id = static_cast<double>(i);
    const double an = (id - a) * (-id);
    b = b + 2.0;
    const double t = an * d + b;
    d = std::fabs(t) < kZetaTiny ? kHuge : 1.0 / t;
    c = an / c + b;
    if (std::fabs(c) < kZetaTiny) c = kZetaTiny;
    const double delta = c * d;
    h = h * delta;
    if (std::fabs(delta - 1.0) < 1e-17) break;
  }
  const double q = pre * h;
  return {1.0 - q, q};
}

PyResult<PyValue> mp_gammainc(double a, double x) {
  if (!(a > 0.0)) return PyError::unsupported("mpmath.gammainc of an order <= 0");
  const GammaPQ pq = gammainc_pq(a, x);
  const GammaOutcome g = math_gamma(a);
  if (g.failed) return PyError::overflow();
  const double u = pq.p < 0.5 ? 1.0 - pq.p : pq.q;
  return PyValue::from_float(u * g.value);
}

PyResult<double> lgamma_for_beta(double x) {
  const GammaOutcome g = math_lgamma(x);
  if (g.failed) return PyError::value("beta");
  return g.value;
}

}  // namespace qv
