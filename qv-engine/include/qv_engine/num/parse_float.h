#pragma once
// Reading a number from text by the rules of Python's float() for ASCII
// numerals, and the Unicode white-space trimming that the readers share.
#include <optional>
#include <string_view>

namespace qv {

// The text without leading and trailing characters of the Unicode
// White_Space property. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

// A double, or nullopt when the text is not a float literal: surrounding
// white space, one optional sign, then "inf", "infinity" or "nan" in any
// ASCII letter case, or a decimal numeral with "_" only between two digits,
// correctly rounded (overflow gives an infinity, underflow a zero).
std::optional<double> parse_float_text(std::string_view text);

}  // namespace qv
