// Shortest round-trip digits of normal doubles, written as text without
// division loops or intermediate buffers.
//
// Powers of two: of the decimals that read back as x (the rounding
// interval, its ends included when x's significand is even), one with the
// fewest digits is found among two candidates per length: with 10^k the
// largest power of ten not above x's spacing, at most one multiple of
// 10^(k+1) lies in the interval, and otherwise the nearest multiples of 10^k
// below and above x decide. x, the interval's ends and the candidates are
// compared exactly through 126-bit approximations of the powers of ten
// rounded so that every comparison comes out as on the exact values. Every
// other normal double takes the one-product method further down.
#include "num/float_digits.h"
#include "num/pow10_wide.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace qv {

namespace {

constexpr int kMinK = -324;
struct G {
  uint64_t hi;  // bits 125..63
  uint64_t lo;  // bits 62..0
};
constexpr G kPow10[] = {
#include "num/pow10_table.inc"
};
static_assert(sizeof kPow10 / sizeof kPow10[0] == 292 - kMinK + 1);

constexpr uint64_t kMask63 = (uint64_t{1} << 63) - 1;
constexpr uint64_t kHidden = uint64_t{1} << 52;

// floor(q log10 2) and floor(q log10 2 - log10 4/3) for the
// exponents of doubles.
inline int floor_log10_pow2(int q) { return static_cast<int>((int64_t{q} * 661971961083) >> 41); }
inline int floor_log10_three_quarters_pow2(int q) {
  return static_cast<int>((int64_t{q} * 661971961083 - 274743187321) >> 41);
}

inline uint64_t mul_high(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
}

// cp times the power of ten, scaled, rounded down, with the lowest bit set
// when the rounding dropped anything (so comparisons with even values stay
// exact).
inline uint64_t scaled(const G& g, uint64_t cp) {
  const uint64_t x1 = mul_high(g.lo, cp);
  const uint64_t y0 = g.hi * cp;
  const uint64_t y1 = mul_high(g.hi, cp);
  const uint64_t z = (y0 >> 1) + x1;
  const uint64_t vbp = y1 + (z >> 63);
  return vbp | (((z & kMask63) + kMask63) >> 63);
}

struct Decimal {
  uint64_t digits;  // the value is digits * 10^exp10
  int exp10;
  bool ok;
};

// x = c 2^q, c a normal significand (2^52 <= c < 2^53).
inline Decimal to_decimal(int q, uint64_t c) {
  const uint64_t out = c & 1;
  const uint64_t cb = c << 2;
  const uint64_t cbr = cb + 2;
  uint64_t cbl;
  int k;
  if (c != kHidden || q == -1074) {
    cbl = cb - 2;
    k = floor_log10_pow2(q);
  } else {
    // The spacing below a power of two is half the spacing above it (but
    // for the smallest normal, below which the subnormals keep it).
    cbl = cb - 1;
    k = floor_log10_three_quarters_pow2(q);
  }
  const int h = q + floor_log2_pow10(-k) + 2;
  const G& g = kPow10[k - kMinK];
  const uint64_t vb = scaled(g, cb << h);
  const uint64_t vbl = scaled(g, cbl << h);
  const uint64_t vbr = scaled(g, cbr << h);
  const uint64_t s = vb >> 2;
  if (s >= 100) {
    // The multiples of 10^(k+1) around x: at most one of them lies in the
    // interval, and then it is the shortest.
    const uint64_t sp10 = 10 * mul_high(s, uint64_t{115292150460684698} << 4);
    const uint64_t tp10 = sp10 + 10;
    const bool upin = vbl + out <= sp10 << 2;
    const bool wpin = (tp10 << 2) + out <= vbr;
    if (upin && wpin) return {0, 0, false};
    if (upin != wpin) return {upin ? sp10 : tp10, k, true};
  }
  const uint64_t t = s + 1;
  const bool uin = vbl + out <= s << 2;
  const bool win = (t << 2) + out <= vbr;
  if (uin != win) return {uin ? s : t, k, true};
  if (!uin) return {0, 0, false};
  // Both in the interval: the nearer to x, ties to the even one.
  const int64_t cmp = static_cast<int64_t>(vb - ((s + t) << 1));
  return {cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : t, k, true};
}

// The method for every normal double but the powers of two (whose interval
// is narrower below): with 10^kappa the work unit, z is the interval's upper
// end scaled by 10^(kappa - floor(e log10 2)) through a 128-bit power of ten
// rounded up, and delta the interval's scaled width. The multiple of 10^(kappa+1)
// below z lies in the interval when z's remainder is below delta; otherwise
// the nearest multiple of 10^kappa below or above x, found from the
// remainder, ties to even. The comparisons with the interval's ends are
// exact: where the scaled values are integers (so an end or the midpoint is
// hit exactly) their parity and integrality are read from a second product.

// The upper 128 bits of u times the 128-bit w, as high word and whether the
// low word is zero.
struct ShortestProduct {
  uint64_t hi;
  bool low_zero;
};
inline ShortestProduct shortest_mul_upper(uint64_t u, const Pow10Wide& w) {
  const unsigned __int128 p = static_cast<unsigned __int128>(u) * w.hi + mul_high(u, w.lo);
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p) == 0};
}

// Parity of floor(f 2^beta w / 2^128) and whether that is an integer.
struct ShortestParity {
  bool odd;
  bool integer;
};
inline ShortestParity shortest_mul_parity(uint64_t f, const Pow10Wide& w, int beta) {
  const unsigned __int128 lo = static_cast<unsigned __int128>(f) * w.lo;
  const uint64_t hi = f * w.hi + static_cast<uint64_t>(lo >> 64);
  const uint64_t low = static_cast<uint64_t>(lo);
  return {((hi >> (64 - beta)) & 1) != 0, ((hi << beta) | (low >> (64 - beta))) == 0};
}

// x = fc 2^e with 2^52 < fc < 2^53, or fc = 2^52 at the smallest exponent.
// The digits come at the scale of 10^kappa: the longer candidate as it is,
// the shorter one (a multiple of 10^(kappa+1)) with its last digit zero.
[[gnu::always_inline]] inline Decimal shortest_to_decimal(int e, uint64_t fc) {
  constexpr int kKappa = 2;
  constexpr uint32_t kBig = 1000;   // 10^(kappa+1)
  constexpr uint32_t kSmall = 100;  // 10^kappa
  const int minus_k = floor_log10_pow2(e) - kKappa;
  const Pow10Wide& cache = kPow10Wide[-minus_k - kPow10WideMinK];
  const int beta = e + floor_log2_pow10(-minus_k);  // 6..9
  const bool even = (fc & 1) == 0;                  // the interval's ends belong to it
  const uint32_t deltai = static_cast<uint32_t>(cache.hi >> (63 - beta));
  const uint64_t two_fc = fc << 1;
  const ShortestProduct z = shortest_mul_upper((two_fc | 1) << beta, cache);
  uint64_t big = z.hi / kBig;
  uint32_t r = static_cast<uint32_t>(z.hi - kBig * big);
  bool take_big = r < deltai;
  if (r == deltai || r == 0) [[unlikely]] {
    if (r == 0 && z.low_zero && !even) {
      // The upper end itself, excluded.
      --big;
      r = kBig;
      take_big = false;
    } else if (r == deltai) {
      // The lower end against the multiple: the fractional parts decide.
      const ShortestParity xp = shortest_mul_parity(two_fc - 1, cache, beta);
      take_big = xp.odd || (xp.integer && even);
    }
  }
  // The multiple of 10^kappa nearest to x: z less half the width, rounded.
  uint32_t dist = r - deltai / 2 + kSmall / 2;
  const bool approx_y_odd = ((dist ^ (kSmall / 2)) & 1) != 0;
  const bool divisible = dist % kSmall == 0;
  dist /= kSmall;
  const uint64_t big10 = big * 10;
  uint64_t small = big10 + dist;
  if (divisible && !take_big) [[unlikely]] {
    // x scaled lies within a unit of an integer: its parity, and whether it
    // is one (a tie, broken to even), decide between the two neighbours.
    const ShortestParity yp = shortest_mul_parity(two_fc, cache, beta);
    if (yp.odd != approx_y_odd || (yp.integer && (small & 1) != 0)) --small;
  }
  // Chosen with a mask: which one wins follows x's digits, which no branch
  // predictor can.
  const uint64_t keep_small = uint64_t{take_big} - 1;
  return {big10 + ((small - big10) & keep_small), minus_k + kKappa, true};
}

constexpr uint64_t kShortestTen8 = 100000000;
constexpr uint64_t kShortestTen16 = kShortestTen8 * kShortestTen8;

// The sixteen digits of hi 10^8 + lo (hi, lo < 10^8, zeros in front) as
// byte values 0..9 in reading order: four groups of four digits, each into
// two pairs, each into two digits, all lanes at once, every division a
// multiplication by a fixed-point reciprocal exact over the lane's range.
inline __m128i shortest_sixteen_digits(uint32_t hi, uint32_t lo) {
  const __m128i x = _mm_unpacklo_epi64(_mm_cvtsi32_si128(static_cast<int>(hi)), _mm_cvtsi32_si128(static_cast<int>(lo)));
  // x / 10^4 is (x * ceil(2^45 / 10^4)) >> 45 below 10^8.
  const __m128i q4 = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xd1b71759u))), 45);
  const __m128i r4 = _mm_sub_epi32(x, _mm_mul_epu32(q4, _mm_set1_epi32(10000)));
  const __m128i fours = _mm_or_si128(q4, _mm_slli_epi64(r4, 32));  // 32-bit lanes
  // g / 100 is (g * 5243) >> 19 below 10^4.
  const __m128i q2 = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  const __m128i r2 = _mm_sub_epi16(fours, _mm_mullo_epi16(q2, _mm_set1_epi32(100)));
  const __m128i pairs = _mm_or_si128(q2, _mm_slli_epi32(r2, 16));  // 16-bit lanes
  // p / 10 is (p * 6554) >> 16 below 100.
  const __m128i q1 = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i r1 = _mm_sub_epi16(pairs, _mm_mullo_epi16(q1, _mm_set1_epi16(10)));
  return _mm_or_si128(q1, _mm_slli_epi16(r1, 8));
}

// The shortest digits of a finite, non-zero double as a block of 17
// characters ready to store: the first digit, then digits 1..8 and 9..16 as
// two words of eight characters (the first in the lowest byte), padded with
// '0' past the significant ones.
struct ShortestDigitBlock {
  uint64_t first;  // the first digit's character
  uint64_t mid;    // characters 1..8
  uint64_t last;   // characters 9..16
  int count;       // significant digits, 1..17
  int exp10;       // decimal exponent of the first digit
};

// The block of a double that the direct methods do not take (subnormals,
// and anything they leave): std::to_chars' digits of |x|.
[[gnu::noinline, gnu::cold]] ShortestDigitBlock shortest_block_from_chars(uint64_t bits) {
  char sci[32];
  const double a = std::bit_cast<double>(bits & ~(uint64_t{1} << 63));
  const char* const sci_end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific).ptr;
  char block[24];
  std::memset(block, '0', sizeof block);
  // "d[.ddd]e±XX"; every step bounded by the text's end.
  const char* p = sci;
  int n = 0;
  block[n++] = *p++;
  for (; p < sci_end && *p != 'e'; ++p)
    if (*p != '.' && n < 17) block[n++] = *p;
  bool negative = false;
  if (p < sci_end) ++p;  // past 'e'
  if (p < sci_end) negative = *p++ == '-';
  int e = 0;
  for (; p < sci_end && e < 1000; ++p) e = e * 10 + (*p - '0');
  ShortestDigitBlock b;
  b.first = static_cast<unsigned char>(block[0]);
  std::memcpy(&b.mid, block + 1, 8);
  std::memcpy(&b.last, block + 9, 8);
  b.count = n;
  b.exp10 = negative ? -e : e;
  return b;
}

// The block of a finite, non-zero double from its bits.
[[gnu::always_inline]] inline ShortestDigitBlock shortest_block(uint64_t bits) {
  const uint32_t be = static_cast<uint32_t>(bits >> 52) & 0x7ffu;
  if (be == 0 || be == 0x7ffu) [[unlikely]]
    return shortest_block_from_chars(bits);
  const int q = static_cast<int>(be) - 1075;
  const uint64_t c = (bits & (kHidden - 1)) | kHidden;
  // Powers of two (but the smallest normal) have the narrower interval
  // below; they take the method with three products.
  Decimal d;
  if (c != kHidden || be == 1) [[likely]]
    d = shortest_to_decimal(q, c);
  else
    d = to_decimal(q, c);
  // Either method's digits have 16 or 17 digits (a candidate lies within a
  // unit of x scaled to at least 2^52 and below 10 * 2^53); anything else
  // takes the slow way.
  uint64_t v = d.digits;
  if (!d.ok || v - kShortestTen16 / 10 >= kShortestTen16 * 10 - kShortestTen16 / 10) [[unlikely]]
    return shortest_block_from_chars(bits);
  // Always 17 digits: a 16-digit one gains a trailing zero.
  const uint64_t below16 = v < kShortestTen16;
  v += (9 * v) & (0 - below16);
  // The first digit, and the other 16 as two halves of eight, each through
  // one multiplication by a reciprocal.
  const uint64_t first = v / kShortestTen16;
  const uint64_t upper = v / kShortestTen8;
  const __m128i digits = shortest_sixteen_digits(static_cast<uint32_t>(upper - first * kShortestTen8),
                                                 static_cast<uint32_t>(v - upper * kShortestTen8));
  // Trailing zero digits come off the count only; the block keeps them as
  // '0'. With a bit per non-zero digit, the count is one past the last one.
  const unsigned nonzero = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
  const int count = 32 - __builtin_clz(((nonzero & 0xffffu) << 1) | 1);
  const __m128i text = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  ShortestDigitBlock b;
  b.first = first + '0';
  b.mid = static_cast<uint64_t>(_mm_cvtsi128_si64(text));
  b.last = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
  b.count = count;
  b.exp10 = d.exp10 + 16 - static_cast<int>(below16);
  return b;
}

inline void shortest_store8(char* p, uint64_t w) { std::memcpy(p, &w, 8); }

// Lays out the block of x at out as Python's float repr does: fixed
// notation with at least one digit after the point when
// kFixedLow <= exp10 <= kFixedHigh, otherwise "d[.ddd]e±X" with at least
// kExpDigits exponent digits; a '-' first when x is negative. Gives the end.
// Every store has a fixed size, and what lies past the text's end is
// scratch; all stores fall within out[0, 26).
template <int kFixedLow, int kFixedHigh, int kExpDigits>
[[gnu::always_inline]] inline char* shortest_layout(char* out, uint64_t bits) {
  static_assert(kFixedLow >= -6 && kFixedHigh <= 15 && (kExpDigits == 1 || kExpDigits == 2));
  const ShortestDigitBlock b = shortest_block(bits);
  *out = '-';
  char* const o = out + (bits >> 63);
  const int n = b.count;
  const int e = b.exp10;
  if (e >= 0 && e <= kFixedHigh) {
    // The block in place, then the point after the first e + 1 digits and
    // the digits from there on one place later: the fraction's characters
    // come from the block's words shifted by whole characters.
    const int s = e + 1;  // 1..16
    *o = static_cast<char>(b.first);
    shortest_store8(o + 1, b.mid);
    shortest_store8(o + 9, b.last);
    const unsigned j = static_cast<unsigned>(e);  // the fraction's first character in mid:last
    const unsigned sh = 8 * (j & 7);
    const uint64_t lo = j < 8 ? b.mid : b.last;
    const uint64_t hi = j < 8 ? b.last : 0;
    const uint64_t f0 = (lo >> sh) | ((hi << (63 - sh)) << 1);
    const uint64_t f1 = hi >> sh;
    // f1 first: where the fraction fits in f0 alone, f0 covers what f1 wrote.
    shortest_store8(o + (s < 8 ? s : 8) + 9, f1);
    o[s] = '.';
    shortest_store8(o + s + 1, f0);
    // The digits after the point, or the block's '0' there when the digits
    // end before it.
    return o + s + 1 + (n - s > 1 ? n - s : 1);
  }
  if (e < 0 && e >= kFixedLow) {
    // "0.", -e - 1 zeros, the digits.
    std::memcpy(o, "0.000000", 8);
    char* const p = o + 1 - e;
    *p = static_cast<char>(b.first);
    shortest_store8(p + 1, b.mid);
    shortest_store8(p + 9, b.last);
    return p + n;
  }
  // The first digit, the point and the rest when there is more than one,
  // then the exponent.
  *o = static_cast<char>(b.first);
  o[1] = '.';
  shortest_store8(o + 2, b.mid);
  shortest_store8(o + 10, b.last);
  char* const p = o + n + (n > 1);
  p[0] = 'e';
  p[1] = e < 0 ? '-' : '+';
  const unsigned m = static_cast<unsigned>(e < 0 ? -e : e);  // at most 324
  const unsigned h = (m * 41) >> 12;                         // m / 100 for m < 1000
  const unsigned r = m - 100 * h;
  const unsigned t = (r * 103) >> 10;  // r / 10 for r < 100
  const uint32_t three = ('0' + h) | (('0' + t) << 8) | (('0' + r - 10 * t) << 16);
  const unsigned len = kExpDigits == 2 ? 2 + (m >= 100) : 1 + (m >= 10) + (m >= 100);
  const uint32_t w = three >> (8 * (3 - len));
  std::memcpy(p + 2, &w, 4);
  return p + 2 + len;
}

}  // namespace

char* shortest_scientific(char* first, double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint32_t be = static_cast<uint32_t>(bits >> 52) & 0x7ffu;
  if (be == 0x7ffu || (bits << 1) == 0)
    return std::to_chars(first, first + 32, x, std::chars_format::scientific).ptr;
  // A fixed range that no exponent falls in: always scientific.
  return shortest_layout<0, -1, 2>(first, bits);
}

char* shortest_repr_chars(char* out, double x) {
  return shortest_layout<-4, 15, 2>(out, std::bit_cast<uint64_t>(x));
}

char* shortest_json_chars(char* out, double x) {
  return shortest_layout<-5, 15, 1>(out, std::bit_cast<uint64_t>(x));
}

}  // namespace qv
