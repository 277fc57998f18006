#pragma once
// Walking UTF-8 text character by character, with the Unicode properties the
// engine's input readers test.
#include <unicode/uchar.h>

#include <cstddef>
#include <string_view>

namespace qv::utf8 {

// The character at s[i] and its length in bytes (at least 1). A byte that
// does not start a valid sequence is one character of its own, with the
// code point -1.
inline size_t next(std::string_view s, size_t i, UChar32& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size_t len;
  UChar32 c;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    cp = -1;
    return 1;
  }
  if (s.size() - i < len) {
    cp = -1;
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      cp = -1;
      return 1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
    cp = -1;
    return 1;
  }
  cp = c;
  return len;
}

inline bool is_white_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c) != 0; }
inline bool is_alphabetic(UChar32 c) { return c >= 0 && u_isUAlphabetic(c) != 0; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace qv::utf8
