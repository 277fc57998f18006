#pragma once
// Builtin functions and the non-arithmetic operators: calling a function
// value, <, <=, is, +=, abs, int, float, len, sum, math.fsum, zip,
// enumerate, .real, .imag, math.atan2 and math.copysign.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/runtime/value.h"

namespace qv {

// Identity of Ints holds within this range only, as for CPython's cached
// small integers.
inline constexpr int64_t kSmallIntMin = -5;
inline constexpr int64_t kSmallIntMax = 256;
// Longest integer text int() reads, in digits.
inline constexpr uint64_t kMaxIntTextDigits = 4300;

// f(args...): Type "object is not callable" unless f is a Function.
PyResult<PyValue> py_call_function(const PyValue& f, std::span<const PyValue> args);

// The walk of a keyed sort: each item is paired with key(item), in order.
// The first failure ends the walk and is kept in `failure`.
struct KeyPairWalk {
  std::vector<PyValue> items;
  PyValue key;
  size_t next = 0;
  std::optional<PyError> failure;
};
KeyPairWalk key_pair_walk(std::vector<PyValue> items, const PyValue& key);
// The next (key result, item) pair; nullopt at the end or once the walk has
// failed (see `failure`).
std::optional<std::pair<PyValue, PyValue>> next_key_pair(KeyPairWalk& walk);

// a < b and a <= b (one work step each).
PyResult<bool> py_lt(const PyValue& a, const PyValue& b);
PyResult<bool> py_le(const PyValue& a, const PyValue& b);
// Every element of the Set a has an equal element in the Set b.
bool set_is_subset(const PyValue& a, const PyValue& b);
// a is b. Never fails.
bool py_is(const PyValue& a, const PyValue& b);
// a += b: a List extended in place by a List or Tuple, else a + b.
PyResult<PyValue> py_iadd(const PyValue& a, const PyValue& b);

PyResult<PyValue> py_abs(const PyValue& x);
PyResult<PyValue> py_int(const PyValue& x);
// int() of a text, base 10 (white space, sign, "_" between digits).
PyResult<PyValue> int_from_text(std::string_view text);
// The Int or BigInt of x truncated toward zero; Unsupported "an integer
// beyond 64 bits" for an infinity or NaN.
PyResult<PyValue> int_from_float(double x);
PyResult<PyValue> py_float(const PyValue& x);
PyResult<PyValue> py_len(const PyValue& x);
// sum(iterable[, start]).
PyResult<PyValue> py_sum(const PyValue& iterable, std::optional<PyValue> start = std::nullopt);
// math.fsum(iterable): the correctly rounded sum of the doubles.
PyResult<PyValue> py_fsum(const PyValue& iterable);
// The exact-sum kernel of py_fsum over doubles.
double fsum_doubles(std::span<const double> xs);
PyResult<PyValue> py_zip(const PyValue& a, const PyValue& b);
PyResult<PyValue> py_enumerate(const PyValue& iterable);
PyResult<PyValue> py_real(const PyValue& x);
PyResult<PyValue> py_imag(const PyValue& x);
PyResult<PyValue> math_atan2(const PyValue& y, const PyValue& x);
PyResult<PyValue> math_copysign(const PyValue& x, const PyValue& y);

}  // namespace qv
