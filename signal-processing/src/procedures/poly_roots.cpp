// Roots of a polynomial given highest power first, and their order for
// output. Degrees 1 and 2 have closed forms; above that the Durand-Kerner
// iteration runs from fixed points on a circle of the Cauchy radius, so the
// result depends on the input alone, followed by a few Newton steps.
//
// Every answer is checked before it is given (Gerschgorin disks about the
// approximations, and Pellet's test about a cluster's mean); when the
// iteration stopped short of some roots, or its arithmetic left the double
// range, they are found again on a wide exponent range, and only the points
// that are not roots as closely as their multiplicity allows give way. The
// exact Schur-Cohn test decides whether all roots lie inside the unit
// circle.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"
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

namespace {

// The root search on the coefficients p (no zero at either end, degree
// n >= 1): the monic list, then the closed forms or the simultaneous
// iteration with its Newton steps. The n roots, in the order they were
// computed.
PyResult<std::vector<PyValue>> prescribed_roots(const std::vector<PyValue>& p) {
  const size_t n = p.size() - 1;
  std::vector<PyValue> a;
  a.reserve(p.size());
  for (const PyValue& x : p) {
    QV_TRY(PyValue q, qv::py_truediv(x, p[0]));
    a.push_back(std::move(q));
  }
  std::vector<PyValue> roots;
  if (n == 1) {
    QV_TRY(PyValue r, qv::py_unary_neg(a[1]));
    roots.push_back(std::move(r));
    return roots;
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
    return roots;
  }
  return iterate_roots(a);
}

// Errors that only say the arithmetic of the search left the double range:
// an overflow, a division by a zero that underflowed, cmath refusing an
// infinite argument. The roots are then found on the wide range instead.
bool range_failure(const PyError& e) {
  return e.kind == qv::PyErrorKind::Overflow || e.kind == qv::PyErrorKind::ZeroDivision ||
         e.kind == qv::PyErrorKind::Unsupported;
}

}  // namespace

// Roots checked and found again on a wide exponent range (WideComplex,
// procedures/wide_real.h): products and quotients round as doubles do, sums
// align exactly, and no polynomial of double coefficients can leave the
// range.
namespace wide_roots {
namespace {

constexpr double kUnit = 0x1p-53;  // the unit roundoff of doubles
constexpr double kSlack = 1.0 + 0x1p-30;  // covers the rounding of the bounds themselves
constexpr int kMaxAberthSweeps = 500;
constexpr double kTwoPi = 6.283185307179586;

using Wide = WideComplex;  // the one complex number of these checks

// p(z), p'(z) and sum |a[k]| |z|^(n-k), the size the rounding of p(z) is
// measured against, for the monic coefficients a (highest power first).
struct PolyAt {
  Wide value;
  Wide slope;
  Wide size;
};

PolyAt evaluate(const std::vector<Wide>& a, const Wide& z) {
  PolyAt r{a[0], {}, modulus(a[0])};
  const Wide mz = modulus(z);
  for (size_t k = 1; k < a.size(); ++k) {
    r.slope = r.slope * z + r.value;
    r.value = r.value * z + a[k];
    r.size = r.size * mz + modulus(a[k]);
  }
  return r;
}

// The relative change of coefficients the checks allow for: the rounding
// of the monic coefficients and of an evaluation by Horner's rule, with
// room to spare (and the rounding of decimal inputs within it).
double allowance(size_t n) { return 8.0 * static_cast<double>(n + 2) * kUnit; }

// What the checks found of a list of approximations: the groups of
// overlapping disks (each named by its first member), whether each group
// holds as many roots as it has members, as closely as their multiplicity
// allows, and then the error of each member.
struct Certified {
  bool disks_all = false;        // every group passed the disk test alone
  std::vector<size_t> group_of;  // per approximation
  std::vector<bool> group_ok;    // per group name
  std::vector<Wide> error;       // per approximation, where its group is ok

  bool all_ok() const {
    for (size_t g : group_of)
      if (!group_ok[g]) return false;
    return true;
  }
  std::vector<size_t> members(size_t g) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < group_of.size(); ++i)
      if (group_of[i] == g) out.push_back(i);
    return out;
  }
};

// The Taylor coefficients of p about c, lowest power first
// (p(c + w) = sum q[k] w^k), by repeated synthetic division, and for each a
// bound e[k] on how far the coefficients of any polynomial within the
// allowance lie from the computed ones: the change of the coefficients and
// the rounding of the divisions, each within the allowance times the same
// sums over the moduli.
void taylor_at(const std::vector<Wide>& a, const Wide& c, double tol, std::vector<Wide>& q, std::vector<Wide>& e) {
  const size_t n = a.size() - 1;
  std::vector<Wide> b = a;
  std::vector<Wide> s(n + 1);
  for (size_t k = 0; k <= n; ++k) s[k] = modulus(a[k]);
  const Wide mc = modulus(c);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 1; j <= n - i; ++j) {
      b[j] = b[j] + c * b[j - 1];
      s[j] = s[j] + mc * s[j - 1];
    }
  q.assign(n + 1, Wide{});
  e.assign(n + 1, Wide{});
  for (size_t k = 0; k <= n; ++k) {
    q[k] = b[n - k];
    e[k] = s[n - k] * wide_complex(2.0 * tol * kSlack);
  }
}

// Pellet's test: when |q[m]| r^m > sum over k != m of |q[k]| r^k, the
// polynomial sum q[k] w^k has exactly m roots in |w| < r (Rouche's theorem
// against its term of degree m). The least radius, to a 2^-12 part of
// log2 r, that passes for every set of coefficients within e of q; none when
// no radius does. On t = log2 r each low term bounds the passing radii from
// below and each high term from above, and the sum of the other terms over
// r^m is convex in t, so its least value is found by a golden-section search
// and the least passing radius by bisection below it.
std::optional<Wide> pellet_radius(const std::vector<Wide>& q, const std::vector<Wide>& e, size_t m) {
  const size_t n = q.size() - 1;
  const Wide top = modulus(q[m]);
  if (!below(e[m], top)) return std::nullopt;
  const Wide lead = top - e[m];
  std::vector<Wide> other(n + 1);
  for (size_t k = 0; k <= n; ++k)
    if (k != m) other[k] = modulus(q[k]) + e[k];
  // A term alone reaches |q[m]| - e[m] at t = (log2 lead - log2 other) / (k - m).
  const double log_lead = log2_modulus(lead);
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k <= n; ++k) {
    if (k == m || is_zero(other[k])) continue;
    const double t = (log_lead - log2_modulus(other[k])) / (static_cast<double>(k) - static_cast<double>(m));
    if (k < m) lo = std::max(lo, t);
    else hi = std::min(hi, t);
  }
  if (!std::isfinite(lo) || !(lo < hi)) return std::nullopt;
  // Each of the m low terms is at most lead / 4m two plus log2 m above lo.
  if (!std::isfinite(hi)) hi = lo + std::log2(static_cast<double>(m)) + 3.0;
  const auto rest_at = [&](double t) {
    const Wide r = from_log2(t);
    const Wide inv = from_log2(-t);
    Wide sum;
    for (size_t k = 0; k <= n; ++k) {
      if (k == m || is_zero(other[k])) continue;
      Wide term = other[k];
      for (size_t j = 0; j < (k < m ? m - k : k - m); ++j) term = term * (k < m ? inv : r);
      sum = sum + term;
    }
    return sum;
  };
  const Wide margin = wide_complex(1.0 + 0x1p-28);  // covers the rounding of the sum
  const auto passes = [&](double t) { return below(rest_at(t) * margin, lead); };
  // Golden-section search for the least value of the convex sum on [lo, hi].
  const double g = 0.6180339887498949;
  double a = lo;
  double b = hi;
  double x1 = b - g * (b - a);
  double x2 = a + g * (b - a);
  Wide f1 = rest_at(x1);
  Wide f2 = rest_at(x2);
  for (int step = 0; step < 200 && b - a > 0x1p-12; ++step) {
    if (below(f1, f2)) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - g * (b - a);
      f1 = rest_at(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + g * (b - a);
      f2 = rest_at(x2);
    }
  }
  double pass = below(f1, f2) ? x1 : x2;
  if (!passes(pass)) return std::nullopt;
  // Bisection between lo, where a low term alone reaches the lead, and pass.
  double fail = lo;
  for (int step = 0; step < 200 && pass - fail > 0x1p-12; ++step) {
    const double mid = fail + (pass - fail) / 2.0;
    if (passes(mid)) pass = mid;
    else fail = mid;
  }
  return from_log2(pass);
}

// A complex number (re + i im) 2^e with integer parts, held exactly: the
// value of the polynomial at an approximation, exactly, from the given
// coefficients (themselves exact binary numbers).
struct Exact {
  qv::BigInt re;
  qv::BigInt im;
  int64_t e = 0;
};

Exact exact_of(const qv::Complex& x) {
  // Each part as a 53-bit integer times a power of two, then both on the
  // lower power.
  int e_re = 0;
  int e_im = 0;
  const double f_re = std::frexp(x.re, &e_re);
  const double f_im = std::frexp(x.im, &e_im);
  Exact out{qv::bigint_from_i64(static_cast<int64_t>(std::ldexp(f_re, 53))),
            qv::bigint_from_i64(static_cast<int64_t>(std::ldexp(f_im, 53))), 0};
  const int64_t lo_re = e_re - 53;
  const int64_t lo_im = e_im - 53;
  if (x.im == 0.0 || (x.re != 0.0 && lo_re <= lo_im)) {
    if (x.im != 0.0) mpz_mul_2exp(out.im.get_mpz_t(), out.im.get_mpz_t(), static_cast<mp_bitcnt_t>(lo_im - lo_re));
    out.e = lo_re;
  } else {
    if (x.re != 0.0) mpz_mul_2exp(out.re.get_mpz_t(), out.re.get_mpz_t(), static_cast<mp_bitcnt_t>(lo_re - lo_im));
    out.e = lo_im;
  }
  return out;
}

Exact exact_times(const Exact& x, const Exact& y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re, x.e + y.e};
}

Exact exact_plus(Exact x, Exact y) {
  if (x.e > y.e) std::swap(x, y);
  const auto shift = static_cast<mp_bitcnt_t>(y.e - x.e);
  mpz_mul_2exp(y.re.get_mpz_t(), y.re.get_mpz_t(), shift);
  mpz_mul_2exp(y.im.get_mpz_t(), y.im.get_mpz_t(), shift);
  return {x.re + y.re, x.im + y.im, x.e};
}

// An integer times 2^e on the wide range (its leading 62 bits).
Wide wide_of(const qv::BigInt& v, int64_t e, bool imaginary) {
  if (v == 0) return {};
  const size_t bits = mpz_sizeinbase(v.get_mpz_t(), 2);
  const size_t drop = bits > 62 ? bits - 62 : 0;
  qv::BigInt top;
  mpz_tdiv_q_2exp(top.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
  const double d = static_cast<double>(top.get_si());
  return wide_complex(imaginary ? 0.0 : d, imaginary ? d : 0.0, e + static_cast<int64_t>(drop));
}

// |p(z)| for the given coefficients (highest power first), to a rounding.
Wide exact_modulus_at(const std::vector<qv::Complex>& p, const Wide& z) {
  const qv::Complex zd = to_doubles(z);
  const Exact at = exact_of(zd);
  Exact v = exact_of(p[0]);
  for (size_t k = 1; k < p.size(); ++k) v = exact_plus(exact_times(v, at), exact_of(p[k]));
  return modulus(wide_of(v.re, v.e, false) + wide_of(v.im, v.e, true));
}

// How far a group of m points lies from the group's m roots: |p(z)| is
// |p[0]| times the product of the distances from z to all roots, and the
// others stand in for the roots outside the group, so for each member
// |p(z)| / (|p[0]| prod |z - other|) is the product of its distances to
// the group's roots. The largest of these over the members (none when a
// member meets another point); p(z) is exact, where its value computed in
// doubles would be rounding alone near a multiple root.
PyResult<std::optional<Wide>> distance_to_roots(const std::vector<qv::Complex>& p, const std::vector<Wide>& members,
                                                const std::vector<Wide>& others) {
  QV_CHECK(qv::work_steps(static_cast<uint64_t>(members.size() * p.size() * p.size())));
  const Wide lead = modulus(wide_complex(p[0].re, p[0].im, 0));
  Wide worst;
  for (const Wide& x : members) {
    Wide rest = lead;
    for (const Wide& o : others) rest = rest * modulus(x - o);
    if (is_zero(rest)) return std::optional<Wide>{};
    worst = larger(worst, exact_modulus_at(p, x) / rest);
  }
  return std::optional<Wide>{worst};
}

// Encloses the roots and decides which approximations z are roots.
//
// With distinct centres c[i] and Weierstrass corrections
// W[i] = p(c[i]) / prod (c[i] - c[j]), p is the characteristic polynomial of
// diag(c) - W 1^T, so by Gerschgorin every root of p lies in the union of the
// disks |w - c[i]| <= n |W[i]|, and a connected union of m disks holds
// exactly m roots. |p(c[i])| is bounded by its computed value plus the
// allowance times the size, which covers every polynomial within the
// allowance of the given one. Equal approximations are spread on a circle of
// the radius a cluster of their number has at this rounding, to make the
// centres distinct.
//
// A group passes the disk test when each member is a root of a polynomial
// within a few allowances of the given one (a small backward error) and its
// m disks are no wider than a few times
// (allowance * size / |rest of the product|)^(1/m), the reach rounding alone
// gives to m roots there: two approximations of one simple root, say, make
// disks as wide as the distance to the root they miss. The error of z[i] is
// then the farthest point of its group.
//
// The disks of m close approximations of an m-fold root grow as their
// distances shrink, so the better such a cluster the likelier it fails that
// test. A group that fails it still passes when Pellet's test about the mean
// of its members encloses m roots in a disk that meets no disk of another
// group (so they are the group's m roots) and the members with that disk
// lie within the same reach; the error of z[i] is then its distance from the
// mean plus the disk's radius.
PyResult<Certified> certify_roots(const std::vector<Wide>& a, const std::vector<Wide>& z) {
  const size_t n = z.size();
  QV_CHECK(qv::work_steps(static_cast<uint64_t>(4 * n * (n + 1))));
  const double tol = allowance(n);
  Certified out;
  out.group_of.resize(n);
  for (size_t i = 0; i < n; ++i) out.group_of[i] = i;
  out.group_ok.assign(n, false);
  out.error.assign(n, Wide{});
  std::vector<Wide> c = z;
  std::vector<bool> placed(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    std::vector<size_t> group;
    for (size_t j = i; j < n; ++j)
      if (same(z[j], z[i])) group.push_back(j);
    for (size_t j : group) placed[j] = true;
    if (group.size() < 2) continue;
    Wide rest = wide_complex(1.0);
    for (size_t j = 0; j < n; ++j)
      if (!same(z[j], z[i])) rest = rest * (z[i] - z[j]);
    const Wide spread = kth_root(evaluate(a, z[i]).size * wide_complex(tol) / modulus(rest), group.size());
    for (size_t l = 0; l < group.size(); ++l) {
      const double angle = kTwoPi * static_cast<double>(l) / static_cast<double>(group.size()) + 0.5;
      c[group[l]] = z[i] + spread * unit_at(angle);
    }
  }
  std::vector<Wide> radius(n);
  std::vector<bool> small_residual(n, true);
  for (size_t i = 0; i < n; ++i) {
    Wide prod = wide_complex(1.0);
    for (size_t j = 0; j < n; ++j)
      if (j != i) prod = prod * (c[i] - c[j]);
    if (is_zero(prod)) return out;
    const PolyAt at = evaluate(a, c[i]);
    // A backward error of more than a few allowances: not a root.
    if (below(at.size * wide_complex(15.0 * tol), modulus(at.value))) small_residual[i] = false;
    const Wide bound = modulus(at.value) + at.size * wide_complex(tol);
    radius[i] = bound / modulus(prod) * wide_complex(static_cast<double>(n) * kSlack);
  }
  // Groups of overlapping disks.
  std::vector<size_t>& group_of = out.group_of;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        if (group_of[i] == group_of[j]) continue;
        if (below(radius[i] + radius[j], modulus(c[i] - c[j]))) continue;
        const size_t from = std::max(group_of[i], group_of[j]);
        const size_t to = std::min(group_of[i], group_of[j]);
        for (size_t& g : group_of)
          if (g == from) g = to;
        merged = true;
      }
  }
  bool disks_all = true;
  for (size_t g = 0; g < n; ++g) {
    const std::vector<size_t> members = out.members(g);
    if (members.empty()) continue;
    const size_t m = members.size();
    Wide centre;
    for (size_t i : members) centre = centre + c[i];
    centre = centre / wide_complex(static_cast<double>(m));
    Wide rest = wide_complex(1.0);
    for (size_t j = 0; j < n; ++j)
      if (group_of[j] != g) rest = rest * (centre - c[j]);
    if (is_zero(rest)) {
      disks_all = false;
      continue;
    }
    const Wide size = evaluate(a, centre).size;
    const Wide reach =
        kth_root(size * wide_complex(2.0 * static_cast<double>(n) * tol) / modulus(rest), m);
    const Wide limit = reach * wide_complex(8.0 * static_cast<double>(m));
    Wide width;
    bool residuals = true;
    for (size_t i : members) {
      width = larger(width, modulus(c[i] - centre) + radius[i]);
      residuals = residuals && small_residual[i];
    }
    const bool disks = residuals && !below(limit, width);
    disks_all = disks_all && disks;
    if (disks) {
      for (size_t i : members) {
        Wide far;
        for (size_t j : members) far = larger(far, modulus(z[i] - c[j]) + radius[j]);
        out.error[i] = far * wide_complex(kSlack);
      }
    }
    out.group_ok[g] = disks;
    if (disks) continue;
    // Pellet's test about the mean of the members: about a hundred sums of
    // n terms in its searches.
    QV_CHECK(qv::work_steps(static_cast<uint64_t>(100 * (n + 1) * (n + 1))));
    Wide mean;
    for (size_t i : members) mean = mean + z[i];
    mean = mean / wide_complex(static_cast<double>(m));
    std::vector<Wide> q;
    std::vector<Wide> e;
    taylor_at(a, mean, tol, q, e);
    const std::optional<Wide> r = pellet_radius(q, e, m);
    bool pellet = r.has_value();
    for (size_t j = 0; j < n && pellet; ++j)
      if (group_of[j] != g && !below(*r + radius[j], modulus(mean - c[j]))) pellet = false;
    Wide spread;
    for (size_t i : members) spread = larger(spread, modulus(z[i] - mean));
    if (pellet && !below(limit, spread + *r)) {
      for (size_t i : members) out.error[i] = (modulus(z[i] - mean) + *r) * wide_complex(kSlack);
      out.group_ok[g] = true;
    }
  }
  out.disks_all = disks_all;
  return out;
}

// Starting points of Aberth's iteration on circles read off the Newton
// polygon of log2 |coefficient| against the power: an edge from power j1 to
// j2 stands for j2 - j1 roots of modulus about
// (|c[j1]| / |c[j2]|)^(1 / (j2 - j1)), so roots of very different sizes
// each start near their own size.
std::vector<Wide> polygon_starts(const std::vector<Wide>& a) {
  const size_t n = a.size() - 1;
  std::vector<double> height(n + 1, 0.0);
  std::vector<size_t> hull;
  for (size_t j = 0; j <= n; ++j) {
    const Wide& cj = a[n - j];
    if (is_zero(cj)) continue;
    height[j] = log2_modulus(cj);
    while (hull.size() >= 2) {
      const size_t o = hull[hull.size() - 2];
      const size_t q = hull.back();
      // Drop q when it lies on or below the chord from o to j.
      const double lhs = (height[q] - height[o]) * static_cast<double>(j - o);
      const double rhs = (height[j] - height[o]) * static_cast<double>(q - o);
      if (lhs > rhs) break;
      hull.pop_back();
    }
    hull.push_back(j);
  }
  std::vector<Wide> z;
  z.reserve(n);
  for (size_t h = 0; h + 1 < hull.size(); ++h) {
    const size_t j1 = hull[h];
    const size_t j2 = hull[h + 1];
    const size_t count = j2 - j1;
    const Wide r = from_log2((height[j1] - height[j2]) / static_cast<double>(count));
    for (size_t l = 0; l < count; ++l) {
      const double angle = kTwoPi * static_cast<double>(l) / static_cast<double>(count) +
                           kTwoPi * static_cast<double>(j1) / static_cast<double>(n) + 0.4;
      z.push_back(r * unit_at(angle));
    }
  }
  return z;
}

// A point moved off another it coincides with.
Wide moved_apart(const Wide& z) {
  if (is_zero(z)) return wide_complex(1.0, 1.0, -60);
  return z + z * wide_complex(0x1p-20, 0x1p-21, 0);
}

// Aberth's iteration (Gauss-Seidel form) from the Newton polygon's circles;
// a root stops moving once |p(z)| is within a few roundings of the size.
PyResult<std::vector<Wide>> aberth_roots(const std::vector<Wide>& a) {
  const size_t n = a.size() - 1;
  std::vector<Wide> z = polygon_starts(a);
  std::vector<bool> settled(n, false);
  const Wide settle = wide_complex(4.0 * static_cast<double>(n + 1) * kUnit);
  const Wide one = wide_complex(1.0);
  for (int sweep = 0; sweep < kMaxAberthSweeps; ++sweep) {
    QV_CHECK(qv::work_steps(static_cast<uint64_t>(n * (n + 2))));
    bool moving = false;
    for (size_t i = 0; i < n; ++i) {
      if (settled[i]) continue;
      const PolyAt at = evaluate(a, z[i]);
      if (!below(at.size * settle, modulus(at.value))) {
        settled[i] = true;
        continue;
      }
      moving = true;
      Wide pull;
      bool clash = false;
      for (size_t j = 0; j < n && !clash; ++j) {
        if (j == i) continue;
        const Wide d = z[i] - z[j];
        if (is_zero(d)) clash = true;
        else pull = pull + one / d;
      }
      const Wide den = clash ? Wide{} : (at.slope / at.value - pull);
      z[i] = is_zero(den) ? moved_apart(z[i]) : (z[i] - one / den);
    }
    if (!moving) break;
  }
  return z;
}

// The closed form of degree 2 (the stable quadratic formula) and of degree 1.
std::vector<Wide> closed_form_roots(const std::vector<Wide>& a) {
  if (a.size() == 2) return {-a[1]};
  const Wide d = a[1] * a[1] - wide_complex(4.0) * a[2];
  const Wide s = square_root(d);
  // Re(conj(a1) s) >= 0, read off the mantissas (a common positive scale).
  const bool aligned = 0.0 <= a[1].re * s.re + a[1].im * s.im;
  const Wide q = wide_complex(-0.5) * (a[1] + (aligned ? s : -s));
  if (is_zero(q)) return {Wide{}, Wide{}};
  return {q, a[2] / q};
}

// "about 2e+323": one significant digit of a modulus.
std::string about(const Wide& m) {
  const double l10 = log2_modulus(m) * 0.30102999566398120;
  double k = std::floor(l10);
  double d = std::round(std::pow(10.0, l10 - k));
  if (d >= 10.0) {
    d = 1.0;
    k += 1.0;
  }
  std::string s = std::to_string(static_cast<int>(d)) + "e";
  s += k < 0 ? "-" : "+";
  s += std::to_string(static_cast<int64_t>(std::fabs(k)));
  return s;
}

}  // namespace
}  // namespace wide_roots

PyResult<BoundedRoots> polynomial_roots_bounded(const PyValue& coefficients, const RootNaming& naming) {
  using namespace wide_roots;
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
  std::vector<double> error(zc, 0.0);
  if (n == 0) return BoundedRoots{qv::list_from_vec(std::move(roots)), std::move(error)};

  // The monic coefficients on the wide range, for the checks and the second
  // search: exact up to one rounding of each quotient.
  std::vector<qv::Complex> exact;
  exact.reserve(p.size());
  for (const PyValue& x : p) exact.push_back(*qv::value_to_complex(x));
  std::vector<Wide> monic;
  monic.reserve(p.size());
  const Wide head = wide_complex(exact[0].re, exact[0].im, 0);
  for (const qv::Complex& x : exact) monic.push_back(wide_complex(x.re, x.im, 0) / head);
  monic[0] = wide_complex(1.0);
  const Wide largest_double = wide_complex(std::numeric_limits<double>::max());

  // The first search (closed forms, or the iteration): its points are given
  // as they are when every group passes the disk test.
  PyResult<std::vector<PyValue>> first = prescribed_roots(p);
  if (!first.ok() && !range_failure(first.error())) return std::move(first).take_error();
  std::vector<Wide> first_z;
  std::optional<Certified> first_checked;
  if (first.ok()) {
    bool finite = true;
    for (const PyValue& r : first.value()) {
      const std::optional<qv::Complex> rc = qv::value_to_complex(r);
      if (!rc || !std::isfinite(rc->re) || !std::isfinite(rc->im)) {
        finite = false;
        break;
      }
      first_z.push_back(wide_complex(rc->re, rc->im, 0));
      if (below(largest_double, modulus(first_z.back()))) finite = false;
    }
    if (finite) {
      QV_TRY(Certified checked, certify_roots(monic, first_z));
      if (checked.disks_all) {
        for (size_t i = 0; i < n; ++i) {
          roots.push_back(first.value()[i]);
          error.push_back(to_doubles(checked.error[i]).re);
        }
        return BoundedRoots{qv::list_from_vec(std::move(roots)), std::move(error)};
      }
      first_checked = std::move(checked);
    }
  }

  // The search again on the wide range.
  std::vector<Wide> z;
  if (n <= 2) {
    z = closed_form_roots(monic);
  } else {
    QV_TRY(std::vector<Wide> found, aberth_roots(monic));
    z = std::move(found);
  }
  QV_TRY(Certified checked, certify_roots(monic, z));
  Wide beyond;
  for (const Wide& w : z)
    if (below(largest_double, modulus(w))) beyond = larger(beyond, modulus(w));

  // The first search's points are kept group by group: a group of m that
  // passed its test stays in place of the m points of the second search
  // nearest to its mean, unless those passed theirs and lie closer to the
  // group's roots (measured with the exact values of p). The first search's
  // points that do not stay give way to the rest of the second search's, and
  // the mixed list is checked as a whole.
  if (first_checked && is_zero(beyond)) {
    const Certified& kept = *first_checked;
    std::vector<Wide> second(n);
    for (size_t i = 0; i < n; ++i) {
      const qv::Complex r = to_doubles(z[i]);
      second[i] = wide_complex(r.re, r.im, 0);
    }
    std::vector<bool> keep(n, false);
    std::vector<bool> taken(n, false);
    for (size_t g = 0; g < n; ++g) {
      const std::vector<size_t> from = kept.members(g);
      if (from.empty() || !kept.group_ok[g]) continue;
      std::vector<Wide> mine;
      Wide centre;
      for (size_t i : from) {
        mine.push_back(first_z[i]);
        centre = centre + first_z[i];
      }
      centre = centre / wide_complex(static_cast<double>(from.size()));
      std::vector<size_t> to;
      while (to.size() < from.size()) {
        std::optional<size_t> nearest;
        for (size_t i = 0; i < n; ++i) {
          if (taken[i] || std::find(to.begin(), to.end(), i) != to.end()) continue;
          if (!nearest || below(modulus(second[i] - centre), modulus(second[*nearest] - centre)))
            nearest = i;
        }
        if (!nearest) break;
        to.push_back(*nearest);
      }
      if (to.size() != from.size()) continue;
      std::vector<Wide> theirs;
      bool theirs_ok = true;
      for (size_t i : to) {
        theirs.push_back(second[i]);
        theirs_ok = theirs_ok && checked.group_ok[checked.group_of[i]];
      }
      std::vector<Wide> others;
      for (size_t i = 0; i < n; ++i)
        if (std::find(to.begin(), to.end(), i) == to.end()) others.push_back(second[i]);
      QV_TRY(std::optional<Wide> far_mine, distance_to_roots(exact, mine, others));
      QV_TRY(std::optional<Wide> far_theirs, distance_to_roots(exact, theirs, others));
      if (theirs_ok && far_theirs && (!far_mine || below(*far_theirs, *far_mine))) continue;
      for (size_t i : from) keep[i] = true;
      for (size_t i : to) taken[i] = true;
    }
    if (std::find(keep.begin(), keep.end(), true) != keep.end()) {
      std::vector<Wide> mixed(n);
      std::vector<PyValue> mixed_values(n);
      size_t next = 0;
      for (size_t i = 0; i < n; ++i) {
        if (keep[i]) {
          mixed[i] = first_z[i];
          mixed_values[i] = first.value()[i];
          continue;
        }
        while (taken[next]) ++next;
        mixed[i] = second[next];
        const qv::Complex r = to_doubles(second[next++]);
        mixed_values[i] = C(r.re, r.im);
      }
      QV_TRY(Certified mixed_checked, certify_roots(monic, mixed));
      if (mixed_checked.all_ok()) {
        for (size_t i = 0; i < n; ++i) {
          roots.push_back(mixed_values[i]);
          error.push_back(to_doubles(mixed_checked.error[i]).re);
        }
        return BoundedRoots{qv::list_from_vec(std::move(roots)), std::move(error)};
      }
    }
  }

  if (!checked.all_ok())
    return PyError::value("the " + naming.root + "s of " + naming.owner +
                          " could not be found to floating-point accuracy");
  if (!is_zero(beyond))
    return PyError::value(naming.owner + " has a " + naming.root + " of magnitude about " + about(beyond) +
                          ", beyond the range of floating-point numbers (up to about 1.8e+308)");
  for (size_t i = 0; i < n; ++i) {
    const qv::Complex r = to_doubles(z[i]);
    roots.push_back(C(r.re, r.im));
    // Rounding to doubles moves a root by at most half an ulp of each part,
    // or the smallest subnormal below the normal range.
    const double moved = kUnit * std::hypot(r.re, r.im) + 0x1p-1073;
    error.push_back(to_doubles(checked.error[i]).re + moved);
  }
  return BoundedRoots{qv::list_from_vec(std::move(roots)), std::move(error)};
}

PyResult<PyValue> polynomial_roots(const PyValue& coefficients) {
  QV_TRY(BoundedRoots found, polynomial_roots_bounded(coefficients, RootNaming{"root", "the polynomial"}));
  return std::move(found.roots);
}

PyResult<bool> roots_inside_unit_circle(const std::vector<double>& coefficients) {
  // Exact integers: every coefficient times 2^-lowest, lowest the exponent of
  // the least significant bit of any of them.
  size_t first = 0;
  while (first < coefficients.size() && coefficients[first] == 0.0) ++first;
  int lowest = std::numeric_limits<int>::max();
  for (size_t k = first; k < coefficients.size(); ++k) {
    if (coefficients[k] == 0.0) continue;
    int e = 0;
    (void)std::frexp(coefficients[k], &e);
    lowest = std::min(lowest, e - 53);
  }
  std::vector<qv::BigInt> v;
  for (size_t k = first; k < coefficients.size(); ++k) {
    int e = 0;
    const double f = std::frexp(coefficients[k], &e);
    qv::BigInt m = qv::bigint_from_i64(static_cast<int64_t>(std::ldexp(f, 53)));
    if (coefficients[k] != 0.0)
      mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(e - 53 - lowest));
    v.push_back(std::move(m));
  }
  // Schur-Cohn: with |c[n]| < |c[0]|, c[0] p(z) - c[n] z^n p(1/z) has as many
  // roots inside the circle as p, and one of them at z = 0; the quotient by z
  // keeps the rest, and any root on the circle too. |c[n]| >= |c[0]| means the
  // product of the moduli of the roots is at least 1.
  while (v.size() > 1) {
    QV_CHECK(qv::work_steps(static_cast<uint64_t>(v.size())));
    const size_t n = v.size() - 1;
    if (abs(v[n]) >= abs(v[0])) return false;
    std::vector<qv::BigInt> next(n);
    qv::BigInt common = 0;
    for (size_t k = 0; k < n; ++k) {
      next[k] = v[0] * v[k] - v[n] * v[n - k];
      mpz_gcd(common.get_mpz_t(), common.get_mpz_t(), next[k].get_mpz_t());
    }
    if (common > 1)
      for (qv::BigInt& x : next) mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), common.get_mpz_t());
    v = std::move(next);
  }
  return true;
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
