// Transform and peak helpers: the DFT (radix-2 FFT or exactly summed direct
// transform), twiddle factors exact at quarter turns, the cleaning of
// rounding residue, the first-peak search and the list builder.
#include "procedures/transform_helpers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/plain_transforms.h"
#include "procedures/plain_vectors.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/sort.h"

namespace sp {

using namespace transform;

namespace {

// complex(x) and complex(re, im) through the runtime's constructor.
PyResult<PyValue> complex_of(const PyValue& x) {
  const PyValue args[1] = {x};
  return qv::py_complex(args);
}
PyResult<PyValue> complex_of(const PyValue& re, const PyValue& im) {
  const PyValue args[2] = {re, im};
  return qv::py_complex(args);
}

// The 0j literal.
PyValue complex_zero() { return PyValue::from_complex(0.0, 0.0); }

}  // namespace

void push_value(std::vector<PyValue>& sequence, PyValue value) {
  if (sequence.size() == sequence.capacity())
    sequence.reserve(std::max<size_t>(4, sequence.capacity() * 2));
  sequence.push_back(std::move(value));
}

PyResult<std::vector<PyValue>> real_parts(const std::vector<PyValue>& values) {
  std::vector<PyValue> reals;
  reals.reserve(values.size());
  for (const PyValue& t : values) {
    QV_TRY(PyValue r, qv::py_real(t));
    push_value(reals, std::move(r));
  }
  return reals;
}

PyResult<std::vector<PyValue>> imag_parts(const std::vector<PyValue>& values) {
  std::vector<PyValue> imags;
  imags.reserve(values.size());
  for (const PyValue& t : values) {
    QV_TRY(PyValue i, qv::py_imag(t));
    push_value(imags, std::move(i));
  }
  return imags;
}

PyResult<PyValue> exact_complex_sum(const std::vector<PyValue>& terms) {
  QV_TRY(std::vector<PyValue> reals, real_parts(terms));
  QV_TRY(std::vector<PyValue> imags, imag_parts(terms));
  QV_TRY(PyValue re, qv::py_fsum(qv::list_from_vec(std::move(reals))));
  QV_TRY(PyValue im, qv::py_fsum(qv::list_from_vec(std::move(imags))));
  return complex_of(re, im);
}

PyResult<PyValue> twiddle(const PyValue& k, const PyValue& n, const PyValue& sign) {
  QV_TRY(PyValue kr, qv::py_mod(k, n));
  QV_TRY(PyValue k4, qv::py_mul(I(4), kr));
  QV_TRY(PyValue q, qv::py_mod(k4, n));
  if (qv::value_eq(q, I(0))) {
    // A multiple of a quarter turn: the exact value, no cosine or sine.
    std::vector<PyValue> quarter;
    quarter.reserve(4);
    QV_TRY(PyValue one, qv::py_add(I(1), complex_zero()));
    push_value(quarter, std::move(one));
    QV_TRY(PyValue j, complex_of(I(0), sign));
    push_value(quarter, std::move(j));
    QV_TRY(PyValue neg_one, qv::py_unary_neg(I(1)));
    QV_TRY(PyValue minus_one, qv::py_add(neg_one, complex_zero()));
    push_value(quarter, std::move(minus_one));
    QV_TRY(PyValue neg_sign, qv::py_unary_neg(sign));
    QV_TRY(PyValue minus_j, complex_of(I(0), neg_sign));
    push_value(quarter, std::move(minus_j));
    QV_TRY(PyValue index, qv::py_floordiv(k4, n));
    return qv::py_getitem(qv::list_from_vec(std::move(quarter)), index);
  }
  QV_TRY(PyValue a1, qv::py_mul(sign, F(2.0)));
  QV_TRY(PyValue a2, qv::py_mul(a1, F(kPi)));
  QV_TRY(PyValue a3, qv::py_mul(a2, kr));
  QV_TRY(PyValue angle, qv::py_truediv(a3, n));
  QV_TRY(PyValue c, qv::math_call("cos", angle));
  QV_TRY(PyValue s, qv::math_call("sin", angle));
  return complex_of(c, s);
}

PyResult<PyValue> fft_recursive(const PyValue& x, const PyValue& sign) {
  QV_TRY(PyValue n, qv::py_len(x));
  // An empty list transforms to an empty list; halving it would never reach
  // the one-element base case.
  if (qv::value_eq(n, I(0))) return qv::list_from_vec({});
  if (qv::value_eq(n, I(1))) {
    QV_TRY(PyValue x0, qv::py_getitem(x, I(0)));
    QV_TRY(PyValue c, complex_of(x0));
    std::vector<PyValue> leaf;
    push_value(leaf, std::move(c));
    return qv::list_from_vec(std::move(leaf));
  }
  QV_TRY(PyValue evens, qv::py_slice(x, 0, std::nullopt, 2));
  QV_TRY(PyValue even, fft_recursive(evens, sign));
  QV_TRY(PyValue odds, qv::py_slice(x, 1, std::nullopt, 2));
  QV_TRY(PyValue odd, fft_recursive(odds, sign));
  std::vector<PyValue> zero;
  push_value(zero, complex_zero());
  QV_TRY(PyValue out, qv::py_mul(qv::list_from_vec(std::move(zero)), n));
  QV_TRY(PyValue half, qv::py_floordiv(n, I(2)));
  QV_TRY(int64_t half_count, qv::value_to_i64(half));
  for (int64_t i = 0; i < half_count; ++i) {
    const PyValue k = I(i);
    QV_TRY(PyValue w, twiddle(k, n, sign));
    QV_TRY(PyValue ok, qv::py_getitem(odd, k));
    QV_TRY(PyValue t, qv::py_mul(w, ok));
    QV_TRY(PyValue ek, qv::py_getitem(even, k));
    QV_TRY(PyValue u, qv::py_add(ek, t));
    QV_TRY(PyValue v, qv::py_sub(ek, t));
    QV_CHECK(qv::py_setitem(out, k, std::move(u)));
    QV_TRY(PyValue k_half, qv::py_add(k, half));
    QV_CHECK(qv::py_setitem(out, k_half, std::move(v)));
  }
  return out;
}

PyResult<PyValue> dft_transform(const PyValue& x, const PyValue& sign) {
  // Floats and Complex values with a sign of -1 or +1: the same transform
  // on arrays of doubles.
  if (plain::enabled() && sign.is(qv::PyKind::Int) && (sign.as_int() == 1 || sign.as_int() == -1)) {
    if (std::optional<std::vector<plain::Cplx>> z = plain::complexes_of(x)) {
      QV_TRY(std::vector<plain::Cplx> bins, plain::transform(std::move(*z), static_cast<int>(sign.as_int())));
      return plain::complex_list(bins);
    }
  }
  QV_TRY(PyValue n, qv::py_len(x));
  QV_TRY(PyValue m, qv::py_sub(n, I(1)));
  QV_TRY(PyValue b, qv::py_bitand(n, m));
  if (qv::value_eq(b, I(0))) {
    // A power of two (and the empty list): the radix-2 FFT on a new list of
    // the same elements.
    QV_TRY(std::vector<PyValue> items, qv::value_iter(x));
    return fft_recursive(qv::list_from_vec(std::move(items)), sign);
  }
  QV_TRY(int64_t count, qv::value_to_i64(n));
  PyValue out = qv::list_from_vec({});
  std::vector<PyValue> terms;
  for (int64_t k = 0; k < count; ++k) {
    terms.clear();
    const PyValue kv = I(k);
    for (int64_t i = 0; i < count; ++i) {
      const PyValue iv = I(i);
      QV_TRY(PyValue xi, qv::py_getitem(x, iv));
      QV_TRY(PyValue c, complex_of(xi));
      QV_TRY(PyValue ki, qv::py_mul(kv, iv));
      QV_TRY(PyValue w, twiddle(ki, n, sign));
      QV_TRY(PyValue t, qv::py_mul(c, w));
      push_value(terms, std::move(t));
    }
    QV_TRY(PyValue bin, exact_complex_sum(terms));
    const PyValue arg[1] = {std::move(bin)};
    QV_CHECK(qv::py_call_method(out, "append", arg));
  }
  return out;
}

PyResult<PyValue> chop_complex(const PyValue& z, const PyValue& scale) {
  QV_TRY(PyValue tol, qv::py_mul(F(1e-11), scale));
  // A scale that overflowed would chop every part to zero.
  if (tol.is(qv::PyKind::Float) && !std::isfinite(tol.as_float())) return PyError::overflow();
  QV_TRY(PyValue zc, complex_of(z));
  QV_TRY(PyValue re, qv::py_real(zc));
  QV_TRY(PyValue re_mag, qv::py_abs(re));
  QV_TRY(bool re_keep, qv::py_lt(tol, re_mag));
  QV_TRY(PyValue re_out, qv::py_add(re_keep ? re : F(0.0), F(0.0)));
  QV_TRY(PyValue im, qv::py_imag(zc));
  QV_TRY(PyValue im_mag, qv::py_abs(im));
  QV_TRY(bool im_keep, qv::py_lt(tol, im_mag));
  QV_TRY(PyValue im_out, qv::py_add(im_keep ? im : F(0.0), F(0.0)));
  return complex_of(re_out, im_out);
}

PyResult<PyValue> first_peak_index(const PyValue& values, const PyValue& scale) {
  QV_TRY(PyValue peak, max_of(values));
  QV_TRY(PyValue pairs, qv::py_enumerate(values));
  QV_TRY(std::vector<PyValue> walk, qv::value_iter(pairs));
  // Below 1e-300 the tolerance is taken relative to values scaled up, in the
  // four steps the comparison takes otherwise.
  const bool tiny = scale.is(qv::PyKind::Float) && peak.is(qv::PyKind::Float) &&
                    scale.as_float() < plain::kTinyPeakScale;
  for (const PyValue& pair : walk) {
    QV_TRY(PyValue index, qv::py_getitem(pair, I(0)));
    QV_TRY(PyValue value, qv::py_getitem(pair, I(1)));
    if (tiny && value.is(qv::PyKind::Float)) {
      QV_CHECK(plain::charge(4));
      if (plain::reaches_tiny_peak(peak.as_float(), value.as_float(), scale.as_float())) return index;
      continue;
    }
    QV_TRY(PyValue floor_scale, max2(scale, F(1e-300)));
    QV_TRY(PyValue tol, qv::py_mul(F(1e-09), floor_scale));
    QV_TRY(PyValue threshold, qv::py_sub(peak, tol));
    QV_TRY(bool reached, qv::py_le(threshold, value));
    if (reached) return index;
  }
  // The peak itself reaches any finite threshold below it, so none is
  // reached only when the values or the scale are not finite: the
  // computation before overflowed.
  return PyError::overflow();
}

std::vector<PyValue> int_range_list(int64_t start, int64_t stop, int64_t step) {
  std::vector<PyValue> out;
  if (step == 0) return out;
  // The count first, in unsigned arithmetic, so no step can overflow.
  uint64_t count = 0;
  if (step > 0 && start < stop) {
    const uint64_t span = static_cast<uint64_t>(stop) - static_cast<uint64_t>(start);
    const uint64_t s = static_cast<uint64_t>(step);
    count = (span - 1) / s + 1;
  } else if (step < 0 && start > stop) {
    const uint64_t span = static_cast<uint64_t>(start) - static_cast<uint64_t>(stop);
    const uint64_t s = static_cast<uint64_t>(0) - static_cast<uint64_t>(step);
    count = (span - 1) / s + 1;
  }
  out.reserve(count);
  uint64_t v = static_cast<uint64_t>(start);
  for (uint64_t i = 0; i < count; ++i) {
    push_value(out, I(static_cast<int64_t>(v)));
    v += static_cast<uint64_t>(step);
  }
  return out;
}

}  // namespace sp
