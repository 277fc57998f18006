// Matching an asked question against a documented question, and the value
// comparisons that the documented questions share.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ask/value_text.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

// Largest magnitude read as an integer value.
constexpr double kMaxWhole = 9e15;

// The tolerance is a millionth of the larger magnitude. 100 and 100.00005 match, as 0.00005 is
// below 0.0001, while 100 and 100.001 do not. There is no absolute tolerance, so zero matches
// practically nothing but zero.
bool relative_match(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  return std::fabs(x - y) <= 1e-6 * std::max({std::fabs(x), std::fabs(y), 1e-300});
}

// NaN stands for a missing member. relative_match refuses it, so two values that both lack "si" do
// not match.
double si_member(const Json& v) {
  if (!v.is_object()) return std::nan("");
  const Json* si = v.find("si");
  return si == nullptr ? std::nan("") : json_number_value(*si);
}

// A text as a list: itself, or wrapped in brackets.
std::optional<Json> text_as_list(const std::string& text) {
  // The text is tried as it stands first, so a list that has brackets is not nested in a second
  // pair.
  if (auto l = parse_value_list(text)) return l;
  return parse_value_list("[" + text + "]");
}

// The number read for an integer or float place.
std::optional<InputValue> plain_value(double x, bool integer) {
  if (!std::isfinite(x)) return std::nullopt;
  if (integer) {
    // For an integer place 3.0 gives 3 and 2.5 gives nothing. The size limit must come before the
    // cast, which is undefined for a double outside the range of int64_t.
    if (x != std::trunc(x) || std::fabs(x) > kMaxWhole) return std::nullopt;
    return InputValue::integer(static_cast<int64_t>(x));
  }
  return InputValue::number(x);
}

bool same_token(const QuestionToken& t, const QuestionToken& q, bool unit_mark) {
  bool same;
  // Case counts if the token is part of a unit or if either side is case significant; otherwise
  // "Area" and "area" are the same.
  if (unit_mark || is_case_significant(t) || is_case_significant(q)) {
    same = t.text == q.text;
  } else {
    same = t.kind == q.kind && t.lower == q.lower;
  }
  // Groups may differ in spacing: "[1, 2]" equals "[1,2]".
  if (!same && t.kind == TokenKind::Group && q.kind == TokenKind::Group)
    same = strip_white_space(t.lower) == strip_white_space(q.lower);
  return same;
}

}  // namespace

// Moves by whole code points, so white space outside ASCII is found and no character is split.
std::string strip_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    UChar32 cp;
    size_t len = utf8::next(text, i, cp);
    if (!utf8::is_white_space(cp)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

bool is_case_significant(const QuestionToken& token) {
  if (token.kind != TokenKind::Word || is_stop_word(token.lower)) return false;
  // Words of one or two characters count as symbols, where "m" and "M" differ. Stop words such as
  // "is" have already left above if the word list holds them.
  if (char_count(token.text) <= 2) return true;
  const std::string& s = token.text;
  size_t i = 0;
  UChar32 cp;
  i += utf8::next(s, i, cp);  // the first character may be a capital
  while (i < s.size()) {
    i += utf8::next(s, i, cp);
    // A capital after the first character marks the word, as in "kPa". "Pressure" passes as an
    // ordinary word because its first letter is not looked at.
    if (cp >= 0 && u_isUUppercase(cp)) return true;
  }
  return false;
}

// True means different. Two numbers are compared by value, so "0.5" and "0.50" agree; other tokens
// are compared by their lower text.
bool token_lists_differ(Tokens a, Tokens b) {
  if (a.size() != b.size()) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind == TokenKind::Number && b[i].kind == TokenKind::Number) {
      if (!nearly_equal(a[i].number, b[i].number)) return true;
    } else if (a[i].lower != b[i].lower) {
      return true;
    }
  }
  return false;
}

Json input_to_json(const InputValue& value) {
  if (value.is_integer()) return Json::number_i64(value.as_integer());
  if (value.is_number()) return json_float(value.as_number());
  if (value.is_text()) return Json::string(value.as_text());
  return value.as_json();
}

// Compares by meaning rather than notation. The formula flag reduces both sides to their "si"
// member; without it, a text and an array can match when the text reads as a list.
bool json_values_match(const Json& a, const Json& b, bool formula) {
  if (formula) return relative_match(si_member(a), si_member(b));
  if (a.is_number()) return b.is_number() && relative_match(json_number_value(a), json_number_value(b));
  if (a.is_string() && b.is_string()) {
    auto la = text_as_list(a.as_string());
    auto lb = text_as_list(b.as_string());
    // Two texts are compared as lists when both can be read so, which makes "1, 2" match "[1, 2]".
    // Otherwise their tokens decide.
    if (la && lb) return json_values_match(*la, *lb, false);
    auto ta = tokenize_question(a.as_string());
    auto tb = tokenize_question(b.as_string());
    return ta.size() == tb.size() && !token_lists_differ(ta, tb);
  }
  if (a.is_string() && b.is_array()) {
    auto la = text_as_list(a.as_string());
    return la && json_values_match(*la, b, false);
  }
  if (a.is_array() && b.is_string()) {
    auto lb = text_as_list(b.as_string());
    return lb && json_values_match(a, *lb, false);
  }
  // Order counts: items are compared pair by pair, and nested lists go through the same rules.
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!json_values_match(a.items()[i], b.items()[i], false)) return false;
    return true;
  }
  return a == b;
}

// Works in two passes: the first compares the wording and the shape of the lists, the second reads
// the values. Any failure gives up the whole match, so a caller never gets part of the inputs.
std::optional<std::vector<GivenInput>> match_documented_question(const DocumentedQuestion& documented,
                                                                 Tokens asked) {
  const std::vector<QuestionToken>& t = documented.tokens;
  if (asked.size() != t.size()) return std::nullopt;
  // One position can hold several readings, as several inputs may be items of the same list.
  std::map<size_t, std::vector<const PlaceReading*>> places;
  for (const DocumentedValue& v : documented.values)
    if (v.placed && v.position < t.size()) places[v.position].push_back(&v.reading);

  for (size_t i = 0; i < t.size(); ++i) {
    auto it = places.find(i);
    if (it == places.end()) {
      bool mark = i < documented.unit_marks.size() && documented.unit_marks[i];
      if (!same_token(t[i], asked[i], mark)) return std::nullopt;
      continue;
    }
    // At a place just the token kind has to agree, since the value is what may differ.
    if (t[i].kind != asked[i].kind) return std::nullopt;
    // A list written with decimal commas is no list of the numbers around
    // its commas: the question's own reading notes it.
    if (asked[i].kind == TokenKind::Group && decimal_comma_in_list(asked[i].text)) return std::nullopt;
    bool has_item = false;
    std::vector<size_t> item_indexes;
    for (const PlaceReading* r : it->second) {
      if (r->kind == PlaceKind::ListItem) {
        has_item = true;
        item_indexes.push_back(r->index);
      }
    }
    if (!has_item) continue;
    auto d = parse_value_list(t[i].text);
    auto l = parse_value_list(asked[i].text);
    if (!d || !l || !d->is_array() || !l->is_array() || d->items().size() != l->items().size())
      return std::nullopt;
    // Items that are no place must keep their documented value. With item 0 of [2, 5] as the
    // place, [3, 5] matches and [3, 6] does not.
    for (size_t k = 0; k < l->items().size(); ++k) {
      if (!l->items()[k].is_number()) return std::nullopt;
      bool placed_here = std::find(item_indexes.begin(), item_indexes.end(), k) != item_indexes.end();
      if (!placed_here && !number_lists_equal(d->items()[k], l->items()[k])) return std::nullopt;
    }
  }

  std::vector<GivenInput> result;
  for (const DocumentedValue& v : documented.values) {
    if (!v.placed) {
      result.push_back({v.name, json_to_input(v.fixed)});
      continue;
    }
    if (v.position >= asked.size()) return std::nullopt;
    const QuestionToken& q = asked[v.position];
    const double x = q.number;
    const PlaceReading& r = v.reading;
    // Stays empty when a case cannot read its value; the test after the switch then ends the
    // match.
    std::optional<InputValue> value;
    switch (r.kind) {
      case PlaceKind::Plain:
        value = plain_value(x, r.integer);
        break;
      case PlaceKind::Percent:
        if (std::isfinite(x)) value = InputValue::number(x / 100.0);
        break;
      case PlaceKind::UnitText: {
        std::string s = q.text;
        // The documented number has the opposite sign of its value, so the asked one is turned
        // too. "+5" becomes "-5", and "-5" becomes "--5", which the next step shortens to "5".
        if (r.negated) {
          size_t k = 0;
          while (k < s.size() && s[k] == '+') ++k;
          s = "-" + s.substr(k);
        }
        for (size_t pos; (pos = s.find("--")) != std::string::npos;) s.erase(pos, 2);
        value = InputValue::text(r.unit.empty() ? s : s + " " + r.unit);
        break;
      }
      case PlaceKind::UnitToSi: {
        // The unit comes from the documented reading. Its tokens in the question were compared by
        // exact text in the first pass.
        UnitReading u = read_unit(r.unit);
        if (u.ok() && std::isfinite(x)) {
          double si = x * u.value().scale + u.value().offset;
          if (std::isfinite(si)) value = InputValue::number(si);
        }
        break;
      }
      case PlaceKind::ListItem: {
        auto l = parse_value_list(q.text);
        if (l && l->is_array() && l->items().size() > r.index && l->items()[r.index].is_number())
          value = plain_value(json_number_value(l->items()[r.index]), r.integer);
        break;
      }
      case PlaceKind::WholeList:
      case PlaceKind::ListText: {
        if (t[v.position].kind != TokenKind::Group) break;
        auto l = parse_value_list(q.text);
        auto d = parse_value_list(t[v.position].text);
        // A flat list cannot take the place of a nested one, though the number of items may
        // differ.
        if (!l || !d || list_depth(*l) != list_depth(*d)) break;
        if (r.kind == PlaceKind::WholeList) {
          value = InputValue::json(std::move(*l));
        } else {
          std::string_view s = trim_white_space(q.text);
          std::string inner = s.size() >= 2 ? std::string(s.substr(1, s.size() - 2)) : std::string();
          // Items parted by white space alone ("[0.5 -0.5]") are written as
          // the form writes a list, parted by a comma and a space.
          if (inner.find(',') == std::string::npos && inner.find('[') == std::string::npos) {
            std::vector<std::string> items;
            for (char& ch : inner)
              if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
            for (const std::string& piece : split_text(inner, ' '))
              if (!trim_white_space(piece).empty()) items.emplace_back(trim_white_space(piece));
            inner = join_texts(items, ", ");
          }
          value = InputValue::text(r.bracketed ? "[" + inner + "]" : inner);
        }
        break;
      }
    }
    if (!value) return std::nullopt;
    result.push_back({v.name, std::move(*value)});
  }
  return result;
}

}  // namespace qv::ask
