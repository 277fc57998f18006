// Reals on a wide exponent range: the operations that take work steps.
#include "procedures/wide_real.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "procedures/exact_sum.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"

namespace sp {

namespace {

// Beyond these exponents a value is 0 or infinite as a double, whatever m.
constexpr int64_t kBelowDoubles = -1100;
constexpr int64_t kAboveDoubles = 1100;
// Powers of ten are kept to this exponent, far beyond what any product of
// a body's inputs can bring back to the doubles.
constexpr double kPowerExponentBound = 1e6;

}  // namespace

WideReal wide_real(double x) { return wide_normalised(std::fabs(x), 0); }

WideReal wide_scaled(WideReal x, int64_t k) {
  if (x.m == 0.0) return x;
  return {x.m, x.e + k};
}

qv::PyResult<WideReal> wide_mul(WideReal a, WideReal b) {
  QV_CHECK(qv::work_step());
  return a * b;
}

qv::PyResult<WideReal> wide_div(WideReal a, WideReal b) {
  QV_CHECK(qv::work_step());
  if (b.m == 0.0) return qv::PyError::zero_division();
  return a / b;
}

qv::PyResult<WideReal> wide_root(WideReal a, int n) {
  QV_CHECK(qv::work_step());
  if (a.m == 0.0 || n == 1) return a;
  // e = n q + r with 0 <= r < n: (m 2^r)^(1/n) 2^q.
  int64_t q = a.e / n, r = a.e % n;
  if (r < 0) {
    r += n;
    q -= 1;
  }
  const double base = std::ldexp(a.m, static_cast<int>(r));
  const double root = n == 2 ? std::sqrt(base) : std::pow(base, 1.0 / n);
  return wide_normalised(root, q);
}

qv::PyResult<WideReal> wide_pow10(double t) {
  QV_CHECK(qv::work_step());
  // 10^t = 2^y, y = t log2(10): 2^(y - floor(y)) 2^floor(y), with log2(10)
  // in two parts so that the product keeps the digits of y's fraction.
  constexpr double kLog2TenHigh = 3.321928094887362;
  constexpr double kLog2TenLow = 1.661617516973592e-16;
  const double high = t * kLog2TenHigh;
  const double whole = std::floor(high);
  if (whole < -kPowerExponentBound) return WideReal{};
  if (whole > kPowerExponentBound) return WideReal{1.0, static_cast<int64_t>(kPowerExponentBound)};
  const double low = std::fma(t, kLog2TenHigh, -high) + t * kLog2TenLow;
  const double fraction = (high - whole) + low;
  return wide_normalised(std::exp2(fraction), static_cast<int64_t>(whole));
}

qv::PyResult<double> wide_log10(WideReal a) {
  QV_CHECK(qv::work_step());
  if (a.m == 0.0) return qv::PyError::value("math domain error");
  constexpr double kLog10Two = 0.3010299956639812;
  return qv::fm_log10(a.m) + static_cast<double>(a.e) * kLog10Two;
}

double wide_to_double(WideReal a) {
  if (a.m == 0.0) return 0.0;
  if (a.e < kBelowDoubles) return std::copysign(0.0, a.m);
  if (a.e > kAboveDoubles) return std::copysign(HUGE_VAL, a.m);
  return std::ldexp(a.m, static_cast<int>(a.e));
}

qv::PyResult<WideReal> wide_sum_of_squares(std::span<const double> xs) {
  QV_CHECK(qv::work_steps(xs.size() + 1));
  double largest = 0.0;
  for (double x : xs) largest = std::max(largest, std::fabs(x));
  if (largest == 0.0) return WideReal{};
  const int shift = -std::ilogb(largest);
  std::vector<double> squares(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    const double scaled = std::ldexp(xs[i], shift);
    squares[i] = scaled * scaled;
  }
  return wide_scaled(wide_real(plain::exact_sum(squares)), -2 * static_cast<int64_t>(shift));
}

bool full_precision(double x) { return x == 0.0 || std::isnormal(x); }

int64_t tiny_shift(std::span<const double> xs, double below) {
  double largest = 0.0;
  for (double x : xs) largest = std::max(largest, std::fabs(x));
  if (largest == 0.0 || !(largest < below)) return 0;
  return -static_cast<int64_t>(std::ilogb(largest));
}

}  // namespace sp
