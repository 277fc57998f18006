// Filling explanation templates from an answer object. A template comes
// back whole or not at all: one placeholder that cannot be filled spoils the
// text.
#include "qv_engine/engine/explain/explain.h"

#include <cmath>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

bool valid_name(std::string_view name) {
  if (name.empty() || !(utf8::is_ascii_letter(name[0]) || name[0] == '_')) return false;
  for (char c : name)
    if (!(utf8::is_ascii_letter(c) || utf8::is_ascii_digit(c) || c == '_')) return false;
  return true;
}

const Json kEmptyObject = Json::object();

const Json& object_member(const Json& answer, std::string_view name) {
  if (!answer.is_object()) return kEmptyObject;
  const Json* m = answer.find(name);
  return m && m->is_object() ? *m : kEmptyObject;
}

// A number as explanations write it: six significant digits, and an
// infinity as the window shows one, ∞ or −∞ (with the minus sign U+2212).
std::string explained_number(double x) {
  if (std::isinf(x)) return x > 0 ? "\u221e" : "\u2212\u221e";
  return format_sig(x, 6);
}

std::optional<std::string> format_value_at(const Json& v, size_t depth) {
  if (depth > kJsonMaxDepth) return std::nullopt;
  switch (v.type()) {
    case Json::Type::Null:
      return std::nullopt;
    case Json::Type::Bool:
      return std::string(v.as_bool() ? "yes" : "no");
    case Json::Type::String:
      return v.as_string();
    case Json::Type::Number: {
      const std::string_view t = v.number_text();
      if (t.find_first_of(".eE") != std::string::npos) {
        std::optional<double> x = read_f64_text(t);
        return explained_number(x ? *x : NAN);
      }
      return t == "-0" ? std::string("0") : std::string(t);
    }
    case Json::Type::Array: {
      std::string out = "[";
      bool first = true;
      for (const Json& item : v.items()) {
        std::optional<std::string> s = format_value_at(item, depth + 1);
        if (!s) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += *s;
      }
      out += ']';
      return out;
    }
    case Json::Type::Object: {
      const auto& members = v.members();
      if (members.size() == 2 && ((members[0].first == "re" && members[1].first == "im") ||
                                  (members[0].first == "im" && members[1].first == "re"))) {
        const Json* re = v.find("re");
        const Json* im = v.find("im");
        std::optional<double> r, i;
        if (re->is_number()) r = read_f64_text(re->number_text());
        if (im->is_number()) i = read_f64_text(im->number_text());
        if (!r || !i) return std::nullopt;
        const bool negative = !std::isnan(*i) && std::signbit(*i);
        return explained_number(*r) + (negative ? " - " : " + ") + explained_number(std::fabs(*i)) + "i";
      }
      std::string out = "{";
      bool first = true;
      for (const JsonMember& m : members) {
        std::optional<std::string> s = format_value_at(m.second, depth + 1);
        if (!s) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += m.first;
        out += ": ";
        out += *s;
      }
      out += '}';
      return out;
    }
  }
  return std::nullopt;
}

// The unit text of an entry: a string as it is, missing or null as empty,
// anything else as compact JSON; "1" means no unit.
std::string unit_text(const Json& entry) {
  const Json* u = entry.find("unit");
  std::string unit;
  if (u && u->is_string()) {
    unit = u->as_string();
  } else if (u && !u->is_null()) {
    unit = json_write(*u);
  }
  if (unit == "1") unit.clear();
  return unit;
}

// The entry of a name as {val:name} finds it: the output, else the input.
const Json* value_entry(const Json& inputs, const Json& outputs, std::string_view name) {
  const Json* entry = outputs.find(name);
  return entry ? entry : inputs.find(name);
}

// The text of one part of a complex value: a number (not NaN) as
// explanations write it, or a non-empty text as it is.
std::optional<std::string> part_text(const Json& value) {
  if (value.is_string()) {
    if (value.as_string().empty()) return std::nullopt;
    return value.as_string();
  }
  if (!value.is_number()) return std::nullopt;
  const std::optional<double> x = read_f64_text(value.number_text());
  if (!x || std::isnan(*x)) return std::nullopt;
  return format_value_at(value, 0);
}

// {cx:r,x}: the entries of the real and the imaginary part (x may be
// absent) as one complex value with its unit, or nothing.
std::optional<std::string> complex_text(const Json* re_entry, const Json* im_entry) {
  if (!re_entry || !re_entry->is_object()) return std::nullopt;
  const Json* re = re_entry->find("value");
  std::optional<std::string> re_text = re ? part_text(*re) : std::nullopt;
  if (!re_text) return std::nullopt;
  const std::string re_unit = unit_text(*re_entry);
  auto with_unit = [](std::string text, const std::string& unit) {
    if (!unit.empty()) text += ' ' + unit;
    return text;
  };
  if (!im_entry) return with_unit(std::move(*re_text), re_unit);
  if (!im_entry->is_object()) return std::nullopt;
  const Json* im = im_entry->find("value");
  if (!im) return std::nullopt;
  // The sign character between the parts and the imaginary part's text
  // after the "j".
  std::string joint, im_text;
  if (im->is_number()) {
    const std::optional<double> x = read_f64_text(im->number_text());
    if (!x || std::isnan(*x)) return std::nullopt;
    if (*x == 0) return with_unit(std::move(*re_text), re_unit);
    joint = *x < 0 ? " \u2212 j" : " + j";
    const std::string_view t = im->number_text();
    if (t.find_first_of(".eE") == std::string_view::npos) {
      im_text = std::string(t.front() == '-' ? t.substr(1) : t);  // an integer as written, without its sign
    } else {
      im_text = explained_number(std::fabs(*x));
    }
  } else {
    std::optional<std::string> s = part_text(*im);
    if (!s) return std::nullopt;
    joint = " + j(";
    im_text = *s + ")";
  }
  const std::string im_unit = unit_text(*im_entry);
  if (im_unit == re_unit) return with_unit(*re_text + joint + im_text, re_unit);
  return with_unit(*re_text, re_unit) + joint + with_unit(std::move(im_text), im_unit);
}

}  // namespace

std::optional<Placeholder> parse_placeholder(std::string_view rest) {
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = rest.substr(0, colon);
  if (kind != "in" && kind != "out" && kind != "val" && kind != "unit" && kind != "cx") return std::nullopt;
  const size_t close = rest.find('}', colon + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = rest.substr(colon + 1, close - colon - 1);
  std::string_view imag_name;
  if (kind == "cx") {
    // Two names, the real part's and the imaginary part's, joined by a comma.
    const size_t comma = name.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    imag_name = name.substr(comma + 1);
    name = name.substr(0, comma);
    if (!valid_name(imag_name)) return std::nullopt;
  }
  if (!valid_name(name)) return std::nullopt;
  return Placeholder{std::string(kind), std::string(name), std::string(imag_name), close + 1};
}

std::optional<std::string> fill_explanation(std::string_view templ, const Json& answer) {
  const Json& inputs = object_member(answer, "inputs");
  const Json& outputs = object_member(answer, "outputs");
  std::string out;
  out.reserve(templ.size() + 32);
  bool fillable = true;
  size_t i = 0;
  while (i < templ.size()) {
    const size_t brace = templ.find('{', i);
    if (brace == std::string_view::npos) {
      out.append(templ.substr(i));
      break;
    }
    out.append(templ.substr(i, brace - i));
    std::optional<Placeholder> ph = parse_placeholder(templ.substr(brace + 1));
    if (!ph) {
      out += '{';
      i = brace + 1;
      continue;
    }
    i = brace + 1 + ph->length;
    if (ph->kind == "cx") {
      std::optional<std::string> text =
          complex_text(value_entry(inputs, outputs, ph->name), value_entry(inputs, outputs, ph->imag_name));
      if (text) {
        out += *text;
      } else {
        fillable = false;
      }
      continue;
    }
    const Json* entry = nullptr;
    if (ph->kind == "in") {
      entry = inputs.find(ph->name);
    } else if (ph->kind == "out") {
      entry = outputs.find(ph->name);
    } else {
      entry = outputs.find(ph->name);
      if (!entry) entry = inputs.find(ph->name);
    }
    if (!entry || !entry->is_object()) {
      fillable = false;
      continue;
    }
    const std::string unit = unit_text(*entry);
    if (ph->kind == "unit") {
      if (unit.empty()) fillable = false;
      out += unit;
      continue;
    }
    const Json* value = entry->find("value");
    std::optional<std::string> text = value ? format_answer_value(*value) : std::nullopt;
    if (!text) {
      fillable = false;
      continue;
    }
    out += *text;
    if (!unit.empty()) {
      out += ' ';
      out += unit;
    }
  }
  if (!fillable) return std::nullopt;
  return out;
}

std::optional<std::string> format_answer_value(const Json& value) { return format_value_at(value, 0); }

}  // namespace qv
