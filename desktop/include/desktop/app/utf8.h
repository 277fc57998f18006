#pragma once
// Reading UTF-8 one character at a time, by the engine's one rule for bytes
// that are not UTF-8.
#include <cstddef>
#include <string_view>

#include "qv_engine/text/utf8.h"

namespace desktop {

// The character at s[i], advancing i past it. A byte that does not start a
// well-formed sequence (overlong forms, surrogates and code points past
// U+10FFFF included) gives U+FFFD and advances by one.
inline char32_t utf8_next(std::string_view s, size_t& i) {
  UChar32 cp;
  i += qv::utf8::next(s, i, cp);
  return cp == qv::utf8::kNotUtf8 ? char32_t{0xFFFD} : static_cast<char32_t>(cp);
}

// The number of characters, each malformed byte counting as one.
inline size_t utf8_length(std::string_view s) { return qv::utf8::count(s); }

}  // namespace desktop
