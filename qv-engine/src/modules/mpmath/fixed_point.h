#pragma once
// Fixed-point numbers for the series, in machine words with a sign flag
// (zero is positive): the 256-bit form Fixed256 with its conversions and
// kernels, and FixN<N>, the same floor products, truncating divisions and
// sign-magnitude sums in N = 1..4 words with the word count fixed at compile
// time so that the inner loops unroll. A value that would need more words
// than the form has is reported, and the caller then runs the series on big
// integers, which gives the same bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "qv_engine/modules/mpmath/mpmath.h"

namespace qv {

// A signed fixed-point number in four 64-bit words (least significant first)
// with a sign flag; zero is positive.
struct Fixed256 {
  std::array<uint64_t, 4> w{};
  bool neg = false;
  bool operator==(const Fixed256&) const = default;
};
std::optional<Fixed256> fixed256_from_bigint(const BigInt& n);  // nullopt past 4 words
BigInt fixed256_to_bigint(const Fixed256& a);
// a + b; a carry out of the top word is a program fault (the series keep
// their sums far below 2^256).
Fixed256 fixed256_add(const Fixed256& a, const Fixed256& b);
// (A * B) >> f with floor rounding; nullopt when the result passes 256 bits.
std::optional<Fixed256> fixed256_mul(const Fixed256& a, const Fixed256& b, uint64_t f);

}  // namespace qv

namespace qv::mp_detail {

// ---- 256 bits ----

// |a| / d truncated, sign kept (zero made positive). d > 0.
Fixed256 fixed256_div_small(const Fixed256& a, uint64_t d);
Fixed256 fixed256_neg(const Fixed256& a);
Fixed256 fixed256_one(uint64_t f);  // 2^f, f < 256

// The kernels inline for the series loops: results go to an output argument
// (no optional copies in the hot path).
inline bool fixed256_is_zero(const Fixed256& a) { return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) == 0; }

// (A * B) >> f with floor rounding into r (which may be a or b); false past
// 256 bits.
inline bool fixed256_mul_into(const Fixed256& a, const Fixed256& b, uint64_t f, Fixed256& r) {
  size_t na = 4, nb = 4;
  while (na > 0 && a.w[na - 1] == 0) --na;
  while (nb > 0 && b.w[nb - 1] == 0) --nb;
  const bool neg = a.neg != b.neg;
  if (na == 0 || nb == 0) {
    r = Fixed256{};
    return true;
  }
  // Product of the magnitudes in na + nb words (one spare zero word above).
  uint64_t prod[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < na; ++i) {
    unsigned __int128 carry = 0;
    for (size_t j = 0; j < nb; ++j) {
      unsigned __int128 t = static_cast<unsigned __int128>(a.w[i]) * b.w[j] + prod[i + j] + carry;
      prod[i + j] = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
    prod[i + nb] = static_cast<uint64_t>(carry);
  }
  const size_t n = na + nb;
  // a and b are read; r may be either of them.
  r.w = {0, 0, 0, 0};

  // Shift right by f; note whether any discarded bit is set.
  bool discarded;
  if (f >= 64 * n) {
    discarded = true;  // the product is nonzero and entirely discarded
  } else {
    const size_t ws = static_cast<size_t>(f / 64);
    const unsigned bs = static_cast<unsigned>(f % 64);
    uint64_t low = bs != 0 ? prod[ws] & ((uint64_t(1) << bs) - 1) : 0;
    for (size_t j = 0; j < ws; ++j) low |= prod[j];
    discarded = low != 0;
    const size_t words = n - ws;  // result words, the top ones possibly zero
    for (size_t j = 0; j < words; ++j) {
      const uint64_t lo = prod[j + ws] >> bs;
      const uint64_t hi = bs != 0 ? prod[j + ws + 1] << (64 - bs) : 0;
      const uint64_t w = lo | hi;
      if (j < 4)
        r.w[j] = w;
      else if (w != 0)
        return false;  // beyond 256 bits
    }
  }
  if (neg && discarded) {
    // Floor of a negative quotient: the magnitude grows by one.
    size_t j = 0;
    while (j < 4 && ++r.w[j] == 0) ++j;
    if (j == 4) return false;
  }
  r.neg = neg && !fixed256_is_zero(r);
  return true;
}

// |a| / d truncated into r (which may be a), sign kept (zero made
// positive); d > 0.
inline void fixed256_div_small_into(const Fixed256& a, uint64_t d, Fixed256& r) {
  // Words are read from the top down before each is written, so r may be a.
  size_t top = 4;
  while (top > 0 && a.w[top - 1] == 0) --top;
  if (d < (uint64_t(1) << 31)) {
    // Division of 32-bit pieces by multiplication: with l the bit length of
    // d, every dividend rem * 2^32 + piece is below 2^(32 + l), and
    // m = ceil(2^(32 + 2l) / d) gives its exact quotient as
    // (dividend * m) >> (32 + 2l).
    const unsigned l = 64u - static_cast<unsigned>(__builtin_clzll(d));
    const unsigned shift = 32 + 2 * l;
    const unsigned __int128 one = 1;
    const uint64_t m = shift < 64 ? ((uint64_t(1) << shift) - 1) / d + 1
                                  : static_cast<uint64_t>(((one << shift) - 1) / d + 1);
    uint64_t rem = 0;
    for (int j = static_cast<int>(top) - 1; j >= 0; --j) {
      const size_t i = static_cast<size_t>(j);
      uint64_t word = 0;
      for (int half = 1; half >= 0; --half) {
        const uint64_t cur = (rem << 32) | ((a.w[i] >> (32 * half)) & 0xFFFFFFFFu);
        const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(cur) * m) >> shift);
        rem = cur - q * d;
        word |= q << (32 * half);
      }
      r.w[i] = word;
    }
    for (size_t i = top; i < 4; ++i) r.w[i] = 0;
  } else {
    unsigned __int128 rem = 0;
    for (int j = static_cast<int>(top) - 1; j >= 0; --j) {
      unsigned __int128 cur = (rem << 64) | a.w[static_cast<size_t>(j)];
      r.w[static_cast<size_t>(j)] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    for (size_t i = top; i < 4; ++i) r.w[i] = 0;
  }
  r.neg = a.neg && !fixed256_is_zero(r);
}

// ---- N words ----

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
