// Small helpers over GMP integers.
#include "qv_engine/runtime/bignum.h"

#include <limits>

namespace qv {

// Moves values between int64_t and GMP integers as one unsigned 64-bit magnitude, with the sign
// applied separately. A value must pass bigint_fits_i64 before bigint_to_i64, because a wider one
// would export more than the single word provided there.
BigInt bigint_from_i64(int64_t v) {
  BigInt r;
  if (v >= 0) {
    mpz_import(r.get_mpz_t(), 1, 1, sizeof(uint64_t), 0, 0, &v);
  } else {
    // Magnitude computed in unsigned arithmetic: no overflow at INT64_MIN.
    uint64_t mag = uint64_t(0) - static_cast<uint64_t>(v);
    mpz_import(r.get_mpz_t(), 1, 1, sizeof(uint64_t), 0, 0, &mag);
    mpz_neg(r.get_mpz_t(), r.get_mpz_t());
  }
  return r;
}

uint64_t bigint_bit_length(const BigInt& v) {
  if (sgn(v) == 0) return 0;
  return mpz_sizeinbase(v.get_mpz_t(), 2);
}

bool bigint_fits_i64(const BigInt& v) {
  uint64_t bits = bigint_bit_length(v);
  if (bits <= 63) return true;
  if (bits > 64) return false;
  // 64 bits: only -2^63 fits.
  return sgn(v) < 0 && mpz_scan1(v.get_mpz_t(), 0) == 63;
}

int64_t bigint_to_i64(const BigInt& v) {
  uint64_t mag = 0;
  size_t count = 0;
  // Zero exports no words at all, so mag keeps its initial 0.
  mpz_export(&mag, &count, 1, sizeof(uint64_t), 0, 0, v.get_mpz_t());
  // For -2^63, mag is 2^63 and negates to itself.
  if (sgn(v) < 0) return static_cast<int64_t>(uint64_t(0) - mag);
  return static_cast<int64_t>(mag);
}

}  // namespace qv
