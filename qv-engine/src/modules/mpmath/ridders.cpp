// call_f64 and Ridders' numeric derivative.
#include "modules/mpmath/ridders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

PyResult<double> call_f64(const PyValue& f, double x) {
  if (!f.is(PyKind::Function)) return PyError::type("object is not callable");
  const PyValue arg = PyValue::from_float(x);
  QV_TRY(PyValue r, py_call_function(f, std::span<const PyValue>(&arg, 1)));
  return value_to_f64(r);
}

namespace {

// (f(x + h) - f(x - h)) / (h + h), calling f at x + h first.
PyResult<double> central_difference(const PyValue& f, double x, double h) {
  QV_TRY(double up, call_f64(f, x + h));
  QV_TRY(double down, call_f64(f, x - h));
  return (up - down) / (h + h);
}

}  // namespace

PyResult<double> diff_ridders(const PyValue& f, double x) {
  constexpr int kRows = 12;
  constexpr double kShrink = 1.4;
  constexpr double kFactor = 1.96;
  // std::max would give NaN for a NaN x; the step is then 0.1.
  double h = 0.1 * (std::fabs(x) > 1.0 ? std::fabs(x) : 1.0);
  std::array<std::array<double, kRows>, kRows> a{};
  QV_TRY(a[0][0], central_difference(f, x, h));
  double err = std::numeric_limits<double>::infinity();
  double ans = a[0][0];
  for (int i = 1; i < kRows; ++i) {
    h /= kShrink;
    QV_TRY(a[0][i], central_difference(f, x, h));
    double fac = kFactor;
    for (int j = 1; j <= i; ++j) {
      a[j][i] = (a[j - 1][i] * fac - a[j - 1][i - 1]) / (fac - 1.0);
      fac *= kFactor;
      const double e1 = std::fabs(a[j][i] - a[j - 1][i]);
      const double e2 = std::fabs(a[j][i] - a[j - 1][i - 1]);
      // The larger of the two; the first when the second is NaN.
      const double errt = (e2 > e1) ? e2 : e1;
      if (errt <= err) {
        err = errt;
        ans = a[j][i];
      }
    }
    // The diagonal moved by twice the best error or more: stop.
    if (std::fabs(a[i][i] - a[i - 1][i - 1]) >= 2.0 * err) break;
  }
  return ans;
}

}  // namespace qv
