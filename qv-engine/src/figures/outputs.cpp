// An answer's outputs as the figures read them, and the value readers and
// text makers every figure kind shares.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "figures/labels.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/strings.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {

namespace {

// Decimal exponent of the first significant digit of a JSON number text
// (an underflowing text has a negative one), saturating.
int64_t leading_exponent(std::string_view s) {
  // Leading zeros before the point do not count. "12.5e2" has two digits before the point, so it
  // gives 1 + 2 = 3; "0.0012e-3" has two zeros after it, so it gives -3 - 3 = -6.
  int64_t digits_before_point = 0;
  int64_t zeros_after_point = 0;
  bool seen_point = false, seen_nonzero = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    char c = s[i];
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (c != '0') seen_nonzero = true;
    if (!seen_point) {
      if (seen_nonzero) ++digits_before_point;
    } else if (!seen_nonzero) {
      ++zeros_after_point;
    }
  }
  int64_t exp = 0;
  if (i < s.size()) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Further digits are dropped once exp reaches 100000000, so it stays below 1000000000 and a
      // very long exponent cannot overflow.
      if (exp < 100000000) exp = exp * 10 + (s[i] - '0');
    }
    if (neg) exp = -exp;
  }
  int64_t lead = digits_before_point > 0 ? digits_before_point - 1 : -(zeros_after_point + 1);
  return exp + lead;
}

}  // namespace


// Parses the number's own JSON text and gives a value only if the whole text converts to a finite
// double. The other readers here build on this, so they share its treatment of overflow and
// underflow.
std::optional<double> finite_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const std::string_view s = v.number_text();
  double x = 0;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  // std::from_chars does not accept a leading plus sign.
  if (begin != end && *begin == '+') ++begin;
  auto r = std::from_chars(begin, end, x, std::chars_format::general);
  // std::from_chars reports the same error for too large and too small and leaves x unchanged, so
  // the text's exponent decides: "1e-400" reads as 0, "1e400" as no number.
  if (r.ec == std::errc::result_out_of_range) {
    // Too small reads as a signed zero; too large is not finite.
    if (leading_exponent(s) < 0) return (!s.empty() && s[0] == '-') ? -0.0 : 0.0;
    return std::nullopt;
  }
  // A match that stops before the end of the text counts as a failure, not as a shorter number.
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

// A procedure key yields one entry per answer value, in the answer's order. For another key the
// single answer value becomes the only entry, or the list stays empty without one. A meaning stays
// empty when no declared symbol matches the name.
std::vector<OutputEntry> answer_outputs(const Model& model, std::string_view key, const Answer& answer) {
  std::vector<OutputEntry> out;
  if (const Procedure* p = model.find_procedure(key)) {
    out.reserve(answer.values.size());
    for (const ValueEntry& v : answer.values) {
      OutputEntry e;
      e.name = v.symbol;
      e.unit = v.unit;
      for (const OutputSpec& o : p->outputs) {
        if (o.symbol == v.symbol) {
          e.meaning = o.meaning;
          break;
        }
      }
      e.value = v.value;
      out.push_back(std::move(e));
    }
    return out;
  }
  if (!answer.value) return out;
  OutputEntry e;
  e.name = answer.target.value_or("");
  e.unit = answer.unit.value_or("");
  if (const Relation* r = model.find_relation(key)) {
    for (const RelationSymbol& s : r->symbols) {
      if (s.name == e.name) {
        e.meaning = s.desc;
        break;
      }
    }
  }
  double x = *answer.value;
  // JSON has no form for infinity or NaN, so such a result is kept as null.
  e.value = std::isfinite(x) ? Json::number(repr_float(x)) : Json::null();
  out.push_back(std::move(e));
  return out;
}

// All or nothing: one item that is not a finite number rejects the whole list. An empty list gives
// an empty vector, so callers that need entries check for that themselves.
std::optional<std::vector<double>> json_numbers(std::span<const Json> items) {
  std::vector<double> out;
  out.reserve(items.size());
  for (const Json& j : items) {
    auto x = finite_number(j);
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}

std::optional<std::string> value_short_text(const Json& v) {
  if (v.is_bool()) return std::string(v.as_bool() ? "yes" : "no");
  if (v.is_string()) {
    size_t n = char_count(v.as_string());
    if (n >= 1 && n <= 48) return v.as_string();
  }
  return std::nullopt;
}

// The forms are tried in a fixed order. The plain number has to come before the complex form,
// because complex_from_json accepts real numbers too and that branch writes no unit.
std::optional<std::string> output_text(const OutputEntry& e) {
  std::string unit = (e.unit.empty() || e.unit == "1") ? std::string() : " " + e.unit;
  if (auto x = finite_number(e.value)) return e.name + " = " + format_sig(*x, 4) + unit;
  if (auto c = complex_from_json(e.value)) return e.name + " = " + complex_text(c->first, c->second);
  if (e.value.is_array()) {
    const auto& items = e.value.items();
    if (!items.empty() && items.size() <= 400) {
      if (auto nums = json_numbers(items)) {
        std::string joined;
        for (size_t i = 0; i < nums->size() && i < 4; ++i) {
          if (i > 0) joined += ", ";
          joined += format_sig((*nums)[i], 4);
        }
        // At most four entries are written out; a fifth or later one shows only as the dots.
        return e.name + " = [" + joined + (nums->size() >= 5 ? ", ..." : "") + "]" + unit;
      }
    }
  }
  if (auto s = value_short_text(e.value)) return e.name + " = " + *s;
  return std::nullopt;
}

// Counts characters rather than bytes, and the dots are part of the limit: with max 10, a longer
// text keeps at most 7 characters plus "...".
std::string shorten_text(std::string_view text, std::size_t max) {
  if (max < 3) max = 3;  // below 3 nothing but the dots would fit
  std::vector<size_t> offs = utf8::offsets(text);
  size_t count = offs.size() - 1;
  if (count <= max) return std::string(text);
  size_t keep = max - 3;
  // offs[keep] is the byte where the first dropped character starts, so the cut never splits a
  // multi-byte character.
  std::string head(text.substr(0, offs[keep]));
  // Trailing white space of the kept part goes.
  while (!head.empty()) {
    std::vector<size_t> ho = utf8::offsets(head);
    // The last offset is the end of the text, so the one before it is where the last character
    // starts.
    size_t last = ho[ho.size() - 2];
    std::string_view ch = std::string_view(head).substr(last);
    if (!is_white_space(ch)) break;
    head.resize(last);
  }
  return head + "...";
}

std::optional<std::string> value_as_text(const InputValue& v) {
  if (v.is_text()) return v.as_text();
  if (v.is_integer()) return repr_int(v.as_integer());
  if (v.is_number()) return repr_float(v.as_number());
  const Json& j = v.as_json();
  if (j.is_bool()) return std::string(j.as_bool() ? "true" : "false");
  if (j.is_string()) return j.as_string();
  return std::nullopt;
}

// Only the first output of that name is considered. The pointer refers into outputs and lasts no
// longer than those entries; it is null for an unknown name, an entry asked of a non-array, or an
// index past the end.
const Json* output_value(std::span<const OutputEntry> outputs, const OutputRef& ref) {
  for (const OutputEntry& e : outputs) {
    if (e.name != ref.name) continue;
    if (!ref.entry) return &e.value;
    if (!e.value.is_array()) return nullptr;
    const auto& items = e.value.items();
    if (*ref.entry >= items.size()) return nullptr;
    return &items[*ref.entry];
  }
  return nullptr;
}

std::optional<double> output_number(std::span<const OutputEntry> outputs, const OutputRef& ref) {
  const Json* v = output_value(outputs, ref);
  return v != nullptr ? finite_number(*v) : std::nullopt;
}

// Decided on the written text, not the value: "-12" is an integer, while "3.0" and "1e3" are not.
bool output_is_integer(std::span<const OutputEntry> outputs, const OutputRef& ref) {
  const Json* v = output_value(outputs, ref);
  if (v == nullptr || !v->is_number() || !finite_number(*v)) return false;
  std::string_view s = v->number_text();
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  // std::all_of is true for an empty range, so emptiness is tested separately.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Besides being shown, this text is the key by which side_by_side_figure looks up
// plotted_magnitudes, so a change of format must match the keys stored there.
std::string output_ref_label(const OutputRef& ref) {
  if (!ref.entry) return ref.name;
  return ref.name + "[" + std::to_string(*ref.entry) + "]";
}

// A result has 1 to 40 rows of one common width from 1 to 40, all finite. Callers rely on this
// when they read the first row without a check.
std::optional<std::vector<std::vector<double>>> matrix_from_json(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  const auto& rows = v.items();
  if (rows.empty() || rows.size() > 40) return std::nullopt;
  std::vector<std::vector<double>> out;
  out.reserve(rows.size());
  for (const Json& r : rows) {
    if (!r.is_array()) return std::nullopt;
    auto nums = json_numbers(r.items());
    if (!nums) return std::nullopt;
    if (!out.empty() && nums->size() != out.front().size()) return std::nullopt;
    if (nums->empty() || nums->size() > 40) return std::nullopt;
    out.push_back(std::move(*nums));
  }
  return out;
}

// A plain number reads as having imaginary part 0. An object needs both members finite; further
// members are ignored.
std::optional<std::pair<double, double>> complex_from_json(const Json& v) {
  if (auto x = finite_number(v)) return std::pair{*x, 0.0};
  if (!v.is_object()) return std::nullopt;
  const Json* re = v.find("re");
  const Json* im = v.find("im");
  if (!re || !im) return std::nullopt;
  auto r = finite_number(*re);
  auto i = finite_number(*im);
  if (!r || !i) return std::nullopt;
  return std::pair{*r, *i};
}

std::string complex_text(double re, double im) {
  if (im == 0) return format_sig(re, 4);
  // The sign is written as its own sign between the parts, so the imaginary part is formatted by
  // its size: 1 and -2 join with a minus, not with "+ -".
  return format_sig(re, 4) + " " + (im < 0 ? "-" : "+") + " " + format_sig(std::fabs(im), 4) + "i";
}

std::string computed_title(std::string_view text) {
  std::string t = shorten_text(text, 70);
  std::string lower = lower_text(t);
  // A text that already opens with an article takes the suffix form, which avoids "The computed
  // the ...".
  if (lower.rfind("the ", 0) == 0) return capitalize_first(t) + ", as computed";
  return "The computed " + decapitalize_first_word(t);
}

}  // namespace qv::figures
