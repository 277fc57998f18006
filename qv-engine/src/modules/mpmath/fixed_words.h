#pragma once
// Fixed-point numbers in N 64-bit words (N = 1..4) with a sign flag, for the
// inner loops of the series: the same floor products, truncating divisions
// and sign-magnitude sums as the 256-bit form, with the word count fixed at
// compile time so that the loops unroll. A value that would need more than N
// words is reported, and the caller then runs the series on big integers,
// which gives the same bits.
#include <cstddef>
#include <cstdint>

#include "qv_engine/modules/mpmath/mpmath.h"

namespace qv::mp_detail {

template <int N>
struct FixN {
  uint64_t w[N];
  bool neg;

  bool is_zero() const {
    uint64_t any = 0;
    for (int i = 0; i < N; ++i) any |= w[i];
    return any == 0;
  }
};

template <int N>
bool fixn_from(const Fixed256& a, FixN<N>& r) {
  for (int i = N; i < 4; ++i)
    if (a.w[static_cast<size_t>(i)] != 0) return false;
  for (int i = 0; i < N; ++i) r.w[i] = a.w[static_cast<size_t>(i)];
  r.neg = a.neg;
  return true;
}

template <int N>
Fixed256 fixn_to(const FixN<N>& a) {
  Fixed256 r;
  for (int i = 0; i < N; ++i) r.w[static_cast<size_t>(i)] = a.w[i];
  r.neg = a.neg;
  return r;
}

template <int N>
FixN<N> fixn_one(unsigned f) {
  FixN<N> r{};
  r.w[f / 64] = uint64_t(1) << (f % 64);
  return r;
}

// floor(a * b / 2^f) into r (r may alias a or b); false when it needs more
// than N words. f < 64 * N.
template <int N>
bool fixn_mul(const FixN<N>& a, const FixN<N>& b, unsigned f, FixN<N>& r) {
  uint64_t p[2 * N + 1] = {};
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    unsigned __int128 carry = 0;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      const unsigned __int128 t = static_cast<unsigned __int128>(a.w[i]) * b.w[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
    p[i + N] = static_cast<uint64_t>(carry);
  }
  const bool neg = a.neg != b.neg;
  const unsigned ws = f / 64, bs = f % 64;
  // Bits below f (only the sign of the product makes them matter).
  uint64_t low = 0;
  if (neg) {
    for (unsigned j = 0; j < ws; ++j) low |= p[j];
    if (bs != 0) low |= p[ws] & ((uint64_t(1) << bs) - 1);
  }
  // Words above the N kept ones must be zero.
  for (unsigned j = ws + N + 1; j < 2 * N; ++j)
    if (p[j] != 0) return false;
  uint64_t out[N];
  if (bs == 0) {
    if (ws + N < 2 * N && p[ws + N] != 0) return false;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) out[j] = p[j + ws];
  } else {
    if ((p[ws + N] >> bs) != 0) return false;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) out[j] = (p[j + ws] >> bs) | (p[j + ws + 1] << (64 - bs));
  }
  if (low != 0) {
    // Floor of a negative quotient: the magnitude grows by one.
    int j = 0;
    while (j < N && ++out[j] == 0) ++j;
    if (j == N) return false;
  }
  uint64_t any = 0;
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    r.w[j] = out[j];
    any |= out[j];
  }
  r.neg = neg && any != 0;
  return true;
}

// Magnitude divided by d (0 < d < 2^31), truncating, sign kept; r may be a.
// Each 32-bit step divides rem * 2^32 + piece (below 2^(32 + l), l the bit
// length of d) exactly by multiplying with m = ceil(2^(32 + 2l) / d) and
// shifting right by 32 + 2l.
template <int N>
void fixn_div_small(const FixN<N>& a, uint64_t d, FixN<N>& r) {
  const unsigned l = 64u - static_cast<unsigned>(__builtin_clzll(d));
  const unsigned shift = 32 + 2 * l;
  uint64_t rem = 0, any = 0;
  if (d == 1) {
    r = a;
    return;
  }
  if (shift <= 64) {
    // m scaled to 2^64 (below it for d >= 2): the quotient is the high word
    // of the product.
    const uint64_t m = (shift < 64 ? ((uint64_t(1) << shift) - 1) / d + 1
                                   : static_cast<uint64_t>(((static_cast<unsigned __int128>(1) << 64) - 1) / d + 1))
                       << (64 - shift);
#pragma GCC unroll 4
    for (int j = N - 1; j >= 0; --j) {
      const uint64_t w = a.w[j];
      const uint64_t hi_cur = (rem << 32) | (w >> 32);
      const uint64_t qh = static_cast<uint64_t>((static_cast<unsigned __int128>(hi_cur) * m) >> 64);
      rem = hi_cur - qh * d;
      const uint64_t lo_cur = (rem << 32) | (w & 0xFFFFFFFFu);
      const uint64_t ql = static_cast<uint64_t>((static_cast<unsigned __int128>(lo_cur) * m) >> 64);
      rem = lo_cur - ql * d;
      r.w[j] = (qh << 32) | ql;
      any |= r.w[j];
    }
  } else {
    const uint64_t m = static_cast<uint64_t>(((static_cast<unsigned __int128>(1) << shift) - 1) / d + 1);
    for (int j = N - 1; j >= 0; --j) {
      const uint64_t w = a.w[j];
      const uint64_t hi_cur = (rem << 32) | (w >> 32);
      const uint64_t qh = static_cast<uint64_t>((static_cast<unsigned __int128>(hi_cur) * m) >> shift);
      rem = hi_cur - qh * d;
      const uint64_t lo_cur = (rem << 32) | (w & 0xFFFFFFFFu);
      const uint64_t ql = static_cast<uint64_t>((static_cast<unsigned __int128>(lo_cur) * m) >> shift);
      rem = lo_cur - ql * d;
      r.w[j] = (qh << 32) | ql;
      any |= r.w[j];
    }
  }
  r.neg = a.neg && any != 0;
}

// Sign-magnitude sum (exact cancellation is positive zero); false on a carry
// out of N words.
template <int N>
bool fixn_add(const FixN<N>& a, const FixN<N>& b, FixN<N>& r) {
  if (a.neg == b.neg) {
    unsigned __int128 carry = 0;
    uint64_t any = 0;
    for (int j = 0; j < N; ++j) {
      const unsigned __int128 s = static_cast<unsigned __int128>(a.w[j]) + b.w[j] + carry;
      r.w[j] = static_cast<uint64_t>(s);
      any |= r.w[j];
      carry = s >> 64;
    }
    if (carry != 0) return false;
    r.neg = a.neg && any != 0;
    return true;
  }
  int c = 0;
  for (int j = N - 1; j >= 0 && c == 0; --j)
    if (a.w[j] != b.w[j]) c = a.w[j] < b.w[j] ? -1 : 1;
  if (c == 0) {
    r = FixN<N>{};
    return true;
  }
  const FixN<N>& big = c > 0 ? a : b;
  const FixN<N>& small = c > 0 ? b : a;
  const bool neg = big.neg;
  uint64_t borrow = 0;
  for (int j = 0; j < N; ++j) {
    const uint64_t x = big.w[j], y = small.w[j];
    const uint64_t dd = x - y - borrow;
    borrow = (x < y || (x == y && borrow)) ? 1 : 0;
    r.w[j] = dd;
  }
  r.neg = neg;
  return true;
}

}  // namespace qv::mp_detail
