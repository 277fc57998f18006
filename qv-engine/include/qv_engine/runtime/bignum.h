#pragma once
// Big integers and exact rationals (GMP) and big binary floats (MPFR).
// Python's floor division on big integers is mpz_fdiv_qr, never gmpxx's '/'.
#include <gmpxx.h>
#include <mpfr.h>

#include <cstdint>
#include <utility>

namespace qv {

using BigInt = mpz_class;
using Rational = mpq_class;  // always canonical: reduced, denominator > 0

BigInt bigint_from_i64(int64_t v);
// Fits the signed 64-bit range (both ends included)?
bool bigint_fits_i64(const BigInt& v);
int64_t bigint_to_i64(const BigInt& v);  // caller checked bigint_fits_i64
uint64_t bigint_bit_length(const BigInt& v);  // of the magnitude; 0 for zero

// A big binary float with its own precision in bits (round to nearest even).
class BigFloat {
 public:
  explicit BigFloat(mpfr_prec_t prec = 53) { mpfr_init2(v_, prec); mpfr_set_nan(v_); }
  BigFloat(const BigFloat& o) {
    mpfr_init2(v_, mpfr_get_prec(o.v_));
    mpfr_set(v_, o.v_, MPFR_RNDN);
  }
  BigFloat(BigFloat&& o) noexcept {
    mpfr_init2(v_, MPFR_PREC_MIN);
    mpfr_swap(v_, o.v_);
  }
  BigFloat& operator=(const BigFloat& o) {
    if (this != &o) {
      mpfr_set_prec(v_, mpfr_get_prec(o.v_));
      mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    return *this;
  }
  BigFloat& operator=(BigFloat&& o) noexcept {
    mpfr_swap(v_, o.v_);
    return *this;
  }
  ~BigFloat() { mpfr_clear(v_); }

  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }
  mpfr_prec_t precision() const { return mpfr_get_prec(v_); }

 private:
  mpfr_t v_;
};

}  // namespace qv
