#pragma once
// Reading a number from text by the rules of Python's float() for ASCII
// numerals. The white space around it is trim_white_space's.
#include <optional>
#include <string_view>

#include "qv_engine/text/text.h"

namespace qv {

// A double, or nullopt when the text is not a float literal: surrounding
// white space, one optional sign, then "inf", "infinity" or "nan" in any
// ASCII letter case, or a decimal numeral with "_" only between two digits,
// correctly rounded (overflow gives an infinity, underflow a zero).
std::optional<double> parse_float_text(std::string_view text);

}  // namespace qv
