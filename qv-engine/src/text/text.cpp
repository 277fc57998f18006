// Trimming, lower case, counting and joining of texts, and the character
// helpers of UTF-8 text.
#include "qv_engine/text/text.h"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "qv_engine/text/utf8.h"

namespace qv {

namespace utf8 {

// Works on UTF-8 text by characters rather than bytes: counting, locating, decoding, escaping for
// display, trimming, changing case, joining and replacing. Most walks step with next, which treats
// a byte outside any valid sequence as one character, so they always advance and finish on
// malformed input. The case functions share one routine that uses ICU for non-ASCII text and falls
// back to mapping ASCII letters alone.
size_t count(std::string_view s) {
  size_t n = 0;
  UChar32 cp;
  for (size_t i = 0; i < s.size(); ++n) i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : next(s, i, cp);
  return n;
}

// Character k spans result[k] to result[k + 1], the text's size being added as a last entry. For
// "aé" the result is 0, 1, 3.
std::vector<size_t> offsets(std::string_view s) {
  std::vector<size_t> out;
  out.reserve(s.size() + 1);
  UChar32 cp;
  for (size_t i = 0; i < s.size(); i += next(s, i, cp)) out.push_back(i);
  out.push_back(s.size());
  return out;
}

// A k beyond the last character gives the size of the text.
size_t offset_of(std::string_view s, size_t k) {
  size_t i = 0;
  UChar32 cp;
  for (size_t c = 0; c < k && i < s.size(); ++c) i += next(s, i, cp);
  return i;
}

std::u32string code_points(std::string_view s, char32_t not_utf8, size_t limit) {
  std::u32string out;
  UChar32 cp;
  // The limit counts characters, not bytes, and each bad byte uses up one of them.
  for (size_t i = 0; i < s.size() && out.size() < limit;) {
    i += next(s, i, cp);
    out.push_back(cp < 0 ? not_utf8 : static_cast<char32_t>(cp));
  }
  return out;
}

bool valid(std::string_view s) {
  UChar32 cp;
  for (size_t i = 0; i < s.size();) {
    // decode is called directly because next would hide the failure behind a length of 1.
    const size_t len = decode(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace utf8

// Returns the number of bytes consumed, so a caller can step through the text by adding it to i.
size_t append_visible_char(std::string& out, std::string_view text, size_t i) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  UChar32 cp;
  const size_t len = utf8::next(text, i, cp);
  if (utf8::is_printable(cp)) {
    out.append(text.substr(i, len));
    return len;
  }
  uint32_t code = static_cast<uint32_t>(cp);
  size_t digits = 8;
  out += '\\';
  if (cp == '\t' || cp == '\n' || cp == '\r') {
    out += cp == '\t' ? 't' : cp == '\n' ? 'n' : 'r';
    return len;
  }
  if (cp == utf8::kNotUtf8) {
    code = 0xDC00u + static_cast<unsigned char>(text[i]);
    out += 'u';
    digits = 4;
  } else if (code < 0x100) {
    out += 'x';
    digits = 2;
  } else if (code < 0x10000) {
    out += 'u';
    digits = 4;
  } else {
    out += 'U';
  }
  // Hex digits come out highest first, padded with zeros to the chosen width: code 7 with two
  // digits gives 07.
  for (size_t k = digits; k-- > 0;) out += kHexDigits[(code >> (4 * k)) & 0xF];
  return len;
}

// The result is a view into the given text and must not outlive it. A malformed byte isn't white
// space, so trimming stops there.
std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  UChar32 cp;
  while (begin < text.size()) {
    const size_t len = utf8::next(text, begin, cp);
    if (!utf8::is_white_space(cp)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t start = utf8::previous(text, end, begin);
    utf8::next(text, start, cp);
    if (!utf8::is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

namespace {

// The ASCII letters alone mapped.
std::string ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string case_map(std::string_view text, bool upper) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  // ICU takes 32-bit lengths. With the size held to a quarter of that range, the buffer of three
  // times the size plus 4 still fits.
  if (ascii || text.size() > static_cast<size_t>(INT32_MAX / 4)) return ascii_case(text, upper);
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &err), &ucasemap_close);
  if (U_FAILURE(err)) return ascii_case(text, upper);
  auto run = [&](std::string& out, UErrorCode* e) {
    const auto cap = static_cast<int32_t>(out.size());
    const auto len = static_cast<int32_t>(text.size());
    return upper ? ucasemap_utf8ToUpper(map.get(), out.data(), cap, text.data(), len, e)
                 : ucasemap_utf8ToLower(map.get(), out.data(), cap, text.data(), len, e);
  };
  std::string out(text.size() * 3 + 4, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    err = U_ZERO_ERROR;
    const int32_t n = run(out, &err);
    // On overflow ICU reports the length it needs, so the second and last attempt uses a buffer of
    // exactly that size.
    if (err == U_BUFFER_OVERFLOW_ERROR && n > 0) {
      out.assign(static_cast<size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(err) || n < 0) break;
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return ascii_case(text, upper);
}

}  // namespace

std::string lower_text(std::string_view text) { return case_map(text, false); }
std::string upper_text(std::string_view text) { return case_map(text, true); }

size_t char_count(std::string_view text) { return utf8::count(text); }

std::string join_texts(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// Runs left to right in one pass and doesn't search inserted text again: replacing "aa" by "b" in
// "aaa" gives "ba".
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;  // an empty pattern would match forever
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s, pos, std::string::npos);
  // The text is replaced only at the end, so from and to may be views into s itself during the
  // loop.
  s = std::move(out);
}

}  // namespace qv
