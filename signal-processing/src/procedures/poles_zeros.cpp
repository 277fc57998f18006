// Poles, zeros and stability of a digital filter, and the two poles of a
// second-order all-pole system.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/sort.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace {

// Both lists brought to the longer length by 0.0 at the high powers of z^-1.
std::pair<PyValue, PyValue> pad_to_equal_length(const PyValue& b, const PyValue& a) {
  std::vector<PyValue> bp = items(b);
  std::vector<PyValue> ap = items(a);
  const size_t m = bp.size() > ap.size() ? bp.size() : ap.size();
  bp.resize(m, F(0.0));
  ap.resize(m, F(0.0));
  return {qv::list_from_vec(std::move(bp)), qv::list_from_vec(std::move(ap))};
}

// Whether a pole whose computed modulus is `modulus` lies outside the unit
// circle for certain, a true pole lying within `error` of the computed one:
// the modulus less the error (each taken a few roundings towards the circle)
// still above 1.
bool certainly_outside(double modulus, double error) {
  return modulus * (1.0 - 0x1p-50) - error * (1.0 + 0x1p-50) > 1.0;
}

// "stable" when every root of the denominator lies strictly inside the unit
// circle. A pole certainly outside it (its computed modulus above 1 by more
// than its error) settles it; otherwise the exact test decides, since a
// radius rounds to 1, or a few units of rounding above or below it, for
// poles just inside the circle as well as on it, and lies below 1 for a
// multiple pole on it (found only to about eps^(1/m)).
PyResult<PyValue> stability(bool outside, const std::vector<double>& denominator) {
  if (outside) return qv::value_from_str("unstable");
  QV_TRY(bool inside, roots_inside_unit_circle(denominator));
  return qv::value_from_str(inside ? "stable" : "unstable");
}

// Whether one of the roots lies outside the unit circle for certain, each
// root's error bound taken as found.
bool some_root_outside(const BoundedRoots& found) {
  const std::vector<PyValue>& roots = items(found.roots);
  for (size_t i = 0; i < roots.size(); ++i) {
    const std::optional<qv::Complex> z = qv::value_to_complex(roots[i]);
    if (z && certainly_outside(qv::complex_abs(z->re, z->im), found.error.at(i))) return true;
  }
  return false;
}

std::vector<double> floats_of(const PyValue& list) {
  std::vector<double> xs;
  for (const PyValue& v : items(list)) xs.push_back(v.as_float());
  return xs;
}

// The plain quadratic formula keeps its precision while a1^2, 4 a2 and the
// discriminant are finite and a1^2 has not underflowed below the normal
// range.
bool plain_quadratic_holds(double a1, double sq, double four_a2, double disc) {
  return std::isfinite(sq) && std::isfinite(four_a2) && std::isfinite(disc) &&
         (a1 == 0.0 || sq >= std::numeric_limits<double>::min());
}

// The poles of z^2 + a1 z + a2 when a1^2 or 4 a2 would overflow or a1^2
// underflow: z = 2^k w scales the coefficients to A1 = a1 2^-k and
// A2 = a2 2^-2k with max(|A1|, sqrt|A2|) about 1, the larger root comes from
// the stable formula on those, the smaller from the product a2 / q.
PyResult<std::pair<PyValue, PyValue>> scaled_quadratic_poles(double a1, double a2) {
  int k = std::ilogb(a2) >> 1;
  if (a1 != 0.0) k = std::max(k, std::ilogb(a1));
  const double s1 = std::ldexp(a1, -k);
  const double s2 = std::ldexp(a2, -2 * k);
  const double disc = s1 * s1 - 4.0 * s2;
  if (disc < 0.0) {
    const double re = -a1 / 2.0 + 0.0;
    const double im = std::ldexp(std::sqrt(-disc) / 2.0, k);
    return std::pair<PyValue, PyValue>{C(re, im), C(re, -im)};
  }
  const double q = std::ldexp(-(s1 + std::copysign(std::sqrt(disc), s1)) / 2.0, k);
  if (!std::isfinite(q))
    return PyError::value("a1 = " + qv::repr_float(a1) + " and a2 = " + qv::repr_float(a2) +
                          " give a pole beyond the range of floating-point numbers (up to about 1.8e+308)");
  const double other = a2 / q;
  return std::pair<PyValue, PyValue>{F(std::min(q, other) + 0.0), F(std::max(q, other) + 0.0)};
}

// A bound on the distance from each pole the quadratic formula gives (on the
// coefficients as given, or scaled by z = 2^k w as scaled_quadratic_poles
// takes them) to a true pole of z^2 + a1 z + a2. With u the unit roundoff,
// the computed discriminant d lies within
//   delta = 2u (s1^2 + |d|) + (what scaling lost below the subnormals)
// of the true one (one rounding of s1^2, one of the difference). Then:
// - |d| above 2 delta with d < 0: both true poles have modulus sqrt(s2), and
//   the computed modulus squared, s1^2/4 + |d|/4 up to roundings, lies within
//   delta/2 + u|d| + 3u R^2 of s2, so R within that over R;
// - |d| above 2 delta with d > 0: sqrt(d) lies within delta/sqrt(d) plus one
//   rounding of sqrt(D), so the larger pole q within half of that plus the
//   roundings of the sum, and the other, s2/q, within the same relative part
//   of it plus its own rounding;
// - |d| within 2 delta: both true and computed poles lie within sqrt(|D|)/2
//   and sqrt(|d|)/2 (plus roundings) of -s1/2, D and d both within 3 delta
//   of 0: a double or nearly double pole, known only to about sqrt(u).
// Twice the bound is given, and an absolute allowance for results among the
// subnormals; infinity when nothing useful is known.
double quadratic_pole_error(double a1, double a2, bool scaled) {
  constexpr double u = 0x1p-53;
  int k = 0;
  if (scaled) {
    k = std::ilogb(a2) >> 1;
    if (a1 != 0.0) k = std::max(k, std::ilogb(a1));
  }
  const double s1 = std::ldexp(a1, -k);
  const double s2 = std::ldexp(a2, -2 * k);
  const double lost1 = std::ldexp(s1, k) == a1 ? 0.0 : 0x1p-1074;
  const double lost2 = std::ldexp(s2, 2 * k) == a2 ? 0.0 : 0x1p-1074;
  const double disc = s1 * s1 - 4.0 * s2;
  const double size = std::fabs(disc);
  const double delta = 2.0 * u * (s1 * s1) + 2.0 * u * size + 4.0 * std::fabs(s1) * lost1 + 8.0 * lost2 + 0x1p-1072;
  const double root = std::sqrt(size);
  double e;
  if (size <= 2.0 * delta) {
    e = 2.0 * std::sqrt(delta) + root + lost1 + 4.0 * u * (std::fabs(s1) + root);
  } else if (disc < 0.0) {
    const double r = qv::complex_abs(s1 / 2.0, root / 2.0);
    e = (delta / 2.0 + u * size + 3.0 * u * r * r) / r;
  } else {
    const double q = (std::fabs(s1) + root) / 2.0;
    const double eq = (lost1 + delta / root + u * root) / 2.0 + 2.0 * u * q;
    if (!(q > 2.0 * eq)) return INFINITY;
    const double other = std::fabs(s2) / q;
    const double eo = lost2 / q + (std::fabs(s2) + lost2) * eq / (q * (q - eq)) + 2.0 * u * other;
    e = std::max(eq, eo);
  }
  return std::ldexp(2.0 * e, k) + 0x1p-1060;
}

// The coefficients for a message, at most about 80 characters of them.
std::string coefficient_text(const PyValue& list) {
  std::string text;
  for (const PyValue& v : items(list)) {
    if (!text.empty()) text += ", ";
    text += qv::repr_float(v.as_float());
  }
  if (text.size() > 80) text = text.substr(0, 79) + "\u2026";
  return text;
}

}  // namespace

PyResult<PyValue> proc_poles_zeros(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "poles_zeros"));
  QV_TRY(PyValue b, require_number_list(std::move(in[0]), "numerator b", 1, 5));
  QV_TRY(PyValue a, require_number_list(std::move(in[1]), "denominator a", 1, 5));
  QV_TRY(PyValue a0, qv::py_getitem(a, I(0)));
  if (is_zero(a0)) return PyError::value("a[0] must not be 0");
  bool all_zero = true;
  for (const PyValue& v : items(b)) all_zero = all_zero && is_zero(v);
  if (all_zero) return PyError::value("the numerator is identically zero");
  auto [bp, ap] = pad_to_equal_length(b, a);
  QV_TRY(BoundedRoots zero_roots,
         polynomial_roots_bounded(bp, RootNaming{"zero", "the numerator b = " + coefficient_text(b)}));
  QV_TRY(PyValue zeros, order_roots(zero_roots.roots));
  QV_TRY(BoundedRoots pole_roots,
         polynomial_roots_bounded(ap, RootNaming{"pole", "the denominator a = " + coefficient_text(a)}));
  QV_TRY(PyValue poles, order_roots(pole_roots.roots));
  // No poles at all (a of length 1 and b too): the largest radius is 0.0,
  // not the max of an empty list.
  PyValue radius = F(0.0);
  if (!items(poles).empty()) {
    std::vector<PyValue> mags;
    for (const PyValue& p : items(poles)) {
      QV_TRY(PyValue m, qv::py_abs(p));
      mags.push_back(std::move(m));
    }
    QV_TRY(PyValue largest, max_of(qv::list_from_vec(std::move(mags))));
    radius = std::move(largest);
  }
  QV_TRY(PyValue verdict, stability(some_root_outside(pole_roots), floats_of(ap)));
  return qv::dict_from_pairs({out("max_pole_radius", std::move(radius)),
                              out("zeros", std::move(zeros)), out("poles", std::move(poles)),
                              out("stability", std::move(verdict))});
}

PyResult<PyValue> proc_second_order_poles(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "second_order_poles"));
  QV_TRY(PyValue a1, require_real(std::move(in[0]), "a1"));
  QV_TRY(PyValue a2, require_real(std::move(in[1]), "a2"));
  if (is_zero(a2)) return PyError::value("a2 must not be 0 (otherwise the system is first order)");
  QV_TRY(PyValue sq, qv::py_mul(a1, a1));
  QV_TRY(PyValue four_a2, qv::py_mul(I(4), a2));
  QV_TRY(PyValue disc, qv::py_sub(sq, four_a2));
  PyValue p1;
  PyValue p2;
  const bool scaled = !plain_quadratic_holds(a1.as_float(), sq.as_float(), four_a2.as_float(), disc.as_float());
  if (!scaled) {
    QV_TRY(bool real_pair, qv::py_le(I(0), disc));
    if (real_pair) {
      QV_TRY(PyValue root, qv::math_call("sqrt", disc));
      QV_TRY(PyValue signed_root, qv::math_copysign(root, a1));
      QV_TRY(PyValue sum, qv::py_add(a1, signed_root));
      QV_TRY(PyValue neg, qv::py_unary_neg(sum));
      QV_TRY(PyValue q, qv::py_truediv(neg, I(2)));
      QV_TRY(PyValue other, qv::py_truediv(a2, q));
      QV_TRY(PyValue sorted, qv::py_sorted(qv::list_from_vec({q, other}), false));
      QV_TRY(PyValue low, qv::py_add(items(sorted).at(0), F(0.0)));
      QV_TRY(PyValue high, qv::py_add(items(sorted).at(1), F(0.0)));
      p1 = std::move(low);
      p2 = std::move(high);
    } else {
      QV_TRY(PyValue neg_a1, qv::py_unary_neg(a1));
      QV_TRY(PyValue half, qv::py_truediv(neg_a1, I(2)));
      QV_TRY(PyValue re, qv::py_add(half, F(0.0)));
      QV_TRY(PyValue neg_disc, qv::py_unary_neg(disc));
      QV_TRY(PyValue root, qv::math_call("sqrt", neg_disc));
      QV_TRY(PyValue im, qv::py_truediv(root, I(2)));
      QV_TRY(PyValue neg_im, qv::py_unary_neg(im));
      const PyValue upper[2] = {re, im};
      QV_TRY(PyValue first, qv::py_complex(upper));
      const PyValue lower[2] = {re, neg_im};
      QV_TRY(PyValue second, qv::py_complex(lower));
      p1 = std::move(first);
      p2 = std::move(second);
    }
  } else {
    QV_TRY(auto poles, scaled_quadratic_poles(a1.as_float(), a2.as_float()));
    p1 = std::move(poles.first);
    p2 = std::move(poles.second);
  }
  QV_TRY(PyValue m1, qv::py_abs(p1));
  QV_TRY(PyValue m2, qv::py_abs(p2));
  QV_TRY(PyValue radius, max_of(qv::list_from_vec({m1, m2})));
  const double error = quadratic_pole_error(a1.as_float(), a2.as_float(), scaled);
  QV_TRY(PyValue verdict,
         stability(certainly_outside(radius.as_float(), error), {1.0, a1.as_float(), a2.as_float()}));
  return qv::dict_from_pairs({out("radius", std::move(radius)), out("p1", std::move(p1)),
                              out("p2", std::move(p2)), out("stability", std::move(verdict))});
}

}  // namespace sp
