// The re-run residual, computed with the runtime's own operations so that
// NaN, infinities and mixed numeric kinds follow the runtime's rules.
//
// A disagreement is never measured as agreement: an infinite value against a
// finite one (or against the opposite infinity) gives +infinity rather than
// the NaN of inf / inf, a NaN element residual is never passed over by a
// maximum, and a key of the first result that the re-run lacks counts like
// an extra key of the re-run.
#include "registration/residual.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/sort.h"
#include "registration/constants.h"

namespace sp {

using qv::PyError;
using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

namespace {

// Results are nested a few levels at most; a deeper nesting (a list that
// holds itself) ends the comparison with an error instead of recursing on.
constexpr int kMaxResidualDepth = 256;

bool is_sequence(const PyValue& v) { return v.is(PyKind::List) || v.is(PyKind::Tuple); }

// A value that is not equal to itself: a NaN.
bool is_nan(const PyValue& v) { return !qv::value_eq(v, v); }

// The two elements of a pair, or the Value error "unpack".
PyResult<std::pair<PyValue, PyValue>> unpack_pair(const PyValue& pair) {
  QV_TRY(std::vector<PyValue> parts, qv::value_iter(pair));
  if (parts.size() != 2) return PyError::value("unpack");
  return std::make_pair(std::move(parts[0]), std::move(parts[1]));
}

// The runtime's maximum of (current, candidate): the candidate replaces the
// current one only when strictly greater.
PyResult<PyValue> residual_max2(const PyValue& current, const PyValue& candidate) {
  const PyValue args[2] = {current, candidate};
  return qv::py_min_max(args, 2, true);
}

PyResult<PyValue> residual_at(const PyValue& a, const PyValue& b, int depth);

const std::vector<PyValue>& sequence_items(const PyValue& v) {
  return v.is(PyKind::List) ? v.seq().items : v.tuple().items;
}

bool plain_number(const PyValue& v) { return v.is(PyKind::Float) || v.is(PyKind::Int); }

double plain_number_value(const PyValue& v) {
  return v.is(PyKind::Float) ? v.as_float() : static_cast<double>(v.as_int());
}

// The residual of two sequences of equal length whose elements are all
// Floats and Ints, on doubles: each number read as (x, 0.0); equal values
// give 0.0 with no step; otherwise the difference (a step) and its
// magnitude, NaN giving infinity, else the larger magnitude of the two (a
// step) and the quotient (a step), NaN again giving infinity; then the
// maximum over the list (a step per comparison). Nothing when another kind
// of element is present.
std::optional<PyResult<PyValue>> plain_sequence_residual(const std::vector<PyValue>& xa,
                                                         const std::vector<PyValue>& xb) {
  // The usual case, a re-run that agrees everywhere, is settled in this
  // first pass: every residual 0.0, so only the maximum's comparisons.
  bool all_equal = true;
  for (size_t i = 0; i < xa.size(); ++i) {
    if (!plain_number(xa[i]) || !plain_number(xb[i])) return std::nullopt;
    all_equal = all_equal && plain_number_value(xa[i]) == plain_number_value(xb[i]);
  }
  if (xa.empty()) return PyResult<PyValue>(PyValue::from_float(0.0));
  if (all_equal) {
    PyResult<qv::Unit> charged = sp::plain::charge(xa.size() - 1);
    if (!charged.ok()) return PyResult<PyValue>(std::move(charged).take_error());
    return PyResult<PyValue>(PyValue::from_float(0.0));
  }
  const double inf = std::numeric_limits<double>::infinity();
  uint64_t steps = 0;
  // An error of abs or of the division, after the steps taken before it.
  auto fail = [&](PyError e) -> std::optional<PyResult<PyValue>> {
    PyResult<qv::Unit> charged = sp::plain::charge(steps);
    if (!charged.ok()) return PyResult<PyValue>(std::move(charged).take_error());
    return PyResult<PyValue>(std::move(e));
  };
  double best = 0.0;
  for (size_t i = 0; i < xa.size(); ++i) {
    const double x = plain_number_value(xa[i]);
    const double y = plain_number_value(xb[i]);
    double r = 0.0;
    if (!(x == y)) {
      steps += 1;
      PyResult<double> d = sp::plain::complex_magnitude(x - y, 0.0 - 0.0);
      if (!d.ok()) return fail(std::move(d).take_error());
      if (std::isnan(d.value())) {
        r = inf;
      } else {
        PyResult<double> ma = sp::plain::complex_magnitude(x, 0.0);
        if (!ma.ok()) return fail(std::move(ma).take_error());
        PyResult<double> mb = sp::plain::complex_magnitude(y, 0.0);
        if (!mb.ok()) return fail(std::move(mb).take_error());
        steps += 2;
        const double m = ma.value() < mb.value() ? mb.value() : ma.value();
        if (m == 0.0) return fail(PyError::zero_division());
        const double q = d.value() / m;
        r = std::isnan(q) ? inf : q;
      }
    }
    if (i == 0 || best < r) best = r;
  }
  steps += xa.size() - 1;
  PyResult<qv::Unit> charged = sp::plain::charge(steps);
  if (!charged.ok()) return PyResult<PyValue>(std::move(charged).take_error());
  return PyResult<PyValue>(PyValue::from_float(best));
}

PyResult<PyValue> sequence_residual(const PyValue& a, const PyValue& b, int depth) {
  if (!is_sequence(a) || !is_sequence(b)) return const_inf();
  QV_TRY(PyValue na, qv::py_len(a));
  QV_TRY(PyValue nb, qv::py_len(b));
  if (!qv::value_eq(na, nb)) return const_inf();
  if (plain::enabled()) {
    if (std::optional<PyResult<PyValue>> r = plain_sequence_residual(sequence_items(a), sequence_items(b)))
      return std::move(*r);
  }
  QV_TRY(PyValue pairs, qv::py_zip(a, b));
  QV_TRY(std::vector<PyValue> items, qv::value_iter(pairs));
  std::vector<PyValue> residuals;
  residuals.reserve(items.size());
  bool any_nan = false;
  for (const PyValue& pair : items) {
    QV_TRY(auto parts, unpack_pair(pair));
    QV_TRY(PyValue r, residual_at(parts.first, parts.second, depth + 1));
    if (is_nan(r)) any_nan = true;
    residuals.push_back(std::move(r));
  }
  if (residuals.empty()) return PyValue::from_float(0.0);
  // A NaN element would either win the maximum from first place or be passed
  // over elsewhere; either way it would hide a disagreement.
  if (any_nan) return const_inf();
  PyValue list = qv::list_from_vec(std::move(residuals));
  const PyValue args[1] = {list};
  return qv::py_min_max(args, 1, true);
}

PyResult<PyValue> number_residual(const PyValue& a, const PyValue& b) {
  // A value with no complex reading (dict, set, function, a BigInt beyond
  // the float range, ...) differs from everything.
  auto ca = qv::value_to_complex(a);
  if (!ca) return const_inf();
  auto cb = qv::value_to_complex(b);
  if (!cb) return const_inf();
  const PyValue za = PyValue::from_complex(ca->re, ca->im);
  const PyValue zb = PyValue::from_complex(cb->re, cb->im);
  if (qv::value_eq(za, zb)) return PyValue::from_float(0.0);
  QV_TRY(PyValue diff, qv::py_sub(za, zb));
  QV_TRY(PyValue d, qv::py_abs(diff));
  if (is_nan(d)) return const_inf();
  QV_TRY(PyValue ma, qv::py_abs(za));
  QV_TRY(PyValue mb, qv::py_abs(zb));
  QV_TRY(PyValue m, residual_max2(ma, mb));
  QV_TRY(PyValue q, qv::py_truediv(d, m));
  // inf / inf: one value infinite and the other finite, or two opposite
  // infinities. Unequal values, so a disagreement.
  if (is_nan(q)) return const_inf();
  return q;
}

PyResult<PyValue> residual_at(const PyValue& a, const PyValue& b, int depth) {
  if (depth > kMaxResidualDepth) return PyError::other("results nested too deeply to compare");
  if (a.is(PyKind::Str) || b.is(PyKind::Str)) {
    if (qv::value_eq(a, b)) return PyValue::from_float(0.0);
    return const_inf();
  }
  if (is_sequence(a) || is_sequence(b)) return sequence_residual(a, b, depth);
  if (a.is(PyKind::None) || b.is(PyKind::None)) {
    if (a.is(PyKind::None) && b.is(PyKind::None)) return PyValue::from_float(0.0);
    return const_inf();
  }
  return number_residual(a, b);
}

}  // namespace

PyResult<PyValue> value_residual(PyValue a, PyValue b) { return residual_at(a, b, 0); }

PyResult<PyValue> result_residual(PyValue first, PyValue rerun) {
  PyValue running = PyValue::from_float(0.0);
  QV_TRY(PyValue items_value, qv::py_call_method(rerun, "items", {}));
  QV_TRY(std::vector<PyValue> items, qv::value_iter(items_value));
  for (const PyValue& item : items) {
    QV_TRY(auto kv, unpack_pair(item));
    QV_TRY(bool known, qv::py_contains(first, kv.first));
    if (!known) return const_inf();
    QV_TRY(PyValue a, qv::py_getitem(first, kv.first));
    QV_TRY(PyValue r, value_residual(std::move(a), std::move(kv.second)));
    if (is_nan(r)) return const_inf();
    QV_TRY(PyValue next, residual_max2(running, r));
    running = std::move(next);
  }
  // An output of the first run that the re-run did not produce.
  if (first.is(PyKind::Dict)) {
    QV_TRY(std::vector<PyValue> keys, qv::value_iter(first));
    for (const PyValue& key : keys) {
      QV_TRY(bool present, qv::py_contains(rerun, key));
      if (!present) return const_inf();
    }
  }
  return running;
}

}  // namespace sp
