#pragma once
// A fast reader of the plain decimal numerals that long vector texts are
// made of. Up to 19 significant digits are gathered eight at a time into
// one 64-bit integer w (the common "d.ddd" form sixteen at a time in one
// vector); w 10^q then comes from w times a 128-bit power of ten (Eisel and
// Lemire's method), which settles the rounding unless the truncated product
// lies too near a rounding boundary; those rare texts, and every other
// form, are left to the caller.
#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "num/pow10_wide.h"

namespace qv {

namespace decimal_detail {

inline bool decimal_is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The value of eight ASCII digits less '0' each, the first in the lowest
// byte.
inline uint64_t decimal_eight_value(uint64_t v) {
  v = (v * 10) + (v >> 8);
  return (((v & 0x000000ff000000ffu) * (100 + (uint64_t{1000000} << 32))) +
          (((v >> 16) & 0x000000ff000000ffu) * (1 + (uint64_t{10000} << 32)))) >>
         32;
}

// Powers of ten up to 10^19, the largest below 2^64.
inline constexpr uint64_t kDecimalPow10[] = {1u,
                                             10u,
                                             100u,
                                             1000u,
                                             10000u,
                                             100000u,
                                             1000000u,
                                             10000000u,
                                             100000000u,
                                             1000000000u,
                                             10000000000u,
                                             100000000000u,
                                             1000000000000u,
                                             10000000000000u,
                                             100000000000000u,
                                             1000000000000000u,
                                             10000000000000000u,
                                             100000000000000000u,
                                             1000000000000000000u,
                                             10000000000000000000u};

// The number of digits (0..8) at the start of eight bytes v that were
// xored with '0' each, the first in the lowest byte: a byte other than a
// digit has a high nibble after the xor or after adding 6 (a carry out of
// one only comes from a byte already marked, and moves to later bytes).
inline int decimal_leading_digits(uint64_t v) {
  return std::countr_zero((v | (v + 0x0606060606060606u)) & 0xf0f0f0f0f0f0f0f0u) >> 3;
}

// Takes the digits at p into w (modulo 2^64) and gives the end of the
// digits. Eight bytes at a time while eight can be read before end: the
// digits before the first other byte are counted from one mask and their
// value made in one step, whatever their number.
inline const char* decimal_digits(const char* p, const char* end, uint64_t& w) {
  while (end - p >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v ^= 0x3030303030303030u;  // digits become 0..9
    const int n = decimal_leading_digits(v);
    if (n == 0) return p;
    // The n digits moved to the top bytes, zeros below: the same value.
    w = w * kDecimalPow10[n] + decimal_eight_value(v << (64 - 8 * n));
    p += n;
    if (n < 8) return p;
  }
  while (p < end && decimal_is_digit(*p)) {
    w = w * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  return p;
}

// w 10^q for 0 < w < 2^64 rounded to nearest-even, or false when the
// product of the truncated power cannot settle it or the result is not a
// normal double. One method for every w and q (no exact-product shortcut
// for small ones): which road a sample takes would follow its digits, and
// no branch predictor can.
[[gnu::always_inline]] inline bool decimal_scale(uint64_t w, int q, double& out) {
  if (q < kPow10WideMinK || q > 308) return false;
  // The power as the method's proof takes it: rounded up for -27 <= q < 0
  // (where 5^-q fits in 64 bits, so that exact halves show as such),
  // truncated elsewhere. The table's entries are rounded up, and exact for
  // 0 <= q <= 55.
  const Pow10Wide& c = kPow10Wide[q - kPow10WideMinK];
  const bool as_is = q >= -27 && q <= 55;
  const uint64_t t_lo = as_is ? c.lo : c.lo - 1;
  const uint64_t t_hi = as_is || c.lo != 0 ? c.hi : c.hi - 1;
  const int lz = std::countl_zero(w);
  const uint64_t wn = w << lz;
  const unsigned __int128 first = static_cast<unsigned __int128>(wn) * t_hi;
  uint64_t high = static_cast<uint64_t>(first >> 64);
  uint64_t low = static_cast<uint64_t>(first);
  // The 54 bits kept are high's top ones; the bits below them decide only
  // when a carry from the dropped low product could reach them.
  constexpr uint64_t kBelowMask = 0x1ff;
  if ((high & kBelowMask) == kBelowMask) {
    const uint64_t second = static_cast<uint64_t>((static_cast<unsigned __int128>(wn) * t_lo) >> 64);
    low += second;
    high += low < second ? 1 : 0;
    // What is still dropped adds at most two to low.
    if ((high & kBelowMask) == kBelowMask && low >= ~uint64_t{0} - 1) return false;
  }
  const int upper = static_cast<int>(high >> 63);
  const int shift = upper + 9;
  uint64_t m = high >> shift;
  int biased = floor_log2_pow10(q) + 1086 + upper - lz;
  if (biased <= 0) return false;  // subnormal
  // Exactly halfway between two doubles (possible only where 5^q fits in
  // the product): round to the even one rather than up.
  if (low <= 1 && q >= -4 && q <= 23 && (m & 3) == 1 && (m << shift) == high) m &= ~uint64_t{1};
  m += m & 1;
  m >>= 1;
  if (m >= (uint64_t{2} << 52)) {
    m = uint64_t{1} << 52;
    ++biased;
  }
  if (biased >= 0x7ff) return false;  // beyond the largest double
  out = std::bit_cast<double>((static_cast<uint64_t>(biased) << 52) | (m & ((uint64_t{1} << 52) - 1)));
  return true;
}

// The value of the first m (0..8) digits of the eight in v (less '0' each,
// the first in the lowest byte); no branch on m.
inline uint64_t decimal_leading_value(uint64_t v, int m) {
  const uint64_t kept = (v << (63 - 8 * m)) << 1;  // (v << (64 - 8m)), and 0 for m = 0
  return decimal_eight_value(kept);
}

// The form most samples take, "d.ddd" with up to 19 significant digits and
// no exponent, read with as few branches as the digits allow (their count
// varies from one sample to the next, which no branch predictor follows):
// the fraction's first sixteen bytes make one vector, whose lanes from the
// first non-digit on count as zero digits, so the lanes always make a
// 16-digit fraction (its value times a power of ten, which q takes back);
// up to three digits more come from the next eight bytes. p is at the
// integer digit, and 26 bytes from it are readable. Gives the end of the
// digits with w and q, or nullptr for another form (an exponent, more
// digits).
[[gnu::always_inline]] inline const char* decimal_sample_form(const char* p, uint64_t& w, int& q) {
  const char* const f = p + 2;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  // Bytes other than digits: byte - '0' above 9 as unsigned, compared signed
  // after moving the range to the bottom.
  const __m128i other = _mm_cmpgt_epi8(_mm_xor_si128(digits, _mm_set1_epi8(static_cast<char>(0x80))),
                                       _mm_set1_epi8(static_cast<char>(0x80 + 9)));
  const int n = std::countr_zero(static_cast<uint32_t>(_mm_movemask_epi8(other)) | 0x10000u);
  const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i d = _mm_and_si128(digits, _mm_cmplt_epi8(lane, _mm_set1_epi8(static_cast<char>(n))));
  // Pairs (the first digit times 10 plus the second), fours, eights.
  const __m128i pairs =
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0x00ff)), _mm_set1_epi16(10)), _mm_srli_epi16(d, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | (1 << 16)));
  const __m128i eights = _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
  const uint64_t high8 = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  const uint64_t low8 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights)));
  // The digits past the sixteenth: counted only when all sixteen are.
  uint64_t more;
  std::memcpy(&more, f + 16, 8);
  more ^= 0x3030303030303030u;
  const int m = n == 16 ? decimal_leading_digits(more) : 0;
  if (m > 3) return nullptr;  // more than 19 digits
  const int count = n + m;
  const char* const r = f + count;
  const uint64_t lead = static_cast<uint64_t>(p[0] - '0');
  if (*r == 'e' || *r == 'E' || (lead != 0 && count > 18)) return nullptr;
  const uint64_t fraction = (high8 * 100000000 + low8) * kDecimalPow10[m] + decimal_leading_value(more, m);
  w = lead * kDecimalPow10[16 + m] + fraction;
  q = -(16 + m);
  return r;
}

}  // namespace decimal_detail

// Reads the unsigned decimal numeral at [p, end) (digits with an optional
// point, at least one digit, then an optional exponent "e" or "E" with an
// optional sign and at least one digit) into out, correctly rounded, and
// gives the end of what it read: the same value and end as
// std::from_chars(p, end, out, std::chars_format::general). Gives nullptr
// (out unchanged) for anything it does not settle itself: other forms, more
// than 19 significant digits, results outside the normal range; the caller
// then asks std::from_chars. Inline: it runs once per item of long vector
// texts, and its result is best kept in registers.
[[gnu::always_inline]] inline const char* read_decimal_numeral(const char* p, const char* end, double& out) {
  using namespace decimal_detail;
  if (end - p >= 26 && decimal_is_digit(p[0]) && p[1] == '.') {
    uint64_t w;
    int q;
    if (const char* r = decimal_sample_form(p, w, q)) {
      if (w == 0) {
        out = 0.0;
        return r;
      }
      double v;
      if (!decimal_scale(w, q, v)) return nullptr;
      out = v;
      return r;
    }
  }
  const char* const start = p;
  uint64_t w = 0;
  p = decimal_digits(p, end, w);
  const char* const int_end = p;
  int64_t fraction_digits = 0;
  if (p < end && *p == '.') {
    const char* const f = p + 1;
    p = decimal_digits(f, end, w);
    fraction_digits = p - f;
  }
  const int64_t digits = (int_end - start) + fraction_digits;
  if (digits == 0) return nullptr;
  if (digits > 19) {
    // Leading zeros (and the point among them) do not count.
    int64_t zeros = 0;
    for (const char* z = start; z < p && (*z == '0' || *z == '.'); ++z) zeros += *z == '0';
    if (digits - zeros > 19 || fraction_digits > 100000) return nullptr;
  }
  int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    bool negative = false;
    if (e < end && (*e == '+' || *e == '-')) {
      negative = *e == '-';
      ++e;
    }
    if (e == end || !decimal_is_digit(*e)) return nullptr;
    while (e < end && decimal_is_digit(*e)) {
      if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
      ++e;
    }
    if (exponent >= 100000) return nullptr;
    if (negative) exponent = -exponent;
    p = e;
  }
  if (w == 0) {
    out = 0.0;
    return p;
  }
  const int64_t q = exponent - fraction_digits;
  if (q < -400 || q > 400) return nullptr;
  double v;
  if (!decimal_scale(w, static_cast<int>(q), v)) return nullptr;
  out = v;
  return p;
}

}  // namespace qv
