#pragma once
// The methods of Str values, and the code-point helpers of UTF-8 text that
// the container operations share. Every position, index, length and width
// counts code points; white space is the Unicode White_Space set.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/runtime/value.h"

namespace qv {

// One of the 26 string methods on the receiver's text; any other name gives
// Unsupported "str.{}". The receiver is never changed.
PyResult<PyValue> py_str_method(std::string_view text, std::string_view name,
                                std::span<const PyValue> args);

// Byte offset of every code point of a text, then the text's length in bytes
// (so the result has one entry more than the text has code points).
std::vector<size_t> utf8_offsets(std::string_view text);
// Number of code points.
size_t utf8_count(std::string_view text);

// Longest text, in bytes, that the string operations build; a longer result
// is refused with Value "result text too long" instead of exhausting memory.
inline constexpr size_t kMaxTextBytes = size_t{1} << 28;

}  // namespace qv
