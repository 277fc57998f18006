#pragma once
// Decoding and encoding UTF-8 text character by character, with the Unicode
// properties the engine's input readers test.
#include <unicode/uchar.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::utf8 {

// The character at s[i] (i < s.size()) into cp and its length in bytes, or
// 0, with cp left as it was, when the bytes there are not a valid sequence:
// a bad lead or continuation byte, a cut-short sequence, an overlong form, a
// surrogate or a code point past U+10FFFF.
inline size_t decode(std::string_view s, size_t i, UChar32& cp) {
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
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  cp = c;
  return len;
}

// The character at s[i] and its length in bytes (at least 1). A byte that
// does not start a valid sequence is one character of its own, with the
// code point -1.
inline size_t next(std::string_view s, size_t i, UChar32& cp) {
  size_t len = decode(s, i, cp);
  if (len != 0) return len;
  cp = -1;
  return 1;
}

// Appends the code point (at most U+10FFFF) as UTF-8.
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

inline bool is_white_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c) != 0; }
inline bool is_alphabetic(UChar32 c) { return c >= 0 && u_isUAlphabetic(c) != 0; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// a equal to b once the ASCII capitals of a are lowered (b written in lower
// case).
inline bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace qv::utf8
