#pragma once
// Non-negative reals on a wide exponent range, for bodies whose
// intermediates fall below the doubles (a squared wavelength under 1e-308, a
// power 10^(dB/10) of -4000 dB, a square of 1e-170) while their answers lie
// within them, or whose answers are wanted in decibels beyond them.
//
// A value is m 2^e with m in [1, 2), or zero. Products, quotients and roots
// round m as a double does; a value becomes a double again only at the end,
// rounded once. Every operation takes one work step, so that these paths
// count against the work budget as the runtime's operators do.
#include <cmath>
#include <cstdint>
#include <span>

#include "qv_engine/runtime/value.h"

namespace sp {

struct WideReal {
  double m = 0.0;  // in [1, 2), or 0 for zero
  int64_t e = 0;
};

// a < b.
inline bool wide_less(WideReal a, WideReal b) {
  if (a.m == 0.0 || b.m == 0.0) return a.m < b.m;
  return a.e < b.e || (a.e == b.e && a.m < b.m);
}

// |x| of a finite double.
WideReal wide_real(double x);
// x 2^k exactly (k any size).
WideReal wide_scaled(WideReal x, int64_t k);
qv::PyResult<WideReal> wide_mul(WideReal a, WideReal b);
// a / b for b not zero.
qv::PyResult<WideReal> wide_div(WideReal a, WideReal b);
// The n-th root, n >= 1.
qv::PyResult<WideReal> wide_root(WideReal a, int n);
// 10^t for any finite t (to about 1e-13 relative for |t| up to a few
// thousand, the range where a result can still meet the doubles).
qv::PyResult<WideReal> wide_pow10(double t);
// log10 of a non-zero value.
qv::PyResult<double> wide_log10(WideReal a);
// The nearest double, rounded once from m: 0 below the smallest subnormal,
// infinity above the largest double.
double wide_to_double(WideReal a);

// The sum of the squares of finite xs, summed exactly and rounded once,
// each square taken after scaling by the power of two that brings the
// largest magnitude into [1, 2): a norm as hypot forms it, which keeps the
// digits of squares below the doubles. One step per value and one more.
qv::PyResult<WideReal> wide_sum_of_squares(std::span<const double> xs);

// Magnitudes below this have squares below the normal doubles.
inline constexpr double kSquareFloor = 0x1p-511;

// Whether x is a normal double or zero: a finite value that kept all its
// digits (a subnormal lost some).
bool full_precision(double x);

// The power of two that brings the largest magnitude of xs into [1, 2), or
// 0 when that magnitude is 0 or not below `below` (a value with full digits
// for the arithmetic that follows). Scaling by it is exact.
int64_t tiny_shift(std::span<const double> xs, double below);

}  // namespace sp
