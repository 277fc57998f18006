#pragma once
// The work budget and the arithmetic operators with Python's numeric tower.
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "qv_engine/runtime/value.h"

namespace qv {

// Per-thread step counter that can stop a computation.
//
// Protocol for whoever budgets a piece of work: read `count`; set `limit` to
// `count` plus the allowance (saturating) and clear `limit_reached`; run the
// work; set `limit` back to the largest value and read then clear
// `limit_reached` (true: the work was cut short). The cost is the difference
// of `count` after and before.
struct WorkBudget {
  uint64_t count = 0;
  uint64_t limit = std::numeric_limits<uint64_t>::max();
  bool limit_reached = false;
};
// This thread's budget.
WorkBudget& work_budget();
// One step: Unsupported "work limit" once count passes the limit. The count
// goes up for failed steps too.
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

// ---- Coercions of operand pairs (nullopt: not applicable; never fail) ----

// Both as big integers, when either is a BigInt and both are Bool, Int or
// BigInt.
std::optional<std::pair<BigInt, BigInt>> coerce_bigint_pair(const PyValue& a, const PyValue& b);
// Both as exact rationals, when either is a Fraction and value_to_ratio
// accepts both.
std::optional<std::pair<Rational, Rational>> coerce_ratio_pair(const PyValue& a, const PyValue& b);
// (real, imaginary) pairs of both, when either is a Complex and
// value_to_complex accepts both.
using ComplexPair = std::pair<double, double>;
std::optional<std::pair<ComplexPair, ComplexPair>> coerce_complex_pair(const PyValue& a,
                                                                       const PyValue& b);
// The doubles of both (the operator goes on with two Floats), when one is a
// Fraction, the other a Float, and value_to_f64 converts both.
std::optional<std::pair<double, double>> coerce_fraction_float(const PyValue& a, const PyValue& b);

// Set difference ('-') or intersection ('&') of two List/Set operands as a
// new Set in a's order; nullopt unless both are a List or a Set.
std::optional<PyValue> set_binary_op(const PyValue& a, const PyValue& b, char op);
// The items without later duplicates (value_eq), in order.
std::vector<PyValue> dedup_values(std::vector<PyValue> items);

// ---- Complex and power helpers ----

// (ar*br - ai*bi, ai*br + ar*bi), every product and sum rounded on its own.
ComplexPair complex_mul(ComplexPair a, ComplexPair b);
// a / b by Smith's method; ZeroDivision for a zero divisor, (nan, nan) when a
// NaN divisor part leaves no branch.
PyResult<ComplexPair> complex_div(ComplexPair a, ComplexPair b);
// x ** y of doubles: a Float, or a Complex for a negative base raised to a
// non-integral power.
PyResult<PyValue> float_pow(double x, double y);
// z ** w; also serves the polynomial-root iteration of the big-float module.
PyResult<ComplexPair> complex_pow(ComplexPair z, ComplexPair w);
// x ** n exactly; Unsupported "an integer beyond 64 bits" past
// kMaxIntResultBits estimated result bits (checked before multiplying).
PyResult<PyValue> bigint_pow(const BigInt& x, uint64_t n);
// q ** n exactly, |n| <= kMaxFractionExponent.
PyResult<Rational> fraction_pow(const Rational& q, int64_t n);
inline constexpr int64_t kMaxFractionExponent = 100000;
// Python's float divmod: (floor quotient, remainder with the divisor's sign).
PyResult<std::pair<double, double>> float_divmod(double x, double y);

// Results of repetition (text * n, list * n) are refused past this many
// bytes, before anything is allocated.
inline constexpr uint64_t kMaxRepeatBytes = uint64_t(1) << 31;

}  // namespace qv
