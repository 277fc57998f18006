// Shared input validators and decibel routines of the procedure bodies.
//
// Every test goes through the runtime's own operations (isfinite by name,
// < and <= as operators), so a comparison counts against the thread's work
// budget and NaN behaves as the runtime says.
#include "registration/validators.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/text.h"

namespace sp {

using qv::PyError;
using qv::PyKind;

namespace {

constexpr const char* kPositive = " must be a positive finite number";
constexpr const char* kNonnegative = " must be a finite number >= 0";
constexpr const char* kReal = " must be a finite real number";
constexpr const char* kWhole = " must be a whole number";
constexpr const char* kAtLeast = " must be at least ";
constexpr const char* kAtMost = " must be at most ";
constexpr const char* kList = " must be a list of finite numbers";
constexpr const char* kNeedsAtLeast = " needs at least ";
constexpr const char* kAllowsAtMost = " allows at most ";
constexpr const char* kValues = " values";

// The label followed by the phrase (a label formats as its own text).
PyError reject(std::string_view label, std::string_view phrase) {
  std::string m(label);
  m += phrase;
  return PyError::value(std::move(m));
}

// The label, the phrase and a bound or count formatted as str() does, then
// the optional tail. A failure of the formatting is returned instead.
PyError reject_with_number(std::string_view label, std::string_view phrase, int64_t n,
                           std::string_view tail = {}) {
  PyResult<PyValue> text = qv::format_value(PyValue::from_int(n), "");
  if (!text.ok()) return std::move(text).take_error();
  std::string m(label);
  m += phrase;
  m += qv::str_value(text.value());
  m += tail;
  return PyError::value(std::move(m));
}

bool is_real_number_kind(const PyValue& v) {
  return v.is(PyKind::Int) || v.is(PyKind::BigInt) || v.is(PyKind::Float);
}

// math.isfinite(v) through the math module (its conversion errors pass).
PyResult<bool> is_finite(const PyValue& v) {
  QV_TRY(PyValue r, qv::math_call("isfinite", v));
  return qv::value_truthy(r);
}

// Tests 1 to 3 of every scalar validator: a number, not a Bool, finite.
// Ok(true) when the value passes them.
PyResult<bool> finite_number(const PyValue& v) {
  if (v.is(PyKind::Bool)) return false;
  if (!is_real_number_kind(v)) return false;
  return is_finite(v);
}

enum class Sign { Positive, Nonnegative, Any };

PyResult<PyValue> require_scalar(PyValue value, std::string_view label, Sign sign,
                                 const char* phrase) {
  QV_TRY(bool ok, finite_number(value));
  if (!ok) return reject(label, phrase);
  const PyValue zero = PyValue::from_int(0);
  if (sign == Sign::Positive) {
    QV_TRY(bool bad, qv::py_le(value, zero));
    if (bad) return reject(label, phrase);
  } else if (sign == Sign::Nonnegative) {
    QV_TRY(bool bad, qv::py_lt(value, zero));
    if (bad) return reject(label, phrase);
  }
  return qv::py_float(value);
}

}  // namespace

PyResult<PyValue> require_positive(PyValue value, std::string_view label) {
  return require_scalar(std::move(value), label, Sign::Positive, kPositive);
}

PyResult<PyValue> require_nonnegative(PyValue value, std::string_view label) {
  return require_scalar(std::move(value), label, Sign::Nonnegative, kNonnegative);
}

PyResult<PyValue> require_real(PyValue value, std::string_view label) {
  return require_scalar(std::move(value), label, Sign::Any, kReal);
}

PyResult<PyValue> require_whole(PyValue value, std::string_view label, std::optional<int64_t> lower,
                                std::optional<int64_t> upper) {
  QV_TRY(bool ok, finite_number(value));
  if (!ok) return reject(label, kWhole);
  QV_TRY(PyValue f, qv::py_float(value));
  QV_TRY(PyValue i, qv::py_int(value));
  if (!qv::value_eq(f, i)) return reject(label, kWhole);
  if (lower) {
    QV_TRY(bool below, qv::py_lt(i, PyValue::from_int(*lower)));
    if (below) return reject_with_number(label, kAtLeast, *lower);
  }
  if (upper) {
    QV_TRY(bool above, qv::py_lt(PyValue::from_int(*upper), i));
    if (above) return reject_with_number(label, kAtMost, *upper);
  }
  return i;
}

namespace {

// The count checks of require_number_list (one comparison each, as
// operators), for a list of n elements.
PyResult<qv::Unit> check_count(int64_t n, std::string_view label, int64_t min_count,
                               std::optional<int64_t> max_count) {
  const PyValue count = PyValue::from_int(n);
  QV_TRY(bool too_few, qv::py_lt(count, PyValue::from_int(min_count)));
  if (too_few) return reject_with_number(label, kNeedsAtLeast, min_count, kValues);
  if (max_count) {
    QV_TRY(bool too_many, qv::py_lt(PyValue::from_int(*max_count), count));
    if (too_many) return reject_with_number(label, kAllowsAtMost, *max_count, kValues);
  }
  return qv::Unit{};
}

// require_number_list over a list of Floats and Ints only: isfinite of an
// Int is always true and of a Float is the C library's, and float() of an
// Int is its nearest double, so no runtime call is needed per element.
// Nothing when another kind of element is present.
std::optional<PyResult<PyValue>> plain_number_list(PyValue& value, std::string_view label,
                                                   int64_t min_count, std::optional<int64_t> max_count,
                                                   bool read_only) {
  const std::vector<PyValue>& items = value.is(PyKind::List) ? value.seq().items : value.tuple().items;
  bool all_finite = true;
  bool all_floats = true;
  for (const PyValue& item : items) {
    if (item.is(PyKind::Float)) {
      all_finite = all_finite && std::isfinite(item.as_float());
    } else if (item.is(PyKind::Int)) {
      all_floats = false;
    } else {
      return std::nullopt;
    }
  }
  if (!all_finite) return PyResult<PyValue>(reject(label, kList));
  PyResult<qv::Unit> counted = check_count(static_cast<int64_t>(items.size()), label, min_count, max_count);
  if (!counted.ok()) return PyResult<PyValue>(std::move(counted).take_error());
  // A List of Floats that nothing else holds is already the new list the
  // caller gets: no one can tell it from a copy; nor can a caller that only
  // reads it, whoever else holds it.
  if (all_floats && value.is(PyKind::List) && (read_only || value.box()->owners == 1))
    return PyResult<PyValue>(std::move(value));
  std::vector<PyValue> floats;
  floats.reserve(items.size());
  for (const PyValue& item : items)
    floats.emplace_back(
        PyValue::InPlaceFloat{item.is(PyKind::Float) ? item.as_float() : static_cast<double>(item.as_int())});
  return PyResult<PyValue>(qv::list_from_vec(std::move(floats)));
}

PyResult<PyValue> number_list_checked(PyValue value, std::string_view label, int64_t min_count,
                                      std::optional<int64_t> max_count, bool read_only) {
  if (!value.is(PyKind::List) && !value.is(PyKind::Tuple)) return reject(label, kList);
  if (plain::enabled()) {
    if (std::optional<PyResult<PyValue>> r = plain_number_list(value, label, min_count, max_count, read_only))
      return std::move(*r);
  }
  QV_TRY(std::vector<PyValue> items, qv::value_iter(value));
  // Every element's verdict is taken before any is acted on, so a failing
  // isfinite of a later element wins over an earlier bad element.
  bool all_good = true;
  for (const PyValue& item : items) {
    bool good = false;
    if (is_real_number_kind(item)) {
      QV_TRY(bool finite, is_finite(item));
      good = finite;
    }
    if (!good) all_good = false;
  }
  if (!all_good) return reject(label, kList);
  QV_TRY(PyValue n, qv::py_len(value));
  QV_TRY(bool too_few, qv::py_lt(n, PyValue::from_int(min_count)));
  if (too_few) return reject_with_number(label, kNeedsAtLeast, min_count, kValues);
  if (max_count) {
    QV_TRY(bool too_many, qv::py_lt(PyValue::from_int(*max_count), n));
    if (too_many)
      return reject_with_number(label, kAllowsAtMost, *max_count, kValues);
  }
  std::vector<PyValue> floats;
  floats.reserve(items.size());
  QV_TRY(qv::PyIter it, qv::py_iter(value));
  while (std::optional<PyValue> item = qv::py_iter_next(it)) {
    QV_TRY(PyValue x, qv::py_float(*item));
    floats.push_back(std::move(x));
  }
  return qv::list_from_vec(std::move(floats));
}

}  // namespace

PyResult<PyValue> require_number_list(PyValue value, std::string_view label, int64_t min_count,
                                      std::optional<int64_t> max_count) {
  return number_list_checked(std::move(value), label, min_count, max_count, false);
}

PyResult<PyValue> require_number_list_to_read(PyValue value, std::string_view label, int64_t min_count,
                                              std::optional<int64_t> max_count) {
  return number_list_checked(std::move(value), label, min_count, max_count, true);
}

PyResult<PyValue> amplitude_db(PyValue ratio) {
  QV_TRY(PyValue r, qv::math_call("log10", ratio));
  return qv::py_mul(PyValue::from_float(20.0), r);
}

PyResult<PyValue> power_db(PyValue ratio) {
  QV_TRY(PyValue r, qv::math_call("log10", ratio));
  return qv::py_mul(PyValue::from_float(10.0), r);
}

bool below_normal(const PyValue& value) {
  return value.is(PyKind::Float) && below_normal(value.as_float());
}

}  // namespace sp
