// run_compute: the request written from the form, the answer text mapped
// into the page's result.
#include "data/doc_reader.h"
#include "desktop/compute/compute.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "desktop/compute/long_text.h"
#include "desktop/data/catalog.h"
#include "qv_engine/engine/explain/explain.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {


bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

const std::string* string_member(const qv::Json& object, std::string_view name) {
  const qv::Json* m = doc::member(object, name);
  return m != nullptr && m->is_string() ? &m->as_string() : nullptr;
}

// One output as the answer carries it, before mapping. The value lives in
// the answer (or the answer object) the row was taken from. `listed` marks
// a row of the answer's list of outputs, rather than its single value.
struct RawRow {
  std::string symbol;
  const qv::Json* value = nullptr;
  std::string unit;
  bool listed = false;
};

const qv::Json kNullValue;

// The outputs of an answer object: its "values" when they are a non-empty
// array, else its "value" unless null.
std::vector<RawRow> raw_rows(const qv::Json& answer, const CapabilityForm& form) {
  std::vector<RawRow> rows;
  const qv::Json* values = doc::member(answer, "values");
  if (values != nullptr && values->is_array() && !values->items().empty()) {
    for (const qv::Json& item : values->items()) {
      RawRow row;
      row.value = &kNullValue;
      row.listed = true;
      if (item.is_array()) {
        const std::vector<qv::Json>& e = item.items();
        if (!e.empty() && e[0].is_string()) row.symbol = e[0].as_string();
        if (e.size() > 1) row.value = &e[1];
        if (e.size() > 2 && e[2].is_string()) row.unit = e[2].as_string();
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  const qv::Json* value = doc::member(answer, "value");
  if (value == nullptr || value->is_null()) return rows;
  RawRow row;
  if (const std::string* t = string_member(answer, "target"))
    row.symbol = *t;
  else
    row.symbol = form.target ? *form.target : std::string("value");
  row.value = value;
  if (const std::string* u = string_member(answer, "unit")) row.unit = *u;
  rows.push_back(std::move(row));
  return rows;
}

// The same outputs taken from the engine's answer: the rows its answer
// object would give. A single value is held in `single`.
std::vector<RawRow> raw_rows(const qv::Answer& answer, const CapabilityForm& form, qv::Json& single) {
  std::vector<RawRow> rows;
  if (!answer.values.empty()) {
    rows.reserve(answer.values.size());
    for (const qv::ValueEntry& v : answer.values) rows.push_back({v.symbol, &v.value, v.unit, true});
    return rows;
  }
  // The answer object writes a value that is not finite as null.
  if (!answer.value || !std::isfinite(*answer.value)) return rows;
  single = qv::Json::number(qv::json_float_text(*answer.value));
  RawRow row;
  if (answer.target)
    row.symbol = *answer.target;
  else
    row.symbol = form.target ? *form.target : std::string("value");
  row.value = &single;
  row.unit = answer.unit.value_or(std::string());
  rows.push_back(std::move(row));
  return rows;
}

// What a solved result is made of, wherever it was read from.
struct SolvedParts {
  std::vector<RawRow> rows;
  std::string name;
  std::string equation;
  std::vector<std::string> assumptions;
};

// The meaning a row is labelled with. A row of the list of outputs is an
// output, so the capability's description of that output comes first: an
// output may share its symbol with an input (a cascade's overall noise
// figure and the stages' noise figures) and must not be described as the
// input. The single value (a formula's target) keeps the form's meaning of
// its symbol first.
std::string row_label(const RawRow& row, const CapabilityForm& form, const CapData* cap) {
  auto output_meaning = [&]() -> const std::string* {
    if (cap != nullptr)
      for (const Output& out : cap->outputs)
        if (out.symbol == row.symbol) return &out.meaning;
    return nullptr;
  };
  if (row.listed)
    if (const std::string* m = output_meaning()) return *m;
  for (const FormInput& in : form.inputs)
    if (in.symbol == row.symbol) return in.meaning;
  if (const std::string* m = output_meaning()) return *m;
  return std::string();
}

// A result value that is not a finite number reaches the answer as null
// (NaN, or an infinity the answer could not write as a number). It is
// said so, in place of a number and without the unit, rather than shown
// as a value of its own.
constexpr std::string_view kNotFinite = "not a finite number";

// The sign of an infinite number (a number text beyond the doubles, such as
// 1e999), or 0 for any other value.
int infinite_sign(const qv::Json& value) {
  if (!value.is_number()) return 0;
  const std::optional<double> x = qv::read_f64_text(value.number_text());
  if (!x || !std::isinf(*x)) return 0;
  return *x > 0 ? 1 : -1;
}

std::string display_text(const qv::Json& value) {
  if (value.is_null()) return std::string(kNotFinite);
  if (value.is_bool()) return value.as_bool() ? "true" : "false";
  if (const int sign = infinite_sign(value)) return sign > 0 ? "\u221e" : "\u2212\u221e";
  if (std::optional<std::string> shown = qv::format_answer_value(value)) return std::move(*shown);
  return qv::json_write(value);
}

std::string exact_text(const qv::Json& value) {
  if (value.is_null()) return std::string(kNotFinite);
  if (const int sign = infinite_sign(value)) return sign > 0 ? "\u221e" : "\u2212\u221e";
  if (value.is_number()) return std::string(value.number_text());
  if (value.is_string()) return value.as_string();
  return qv::json_write(value);
}

// A value of the explanation is cut after this many characters, as the
// page cuts a displayed value: a list of 65,536 numbers would otherwise
// make a paragraph of megabytes, laid out again in every frame.
constexpr size_t kExplainedCut = 1500;

// The values of a list (those of its nested lists counted one by one, any
// other value as one) and those of them that a text of the list cut after
// `limit` bytes shows whole: the values whose text, as format_answer_value
// writes the list, ends before the limit. The text is written onto `out` as
// far as the limit. A value shown is counted among all of them too, so the
// values left out, all less those shown, are never fewer than none.
struct ValueCount {
  uint64_t all = 0;
  uint64_t shown = 0;
};
void count_values(const qv::Json& value, size_t limit, std::string& out, ValueCount& count) {
  if (!value.is_array()) {
    ++count.all;
    if (out.size() < limit) {
      if (std::optional<std::string> s = qv::format_answer_value(value)) out += *s;
      if (out.size() < limit) ++count.shown;
    }
    return;
  }
  if (out.size() < limit) out += '[';
  for (const qv::Json& item : value.items()) {
    if (&item != &value.items().front() && out.size() < limit) out += ", ";
    count_values(item, limit, out, count);
  }
  if (out.size() < limit) out += ']';
}

// A cut text with the count of the values it leaves out, when it ends
// after a whole value.
std::string with_hidden_count(const LongTextCut& cut, uint64_t hidden) {
  if (!cut.list_cut || hidden == 0) return cut.shown;
  return cut.shown + " (" + more_values_text(hidden) + ")";
}

// The value as the explanation is filled with it: a list, or a text, longer
// than kExplainedCut characters cut after a whole value with the count of
// those left out (a text typed into a list field is a list without
// brackets), any other value as it is.
qv::Json explained_value(const qv::Json& value) {
  if (value.is_string()) {
    const std::string& s = value.as_string();
    const LongTextCut cut = cut_long_text(s, kExplainedCut, s.empty() || s.front() != '[');
    if (!cut.cut) return value;
    return qv::Json::string(with_hidden_count(cut, cut.hidden_values));
  }
  if (!value.is_array()) return value;
  // Only as many items are written as the cut text needs; the values left
  // out are counted in the list itself.
  std::string text = "[";
  for (const qv::Json& item : value.items()) {
    std::optional<std::string> s = qv::format_answer_value(item);
    if (!s) return value;  // a list that cannot be written fills nothing
    if (&item != &value.items().front()) text += ", ";
    text += *s;
    if (text.size() <= kExplainedCut) continue;  // no more characters than bytes
    const LongTextCut cut = cut_long_text(text, kExplainedCut);
    if (!cut.cut) continue;
    // The kept part ends with a separator: the values before it are shown.
    std::string written;
    ValueCount count;
    count_values(value, cut.list_cut ? cut.shown.size() - std::string_view("\u2026").size() : 0, written, count);
    return qv::Json::string(with_hidden_count(cut, count.all - count.shown));
  }
  return value;
}

// The explanation's inputs with their long values cut.
qv::Json explained_inputs(const qv::Json& inputs) {
  if (!inputs.is_object()) return inputs;
  qv::Json out = qv::Json::object();
  for (const auto& [symbol, entry] : inputs.members()) {
    if (!entry.is_object()) {
      out.set(symbol, entry);
      continue;
    }
    qv::Json e = qv::Json::object();
    for (const auto& [name, v] : entry.members()) e.set(name, name == "value" ? explained_value(v) : v);
    out.set(symbol, std::move(e));
  }
  return out;
}

std::optional<std::string> fill_first(const Explain& explain, const qv::Json& object) {
  for (const std::optional<std::string>* templ : {&explain.standard, &explain.short_}) {
    if (!*templ || (*templ)->empty()) continue;
    if (std::optional<std::string> filled = qv::fill_explanation(**templ, object)) return filled;
  }
  return std::nullopt;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
  if (ns <= 0) return 0.0;
  const auto whole = ns / 1'000'000'000;
  const auto sub = ns % 1'000'000'000;
  return (static_cast<double>(sub) / 1e9 + static_cast<double>(whole)) * 1000.0;
}

}  // namespace

qv::Json typed_input_value(std::string_view type, std::string_view v) {
  if (type == "boolean" && (ascii_equal_ignore_case(v, "true") || ascii_equal_ignore_case(v, "false")))
    return qv::Json::boolean(ascii_equal_ignore_case(v, "true"));
  std::string_view body = v;
  const bool signed_ = !body.empty() && (body[0] == '-' || body[0] == '+');
  if (signed_) body.remove_prefix(1);
  if (!body.empty() && std::all_of(body.begin(), body.end(), qv::utf8::is_ascii_digit)) {
    // An integer: leading zeros dropped, the minus kept.
    size_t first = body.find_first_not_of('0');
    std::string digits = first == std::string_view::npos ? std::string("0") : std::string(body.substr(first));
    if (v[0] == '-') digits.insert(0, 1, '-');
    return qv::Json::number(std::move(digits));
  }
  const bool number_chars =
      !body.empty() && (qv::utf8::is_ascii_digit(body[0]) || body[0] == '.') &&
      std::all_of(body.begin(), body.end(), [](char c) {
        return qv::utf8::is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
      });
  if (number_chars) {
    std::optional<double> x = qv::read_f64_text(v);
    if (x && std::isfinite(*x)) return qv::Json::number(qv::json_float_text(*x));
  }
  return qv::Json::string(std::string(v));
}

FormRequest write_form_request(const CapabilityForm& form) {
  qv::Json inputs = qv::Json::object();
  qv::Json explained = qv::Json::object();
  for (const FormInput& in : form.inputs) {
    if (form.target && in.symbol == *form.target) continue;
    const std::string_view v = qv::trim_white_space(in.value_text);
    if (v.empty()) continue;
    // Plain numbers carry no unit, whatever was typed in the unit field.
    std::string_view u;
    if (!in.si_unit.empty() && in.si_unit != "1") u = qv::trim_white_space(in.unit_text);
    std::string sent(v);
    if (!u.empty()) {
      sent += ' ';
      sent += u;
    }
    inputs.set(in.symbol, qv::Json::string(std::move(sent)));
    explained.set(in.symbol, qv::Json::object({{"value", typed_input_value(in.type, v)},
                                               {"unit", qv::Json::string(std::string(u))}}));
  }
  qv::Json request = qv::Json::object();
  request.set("key", qv::Json::string(form.key));
  request.set("inputs", std::move(inputs));
  request.set("target", form.target ? qv::Json::string(*form.target) : qv::Json::null());
  return {qv::json_write(request), std::move(explained)};
}

namespace {

// Rows, heading, assumptions and explanation of a solved result.
void fill_solved(ComputeResult& r, const SolvedParts& parts, const CapabilityForm& form, const CapData* cap,
                 const Explain* explain, const qv::Json& explanation_inputs) {
  for (const RawRow& row : parts.rows)
    r.rows.push_back({row.symbol, row_label(row, form, cap), display_text(*row.value), exact_text(*row.value),
                      row.unit == "1" || row.value->is_null() ? std::string() : row.unit});

  r.heading = parts.equation.empty() || parts.equation == parts.name ? parts.name
                                                                     : parts.name + ": " + parts.equation;
  r.assumptions = parts.assumptions;

  if (explain != nullptr) {
    qv::Json outputs = qv::Json::object();
    for (const RawRow& row : parts.rows) {
      qv::Json entry =
          qv::Json::object({{"value", explained_value(*row.value)}, {"unit", qv::Json::string(row.unit)}});
      // A list cut for the text is still read whole by the clauses that
      // look at every value ({all:r=0}).
      if (row.value->is_array() && entry.find("value")->is_string()) entry.set("whole", *row.value);
      outputs.set(row.symbol, std::move(entry));
    }
    const qv::Json object =
        qv::Json::object({{"inputs", explained_inputs(explanation_inputs)}, {"outputs", std::move(outputs)}});
    r.explanation = fill_first(*explain, object);
  }
}

}  // namespace

ComputeResult result_from_answer(std::string_view answer_text, const CapabilityForm& form, const CapData* cap,
                                 const Explain* explain, const qv::Json& explanation_inputs) {
  qv::JsonParse parsed = qv::json_parse(answer_text);
  const qv::Json answer = parsed.ok && parsed.value.is_object() ? std::move(parsed.value) : qv::Json::object();

  ComputeResult r;
  const std::string* outcome = string_member(answer, "outcome");
  r.outcome = outcome != nullptr ? *outcome : std::string("INTERNAL_ERROR");
  r.solved = r.outcome == "SOLVED";
  if (const std::string* m = string_member(answer, "message")) r.message = *m;
  if (!r.solved) return r;

  SolvedParts parts;
  parts.rows = raw_rows(answer, form);
  if (const std::string* name = string_member(answer, "name")) parts.name = *name;
  if (const std::string* equation = string_member(answer, "equation")) parts.equation = *equation;
  if (const qv::Json* list = doc::member(answer, "assumptions"); list != nullptr && list->is_array())
    for (const qv::Json& item : list->items())
      if (item.is_string()) parts.assumptions.push_back(item.as_string());
  fill_solved(r, parts, form, cap, explain, explanation_inputs);
  return r;
}

ComputeResult result_from_answer(const qv::Answer& answer, const CapabilityForm& form, const CapData* cap,
                                 const Explain* explain, const qv::Json& explanation_inputs) {
  ComputeResult r;
  r.outcome = std::string(qv::outcome_text(answer.outcome));
  r.solved = answer.outcome == qv::Outcome::Solved;
  r.message = answer.message;
  if (!r.solved) return r;

  qv::Json single;
  SolvedParts parts;
  parts.rows = raw_rows(answer, form, single);
  parts.name = answer.name;
  parts.equation = answer.equation;
  parts.assumptions = answer.assumptions;
  fill_solved(r, parts, form, cap, explain, explanation_inputs);
  return r;
}

ComputeResult run_compute_on(const qv::Model& model, const ModelDescription* description,
                             const CapabilityForm& form) {
  FormRequest request = write_form_request(form);
  const auto start = std::chrono::steady_clock::now();
  // The request text is read as answer_request reads it; the answer is
  // mapped as it stands, without being written as text and read back.
  const qv::JsonParse parsed = qv::json_parse(request.text);
  std::optional<qv::Answer> answer;
  if (parsed.ok) answer = answer_for_request(model, parsed.value);
  const double elapsed = milliseconds_since(start);

  const CapData* cap = nullptr;
  const Explain* explain = nullptr;
  if (description != nullptr) {
    if (auto it = description->caps.find(form.key); it != description->caps.end()) cap = &it->second;
    if (auto it = description->explain.find(form.key); it != description->explain.end()) explain = &it->second;
  }
  ComputeResult r;
  if (answer) {
    r = result_from_answer(*answer, form, cap, explain, request.explanation_inputs);
  } else {
    r.outcome = std::string(qv::outcome_text(qv::Outcome::UnrecognizedFormat));
    r.message = unreadable_request_message(parsed.error);
  }
  r.elapsed_ms = elapsed;
  r.figures_request = std::move(request.text);
  return r;
}

ComputeResult run_compute(const ModelEntry& entry, const CapabilityForm& form) {
  const qv::Model& model = entry.model();
  // Only this program's own model has a description.
  const ModelDescription* description = entry.id == kModelId ? &load_model_description() : nullptr;
  return run_compute_on(model, description, form);
}

}  // namespace desktop
