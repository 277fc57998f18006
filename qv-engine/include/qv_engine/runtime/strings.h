#pragma once
// The methods of Str values. Every position, index, length and width counts
// characters as qv_engine/text/utf8.h does; white space is the Unicode
// White_Space set.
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

// Longest text, in bytes, that the string operations build; a longer result
// is refused with Value "result text too long" instead of exhausting memory.
inline constexpr size_t kMaxTextBytes = size_t{1} << 28;

}  // namespace qv
