// Fixed-point numbers for the series: signed big integers N standing for
// N / 2^f, and a 256-bit sign-magnitude form that needs no heap.
#include <cmath>
#include <limits>

#include "modules/mpmath/fixed_point.h"
#include "modules/mpmath/mp_detail.h"
#include "qv_engine/fault.h"

namespace qv {

namespace mp_detail {

// Small requests are raised to the least precision MPFR accepts; the upper check comes first, so
// the final cast cannot lose bits.
mpfr_prec_t prec_bits(uint64_t p) {
  // Far above any working precision plus guard bits.
  if (p > (uint64_t(1) << 24)) throw ProgramFault("big-float precision out of range");
  if (p < static_cast<uint64_t>(MPFR_PREC_MIN)) return MPFR_PREC_MIN;
  return static_cast<mpfr_prec_t>(p);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0.
int64_t round_away_saturating(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // The bound is 2^63 because INT64_MAX has no exact double; casting a value at or past it would
  // be undefined.
  if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Truncates the magnitude, so -7 / 2 gives -3, unlike the floor rounding of fixed256_mul.
Fixed256 fixed256_div_small(const Fixed256& a, uint64_t d) {
  Fixed256 r;
  fixed256_div_small_into(a, d, r);
  return r;
}

Fixed256 fixed256_neg(const Fixed256& a) {
  Fixed256 r = a;
  // Zero keeps a clear sign flag; otherwise the memberwise operator== would tell two zeros apart.
  r.neg = !a.neg && !fixed256_is_zero(a);
  return r;
}

Fixed256 fixed256_one(uint64_t f) {
  Fixed256 r;
  // f = 100 sets bit 36 of word 1. An f of 256 or more would index past the array.
  r.w[f / 64] = uint64_t(1) << (f % 64);
  return r;
}

}  // namespace mp_detail

using mp_detail::fixed256_is_zero;

// Returns x * 2^f as an integer, or nullopt for NaN and infinities. For x = 1.5 and f = 4 the
// result is 24.
std::optional<BigInt> bigfloat_to_fixed(const BigFloat& x, uint64_t f) {
  mpfr_srcptr v = x.get();
  if (mpfr_nan_p(v) || mpfr_inf_p(v)) return std::nullopt;
  BigInt z;
  if (mpfr_zero_p(v)) return z;
  // x = z * 2^e exactly; then shift by e + f, truncating toward zero.
  const mpfr_exp_t e = mpfr_get_z_2exp(z.get_mpz_t(), v);
  const int64_t total = static_cast<int64_t>(e) + static_cast<int64_t>(f);
  if (total >= 0)
    mpz_mul_2exp(z.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(total));
  else
    mpz_tdiv_q_2exp(z.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(-total));
  return z;
}

// Gives n * 2^(k - f) rounded to p bits, or nullopt when the exponent is out of bounds.
std::optional<BigFloat> fixed_to_bigfloat(const BigInt& n, uint64_t f, int64_t k, uint64_t p) {
  BigFloat r(mp_detail::prec_bits(p));
  if (sgn(n) == 0) {
    mpfr_set_zero(r.get(), 1);
    return r;
  }
  const int64_t shift = k - static_cast<int64_t>(f);
  // The bit length plus the shift is the binary exponent of the result: n = 24, f = 4, k = 0 gives
  // 5 - 4 = 1, and 1.5 is 0.75 * 2^1. Bounding it keeps the scaling below inside the exponent
  // range.
  const int64_t exponent = static_cast<int64_t>(bigint_bit_length(n)) + shift;
  constexpr int64_t kLimit = int64_t(1) << 28;
  if (exponent > kLimit || exponent < -kLimit) return std::nullopt;
  mpfr_set_z(r.get(), n.get_mpz_t(), MPFR_RNDN);  // the one rounding
  mpfr_mul_2si(r.get(), r.get(), static_cast<long>(shift), MPFR_RNDN);  // exact
  return r;
}

BigInt bigint_shr_floor(const BigInt& n, uint64_t s) {
  BigInt r;
  // Floor, not truncation: -5 shifted by 1 gives -3, where bigfloat_to_fixed would round toward
  // zero.
  mpz_fdiv_q_2exp(r.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
  return r;
}

BigInt bigint_mul_i64(const BigInt& n, int64_t k) {
  BigInt r;
  // |k| without overflow for INT64_MIN.
  const uint64_t mag = k < 0 ? uint64_t(0) - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  // Powers of two become a shift, with the sign put back afterwards: k = -8 shifts by 3 and
  // negates. Zero is kept out because counting its trailing zeros is undefined.
  if (mag != 0 && (mag & (mag - 1)) == 0) {
    mpz_mul_2exp(r.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(__builtin_ctzll(mag)));
    if (k < 0) mpz_neg(r.get_mpz_t(), r.get_mpz_t());
    return r;
  }
  mpz_mul_si(r.get_mpz_t(), n.get_mpz_t(), static_cast<long>(k));
  return r;
}

std::optional<Fixed256> fixed256_from_bigint(const BigInt& n) {
  static_assert(sizeof(mp_limb_t) == 8, "64-bit limbs");
  const size_t words = mpz_size(n.get_mpz_t());
  if (words > 4) return std::nullopt;
  Fixed256 r;
  // GMP numbers its limbs from the least significant, the same order as w; words beyond the size
  // keep their initial zero.
  for (size_t j = 0; j < words; ++j) r.w[j] = mpz_getlimbn(n.get_mpz_t(), static_cast<mp_size_t>(j));
  r.neg = sgn(n) < 0;
  return r;
}

BigInt fixed256_to_bigint(const Fixed256& a) {
  BigInt r;
  // The order -1 means least significant word first, matching w; the import yields a nonnegative
  // number, so the sign is applied after it.
  mpz_import(r.get_mpz_t(), 4, -1, sizeof(uint64_t), 0, 0, a.w.data());
  if (a.neg) mpz_neg(r.get_mpz_t(), r.get_mpz_t());
  return r;
}

namespace {

// Compares magnitudes: -1, 0 or 1.
int cmp_mag(const Fixed256& a, const Fixed256& b) {
  // The highest word that differs decides, so the scan runs from the top down.
  for (int j = 3; j >= 0; --j) {
    const size_t i = static_cast<size_t>(j);
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

Fixed256 fixed256_add(const Fixed256& a, const Fixed256& b) {
  Fixed256 r;
  if (a.neg == b.neg) {
    // Magnitudes add; the series keep their sums far below 2^256, so a
    // carry out of the top word is a broken invariant, not a wrapped sum.
    unsigned __int128 carry = 0;
    for (size_t j = 0; j < 4; ++j) {
      unsigned __int128 s = static_cast<unsigned __int128>(a.w[j]) + b.w[j] + carry;
      r.w[j] = static_cast<uint64_t>(s);
      carry = s >> 64;
    }
    if (carry != 0) throw ProgramFault("256-bit fixed-point sum out of range");
    r.neg = a.neg && !fixed256_is_zero(r);
    return r;
  }
  const int c = cmp_mag(a, b);
  if (c == 0) return r;  // exact cancellation: positive zero
  // Subtracting the smaller magnitude from the larger leaves no borrow out of the top word, and
  // the result takes the sign of the larger.
  const Fixed256& big = c > 0 ? a : b;
  const Fixed256& small = c > 0 ? b : a;
  uint64_t borrow = 0;
  for (size_t j = 0; j < 4; ++j) {
    const uint64_t x = big.w[j], y = small.w[j];
    const uint64_t d = x - y - borrow;
    // Equal words still borrow when a borrow comes in: x = y = 5 with borrow 1 wraps d to 2^64 - 1
    // and passes the borrow on.
    borrow = (x < y || (x == y && borrow)) ? 1 : 0;
    r.w[j] = d;
  }
  r.neg = big.neg;
  return r;
}

std::optional<Fixed256> fixed256_mul(const Fixed256& a, const Fixed256& b, uint64_t f) {
  Fixed256 r;
  // On failure the kernel may have partly written r, which is dropped here. With f = 1, -3 times 1
  // gives -2, the floor of -1.5.
  if (!mp_detail::fixed256_mul_into(a, b, f, r)) return std::nullopt;
  return r;
}

}  // namespace qv
