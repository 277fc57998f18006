// Shortest round-trip digits of normal doubles. Of the decimals that read
// back as x (the rounding interval, its ends included when x's significand
// is even), one with the fewest digits is found among two candidates per
// length: with 10^k the largest power of ten not above x's spacing, at most
// one multiple of 10^(k+1) lies in the interval, and otherwise the nearest
// multiples of 10^k below and above x decide. x, the interval's ends and the
// candidates are compared exactly through 126-bit approximations of the
// powers of ten rounded so that every comparison comes out as on the exact
// values.
#include "num/float_digits.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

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

// floor(q log10 2), floor(q log10 2 - log10 4/3), floor(e log2 10) for the
// exponents of doubles.
inline int floor_log10_pow2(int q) { return static_cast<int>((int64_t{q} * 661971961083) >> 41); }
inline int floor_log10_three_quarters_pow2(int q) {
  return static_cast<int>((int64_t{q} * 661971961083 - 274743187321) >> 41);
}
inline int floor_log2_pow10(int e) { return static_cast<int>((int64_t{e} * 913124641741) >> 38); }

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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void put_pair(char* p, uint32_t n) { std::memcpy(p, kDigitPairs + 2 * n, 2); }

// Eight digits of n < 10^8, zeros in front.
inline void put_eight(char* p, uint32_t n) {
  const uint32_t a = n / 10000, b = n % 10000;
  put_pair(p, a / 100);
  put_pair(p + 2, a % 100);
  put_pair(p + 4, b / 100);
  put_pair(p + 6, b % 100);
}

// The digits of v, ending at end; gives their start.
inline char* put_digits(uint64_t v, char* end) {
  char* p = end;
  while (v >= 100000000) {
    p -= 8;
    put_eight(p, static_cast<uint32_t>(v % 100000000));
    v /= 100000000;
  }
  uint32_t w = static_cast<uint32_t>(v);
  while (w >= 100) {
    p -= 2;
    put_pair(p, w % 100);
    w /= 100;
  }
  if (w >= 10) {
    p -= 2;
    put_pair(p, w);
  } else {
    *--p = static_cast<char>('0' + w);
  }
  return p;
}

}  // namespace

int shortest_digits(double x, char* digits, int& exp10) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint32_t be = static_cast<uint32_t>(bits >> 52) & 0x7ffu;
  Decimal d{0, 0, false};
  if (be != 0 && be != 0x7ffu) d = to_decimal(static_cast<int>(be) - 1075, (bits & (kHidden - 1)) | kHidden);
  if (!d.ok || d.digits == 0) {
    // Subnormals (and anything the method leaves): std::to_chars' digits
    // of the magnitude, "d[.ddd]e±XX".
    char sci[32];
    const double a = std::bit_cast<double>(bits & ~(uint64_t{1} << 63));
    const char* const sci_end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific).ptr;
    const char* p = sci;
    int n = 0;
    digits[n++] = *p++;
    if (*p == '.')
      for (++p; *p != 'e'; ++p) digits[n++] = *p;
    ++p;  // past 'e'
    const bool negative = *p++ == '-';
    int e = 0;
    for (; p < sci_end; ++p) e = e * 10 + (*p - '0');
    exp10 = negative ? -e : e;
    return n;
  }
  uint64_t v = d.digits;
  int e10 = d.exp10;
  // Trailing zeros go into the exponent.
  while (v % 100 == 0) {
    v /= 100;
    e10 += 2;
  }
  if (v % 10 == 0) {
    v /= 10;
    e10 += 1;
  }
  // The digits (at most 17) right-aligned in a buffer from which a fixed
  // 17-byte copy may read past them.
  char buf[40] = {};
  char* const end = buf + 20;
  const char* p = put_digits(v, end);
  const int n = static_cast<int>(end - p);
  std::memcpy(digits, p, 17);
  exp10 = e10 + n - 1;
  return n;
}

char* shortest_scientific(char* first, double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint32_t be = static_cast<uint32_t>(bits >> 52) & 0x7ffu;
  if (be == 0x7ffu || (bits << 1) == 0)
    return std::to_chars(first, first + 32, x, std::chars_format::scientific).ptr;
  char digits[32] = {};
  int e10 = 0;
  const int n = shortest_digits(x, digits, e10);
  char* o = first;
  if (bits >> 63) *o++ = '-';
  // The first digit, the point and the rest.
  *o++ = digits[0];
  if (n > 1) {
    *o++ = '.';
    std::memcpy(o, digits + 1, 16);
    o += n - 1;
  }
  *o++ = 'e';
  if (e10 < 0) {
    *o++ = '-';
    e10 = -e10;
  } else {
    *o++ = '+';
  }
  if (e10 >= 100) {
    *o++ = static_cast<char>('0' + e10 / 100);
    e10 %= 100;
  }
  std::memcpy(o, kDigitPairs + 2 * e10, 2);
  return o + 2;
}

}  // namespace qv
