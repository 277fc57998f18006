// Given inputs: JSON request values, quantity texts, the texts messages show
// of a given value, and the number-text readers of the engine.
#include "qv_engine/engine/solve/given.h"

#include <cmath>

#include "qv_engine/fault.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {


using utf8::ascii_iequal;

// Digits only, at least one, within 64 bits unsigned.
std::optional<uint64_t> read_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!utf8::is_ascii_digit(c)) return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The JSON value's repr appended to out; once out holds more than `bytes`
// bytes the rest is left out (SIZE_MAX: never).
void json_repr_into(std::string& out, const Json& j, size_t depth, size_t bytes) {
  if (depth > kJsonMaxDepth) throw ProgramFault("json_repr: value nested too deeply");
  if (out.size() > bytes) return;
  switch (j.type()) {
    case Json::Type::Null:
      out += "None";
      return;
    case Json::Type::Bool:
      out += j.as_bool() ? "True" : "False";
      return;
    case Json::Type::Number: {
      const std::string_view t = j.number_text();
      if (std::optional<int64_t> i = read_i64_text(t)) {
        out += repr_int(*i);
        return;
      }
      std::optional<double> x = read_f64_text(t);
      out += repr_float(x && std::isfinite(*x) ? *x : NAN);
      return;
    }
    case Json::Type::String:
      out += bytes == SIZE_MAX ? repr_str(j.as_string()) : quoted_text(j.as_string());
      return;
    case Json::Type::Array: {
      out += '[';
      bool first = true;
      for (const Json& item : j.items()) {
        if (out.size() > bytes) return;
        if (!first) out += ", ";
        first = false;
        json_repr_into(out, item, depth + 1, bytes);
      }
      out += ']';
      return;
    }
    case Json::Type::Object: {
      out += '{';
      bool first = true;
      for (const JsonMember& m : j.members()) {
        if (out.size() > bytes) return;
        if (!first) out += ", ";
        first = false;
        out += bytes == SIZE_MAX ? repr_str(m.first) : quoted_text(m.first);
        out += ": ";
        json_repr_into(out, m.second, depth + 1, bytes);
      }
      out += '}';
      return;
    }
  }
}

// The length of the escape that starts with the backslash at text[i], as
// repr writes them (\\, \', \", \t, \n, \r, \xNN, \uNNNN, \UNNNNNNNN); 1
// when none starts there.
size_t written_escape_length(std::string_view text, size_t i) {
  if (text.size() - i < 2) return 1;
  size_t hex = 0;
  switch (text[i + 1]) {
    case '\\':
    case '\'':
    case '"':
    case 't':
    case 'n':
    case 'r':
      return 2;
    case 'x':
      hex = 2;
      break;
    case 'u':
      hex = 4;
      break;
    case 'U':
      hex = 8;
      break;
    default:
      return 1;
  }
  if (text.size() - i - 2 < hex) return 1;
  for (size_t k = i + 2; k < i + 2 + hex; ++k) {
    const char c = text[k];
    if (!(utf8::is_ascii_digit(c) || (c >= 'a' && c <= 'f'))) return 1;
  }
  return 2 + hex;
}

}  // namespace

std::optional<int64_t> read_i64_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::optional<uint64_t> m = read_digits(text);
  if (!m) return std::nullopt;
  if (negative) {
    if (*m > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - *m);
  }
  if (*m > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(*m);
}

std::optional<uint64_t> read_u64_text(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  return read_digits(text);
}

std::optional<double> read_f64_text(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  bool word = ascii_iequal(s, "inf") || ascii_iequal(s, "infinity") || ascii_iequal(s, "nan");
  if (!word) {
    size_t i = 0, mantissa_digits = 0;
    while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i, ++mantissa_digits;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      size_t exp_digits = 0;
      while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i, ++exp_digits;
      if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
  }
  // The text is now a float literal in the common subset of both grammars.
  return parse_float_text(text);
}

InputValue json_to_input(const Json& j) {
  switch (j.type()) {
    case Json::Type::Number: {
      const std::string_view t = j.number_text();
      if (std::optional<int64_t> i = read_i64_text(t)) return InputValue::integer(*i);
      std::optional<double> x = read_f64_text(t);
      return InputValue::number(x && !std::isinf(*x) ? *x : NAN);
    }
    case Json::Type::String:
      return InputValue::text(j.as_string());
    default:
      return InputValue::json(j);
  }
}

std::vector<GivenInput> json_request_inputs(const Json& request, size_t limit) {
  std::vector<GivenInput> out;
  const Json* inputs = request.is_object() ? request.find("inputs") : nullptr;
  if (inputs == nullptr) return out;
  if (inputs->is_object()) {
    for (const JsonMember& m : inputs->members()) {
      if (out.size() >= limit) break;
      out.push_back({m.first, json_to_input(m.second)});
    }
  } else if (inputs->is_array()) {
    for (const Json& item : inputs->items()) {
      if (out.size() >= limit) break;
      std::string name;
      Json value;
      if (item.is_array()) {
        const std::vector<Json>& pair = item.items();
        if (!pair.empty() && pair[0].is_string()) name = pair[0].as_string();
        if (pair.size() > 1) value = pair[1];
      }
      out.push_back({std::move(name), json_to_input(value)});
    }
  }
  return out;
}

std::optional<Quantity> split_quantity(const InputValue& value, std::string_view default_unit) {
  if (value.is_integer()) return Quantity{static_cast<double>(value.as_integer()), std::string(default_unit)};
  if (value.is_number()) return Quantity{value.as_number(), std::string(default_unit)};
  if (value.is_json()) return std::nullopt;
  // The number is ASCII, so after the leading white space it is read byte by
  // byte; everything after it is the unit.
  std::string_view s = trim_white_space(value.as_text());
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    ++i;
    if (i == s.size()) return std::nullopt;
  }
  size_t digits_from = i;
  while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i;
  if (i == digits_from) {
    if (!(i + 1 < s.size() && s[i] == '.' && utf8::is_ascii_digit(s[i + 1]))) return std::nullopt;
    i += 2;
    while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i;
  } else if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && utf8::is_ascii_digit(s[i])) ++i;
  }
  i = skip_exponent(s, i);
  std::optional<double> x = read_f64_text(s.substr(0, i));
  if (!x) return std::nullopt;
  std::string_view unit = trim_white_space(s.substr(i));
  return Quantity{*x, std::string(unit.empty() ? default_unit : unit)};
}

std::string json_repr(const Json& j) {
  std::string out;
  json_repr_into(out, j, 0, SIZE_MAX);
  return out;
}

std::string clip_quoted(std::string_view text) {
  // The shown text is built piece by piece: a character, or an escape (one
  // that repr wrote into the text, or one written here for a character that
  // is not printable), which counts as many characters as it shows and is
  // never cut.
  std::string out;
  size_t shown = 0, keep = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t before = out.size();
    if (text[i] == '\\') {
      const size_t len = written_escape_length(text, i);
      out.append(text.substr(i, len));
      i += len;
    } else {
      i += append_visible_char(out, text, i);
    }
    shown += out[before] == '\\' ? out.size() - before : 1;
    if (shown <= kQuotedCharsMax - 1) keep = out.size();
    if (shown > kQuotedCharsMax) {
      out.resize(keep);
      return out + "\u2026";
    }
  }
  return out;
}

std::string quoted_text(std::string_view text) {
  // One character more than is shown is enough to make clip_quoted cut.
  size_t end = 0;
  for (size_t chars = 0; end < text.size() && chars <= kQuotedCharsMax; ++chars) {
    UChar32 cp;
    end += utf8::next(text, end, cp);
  }
  return clip_quoted(repr_str(text.substr(0, end)));
}

std::string input_repr(const InputValue& value) {
  if (value.is_text()) return quoted_text(value.as_text());
  if (value.is_integer()) return repr_int(value.as_integer());
  if (value.is_number()) return repr_float(value.as_number());
  // Four bytes a character at most, so this holds more than is shown.
  std::string out;
  json_repr_into(out, value.as_json(), 0, 4 * kQuotedCharsMax);
  return clip_quoted(out);
}

size_t skip_exponent(std::string_view s, size_t i) {
  if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return i;
  size_t j = i + 1;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  if (j >= s.size() || !utf8::is_ascii_digit(s[j])) return i;
  while (j < s.size() && utf8::is_ascii_digit(s[j])) ++j;
  return j;
}

}  // namespace qv
