#pragma once
// The runtime's side of the arbitrary-precision module: the per-thread
// working precision, big floats into and out of values, and the operator
// service for Mpf operands.
#include <cstdint>
#include <optional>
#include <string_view>

#include "qv_engine/runtime/value.h"

namespace qv {

// Working precision in bits, per thread, 53 when the thread starts.
uint64_t mp_precision();
// Stores bits earlier returned by mp_set_precision (kept within 1 and
// kMaxPrecisionBits, which such bits always are).
void mp_restore_precision(uint64_t bits);
bool mp_high_precision();
// Largest working precision; asking for more is the Value error
// "working precision too high (at most 100000 bits)" and changes nothing.
inline constexpr uint64_t kMaxPrecisionBits = 100000;
// "workdps", "extradps", "workprec" (others add bits); returns the previous
// bits. A value that does not convert leaves the precision unchanged.
PyResult<uint64_t> mp_set_precision(std::string_view keyword, const PyValue& value);
// Bits for d decimal digits: max(1, round((trunc(d) + 1) * log2(10))).
uint64_t mp_dps_bits(double d);

// Restores the working precision on every path out of a scope.
class PrecisionGuard {
 public:
  PrecisionGuard() : saved_(mp_precision()) {}
  explicit PrecisionGuard(uint64_t saved) : saved_(saved) {}
  ~PrecisionGuard() { mp_restore_precision(saved_); }
  PrecisionGuard(const PrecisionGuard&) = delete;
  PrecisionGuard& operator=(const PrecisionGuard&) = delete;

 private:
  uint64_t saved_;
};

// Nearest big float of a decimal text at prec bits; NaN when the text is not
// a decimal number.
BigFloat bigfloat_from_decimal(std::string_view text, uint64_t prec);
// x rounded to p significant bits (half to even; carry out of the top word
// past the largest exponent gives an infinity).
BigFloat bigfloat_round(const BigFloat& x, uint64_t p);
// A Float at 53 bits or less, else an Mpf rounded to the working precision.
PyValue bigfloat_to_value(BigFloat f);
// Binary operator with an Mpf operand; nullopt when not applicable.
std::optional<PyResult<PyValue>> mpf_binary_op(const PyValue& a, const PyValue& b, std::string_view op);

}  // namespace qv
