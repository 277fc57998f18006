#pragma once
// Real and complex numbers on a wide exponent range, for bodies whose
// intermediates leave the doubles (a squared wavelength under 1e-308, a
// power 10^(dB/10) of -4000 dB, a square of 1e-170, the input impedance of a
// line whose load reflects nearly all of the wave, the roots of a polynomial
// whose coefficients span the doubles, the outputs of a difference filter
// that grow from tiny inputs past the largest doubles) while their answers
// lie within them, or whose answers are wanted in decibels beyond them.
//
// A real value is m 2^e with |m| in [1, 2), or zero (m = 0); a complex value
// is (re + i im) 2^e with max(|re|, |im|) in [1, 2), or zero, so that a
// complex number with a zero imaginary part carries the mantissa and the
// exponent of its real value. Products and quotients round the mantissas as
// doubles do, sums align them exactly before they round once, and no
// exponent reached from double inputs can overflow or underflow; a value
// becomes a double again only at the end, rounded once.
//
// The operators take no work steps: they serve native computations whose
// cost is bounded by their inputs' count. The named functions on
// non-negative reals (wide_mul, wide_div, ...) take one work step each, so
// that the paths built on them count against the work budget as the
// runtime's operators do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/value.h"

namespace sp {

// ---------------------------------------------------------------- reals

struct WideReal {
  double m = 0.0;  // |m| in [1, 2), or 0 for zero
  int64_t e = 0;
};

// m 2^e for a finite m, normalised.
inline WideReal wide_normalised(double m, int64_t e) {
  if (m == 0.0) return {};
  const int k = std::ilogb(m);
  return {std::ldexp(m, -k), e + k};
}

// x as it is, sign included.
inline WideReal wide_signed(double x) { return wide_normalised(x, 0); }

// |x| of a finite double.
WideReal wide_real(double x);

inline WideReal operator-(const WideReal& a) { return {-a.m, a.e}; }
inline WideReal wide_abs(const WideReal& a) { return {std::fabs(a.m), a.e}; }

inline WideReal operator*(const WideReal& a, const WideReal& b) { return wide_normalised(a.m * b.m, a.e + b.e); }

// a / b for b not zero.
inline WideReal operator/(const WideReal& a, const WideReal& b) { return wide_normalised(a.m / b.m, a.e - b.e); }

inline WideReal operator+(WideReal a, WideReal b) {
  if (b.m == 0.0) return a;
  if (a.m == 0.0) return b;
  if (a.e < b.e) std::swap(a, b);
  // More than 64 binary places below the larger, the smaller cannot change
  // its rounding; within them the shifted mantissa is exact.
  if (a.e - b.e > 64) return a;
  return wide_normalised(a.m + std::ldexp(b.m, static_cast<int>(b.e - a.e)), a.e);
}

inline WideReal operator-(const WideReal& a, const WideReal& b) { return a + -b; }

// a < b for two non-negative values.
inline bool wide_less(WideReal a, WideReal b) {
  if (a.m == 0.0 || b.m == 0.0) return a.m < b.m;
  return a.e < b.e || (a.e == b.e && a.m < b.m);
}

// x 2^k exactly (k any size).
WideReal wide_scaled(WideReal x, int64_t k);
// The product of two non-negative values, one work step.
qv::PyResult<WideReal> wide_mul(WideReal a, WideReal b);
// a / b for b not zero, one work step.
qv::PyResult<WideReal> wide_div(WideReal a, WideReal b);
// The n-th root of a non-negative value, n >= 1.
qv::PyResult<WideReal> wide_root(WideReal a, int n);
// 10^t for any finite t (to about 1e-13 relative for |t| up to a few
// thousand, the range where a result can still meet the doubles).
qv::PyResult<WideReal> wide_pow10(double t);
// log10 of a positive value.
qv::PyResult<double> wide_log10(WideReal a);
// The nearest double, rounded once from m: (signed) 0 below the smallest
// subnormal, an infinity above the largest double.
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

// ------------------------------------------------------------ complexes

struct WideComplex {
  double re = 0.0;  // max(|re|, |im|) in [1, 2), or both 0 for zero
  double im = 0.0;
  int64_t e = 0;
};

// (re + i im) 2^e for finite parts, normalised.
inline WideComplex wide_complex(double re, double im, int64_t e) {
  const double m = std::max(std::fabs(re), std::fabs(im));
  if (m == 0.0) return {};
  const int k = std::ilogb(m);
  return {std::ldexp(re, -k), std::ldexp(im, -k), e + k};
}

// A real value as a complex one: the same mantissa and exponent.
inline WideComplex wide_complex(const WideReal& x) { return {x.m, 0.0, x.e}; }
// A double as a complex value.
inline WideComplex wide_complex(double x) { return wide_complex(x, 0.0, 0); }

inline bool is_zero(const WideComplex& x) { return x.re == 0.0 && x.im == 0.0; }
// The same value, mantissas and exponent alike.
inline bool same(const WideComplex& x, const WideComplex& y) { return x.re == y.re && x.im == y.im && x.e == y.e; }

inline WideComplex operator-(const WideComplex& x) { return {-x.re, -x.im, x.e}; }

inline WideComplex operator+(WideComplex x, WideComplex y) {
  if (is_zero(y)) return x;
  if (is_zero(x)) return y;
  if (x.e < y.e) std::swap(x, y);
  const int64_t d = x.e - y.e;
  // Below 2^-1099 of the larger: nothing a double keeps, in either part.
  if (d > 1100) return x;
  const int shift = static_cast<int>(-d);
  return wide_complex(x.re + std::ldexp(y.re, shift), x.im + std::ldexp(y.im, shift), x.e);
}

inline WideComplex operator-(const WideComplex& x, const WideComplex& y) { return x + -y; }

inline WideComplex operator*(const WideComplex& x, const WideComplex& y) {
  if (is_zero(x) || is_zero(y)) return {};
  return wide_complex(x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re, x.e + y.e);
}

// x / y for y not zero.
inline WideComplex operator/(const WideComplex& x, const WideComplex& y) {
  if (is_zero(x)) return {};
  const double den = y.re * y.re + y.im * y.im;
  return wide_complex((x.re * y.re + x.im * y.im) / den, (x.im * y.re - x.re * y.im) / den, x.e - y.e);
}

// |x|, a complex value with a zero imaginary part.
inline WideComplex modulus(const WideComplex& x) {
  if (is_zero(x)) return {};
  return wide_complex(std::hypot(x.re, x.im), 0.0, x.e);
}

// x < y for two moduli.
inline bool below(const WideComplex& x, const WideComplex& y) {
  if (is_zero(y)) return false;
  if (is_zero(x)) return true;
  if (x.e != y.e) return x.e < y.e;
  return x.re < y.re;
}

inline WideComplex larger(const WideComplex& x, const WideComplex& y) { return below(x, y) ? y : x; }

// log2 |x| for x not zero.
inline double log2_modulus(const WideComplex& x) {
  return static_cast<double>(x.e) + std::log2(std::hypot(x.re, x.im));
}

// 2^t, a modulus.
inline WideComplex from_log2(double t) {
  const double whole = std::floor(t);
  return wide_complex(std::exp2(t - whole), 0.0, static_cast<int64_t>(whole));
}

// The k-th root of a modulus.
inline WideComplex kth_root(const WideComplex& x, size_t k) {
  if (is_zero(x)) return {};
  return from_log2(log2_modulus(x) / static_cast<double>(k));
}

// cos(angle) + i sin(angle).
inline WideComplex unit_at(double angle) { return wide_complex(std::cos(angle), std::sin(angle), 0); }

// The principal square root.
inline WideComplex square_root(const WideComplex& x) {
  if (is_zero(x)) return {};
  double re = x.re;
  double im = x.im;
  int64_t e = x.e;
  if (e % 2 != 0) {
    re *= 2.0;
    im *= 2.0;
    e -= 1;
  }
  const double r = std::hypot(re, im);
  double sr = 0.0;
  double si = 0.0;
  if (re >= 0.0) {
    sr = std::sqrt((r + re) / 2.0);
    si = im / (2.0 * sr);
  } else {
    si = std::copysign(std::sqrt((r - re) / 2.0), im);
    sr = std::fabs(im) / (2.0 * std::fabs(si));
  }
  return wide_complex(sr, si, e / 2);
}

// The nearest doubles of the two parts, each rounded once: an infinity for
// a part beyond the largest double, a (signed) zero for one below half the
// smallest subnormal. The smaller part may lie up to 2^1074 below the
// larger, so it is still a finite double for exponents up to 2097 and not
// yet zero down to -1075: the exponent is bounded only where every part is
// certainly infinite or zero, at +-2200.
inline qv::Complex to_doubles(const WideComplex& x) {
  if (is_zero(x)) return {0.0, 0.0};
  const int e = static_cast<int>(std::clamp<int64_t>(x.e, -2200, 2200));
  return {std::ldexp(x.re, e), std::ldexp(x.im, e)};
}

}  // namespace sp
