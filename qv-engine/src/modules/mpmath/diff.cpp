// diff: the first derivative of a function value at a point.
#include <cmath>
#include <cstdint>
#include <vector>

#include "modules/mpmath/ridders.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

bool is_sequence(const PyValue& v) { return v.is(PyKind::List) || v.is(PyKind::Tuple); }

// (f(x0 + h) - f(x0 - h)) at the precision the caller has raised.
PyResult<PyValue> raised_difference(const PyValue& f, const PyValue& x0, const PyValue& h) {
  QV_TRY(PyValue u, py_add(x0, h));
  QV_TRY(PyValue y1, py_call_function(f, std::span<const PyValue>(&u, 1)));
  QV_TRY(PyValue v, py_sub(x0, h));
  QV_TRY(PyValue y2, py_call_function(f, std::span<const PyValue>(&v, 1)));
  return py_sub(y1, y2);
}

}  // namespace

PyResult<PyValue> mp_diff(std::span<const PyValue> args) {
  if (args.size() < 2) return PyError::type("diff() needs a point");
  const PyValue& f = args[0];
  const PyValue& x = args[1];

  std::vector<double> coords;
  if (is_sequence(x)) {
    QV_TRY(std::vector<PyValue> items, value_iter(x));
    for (const PyValue& item : items) {
      QV_TRY(double c, value_to_f64(item));
      coords.push_back(c);
    }
  } else {
    QV_TRY(double c, value_to_f64(x));
    coords.push_back(c);
  }
  if (coords.size() != 1) {
    return PyError::unsupported("mpmath.diff of higher order of a function with no expression");
  }

  if (!mp_high_precision()) {
    // A compiled function of one variable is differentiated through its
    // expression's Taylor series: exact up to rounding, no step size.
    if (std::optional<std::pair<SymExpr, NameList>> compiled = compiled_function_lookup(f);
        compiled && compiled->second.size() == 1) {
      const uint64_t order = 1;
      QV_TRY(double d, numeric_diff_at(compiled->first, compiled->second, coords, std::span<const uint64_t>(&order, 1)));
      return PyValue::from_float(d);
    }
    QV_TRY(double d, diff_ridders(f, coords[0]));
    return PyValue::from_float(d);
  }

  // Central difference on big floats with a step of 2^(-p-10), the two calls
  // made at 2p + 40 bits so that the difference keeps p good bits.
  PyValue x0 = value_clone(x);
  if (is_sequence(x)) {
    QV_TRY(std::vector<PyValue> items, value_iter(x));
    x0 = std::move(items.at(0));
  }
  const uint64_t p = mp_precision();
  PyValue num;
  PyValue h;
  {
    QV_TRY(uint64_t previous,
           mp_set_precision("workprec", PyValue::from_int(static_cast<int64_t>(2 * p + 40))));
    PrecisionGuard restore(previous);
    // p is at most kMaxPrecisionBits, so the exponent fits 32 bits.
    const int32_t exponent = -static_cast<int32_t>(p) - 10;
    QV_TRY(h, py_mpf(PyValue::from_float(std::pow(2.0, exponent))));
    QV_TRY(num, raised_difference(f, x0, h));
  }
  QV_TRY(PyValue twice_h, py_mul(PyValue::from_int(2), h));
  QV_TRY(PyValue q, py_truediv(num, twice_h));
  QV_TRY(PyValue zero, py_mpf(PyValue::from_int(0)));
  return py_add(q, zero);
}

}  // namespace qv
