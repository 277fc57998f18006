// Texts of the diagnostic lines written under QV_DEBUG.
#include "registration/debug_text.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "qv_engine/text/utf8.h"

namespace sp {

namespace {

void append_code_escape(std::string& out, uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  out += "\\u{";
  while (n > 0) out += digits[--n];
  out += '}';
}

// Printable: a letter, mark, number, punctuation or symbol, or the plain
// space; controls, format characters, separators other than the space,
// surrogates, private use and unassigned code points are not.
bool printable(UChar32 cp) {
  if (cp == ' ') return true;
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    UChar32 cp;
    i += qv::utf8::next_subpart(text, i, cp);
    if (cp < 0) {  // not valid UTF-8
      append_code_escape(out, 0xFFFD);
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (!printable(cp) || u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND)) {
      append_code_escape(out, static_cast<uint32_t>(cp));
    } else {
      out.append(text.data() + start, static_cast<size_t>(i - start));
    }
  }
  out += '"';
  return out;
}

std::string py_error_debug(const qv::PyError& error) {
  std::string out = qv::error_kind_name(error.kind);
  switch (error.kind) {
    case qv::PyErrorKind::ZeroDivision:
    case qv::PyErrorKind::Overflow:
    case qv::PyErrorKind::Index:
      return out;
    default:
      break;
  }
  out += '(';
  out += debug_quoted(error.message);
  out += ')';
  return out;
}

std::string residual_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The largest double in positional notation has 309 digits.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (r.ec != std::errc()) return "NaN";
  return std::string(buf, r.ptr);
}

}  // namespace sp
