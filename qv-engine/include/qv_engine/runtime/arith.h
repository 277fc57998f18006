#pragma once
// The work budget and the arithmetic operators with Python's numeric tower.
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/value.h"

namespace qv {

// The limit of a work budget, read and written as a plain count. Beside it
// sits the stop point that work_step compares the count with: the limit
// itself, or an earlier poll point while a cancellation flag is installed
// (CancelScope), so that a step costs one comparison either way.
class WorkLimit {
 public:
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

  constexpr WorkLimit() = default;
  constexpr WorkLimit(const WorkLimit&) = default;
  WorkLimit& operator=(uint64_t limit) {
    value_ = limit;
    stop_ = value_ < poll_ ? value_ : poll_;
    return *this;
  }
  // Takes the other's limit only; the poll point stays this budget's own.
  WorkLimit& operator=(const WorkLimit& o) { return *this = o.value_; }
  constexpr operator uint64_t() const { return value_; }

  // The count past which a step looks closer: the limit or the poll point.
  constexpr uint64_t stop() const { return stop_; }
  // Sets the next poll point (kNone: none).
  void poll_at(uint64_t point) {
    poll_ = point;
    stop_ = value_ < poll_ ? value_ : poll_;
  }

 private:
  uint64_t value_ = kNone;
  uint64_t poll_ = kNone;
  uint64_t stop_ = kNone;
};

// Per-thread step counter that can stop a computation.
//
// Protocol for whoever budgets a piece of work: read `count`; set `limit` to
// `count` plus the allowance (saturating) and clear `limit_reached`; run the
// work; set `limit` back to the largest value and read then clear
// `limit_reached` (true: the work was cut short). The cost is the difference
// of `count` after and before.
struct WorkBudget {
  uint64_t count = 0;
  WorkLimit limit;
  bool limit_reached = false;
  // The flag of the installed CancelScope, read at the poll points.
  const std::atomic<bool>* cancel = nullptr;
};
// This thread's budget.
WorkBudget& work_budget();
// One step: Unsupported "work limit" once count passes the limit, or once a
// poll point finds the installed cancellation flag raised. The count goes
// up for failed steps too.
PyStatus work_step();
// `n` steps at once (the count saturates), failing as work_step does when
// the count ends past the limit or the flag is found raised. For bulk work
// that does not step one by one, so that it still polls the flag.
PyStatus work_steps(uint64_t n);

// Steps between two reads of an installed cancellation flag.
inline constexpr uint64_t kCancelPollSteps = 4096;

// Installs a cancellation flag on this thread's budget while it lives; the
// flag it replaced comes back after. Once the flag is raised, from any
// thread, this thread's steps fail as the work limit (limit_reached set)
// within kCancelPollSteps steps, and keep failing; a flag raised before the
// scope starts stops the first step. Until then nothing changes: the count,
// the limit protocol and every result stay as they are without a flag.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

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
// Both as complex numbers, when either is a Complex and value_to_complex
// accepts both.
std::optional<std::pair<Complex, Complex>> coerce_complex_pair(const PyValue& a, const PyValue& b);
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
Complex complex_mul(Complex a, Complex b);
// a / b by Smith's method; ZeroDivision for a zero divisor, (nan, nan) when a
// NaN divisor part leaves no branch.
PyResult<Complex> complex_div(Complex a, Complex b);
// x ** y of doubles: a Float, or a Complex for a negative base raised to a
// non-integral power.
PyResult<PyValue> float_pow(double x, double y);
// z ** w; also serves the polynomial-root iteration of the big-float module.
PyResult<Complex> complex_pow(Complex z, Complex w);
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
