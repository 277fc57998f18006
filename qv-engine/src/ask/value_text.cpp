// Units after numbers, lists of numbers written in questions, and the
// tolerance with which question readers compare numbers.
#include "ask/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

constexpr size_t kUnitMaxTokens = 7;
// Most items of one array of a list.
constexpr size_t kListMaxItems = 2000;

// One Mark text that may belong to a unit.
bool is_unit_mark(std::string_view t, size_t i) {
  if (i == 1) return t == "%" || t == "\u00B0";
  return t == "/" || t == "^" || t == "*" || t == "(" || t == ")" || t == "\u00B0" || t == "%" || t == "-";
}

bool ends_incomplete(std::string_view t) {
  if (t.empty()) return false;
  const char c = t.back();
  return c == '(' || c == '*' || c == '-' || c == '/' || c == '^';
}

// UTF-8 to code points; a byte that is not UTF-8 becomes U+FFFD (it then
// reads as no list character).
std::u32string decode(std::string_view s) { return utf8::code_points(s); }

bool is_number_list_item(const Json& v, size_t level);

bool list_array_ok(const Json& v) {
  if (!v.is_array() || v.items().size() > kListMaxItems) return false;
  for (const Json& it : v.items())
    if (!is_number_list_item(it, 1)) return false;
  return true;
}

bool is_number_char(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

void skip_space(std::u32string_view c, size_t& cursor) {
  while (cursor < c.size() && utf8::is_white_space(c[cursor])) ++cursor;
}

}  // namespace

size_t list_depth(const Json& v) {
  size_t depth = 0;
  const Json* cur = &v;
  // Bounded by the JSON reader's nesting limit.
  while (cur->is_array()) {
    ++depth;
    if (cur->items().empty()) break;
    cur = &cur->items().front();
  }
  return depth;
}

double json_number_value(const Json& j) {
  if (!j.is_number()) return std::nan("");
  const std::optional<double> x = read_f64_text(j.number_text());
  if (!x || !std::isfinite(*x)) return std::nan("");
  return *x;
}

Json json_float(double x) {
  if (!std::isfinite(x)) return Json::null();
  return Json::number(json_float_text(x));
}

std::optional<UnitAfter> read_unit_after(Tokens tokens, size_t p) {
  std::optional<UnitAfter> best;
  std::string text;
  for (size_t i = 1; i <= kUnitMaxTokens; ++i) {
    if (p >= tokens.size() || i >= tokens.size() - p) break;
    const QuestionToken& u = tokens[p + i];
    if (i >= 2 && u.spaced) break;
    bool accepted = false;
    switch (u.kind) {
      case TokenKind::Mark:
        accepted = is_unit_mark(u.text, i);
        break;
      case TokenKind::Group:
        accepted = false;
        break;
      case TokenKind::Number:
        accepted = i >= 2;
        break;
      case TokenKind::Word:
        accepted = true;
        break;
    }
    if (!accepted) break;
    text += u.text;
    if (ends_incomplete(text)) continue;
    UnitReading r = read_unit(text);
    if (r.ok()) best = UnitAfter{text, i, r.value()};
  }
  return best;
}

namespace {

struct RatePrefix {
  std::string_view text;
  double factor;
};
// Glued to a symbol ("Mbit/s", "kbps"): the case matters, as "m" and "mb"
// would be milli and "K" is written for kilo in rates of bits.
constexpr RatePrefix kRateSymbolPrefixes[] = {{"", 1.0}, {"k", 1e3}, {"K", 1e3}, {"M", 1e6}, {"G", 1e9}, {"T", 1e12}};
// Spelled out, in lower case ("megabits per second").
constexpr RatePrefix kRateWordPrefixes[] = {{"", 1.0}, {"kilo", 1e3}, {"mega", 1e6}, {"giga", 1e9}, {"tera", 1e12}};

// The factor of the prefix when the word is one of the prefixes followed by
// one of the stems.
template <size_t N, size_t M>
std::optional<double> rate_prefix(std::string_view word, const RatePrefix (&prefixes)[N],
                                  const std::string_view (&stems)[M]) {
  for (const RatePrefix& pre : prefixes) {
    if (word.substr(0, pre.text.size()) != pre.text) continue;
    const std::string_view rest = word.substr(pre.text.size());
    for (std::string_view stem : stems)
      if (rest == stem) return pre.factor;
  }
  return std::nullopt;
}

constexpr std::string_view kBitStems[] = {"bit", "bits"};
constexpr std::string_view kBitSlashStems[] = {"bit", "bits", "b"};
constexpr std::string_view kBpsStems[] = {"bps"};

bool token_is(Tokens t, size_t i, TokenKind kind, std::string_view text, bool spaced) {
  return i < t.size() && t[i].kind == kind && t[i].spaced == spaced && t[i].text == text;
}

bool word_is(Tokens t, size_t i, std::string_view lower) {
  return i < t.size() && t[i].kind == TokenKind::Word && t[i].spaced && t[i].lower == lower;
}

// Prefixes that the unit reader does not take (tera, peta, hecto, deci,
// atto, ...): a known unit under one of them is a unit all the same.
constexpr std::string_view kUnreadPrefixes[] = {"da", "T", "P", "E", "Z", "Y", "h", "d", "a", "z", "y"};

bool is_unit_capital(char c) { return c >= 'A' && c <= 'Z'; }

bool is_number_list_item(const Json& v, size_t level) {
  if (v.is_number()) return true;
  if (!v.is_array() || level > 2 || v.items().size() > kListMaxItems) return false;
  for (const Json& it : v.items())
    if (!is_number_list_item(it, level + 1)) return false;
  return true;
}

std::optional<Json> parse_number_list(std::u32string_view c, size_t& cursor, size_t depth) {
  if (depth > 3 || cursor >= c.size() || c[cursor] != U'[') return std::nullopt;
  ++cursor;
  std::vector<Json> items;
  for (;;) {
    skip_space(c, cursor);
    if (cursor >= c.size()) return std::nullopt;
    if (c[cursor] == U']') {
      ++cursor;
      return Json::array(std::move(items));
    }
    if (c[cursor] == U'[') {
      std::optional<Json> inner = parse_number_list(c, cursor, depth + 1);
      if (!inner) return std::nullopt;
      items.push_back(std::move(*inner));
    } else {
      std::string num;
      while (cursor < c.size() && is_number_char(c[cursor])) num.push_back(static_cast<char>(c[cursor++]));
      // The decimal float grammar only: no "inf" or "nan" words can get here.
      std::optional<double> x = read_f64_text(num);
      if (num.empty() || !x || !std::isfinite(*x)) return std::nullopt;
      items.push_back(json_float(*x));
    }
    if (items.size() > kListMaxItems) return std::nullopt;
    skip_space(c, cursor);
    if (cursor >= c.size()) return std::nullopt;
    if (c[cursor] == U',') {
      ++cursor;
      continue;
    }
    if (c[cursor] == U']') {
      ++cursor;
      return Json::array(std::move(items));
    }
    return std::nullopt;
  }
}

}  // namespace

std::optional<CountUnitAfter> read_count_unit_after(Tokens t, size_t p) {
  if (p + 1 >= t.size() || t[p + 1].kind != TokenKind::Word) return std::nullopt;
  const QuestionToken& u = t[p + 1];
  if (std::optional<double> f = rate_prefix(u.text, kRateSymbolPrefixes, kBpsStems))
    return CountUnitAfter{u.text, 1, *f};
  if (std::optional<double> f = rate_prefix(u.text, kRateSymbolPrefixes, kBitSlashStems)) {
    if (token_is(t, p + 2, TokenKind::Mark, "/", false) && token_is(t, p + 3, TokenKind::Word, "s", false))
      return CountUnitAfter{u.text + "/s", 3, *f};
  }
  std::optional<double> f = rate_prefix(u.lower, kRateWordPrefixes, kBitStems);
  if (!f) f = rate_prefix(u.text, kRateSymbolPrefixes, kBitStems);
  if (f && word_is(t, p + 2, "per") && word_is(t, p + 3, "second"))
    return CountUnitAfter{u.text + " " + t[p + 2].text + " " + t[p + 3].text, 3, *f};
  return std::nullopt;
}

bool meaning_takes_bit_rate(std::string_view meaning) {
  const std::string lower = lower_text(meaning);
  const std::string_view m = lower;
  const std::string_view said = "in bit/s";
  for (size_t at = m.find(said); at != std::string_view::npos; at = m.find(said, at + 1)) {
    if (at > 0 && m[at - 1] != ' ') continue;
    const std::string_view rest = m.substr(at + said.size());
    // "in bit/s per Hz" is a rate per hertz, not a rate.
    if (rest.empty() || rest[0] == ',' || rest[0] == ';' || rest.substr(0, 2) == " (") return true;
  }
  return false;
}

std::optional<UnknownUnitAfter> read_unknown_unit_after(Tokens t, size_t p) {
  const size_t n = t.size();
  if (p + 1 >= n || t[p + 1].kind != TokenKind::Word) return std::nullopt;
  const std::optional<UnitAfter> known = read_unit_after(t, p);
  // Words joined by "/" (and "^", "*") with nothing between them.
  std::string text = t[p + 1].text;
  size_t end = p + 2;
  bool slash = false;
  while (end < n && !t[end].spaced && end - p <= kUnitMaxTokens) {
    const QuestionToken& u = t[end];
    const bool mark = u.kind == TokenKind::Mark && (u.text == "/" || u.text == "^" || u.text == "*");
    const bool exponent = u.kind == TokenKind::Number && t[end - 1].text == "^";
    if (u.kind != TokenKind::Word && !mark && !exponent) break;
    slash = slash || u.text == "/";
    text += u.text;
    ++end;
  }
  const size_t count = end - p - 1;
  if (slash && count >= 3 && t[end - 1].kind != TokenKind::Mark) {
    const std::optional<CountUnitAfter> rate = read_count_unit_after(t, p);
    if ((known && known->token_count >= count) || (rate && rate->token_count >= count)) return std::nullopt;
    return UnknownUnitAfter{std::move(text), count};
  }
  if (known) return std::nullopt;
  // One word: a known unit under a prefix the unit reader lacks. A single
  // lower-case letter after it ("as", "at", "am") is an ordinary word.
  const std::string& w = t[p + 1].text;
  for (std::string_view pre : kUnreadPrefixes) {
    if (w.size() <= pre.size() || std::string_view(w).substr(0, pre.size()) != pre) continue;
    const std::string_view rest = std::string_view(w).substr(pre.size());
    const std::optional<UnitRow> row = unit_table(rest);
    if (!row || !row->prefix) continue;
    if (rest.size() == 1 && !is_unit_capital(rest[0])) continue;
    return UnknownUnitAfter{w, 1};
  }
  return std::nullopt;
}

std::vector<char> value_unit_tokens(Tokens tokens) {
  std::vector<char> out(tokens.size(), 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Number) continue;
    size_t count = 0;
    if (std::optional<UnitAfter> u = read_unit_after(tokens, i)) count = u->token_count;
    if (std::optional<CountUnitAfter> r = read_count_unit_after(tokens, i)) count = std::max(count, r->token_count);
    if (std::optional<UnknownUnitAfter> u = read_unknown_unit_after(tokens, i)) count = std::max(count, u->token_count);
    for (size_t k = i + 1; k <= i + count && k < tokens.size(); ++k) out[k] = 1;
  }
  return out;
}

std::optional<Json> parse_value_list(std::string_view text) {
  const std::string_view s = trim_white_space(text);
  const bool tuple = s.size() >= 2 && s.front() == '(' && s.back() == ')';
  std::string source;
  if (tuple) {
    source.reserve(s.size());
    source.push_back('[');
    source.append(s.substr(1, s.size() - 2));
    source.push_back(']');
  } else {
    source.assign(text.data(), text.size());
  }
  JsonParse parsed = json_parse(source);
  if (parsed.ok) {
    if (!list_array_ok(parsed.value)) return std::nullopt;
    return std::move(parsed.value);
  }
  const std::u32string c = decode(trim_white_space(source));
  size_t cursor = 0;
  std::optional<Json> list = parse_number_list(c, cursor, 0);
  if (!list || cursor != c.size() || !list_array_ok(*list)) return std::nullopt;
  return list;
}

bool nearly_equal(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const double scale = std::fmax(std::fmax(std::fabs(a), std::fabs(b)), 1e-300);
  return std::fabs(a - b) <= 1e-9 * scale;
}

bool number_lists_equal(const Json& a, const Json& b) {
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!number_lists_equal(a.items()[i], b.items()[i])) return false;
    return true;
  }
  if (a.is_number() && b.is_number()) {
    return nearly_equal(json_number_value(a), json_number_value(b));
  }
  return false;
}

}  // namespace qv::ask
