// Building a capability's form from the engine model and the worked example.
#include "desktop/data/form.h"

#include "desktop/data/catalog.h"
#include "desktop/data/model_entry.h"

namespace desktop {

namespace {

// The example value and unit of a symbol: the example's unit, or the SI
// unit when the example gives none; an empty value without an entry.
ExampleValue example_for(const CapData* cap, const std::string& symbol, const std::string& si_unit) {
  // The record is null when the description has no entry for the key. An entry with value 5 and no
  // unit, for a symbol in Hz, gives 5 and Hz.
  if (cap != nullptr) {
    auto it = cap->example.find(symbol);
    if (it != cap->example.end()) return {it->second.value, it->second.unit.empty() ? si_unit : it->second.unit};
  }
  return {std::string(), si_unit};
}

FormInput make_input(std::string symbol, std::string meaning, std::string si_unit, std::string type,
                     std::vector<std::string> choices, bool required, const CapData* cap) {
  // Must run before the moves below, which empty symbol and si_unit.
  ExampleValue ex = example_for(cap, symbol, si_unit);
  FormInput in;
  in.symbol = std::move(symbol);
  in.meaning = std::move(meaning);
  in.si_unit = std::move(si_unit);
  in.type = type.empty() ? "number" : std::move(type);
  in.choices = std::move(choices);
  // The field starts out with the example's content. These two lines copy and the next two move;
  // in the opposite order the starting texts would be lost.
  in.value_text = ex.value;
  in.unit_text = ex.unit;
  in.example_value = std::move(ex.value);
  in.example_unit = std::move(ex.unit);
  in.required = required;
  return in;
}

// Every symbol of the relation becomes an input, the target quantity included, since the target is
// open to choice.
CapabilityForm relation_form(const qv::Model& model, const qv::Relation& relation, const CapData* cap) {
  CapabilityForm form;
  form.key = relation.key;
  form.model_id = std::string(kModelId);
  form.choose_target = true;
  for (const qv::RelationSymbol& s : relation.symbols) {
    std::string meaning = s.desc;
    // A symbol without a description shows its kind instead, so a kind written sample_rate would
    // read "sample rate".
    if (meaning.empty()) {
      meaning = s.kind;
      for (char& c : meaning)
        if (c == '_') c = ' ';
    }
    // A symbol with a default value is not required.
    form.inputs.push_back(make_input(s.name, std::move(meaning), kind_unit(model, s.kind), "number", {},
                                     !s.default_value.has_value(), cap));
  }
  // The example's target when it names one of the quantities, else the
  // quantity on the left side of the equation.
  std::string target = relation.lhs;
  // The name is checked against the symbols, so a target the relation does not have leaves the
  // left side in place.
  if (cap != nullptr && cap->target)
    for (const qv::RelationSymbol& s : relation.symbols)
      if (s.name == *cap->target) target = s.name;
  form.target = target;
  form.example_target = std::move(target);
  return form;
}

// Unlike a relation, a procedure gets no target, and its inputs bring their own type, choices and
// required flag.
CapabilityForm procedure_form(const qv::Model& model, const qv::Procedure& procedure, const CapData* cap) {
  CapabilityForm form;
  form.key = procedure.key;
  form.model_id = std::string(kModelId);
  for (const qv::InputSpec& in : procedure.inputs)
    form.inputs.push_back(
        make_input(in.symbol, in.meaning, kind_unit(model, in.kind), in.type, in.choices, in.required, cap));
  return form;
}

}  // namespace

// An unknown kind gives an empty unit rather than an error.
std::string kind_unit(const qv::Model& model, std::string_view kind) {
  const qv::Kind* k = model.find_kind(kind);
  return k != nullptr ? k->unit : std::string();
}

std::optional<CapabilityForm> build_form_from(const qv::Model& model, const ModelDescription& description,
                                              std::string_view key) {
  // The engine model alone decides whether a form exists. Without a description record the form is
  // still built, with empty example values.
  auto it = description.caps.find(std::string(key));
  const CapData* cap = it == description.caps.end() ? nullptr : &it->second;
  // Relations are searched first, so a key present in both lists gives the relation's form.
  for (const qv::Relation& r : model.relations)
    if (r.key == key) return relation_form(model, r, cap);
  for (const qv::Procedure& p : model.procedures)
    if (p.key == key) return procedure_form(model, p, cap);
  return std::nullopt;
}

// The model and the description come from the same entry, so the key is looked up in a matching
// pair.
std::optional<CapabilityForm> build_form(std::string_view key) {
  const ModelEntry& entry = signal_processing_entry();
  const qv::Model& model = entry.model();
  return build_form_from(model, entry_description(entry), key);
}

}  // namespace desktop
