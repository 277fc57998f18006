#pragma once
// The 256-bit fixed-point kernels, inline for the series loops: results go
// to an output argument (no optional copies in the hot path).
#include <cstddef>
#include <cstdint>

#include "qv_engine/modules/mpmath/mpmath.h"

namespace qv::mp_detail {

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

}  // namespace qv::mp_detail
