// Poles, zeros and stability of a digital filter, and the two poles of a
// second-order all-pole system.
#include <algorithm>
#include <cmath>
#include <limits>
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

// "stable" when every root of the denominator lies strictly inside the unit
// circle. A radius above 1 settles it; at or below 1 the exact test decides,
// since a radius rounds to 1 for poles just inside the circle as well as on
// it, and below 1 for a multiple pole on it (found only to about eps^(1/m)).
PyResult<PyValue> stability(const PyValue& radius, const std::vector<double>& denominator) {
  QV_TRY(bool outside, qv::py_lt(I(1), radius));
  QV_TRY(bool inside, roots_inside_unit_circle(denominator));
  return qv::value_from_str(!outside && inside ? "stable" : "unstable");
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
  QV_TRY(PyValue verdict, stability(radius, floats_of(ap)));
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
  if (plain_quadratic_holds(a1.as_float(), sq.as_float(), four_a2.as_float(), disc.as_float())) {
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
  QV_TRY(PyValue verdict, stability(radius, {1.0, a1.as_float(), a2.as_float()}));
  return qv::dict_from_pairs({out("radius", std::move(radius)), out("p1", std::move(p1)),
                              out("p2", std::move(p2)), out("stability", std::move(verdict))});
}

}  // namespace sp
