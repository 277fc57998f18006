// Convolution and correlation: linear and circular convolution and the
// cross-correlation with the lag of its peak. Every output is a direct sum of
// its products, added exactly and rounded once; no transform is used.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "procedures/exact_sum.h"
#include "procedures/plain_vectors.h"
#include "procedures/transform_helpers.h"
#include "procedures/wide_real.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/sort.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace transform;

namespace {

constexpr int64_t kMaxLength = 20000;

// Products whose magnitudes all lie below this lose digits below the
// doubles (or vanish): convolutions and correlations are then summed from
// scaled samples.
constexpr int64_t kTinyProductExponent = -900;

// Scales x and y up exactly, each by the power of two that brings its
// largest magnitude into [1, 2), when every product of the two lies below
// 2^-900; the sum of the two exponents, or 0 when nothing is scaled.
int64_t scale_tiny_products(std::vector<double>& x, std::vector<double>& y) {
  double x_largest = 0.0, y_largest = 0.0;
  for (double v : x) x_largest = std::max(x_largest, std::fabs(v));
  for (double v : y) y_largest = std::max(y_largest, std::fabs(v));
  if (x_largest == 0.0 || y_largest == 0.0) return 0;
  const int64_t sx = -std::ilogb(x_largest), sy = -std::ilogb(y_largest);
  if (-(sx + sy) >= kTinyProductExponent) return 0;
  for (double& v : x) v = std::ldexp(v, static_cast<int>(sx));
  for (double& v : y) v = std::ldexp(v, static_cast<int>(sy));
  return sx + sy;
}

// x and h replaced by their scaled copies when every product of the two lies
// below 2^-900; the shift to undo, or 0.
int64_t scale_tiny_product_lists(PyValue& x, PyValue& h) {
  std::optional<std::vector<double>> xs = plain::floats_of(x);
  std::optional<std::vector<double>> hs = plain::floats_of(h);
  if (!xs || !hs || xs->empty() || hs->empty()) return 0;
  const int64_t shift = scale_tiny_products(*xs, *hs);
  if (shift != 0) {
    x = plain::float_list(*xs);
    h = plain::float_list(*hs);
  }
  return shift;
}

// Sums of scaled products brought back, each value rounded once: one step
// per value.
PyResult<std::vector<double>> unscaled_sums(std::vector<double> r, int64_t shift) {
  QV_CHECK(plain::charge(r.size()));
  for (double& v : r) v = std::ldexp(v, static_cast<int>(-shift));
  return r;
}

// A list of sums of scaled products brought back (nothing to do for a shift
// of 0).
PyResult<PyValue> unscaled_list(PyValue sums, int64_t shift) {
  if (shift == 0) return sums;
  std::optional<std::vector<double>> values = plain::floats_of(sums);
  if (!values) return sums;
  QV_TRY(std::vector<double> unscaled, unscaled_sums(std::move(*values), shift));
  return plain::float_list(unscaled);
}

// Linear convolution on doubles. The general body takes 3 steps for the
// length, then per output 5 for its index range and 2 per product.
PyResult<PyValue> plain_linear_convolution(const std::vector<double>& x, const std::vector<double>& h,
                                           int64_t shift) {
  const size_t nx = x.size(), nh = h.size(), count = nx + nh - 1;
  // Charged output by output, so that a raised cancellation flag is seen
  // during a long convolution; the total is the general body's.
  QV_CHECK(plain::charge(3));
  // h reversed, so that the products of one output run over both arrays in
  // the same direction: h[n - k] = hr[nh - 1 - n + k].
  std::vector<double> hr(h.rbegin(), h.rend());
  std::vector<double> terms(std::min(nx, nh));
  std::vector<double> y(count);
  for (size_t n = 0; n < count; ++n) {
    const size_t lo = n + 1 > nh ? n + 1 - nh : 0;
    const size_t hi = std::min(n, nx - 1) + 1;
    const double* xs = x.data() + lo;
    const double* hs = hr.data() + (nh - 1 - n + lo);
    const size_t len = hi - lo;
    QV_CHECK(plain::charge(5 + 2 * static_cast<uint64_t>(len)));
    for (size_t i = 0; i < len; ++i) terms[i] = xs[i] * hs[i];
    y[n] = plain::exact_sum(std::span<const double>(terms.data(), len));
  }
  if (shift != 0) {
    QV_TRY(std::vector<double> unscaled, unscaled_sums(std::move(y), shift));
    y = std::move(unscaled);
  }
  return qv::dict_from_pairs(
      {out("y", plain::float_list(y)), out("length", I(static_cast<int64_t>(count)))});
}

// Circular convolution of equal lengths on doubles: 2 steps per product.
PyResult<PyValue> plain_circular_convolution(const std::vector<double>& x, const std::vector<double>& h,
                                             int64_t shift) {
  const size_t n = x.size();
  // h[(i - k) mod n] for k = 0 .. n - 1 reads h backwards from i, wrapping:
  // with hr = h reversed and doubled, the products run forwards.
  std::vector<double> hr2(2 * n);
  for (size_t j = 0; j < n; ++j) hr2[j] = hr2[j + n] = h[n - 1 - j];
  std::vector<double> terms(n);
  std::vector<double> y(n);
  for (size_t i = 0; i < n; ++i) {
    // h[(i - k) mod n] = hr[n - 1 - ((i - k) mod n)] = hr2[n - 1 - i + k].
    const double* hs = hr2.data() + (n - 1 - i);
    QV_CHECK(plain::charge(2 * static_cast<uint64_t>(n)));
    for (size_t k = 0; k < n; ++k) terms[k] = x[k] * hs[k];
    y[i] = plain::exact_sum(terms);
  }
  if (shift != 0) {
    QV_TRY(std::vector<double> unscaled, unscaled_sums(std::move(y), shift));
    y = std::move(unscaled);
  }
  return qv::dict_from_pairs({out("y", plain::float_list(y))});
}

// Cross-correlation on doubles: 1 step for the first lag, 3 per lag for
// its range and 2 per product; then the largest magnitude (one step per
// comparison) and the first peak.
PyResult<PyValue> plain_cross_correlation(const std::vector<double>& x, const std::vector<double>& y,
                                          std::vector<PyValue> lag_values, int64_t shift) {
  const int64_t nx = static_cast<int64_t>(x.size()), ny = static_cast<int64_t>(y.size());
  const size_t count = lag_values.size();
  std::vector<double> terms(static_cast<size_t>(std::min(nx, ny)));
  std::vector<double> r(count), magnitudes(count);
  for (size_t li = 0; li < count; ++li) {
    const int64_t lag = -(ny - 1) + static_cast<int64_t>(li);
    const int64_t lo = std::max<int64_t>(0, -lag);
    const int64_t hi = std::min(ny, nx - lag);
    const size_t len = static_cast<size_t>(hi - lo);
    QV_CHECK(plain::charge(3 + 2 * static_cast<uint64_t>(len)));
    const double* xs = x.data() + (lo + lag);
    const double* ys = y.data() + lo;
    for (size_t i = 0; i < len; ++i) terms[i] = xs[i] * ys[i];
    r[li] = plain::exact_sum(std::span<const double>(terms.data(), len));
    magnitudes[li] = std::fabs(r[li]);
  }
  const double scale = plain::first_max(magnitudes);
  QV_CHECK(plain::charge(count - 1));
  const plain::PeakSearch peak = plain::first_peak(r, scale);
  QV_CHECK(plain::charge(peak.steps));
  if (!peak.index) return PyError::overflow();  // values that overflowed
  const size_t idx = static_cast<size_t>(*peak.index);
  if (shift != 0) {
    QV_TRY(std::vector<double> unscaled, unscaled_sums(std::move(r), shift));
    r = std::move(unscaled);
  }
  PyValue peak_lag = lag_values[idx];
  return qv::dict_from_pairs({out("peak_lag", std::move(peak_lag)), out("peak_value", F(r[idx])),
                              out("r", plain::float_list(r)),
                              out("lags", qv::list_from_vec(std::move(lag_values)))});
}

}  // namespace

PyResult<PyValue> proc_linear_convolution(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "linear_convolution"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "x", 1, kMaxLength));
  QV_TRY(PyValue h, require_number_list(std::move(a[1]), "h", 1, kMaxLength));
  const int64_t shift = scale_tiny_product_lists(x, h);
  if (plain::enabled()) {
    std::optional<std::vector<double>> xs = plain::floats_of(x);
    std::optional<std::vector<double>> hs = plain::floats_of(h);
    if (xs && hs && !xs->empty() && !hs->empty()) return plain_linear_convolution(*xs, *hs, shift);
  }
  QV_TRY(PyValue nx, qv::py_len(x));
  QV_TRY(PyValue nh, qv::py_len(h));
  QV_TRY(PyValue sum_lengths, qv::py_add(nx, nh));
  QV_TRY(PyValue length, qv::py_sub(sum_lengths, I(1)));
  QV_TRY(int64_t count, qv::value_to_i64(length));
  QV_TRY(PyValue nx_last, qv::py_sub(nx, I(1)));
  std::vector<PyValue> y;
  y.reserve(static_cast<size_t>(count));
  std::vector<PyValue> terms;
  for (int64_t i = 0; i < count; ++i) {
    const PyValue n = I(i);
    QV_TRY(PyValue d, qv::py_sub(n, nh));
    QV_TRY(PyValue d1, qv::py_add(d, I(1)));
    QV_TRY(PyValue lo, max2(I(0), d1));
    QV_TRY(PyValue top, min2(n, nx_last));
    QV_TRY(PyValue hi, qv::py_add(top, I(1)));
    QV_TRY(int64_t lo_i, qv::value_to_i64(lo));
    QV_TRY(int64_t hi_i, qv::value_to_i64(hi));
    terms.clear();
    for (int64_t k = lo_i; k < hi_i; ++k) {
      const PyValue kv = I(k);
      QV_TRY(PyValue xk, qv::py_getitem(x, kv));
      QV_TRY(PyValue j, qv::py_sub(n, kv));
      QV_TRY(PyValue hj, qv::py_getitem(h, j));
      QV_TRY(PyValue t, qv::py_mul(xk, hj));
      push_value(terms, std::move(t));
    }
    QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(terms)));
    push_value(y, std::move(sum));
  }
  QV_TRY(PyValue y_list, unscaled_list(qv::list_from_vec(std::move(y)), shift));
  return qv::dict_from_pairs({out("y", std::move(y_list)), out("length", std::move(length))});
}

PyResult<PyValue> proc_circular_convolution(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "circular_convolution"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "x", 1, kMaxLength));
  QV_TRY(PyValue h, require_number_list(std::move(a[1]), "h", 1, kMaxLength));
  QV_TRY(PyValue nx, qv::py_len(x));
  QV_TRY(PyValue nh, qv::py_len(h));
  if (!qv::value_eq(nx, nh))
    return PyError::value("circular convolution needs two sequences of the same length N");
  const int64_t shift = scale_tiny_product_lists(x, h);
  if (plain::enabled()) {
    std::optional<std::vector<double>> xs = plain::floats_of(x);
    std::optional<std::vector<double>> hs = plain::floats_of(h);
    if (xs && hs && !xs->empty() && xs->size() == hs->size()) return plain_circular_convolution(*xs, *hs, shift);
  }
  QV_TRY(PyValue n_len, qv::py_len(x));
  QV_TRY(int64_t count, qv::value_to_i64(n_len));
  std::vector<PyValue> y;
  y.reserve(static_cast<size_t>(count));
  std::vector<PyValue> terms;
  terms.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const PyValue n = I(i);
    terms.clear();
    for (int64_t k = 0; k < count; ++k) {
      const PyValue kv = I(k);
      QV_TRY(PyValue xk, qv::py_getitem(x, kv));
      QV_TRY(PyValue d, qv::py_sub(n, kv));
      QV_TRY(PyValue j, qv::py_mod(d, n_len));
      QV_TRY(PyValue hj, qv::py_getitem(h, j));
      QV_TRY(PyValue t, qv::py_mul(xk, hj));
      push_value(terms, std::move(t));
    }
    QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(terms)));
    push_value(y, std::move(sum));
  }
  QV_TRY(PyValue y_list, unscaled_list(qv::list_from_vec(std::move(y)), shift));
  return qv::dict_from_pairs({out("y", std::move(y_list))});
}

PyResult<PyValue> proc_cross_correlation(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "cross_correlation"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "x", 1, kMaxLength));
  QV_TRY(PyValue y, require_number_list(std::move(a[1]), "y", 1, kMaxLength));
  QV_TRY(PyValue ny, qv::py_len(y));
  QV_TRY(PyValue nx, qv::py_len(x));
  QV_TRY(PyValue ny_last, qv::py_sub(ny, I(1)));
  QV_TRY(PyValue first_lag, qv::py_unary_neg(ny_last));
  QV_TRY(int64_t start, qv::value_to_i64(first_lag));
  QV_TRY(int64_t stop, qv::value_to_i64(nx));
  std::vector<PyValue> lag_values = int_range_list(start, stop, 1);
  const int64_t shift = scale_tiny_product_lists(x, y);
  if (plain::enabled()) {
    std::optional<std::vector<double>> xs = plain::floats_of(x);
    std::optional<std::vector<double>> ys = plain::floats_of(y);
    if (xs && ys && !xs->empty() && !ys->empty()) return plain_cross_correlation(*xs, *ys, std::move(lag_values), shift);
  }
  PyValue lags = qv::list_from_vec(lag_values);
  // r[lag] = sum over n of x[n + lag] y[n]: x is shifted against the
  // reference y, so a positive lag means x is a delayed copy of y.
  std::vector<PyValue> r;
  r.reserve(lag_values.size());
  std::vector<PyValue> terms;
  for (const PyValue& lag : lag_values) {
    QV_TRY(PyValue neg_lag, qv::py_unary_neg(lag));
    QV_TRY(PyValue lo, max2(I(0), neg_lag));
    QV_TRY(PyValue room, qv::py_sub(nx, lag));
    QV_TRY(PyValue hi, min2(ny, room));
    QV_TRY(int64_t lo_i, qv::value_to_i64(lo));
    QV_TRY(int64_t hi_i, qv::value_to_i64(hi));
    terms.clear();
    for (int64_t i = lo_i; i < hi_i; ++i) {
      const PyValue nv = I(i);
      QV_TRY(PyValue j, qv::py_add(nv, lag));
      QV_TRY(PyValue xj, qv::py_getitem(x, j));
      QV_TRY(PyValue yn, qv::py_getitem(y, nv));
      QV_TRY(PyValue t, qv::py_mul(xj, yn));
      push_value(terms, std::move(t));
    }
    QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(terms)));
    push_value(r, std::move(sum));
  }
  std::vector<PyValue> magnitudes;
  magnitudes.reserve(r.size());
  for (const PyValue& v : r) {
    QV_TRY(PyValue m, qv::py_abs(v));
    push_value(magnitudes, std::move(m));
  }
  QV_TRY(PyValue scale, max_of(qv::list_from_vec(std::move(magnitudes))));
  PyValue r_list = qv::list_from_vec(std::move(r));
  QV_TRY(PyValue idx, first_peak_index(r_list, scale));
  QV_TRY(PyValue unscaled, unscaled_list(std::move(r_list), shift));
  r_list = std::move(unscaled);
  QV_TRY(PyValue peak_lag, qv::py_getitem(lags, idx));
  QV_TRY(PyValue peak_value, qv::py_getitem(r_list, idx));
  return qv::dict_from_pairs({out("peak_lag", std::move(peak_lag)),
                              out("peak_value", std::move(peak_value)), out("r", std::move(r_list)),
                              out("lags", std::move(lags))});
}

}  // namespace sp
