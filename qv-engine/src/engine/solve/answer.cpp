// The answer builders.
#include "qv_engine/engine/solve/answer.h"

#include <cmath>

#include "engine/engine_detail.h"

namespace qv {

// Fills an Answer for the different ways a solve can end: the failure builders overwrite the whole
// struct with an outcome and a message, and finish_answer puts together values, units and input
// rows once the computation is done. read_si_quantity serves the step before: it returns a
// converted number, or fills the failure and returns nullopt. Because failure_answer starts from a
// fresh Answer, fields such as the SI list have to be set after it. TextValues keeps names in the
// order they were first set, replacing the text of a repeated name in place, and finish_answer
// turns its entries into rows.
void TextValues::set(std::string name, std::string text) {
  for (auto& e : entries_) {
    if (e.first == name) {
      e.second = std::move(text);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(text));
}

// The pointer leads into entries_, so do not hold it across a set that adds a name; nullptr means
// the name was not set.
const std::string* TextValues::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.first == name) return &e.second;
  return nullptr;
}

void failure_answer(Answer& a, Outcome outcome, std::string message) {
  a = Answer{};
  a.outcome = outcome;
  a.message = std::move(message);
}

// The name goes in front and the period at the end, so reason is passed without either: name "p"
// and reason "x must be a whole number" give "p: x must be a whole number."
void invalid_input_answer(Answer& a, const Procedure& p, const SiList& si_list, std::string_view reason) {
  std::string message;
  message.reserve(p.name.size() + reason.size() + 3);
  message += p.name;
  message += ": ";
  message += reason;
  message += '.';
  failure_answer(a, Outcome::InvalidInput, std::move(message));
  a.si = si_list;
  a.solved_for = p.primary;
}

using engine_detail::spaced;

void invalid_number_answer(Answer& a, std::string_view input_name, const InputValue& given, const Kind& kind) {
  std::string message = "cannot read ";
  message += input_name;
  message += '=';
  message += input_repr(given);
  message += ": give a number and a unit of ";
  message += spaced(kind.name);
  message += " (e.g. '3 ";
  message += kind.unit;
  message += "').";
  failure_answer(a, Outcome::InvalidInput, std::move(message));
}

std::optional<SiQuantity> read_si_quantity(Answer& a, const std::string& input_name, const InputValue& given,
                                           const Kind& kind) {
  // A bare number takes the kind's own unit here, so a plain 5 means 5 of kind.unit.
  std::optional<Quantity> q = split_quantity(given, kind.unit);
  if (!q) {
    invalid_number_answer(a, input_name, given, kind);
    return std::nullopt;
  }
  UnitReading u = read_unit(q->unit);
  if (!u.ok()) {
    invalid_number_answer(a, input_name, given, kind);
    return std::nullopt;
  }
  if (!(u.value().dim == kind.dim)) {
    failure_answer(a, Outcome::InvalidInput,
                   input_name + " is a " + spaced(kind.name) + ": its unit must be like " + kind.unit + ", not '" +
                       clip_quoted(q->unit) + "'.");
    return std::nullopt;
  }
  // A difference kind leaves the offset out: with scale 1 and offset 273.15, 20 becomes 293.15 as
  // a level but stays 20 as a difference.
  const double product = q->number * u.value().scale;
  const double si = product + (kind.difference ? 0.0 : u.value().offset);
  return SiQuantity{std::move(*q), si};
}

void internal_error_answer(Answer& a) {
  failure_answer(a, Outcome::InternalError, std::string(kInternalErrorMessage));
}

std::string unit_for_kind(const Model& m, std::string_view kind) {
  if (kind == "number") return {};
  if (const Kind* k = m.find_kind(kind)) return k->unit;
  return {};
}

void finish_answer(Answer& a, const Procedure& p, std::vector<ValueEntry> values, double residual,
                   SiList si_list, const std::vector<std::string>& given_order,
                   const expr::ValueTable& si_values, const TextValues& text_values, const Model& m) {
  std::string primary_kind;
  for (const OutputSpec& o : p.outputs) {
    if (o.symbol == p.primary) {
      primary_kind = o.kind;
      break;
    }
  }
  std::optional<double> primary_value;
  for (const ValueEntry& e : values) {
    if (e.symbol != p.primary) continue;
    if (e.value.is_number()) {
      std::optional<double> x = read_f64_text(e.value.number_text());
      if (x && std::isfinite(*x)) primary_value = x;
    }
    // Only the first entry with the primary symbol counts; if it is not a finite number,
    // primary_value stays empty.
    break;
  }
  const bool passes = residual <= 1e-9;  // NaN does not pass

  a = Answer{};
  // When the check fails, value and values stay empty, while the SI list, the input rows and the
  // labels are still filled in.
  if (passes) a.value = primary_value;
  a.outcome = passes ? Outcome::Solved : Outcome::InternalError;
  if (!passes) a.message = std::string(kFailedChecksMessage);
  a.si = std::move(si_list);
  if (passes) a.values = std::move(values);
  if (!p.outputs.empty()) a.phrase = p.outputs.front().meaning;
  a.assumptions = p.assumptions;
  a.name = p.name;
  a.equation = p.method;
  for (const std::string& name : given_order) {
    std::string unit;
    for (const InputSpec& spec : p.inputs) {
      if (spec.symbol == name) {
        unit = unit_for_kind(m, spec.kind);
        break;
      }
    }
    auto it = si_values.find(std::string_view(name));
    double si = it != si_values.end() ? it->second : NAN;
    a.input_rows.push_back(InputRow{name, std::move(unit), si, std::string()});
  }
  // Text rows follow all numeric rows, so input_rows does not keep the order of a request that
  // mixes the two.
  for (const auto& [name, text] : text_values.entries())
    a.input_rows.push_back(InputRow{name, std::string(), NAN, text});
  a.unit = unit_for_kind(m, primary_kind);
  a.solved_for = p.primary;
  a.target = p.primary;
}

}  // namespace qv
