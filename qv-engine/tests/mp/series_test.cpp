// Constants, fixed-point primitives and the exp/sin/cos series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "modules/mpmath/fixed_point.h"
#include "modules/mpmath/mp_detail.h"
#include "mp/mp_test_util.h"
#include "qv_engine/fault.h"

namespace qv {
namespace series_test {
namespace {

using namespace mptest;

// Tests multiprecision arithmetic from the bottom up: cached constants, conversions between
// BigFloat and fixed-point integers, word-level kernels, and then the exp, sin and cos built on
// them. A fixed-point integer n with f fractional bits stands for n / 2^f throughout. The lower
// layers are compared with worked integers or GMP results, the functions with MPFR or fixture
// values, either bit for bit or within one ulp. The pi memo and the constant cache start empty in
// a new thread, so tests that count their entries run in one of their own.
class MpSeries : public AtFiftyThree {};

BigFloat big_of(const char* text, uint64_t prec) { return bigfloat_from_decimal(text, prec); }

BigFloat big_special(double d) {
  // 64 bits hold any double exactly, so infinities, NaN and the sign of zero arrive unchanged and
  // no rounding disturbs the argument.
  BigFloat b(64);
  mpfr_set_d(b.get(), d, MPFR_RNDN);
  return b;
}

// ------------------------------------------------------------ constants

TEST_F(MpSeries, PiAtFiftyThreeBitsIsTheFloat) {
  PyValue pi = mp_pi();
  ASSERT_TRUE(pi.is(PyKind::Float));
  EXPECT_EQ(pi.as_float(), 3.141592653589793);
}

TEST_F(MpSeries, PiMemoSharesTheValueAndEmptiesWhenFull) {
  // A fresh thread starts with an empty memo.
  std::thread([] {
    EXPECT_EQ(mp_pi_memo_size(), 0u);
    mp_restore_precision(103);
    PyValue a = mp_pi();
    ASSERT_TRUE(a.is(PyKind::Mpf));
    EXPECT_EQ(a.mpf().precision(), 103);
    PyValue b = mp_pi();
    // Compares the boxes, not the numbers: a recomputed pi would be equal in value but sit in
    // another box.
    EXPECT_EQ(a.box(), b.box());  // memoised, not recomputed
    EXPECT_EQ(mp_pi_memo_size(), 1u);
    for (uint64_t p = 200; p < 231; ++p) {  // 31 more: 32 entries
      mp_restore_precision(p);
      (void)mp_pi();
    }
    EXPECT_EQ(mp_pi_memo_size(), 32u);
    mp_restore_precision(400);  // the 33rd empties the memo first
    PyValue c = mp_pi();
    EXPECT_EQ(mp_pi_memo_size(), 1u);
    // The literal is pi cut after 14 decimals, so it lies below pi and the comparison must come
    // out positive.
    EXPECT_EQ(mpfr_cmp_d(c.mpf().get(), 3.14159265358979), 1);
  }).join();
}

TEST_F(MpSeries, FixedConstantsAndTheirCache) {
  std::thread([] {
    EXPECT_EQ(fixed_constant_cache_size(), 0u);
    // ln 2 with 10 + 32 fractional bits: floor(ln2 * 2^42).
    std::optional<BigInt> ln2 = fixed_constant(FixedKind::Ln2, 10);
    ASSERT_TRUE(ln2);
    EXPECT_EQ(*ln2, BigInt("3048493539143"));
    // pi/2 with 10 + 32 and 10 + 96 fractional bits.
    EXPECT_EQ(*fixed_constant(FixedKind::HalfPi, 10), BigInt("6908435304716"));
    // Dropping 64 of the 96 guard bits leaves 10 + 32 fractional bits, the layout of the narrow
    // constant, yet the result is one unit smaller. The narrow constant is thus not simply the
    // wide one shifted down.
    EXPECT_EQ(*fixed_constant(FixedKind::HalfPiWide, 10) >> 64, BigInt("6908435304715"));
    // All three entries were asked for with 10 bits, so the kind must be part of the key as well
    // as the bit count.
    EXPECT_EQ(fixed_constant_cache_size(), 3u);
    (void)fixed_constant(FixedKind::Ln2, 10);  // a hit adds nothing
    EXPECT_EQ(fixed_constant_cache_size(), 3u);
    // b runs over 61 values, 100 to 160, which with the 3 entries already present fills the cache
    // to 64.
    for (uint64_t b = 100; b < 161; ++b) (void)fixed_constant(FixedKind::Ln2, b);
    EXPECT_EQ(fixed_constant_cache_size(), 64u);
    (void)fixed_constant(FixedKind::HalfPi, 500);  // emptied before insertion
    EXPECT_EQ(fixed_constant_cache_size(), 1u);
  }).join();
}

// ------------------------------------------------------------ fixed point

TEST_F(MpSeries, BigfloatToFixedTruncatesTowardZero) {
  struct Case {
    const char* x;
    uint64_t f;
    const char* want;
  };
  // Each result is x * 2^f with the fraction dropped. For -1.75 and f = 1 that is -3.5, giving -3
  // where a floor would give -4. This is the opposite convention to bigint_shr_floor, so the two
  // are not interchangeable for negative values.
  const Case cases[] = {
      {"1.75", 1, "3"}, {"-1.75", 1, "-3"}, {"0.3", 0, "0"}, {"-0.3", 0, "0"},
      {"2.5", 4, "40"}, {"0", 10, "0"}, {"-5e-30", 20, "0"}, {"1e20", 0, "100000000000000000000"},
  };
  for (const Case& c : cases) {
    std::optional<BigInt> n = bigfloat_to_fixed(big_of(c.x, 100), c.f);
    ASSERT_TRUE(n) << c.x;
    EXPECT_EQ(*n, BigInt(c.want)) << c.x;
  }
  EXPECT_FALSE(bigfloat_to_fixed(big_special(NAN), 5));
  EXPECT_FALSE(bigfloat_to_fixed(big_special(INFINITY), 5));
  EXPECT_FALSE(bigfloat_to_fixed(big_special(-INFINITY), 5));
}

TEST_F(MpSeries, FixedToBigfloatRoundsOnceToEven) {
  // 7 * 2^(2 - 1) = 14 at 2 bits: 7 = 111b rounds to 1000b (ties to even).
  std::optional<BigFloat> r = fixed_to_bigfloat(BigInt(7), 1, 2, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(mpfr_cmp_ui(r->get(), 16), 0);
  EXPECT_EQ(r->precision(), 2);
  // 5 at 2 bits: 101b is a tie between 100b and 110b; even is 100b.
  EXPECT_EQ(mpfr_cmp_ui(fixed_to_bigfloat(BigInt(5), 0, 0, 2)->get(), 4), 0);
  // Zero has no leading bit to round from, but it must still come back with the requested 77 bits
  // instead of being refused.
  std::optional<BigFloat> z = fixed_to_bigfloat(BigInt(0), 10, 0, 77);
  ASSERT_TRUE(z);
  EXPECT_TRUE(mpfr_zero_p(z->get()));
  EXPECT_EQ(z->precision(), 77);
  // Exponents beyond 2^28 in magnitude are refused.
  EXPECT_FALSE(fixed_to_bigfloat(BigInt(1), 0, (int64_t(1) << 28) + 5, 53));
  EXPECT_FALSE(fixed_to_bigfloat(BigInt(1), (uint64_t(1) << 28) + 5, 0, 53));
  EXPECT_TRUE(fixed_to_bigfloat(BigInt(1), 0, (int64_t(1) << 28) - 1, 53));
}

TEST_F(MpSeries, ShiftsAndSmallProducts) {
  // Shifting floors, so -5 / 2 = -2.5 becomes -3. A negative number therefore never reaches 0: -1
  // stays -1 however far it is shifted.
  EXPECT_EQ(bigint_shr_floor(BigInt(-5), 1), BigInt(-3));
  EXPECT_EQ(bigint_shr_floor(BigInt(5), 1), BigInt(2));
  EXPECT_EQ(bigint_shr_floor(BigInt(-1), 100), BigInt(-1));
  struct Case {
    int64_t k;
    const char* want;
  };
  // The smallest int64 is the delicate row: its magnitude 2^63 has no positive int64 counterpart,
  // so negating k as a signed value would overflow. The last two products differ in magnitude by
  // exactly 12345, one multiple.
  const Case cases[] = {
      {0, "0"}, {1, "12345"}, {-1, "-12345"}, {8, "98760"}, {-8, "-98760"}, {3, "37035"},
      {std::numeric_limits<int64_t>::min(), "-113862527794972207349760"},
      {std::numeric_limits<int64_t>::max(), "113862527794972207337415"},
  };
  for (const Case& c : cases) EXPECT_EQ(bigint_mul_i64(BigInt(12345), c.k), BigInt(c.want)) << c.k;
}

// The optional is dereferenced unchecked, so the literal must have a magnitude below 2^256.
Fixed256 f256(const char* decimal) { return *fixed256_from_bigint(BigInt(decimal)); }

TEST_F(MpSeries, Fixed256ConversionsAndAdd) {
  // Sets the top bit of the fourth word. Because the sign is kept apart in neg, all 256 bits are
  // magnitude and both this value and its negative fit.
  BigInt big = (BigInt(1) << 255) + 12345;
  ASSERT_TRUE(fixed256_from_bigint(big));
  EXPECT_EQ(fixed256_to_bigint(*fixed256_from_bigint(big)), big);
  EXPECT_EQ(fixed256_to_bigint(*fixed256_from_bigint(BigInt(-big))), BigInt(-big));
  EXPECT_FALSE(fixed256_from_bigint(BigInt(1) << 256));  // five words
  struct Case {
    const char* a;
    const char* b;
    const char* sum;
  };
  // The last two rows cross a word boundary: 2^64 - 1 plus 1 carries into the second word, and
  // -2^64 plus 1 borrows from it.
  const Case cases[] = {
      {"5", "7", "12"}, {"-5", "-7", "-12"}, {"5", "-7", "-2"}, {"-5", "7", "2"},
      {"18446744073709551615", "1", "18446744073709551616"},
      {"-18446744073709551616", "1", "-18446744073709551615"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixed256_to_bigint(fixed256_add(f256(c.a), f256(c.b))), BigInt(c.sum)) << c.a << c.b;
  Fixed256 zero = fixed256_add(f256("-9"), f256("9"));
  EXPECT_FALSE(zero.neg);  // exact cancellation is positive zero
  EXPECT_TRUE(mp_detail::fixed256_is_zero(zero));
}

TEST_F(MpSeries, Fixed256AddCarryPastTheTopWordIsAFault) {
  Fixed256 top;
  // The magnitude is 2^256 - 1, the largest that fits, so adding even 1 of the same sign
  // overflows. fixed256_add throws in that case, while fixed256_mul returns an empty optional.
  top.w = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
  EXPECT_THROW(fixed256_add(top, f256("1")), ProgramFault);
  EXPECT_THROW(fixed256_add(top, top), ProgramFault);
  top.neg = true;
  EXPECT_THROW(fixed256_add(top, f256("-1")), ProgramFault);
  // Opposite signs only cancel.
  EXPECT_EQ(fixed256_to_bigint(fixed256_add(top, f256("1"))), BigInt(-((BigInt(1) << 256) - 2)));
}

TEST_F(MpSeries, Fixed256MulFloorsAndOverflows) {
  struct Case {
    const char* a;
    const char* b;
    uint64_t f;
  };
  // The product is floored, not truncated: 7 * 3 = 21 shifted by 1 gives 10, but -21 gives -11.
  // With f = 300 the shift is wider than the number itself, and -1 must still floor to -1.
  const Case cases[] = {
      {"7", "3", 1}, {"-7", "3", 1}, {"7", "-3", 1}, {"-7", "-3", 1}, {"-8", "2", 4},
      {"-1", "1", 300}, {"0", "-5", 3}, {"340282366920938463463374607431768211457", "-99999999999", 70},
  };
  for (const Case& c : cases) {
    std::optional<Fixed256> m = fixed256_mul(f256(c.a), f256(c.b), c.f);
    ASSERT_TRUE(m) << c.a << " " << c.b;
    BigInt want = bigint_shr_floor(BigInt(c.a) * BigInt(c.b), c.f);
    EXPECT_EQ(fixed256_to_bigint(*m), want) << c.a << " " << c.b << " " << c.f;
  }
  BigInt half = BigInt(1) << 200;
  // 2^200 * 2^200 = 2^400. Shifted by 100 it is 2^300 and does not fit; shifted by 145 it is
  // 2^255, which just uses the top bit. Only the shifted result has to fit, not the full product.
  EXPECT_FALSE(fixed256_mul(*fixed256_from_bigint(half), *fixed256_from_bigint(half), 100));
  EXPECT_TRUE(fixed256_mul(*fixed256_from_bigint(half), *fixed256_from_bigint(half), 145));
}

TEST_F(MpSeries, MultiIndicesInLexicographicOrder) {
  std::vector<uint64_t> prefix;
  std::vector<std::vector<uint64_t>> out;
  multi_indices(2, 2, prefix, out);
  EXPECT_EQ(out, (std::vector<std::vector<uint64_t>>{{0, 2}, {1, 1}, {2, 0}}));
  out.clear();
  // Whatever is already in prefix leads every tuple, here the 9. The call may extend prefix while
  // it works but must leave it as it found it, which is checked below.
  prefix = {9};
  multi_indices(3, 1, prefix, out);
  EXPECT_EQ(out, (std::vector<std::vector<uint64_t>>{{9, 0, 0, 1}, {9, 0, 1, 0}, {9, 1, 0, 0}}));
  EXPECT_EQ(prefix, std::vector<uint64_t>{9});
  out.clear();
  prefix.clear();
  multi_indices(1, 4, prefix, out);
  EXPECT_EQ(out, (std::vector<std::vector<uint64_t>>{{4}}));
  out.clear();
  multi_indices(4, 3, prefix, out);
  // Sharing 3 units among 4 places gives C(3 + 4 - 1, 4 - 1) = 20 tuples.
  EXPECT_EQ(out.size(), 20u);  // C(6, 3)
  EXPECT_EQ(out.front(), (std::vector<uint64_t>{0, 0, 0, 3}));
  EXPECT_EQ(out.back(), (std::vector<uint64_t>{3, 0, 0, 0}));
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

// The word kernels of the series against big-integer floor products and
// truncating divisions, on pseudo-random operands of every width.
template <int N>
void check_word_kernels(uint64_t seed) {
  gmp_randclass rng(gmp_randinit_default);
  // A fixed seed makes the operands the same on every run, so a failure can be reproduced.
  rng.seed(seed);
  for (int round = 0; round < 300; ++round) {
    // Widths run from 1 to 64N - 2 bits. For N = 4 that is 254 widths, so 300 rounds reach each of
    // them at least once.
    const unsigned bits = 1 + static_cast<unsigned>(round % (64 * N - 2));
    BigInt a = rng.get_z_bits(bits), b = rng.get_z_bits(bits);
    // Divisibility by 3 negates a and by 5 negates b, so all four sign combinations occur; both
    // are negative at multiples of 15.
    if (round % 3 == 0) a = -a;
    if (round % 5 == 0) b = -b;
    mp_detail::FixN<N> fa, fb, out;
    ASSERT_TRUE(mp_detail::fixn_from(*fixed256_from_bigint(a), fa));
    ASSERT_TRUE(mp_detail::fixn_from(*fixed256_from_bigint(b), fb));
    // Shifting by the operand width keeps the result in range: (2^b - 1)^2 shifted down by b is
    // below 2^b, so it fits in N words.
    const unsigned f = bits;
    if (mp_detail::fixn_mul(fa, fb, f, out))
      EXPECT_EQ(fixed256_to_bigint(mp_detail::fixn_to(out)), bigint_shr_floor(a * b, f)) << N;
    else
      EXPECT_GT(bigint_bit_length(bigint_shr_floor(a * b, f)), 64u * N - 1) << N;
    for (uint64_t d : {uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(7), uint64_t(399), uint64_t(65535),
                       uint64_t(65536), uint64_t(65537), uint64_t(637602), uint64_t(2147483647)}) {
      mp_detail::fixn_div_small(fa, d, out);
      BigInt q;
      // Division truncates toward zero although fixn_mul floors: -7 / 2 must give -3, not -4. The
      // reference therefore uses GMP's tdiv rather than a floor division.
      mpz_tdiv_q_ui(q.get_mpz_t(), a.get_mpz_t(), static_cast<unsigned long>(d));
      EXPECT_EQ(fixed256_to_bigint(mp_detail::fixn_to(out)), q) << N << " / " << d;
    }
  }
}

TEST_F(MpSeries, WordKernelsMatchBigIntegers) {
  check_word_kernels<1>(1);
  check_word_kernels<2>(2);
  check_word_kernels<3>(3);
  check_word_kernels<4>(4);
}

// ------------------------------------------------------------ series

bool same(const BigFloat& a, const BigFloat& b) {
  // Stricter than mpfr_equal_p alone, which ignores precision, treats +0 and -0 as equal, and
  // never finds NaN equal to NaN.
  return a.precision() == b.precision() &&
         (mpfr_equal_p(a.get(), b.get()) || (mpfr_nan_p(a.get()) && mpfr_nan_p(b.get()))) &&
         mpfr_signbit(a.get()) == mpfr_signbit(b.get());
}

TEST_F(MpSeries, ExpSpecialArgumentsAndPackageRange) {
  struct Case {
    double x;
    uint64_t p;
    double want;
  };
  const Case cases[] = {
      {0.0, 103, 1.0}, {-0.0, 103, 1.0}, {-INFINITY, 103, 0.0}, {INFINITY, 103, INFINITY},
      {1e6, 103, INFINITY}, {-1e6, 64, 0.0}, {1e9, 200, INFINITY},
  };
  for (const Case& c : cases) {
    BigFloat r = mp_exp(big_special(c.x), c.p);
    EXPECT_EQ(r.precision(), static_cast<mpfr_prec_t>(c.p));
    // The comparison is made after conversion to double. e^1e6 is about 10^434294, which MPFR can
    // hold, but as a double it reads as infinity; likewise e^-1e6 reads as 0.
    EXPECT_EQ(mpfr_get_d(r.get(), MPFR_RNDN), c.want) << c.x;
    EXPECT_FALSE(mpfr_signbit(r.get())) << c.x;
  }
  EXPECT_TRUE(mpfr_nan_p(mp_exp(big_special(NAN), 103).get()));
  // 1e6 is computed by the package: the exact package result.
  BigFloat want(103);
  mpfr_exp(want.get(), big_special(1e5).get(), MPFR_RNDN);
  // The match with mpfr_exp must be bit for bit here, not merely within an ulp.
  EXPECT_TRUE(same(mp_exp(big_special(1e5), 103), want));
}

TEST_F(MpSeries, ExpOfOneIsERoundedTo103Bits) {
  BigFloat e(103);
  BigFloat one(2);
  mpfr_set_ui(one.get(), 1, MPFR_RNDN);
  mpfr_exp(e.get(), one.get(), MPFR_RNDN);
  // The argument has only 2 bits of precision, enough for 1; the result's precision comes from the
  // second parameter alone.
  EXPECT_LE(ulps(mp_exp(one, 103), e, 103), 1.0);
}

TEST_F(MpSeries, SinSpecialArgumentsGoToThePackage) {
  EXPECT_TRUE(mpfr_zero_p(mp_sin(big_special(0.0), 103).get()));
  // An empty optional means that the series declines the argument. mp_sin and mp_cos must still
  // return a value then, as the checks on 0 and 1e15 show.
  EXPECT_FALSE(mp_sincos_series(big_special(0.0), 103, 0));
  EXPECT_FALSE(mp_sincos_series(big_special(1e15), 103, 0));
  EXPECT_FALSE(mp_sincos_series(big_special(1.0), 1025, 0));
  EXPECT_TRUE(mp_sincos_series(big_special(1.0), 1024, 0));
  BigFloat want(103);
  mpfr_sin(want.get(), big_special(1e15).get(), MPFR_RNDN);
  EXPECT_TRUE(same(mp_sin(big_special(1e15), 103), want));
  EXPECT_TRUE(mpfr_nan_p(mp_cos(big_special(INFINITY), 103).get()));
  EXPECT_EQ(mpfr_cmp_ui(mp_cos(big_special(0.0), 103).get(), 1), 0);
}

TEST_F(MpSeries, ReductionNearPiKeepsSignificantBits) {
  // The 103-bit neighbour of pi: x - 2*(pi/2) cancels about 100 bits.
  BigFloat pi(103);
  // Pi rounded to 103 bits is within 2^-102 of pi. At 167 fractional bits the reduced value is
  // therefore only about 65 bits long, although 167 bits were carried.
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  std::optional<BigInt> coarse = reduce_by_half_pi(pi, 2, false, 103 + 64);
  ASSERT_TRUE(coarse);
  // The guard condition: fewer than 103 + 64 - 24 = 143 bits are left after the reduction.
  EXPECT_LT(bigint_bit_length(*coarse) + 24, 103u + 64);  // the guard applies
  BigFloat s = mp_sin(pi, 103);
  BigFloat want(103);
  mpfr_sin(want.get(), pi.get(), MPFR_RNDN);
  EXPECT_LE(ulps(s, want, 103), 1.0);
  // After the guard: m = p + extra + 64 rounded up to 64 fractional bits,
  // and the reduced value keeps at least p + 40 significant bits.
  const uint64_t extra = 103 + 72 - bigint_bit_length(*coarse);
  // If coarse is 65 bits long, extra = 175 - 65 = 110 and 103 + 110 + 64 = 277, which rounds up to
  // m = 320. The added fractional bits replace those lost to cancellation.
  const uint64_t m = (103 + extra + 64 + 63) / 64 * 64;
  std::optional<BigInt> fine = reduce_by_half_pi(pi, 2, false, m);
  ASSERT_TRUE(fine);
  EXPECT_GE(bigint_bit_length(*fine), 103u + 40);
}

TEST_F(MpSeries, WideReductionUsesNinetySixGuardBits) {
  BigFloat x = big_of("1647099.3291", 103);  // about (2^20 + 1) pi/2
  const int64_t n = (int64_t(1) << 20) + 1;
  std::optional<BigInt> wide = reduce_by_half_pi(x, n, true, 167);
  std::optional<BigInt> narrow = reduce_by_half_pi(x, n, false, 167);
  ASSERT_TRUE(wide && narrow);
  BigInt c2 = *fixed_constant(FixedKind::HalfPiWide, 167);
  BigInt x_fixed = *bigfloat_to_fixed(x, 167);
  // c2 carries 167 + 96 fractional bits. Multiplying by n scales its error by about 2^20, and the
  // shift by 96 pushes that far below one unit while restoring 167 fractional bits.
  EXPECT_EQ(*wide, x_fixed - bigint_shr_floor(c2 * n, 96));
  BigFloat want(103);
  mpfr_sin(want.get(), x.get(), MPFR_RNDN);
  EXPECT_LE(ulps(mp_sin(x, 103), want, 103), 1.0);
}

TEST_F(MpSeries, CosIsSineShiftedByOneQuadrant) {
  for (const char* t : {"0.3", "1.2", "2.9", "-4.4", "7.7"}) {
    BigFloat x = big_of(t, 103);
    // The reference is sin(x + pi/2). Forming the sum at 300 bits keeps its rounding error far
    // below one ulp at 103 bits, so the comparison measures mp_cos and not the shift.
    BigFloat shifted(300);
    BigFloat half_pi(300);
    mpfr_const_pi(half_pi.get(), MPFR_RNDN);
    mpfr_div_2ui(half_pi.get(), half_pi.get(), 1, MPFR_RNDN);
    mpfr_add(shifted.get(), x.get(), half_pi.get(), MPFR_RNDN);
    BigFloat want(103);
    mpfr_sin(want.get(), shifted.get(), MPFR_RNDN);
    EXPECT_LE(ulps(mp_cos(x, 103), want, 103), 1.0) << t;
  }
}

TEST_F(MpSeries, TheTwoFormsGiveTheSameBits) {
  // From one word (p = 3) to four (p = 202), and arguments that take the
  // cancellation guard (near multiples of pi/2).
  for (uint64_t p : {3u, 10u, 54u, 103u, 150u, 186u, 202u}) {
    for (const char* t : {"0.5", "-2.75", "13.3", "-300.1", "1e-20", "123456.5", "0.6931471805599453",
                          "3.14159265358979323846264338327950288", "-4.71238898038469"}) {
      // The text is rounded to p bits first, so an argument changes with p: at 3 bits the digits
      // of pi become 3, and only higher precisions bring it close enough to pi for heavy
      // cancellation.
      BigFloat x = big_of(t, p);
      EXPECT_TRUE(same(mp_detail::mp_exp_with(x, p, true), mp_detail::mp_exp_with(x, p, false)))
          << "exp " << t << " at " << p;
      for (int mode : {0, 1}) {
        auto fast = mp_detail::mp_sincos_series_with(x, p, mode, true);
        auto slow = mp_detail::mp_sincos_series_with(x, p, mode, false);
        ASSERT_TRUE(fast && slow) << t;
        // Bit equality, not an ulp bound: which form is chosen must never show in the result.
        EXPECT_TRUE(same(*fast, *slow)) << "mode " << mode << " " << t << " at " << p;
      }
    }
  }
}

// ------------------------------------------------------------ mpmath values

// "mantissa exponent" or a one-word special value, from position i.
BigFloat read_big(const std::vector<std::string>& w, size_t& i) {
  // A special value takes one word and a finite one takes two. i is moved past what was read, so
  // successive calls walk along the line; the caller must make sure the words are there.
  if (w[i] == "nan" || w[i] == "inf" || w[i] == "-inf") return exact_big(w[i++], 0);
  BigFloat v = exact_big(w[i], std::stol(w[i + 1]));
  i += 2;
  return v;
}

TEST_F(MpSeries, ExpSinCosAgreeWithMpmathWithinOneUlp) {
  int checked = 0;
  for (const auto& w : fixture_lines("big")) {
    const std::string& fn = w[1];
    if (fn != "exp" && fn != "sin" && fn != "cos") continue;
    const uint64_t p = std::stoull(w[2]);
    size_t i = 3;
    // The argument comes before the expected value in the line. Both calls advance the same i, so
    // they must stay in this order and in separate statements.
    BigFloat x = read_big(w, i);
    BigFloat want = read_big(w, i);
    BigFloat got = fn == "exp" ? mp_exp(x, p) : fn == "sin" ? mp_sin(x, p) : mp_cos(x, p);
    EXPECT_EQ(got.precision(), static_cast<mpfr_prec_t>(p));
    EXPECT_LE(ulps(got, want, p), 1.0) << fn << " at " << p << " of " << w[3] << " " << w[4];
    ++checked;
  }
  // With no matching fixture lines the loop would compare nothing and pass, so more than 200
  // comparisons are required.
  EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace series_test
}  // namespace qv
