// findroot: a root of a real function in a bracket by bisection in doubles.
#include <cmath>

#include "modules/mpmath/ridders.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

constexpr int kMaxRootBisections = 200;

PyError no_sign_change() {
  return PyError::unsupported("mpmath.findroot: no sign change in the bracket");
}

// +1 or -1 from the sign bit; NaN for NaN, which matches no other sign.
double signum(double s) {
  if (std::isnan(s)) return s;
  return std::signbit(s) ? -1.0 : 1.0;
}

bool same_sign(double x, double y) { return signum(x) == signum(y); }

// The bracket [a, b] holds a sign change only when both values are numbers
// of opposite signs; a NaN end proves nothing.
bool brackets_sign_change(double fa, double fb) {
  return !std::isnan(fa) && !std::isnan(fb) && !same_sign(fa, fb);
}

}  // namespace

PyResult<PyValue> mp_findroot(const PyValue& f, const PyValue& bracket) {
  QV_TRY(std::vector<PyValue> ends, value_iter(bracket));
  if (ends.size() != 2) return PyError::unsupported("mpmath.findroot without a bracket");
  QV_TRY(double a, value_to_f64(ends[0]));
  QV_TRY(double b, value_to_f64(ends[1]));
  QV_TRY(double fa, call_f64(f, a));
  QV_TRY(double fb, call_f64(f, b));
  if (fa == 0.0) return PyValue::from_float(a);
  if (fb == 0.0) return PyValue::from_float(b);
  if (same_sign(fa, fb)) return no_sign_change();
  // a is the end whose value fa is tracked; b the other, with fb. Bisection
  // goes on past a NaN end, but a result is only given for a final bracket
  // that still holds a sign change (checked at each exit below).
  for (int step = 0; step < kMaxRootBisections; ++step) {
    const double t = (b + a) * 0.5;
    if (t <= std::fmin(a, b) || t >= std::fmax(a, b)) {
      if (!brackets_sign_change(fa, fb)) return no_sign_change();
      return PyValue::from_float(t);
    }
    QV_TRY(double w, call_f64(f, t));
    if (w == 0.0) return PyValue::from_float(t);
    if (same_sign(w, fa)) {
      fa = w;
      a = t;
    } else {
      fb = w;
      b = t;
    }
  }
  if (!brackets_sign_change(fa, fb)) return no_sign_change();
  return PyValue::from_float((b + a) * 0.5);
}

}  // namespace qv
