// Units after numbers, lists of numbers written in questions, and the
// tolerance with which question readers compare numbers.
#include "ask/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qv_engine/engine/solve/given.h"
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
