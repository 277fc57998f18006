// Float logarithm kernels: log10 (exponent split around the natural log),
// log1p (the classic reduction with a correction term) and log2 (table
// driven, 64 entries, fused multiply-add).
//
// log2 is compiled twice like the other table kernels: once for processors
// with an fma instruction and once generic (fma is then the library call);
// both compute the same correctly rounded fma, so the results are identical.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"

namespace qv {
namespace {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;

#define QV_LOG_KERNEL inline __attribute__((always_inline))

constexpr double kLogInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QV_LOG_KERNEL uint64_t log_bits_of(double x) { return std::bit_cast<uint64_t>(x); }
QV_LOG_KERNEL double log_from_bits(uint64_t u) { return std::bit_cast<double>(u); }
QV_LOG_KERNEL int32_t log_high_word(double x) {
  return static_cast<int32_t>(static_cast<uint32_t>(log_bits_of(x) >> 32));
}
QV_LOG_KERNEL double with_high_word(double x, uint32_t hi) {
  return log_from_bits((static_cast<uint64_t>(hi) << 32) | (log_bits_of(x) & 0xffffffffULL));
}
QV_LOG_KERNEL double log_fma(double a, double b, double c) { return __builtin_fma(a, b, c); }

// ---- log2 ----

QV_LOG_KERNEL double log2_body(double x) {
  using kernel_tables::log2_invln2hi;
  using kernel_tables::log2_invln2lo;
  using kernel_tables::log2_poly;
  using kernel_tables::log2_poly1;
  using kernel_tables::log2_table;
  const double* A = log2_poly;
  const double* B = log2_poly1;

  uint64_t ix = log_bits_of(x);
  const uint32_t top = static_cast<uint32_t>(ix >> 48);
  constexpr uint64_t kLo = std::bit_cast<uint64_t>(1.0 - 0x1.5b51p-5);
  constexpr uint64_t kHi = std::bit_cast<uint64_t>(1.0 + 0x1.6ab2p-5);
  if (ix - kLo < kHi - kLo) {
    // Near 1: a longer polynomial in r = x - 1 keeps the relative error small.
    if (ix == std::bit_cast<uint64_t>(1.0)) return 0.0;
    const double r = x - 1.0;
    const double hi = r * log2_invln2hi;
    double lo = r * log2_invln2lo + log_fma(r, log2_invln2hi, -hi);
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p = r2 * (B[0] + r * B[1]);
    double y = hi + p;
    lo += hi - y + p;
    lo += r4 * (B[2] + r * B[3] + r2 * (B[4] + r * B[5]) +
                r4 * (B[6] + r * B[7] + r2 * (B[8] + r * B[9])));
    y += lo;
    return y;
  }
  if (top - 0x0010 >= 0x7ff0 - 0x0010) {
    // Zero, subnormal, negative, infinity or NaN.
    if (ix * 2 == 0) return -kLogInf;
    if (ix == log_bits_of(kLogInf)) return x;
    if ((top & 0x8000) || (top & 0x7ff0) == 0x7ff0) return kNaN;
    // Subnormal: scale into the normal range and take 52 off the exponent.
    ix = log_bits_of(x * 0x1p52);
    ix -= 52ULL << 52;
  }
  // x = 2^k z with z in [0.6875, 1.375); z/c - 1 is small for the table's c.
  constexpr uint64_t kOff = 0x3fe6000000000000ULL;
  const uint64_t tmp = ix - kOff;
  const int i = static_cast<int>((tmp >> (52 - 6)) % 64);
  const int64_t k = static_cast<int64_t>(tmp) >> 52;  // arithmetic shift
  const uint64_t iz = ix - (tmp & (0xfffULL << 52));
  const double invc = log2_table[i].invc;
  const double logc = log2_table[i].logc;
  const double z = log_from_bits(iz);
  const double kd = static_cast<double>(k);

  const double r = log_fma(z, invc, -1.0);
  const double t1 = r * log2_invln2hi;
  const double t2 = r * log2_invln2lo + log_fma(r, log2_invln2hi, -t1);
  const double t3 = kd + logc;
  const double hi = t3 + t1;
  const double lo = t3 - hi + t1 + t2;
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double p = A[0] + r * A[1] + r2 * (A[2] + r * A[3]) + r4 * (A[4] + r * A[5]);
  return lo + r2 * p + hi;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QV_LOG_FMA_DISPATCH 1
__attribute__((target("fma"))) double log2_hw(double x) { return log2_body(x); }
bool log_detect_fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
}
const bool log_has_fma = log_detect_fma();
#endif

// ---- log10 ----

constexpr double kLog10_2hi = 0x1.34413509f6000p-2;   // 0.30102999566361177
constexpr double kLog10_2lo = 0x1.9fef311f12b36p-42;  // 3.694239077158931e-13
constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;     // 0.4342944819032518

// ---- log1p ----

constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLp1 = 6.666666666666735130e-01;
constexpr double kLp2 = 3.999999999940941908e-01;
constexpr double kLp3 = 2.857142874366239149e-01;
constexpr double kLp4 = 2.222219843214978396e-01;
constexpr double kLp5 = 1.818357216161805012e-01;
constexpr double kLp6 = 1.531383769920937332e-01;
constexpr double kLp7 = 1.479819860511658591e-01;

}  // namespace

double fm_log2(double x) {
#ifdef QV_LOG_FMA_DISPATCH
  if (log_has_fma) return log2_hw(x);
#endif
  return log2_body(x);
}

double fm_log10(double x) {
  int64_t b = std::bit_cast<int64_t>(x);
  int64_t bias = 1023;
  if (b < 0x0010000000000000LL) {
    if (x == 0.0) return -kLogInf;
    if (b < 0) return kNaN;
    // Positive subnormal: scale by 2^54 into the normal range.
    x *= 0x1p54;
    b = std::bit_cast<int64_t>(x);
    bias = 1077;
  }
  if (b > 0x7FEFFFFFFFFFFFFFLL) return x + x;
  const int64_t k = (b >> 52) - bias;
  const uint64_t mantissa = static_cast<uint64_t>(b) & 0x000FFFFFFFFFFFFFULL;
  double m;
  int64_t kk;
  if (k >= 0) {
    m = log_from_bits(mantissa | 0x3FF0000000000000ULL);  // [1, 2)
    kk = k;
  } else {
    m = log_from_bits(mantissa | 0x3FE0000000000000ULL);  // [0.5, 1)
    kk = k + 1;
  }
  const double y = static_cast<double>(kk);
  return y * kLog10_2hi + (fm_log(m) * kInvLn10 + y * kLog10_2lo);
}

double fm_log1p(double x) {
  const int32_t hx = log_high_word(x);
  const int32_t ax = hx & 0x7fffffff;
  int k = 1;
  double f = 0.0;
  double c = 0.0;
  int32_t hu = 0;

  if (hx < 0x3FDA827A) {  // x < 0.41422 (all negative x too)
    if (ax >= 0x3ff00000) return x == -1.0 ? -kLogInf : kNaN;  // x <= -1
    if (ax < 0x3e200000) {                                   // |x| < 2^-29
      if (ax < 0x3c900000) return x;
      return x * x * -0.5 + x;
    }
    if (hx > 0 || hx <= static_cast<int32_t>(0xBFD2BEC3U)) {  // -0.2929 < x < 0.41422
      k = 0;
      f = x;
      hu = 1;
    }
  } else if (hx >= 0x7ff00000) {
    return x + x;
  }
  if (k != 0) {
    double u;
    if (hx < 0x43400000) {
      u = 1.0 + x;
      hu = log_high_word(u);
      k = (hu >> 20) - 1023;
      c = (k > 0) ? 1.0 - (u - x) : x - (u - 1.0);  // rounding error of 1 + x
      c /= u;
    } else {
      u = x;
      hu = log_high_word(u);
      k = (hu >> 20) - 1023;
      c = 0.0;
    }
    hu &= 0x000fffff;
    if (hu < 0x6a09e) {
      u = with_high_word(u, static_cast<uint32_t>(hu) | 0x3ff00000U);  // u in [1, sqrt 2)
    } else {
      k += 1;
      u = with_high_word(u, static_cast<uint32_t>(hu) | 0x3fe00000U);  // u/2
      hu = (0x00100000 - hu) >> 2;
    }
    f = u - 1.0;
  }
  const double hfsq = 0.5 * f * f;
  const double dk = static_cast<double>(k);
  if (hu == 0) {  // |f| < 2^-20
    if (f == 0.0) {
      if (k == 0) return 0.0;
      return dk * kLn2Hi + (c + dk * kLn2Lo);
    }
    const double R = hfsq * (1.0 - 0.66666666666666666 * f);
    if (k == 0) return f - R;
    return dk * kLn2Hi - ((R - (dk * kLn2Lo + c)) - f);
  }
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double R =
      ((kLp1 * z + w * (kLp2 + z * kLp3)) + (w * w) * (kLp4 + z * kLp5)) +
      (w * (w * w)) * (kLp6 + z * kLp7);
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  return dk * kLn2Hi - ((hfsq - (s * (hfsq + R) + (dk * kLn2Lo + c))) - f);
}

}  // namespace qv

// File-local macros end here (the file may share a translation unit).
#undef QV_LOG_KERNEL
#undef QV_LOG_FMA_DISPATCH
