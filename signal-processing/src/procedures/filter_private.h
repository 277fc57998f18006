#pragma once
// Helpers shared by the filter bodies: the direct-form difference equation,
// polynomial expansion and roots, the 12-digit rounding of designed
// coefficients, and small conveniences over the runtime's values.
//
// Every routine computes through the runtime's operators and returns the
// first error met, unchanged; none keeps state.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/sort.h"
#include "qv_engine/runtime/value.h"

namespace sp::filters {

using namespace transform;

inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }

// Equal to the int 0 by value (0, 0.0, -0.0 and 0j all are).
inline bool is_zero(const PyValue& v) { return qv::value_eq(v, I(0)); }

// The items of a list the body built or validated itself.
inline const std::vector<PyValue>& items(const PyValue& list) { return list.seq().items; }

// y[n] = (sum of b[k] x[n-k] - sum of a[k] y[n-k], k >= 1) / a[0], each sample
// one exact sum, zero initial conditions; as many samples as x. Value
// "a[0] must not be 0" first of all.
PyResult<PyValue> difference_filter(const PyValue& b, const PyValue& a, const PyValue& x);

// A new List of the items of a list of Floats each scaled by 2^e: exact
// unless one falls among the subnormals or beyond the doubles.
PyValue scaled_floats(const std::vector<PyValue>& list, int e);

// Coefficients of the product of (1 - r x) over the roots, ascending powers,
// as Complex values; no roots give [1+0j].
PyResult<PyValue> poly_from_roots(const PyValue& roots);

// 0.0 below 1e-15 in magnitude, else x written with 12 significant digits
// and read back (never -0.0).
PyResult<PyValue> round_sig12(const PyValue& x);

// All complex roots of a polynomial given highest power first: the roots at
// zero, then closed forms up to degree 2, above that a simultaneous
// (Durand-Kerner) iteration with Newton polishing. Value "the polynomial is
// identically zero" when nothing but zeros is given.
//
// The approximations are given only when they are roots: each lies within a
// certified error of a root of the polynomial (of every polynomial within a
// few roundings of its coefficients, in fact), and the group of roots it
// stands for is as tight as rounding allows (about eps^(1/m) for a root of
// multiplicity m). When the iteration stops short of that, or its arithmetic
// leaves the double range, the roots are found again on a wide exponent
// range (closed form, or Aberth's iteration from the Newton polygon); those
// replace only the iteration's points that are not roots that closely, or
// that lie farther from their roots than the new ones (judged by the exact
// values of the polynomial there). A root whose modulus is beyond the
// doubles is a Value error naming it, and so is (never seen) a search that
// does not settle.
PyResult<PyValue> polynomial_roots(const PyValue& coefficients);

// How messages name the roots and their polynomial: "pole" and
// "the denominator a = 1.0, 2.0", say.
struct RootNaming {
  std::string root;
  std::string owner;
};

// The roots as polynomial_roots gives them, and for each the radius of a
// disk about it that holds a root of the polynomial (the roots at zero are
// exact: 0.0).
struct BoundedRoots {
  PyValue roots;
  std::vector<double> error;
};
PyResult<BoundedRoots> polynomial_roots_bounded(const PyValue& coefficients, const RootNaming& naming);

// Whether every root of the polynomial with these real coefficients (highest
// power first, leading zeros ignored) lies strictly inside the unit circle:
// the Schur-Cohn test in exact integer arithmetic, so a root on the circle is
// never taken for one inside.
PyResult<bool> roots_inside_unit_circle(const std::vector<double>& coefficients);

// The real roots as floats ascending, then the complex roots by rounded real
// part, the positive imaginary part of a pair first.
PyResult<PyValue> order_roots(const PyValue& roots);

}  // namespace sp::filters
