// The 26 methods of Str values. Positions count code points; character
// properties and case mappings come from ICU.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "num/saturating.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/strings.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Length in bytes of the character at byte i.
size_t seq_len(std::string_view s, size_t i) {
  UChar32 cp;
  return utf8::next(s, i, cp);
}

// The code point at byte i (U+FFFD for a byte that is not UTF-8) and its
// length.
char32_t decode_at(std::string_view s, size_t i, size_t* len) {
  UChar32 cp;
  *len = utf8::next(s, i, cp);
  return cp < 0 ? utf8::kReplacement : static_cast<char32_t>(cp);
}

// Character position of byte offset b (the characters that start before it).
int64_t cp_index(std::string_view s, size_t b) {
  // Capping b lets an offset past the end count the whole text. In "éa", where é takes two bytes,
  // byte 2 is position 1.
  return static_cast<int64_t>(utf8::count(s.substr(0, std::min(b, s.size()))));
}

// Byte offset of character k, or s.size() when k is at or past the end.
size_t byte_offset(std::string_view s, int64_t k) { return utf8::offset_of(s, k < 0 ? 0 : static_cast<size_t>(k)); }

PyError too_long() { return PyError::value("result text too long"); }

// Argument number i as a Str's text.
PyResult<std::string_view> text_arg(std::span<const PyValue> args, size_t i) {
  // The returned view does not own its text, so the arguments must outlive each use of it.
  if (i >= args.size()) return PyError::type("missing argument");
  if (!args[i].is(PyKind::Str)) return PyError::type("a str is required");
  return args[i].str();
}

// The start argument (the second argument when present and not None) as the
// code-point position where the searched part begins; n + 1 means the part is
// empty and out of range.
PyResult<int64_t> start_position(std::span<const PyValue> args, int64_t n) {
  if (args.size() < 2 || args[1].is(PyKind::None)) return int64_t{0};
  int64_t s;
  switch (args[1].kind()) {
    case PyKind::Bool:
      s = args[1].as_bool() ? 1 : 0;
      break;
    case PyKind::Int:
      s = args[1].as_int();
      break;
    case PyKind::BigInt:
      return PyError::unsupported("an integer beyond 64 bits");
    default:
      return PyError::type("an integer is required");
  }
  // The cap is n + 1, not n, because n itself is a valid start where an empty string still
  // matches. With n = 3, a start of 3 stays 3 and 10 becomes 4.
  if (s >= 0) return std::min(s, n + 1);
  // A negative start counts from the end and stops at 0: with n = 3, -1 gives 2 and -9 gives 0.
  // The sum cannot overflow, as n is not negative and s is.
  return std::max(n + s, int64_t{0});
}

// The searched part as (byte offset where it begins, code-point position),
// or nullopt when it is out of range.
struct Part {
  size_t byte = 0;
  int64_t pos = 0;
};
// Two outcomes are kept apart: a start of the wrong type is an error, while a start past the end
// is an empty optional that callers turn into their own "not found" answer. Without a start
// argument the text is not counted at all.
PyResult<std::optional<Part>> search_part(std::string_view s, std::span<const PyValue> args) {
  if (args.size() < 2) return std::optional<Part>(Part{});
  int64_t n = static_cast<int64_t>(utf8::count(s));
  QV_TRY(int64_t p, start_position(args, n));
  if (p > n) return std::optional<Part>();
  return std::optional<Part>(Part{byte_offset(s, p), p});
}

// The search runs on bytes and the hit is converted back to characters. Finding "b" in "aéb" from
// position 1 starts at byte 1 and hits byte 3; the two bytes between hold one character, so the
// result is 1 + 1 = 2.
PyResult<int64_t> find_impl(std::string_view s, std::span<const PyValue> args) {
  QV_TRY(std::string_view sub, text_arg(args, 0));
  QV_TRY(std::optional<Part> part, search_part(s, args));
  if (!part) return int64_t{-1};
  // An empty sub matches at once, so the result is then the start position itself.
  size_t at = s.find(sub, part->byte);
  if (at == std::string_view::npos) return int64_t{-1};
  return part->pos + cp_index(s.substr(part->byte), at - part->byte);
}

PyResult<PyValue> count_impl(std::string_view s, std::span<const PyValue> args) {
  QV_TRY(std::string_view sub, text_arg(args, 0));
  QV_TRY(std::optional<Part> part, search_part(s, args));
  if (!part) return PyValue::from_int(0);
  std::string_view rest = s.substr(part->byte);
  // An empty string matches before each character and at the end, so "abc" gives 4. It needs its
  // own case because the loop below advances by sub.size() and would never move.
  if (sub.empty()) return PyValue::from_int(static_cast<int64_t>(utf8::count(rest)) + 1);
  int64_t count = 0;
  // Stepping over the whole match counts occurrences that do not overlap: "aa" in "aaaa" gives 2.
  for (size_t at = rest.find(sub); at != std::string_view::npos; at = rest.find(sub, at + sub.size())) ++count;
  return PyValue::from_int(count);
}

PyResult<PyValue> affix_impl(std::string_view s, std::span<const PyValue> args, bool starts) {
  if (args.empty()) return PyError::type("missing argument");
  auto test = [&](std::string_view part, std::string_view a) {
    // Without this test the subtraction for the suffix case would wrap when the affix is longer
    // than the text.
    if (a.size() > part.size()) return false;
    return starts ? part.substr(0, a.size()) == a : part.substr(part.size() - a.size()) == a;
  };
  // A lone argument that is not a Tuple needs no start position, so the whole text is tested
  // directly.
  if (args.size() == 1 && !args[0].is(PyKind::Tuple)) {
    QV_TRY(std::string_view a, text_arg(args, 0));
    return PyValue::from_bool(test(s, a));
  }
  QV_TRY(std::optional<Part> part, search_part(s, args));
  // A start past the end fails even for an empty affix: on "abc" a start of 4 gives false, while 3
  // gives true.
  if (!part) return PyValue::from_bool(false);
  std::string_view rest = s.substr(part->byte);
  std::span<const PyValue> candidates = args.first(1);
  // A single Str is treated as a list of one candidate, so both forms share the loop.
  if (args[0].is(PyKind::Tuple)) candidates = args[0].tuple().items;
  for (const PyValue& c : candidates) {
    // Types are checked as candidates are reached, so an item of another kind after a matching one
    // raises no error.
    if (!c.is(PyKind::Str)) return PyError::type("a str is required");
    if (test(rest, c.str())) return PyValue::from_bool(true);
  }
  return PyValue::from_bool(false);
}

PyResult<PyValue> join_impl(std::string_view sep, std::span<const PyValue> args) {
  if (args.empty()) return PyError::type("join");
  QV_TRY(std::vector<PyValue> items, value_iter(args[0]));
  size_t total = 0;
  for (const PyValue& it : items) {
    if (!it.is(PyKind::Str)) return PyError::type("a str is required");
    // The sum saturates, so an enormous total cannot wrap round to a small number and slip under
    // the limit.
    total = sat_add(total, it.str().size());
  }
  // The emptiness test protects size() - 1 from wrapping at zero. Three items need two separators.
  if (!items.empty()) total = sat_add(total, sat_mul(sep.size(), items.size() - 1));
  // The limit is applied before reserve, so an oversized result is refused without being
  // allocated.
  if (total > kMaxTextBytes) return too_long();
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(sep);
    out.append(items[i].str());
  }
  return value_from_string(std::move(out));
}

PyResult<PyValue> replace_impl(std::string_view s, std::span<const PyValue> args) {
  QV_TRY(std::string_view old, text_arg(args, 0));
  QV_TRY(std::string_view repl, text_arg(args, 1));
  std::string out;
  // An empty old string puts repl before each character and at the end: "ab" with "-" becomes
  // "-a-b-", which is n + 1 = 3 copies. The general loops below could not advance past an empty
  // match.
  if (old.empty()) {
    size_t n = utf8::count(s);
    if (sat_add(s.size(), sat_mul(repl.size(), n + 1)) > kMaxTextBytes) return too_long();
    for (size_t i = 0; i < s.size();) {
      out.append(repl);
      // Copying a whole character at a time keeps repl from landing inside a multi-byte sequence.
      size_t k = seq_len(s, i);
      out.append(s.substr(i, k));
      i += k;
    }
    out.append(repl);
    return value_from_string(std::move(out));
  }
  size_t count = 0;
  // This pass must step exactly as the replacing loop does, or the size computed from count would
  // not match the output.
  for (size_t at = s.find(old); at != std::string_view::npos; at = s.find(old, at + old.size())) ++count;
  // Only a longer repl can grow the text, and testing that first keeps the subtraction from
  // wrapping. Two matches of "a" replaced by "xyz" in a 5-byte text give 5 + 2 * 2 = 9.
  if (repl.size() > old.size() && sat_add(s.size(), sat_mul(repl.size() - old.size(), count)) > kMaxTextBytes)
    return too_long();
  size_t from = 0;
  for (size_t at = s.find(old); at != std::string_view::npos; at = s.find(old, from)) {
    out.append(s.substr(from, at - from));
    out.append(repl);
    // from moves through s, never through out, so inserted text is not searched again: replacing
    // "aa" by "b" in "aaa" gives "ba".
    from = at + old.size();
  }
  out.append(s.substr(from));
  return value_from_string(std::move(out));
}

// The pieces of a split as (byte offset, byte length), gathered before any
// value is made so that the result vector is allocated once.
using Spans = std::vector<std::pair<size_t, size_t>>;

PyValue values_of_spans(std::string_view s, const Spans& spans) {
  std::vector<PyValue> pieces;
  pieces.reserve(spans.size());
  for (const auto& [at, len] : spans) pieces.push_back(value_from_str(s.substr(at, len)));
  return list_from_vec(std::move(pieces));
}

// ASCII white space: U+0009..U+000D and U+0020.
constexpr uint64_t kAsciiSpaceBits = (uint64_t{1} << ' ') | (uint64_t{0x1F} << 9);

// Is the code point starting at byte i white space? Sets *len to its length.
inline bool space_at(std::string_view s, size_t i, size_t* len) {
  // The unsigned cast matters: as a signed char, a byte of 0x80 or more would be negative and pass
  // for ASCII.
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *len = 1;
    // The c < 64 test comes first because shifting a 64-bit value by 64 or more is undefined.
    return c < 64 && ((kAsciiSpaceBits >> c) & 1) != 0;
  }
  return utf8::is_white_space(decode_at(s, i, len));
}

PyResult<PyValue> split_impl(std::string_view s, std::span<const PyValue> args) {
  Spans spans;
  // Without a separator, runs of white space divide the pieces and no empty piece arises: "  a b "
  // gives "a" and "b", and blank text gives an empty list.
  if (args.empty()) {
    size_t i = 0, len = 1;
    while (i < s.size()) {
      while (i < s.size() && space_at(s, i, &len)) i += len;
      // Trailing white space has been skipped; stopping here avoids a last empty piece.
      if (i >= s.size()) break;
      size_t begin = i;
      while (i < s.size() && !space_at(s, i, &len)) i += len;
      spans.emplace_back(begin, i - begin);
    }
    return values_of_spans(s, spans);
  }
  QV_TRY(std::string_view sep, text_arg(args, 0));
  // An empty separator yields every character with an empty piece at both ends: "ab" gives "",
  // "a", "b", "". Empty text gives two empty pieces.
  if (sep.empty()) {
    spans.emplace_back(0, 0);
    for (size_t i = 0; i < s.size();) {
      size_t k = seq_len(s, i);
      spans.emplace_back(i, k);
      i += k;
    }
    spans.emplace_back(s.size(), 0);
    return values_of_spans(s, spans);
  }
  size_t from = 0;
  for (size_t at = s.find(sep); at != std::string_view::npos; at = s.find(sep, from)) {
    spans.emplace_back(from, at - from);
    from = at + sep.size();
  }
  // The tail is added even when empty, so n separators always give n + 1 pieces: "a,,b," split at
  // "," gives "a", "", "b", "".
  spans.emplace_back(from, s.size() - from);
  return values_of_spans(s, spans);
}

// A newline ends a line but does not open another: "a\n" gives one piece and "" gives none, while
// "a\n\nb" keeps the empty line in the middle.
PyValue splitlines_impl(std::string_view s) {
  std::vector<PyValue> pieces;
  size_t from = 0;
  while (from < s.size()) {
    size_t nl = s.find('\n', from);
    size_t end = nl == std::string_view::npos ? s.size() : nl;
    size_t cut = end;
    // A carriage return is dropped only right before a newline; elsewhere it stays in the line.
    // cut > from keeps the look-back inside the line and off index -1 when the text starts with a
    // newline.
    if (nl != std::string_view::npos && cut > from && s[cut - 1] == '\r') --cut;
    pieces.push_back(value_from_str(s.substr(from, cut - from)));
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  return list_from_vec(std::move(pieces));
}

// Strip from the start (left), the end (right) or both: white space, or the
// characters of chars.
PyResult<PyValue> strip_impl(std::string_view s, std::span<const PyValue> args, bool left, bool right) {
  std::vector<char32_t> set;
  bool by_chars = !args.empty();
  if (by_chars) {
    QV_TRY(std::string_view chars, text_arg(args, 0));
    for (size_t i = 0; i < chars.size();) {
      size_t len;
      set.push_back(decode_at(chars, i, &len));
      i += len;
    }
  }
  // chars acts as a set of code points, not as a prefix or suffix: "xyabyx" stripped of "yx" gives
  // "ab". An empty chars strips nothing, as it does not fall back to white space.
  auto strip_it = [&](char32_t c) {
    return by_chars ? std::find(set.begin(), set.end(), c) != set.end() : utf8::is_white_space(c);
  };
  size_t begin = 0, end = s.size();
  if (left) {
    size_t len;
    while (begin < end && strip_it(decode_at(s, begin, &len))) begin += len;
  }
  // begin has already moved past the stripped start, so the right side never goes below it; text
  // that is stripped completely ends with begin == end.
  if (right) {
    while (end > begin) {
      // Stepping back has to find the first byte of the last character, since decoding only works
      // forwards.
      const size_t p = utf8::previous(s, end, begin);
      size_t len;
      if (!strip_it(decode_at(s, p, &len))) break;
      end = p;
    }
  }
  return value_from_str(s.substr(begin, end - begin));
}

std::string str_case_map(std::string_view s, bool upper) { return upper ? upper_text(s) : lower_text(s); }

// The first character by the full upper-case mapping, the rest in lower case.
// The rest is lowered in the context of the whole word, so a final sigma
// after the first letter still becomes the final small sigma.
std::string capitalize_text(std::string_view s) {
  if (s.empty()) return {};
  size_t k = seq_len(s, 0);
  std::string lower_all = str_case_map(s, false);
  std::string lower_first = str_case_map(s.substr(0, k), false);
  std::string out = str_case_map(s.substr(0, k), true);
  // Cutting the prefix is valid only if the first character lowers the same alone and in context;
  // otherwise the rest is lowered by itself. The cut uses the lowered length, not k, because
  // lowering can change the number of bytes.
  if (lower_all.compare(0, lower_first.size(), lower_first) == 0)
    out.append(lower_all, lower_first.size());
  else
    out.append(str_case_map(s.substr(k), false));
  return out;
}

std::string title_text(std::string_view s) {
  std::string out;
  size_t from = 0;
  while (true) {
    // Only U+0020 separates words, so a letter after a tab or hyphen is not capitalized. Each
    // space is written back and an empty word adds nothing, so "a  b" becomes "A  B" with both
    // spaces.
    size_t sp = s.find(' ', from);
    out.append(capitalize_text(s.substr(from, sp == std::string_view::npos ? std::string_view::npos : sp - from)));
    if (sp == std::string_view::npos) break;
    out.push_back(' ');
    from = sp + 1;
  }
  return out;
}

// Mode 0 pads on the right (ljust), since left then stays 0. Width counts characters, while the
// size limit counts bytes.
PyResult<PyValue> pad_impl(std::string_view s, std::span<const PyValue> args, int mode) {
  if (args.empty()) return PyError::type("width");
  QV_TRY(int64_t width, value_to_i64(args[0]));
  std::string_view fill = " ";
  if (args.size() >= 2) {
    QV_TRY(std::string_view f, text_arg(args, 1));
    // Only the first character of the fill argument is used, and an empty one leaves the default
    // space.
    if (!f.empty()) fill = f.substr(0, seq_len(f, 0));
  }
  int64_t n = static_cast<int64_t>(utf8::count(s));
  // This also takes zero and negative widths, and it guarantees that the difference below is
  // positive.
  if (n >= width) return value_from_str(s);
  uint64_t pad = static_cast<uint64_t>(width - n);  // width > n >= 0
  // pad is a character count, so it is multiplied by the byte length of fill: 5 copies of a 3-byte
  // character add 15 bytes. Both tests must precede the reserve.
  if (pad > kMaxTextBytes || sat_add(s.size(), sat_mul(fill.size(), pad)) > kMaxTextBytes) return too_long();
  uint64_t left = 0;
  if (mode == 1) left = pad;                                             // rjust
  // The odd character goes left only when width is odd too: "ab" in width 5 has pad 3 and gets 2
  // left and 1 right; "abc" in width 6 also has pad 3 but gets 1 left and 2 right.
  if (mode == 2) left = pad / 2 + ((pad % 2 == 1 && width % 2 == 1) ? 1 : 0);  // center
  uint64_t right = pad - left;
  std::string out;
  out.reserve(s.size() + fill.size() * pad);
  for (uint64_t i = 0; i < left; ++i) out.append(fill);
  out.append(s);
  for (uint64_t i = 0; i < right; ++i) out.append(fill);
  return value_from_string(std::move(out));
}

PyResult<PyValue> zfill_impl(std::string_view s, std::span<const PyValue> args) {
  if (args.empty()) return PyError::type("zfill");
  QV_TRY(int64_t width, value_to_i64(args[0]));
  int64_t n = static_cast<int64_t>(utf8::count(s));
  if (n >= width) return value_from_str(s);
  uint64_t zeros = static_cast<uint64_t>(width - n);
  // A zero is a single byte, so the character count can be added to the byte size as it is.
  if (sat_add(s.size(), zeros) > kMaxTextBytes) return too_long();
  std::string out;
  // The zeros go after a leading sign, which counts towards the width: "-42" in width 5 becomes
  // "-0042".
  size_t sign = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  out.append(s.substr(0, sign));
  out.append(static_cast<size_t>(zeros), '0');
  out.append(s.substr(sign));
  return value_from_string(std::move(out));
}

// Predicates over the code points of a text.
template <class F>
bool all_cps(std::string_view s, F f) {
  // Empty text gives true, which is why callers that need at least one character test for
  // emptiness themselves.
  for (size_t i = 0; i < s.size();) {
    size_t len;
    if (!f(decode_at(s, i, &len))) return false;
    i += len;
  }
  return true;
}
bool has_prop(char32_t c, UProperty p) { return u_hasBinaryProperty(static_cast<UChar32>(c), p); }

// Cased predicate: some Alphabetic character and none with the forbidden
// case property.
bool cased_only(std::string_view s, UProperty forbidden) {
  // The alpha flag makes the answer false for text without letters: with lower case forbidden,
  // "A1" passes, "12" fails for lack of a letter and "Aa" fails at the second character.
  bool alpha = false;
  bool ok = all_cps(s, [&](char32_t c) {
    if (has_prop(c, forbidden)) return false;
    if (has_prop(c, UCHAR_ALPHABETIC)) alpha = true;
    return true;
  });
  return ok && alpha;
}

}  // namespace

PyResult<PyValue> py_str_method(std::string_view s, std::string_view name, std::span<const PyValue> args) {
  if (name == "join") return join_impl(s, args);
  if (name == "find") {
    QV_TRY(int64_t at, find_impl(s, args));
    return PyValue::from_int(at);
  }
  if (name == "index") {
    QV_TRY(int64_t at, find_impl(s, args));
    // find and index share one search; only index turns the -1 into an error.
    if (at < 0) return PyError::value("substring not found");
    return PyValue::from_int(at);
  }
  if (name == "count") return count_impl(s, args);
  if (name == "startswith") return affix_impl(s, args, true);
  if (name == "endswith") return affix_impl(s, args, false);
  if (name == "replace") return replace_impl(s, args);
  if (name == "split") return split_impl(s, args);
  if (name == "splitlines") return splitlines_impl(s);
  if (name == "strip") return strip_impl(s, args, true, true);
  if (name == "lstrip") return strip_impl(s, args, true, false);
  if (name == "rstrip") return strip_impl(s, args, false, true);
  if (name == "upper" || name == "lower" || name == "capitalize" || name == "title") {
    // ICU takes 32-bit lengths; a case mapping grows a text at most threefold.
    if (s.size() > kMaxTextBytes) return too_long();
    if (name == "upper") return value_from_string(str_case_map(s, true));
    if (name == "lower") return value_from_string(str_case_map(s, false));
    if (name == "capitalize") return value_from_string(capitalize_text(s));
    return value_from_string(title_text(s));
  }
  if (name == "ljust") return pad_impl(s, args, 0);
  if (name == "rjust") return pad_impl(s, args, 1);
  if (name == "center") return pad_impl(s, args, 2);
  if (name == "zfill") return zfill_impl(s, args);
  if (name == "isdigit")
    return PyValue::from_bool(!s.empty() && all_cps(s, [](char32_t c) { return c >= '0' && c <= '9'; }));
  // Bytes can be tested without decoding, because every byte of a multi-byte UTF-8 sequence is
  // 0x80 or above. Empty text counts as ASCII.
  if (name == "isascii")
    return PyValue::from_bool(std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  if (name == "isalpha")
    return PyValue::from_bool(!s.empty() && all_cps(s, [](char32_t c) { return has_prop(c, UCHAR_ALPHABETIC); }));
  // The property passed is the forbidden one, so isupper names lower case and islower upper case.
  if (name == "isupper") return PyValue::from_bool(cased_only(s, UCHAR_LOWERCASE));
  if (name == "islower") return PyValue::from_bool(cased_only(s, UCHAR_UPPERCASE));
  if (name == "isspace") return PyValue::from_bool(!s.empty() && all_cps(s, [](char32_t c) { return utf8::is_white_space(c); }));
  return PyError::unsupported("str." + std::string(name));
}

}  // namespace qv
