#pragma once
// Exact fractions of the decimal text of floats: 0.1 gives 1/10, not the
// binary value of the double.
#include <optional>
#include <string_view>

#include "qv_engine/runtime/bignum.h"

namespace qv {

// The rational that the shortest decimal text (repr) of x means, reduced
// with a positive denominator; -0.0 gives 0. Nothing for an infinity or NaN.
std::optional<Rational> fraction_from_text(double x);

// Reads a decimal text the way Fraction(text) does for a plain decimal:
// sign, digits with an optional point, an optional exponent. Nothing when
// the text does not read, or when its decimal scale is beyond 100000 (no
// float text comes near; it keeps powers of ten bounded).
std::optional<Rational> fraction_from_decimal_text(std::string_view text);

}  // namespace qv
