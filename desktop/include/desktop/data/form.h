#pragma once
// The form of one capability: one entry per declared input (per quantity of
// a relation), prefilled from the worked example of the model description,
// with each quantity shown in its kind's SI unit when the example gives no
// unit. The page owns and edits it; every computation takes a copy.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/description.h"
#include "qv_engine/engine/model/model.h"

namespace desktop {

struct FormInput {
  std::string symbol;
  std::string meaning;
  std::string si_unit;  // empty for plain numbers
  std::string type;     // as declared; "number" when the declaration is empty
  std::vector<std::string> choices;
  std::string value_text;
  std::string unit_text;
  std::string example_value;  // what the form was built with, kept unchanged
  std::string example_unit;
  bool required = true;
  bool operator==(const FormInput&) const = default;
};

struct CapabilityForm {
  std::string key;
  std::vector<FormInput> inputs;
  std::optional<std::string> target;  // set only in a relation's form
  std::optional<std::string> example_target;
  std::string model_id;
  bool choose_target = false;
  bool operator==(const CapabilityForm&) const = default;
};

// The form of a capability of the registered model with the loaded model
// description; none when the key names no relation and no procedure.
std::optional<CapabilityForm> build_form(std::string_view key);
// The same from a given model and description.
std::optional<CapabilityForm> build_form_from(const qv::Model& model, const ModelDescription& description,
                                              std::string_view key);

// The SI unit text of a quantity kind of the model; empty when the model has
// no such kind ("number" is none).
std::string kind_unit(const qv::Model& model, std::string_view kind);

}  // namespace desktop
