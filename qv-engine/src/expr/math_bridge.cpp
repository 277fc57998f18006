// MATH MODULE BRIDGE (see math_bridge.h): forward to the math module's
// log10 and log1p kernels once it exists.
#include "expr/math_bridge.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qv_engine/num/kernels.h"

namespace qv::expr::mathbridge {

// log10 as k*log10(2) + log(m)/ln(10) with x = m * 2^k, m near 1; the split
// of log10(2) keeps k*high exact.
double log10(double x) {
  int64_t b;
  std::memcpy(&b, &x, sizeof b);
  int64_t bias = 1023;
  if (b < 0x0010000000000000LL) {
    if (x == 0.0) return -INFINITY;
    if (b < 0) return NAN;
    x *= 18014398509481984.0;  // 2^54
    std::memcpy(&b, &x, sizeof b);
    bias = 1077;
  }
  if (b > 0x7FEFFFFFFFFFFFFFLL) return x + x;
  int64_t k = (b >> 52) - bias;
  uint64_t mant = static_cast<uint64_t>(b) & 0x000FFFFFFFFFFFFFULL;
  uint64_t mbits;
  int64_t kk;
  if (k >= 0) {
    mbits = mant | 0x3FF0000000000000ULL;
    kk = k;
  } else {
    mbits = mant | 0x3FE0000000000000ULL;
    kk = k + 1;
  }
  double m;
  std::memcpy(&m, &mbits, sizeof m);
  double kd = static_cast<double>(kk);
  return kd * 0.30102999566361177 + (fm_log(m) * 0.4342944819032518 + kd * 3.694239077158931e-13);
}

double log1p(double x) { return std::log1p(x); }

}  // namespace qv::expr::mathbridge
