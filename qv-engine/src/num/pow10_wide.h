#pragma once
// 128-bit powers of ten, shared by the shortest-digits writer and the
// decimal reader: entry k - kPow10WideMinK holds the high and low 64 bits of
// ceil(10^k 2^(127 - floor(k log2 10))), so each lies in [2^127, 2^128). The
// entries for 0 <= k <= 55 are exact (5^k fits in 128 bits); every other one
// is one above the truncated value.
#include <cstdint>

namespace qv {

struct Pow10Wide {
  uint64_t hi;
  uint64_t lo;
};

inline constexpr int kPow10WideMinK = -292;
inline constexpr int kPow10WideMaxK = 326;

inline constexpr Pow10Wide kPow10Wide[] = {
#include "num/pow10_wide_table.inc"
};
static_assert(sizeof kPow10Wide / sizeof kPow10Wide[0] == kPow10WideMaxK - kPow10WideMinK + 1);

// floor(k log2 10) for |k| <= 1650.
inline int floor_log2_pow10(int k) { return static_cast<int>((int64_t{k} * 913124641741) >> 38); }

}  // namespace qv
