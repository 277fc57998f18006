// Coercion of given inputs by their declared type, with the messages that
// name the input and show the given value.
#include "qv_engine/engine/coerce/coerce.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "num/decimal_reader.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Turns one given input into a typed argument, or into a message that starts with the input's
// symbol. coerce_input picks a reader by the spec's type string; the vector, matrix and edge
// readers first bring text or JSON to a list of items, and numbers then go through read_number,
// which lets only finite values out. Plain vector text takes a faster road that must give the same
// numbers as split_items with read_number, and it steps aside whenever it is unsure. An unreadable
// outcome, unlike a failure, carries no message from here.
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212

// The sign is three bytes long and becomes one, so the output never outgrows the reserved size.
// Near the end substr gives a shorter piece, which cannot compare equal.
std::string replace_minus_sign(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.substr(i, kMinusSign.size()) == kMinusSign) {
      out += '-';
      i += kMinusSign.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::string count_text(uint64_t n) { return std::to_string(n); }

// The two length messages, shared by text, vector and edges.
std::optional<std::string> length_message(const InputSpec& spec, uint64_t count) {
  // Both bounds are inclusive and an absent bound is not checked: with a minimum of 2, a count of
  // 2 passes and 1 gives the message.
  if (spec.min_length && count < *spec.min_length)
    return spec.symbol + ": needs at least " + count_text(*spec.min_length) + " entries, got " + count_text(count);
  if (spec.max_length && count > *spec.max_length)
    return spec.symbol + ": allows at most " + count_text(*spec.max_length) + " entries, got " + count_text(count);
  return std::nullopt;
}

// The characters of a text, each a one-character text.
std::vector<InputValue> characters(std::string_view s) {
  std::vector<InputValue> out;
  for (size_t i = 0; i < s.size();) {
    UChar32 cp;
    size_t len = utf8::next(s, i, cp);
    out.push_back(InputValue::text(std::string(s.substr(i, len))));
    i += len;
  }
  return out;
}

// An element of a list of rows or edges as a list of items: a text by its
// characters, anything else by input_as_list.
std::optional<std::vector<InputValue>> element_items(const InputValue& e) {
  // So an edge may be written as a short text inside a list: "AB" is the edge from A to B, and
  // "AB4" gives it the weight 4.
  if (e.is_text()) return characters(e.as_text());
  if (e.is_json() && e.as_json().is_string()) return characters(e.as_json().as_string());
  return input_as_list(e);
}

// The items as "[a, b]", clipped as a quoted value is (only the first few
// items are written).
std::string items_repr(const std::vector<InputValue>& items) {
  std::string out = "[";
  // The size is in bytes, and a UTF-8 character takes at most four, so a loop that stops early has
  // already written more than kQuotedCharsMax characters.
  for (size_t i = 0; i < items.size() && out.size() <= 4 * kQuotedCharsMax; ++i) {
    if (i) out += ", ";
    out += input_repr(items[i]);
  }
  out += ']';
  return clip_quoted(out);
}

// The text with every white space character skipped from byte i on.
size_t skip_white_space(std::string_view s, size_t i) {
  while (i < s.size()) {
    UChar32 cp;
    size_t len = utf8::next(s, i, cp);
    if (!utf8::is_white_space(cp)) break;
    i += len;
  }
  return i;
}

// The text is passed on untrimmed, unlike in the choice and boolean readers, and a number is
// refused rather than turned into text.
CoerceOutcome coerce_text(const InputSpec& spec, const InputValue& value) {
  if (value.is_text()) {
    if (std::optional<std::string> m = length_message(spec, char_count(value.as_text())))
      return CoerceOutcome::fail(std::move(*m));
    return CoerceOutcome::of(ArgValue::text(value.as_text()));
  }
  if (value.is_json() && value.as_json().is_string()) return CoerceOutcome::of(ArgValue::text(value.as_json().as_string()));
  return CoerceOutcome::fail(spec.symbol + ": expected text, got " + input_repr(value));
}

// Exact readings come first: a stored integer, then a JSON number's own text, then integer-looking
// text. What is left, such as "1e3", goes through a double and must be whole and small enough to
// be exact there.
CoerceOutcome coerce_integer(const InputSpec& spec, const InputValue& value) {
  auto not_exact = [&] {
    return CoerceOutcome::fail(spec.symbol + ": expected a whole number written exactly, got " + input_repr(value));
  };
  std::optional<int64_t> n;
  if (value.is_json() && value.as_json().is_bool()) {
    return CoerceOutcome::fail(spec.symbol + ": expected a whole number, got " + json_repr(value.as_json()));
  } else if (value.is_integer()) {
    n = value.as_integer();
  } else if (value.is_json() && value.as_json().is_number() && read_i64_text(value.as_json().number_text())) {
    n = read_i64_text(value.as_json().number_text());
  } else if (value.is_text() && looks_like_integer(value.as_text())) {
    // Grouping marks are dropped, so "1,234_567" reads as 1234567. If the digits do not fit an
    // int64 the input fails here; going on to the double reading could round it to a different
    // integer.
    std::string digits;
    for (char c : replace_minus_sign(trim_white_space(value.as_text())))
      if (c != ',' && c != '_') digits += c;
    n = read_i64_text(digits);
    if (!n) return not_exact();
  } else {
    Result<double> r = read_number(value, spec.symbol);
    if (!r.ok()) return CoerceOutcome::fail(std::move(r).take_error());
    const double x = r.value();
    // The limit is 2^53, up to which a double holds every integer exactly. "2.5" fails the trunc
    // test and "1e16" the limit; the limit also keeps the cast below within the int64 range.
    if (std::isnan(x) || x != std::trunc(x) || std::fabs(x) > 9007199254740992.0) return not_exact();
    n = static_cast<int64_t>(x);
  }
  // The bounds and the messages use n as a double, while the argument returned is the int64
  // itself. A value equal to a bound is accepted.
  const double x = static_cast<double>(*n);
  if (spec.min && spec.min->value > x)
    return CoerceOutcome::fail(spec.symbol + ": must be at least " + spec.min->text + ", got " + format_sig(x, 6));
  if (spec.max && x > spec.max->value)
    return CoerceOutcome::fail(spec.symbol + ": must be at most " + spec.max->text + ", got " + format_sig(x, 6));
  return CoerceOutcome::of(ArgValue::integer(*n));
}

CoerceOutcome coerce_boolean(const InputSpec& spec, const InputValue& value) {
  if (value.is_json() && value.as_json().is_bool()) return CoerceOutcome::of(ArgValue::boolean(value.as_json().as_bool()));
  // Going through input_text lets the integer 1 count as true just as the text " Yes " does.
  const std::string t = lower_text(trim_white_space(input_text(value)));
  if (t == "1" || t == "yes" || t == "true") return CoerceOutcome::of(ArgValue::boolean(true));
  if (t == "0" || t == "no" || t == "false") return CoerceOutcome::of(ArgValue::boolean(false));
  return CoerceOutcome::fail(spec.symbol + ": expected true or false, got " + input_repr(value));
}

CoerceOutcome coerce_choice(const InputSpec& spec, const InputValue& value) {
  const std::string t = lower_text(trim_white_space(input_text(value)));
  // Case is ignored, but the argument carries the spelling declared in the spec, so later code can
  // compare it exactly. If two choices differ only in case, the first one wins.
  for (const std::string& choice : spec.choices)
    if (lower_text(choice) == t) return CoerceOutcome::of(ArgValue::text(choice));
  std::string list;
  for (size_t i = 0; i < spec.choices.size(); ++i) {
    if (i) list += ", ";
    list += spec.choices[i];
  }
  return CoerceOutcome::fail(spec.symbol + ": one of " + list + "; got " + input_repr(value));
}

// Byte classes of the plain vector road: numeral characters, separators
// (comma, semicolon, ASCII white space), brackets, and everything else.
enum class PlainByte : unsigned char { Other, Numeral, Separator, Bracket };

constexpr std::array<PlainByte, 256> plain_byte_table() {
  // Value initialization sets each entry to zero, which is Other, so letters besides e and E, and
  // all bytes of non-ASCII characters, stay outside the plain road.
  std::array<PlainByte, 256> t{};
  for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = PlainByte::Numeral;
  for (char c : {'+', '-', '.', 'e', 'E'}) t[static_cast<unsigned char>(c)] = PlainByte::Numeral;
  for (char c : {',', ';', ' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = PlainByte::Separator;
  t[static_cast<unsigned char>('[')] = PlainByte::Bracket;
  t[static_cast<unsigned char>(']')] = PlainByte::Bracket;
  return t;
}
constexpr std::array<PlainByte, 256> kPlainByte = plain_byte_table();

// The cast is needed because char may be signed: a byte from 0x80 up would otherwise become a
// negative index.
inline PlainByte plain_byte(char c) { return kPlainByte[static_cast<unsigned char>(c)]; }
// The range from tab to carriage return is the codes 9 to 13. This set must agree with the white
// space entries of the table above.
inline bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A plain numeral without surrounding space: an optional sign, then digits
// with an optional point and exponent, read as parse_float_text reads it.
// Nothing when the text is not of that form or lies beyond the double range
// (parse_float_text then decides).
std::optional<double> read_plain_numeral(std::string_view piece) {
  bool negative = false;
  // from_chars takes no leading plus, so the sign is removed by hand and applied to the result.
  if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
    negative = piece[0] == '-';
    piece.remove_prefix(1);
  }
  // Asking for a digit or point here refuses a second sign, as in "+-5", and keeps from_chars from
  // taking words such as "inf" or "nan".
  if (piece.empty() || !(utf8::is_ascii_digit(piece[0]) || piece[0] == '.')) return std::nullopt;
  double v = 0.0;
  const auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v, std::chars_format::general);
  // The whole piece must be used up: in "1.2.3" the reading stops after "1.2", so the result is
  // nothing. A value out of range, such as "1e999", ends here too.
  if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return std::nullopt;
  return negative ? -v : v;
}

// The numbers of a vector text made only of ASCII numerals (digits, signs,
// points, exponents) and separators (commas, semicolons, ASCII white space,
// one enclosing pair of brackets), read as split_items and read_number
// read them, without a text per item. Nothing when the text holds anything
// else or an item does not read as a finite number: the general reading
// then gives the value or the message.
std::optional<std::vector<double>> read_plain_vector_text(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && is_ascii_space(text[b])) ++b;
  while (e > b && is_ascii_space(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  // Only one pair of brackets is removed, as in split_items. A bracket left inside has its own
  // byte class and sends the text to the general reading.
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  std::vector<double> xs;
  // Only a first guess of about eight bytes per number; the vector grows if the numbers are
  // shorter.
  xs.reserve(t.size() / 8 + 1);
  const char* p = t.data();
  const char* const end = p + t.size();
  while (p < end) {
    PlainByte k = plain_byte(*p);
    // A run of separators counts as one, so "1,,2" holds two numbers. Text with no numerals gives
    // an empty vector, not nothing, and leaves the verdict to the length check.
    while (k == PlainByte::Separator) {
      if (++p == end) return xs;
      k = plain_byte(*p);
    }
    if (k != PlainByte::Numeral) return std::nullopt;
    const char* start = p;
    // Most items are read in the same pass that finds their end: a numeral
    // from_chars takes whole (or the faster reader of the same numerals),
    // followed by a separator or the end, is the whole item (every character
    // from_chars takes is a numeral character).
    {
      // The sign without a branch: half the samples of a signal have one.
      const char* q = p;
      // negative is 0 or 1, and q moves one byte past either sign. For a lone "-" q may now equal
      // end, hence the test before the next read.
      const uint64_t negative = *q == '-';
      q += static_cast<int>(negative) | static_cast<int>(*q == '+');
      if (q < end && (utf8::is_ascii_digit(*q) || *q == '.')) {
        double v = 0.0;
        const char* r = read_decimal_numeral(q, end, v);
        if (r == nullptr) {
          const auto fc = std::from_chars(q, end, v, std::chars_format::general);
          if (fc.ec == std::errc() && std::isfinite(v)) r = fc.ptr;
        }
        // What follows the numeral must be a separator or the end. In "1+2" the reading stops at
        // the plus, so the item is left to the scan below, which takes it whole and refuses it.
        if (r != nullptr && (r == end || plain_byte(*r) == PlainByte::Separator)) {
          // The xor flips the sign bit only when negative is 1: "-2.5" is read as 2.5 and becomes
          // -2.5, and "-0" keeps its sign as negative zero.
          xs.push_back(std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (negative << 63)));
          p = r;
          continue;
        }
      }
    }
    while (p < end && (k = plain_byte(*p)) == PlainByte::Numeral) ++p;
    // A letter, a bracket or a non-ASCII byte touching the numeral gives up the whole text, not
    // just this item; numbers already read are dropped and the general reading starts afresh.
    if (p < end && k != PlainByte::Separator) return std::nullopt;
    const std::string_view piece(start, static_cast<size_t>(p - start));
    std::optional<double> x = read_plain_numeral(piece);
    if (!x) x = parse_float_text(piece);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    xs.push_back(*x);
  }
  return xs;
}

CoerceOutcome coerce_vector(const InputSpec& spec, const InputValue& value) {
  if (value.is_text()) {
    // Nothing from the plain reader is not an error. The text is then split and read item by item,
    // which accepts more forms and can name the item that fails.
    if (std::optional<std::vector<double>> xs = read_plain_vector_text(value.as_text())) {
      if (std::optional<std::string> m = length_message(spec, xs->size())) return CoerceOutcome::fail(std::move(*m));
      return CoerceOutcome::of(ArgValue::vector(std::move(*xs)));
    }
  }
  std::vector<InputValue> items;
  if (value.is_text()) {
    // A comma always separates here, so the text "1,234" is the two numbers 1 and 234; as one item
    // of a JSON list the same text is read as 1234.
    for (std::string& s : split_items(value.as_text())) items.push_back(InputValue::text(std::move(s)));
  } else {
    std::optional<std::vector<InputValue>> list = input_as_list(value);
    if (!list) return CoerceOutcome::unreadable();
    items = std::move(*list);
  }
  std::vector<double> xs;
  xs.reserve(items.size());
  for (const InputValue& item : items) {
    Result<double> r = read_number(item, spec.symbol);
    if (!r.ok()) return CoerceOutcome::fail(std::move(r).take_error());
    xs.push_back(r.value());
  }
  // The length is checked only after each item has been read, so a bad number is reported before a
  // wrong count.
  if (std::optional<std::string> m = length_message(spec, xs.size())) return CoerceOutcome::fail(std::move(*m));
  return CoerceOutcome::of(ArgValue::vector(std::move(xs)));
}

// The row texts of a matrix written as "[[1, 2], [3, 4]]" (after the outer
// brackets are gone): a row ends at a "]" followed by optional white space,
// at most one comma, optional white space and a "[".
std::vector<std::string_view> bracket_rows(std::string_view s) {
  std::vector<std::string_view> rows;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ']') continue;
    size_t j = skip_white_space(s, i + 1);
    if (j < s.size() && s[j] == ',') j = skip_white_space(s, j + 1);
    // For "1, 2], [3, 4" the "]" at index 4 leads past the comma and space to the "[" at 7; the
    // row "1, 2" is stored and the next one starts at 8. A "]" without a following "[" stays part
    // of its row.
    if (j < s.size() && s[j] == '[') {
      rows.push_back(s.substr(start, i - start));
      start = j + 1;
      i = j;
    }
  }
  rows.push_back(s.substr(start));
  return rows;
}

CoerceOutcome coerce_matrix(const InputSpec& spec, const InputValue& value) {
  std::vector<std::vector<InputValue>> rows;
  if (value.is_text()) {
    std::string_view s = trim_white_space(value.as_text());
    std::vector<std::string_view> row_texts;
    // Two adjacent opening brackets select the bracketed form. Any other text is cut into rows at
    // semicolons, so "1 2; 3 4" gives two rows of two.
    if (s.size() >= 2 && s[0] == '[' && s[1] == '[') {
      size_t b = 0, e = s.size();
      while (b < e && s[b] == '[') ++b;
      while (e > b && s[e - 1] == ']') --e;
      row_texts = bracket_rows(s.substr(b, e - b));
    } else {
      size_t start = 0;
      // i runs up to and including the size so that the last row, which has no semicolon after it,
      // is stored too.
      for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ';') {
          row_texts.push_back(s.substr(start, i - start));
          start = i + 1;
        }
      }
    }
    for (std::string_view row : row_texts) {
      // Blank rows are dropped, so a trailing semicolon does not add an empty row that would break
      // the equal lengths.
      if (trim_white_space(row).empty()) continue;
      std::vector<InputValue> items;
      for (std::string& item : split_items(row)) items.push_back(InputValue::text(std::move(item)));
      rows.push_back(std::move(items));
    }
  } else {
    std::optional<std::vector<InputValue>> list = input_as_list(value);
    if (!list) return CoerceOutcome::unreadable();
    for (const InputValue& e : *list) {
      // A row given as text is read one character at a time: "12" is the row 1, 2.
      std::optional<std::vector<InputValue>> items =
          e.is_text() ? std::optional<std::vector<InputValue>>(characters(e.as_text())) : input_as_list(e);
      if (!items) return CoerceOutcome::unreadable();
      rows.push_back(std::move(*items));
    }
  }
  ArgValue::Matrix matrix;
  matrix.reserve(rows.size());
  for (const std::vector<InputValue>& row : rows) {
    std::vector<double> xs;
    xs.reserve(row.size());
    for (const InputValue& item : row) {
      Result<double> r = read_number(item, spec.symbol);
      if (!r.ok()) return CoerceOutcome::fail(std::move(r).take_error());
      xs.push_back(r.value());
    }
    matrix.push_back(std::move(xs));
  }
  // The first test guards front() on an empty matrix. No rows, or an empty first row, counts as
  // not rectangular and fails with the same message.
  bool rectangular = !matrix.empty() && !matrix.front().empty();
  for (const std::vector<double>& row : matrix)
    if (row.size() != matrix.front().size()) rectangular = false;
  if (!rectangular) return CoerceOutcome::fail(spec.symbol + ": expected a rectangular matrix (rows of equal length)");
  return CoerceOutcome::of(ArgValue::matrix(std::move(matrix)));
}

// The edges of an edge-list text, each as its two or three item texts; a
// message for a piece that reads as no edge; nothing when the pattern
// machinery fails.
struct EdgeTexts {
  // Complete only when unreadable is false and message is unset; after an early return it may hold
  // just the edges read before the failure.
  std::vector<std::vector<InputValue>> edges;
  std::optional<std::string> message;
  bool unreadable = false;
};

EdgeTexts read_edge_text(const InputSpec& spec, std::string_view text) {
  EdgeTexts out;
  PyResult<PyValue> sep = re_compile("[;,]\\s*");
  // Groups 1 and 2 are the nodes, which may not contain white space, a hyphen or an en dash; group
  // 3 is the optional weight. The pattern checks the weight only roughly, and read_number decides
  // later whether it is a number.
  PyResult<PyValue> dash = re_compile(
      "\\s*([^\\s\\-\xE2\x80\x93]+)\\s*[-\xE2\x80\x93]\\s*([^\\s\\-\xE2\x80\x93]+)"
      "(?:\\s+([-+\xE2\x88\x92]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*");
  PyResult<PyValue> space = re_compile(
      "\\s*(\\S+)\\s+(\\S+)(?:\\s+([-+\xE2\x88\x92]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*");
  if (!sep.ok() || !dash.ok() || !space.ok()) {
    out.unreadable = true;
    return out;
  }
  const std::string_view t = trim_white_space(text);
  PyResult<std::vector<ReCaptures>> cuts = re_collect_matches(re_pattern_of(sep.value()), t);
  if (!cuts.ok()) {
    out.unreadable = true;
    return out;
  }
  std::vector<std::string_view> pieces;
  uint64_t last = 0;
  // Each piece runs from the end of the previous separator to the start of this one: "A-B; B-C"
  // has a match from 3 to 5 and gives "A-B" and "B-C". The rest after the last match is added
  // below the loop.
  for (const ReCaptures& c : cuts.value()) {
    pieces.push_back(t.substr(last, c[0].start - last));
    last = c[0].end;
  }
  pieces.push_back(t.substr(last));

  for (std::string_view piece : pieces) {
    const std::string_view trimmed = trim_white_space(piece);
    if (trimmed.empty()) continue;
    PyValue found = PyValue::none();
    // The dash form must be tried first. The space form allows hyphens in names and would read
    // "A-B 4" as an edge from "A-B" to "4".
    for (const PyResult<PyValue>* pattern : {&dash, &space}) {
      // The match runs on the untrimmed piece, so the spans below must be cut from piece and not
      // from trimmed.
      PyResult<PyValue> m = re_match(re_pattern_of(pattern->value()), "fullmatch", piece, 0);
      if (!m.ok()) {
        out.unreadable = true;
        return out;
      }
      if (m.value().is(PyKind::Match)) {
        found = std::move(m).value();
        break;
      }
    }
    if (!found.is(PyKind::Match)) {
      out.message = spec.symbol + ": cannot read the edge " + quoted_text(trimmed) + "; write 'A-B 4' or 'A B 4'";
      return out;
    }
    const ReMatch& match = re_match_of(found);
    std::vector<InputValue> items;
    // Group 0 is the whole match and is skipped. An absent weight group is left out, so an edge
    // has two items without a weight and three with one.
    for (size_t g = 1; g < match.spans.size(); ++g) {
      const ReSpan& span = match.spans[g];
      if (!span.present) continue;
      items.push_back(InputValue::text(std::string(piece.substr(span.start, span.end - span.start))));
    }
    out.edges.push_back(std::move(items));
  }
  return out;
}

CoerceOutcome coerce_edges(const InputSpec& spec, const InputValue& value) {
  std::vector<std::vector<InputValue>> raw;
  if (value.is_text()) {
    EdgeTexts e = read_edge_text(spec, value.as_text());
    if (e.unreadable) return CoerceOutcome::unreadable();
    if (e.message) return CoerceOutcome::fail(std::move(*e.message));
    raw = std::move(e.edges);
  } else {
    std::optional<std::vector<InputValue>> list = input_as_list(value);
    if (!list) return CoerceOutcome::unreadable();
    for (const InputValue& e : *list) {
      std::optional<std::vector<InputValue>> items = element_items(e);
      if (!items) return CoerceOutcome::unreadable();
      raw.push_back(std::move(*items));
    }
  }
  std::vector<Edge> edges;
  edges.reserve(raw.size());
  bool weighted = false, unweighted = false;
  for (const std::vector<InputValue>& items : raw) {
    // Edge text gives two or three items by its patterns, so this catches list elements of other
    // lengths.
    if (items.size() < 2 || items.size() > 3)
      return CoerceOutcome::fail(spec.symbol + ": each edge is (u, v) or (u, v, weight); got " + items_repr(items));
    Edge edge;
    // Node names become text whatever they were given as, so the integer 1 and the text " 1 " name
    // the same node.
    edge.u = std::string(trim_white_space(input_text(items[0])));
    edge.v = std::string(trim_white_space(input_text(items[1])));
    if (edge.u.empty() || edge.v.empty())
      return CoerceOutcome::fail(spec.symbol + ": an edge needs two node names; got " + items_repr(items));
    if (items.size() == 3) {
      Result<double> r = read_number(items[2], spec.symbol);
      if (!r.ok()) return CoerceOutcome::fail(std::move(r).take_error());
      edge.weight = r.value();
      weighted = true;
    } else {
      unweighted = true;
    }
    edges.push_back(std::move(edge));
  }
  // Decided after the loop because it concerns the edges together: "A-B 4, B-C" fails, while no
  // edges at all pass on to the length check.
  if (weighted && unweighted) return CoerceOutcome::fail(spec.symbol + ": give a weight for every edge or for none");
  if (std::optional<std::string> m = length_message(spec, edges.size())) return CoerceOutcome::fail(std::move(*m));
  return CoerceOutcome::of(ArgValue::edges(std::move(edges)));
}

}  // namespace

// Type names are compared exactly, and a name not listed here is reported as a failure rather than
// treated as text.
CoerceOutcome coerce_input(const InputSpec& spec, const InputValue& value) {
  const std::string& type = spec.type;
  if (type == "text") return coerce_text(spec, value);
  if (type == "edges") return coerce_edges(spec, value);
  if (type == "vector") return coerce_vector(spec, value);
  if (type == "matrix") return coerce_matrix(spec, value);
  if (type == "choice") return coerce_choice(spec, value);
  if (type == "integer") return coerce_integer(spec, value);
  if (type == "boolean") return coerce_boolean(spec, value);
  return CoerceOutcome::fail(spec.symbol + ": unknown input type " + repr_str(type));
}

// The kinds are tested in turn and the last line takes the value as JSON, so a new kind of input
// needs its own test above it.
std::string input_text(const InputValue& value) {
  if (value.is_text()) return value.as_text();
  if (value.is_integer()) return repr_int(value.as_integer());
  if (value.is_number()) return repr_float(value.as_number());
  return json_repr(value.as_json());
}

// Plain text gives nothing, so callers handle it before coming here. A JSON object gives its keys
// and drops the values: {"a": 1, "b": 2} becomes "a", "b".
std::optional<std::vector<InputValue>> input_as_list(const InputValue& value) {
  if (!value.is_json()) return std::nullopt;
  const Json& j = value.as_json();
  std::vector<InputValue> out;
  if (j.is_array()) {
    out.reserve(j.items().size());
    for (const Json& item : j.items()) out.push_back(json_to_input(item));
    return out;
  }
  if (j.is_object()) {
    out.reserve(j.members().size());
    for (const JsonMember& m : j.members()) out.push_back(InputValue::text(m.first));
    return out;
  }
  return std::nullopt;
}

Result<double> read_number(const InputValue& value, std::string_view symbol) {
  auto failed = [&](std::string_view what) -> Result<double> {
    return fail(std::string(symbol) + ": " + input_repr(value) + std::string(what));
  };
  std::optional<double> x;
  if (value.is_integer()) {
    x = static_cast<double>(value.as_integer());
  } else if (value.is_number()) {
    x = value.as_number();
  } else if (value.is_text() || value.as_json().is_string()) {
    // is_text is tested first because as_json belongs to the JSON case only. Commas are then
    // dropped as grouping marks, so "1,234.5" reads as 1234.5.
    const std::string& raw = value.is_text() ? value.as_text() : value.as_json().as_string();
    std::string cleaned;
    for (char c : replace_minus_sign(raw))
      if (c != ',') cleaned += c;
    x = parse_float_text(cleaned);
    if (!x) return failed(" is not a number");
  } else {
    const Json& j = value.as_json();
    // A boolean gets its own message and is never counted as 0 or 1.
    if (j.is_bool())
      return fail(std::string(symbol) + ": expected a number, got " + json_repr(j));
    if (!j.is_number()) return failed(" is not a number");
    x = read_f64_text(j.number_text());
    if (!x || !std::isfinite(*x)) return failed(" is not a number");
  }
  // The last gate for all the branches: a stored infinity or NaN, or text that parses to one,
  // stops here, so callers need no finiteness check.
  if (!std::isfinite(*x)) return failed(" is not a finite number");
  return *x;
}

// Tests the shape only. "1,000" and "1_000" pass, as does "1,2", since the grouping is not
// checked; ",5" fails because a digit must follow the sign. Whether the number fits is left to
// coerce_integer.
bool looks_like_integer(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    t.remove_prefix(1);
  } else if (t.substr(0, kMinusSign.size()) == kMinusSign) {
    t.remove_prefix(kMinusSign.size());
  }
  if (t.empty() || !utf8::is_ascii_digit(t[0])) return false;
  for (char c : t)
    if (!utf8::is_ascii_digit(c) && c != ',' && c != '_') return false;
  return true;
}

// read_plain_vector_text copies these rules for ASCII text, so a change to the separators or the
// bracket handling must be made in both.
std::vector<std::string> split_items(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < t.size();) {
    UChar32 cp;
    size_t len = utf8::next(t, i, cp);
    if (cp == ',' || cp == ';' || utf8::is_white_space(cp)) {
      // Adjacent separators leave nothing between them and add no item: "1, 2;;3" gives three. The
      // step by len keeps a multi-byte space whole.
      if (i > start) out.emplace_back(t.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  if (t.size() > start) out.emplace_back(t.substr(start));
  return out;
}

}  // namespace qv
