// The per-thread working precision of the big-float module.
#include <cmath>
#include <limits>

#include <mpfr.h>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// Created with 53 bits on the thread's first use; never 0. Its end also
// frees the big-float package's per-thread caches (constants such as pi and
// log 2, and its memory pool), which would otherwise be lost with every
// worker thread that computed at a high precision.
struct PrecisionSlot {
  uint64_t bits = 53;
  PrecisionSlot() = default;
  PrecisionSlot(const PrecisionSlot&) = delete;
  PrecisionSlot& operator=(const PrecisionSlot&) = delete;
  ~PrecisionSlot() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};
thread_local PrecisionSlot t_slot;

constexpr uint64_t kMaxCount = std::numeric_limits<uint64_t>::max();

// A double to a count of bits with saturation: NaN and negative values give
// 0, values at or above 2^64 the largest count, others are truncated.
uint64_t to_bits(double v) {
  if (std::isnan(v) || v < 0.0) return 0;
  if (v >= 18446744073709551616.0) return kMaxCount;
  return static_cast<uint64_t>(v);
}

uint64_t add_saturating(uint64_t a, uint64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

}  // namespace

uint64_t mp_precision() { return t_slot.bits; }

void mp_restore_precision(uint64_t bits) {
  if (bits < 1) bits = 1;
  if (bits > kMaxPrecisionBits) bits = kMaxPrecisionBits;
  t_slot.bits = bits;
}

bool mp_high_precision() { return t_slot.bits > 53; }

uint64_t mp_dps_bits(double d) {
  const double log2_10 = 3.3219280948873626;
  double scaled = (std::trunc(d) + 1.0) * log2_10;
  uint64_t bits = to_bits(std::round(scaled));  // halves away from zero
  return bits < 1 ? 1 : bits;
}

PyResult<uint64_t> mp_set_precision(std::string_view keyword, const PyValue& value) {
  QV_TRY(double d, value_to_f64(value));
  const uint64_t current = t_slot.bits;
  uint64_t next;
  if (keyword == "workdps") {
    next = mp_dps_bits(d);
  } else if (keyword == "workprec") {
    next = to_bits(d);
  } else if (keyword == "extradps") {
    uint64_t sum = add_saturating(current, mp_dps_bits(d));
    next = sum > 3 ? sum - 3 : 1;
  } else {
    next = add_saturating(current, to_bits(d));
  }
  if (next < 1) next = 1;
  // Beyond this the big-float arithmetic would only exhaust memory and time.
  if (next > kMaxPrecisionBits)
    return PyError::value("working precision too high (at most 100000 bits)");
  t_slot.bits = next;
  return current;
}

}  // namespace qv
