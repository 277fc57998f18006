#pragma once
// The work budget and the arithmetic operators with Python's numeric tower.
#include <cstdint>
#include <limits>
#include <optional>

#include "qv_engine/py/value.h"

namespace qv {

// Per-thread step counter that can stop a computation.
struct WorkBudget {
  uint64_t count = 0;
  uint64_t limit = std::numeric_limits<uint64_t>::max();
  bool limit_reached = false;
};
// This thread's budget.
WorkBudget& work_budget();
// One step: Unsupported "work limit" once count passes the limit.
PyStatus work_step();

PyResult<PyValue> py_add(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_sub(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_mul(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_truediv(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_unary_neg(const PyValue& a);
PyResult<PyValue> py_pow(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_floordiv(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_mod(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_bitand(const PyValue& a, const PyValue& b);

// Big integer of a Bool, Int or BigInt; nullopt otherwise.
std::optional<BigInt> value_to_bigint(const PyValue& v);
// mpf(x): a Float at 53 bits or less, else an Mpf.
PyResult<PyValue> py_mpf(const PyValue& v);
// |re + im j| as CPython's math.hypot computes it.
double complex_abs(double re, double im);

}  // namespace qv
