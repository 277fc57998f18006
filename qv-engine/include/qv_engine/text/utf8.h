#pragma once
// UTF-8 text character by character, with one rule for bytes that are not
// UTF-8: a byte that does not start a valid sequence (a stray continuation
// byte, a lead byte without all its continuation bytes, an overlong form, a
// surrogate, a code point past U+10FFFF) is one character of its own, with
// the code point kNotUtf8. Every character property is false for it.
#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::utf8 {

inline constexpr UChar32 kNotUtf8 = -1;
inline constexpr char32_t kReplacement = 0xFFFD;

// The character at s[i] (i < s.size()) into cp and its length in bytes, or
// 0, with cp left as it was, when the bytes there are not a valid sequence.
inline size_t decode(std::string_view s, size_t i, UChar32& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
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
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  cp = c;
  return len;
}

// The character at s[i] and its length in bytes (at least 1); cp is
// kNotUtf8 for a byte that does not start a valid sequence.
inline size_t next(std::string_view s, size_t i, UChar32& cp) {
  const size_t len = decode(s, i, cp);
  if (len != 0) return len;
  cp = kNotUtf8;
  return 1;
}

// The same, except that a byte that does not start a valid sequence takes
// with it the continuation bytes that could still have completed it (the
// maximal ill-formed subpart, as lossy conversions to U+FFFD count them):
// "\xE2\x82" is one character, not two. For texts that are shown.
inline size_t next_subpart(std::string_view s, size_t i, UChar32& cp) {
  const size_t len = decode(s, i, cp);
  if (len != 0) return len;
  cp = kNotUtf8;
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t k = 1;
  while (k < need && i + k < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
    ++k;
  }
  return k;
}

// The length of the character at s[i] (i < s.size()) as its first byte
// announces it, the bytes after it unread, cut short at the end of s: 1 for
// ASCII and for a continuation byte, 2 for 0xC0..0xDF, 3 for 0xE0..0xEF and
// 4 from 0xF0 on. The same as next() on valid UTF-8; a bad sequence stays in
// one piece of its lead's length. The re module's rule for the code points of
// patterns and templates and for the step past an empty match: PCRE2 checks
// the UTF-8 of patterns and subjects itself and reports a bad sequence whole.
inline size_t lead_length(std::string_view s, size_t i) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  const size_t len = b0 < 0xC0 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  return len <= s.size() - i ? len : s.size() - i;
}

// The start of the character that ends at `end` (floor < end <= s.size()),
// never before floor: the lead byte of a valid sequence ending exactly
// there, else end - 1. Stepping back this way meets the same characters as
// stepping forward with next().
inline size_t previous(std::string_view s, size_t end, size_t floor = 0) {
  size_t start = end - 1;
  while (start > floor && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  UChar32 cp;
  if (start != end - 1 && decode(s, start, cp) == end - start) return start;
  return end - 1;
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

// The number of characters.
size_t count(std::string_view s);
// The byte offset of every character, then s.size().
std::vector<size_t> offsets(std::string_view s);
// The byte offset of character k, s.size() when k is at or past the end.
size_t offset_of(std::string_view s, size_t k);
// The code points of at most `limit` characters; a byte that is not UTF-8
// becomes `not_utf8`.
std::u32string code_points(std::string_view s, char32_t not_utf8 = kReplacement, size_t limit = SIZE_MAX);
// Is every byte part of a valid sequence?
bool valid(std::string_view s);

inline bool is_white_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c) != 0; }
inline bool is_white_space(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }
inline bool is_alphabetic(UChar32 c) { return c >= 0 && u_isUAlphabetic(c) != 0; }
// Python's str.isprintable for one character: false for the general
// categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs (the ASCII space aside), and
// for a byte that is not UTF-8.
inline bool is_printable(UChar32 c) {
  if (c >= 0x20 && c < 0x7F) return true;
  if (c < 0) return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
