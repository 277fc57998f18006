// Exact sums of doubles: the wide accumulator's carries and rounding, and
// the compensated sum that settles most sums without it.
#include "procedures/exact_sum.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qv_engine/fault.h"
#include "qv_engine/runtime/builtins.h"

namespace sp::plain {

void WideAccumulator::carry() {
  adds_ = 0;
  if (hi_ < 0) return;
  int64_t c = 0;
  for (int i = lo_; i < hi_; ++i) {
    const int64_t v = cell_[i] + c;
    c = v >> 32;  // floor division by 2^32
    cell_[i] = v & static_cast<int64_t>(kDigitMask);
  }
  int64_t top = cell_[hi_] + c;
  constexpr int64_t kDigit = int64_t{1} << 32;
  while (top >= kDigit || top <= -kDigit) {
    if (hi_ + 1 >= kCells) throw qv::ProgramFault("exact sum beyond its range");
    cell_[hi_] = top & static_cast<int64_t>(kDigitMask);
    ++hi_;
    top = cell_[hi_] + (top >> 32);
  }
  cell_[hi_] = top;
}

void WideAccumulator::clear() {
  if (lo_ >= 0 && hi_ < kCells)
    for (int i = lo_; i <= hi_; ++i) cell_[i] = 0;
  lo_ = kCells;
  hi_ = -1;
  adds_ = 0;
  outside_ = false;
}

void WideAccumulator::absorb(WideAccumulator& other) {
  outside_ = outside_ || other.outside_;
  if (other.hi_ >= 0) {
    // Both normalised first, so that every cell stays far from overflow.
    carry();
    other.carry();
    for (int i = other.lo_; i <= other.hi_; ++i) cell_[i] += other.cell_[i];
    lo_ = other.lo_ < lo_ ? other.lo_ : lo_;
    hi_ = other.hi_ > hi_ ? other.hi_ : hi_;
    carry();
  }
  other.clear();
}

double WideAccumulator::take() {
  if (hi_ < 0) {
    clear();
    return 0.0;
  }
  carry();
  int t = hi_;
  while (t >= lo_ && cell_[t] == 0) --t;
  if (t < lo_) {
    clear();
    return 0.0;
  }
  // Only the top cell carries a sign, so the first non-zero cell from the
  // top gives the sign of the whole sum.
  const bool negative = cell_[t] < 0;
  if (negative) {
    for (int i = lo_; i <= hi_; ++i) cell_[i] = -cell_[i];
    carry();
    t = hi_;
    while (cell_[t] == 0) --t;
  }
  auto digit = [&](int i) -> uint64_t { return i >= 0 ? static_cast<uint64_t>(cell_[i]) : 0; };
  const int top_bit = 63 - std::countl_zero(static_cast<uint64_t>(cell_[t]));
  const int msb = 32 * t + top_bit;  // in units of 2^-1074
  uint64_t bits = 0;
  if (msb < 53) {
    // Below 2^-1021 every multiple of 2^-1074 is a double (subnormal or the
    // first binade), and its bits are the multiple itself.
    bits = (digit(1) << 32) | digit(0);
  } else {
    // The top 96 bits hold the 53 of the mantissa, the rounding bit and
    // at least 11 more; anything in lower cells only makes the rest sticky.
    const unsigned __int128 w = (static_cast<unsigned __int128>(digit(t)) << 64) |
                                (static_cast<unsigned __int128>(digit(t - 1)) << 32) | digit(t - 2);
    const int shift = msb - 52 - 32 * (t - 2);
    uint64_t mantissa = static_cast<uint64_t>(w >> shift);
    const unsigned __int128 rest = w & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    bool below = false;
    for (int i = lo_; i <= t - 3; ++i) below = below || cell_[i] != 0;
    if (rest > half || (rest == half && (below || (mantissa & 1u) != 0))) ++mantissa;
    // The hidden bit adds one to the exponent field, and a mantissa that
    // rounded up to 2^53 one more, as it should.
    bits = (static_cast<uint64_t>(msb - 52) << 52) + mantissa;
  }
  clear();
  const double magnitude = std::bit_cast<double>(bits);
  return negative ? -magnitude : magnitude;
}

double exact_sum_general(std::span<const double> items) {
  const size_t n = items.size();
  const double* p = items.data();
  Compensated total;
  bool in_range = true;
  size_t i = 0;
#if defined(__SSE2__)
  // Two interleaved compensated sums, one per lane, with the same exactness
  // and range checks; merged below with the odd last term.
  if (n >= 8) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d limit = _mm_set1_pd(0x1p1000);
    __m128d s = zero, c = zero, inexact = zero, outside = zero;
    for (; i + 2 <= n; i += 2) {
      const __m128d x = _mm_loadu_pd(p + i);
      outside = _mm_or_pd(outside, _mm_cmpnlt_pd(_mm_and_pd(x, magnitude), limit));
      const __m128d s1 = _mm_add_pd(s, x);
      const __m128d sb = _mm_sub_pd(s1, s);
      const __m128d e = _mm_add_pd(_mm_sub_pd(s, _mm_sub_pd(s1, sb)), _mm_sub_pd(x, sb));
      const __m128d c1 = _mm_add_pd(c, e);
      const __m128d cb = _mm_sub_pd(c1, c);
      const __m128d e2 = _mm_add_pd(_mm_sub_pd(c, _mm_sub_pd(c1, cb)), _mm_sub_pd(e, cb));
      inexact = _mm_or_pd(inexact, _mm_cmpneq_pd(e2, zero));
      s = s1;
      c = c1;
    }
    if (_mm_movemask_pd(outside) != 0) return qv::fsum_doubles(items);
    double sv[2], cv[2];
    _mm_storeu_pd(sv, s);
    _mm_storeu_pd(cv, c);
    if (_mm_movemask_pd(inexact) != 0) total.lost = 1.0;
    // The four lane parts as terms of one more compensated sum, larger first.
    total.add(sv[0]);
    total.add(sv[1]);
    total.add(cv[0]);
    total.add(cv[1]);
  }
#endif
  for (; i < n; ++i) {
    in_range = in_range && within_wide_range(p[i]);
    total.add(p[i]);
  }
  if (!in_range) return qv::fsum_doubles(items);
  if (total.exact()) return total.s + total.c;
  WideAccumulator wide;
  for (const double x : items) wide.add(x);
  return wide.take();
}

}  // namespace sp::plain
