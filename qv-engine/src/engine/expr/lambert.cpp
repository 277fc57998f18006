// The real Lambert W function: a series start near the branch point, an
// asymptotic or logarithmic start elsewhere, then Halley's iteration.
#include <cmath>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/num/kernels.h"

namespace qv::expr {

namespace {

// W around the branch point in p = sqrt(2(e x + 1)).
double branch_series(double u) {
  double u2 = u * u, u3 = u2 * u, u4 = u3 * u;
  return -1.0 + u - u2 / 3.0 + 0.1527777777777778 * u3 - 0.07962962962962963 * u4;
}

// L1 - L2 + L2/L1, the asymptotic start for large |log|.
double asymptotic(double l1, double l2) { return l1 - l2 + l2 / l1; }

}  // namespace

Result<double> lambert_w(double x, bool lower) {
  if (std::isnan(x)) return fail("LambertW of NaN");
  // e*x + 1 with the low part of e added, so that t is 0 at x = -1/e.
  double t = (2.718281828459045 * x + 1.0) + 1.4456468917292502e-16 * x;
  if (t < 0.0) {
    if (t >= -1.7763568394002505e-15) return -1.0;
    return fail("LambertW below -1/e has no real value");
  }
  if (lower && x >= 0.0) return fail("the lower branch of LambertW is real only for -1/e <= x < 0");
  if (x == 0.0) return 0.0;
  if (std::isinf(x)) return INFINITY;

  double p = std::sqrt(2.0 * t);
  double w;
  if (lower) {
    if (p < 0.001) return branch_series(-p);
    if (p < 0.5) {
      w = branch_series(-p);
    } else {
      double l1 = fm_log(-x);
      w = asymptotic(l1, fm_log(-l1));
    }
  } else {
    if (p < 0.001) return branch_series(p);
    if (p < 0.5) {
      w = branch_series(p);
    } else if (x < 3.0) {
      w = fm_log(1.0 + x);
    } else {
      double l1 = fm_log(x);
      w = asymptotic(l1, fm_log(l1));
    }
  }

  for (int step = 0; step < 64; ++step) {
    double ew = fm_exp(w);
    double f = w * ew - x;
    double d = ew * (w + 1.0) - (w + 2.0) * f / (2.0 * (w + 1.0));
    if (d == 0.0 || !std::isfinite(d)) break;
    double delta = f / d;
    w -= delta;
    if ((std::fabs(w) + 1.0) * 8.881784197001252e-16 >= std::fabs(delta)) return w;
  }
  if (!std::isfinite(w) || std::fabs(fm_exp(w) * w - x) > std::fmax(std::fabs(x), 1e-300) * 1e-13)
    return fail("LambertW did not converge");
  return w;
}

}  // namespace qv::expr
