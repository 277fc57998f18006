// exp, sin and cos of big floats by fixed-point Taylor series on integers,
// in a 256-bit form without heap use at moderate precisions. Outside the
// ranges the series handle, the big-float package computes them.
#include <cmath>
#include <cstdlib>

#include "modules/mpmath/fixed_point.h"
#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

using mp_detail::prec_bits;

namespace {

// Bounds of the series: precision, arguments, term count and the extra bits
// the reduction of sin and cos may add.
constexpr uint64_t kMaxSeriesBits = 1024;
constexpr double kMaxExpArg = 1e6;
constexpr double kMaxTrigArg = 1e15;
constexpr uint64_t kExpFastBits = 203;
constexpr uint64_t kTrigFastBits = 251;
constexpr uint64_t kMaxCancelBits = 2048;

// The package's exponential at p bits for what the series do not handle.
BigFloat exp_fallback(const BigFloat& x, uint64_t p) {
  (void)mp_precision();  // the package's caches are released with the slot
  BigFloat r(prec_bits(p));
  mpfr_srcptr v = x.get();
  if (mpfr_nan_p(v)) return r;  // NaN
  if (mpfr_inf_p(v)) {
    if (mpfr_sgn(v) > 0)
      mpfr_set_inf(r.get(), 1);
    else
      mpfr_set_zero(r.get(), 1);
    return r;
  }
  // Overflow gives +infinity, underflow +0, as the package rounds.
  mpfr_exp(r.get(), v, MPFR_RNDN);
  return r;
}

// Taylor series of e^(R'/2^h) and ten squarings, in the 256-bit form.
// The words of a into out (no allocation once out has room).
template <int N>
void fixn_to_mpz(const mp_detail::FixN<N>& a, mpz_ptr out) {
  mpz_import(out, N, -1, sizeof(uint64_t), 0, 0, a.w);
  if (a.neg) mpz_neg(out, out);
}

template <int N>
bool exp_series_words(const Fixed256& rr256, unsigned h, mpz_ptr out) {
  using mp_detail::FixN;
  FixN<N> rr;
  if (!mp_detail::fixn_from(rr256, rr)) return false;
  const FixN<N> one = mp_detail::fixn_one<N>(h);
  FixN<N> s = one, t = one;
  for (uint64_t i = 1;; ++i) {
    if (!mp_detail::fixn_mul(t, rr, h, t)) return false;
    mp_detail::fixn_div_small(t, i, t);
    if (t.is_zero()) break;
    if (i >= 399) return false;
    if (!mp_detail::fixn_add(s, t, s)) return false;
  }
  for (int j = 0; j < 10; ++j)
    if (!mp_detail::fixn_mul(s, s, h, s)) return false;
  fixn_to_mpz(s, out);
  return true;
}

// In as few words as hold 2^(h+1); nullopt when a value outgrows them (the
// big-integer series then gives the same bits).
bool exp_series_fast(const Fixed256& rr, uint64_t h, mpz_ptr out) {
  const unsigned hu = static_cast<unsigned>(h);
  switch ((h + 2 + 63) / 64) {
    case 1:
      return exp_series_words<1>(rr, hu, out);
    case 2:
      return exp_series_words<2>(rr, hu, out);
    case 3:
      return exp_series_words<3>(rr, hu, out);
    default:
      return exp_series_words<4>(rr, hu, out);
  }
}

// The same on big integers.
std::optional<BigInt> exp_series_big(const BigInt& rr, uint64_t h) {
  BigInt one;
  mpz_setbit(one.get_mpz_t(), static_cast<mp_bitcnt_t>(h));
  BigInt s = one, t = one;
  for (uint64_t i = 1;; ++i) {
    mpz_mul(t.get_mpz_t(), t.get_mpz_t(), rr.get_mpz_t());
    mpz_fdiv_q_2exp(t.get_mpz_t(), t.get_mpz_t(), h);
    mpz_tdiv_q_ui(t.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(i));
    if (sgn(t) == 0) break;
    if (i >= 399) return std::nullopt;
    s += t;
  }
  for (int j = 0; j < 10; ++j) {
    mpz_mul(s.get_mpz_t(), s.get_mpz_t(), s.get_mpz_t());
    mpz_fdiv_q_2exp(s.get_mpz_t(), s.get_mpz_t(), h);
  }
  return s;
}

// N * 2^(k - f) at p bits, rounded once; nullopt past the exponent limit.
std::optional<BigFloat> scaled_to_bigfloat(mpz_srcptr n, uint64_t f, int64_t k, uint64_t p) {
  BigFloat r(prec_bits(p));
  if (mpz_sgn(n) == 0) {
    mpfr_set_zero(r.get(), 1);
    return r;
  }
  const int64_t shift = k - static_cast<int64_t>(f);
  const int64_t exponent = static_cast<int64_t>(mpz_sizeinbase(n, 2)) + shift;
  constexpr int64_t kLimit = int64_t(1) << 28;
  if (exponent > kLimit || exponent < -kLimit) return std::nullopt;
  mpfr_set_z_2exp(r.get(), n, static_cast<mpfr_exp_t>(shift), MPFR_RNDN);
  return r;
}

// Scratch integers of the exp reduction, kept per thread so that a call
// allocates only its result.
struct ExpScratch {
  BigInt x, t, r;
};
thread_local ExpScratch t_exp;

std::optional<BigFloat> exp_own(const BigFloat& x, uint64_t p, bool allow_fast) {
  const double xf = bigfloat_to_f64(x);
  if (!(p <= kMaxSeriesBits && std::fabs(xf) < kMaxExpArg) || mpfr_zero_p(x.get()))
    return std::nullopt;
  const uint64_t h = p + 48;
  // X = trunc(x * 2^h).
  mpz_ptr big_x = t_exp.x.get_mpz_t();
  const mpfr_exp_t e = mpfr_get_z_2exp(big_x, x.get());
  const int64_t total = static_cast<int64_t>(e) + static_cast<int64_t>(h);
  if (total >= 0)
    mpz_mul_2exp(big_x, big_x, static_cast<mp_bitcnt_t>(total));
  else
    mpz_tdiv_q_2exp(big_x, big_x, static_cast<mp_bitcnt_t>(-total));
  // x = k ln 2 + r; R = X - floor(L k / 2^32), then R / 1024 (floor).
  const int64_t k = mp_detail::round_away_saturating(xf / 0.6931471805599453);
  const BigInt* ln2 = mp_detail::fixed_constant_ref(FixedKind::Ln2, h);
  if (!ln2) return std::nullopt;
  mpz_ptr t = t_exp.t.get_mpz_t();
  mpz_ptr r = t_exp.r.get_mpz_t();
  mpz_mul_si(t, ln2->get_mpz_t(), static_cast<long>(k));
  mpz_fdiv_q_2exp(t, t, 32);
  mpz_sub(r, big_x, t);
  mpz_fdiv_q_2exp(r, r, 10);

  std::optional<Fixed256> fast;
  if (allow_fast && p < kExpFastBits) fast = fixed256_from_bigint(t_exp.r);
  if (fast && exp_series_fast(*fast, h, t)) return scaled_to_bigfloat(t, h, k, p);
  std::optional<BigInt> s = exp_series_big(t_exp.r, h);
  if (!s) return std::nullopt;
  return scaled_to_bigfloat(s->get_mpz_t(), h, k, p);
}

// The sine (cos_series false) or cosine series of R / 2^l.
template <int N>
std::optional<BigInt> sincos_series_words(const Fixed256& r256, unsigned l, bool cos_series) {
  using mp_detail::FixN;
  FixN<N> r;
  if (!mp_detail::fixn_from(r256, r)) return std::nullopt;
  FixN<N> r2;
  if (!mp_detail::fixn_mul(r, r, l, r2)) return std::nullopt;
  FixN<N> t = cos_series ? mp_detail::fixn_one<N>(l) : r;
  FixN<N> s = t;
  for (uint64_t i = 3;; i += 2) {
    if (!mp_detail::fixn_mul(t, r2, l, t)) return std::nullopt;
    t.neg = !t.neg && !t.is_zero();
    const uint64_t d = cos_series ? (i - 2) * (i - 1) : i * (i - 1);
    mp_detail::fixn_div_small(t, d, t);
    if (t.is_zero()) break;
    if (i >= 799) return std::nullopt;
    if (!mp_detail::fixn_add(s, t, s)) return std::nullopt;
  }
  return fixed256_to_bigint(mp_detail::fixn_to(s));
}

std::optional<BigInt> sincos_series_fast(const Fixed256& r, uint64_t l, bool cos_series) {
  const unsigned lu = static_cast<unsigned>(l);
  switch ((l + 2 + 63) / 64) {
    case 1:
      return sincos_series_words<1>(r, lu, cos_series);
    case 2:
      return sincos_series_words<2>(r, lu, cos_series);
    case 3:
      return sincos_series_words<3>(r, lu, cos_series);
    default:
      return sincos_series_words<4>(r, lu, cos_series);
  }
}

std::optional<BigInt> sincos_series_big(const BigInt& r, uint64_t l, bool cos_series) {
  BigInt r2;
  mpz_mul(r2.get_mpz_t(), r.get_mpz_t(), r.get_mpz_t());
  mpz_fdiv_q_2exp(r2.get_mpz_t(), r2.get_mpz_t(), l);
  BigInt t;
  if (cos_series)
    mpz_setbit(t.get_mpz_t(), static_cast<mp_bitcnt_t>(l));
  else
    t = r;
  BigInt s = t;
  for (uint64_t i = 3;; i += 2) {
    mpz_mul(t.get_mpz_t(), t.get_mpz_t(), r2.get_mpz_t());
    mpz_fdiv_q_2exp(t.get_mpz_t(), t.get_mpz_t(), l);
    mpz_neg(t.get_mpz_t(), t.get_mpz_t());
    const uint64_t d = cos_series ? (i - 2) * (i - 1) : i * (i - 1);
    mpz_tdiv_q_ui(t.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(d));
    if (sgn(t) == 0) break;
    if (i >= 799) return std::nullopt;
    s += t;
  }
  return s;
}

uint64_t round_up_64(uint64_t v) { return (v + 63) / 64 * 64; }

}  // namespace

BigFloat mp_detail::mp_exp_with(const BigFloat& x, uint64_t p, bool allow_fast) {
  if (std::optional<BigFloat> r = exp_own(x, p, allow_fast)) return std::move(*r);
  return exp_fallback(x, p);
}

BigFloat mp_exp(const BigFloat& x, uint64_t p) { return mp_detail::mp_exp_with(x, p, true); }

std::optional<BigInt> reduce_by_half_pi(const BigFloat& x, int64_t n, bool wide, uint64_t f) {
  std::optional<BigInt> big_x = bigfloat_to_fixed(x, f);
  if (!big_x) return std::nullopt;
  const BigInt* c = mp_detail::fixed_constant_ref(wide ? FixedKind::HalfPiWide : FixedKind::HalfPi, f);
  if (!c) return std::nullopt;
  return *big_x - bigint_shr_floor(bigint_mul_i64(*c, n), wide ? 96 : 32);
}

std::optional<BigFloat> mp_detail::mp_sincos_series_with(const BigFloat& x, uint64_t p, int mode,
                                                         bool allow_fast) {
  const double xf = bigfloat_to_f64(x);
  if (!(p <= kMaxSeriesBits && std::fabs(xf) < kMaxTrigArg) || mpfr_zero_p(x.get()))
    return std::nullopt;
  // x = n pi/2 + r with |r| <= pi/4 (about).
  const int64_t n = round_away_saturating(xf / 1.5707963267948966);
  const bool wide = n >= (int64_t(1) << 20) || n <= -(int64_t(1) << 20);
  uint64_t l = p + 64;
  std::optional<BigInt> r = reduce_by_half_pi(x, n, wide, l);
  if (!r) return std::nullopt;
  uint64_t bits = bigint_bit_length(*r);
  if (bits + 24 < l) {
    // x lies close to a multiple of pi/2: the reduction cancelled leading
    // bits, so redo it with enough fractional bits to keep p + 64.
    const uint64_t extra = sgn(*r) == 0 ? p + 72 : p + 72 - bits;
    if (extra > kMaxCancelBits) return std::nullopt;
    const uint64_t m = round_up_64(p + extra + 64);
    r = reduce_by_half_pi(x, n, wide, m);
    if (!r) return std::nullopt;
    bits = bigint_bit_length(*r);
    if (bits + 24 < p + 64 || sgn(*r) == 0) return std::nullopt;
    l = m;
  }
  // Quadrant from the low two bits of n (two's complement), shifted by one
  // for the cosine.
  const uint64_t q = ((static_cast<uint64_t>(n) & 3) + static_cast<uint64_t>(mode)) & 3;
  const bool cos_series = (q & 1) != 0;

  std::optional<BigInt> s;
  std::optional<Fixed256> fast;
  if (allow_fast && l < kTrigFastBits) fast = fixed256_from_bigint(*r);
  if (fast) s = sincos_series_fast(*fast, l, cos_series);
  // Values that outgrow the words of the fast form give the same bits on
  // big integers (in the 256-bit form itself they cannot overflow below 251
  // bits).
  if (!s) s = sincos_series_big(*r, l, cos_series);
  if (!s) return std::nullopt;
  if (q >= 2) mpz_neg(s->get_mpz_t(), s->get_mpz_t());
  return fixed_to_bigfloat(*s, l, 0, p);
}

std::optional<BigFloat> mp_sincos_series(const BigFloat& x, uint64_t p, int mode) {
  return mp_detail::mp_sincos_series_with(x, p, mode, true);
}

BigFloat mp_sin(const BigFloat& x, uint64_t p) {
  if (std::optional<BigFloat> r = mp_sincos_series(x, p, 0)) return std::move(*r);
  (void)mp_precision();  // the package's caches are released with the slot
  BigFloat r(prec_bits(p));
  mpfr_sin(r.get(), x.get(), MPFR_RNDN);
  return r;
}

BigFloat mp_cos(const BigFloat& x, uint64_t p) {
  if (std::optional<BigFloat> r = mp_sincos_series(x, p, 1)) return std::move(*r);
  (void)mp_precision();  // the package's caches are released with the slot
  BigFloat r(prec_bits(p));
  mpfr_cos(r.get(), x.get(), MPFR_RNDN);
  return r;
}

void multi_indices(uint64_t n, uint64_t d, std::vector<uint64_t>& prefix,
                   std::vector<std::vector<uint64_t>>& out) {
  // Iterative walk in lexicographic order (no recursion depth to bound).
  if (n == 0) {
    if (d == 0) out.push_back(prefix);
    return;
  }
  std::vector<uint64_t> c(n, 0);
  c[n - 1] = d;
  for (;;) {
    std::vector<uint64_t> tuple = prefix;
    tuple.insert(tuple.end(), c.begin(), c.end());
    out.push_back(std::move(tuple));
    // The next tuple: raise the rightmost free position that still has
    // something to its right, zero what follows and put the rest last.
    if (n == 1) return;
    size_t j = n - 1;  // tail sum of c[j..n-1]
    uint64_t tail = c[n - 1];
    while (true) {
      if (j == 0) return;
      --j;
      if (tail > 0) break;
      tail += c[j];
    }
    // c[j+1..n-1] sums to tail > 0.
    c[j] += 1;
    for (size_t i = j + 1; i + 1 < n; ++i) c[i] = 0;
    c[n - 1] = tail - 1;
  }
}

}  // namespace qv
