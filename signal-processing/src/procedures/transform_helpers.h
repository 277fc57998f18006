#pragma once
// Transform and peak helpers shared by the Fourier, spectral and filter
// bodies, the window constants, and the direct entry to the window body.
//
// Every helper computes through the runtime's operators on dynamic values
// and returns the first error met, unchanged; none keeps state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/runtime/sort.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

// The discrete Fourier transform of a List of numbers (Complex elements
// allowed): bin k is the sum over n of x[n] exp(sign 2 pi i k n / N),
// unscaled; sign is the Int -1 (forward) or +1 (inverse). A power-of-two
// length goes through the radix-2 FFT, any other length through the direct
// transform with each bin's parts summed exactly. A new List of N Complex
// values; an empty List gives an empty List.
qv::PyResult<qv::PyValue> dft_transform(const qv::PyValue& x, const qv::PyValue& sign);

// The recursive radix-2 decimation-in-time FFT behind dft_transform (a
// power-of-two length; an empty List gives an empty List).
qv::PyResult<qv::PyValue> fft_recursive(const qv::PyValue& x, const qv::PyValue& sign);

// exp(sign 2 pi i k / N) for an Int k >= 0 (reduced modulo N here) and an
// Int N >= 1; exactly 1, +-j or -1 at multiples of a quarter turn.
qv::PyResult<qv::PyValue> twiddle(const qv::PyValue& k, const qv::PyValue& n,
                                  const qv::PyValue& sign);

// z as a Complex whose parts of magnitude at most 1e-11 * scale become 0.0
// (NaN parts too); 0.0 is added to each part, so no part is -0.0. Overflow
// when 1e-11 * scale is not finite.
qv::PyResult<qv::PyValue> chop_complex(const qv::PyValue& z, const qv::PyValue& scale);

// The Int index of the first value at least max(values) - 1e-9 * scale
// (below a scale of 1e-300 compared with the values scaled up by a power of
// two, so that the tolerance stays relative to them); Overflow when none
// qualifies (a NaN threshold, from values or a scale that overflowed).
qv::PyResult<qv::PyValue> first_peak_index(const qv::PyValue& values, const qv::PyValue& scale);

// Appends value to a list under construction; the storage at least doubles
// when full, to no fewer than 4 elements.
void push_value(std::vector<qv::PyValue>& sequence, qv::PyValue value);

// The real parts, and the imaginary parts, of the values, in order; the
// first error met is returned.
qv::PyResult<std::vector<qv::PyValue>> real_parts(const std::vector<qv::PyValue>& values);
qv::PyResult<std::vector<qv::PyValue>> imag_parts(const std::vector<qv::PyValue>& values);

// The exact sums of the real and of the imaginary parts of the terms, as one
// Complex built from the two sums (real parts first throughout).
qv::PyResult<qv::PyValue> exact_complex_sum(const std::vector<qv::PyValue>& terms);

// The window names "rectangular", "hann", "hamming", "blackman" (a List of
// Str), and the Dict from the same names, in the same order, to the
// null-to-null main-lobe widths in bins (Ints 2, 4, 4, 6). Per-thread cells
// built on first use; each read returns a copy sharing the payload.
qv::PyResult<qv::PyValue> window_names();
qv::PyResult<qv::PyValue> mainlobe_widths();

// The window_coefficients body called directly with its three inputs
// (window name, length N, form "symmetric" or "periodic"): the dict
// {"w": samples, "coherent_gain": mean} or the body's error.
qv::PyResult<qv::PyValue> window_coefficients(qv::PyValue window, qv::PyValue n,
                                              qv::PyValue form);

// start, start + step, ... while below stop (step > 0) or above stop
// (step < 0); nothing for an empty range or a step of 0.
std::vector<qv::PyValue> int_range_list(int64_t start, int64_t stop, int64_t step);

// The literals, argument taking and result pairs shared by the procedure
// bodies.
namespace transform {

using qv::PyError;
using qv::PyResult;
using qv::PyValue;

// pi as the runtime's math.pi.
inline constexpr double kPi = 3.141592653589793;

inline qv::PyValue F(double x) { return qv::PyValue::from_float(x); }
inline qv::PyValue I(int64_t i) { return qv::PyValue::from_int(i); }

// Moves the N arguments out of the caller's span, so the body owns them. A
// count other than N is a dispatcher fault, answered with a Type error.
template <size_t N>
qv::PyResult<std::array<qv::PyValue, N>> take_args(ProcArgs args, std::string_view key) {
  if (args.size() != N) {
    std::string m(key);
    m += "() takes ";
    m += std::to_string(N);
    m += N == 1 ? " argument" : " arguments";
    for (qv::PyValue& a : args) a = qv::PyValue();
    return qv::PyError::type(std::move(m));
  }
  std::array<qv::PyValue, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = std::move(args[i]);
  return out;
}

// One (key, value) output of a result dict.
inline qv::DictPair out(std::string_view key, qv::PyValue value) {
  return {qv::value_from_str(key), std::move(value)};
}

// max(a, b) and min(a, b) with the runtime's rule (a kept on a tie).
inline qv::PyResult<qv::PyValue> max2(const qv::PyValue& a, const qv::PyValue& b) {
  const qv::PyValue pair[2] = {a, b};
  return qv::py_min_max(pair, 2, true);
}
inline qv::PyResult<qv::PyValue> min2(const qv::PyValue& a, const qv::PyValue& b) {
  const qv::PyValue pair[2] = {a, b};
  return qv::py_min_max(pair, 2, false);
}

// max(values) over a list (first maximum kept); an empty list fails.
inline qv::PyResult<qv::PyValue> max_of(const qv::PyValue& list) {
  const qv::PyValue one[1] = {list};
  return qv::py_min_max(one, 1, true);
}

}  // namespace transform

}  // namespace sp
