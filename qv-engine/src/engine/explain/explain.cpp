// Filling explanation templates from an answer object. A template comes
// back whole or not at all: one placeholder that cannot be filled spoils the
// text.
#include "qv_engine/engine/explain/explain.h"

#include <cmath>
#include <initializer_list>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/units/units.h"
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

constexpr std::string_view kTypesetMinus = "\u2212";

// A complex value writes its minus signs alike: when one of them is the
// minus sign U+2212, every '-' of the texts (a part's sign, an exponent's)
// becomes one too.
void one_kind_of_minus(std::initializer_list<std::string*> texts) {
  bool typeset = false;
  for (const std::string* t : texts) typeset = typeset || t->find(kTypesetMinus) != std::string::npos;
  if (!typeset) return;
  for (std::string* t : texts) {
    for (size_t at = t->find('-'); at != std::string::npos; at = t->find('-', at + kTypesetMinus.size()))
      t->replace(at, 1, kTypesetMinus);
  }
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
        std::string re_text = explained_number(*r), joint = negative ? " - " : " + ",
                    im_text = explained_number(std::fabs(*i)) + "i";
        one_kind_of_minus({&re_text, &joint, &im_text});
        return re_text + joint + im_text;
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
  one_kind_of_minus({&*re_text, &joint, &im_text});
  const std::string im_unit = unit_text(*im_entry);
  if (im_unit == re_unit) return with_unit(*re_text + joint + im_text, re_unit);
  return with_unit(*re_text, re_unit) + joint + with_unit(std::move(im_text), im_unit);
}

// Does a value, as an explanation writes it, read as one ("1", "-1"; also
// 1.0 and 0.9999999, written "1")? A counted noun after it is singular.
bool reads_as_one(std::string_view text) {
  if (text.substr(0, 3) == "\u2212") {
    text.remove_prefix(3);
  } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    text.remove_prefix(1);
  }
  return text == "1";
}

// A value this many times smaller than its scale is what rounding left of
// an exact zero: some hundred roundings of a double's last digit.
constexpr double kRoundingResidue = 1e-13;

// The scale of {...~a*b/c}: the named values multiplied, or divided by
// those after a "/", each looked up as {val:...} is. An output is in SI
// units; an input counts only without a unit, since a unit typed with it
// may scale it. Nothing when a value is missing or not a finite number, or
// the scale is 0 or beyond the doubles.
std::optional<double> scale_value(const std::vector<ScaleFactor>& scale, const Json& inputs, const Json& outputs) {
  double product = 1.0;
  for (const ScaleFactor& f : scale) {
    const Json* entry = outputs.find(f.name);
    if (!entry) {
      entry = inputs.find(f.name);
      if (entry && entry->is_object() && !unit_text(*entry).empty()) return std::nullopt;
    }
    const Json* v = entry && entry->is_object() ? entry->find("value") : nullptr;
    if (!v || !v->is_number()) return std::nullopt;
    const std::optional<double> x = read_f64_text(v->number_text());
    if (!x || !std::isfinite(*x)) return std::nullopt;
    product = f.divides ? product / *x : product * *x;
  }
  if (product == 0 || !std::isfinite(product)) return std::nullopt;
  return product;
}

// The text of {in:...}, {out:...} or {val:...} for the value of its entry
// and the entry's unit text: the value and its unit, "0 within rounding"
// for a number that is rounding residue against the scale after "~", and
// the counted noun after the value for "|one|other" (a number or a text,
// without a unit).
std::optional<std::string> value_text(const Placeholder& ph, const Json& value, const std::string& unit,
                                      const Json& inputs, const Json& outputs) {
  std::optional<std::string> text = format_answer_value(value);
  if (!text) return std::nullopt;
  bool residue = false;
  if (!ph.scale.empty() && value.is_number()) {
    const std::optional<double> x = read_f64_text(value.number_text());
    const std::optional<double> scale = scale_value(ph.scale, inputs, outputs);
    if (x && scale && *x != 0 && std::fabs(*x) <= kRoundingResidue * std::fabs(*scale)) {
      *text = "0";
      residue = true;
    }
  }
  if (!ph.one.empty()) {
    if (!unit.empty() || !(value.is_number() || value.is_string())) return std::nullopt;
    const std::string& noun = reads_as_one(*text) ? ph.one : ph.other;
    *text += ' ';
    *text += noun;
  } else if (!unit.empty()) {
    *text += ' ';
    *text += unit;
  }
  if (residue) *text += " within rounding";
  return text;
}

// A text of a placeholder's form, after "?" or between "|": one or more
// characters, none of them a brace or a mark that begins a form.
bool valid_form_text(std::string_view text) {
  return !text.empty() && text.find_first_of("{}?|~") == std::string_view::npos;
}

// The forms after the name of {in:...}, {out:...} and {val:...}, each at
// most once and in this order: "?text", "|one|other", "~a*b/c".
bool read_forms(std::string_view forms, Placeholder& ph) {
  if (!forms.empty() && forms.front() == '?') {
    const std::string_view text = forms.substr(1, forms.find_first_of("|~", 1) - 1);
    if (!valid_form_text(text)) return false;
    ph.absent = std::string(text);
    forms.remove_prefix(1 + text.size());
  }
  if (!forms.empty() && forms.front() == '|') {
    const size_t bar = forms.find('|', 1);
    if (bar == std::string_view::npos) return false;
    const std::string_view one = forms.substr(1, bar - 1);
    const std::string_view other = forms.substr(bar + 1, forms.find('~', bar + 1) - bar - 1);
    if (!valid_form_text(one) || !valid_form_text(other)) return false;
    ph.one = std::string(one);
    ph.other = std::string(other);
    forms.remove_prefix(bar + 1 + other.size());
  }
  if (!forms.empty() && forms.front() == '~') {
    forms.remove_prefix(1);
    bool divides = false;
    while (true) {
      const size_t op = forms.find_first_of("*/");
      const std::string_view name = forms.substr(0, op);
      if (!valid_name(name)) return false;
      ph.scale.push_back({std::string(name), divides});
      if (op == std::string_view::npos) return true;
      divides = forms[op] == '/';
      forms.remove_prefix(op + 1);
    }
  }
  return forms.empty();
}

// The number of {if:x=...}: an optional sign, digits with at most one
// point, and an optional exponent, as a template writes a plain number.
bool number_literal(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty() || !(utf8::is_ascii_digit(text[0]) || text[0] == '.')) return false;
  if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
  return read_f64_text(text).has_value();
}

// A number in SI units, with the dimension of its unit when it has one.
struct SiNumber {
  double value = 0;
  std::optional<Dim> dim;
};

// The value of an entry in SI units: a number without a unit as it is, one
// with a unit scaled by that unit's reading; nothing for a missing entry, a
// value that is no finite-or-infinite number, or a unit that does not read.
std::optional<SiNumber> si_number(const Json* entry) {
  if (!entry || !entry->is_object()) return std::nullopt;
  const Json* v = entry->find("value");
  if (!v || !v->is_number()) return std::nullopt;
  const std::optional<double> x = read_f64_text(v->number_text());
  if (!x || std::isnan(*x)) return std::nullopt;
  const std::string unit = unit_text(*entry);
  if (unit.empty()) return SiNumber{*x, std::nullopt};
  const UnitReading reading = read_unit(unit);
  if (!reading.ok()) return std::nullopt;
  const UnitScale& u = reading.value();
  return SiNumber{*x * u.scale + u.offset, u.dim};
}

// The value b of an {if:a=b} or {all:a=b}: the named value, or the number.
std::optional<SiNumber> compared_with(const Placeholder& ph, const Json& inputs, const Json& outputs) {
  if (valid_name(ph.equals)) return si_number(value_entry(inputs, outputs, ph.equals));
  if (const std::optional<double> x = read_f64_text(ph.equals)) return SiNumber{*x, std::nullopt};
  return std::nullopt;
}

// Do two numbers in SI units agree: of one dimension, and the same as
// written with six significant digits ("1" for 0.9999999, and -0 the same
// as 0)?
bool agree(const SiNumber& a, const SiNumber& b) {
  if (a.dim && b.dim && *a.dim != *b.dim) return false;
  const std::optional<double> a_written = read_f64_text(format_sig(a.value, 6));
  const std::optional<double> b_written = read_f64_text(format_sig(b.value, 6));
  return a_written && b_written && *a_written == *b_written;
}

// Does the condition of an {if:a=b} hold: are a and b numbers that read the
// same, in SI units, with the six significant digits explanations write?
// {if:a>b} and {if:a<b}: are they numbers of one dimension that do not read
// the same, a above (below) b?
bool clause_condition_holds(const Placeholder& ph, const Json& inputs, const Json& outputs) {
  const std::optional<SiNumber> a = si_number(value_entry(inputs, outputs, ph.name));
  const std::optional<SiNumber> b = compared_with(ph, inputs, outputs);
  if (!a || !b) return false;
  if (ph.relation == '=') return agree(*a, *b);
  if (a->dim && b->dim && *a->dim != *b->dim) return false;
  if (agree(*a, *b)) return false;
  return ph.relation == '>' ? a->value > b->value : a->value < b->value;
}

// Does the condition of an {all:a=b} hold: is a a list of one or more
// numbers, each of which agrees with b as {if:...} has it, with a's unit?
// The list is the entry's "whole" when it has one (the value before the
// caller shortened it for the text), else its "value".
bool list_condition_holds(const Placeholder& ph, const Json& inputs, const Json& outputs) {
  const Json* entry = value_entry(inputs, outputs, ph.name);
  const Json* list = nullptr;
  if (entry && entry->is_object()) {
    list = entry->find("whole");
    if (!list) list = entry->find("value");
  }
  const std::optional<SiNumber> b = compared_with(ph, inputs, outputs);
  if (!list || !list->is_array() || list->items().empty() || !b) return false;
  for (const Json& item : list->items()) {
    Json one = Json::object({{"value", item}});
    if (const Json* unit = entry->find("unit")) one.set("unit", *unit);
    const std::optional<SiNumber> a = si_number(&one);
    if (!a || !agree(*a, *b)) return false;
  }
  return true;
}

}  // namespace

std::optional<Placeholder> parse_placeholder(std::string_view rest) {
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = rest.substr(0, colon);
  if (kind != "in" && kind != "out" && kind != "val" && kind != "unit" && kind != "cx" && kind != "if" &&
      kind != "all")
    return std::nullopt;
  const size_t close = rest.find('}', colon + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = rest.substr(colon + 1, close - colon - 1);
  Placeholder ph{std::string(kind), {}, {}, {}, {}, {}, {}, {}, close + 1};
  if (kind == "cx") {
    // Two names, the real part's and the imaginary part's, joined by a comma.
    const size_t comma = name.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view imag_name = name.substr(comma + 1);
    name = name.substr(0, comma);
    if (!valid_name(imag_name)) return std::nullopt;
    ph.imag_name = std::string(imag_name);
  } else if (kind == "if" || kind == "all") {
    // A name, "=" (or for "if" also ">" or "<"), and another name or a
    // number.
    const size_t eq = name.find_first_of(kind == "if" ? "=<>" : "=");
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view equals = name.substr(eq + 1);
    if (!valid_name(equals) && !number_literal(equals)) return std::nullopt;
    ph.equals = std::string(equals);
    ph.relation = name[eq];
    name = name.substr(0, eq);
  } else if (kind != "unit") {
    const size_t forms = name.find_first_of("?|~");
    if (forms != std::string_view::npos) {
      if (!read_forms(name.substr(forms), ph)) return std::nullopt;
      name = name.substr(0, forms);
    }
  }
  if (!valid_name(name)) return std::nullopt;
  ph.name = std::string(name);
  return ph;
}

std::optional<std::string> fill_explanation(std::string_view templ, const Json& answer) {
  const Json& inputs = object_member(answer, "inputs");
  const Json& outputs = object_member(answer, "outputs");
  std::string out;
  out.reserve(templ.size() + 32);
  bool fillable = true;
  // The open clauses, innermost last: whether each stands, and whether its
  // {else} has come. Text and placeholders count only where all stand.
  struct Clause {
    bool stands;
    bool after_else;
  };
  std::vector<Clause> clauses;
  size_t standing = 0;  // how many of the open clauses, from the outermost, stand
  auto active = [&] { return standing == clauses.size(); };
  size_t i = 0;
  while (i < templ.size()) {
    const size_t brace = templ.find('{', i);
    if (brace == std::string_view::npos) {
      if (active()) out.append(templ.substr(i));
      break;
    }
    if (active()) out.append(templ.substr(i, brace - i));
    const std::string_view rest = templ.substr(brace + 1);
    if (!clauses.empty() && (rest.substr(0, 5) == "else}" || rest.substr(0, 4) == "end}")) {
      Clause& c = clauses.back();
      if (rest[1] == 'l') {
        if (c.after_else) fillable = false;  // a second {else}
        c.after_else = true;
        c.stands = !c.stands && standing >= clauses.size() - 1;
        i = brace + 1 + 5;
      } else {
        clauses.pop_back();
        i = brace + 1 + 4;
      }
      // The count of standing clauses from the outermost, after the change.
      standing = 0;
      while (standing < clauses.size() && clauses[standing].stands) ++standing;
      continue;
    }
    std::optional<Placeholder> ph = parse_placeholder(rest);
    if (!ph) {
      if (active()) out += '{';
      i = brace + 1;
      continue;
    }
    i = brace + 1 + ph->length;
    if (ph->kind == "if" || ph->kind == "all") {
      const bool stands = active() && (ph->kind == "if" ? clause_condition_holds(*ph, inputs, outputs)
                                                        : list_condition_holds(*ph, inputs, outputs));
      clauses.push_back({stands, false});
      if (stands) ++standing;
      continue;
    }
    if (!active()) continue;  // a placeholder of a clause that does not stand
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
    if (!entry && ph->absent) {
      // What the value is when it is not given, as the template says it.
      out += *ph->absent;
      if (!ph->one.empty()) out += ' ' + (reads_as_one(*ph->absent) ? ph->one : ph->other);
      continue;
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
    std::optional<std::string> text = value ? value_text(*ph, *value, unit, inputs, outputs) : std::nullopt;
    if (!text) {
      fillable = false;
      continue;
    }
    out += *text;
  }
  if (!fillable || !clauses.empty()) return std::nullopt;  // also a clause left open
  return out;
}

std::optional<std::string> format_answer_value(const Json& value) { return format_value_at(value, 0); }

}  // namespace qv
