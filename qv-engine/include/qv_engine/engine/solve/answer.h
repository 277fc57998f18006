#pragma once
// The engine's answer record and the builders that fill it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/json/json.h"

namespace qv {

inline constexpr std::string_view kInternalErrorMessage =
    "Internal error: this is a defect in the engine, not a property of your question. Please "
    "report it with the question.";
inline constexpr std::string_view kFailedChecksMessage =
    "I computed a value but it did not pass the checks, so I am not showing it.";

// One computed output: symbol, JSON value, SI unit of its declared kind.
struct ValueEntry {
  std::string symbol;
  Json value;
  std::string unit;
  bool operator==(const ValueEntry&) const = default;
};

// One accepted input for display: numeric inputs with unit and SI value,
// text inputs with their text (unit empty, SI value NaN).
struct InputRow {
  std::string symbol;
  std::string unit;
  // The SI value ("si_value" is taken by a macro of <signal.h>).
  double si = 0.0;
  std::string text;
};

// (symbol, SI value) pairs in the order the names first appeared.
using SiList = std::vector<std::pair<std::string, double>>;

// Text inputs by name, in the order their names were first stored; storing a
// name again replaces its text in place. Iteration is that fixed order.
class TextValues {
 public:
  void set(std::string name, std::string text);
  const std::string* find(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct Answer {
  std::optional<double> value;
  // An answer no builder has filled is no success.
  Outcome outcome = Outcome::InternalError;
  std::string message;
  SiList si;
  std::vector<ValueEntry> values;
  std::string phrase;
  std::vector<std::string> assumptions;
  std::string name;
  std::string equation;
  std::vector<InputRow> input_rows;
  std::optional<std::string> unit;
  std::optional<std::string> solved_for;
  std::optional<std::string> target;
};

// Each builder overwrites the whole answer.
void failure_answer(Answer& a, Outcome outcome, std::string message);
// "{name}: {reason}." with the inputs read so far and solved_for = primary.
void invalid_input_answer(Answer& a, const Procedure& p, const SiList& si_list, std::string_view reason);
// A given number with its unit that cannot be read.
void invalid_number_answer(Answer& a, std::string_view input_name, const InputValue& given, const Kind& kind);
// A quantity given for an input of that kind: its number and unit as written
// and its SI value (without the unit's offset for a kind of differences).
struct SiQuantity {
  Quantity written;
  double si = 0.0;
};
// Nothing, with the failed answer written, when the value cannot be read as
// a number with a unit or its unit is not of the kind's dimension.
std::optional<SiQuantity> read_si_quantity(Answer& a, const std::string& input_name, const InputValue& given,
                                           const Kind& kind);
void internal_error_answer(Answer& a);
// The answer of a completed computation: SOLVED when the residual is at most
// 1e-9, else INTERNAL_ERROR without the computed values.
void finish_answer(Answer& a, const Procedure& p, std::vector<ValueEntry> values, double residual,
                   SiList si_list, const std::vector<std::string>& given_order,
                   const expr::ValueTable& si_values, const TextValues& text_values, const Model& m);
// The SI unit text of a kind: empty for "number" and for kinds the model
// lacks.
std::string unit_for_kind(const Model& m, std::string_view kind);

}  // namespace qv
