#pragma once
// The model record and its loader: procedures with their declared inputs,
// outputs, conditions and equations; quantity kinds; phrase labels; formula
// capabilities (relations); and, unread, documented questions and reading
// terms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/engine/model/native.h"
#include "qv_engine/engine/model/text_map.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/json/json.h"
#include "qv_engine/result.h"

namespace qv {

// A bound of a declared input: the value and its text as messages show it.
struct InputBound {
  double value = 0.0;
  std::string text;
  bool operator==(const InputBound&) const = default;
};

struct InputSpec {
  std::optional<uint64_t> min_length;
  std::optional<uint64_t> max_length;
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::string type;
  std::vector<std::string> choices;
  // Other names people give the input ("sample rate", "corner frequency",
  // "B(z)"), read by question reading beside the meaning.
  std::vector<std::string> words;
  std::optional<InputBound> min;
  std::optional<InputBound> max;
  bool required = true;
};

struct OutputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::optional<expr::ExprTree> expr;  // empty for native procedures
};

struct Condition {
  std::string text;
  expr::ExprTree diff;
  std::string op;  // ">", "<", ">=", "<=", "!="
};

struct EquationSpec {
  expr::ExprTree lhs;
  expr::ExprTree rhs;
};

struct Procedure {
  std::string key;
  std::string name;
  std::string method;
  std::string primary;
  std::vector<InputSpec> inputs;
  std::vector<OutputSpec> outputs;
  std::vector<Condition> conditions;
  std::vector<EquationSpec> equations;
  std::vector<std::string> assumptions;
  std::string structured_example;
  std::string topic;
  std::vector<std::string> keywords;
  std::vector<std::string> templates;
  std::vector<std::string> questions;
  bool native = false;
};

struct Kind {
  std::string name;
  std::string unit;  // SI unit in unit syntax ("1" for some dimensionless kinds)
  Dim dim;
  bool difference = false;  // converts by the unit's scale alone, no offset
};

struct SymbolDefault {
  std::string unit;
  std::vector<std::string> unless;
  std::optional<std::string> assumption;
  double value = 0.0;  // in `unit`
};

struct RelationSymbol {
  std::string name;
  std::string kind;
  std::string role;  // never empty ("plain" by default)
  std::string sign;  // never empty ("any" by default)
  std::string desc;
  std::optional<SymbolDefault> default_value;
};

struct RelationForm {
  std::vector<expr::ExprTree> variants;
  std::vector<expr::ExprTree> terms;
  std::vector<expr::ExprTree> bounded_terms;
  expr::ExprTree form;
  std::optional<expr::ExprTree> alt;
};

struct Relation {
  std::string key;
  std::string name;
  std::string equation;
  std::string lhs;
  std::vector<RelationSymbol> symbols;  // in the relation's order
  std::vector<std::string> assumptions;
  std::vector<std::string> requires_;  // "requires" (a keyword in C++)
  std::vector<std::string> excludes;
  std::vector<expr::ExprTree> residual_terms;
  std::vector<expr::ExprTree> residual_bounded;
  std::string family;
  std::vector<std::string> examples;
  TextMap<std::vector<RelationForm>> forms;  // by target symbol
  bool dimensions_consistent = false;
};

// A phrase label: the kind it names and its role ("plain", "initial", ...).
struct Label {
  std::string kind;
  std::string role;
  bool operator==(const Label&) const = default;
};

struct Model {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<Relation> relations;
  std::vector<Procedure> procedures;
  std::vector<Json> forms;  // documented questions, unread
  Json terms;               // reading terms, unread; null when absent
  TextMap<Kind> kinds;
  TextMap<Label> labels;
  // The model's native dispatcher: left empty by load_model, set once by the
  // registration before the record is shared.
  NativeFn native;

  const Procedure* find_procedure(std::string_view key) const;
  const Relation* find_relation(std::string_view key) const;
  const Kind* find_kind(std::string_view name) const;
};

// The loaded model, or the message of the first failure met.
using ModelLoad = Result<Model>;
ModelLoad load_model(std::string_view document);

}  // namespace qv
