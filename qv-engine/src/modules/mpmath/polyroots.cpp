// polyroots in doubles: simultaneous Weierstrass (Durand-Kerner) corrections
// from the powers of 0.4+0.9i, three Newton steps per root, cleanup of tiny
// parts and a stable sort by (|im|, re).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

constexpr int kMaxSweeps = 200;
constexpr int kNewtonSteps = 3;

// The iteration's own complex arithmetic. Its product adds the imaginary
// terms as ar*bi + ai*br and its quotient is Smith's without a zero-divisor
// error, unlike the runtime's complex_mul and complex_div; kept as they are.
Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
bool is_zero(Complex a) { return a.re == 0.0 && a.im == 0.0; }
bool is_finite_root(Complex a) { return std::isfinite(a.re) && std::isfinite(a.im); }
double size(Complex a) { return std::hypot(a.re, a.im); }

// u / d by Smith's algorithm; a NaN part of d gives (NaN, NaN).
Complex smith_div(Complex u, Complex d) {
  const double c = d.re;
  const double e = d.im;
  if (std::isnan(c) || std::isnan(e)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  if (std::fabs(c) >= std::fabs(e)) {
    const double t = e / c;
    const double den = c + e * t;
    return {(u.re + u.im * t) / den, (u.im - u.re * t) / den};
  }
  const double t = c / e;
  const double den = c * t + e;
  return {(u.re * t + u.im) / den, (u.im * t - u.re) / den};
}

// p(z) = sum of a_k z^(n-k) by Horner's rule.
Complex poly_value(const std::vector<Complex>& a, Complex z) {
  Complex u;
  for (const Complex& ak : a) u = u * z + ak;
  return u;
}

// p'(z) by Horner's rule over (n-k) a_k, k = 0..n-1.
Complex poly_derivative(const std::vector<Complex>& a, Complex z) {
  const size_t n = a.size() - 1;
  Complex u;
  for (size_t k = 0; k < n; ++k) {
    const double m = static_cast<double>(n - k);
    u = u * z + Complex{m * a[k].re, m * a[k].im};
  }
  return u;
}

// Largest value, NaN values ignored (NaN when all are NaN).
double max_ignoring_nan(const std::vector<double>& xs) {
  double m = std::numeric_limits<double>::quiet_NaN();
  for (double x : xs) {
    if (!std::isnan(x) && (std::isnan(m) || x > m)) m = x;
  }
  return m;
}

PyError zero_polynomial() {
  return PyError::value("Input to polyroots must not be the zero polynomial");
}

}  // namespace

PyResult<PyValue> mp_polyroots(std::span<const PyValue> coefficients) {
  std::vector<Complex> c;
  c.reserve(coefficients.size());
  for (const PyValue& v : coefficients) {
    if (v.is(PyKind::Complex)) {
      c.push_back({v.re(), v.im()});
    } else {
      QV_TRY(double x, value_to_f64(v));
      c.push_back({x, 0.0});
    }
  }
  if (c.empty() || is_zero(c[0])) return zero_polynomial();
  if (c.size() == 1) return list_from_vec({});

  const size_t n = c.size() - 1;
  std::vector<Complex> a(c.size());
  for (size_t k = 0; k <= n; ++k) a[k] = smith_div(c[k], c[0]);

  double amax = 1.0;
  for (const Complex& ak : a) {
    const double s = size(ak);
    if (s > amax) amax = s;  // NaN sizes compare false and are ignored
  }
  const double tol = 1e-15 * amax;

  std::vector<Complex> z(n);
  const Complex step{0.4, 0.9};
  Complex power{1.0, 0.0};
  for (size_t k = 0; k < n; ++k) {
    z[k] = power;
    power = power * step;
  }

  // The starting corrections of 1.0 are placeholders, not measured
  // corrections: the first sweep always runs, so that a large coefficient
  // (a tolerance above 1) cannot end the iteration before it starts.
  std::vector<double> err(n, 1.0);
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    if (sweep > 0 && tol > max_ignoring_nan(err)) break;
    for (size_t k = 0; k < n; ++k) {
      // A sweep costs n^2 steps of the work budget, so that a huge degree
      // cannot run unchecked.
      QV_CHECK(work_step());
      Complex u = poly_value(a, z[k]);
      for (size_t m = 0; m < n; ++m) {
        if (m == k) continue;
        QV_CHECK(work_step());
        const Complex d = z[k] - z[m];
        if (is_zero(d)) continue;
        u = smith_div(u, d);
      }
      z[k] = z[k] - u;
      err[k] = size(u);
    }
  }

  for (Complex& root : z) {
    for (int s = 0; s < kNewtonSteps; ++s) {
      const Complex d = poly_derivative(a, root);
      const Complex v = poly_value(a, root);
      if (is_zero(d)) continue;
      const Complex q = smith_div(v, d);
      if (!is_finite_root(q)) break;
      root = root - q;
    }
  }
  for (const Complex& root : z) {
    if (!is_finite_root(root)) return PyError::unsupported("polyroots did not converge");
  }

  for (Complex& root : z) {
    const double r = size(root);
    if (r < 1e-14) {
      root = Complex{};
      continue;
    }
    const double q = 1e-10 * std::max(r, 1.0);
    if (std::fabs(root.im) < q) {
      root.im = 0.0;
    } else if (std::fabs(root.re) < q) {
      root.re = 0.0;
    }
  }
  std::stable_sort(z.begin(), z.end(), [](const Complex& x, const Complex& y) {
    const double ix = std::fabs(x.im);
    const double iy = std::fabs(y.im);
    if (ix != iy) return ix < iy;
    return mp_detail::total_order_key(x.re) < mp_detail::total_order_key(y.re);
  });

  std::vector<PyValue> out;
  out.reserve(n);
  for (const Complex& root : z) {
    out.push_back(root.im == 0.0 ? PyValue::from_float(root.re)
                                 : PyValue::from_complex(root.re, root.im));
  }
  return list_from_vec(std::move(out));
}

}  // namespace qv
