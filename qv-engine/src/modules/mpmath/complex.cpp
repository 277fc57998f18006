// complex(x) and complex(x, y) with Python's rule for two arguments.
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

PyResult<PyValue> py_complex(std::span<const PyValue> args) {
  if (args.empty()) return PyError::type("complex() missing an argument");
  const PyError bad = PyError::type("unsupported operand for complex");
  if (args.size() == 2) {
    const auto a = value_to_complex(args[0]);
    const auto b = value_to_complex(args[1]);
    if (!a || !b) return bad;
    // complex(a, b) = a + b*1j, taken apart so that real arguments keep
    // their signed zeros.
    const double re = args[1].is(PyKind::Complex) ? a->re - b->im : a->re;
    const double im = args[0].is(PyKind::Complex) ? a->im + b->re : b->re;
    return PyValue::from_complex(re, im);
  }
  const auto a = value_to_complex(args[0]);
  if (!a) return bad;
  return PyValue::from_complex(a->re, a->im);
}

}  // namespace qv
