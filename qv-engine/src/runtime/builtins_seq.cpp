// len, sum, math.fsum, zip and enumerate.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/text/utf8.h"

namespace qv {

PyResult<PyValue> py_len(const PyValue& x) {
  size_t n;
  switch (x.kind()) {
    case PyKind::Str:
      n = utf8::count(x.str());
      break;
    case PyKind::List:
    case PyKind::Set: {
      SharedBorrow b(x.seq().borrow);
      n = x.seq().items.size();
      break;
    }
    case PyKind::Tuple:
      n = x.tuple().items.size();
      break;
    case PyKind::Dict: {
      SharedBorrow b(x.dict().borrow);
      n = x.dict().pairs.size();
      break;
    }
    default:
      return PyError::type("object has no len()");
  }
  return PyValue::from_int(static_cast<int64_t>(n));
}

namespace {

bool is_integer_value(const PyValue& v) {
  return v.is(PyKind::Bool) || v.is(PyKind::Int) || v.is(PyKind::BigInt);
}

bool is_float_phase_kind(const PyValue& v) {
  return is_integer_value(v) || v.is(PyKind::Float) || v.is(PyKind::Mpf);
}

}  // namespace

PyResult<PyValue> py_sum(const PyValue& iterable, std::optional<PyValue> start) {
  PyValue acc = start ? std::move(*start) : PyValue::from_int(0);
  QV_TRY(std::vector<PyValue> items, value_iter(iterable));
  size_t i = 0;
  // Integer phase: exact, through the ordinary addition.
  while (i < items.size() && (acc.is(PyKind::Int) || acc.is(PyKind::BigInt)) && is_integer_value(items[i])) {
    QV_TRY(acc, py_add(acc, items[i]));
    ++i;
  }
  if (i == items.size()) return acc;

  bool float_phase = is_float_phase_kind(acc);
  for (size_t k = i; float_phase && k < items.size(); ++k) float_phase = is_float_phase_kind(items[k]);
  if (float_phase) {
    // Compensated (Neumaier) summation of the doubles.
    QV_TRY(double s, value_to_f64(acc));
    double c = 0.0;
    for (; i < items.size(); ++i) {
      QV_TRY(double x, value_to_f64(items[i]));
      double t = s + x;
      if (std::fabs(s) >= std::fabs(x))
        c += (s - t) + x;
      else
        c += (x - t) + s;
      s = t;
    }
    return PyValue::from_float(c != 0.0 && std::isfinite(c) ? s + c : s);
  }
  for (; i < items.size(); ++i) {
    QV_TRY(acc, py_add(acc, items[i]));
  }
  return acc;
}

double fsum_doubles(std::span<const double> xs) {
  // The running sum as non-overlapping partials in increasing magnitude
  // (Shewchuk), each addition split exactly into a sum and its error.
  std::vector<double> p;
  for (double x : xs) {
    size_t written = 0;
    for (size_t j = 0; j < p.size(); ++j) {
      double y = p[j];
      double big = x, small = y;
      if (std::fabs(x) < std::fabs(y)) std::swap(big, small);
      double hi = big + small;
      double lo = small - (hi - big);
      if (lo != 0.0) p[written++] = lo;  // a NaN is kept too
      x = hi;
    }
    p.resize(written);
    // A zero sum adds no partial, so that zeros alone sum to +0.0 as in
    // math.fsum.
    if (x != 0.0) p.push_back(x);
    // A NaN on top stays on top whatever follows and makes the sum NaN;
    // stopping here keeps the loop linear (otherwise every later item would
    // add one more NaN partial).
    if (!p.empty() && std::isnan(p.back())) return std::numeric_limits<double>::quiet_NaN();
  }
  if (p.empty()) return 0.0;
  size_t n = p.size();
  double hi = p[--n];
  double lo = 0.0;
  while (n > 0) {
    double x = hi;
    double y = p[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0.0) break;
  }
  // Half-way case: the rest below lo pushes the rounding of hi + lo the same
  // way as lo, so a tie must not round to even.
  if (n > 0 && ((lo < 0.0 && p[n - 1] < 0.0) || (lo > 0.0 && p[n - 1] > 0.0))) {
    double y = lo * 2.0;
    double x = hi + y;
    double yr = x - hi;
    if (y == yr) hi = x;
  }
  return hi;
}

PyResult<PyValue> py_fsum(const PyValue& iterable) {
  QV_TRY(std::vector<PyValue> items, value_iter(iterable));
  std::vector<double> xs;
  xs.reserve(items.size());
  for (const PyValue& v : items) {
    QV_TRY(double x, value_to_f64(v));
    xs.push_back(x);
  }
  return PyValue::from_float(fsum_doubles(xs));
}

PyResult<PyValue> py_zip(const PyValue& a, const PyValue& b) {
  QV_TRY(std::vector<PyValue> xs, value_iter(a));
  QV_TRY(std::vector<PyValue> ys, value_iter(b));
  size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
  std::vector<PyValue> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(tuple_from_vec({std::move(xs[i]), std::move(ys[i])}));
  return list_from_vec(std::move(out));
}

PyResult<PyValue> py_enumerate(const PyValue& iterable) {
  QV_TRY(std::vector<PyValue> items, value_iter(iterable));
  std::vector<PyValue> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    out.push_back(tuple_from_vec({PyValue::from_int(static_cast<int64_t>(i)), std::move(items[i])}));
  return list_from_vec(std::move(out));
}

}  // namespace qv
