// Roots of a polynomial given highest power first, and their order for
// output. Degrees 1 and 2 have closed forms; above that the Durand-Kerner
// iteration runs from fixed points on a circle of the Cauchy radius, so the
// result depends on the input alone, followed by a few Newton steps.
#include <memory>
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/sort.h"

namespace sp::filters {

namespace {

constexpr int kMaxSweeps = 500;
constexpr int kNewtonSteps = 3;

// p(z) and p'(z) of the monic coefficients a[0..n], each term a[k] z^(n-k)
// (a[k] (n-k) z^(n-k-1) for the derivative), added left to right from the
// int 0 as the builtin sum does.
class MonicPoly {
 public:
  explicit MonicPoly(std::vector<PyValue> a) : a_(std::move(a)), n_(static_cast<int64_t>(a_.size()) - 1) {}

  PyResult<PyValue> value(const PyValue& z) const {
    std::vector<PyValue> terms;
    terms.reserve(a_.size());
    for (int64_t k = 0; k <= n_; ++k) {
      QV_TRY(PyValue power, qv::py_pow(z, I(n_ - k)));
      QV_TRY(PyValue term, qv::py_mul(a_[static_cast<size_t>(k)], power));
      terms.push_back(std::move(term));
    }
    return sum(terms);
  }

  PyResult<PyValue> derivative(const PyValue& z) const {
    std::vector<PyValue> terms;
    terms.reserve(a_.size());
    for (int64_t k = 0; k < n_; ++k) {
      QV_TRY(PyValue scaled, qv::py_mul(a_[static_cast<size_t>(k)], I(n_ - k)));
      QV_TRY(PyValue power, qv::py_pow(z, I(n_ - k - 1)));
      QV_TRY(PyValue term, qv::py_mul(scaled, power));
      terms.push_back(std::move(term));
    }
    return sum(terms);
  }

 private:
  static PyResult<PyValue> sum(const std::vector<PyValue>& terms) {
    PyValue total = I(0);
    for (const PyValue& t : terms) {
      QV_TRY(PyValue next, qv::py_add(total, t));
      total = std::move(next);
    }
    return total;
  }

  std::vector<PyValue> a_;
  int64_t n_;
};

PyResult<PyValue> abs_max(const std::vector<PyValue>& values) {
  std::vector<PyValue> mags;
  mags.reserve(values.size());
  for (const PyValue& v : values) {
    QV_TRY(PyValue m, qv::py_abs(v));
    mags.push_back(std::move(m));
  }
  return max_of(qv::list_from_vec(std::move(mags)));
}

PyResult<std::vector<PyValue>> iterate_roots(const std::vector<PyValue>& a) {
  const int64_t n = static_cast<int64_t>(a.size()) - 1;
  MonicPoly poly(a);
  QV_TRY(PyValue bound, abs_max(std::vector<PyValue>(a.begin() + 1, a.end())));
  QV_TRY(PyValue radius, qv::py_add(I(1), bound));
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(transform::kPi)));
  std::vector<PyValue> z;
  z.reserve(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    QV_TRY(PyValue t1, qv::py_mul(two_pi, I(k)));
    QV_TRY(PyValue t2, qv::py_truediv(t1, I(n)));
    QV_TRY(PyValue angle, qv::py_add(t2, F(0.4)));
    QV_TRY(PyValue j_angle, qv::py_mul(C(0.0, 1.0), angle));
    QV_TRY(PyValue e, qv::cmath_call("exp", j_angle));
    QV_TRY(PyValue start, qv::py_mul(radius, e));
    z.push_back(std::move(start));
  }
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    std::vector<PyValue> next;
    next.reserve(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
      PyValue prod = C(1.0, 0.0);
      for (size_t j = 0; j < z.size(); ++j) {
        if (j == i) continue;
        QV_TRY(PyValue d, qv::py_sub(z[i], z[j]));
        QV_TRY(PyValue p2, qv::py_mul(prod, d));
        prod = std::move(p2);
      }
      if (!is_zero(prod)) {
        QV_TRY(PyValue pz, poly.value(z[i]));
        QV_TRY(PyValue corr, qv::py_truediv(pz, prod));
        QV_TRY(PyValue zi, qv::py_sub(z[i], corr));
        next.push_back(std::move(zi));
      } else {
        // Two approximations coincide: nudge this one apart.
        QV_TRY(PyValue zi, qv::py_add(z[i], F(1e-09)));
        next.push_back(std::move(zi));
      }
    }
    std::vector<PyValue> moves;
    moves.reserve(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
      QV_TRY(PyValue d, qv::py_sub(next[i], z[i]));
      moves.push_back(std::move(d));
    }
    QV_TRY(PyValue shift, abs_max(moves));
    QV_TRY(PyValue largest, abs_max(next));
    QV_TRY(PyValue scale, max2(F(1.0), largest));
    QV_TRY(PyValue limit, qv::py_mul(F(1e-15), scale));
    QV_TRY(bool converged, qv::py_le(shift, limit));
    z = std::move(next);
    if (converged) break;
  }
  std::vector<PyValue> polished;
  polished.reserve(z.size());
  for (PyValue w : z) {
    for (int step_no = 0; step_no < kNewtonSteps; ++step_no) {
      QV_TRY(PyValue d, poly.derivative(w));
      if (is_zero(d)) break;
      QV_TRY(PyValue pw, poly.value(w));
      QV_TRY(PyValue step, qv::py_truediv(pw, d));
      QV_TRY(PyValue w_mag, qv::py_abs(w));
      QV_TRY(PyValue floor, max2(F(1.0), w_mag));
      QV_TRY(PyValue limit, qv::py_mul(F(1e-06), floor));
      QV_TRY(PyValue step_mag, qv::py_abs(step));
      QV_TRY(bool too_far, qv::py_lt(limit, step_mag));
      if (too_far) break;
      QV_TRY(PyValue moved, qv::py_sub(w, step));
      w = std::move(moved);
    }
    polished.push_back(std::move(w));
  }
  return polished;
}

// The key (round(w.real, 9), -w.imag) of a complex root.
class RootSortKey final : public qv::PyCallable {
 public:
  PyResult<PyValue> call(std::span<const PyValue> args) override {
    if (args.size() != 1) return PyError::type("root_sort_key() takes 1 argument");
    QV_TRY(PyValue re, qv::py_real(args[0]));
    QV_TRY(PyValue rounded, qv::py_round(re, true, 9));
    QV_TRY(PyValue im, qv::py_imag(args[0]));
    QV_TRY(PyValue neg, qv::py_unary_neg(im));
    return qv::tuple_from_vec({std::move(rounded), std::move(neg)});
  }
};

// 1e-12 * max(1.0, abs(z)).
PyResult<PyValue> real_tolerance(const PyValue& z) {
  QV_TRY(PyValue mag, qv::py_abs(z));
  QV_TRY(PyValue floor, max2(F(1.0), mag));
  return qv::py_mul(F(1e-12), floor);
}

}  // namespace

PyResult<PyValue> polynomial_roots(const PyValue& coefficients) {
  QV_TRY(std::vector<PyValue> given, qv::value_iter(coefficients));
  std::vector<PyValue> p;
  p.reserve(given.size());
  for (const PyValue& c : given) {
    const PyValue one[1] = {c};
    QV_TRY(PyValue z, qv::py_complex(one));
    p.push_back(std::move(z));
  }
  size_t lead = 0;
  while (lead < p.size() && is_zero(p[lead])) ++lead;
  p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(lead));
  if (p.empty()) return PyError::value("the polynomial is identically zero");
  size_t zc = 0;
  while (1 < p.size() && is_zero(p.back())) {
    p.pop_back();
    ++zc;
  }
  const size_t n = p.size() - 1;
  std::vector<PyValue> roots(zc, C(0.0, 0.0));
  if (n == 0) return qv::list_from_vec(std::move(roots));
  std::vector<PyValue> a;
  a.reserve(p.size());
  for (const PyValue& x : p) {
    QV_TRY(PyValue q, qv::py_truediv(x, p[0]));
    a.push_back(std::move(q));
  }
  if (n == 1) {
    QV_TRY(PyValue r, qv::py_unary_neg(a[1]));
    roots.push_back(std::move(r));
    return qv::list_from_vec(std::move(roots));
  }
  if (n == 2) {
    // The numerically stable quadratic formula: q takes the root of the
    // larger modulus, the other is a[2] / q.
    QV_TRY(PyValue sq, qv::py_mul(a[1], a[1]));
    QV_TRY(PyValue four_c, qv::py_mul(I(4), a[2]));
    QV_TRY(PyValue d, qv::py_sub(sq, four_c));
    QV_TRY(PyValue s, qv::cmath_call("sqrt", d));
    QV_TRY(PyValue conj, qv::py_call_method(a[1], "conjugate", {}));
    QV_TRY(PyValue dot, qv::py_mul(conj, s));
    QV_TRY(PyValue dot_re, qv::py_real(dot));
    QV_TRY(bool aligned, qv::py_le(I(0), dot_re));
    PyValue t = s;
    if (!aligned) {
      QV_TRY(PyValue neg, qv::py_unary_neg(s));
      t = std::move(neg);
    }
    QV_TRY(PyValue sum, qv::py_add(a[1], t));
    QV_TRY(PyValue neg_sum, qv::py_unary_neg(sum));
    QV_TRY(PyValue q, qv::py_truediv(neg_sum, I(2)));
    if (!is_zero(q)) {
      QV_TRY(PyValue other, qv::py_truediv(a[2], q));
      roots.push_back(std::move(q));
      roots.push_back(std::move(other));
    } else {
      roots.push_back(C(0.0, 0.0));
      roots.push_back(C(0.0, 0.0));
    }
    return qv::list_from_vec(std::move(roots));
  }
  QV_TRY(std::vector<PyValue> found, iterate_roots(a));
  for (PyValue& r : found) roots.push_back(std::move(r));
  return qv::list_from_vec(std::move(roots));
}

PyResult<PyValue> order_roots(const PyValue& roots) {
  QV_TRY(std::vector<PyValue> all, qv::value_iter(roots));
  std::vector<PyValue> real;
  for (const PyValue& z : all) {
    QV_TRY(PyValue tol, real_tolerance(z));
    QV_TRY(PyValue im, qv::py_imag(z));
    QV_TRY(PyValue im_mag, qv::py_abs(im));
    QV_TRY(bool is_real, qv::py_le(im_mag, tol));
    if (!is_real) continue;
    QV_TRY(PyValue re, qv::py_real(z));
    QV_TRY(PyValue re_f, qv::py_float(re));
    QV_TRY(PyValue clean, qv::py_add(re_f, F(0.0)));
    real.push_back(std::move(clean));
  }
  std::vector<PyValue> complex_roots;
  for (const PyValue& z : all) {
    QV_TRY(PyValue tol, real_tolerance(z));
    QV_TRY(PyValue im, qv::py_imag(z));
    QV_TRY(PyValue im_mag, qv::py_abs(im));
    QV_TRY(bool is_complex, qv::py_lt(tol, im_mag));
    if (!is_complex) continue;
    QV_TRY(PyValue re, qv::py_real(z));
    QV_TRY(PyValue re_clean, qv::py_add(re, F(0.0)));
    QV_TRY(PyValue im_clean, qv::py_add(im, F(0.0)));
    const PyValue parts[2] = {re_clean, im_clean};
    QV_TRY(PyValue clean, qv::py_complex(parts));
    complex_roots.push_back(std::move(clean));
  }
  QV_TRY(PyValue real_sorted, qv::py_sorted(qv::list_from_vec(std::move(real)), false));
  const PyValue key = qv::function_value(std::make_unique<RootSortKey>());
  QV_TRY(PyValue complex_sorted,
         qv::py_sorted_key(qv::list_from_vec(std::move(complex_roots)), key, false));
  return qv::py_add(real_sorted, complex_sorted);
}

}  // namespace sp::filters
