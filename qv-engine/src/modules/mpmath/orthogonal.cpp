// Legendre and Chebyshev T polynomials at an exact point, by their
// three-term recurrences in exact arithmetic, rounded once at the end.
//
// A double is m / 2^k, so the recurrences run on integers scaled by a power
// of two per degree (2^i P_i and T_i have integer coefficients); only the
// final value becomes a rational. Other rationals take the plain recurrence.
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace {

// The exponent k when the denominator is 2^k, else -1.
int64_t power_of_two_exponent(const BigInt& den) {
  const mp_bitcnt_t low = mpz_scan1(den.get_mpz_t(), 0);
  if (mpz_sizeinbase(den.get_mpz_t(), 2) != low + 1) return -1;
  return static_cast<int64_t>(low);
}

// Y / 2^e rounded to the nearest double.
double scaled_to_f64(const BigInt& y, uint64_t e) {
  Rational q;
  mpz_set(mpq_numref(q.get_mpq_t()), y.get_mpz_t());
  mpz_set_ui(mpq_denref(q.get_mpq_t()), 1);
  if (sgn(y) != 0) {
    // Cancel the common powers of two so the rational is in normal form.
    const uint64_t twos = mpz_scan1(y.get_mpz_t(), 0);
    const uint64_t cut = twos < e ? twos : e;
    mpz_tdiv_q_2exp(mpq_numref(q.get_mpq_t()), mpq_numref(q.get_mpq_t()), cut);
    mpz_mul_2exp(mpq_denref(q.get_mpq_t()), mpq_denref(q.get_mpq_t()), e - cut);
  }
  return rational_to_f64(q);
}

// x = m / 2^k. Legendre: Y_i = 2^((k+1) i) P_i(x), with
// (i+1) Y_(i+1) = 2 (2i+1) m Y_i - i 2^(2k+2) Y_(i-1).
// Chebyshev: Y_i = 2^(k i) T_i(x), with Y_(i+1) = 2 m Y_i - 2^(2k) Y_(i-1).
double dyadic_value(bool is_legendre, uint64_t n, const BigInt& m, uint64_t k) {
  const uint64_t shift = is_legendre ? k + 1 : k;
  BigInt prev = 1;                 // Y_0
  BigInt cur = m;                  // Y_1 = 2^shift x = m (Chebyshev) or 2m (Legendre)
  if (is_legendre) cur = m * 2;
  BigInt a, b;
  for (uint64_t i = 1; i < n; ++i) {
    mpz_mul_2exp(a.get_mpz_t(), m.get_mpz_t(), 1);            // 2m
    mpz_mul(a.get_mpz_t(), a.get_mpz_t(), cur.get_mpz_t());     // 2m Y_i
    mpz_mul_2exp(b.get_mpz_t(), prev.get_mpz_t(), 2 * shift);  // 2^(2 shift) Y_(i-1)
    if (is_legendre) {
      mpz_mul_ui(a.get_mpz_t(), a.get_mpz_t(), static_cast<unsigned long>(2 * i + 1));
      mpz_mul_ui(b.get_mpz_t(), b.get_mpz_t(), static_cast<unsigned long>(i));
    }
    mpz_sub(a.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (is_legendre) mpz_divexact_ui(a.get_mpz_t(), a.get_mpz_t(), static_cast<unsigned long>(i + 1));
    mpz_swap(prev.get_mpz_t(), cur.get_mpz_t());
    mpz_swap(cur.get_mpz_t(), a.get_mpz_t());
  }
  return scaled_to_f64(cur, shift * n);
}

double rational_value(bool is_legendre, uint64_t n, const Rational& x) {
  Rational prev = 1, cur = x;
  for (uint64_t i = 1; i < n; ++i) {
    Rational next;
    if (is_legendre) {
      const Rational id(static_cast<unsigned long>(i));
      next = (Rational(static_cast<unsigned long>(2 * i + 1)) * x * cur - id * prev) /
             Rational(static_cast<unsigned long>(i + 1));
    } else {
      next = Rational(2) * x * cur - prev;
    }
    prev = std::move(cur);
    cur = std::move(next);
  }
  return rational_to_f64(cur);
}

}  // namespace

double orthogonal_poly_value(bool is_legendre, uint64_t n, const Rational& x) {
  if (n == 0) return 1.0;
  const int64_t k = power_of_two_exponent(x.get_den());
  if (k < 0) return rational_value(is_legendre, n, x);
  return dyadic_value(is_legendre, n, x.get_num(), static_cast<uint64_t>(k));
}

}  // namespace qv
