// Tokenizer of formula text after Python's lexical rules.
#include <unicode/uchar.h>

#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/symbolic/parse/reader.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Turns formula text into a flat list of tokens closed by an End token, or into nothing at the
// first thing it can't read. The bytes are first decoded to code points, and a single index then
// walks them, with each branch consuming a whole token or a stretch of blanks. A count of open
// brackets, shared by the whole walk, decides whether a line break is skipped or ends the
// expression. Numbers and names are only cut out here; their meaning is left to the caller.
bool is_source_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_source_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }
bool is_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool is_white(char32_t c) { return utf8::is_white_space(c); }

// Code points of the text; nothing when the bytes are not UTF-8.
std::optional<std::u32string> decode_source(std::string_view text) {
  // The check must come first, because code_points puts a substitute in place of a bad byte
  // instead of failing.
  if (!utf8::valid(text)) return std::nullopt;
  return utf8::code_points(text);
}

std::string encode_span(const std::u32string& cps, size_t a, size_t b) {
  std::string out;
  for (size_t i = a; i < b; ++i) utf8::append(out, cps[i]);
  return out;
}

// Is every line from `from` on blank or a comment?
bool only_comment_lines(const std::u32string& t, size_t from) {
  // The bound is inclusive so that the empty line after a final line break is also visited; end +
  // 1 then passes the size and stops the loop.
  size_t i = from;
  while (i <= t.size()) {
    size_t end = i;
    while (end < t.size() && t[end] != '\n') ++end;
    size_t a = i;
    while (a < end && is_white(t[a])) ++a;
    if (a < end && t[a] != '#') return false;
    i = end + 1;
  }
  return true;
}

bool is_string_prefix(const std::u32string& name) {
  if (name.size() > 2) return false;
  for (char32_t c : name) {
    if (std::u32string_view(U"rRbBuUfF").find(c) == std::u32string_view::npos) return false;
  }
  return true;
}

// The index after a string literal opening at `q`, or nothing.
std::optional<size_t> scan_string(const std::u32string& t, size_t q) {
  const char32_t quote = t[q];
  if (q + 2 < t.size() && t[q + 1] == quote && t[q + 2] == quote) {
    // Two triple quotes need six characters, so anything shorter cannot be closed.
    if (t.size() - q < 6) return std::nullopt;
    size_t i = q + 3;
    while (i < t.size()) {
      if (t[i] == '\\') {
        i += 2;
        continue;
      }
      if (i + 2 < t.size() && t[i] == quote && t[i + 1] == quote && t[i + 2] == quote) return i + 3;
      ++i;
    }
    return std::nullopt;
  }
  size_t i = q + 1;
  while (i < t.size()) {
    const char32_t c = t[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '\n') return std::nullopt;
    if (c == quote) return i + 1;
    ++i;
  }
  return std::nullopt;
}

// Longer operators are tried before shorter ones; otherwise "**=" would be split into "**" and
// "=".
constexpr std::string_view kOps3[] = {"**=", "//=", ">>=", "<<=", "..."};
constexpr std::string_view kOps2[] = {"**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", ":=",
                                      "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "@="};
constexpr std::string_view kOps1 = "+-*/%@&|^~<>()[]{},:.;=";

bool matches_at(const std::u32string& t, size_t i, std::string_view op) {
  if (t.size() - i < op.size()) return false;
  for (size_t k = 0; k < op.size(); ++k) {
    if (t[i + k] != static_cast<char32_t>(static_cast<unsigned char>(op[k]))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text) {
  std::optional<std::u32string> decoded = decode_source(text);
  if (!decoded) return std::nullopt;
  const std::u32string& t = *decoded;
  std::vector<ExprToken> tokens;
  int64_t depth = 0;
  size_t i = 0;
  while (i < t.size()) {
    const char32_t c = t[i];
    if (c == ' ' || c == '\t' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r') {
      // Inside brackets a line break is plain spacing. Outside them it ends the expression, and
      // only blank or comment lines may follow.
      if (depth > 0) {
        ++i;
        continue;
      }
      if (!only_comment_lines(t, i)) return std::nullopt;
      break;
    }
    if (c == '#') {
      while (i < t.size() && t[i] != '\n') ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < t.size() && (t[i + 1] == '\r' || t[i + 1] == '\n')) {
        i += 2;
        continue;
      }
      return std::nullopt;
    }
    if (is_source_digit(c) || (c == '.' && i + 1 < t.size() && is_source_digit(t[i + 1]))) {
      std::string num;
      while (i < t.size()) {
        const char32_t d = t[i];
        // Letters, digits, dots and underscores are taken greedily without checking the number, so
        // "2x" becomes one Number token.
        if (is_source_letter(d) || is_source_digit(d) || d == '.' || d == '_') {
          num.push_back(static_cast<char>(d));
          ++i;
          continue;
        }
        if ((d == '+' || d == '-') && !num.empty() && (num.back() == 'e' || num.back() == 'E')) {
          // A sign after e belongs to the number only in decimal: "1e+5" is one token, while
          // "0x1e+5" gives "0x1e", "+" and "5", since that e is a hex digit.
          const bool hex = num.size() >= 2 && num[0] == '0' && (num[1] == 'x' || num[1] == 'X');
          if (!hex) {
            num.push_back(static_cast<char>(d));
            ++i;
            continue;
          }
        }
        break;
      }
      tokens.push_back({ExprTokenKind::Number, std::move(num)});
      continue;
    }
    if (is_source_letter(c) || c == '_' || (c >= 0x80 && is_alphabetic(c))) {
      size_t j = i + 1;
      while (j < t.size()) {
        const char32_t d = t[j];
        if (is_source_letter(d) || is_source_digit(d) || d == '_' || (d >= 0x80 && (is_alphabetic(d) || is_numeric(d)))) {
          ++j;
        } else {
          break;
        }
      }
      std::u32string name = t.substr(i, j - i);
      // A short name directly before a quote is a literal's prefix. Any other name, as in abc'x',
      // stays a Name and the quote starts its own token.
      if (j < t.size() && (t[j] == '\'' || t[j] == '"') && is_string_prefix(name)) {
        std::optional<size_t> end = scan_string(t, j);
        if (!end) return std::nullopt;
        // The token carries no text: the reader learns that a string stood here, not what it held.
        tokens.push_back({ExprTokenKind::String, {}});
        i = *end;
        continue;
      }
      tokens.push_back({ExprTokenKind::Name, encode_span(t, i, j)});
      i = j;
      continue;
    }
    if (c == '\'' || c == '"') {
      std::optional<size_t> end = scan_string(t, i);
      if (!end) return std::nullopt;
      tokens.push_back({ExprTokenKind::String, {}});
      i = *end;
      continue;
    }
    std::string_view op;
    for (std::string_view o : kOps3) {
      if (matches_at(t, i, o)) {
        op = o;
        break;
      }
    }
    if (op.empty()) {
      for (std::string_view o : kOps2) {
        if (matches_at(t, i, o)) {
          op = o;
          break;
        }
      }
    }
    if (op.empty()) {
      // The range test must precede the narrowing cast, or U+012B would be cut down to 0x2B and
      // pass for a plus sign.
      const size_t at = c < 0x80 ? kOps1.find(static_cast<char>(c)) : std::string_view::npos;
      if (at == std::string_view::npos) return std::nullopt;
      op = kOps1.substr(at, 1);
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        // A closing bracket with none open is refused at once; brackets still open at the end are
        // caught after the loop.
        if (--depth < 0) return std::nullopt;
      }
    }
    tokens.push_back({ExprTokenKind::Op, std::string(op)});
    i += op.size();
  }
  if (depth != 0) return std::nullopt;
  tokens.push_back({ExprTokenKind::End, {}});
  return tokens;
}

}  // namespace qv
