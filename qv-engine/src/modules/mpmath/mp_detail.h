#pragma once
// Internal helpers shared by the mpmath module's sources (and its tests).
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "qv_engine/modules/mpmath/mpmath.h"

namespace qv::mp_detail {

// A result precision for the big-float package (program fault far beyond
// any working precision plus guard bits).
mpfr_prec_t prec_bits(uint64_t p);

// round(v) with halves away from zero, saturating to the signed 64-bit
// range; NaN gives 0.
int64_t round_away_saturating(double v);

// IEEE total order key: a positive NaN is above +infinity.
inline int64_t total_order_key(double x) {
  const int64_t bits = std::bit_cast<int64_t>(x);
  return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

// The cached fixed-point constant itself (valid until the next insertion).
const BigInt* fixed_constant_ref(FixedKind kind, uint64_t bits);

// The series with the 256-bit form switched off (tests compare both forms).
BigFloat mp_exp_with(const BigFloat& x, uint64_t p, bool allow_fast);
std::optional<BigFloat> mp_sincos_series_with(const BigFloat& x, uint64_t p, int mode,
                                              bool allow_fast);

// The big-float path of the dispatcher: nullopt when the call does not take
// it (the general path serves it then).
std::optional<PyResult<PyValue>> bigfloat_path(std::string_view name, const PyValue& arg);

}  // namespace qv::mp_detail
