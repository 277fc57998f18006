#pragma once
// Readings of a question against one capability, their order, and the
// answer object that question reading hands back: the failure object, the
// reading object solved through the engine, the alternatives and the
// writers of the nested answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// One candidate reading of a question against one capability.
struct Reading {
  std::string key;
  std::vector<GivenInput> values;    // in the order the reader placed them
  std::vector<std::string> needs;    // required inputs not found
  std::vector<std::string> doubt;    // notes on what was seen but not read
  std::optional<std::string> target; // the asked output's symbol
  uint64_t unread = 0;               // stated values placed nowhere
  float score = 0.0f;
  float adjustment = 0.0f;           // the procedure reader's own correction

  // Only a complete reading is solved.
  bool complete() const { return needs.empty() && doubt.empty() && unread == 0; }
};

// Score descending, then key ascending (bytes); stable.
void sort_readings(std::vector<Reading>& readings);

// ---- Capabilities ------------------------------------------------------------

struct CapabilityName {
  std::string name;
  std::string kind;  // "formula", "procedure" or empty for an unknown key
};
// Formula capabilities first, then procedures.
CapabilityName capability_kind_and_name(const Model& m, std::string_view key);

// The first record whose key equals the text exactly.
template <class Record>
const Record* find_capability(const std::vector<Record>& records, std::string_view key) {
  for (const Record& r : records)
    if (r.key == key) return &r;
  return nullptr;
}

InputValue clone_input_value(const InputValue& v);
std::vector<GivenInput> clone_given_inputs(std::span<const GivenInput> inputs);

// ---- Answer object -------------------------------------------------------------

// The JSON text of an outcome code.
Json outcome_json(Outcome outcome);
// {"outcome", "capability": null, "inputs": {}, "target": null, "message"}.
Json ask_failure(Outcome outcome, std::string_view message);
// One {"capability": key, "name": name} per key, in order, duplicates kept.
std::vector<Json> alternatives_list(const Model& m, std::span<const std::string> keys);
// The reading object; a complete reading is solved once through the engine,
// an incomplete one answered NEEDS_INPUT with what it lacks.
Json solve_reading(const Model& m, const Reading& reading, std::string_view reader, std::vector<Json> alternatives);
// The reading object of a question that several capabilities read: the
// reading's members (the needs of an incomplete one too), outcome AMBIGUOUS
// and the message. Nothing is solved.
Json ambiguous_reading(const Model& m, const Reading& reading, std::string_view reader, std::vector<Json> alternatives,
                       std::string message);

Json text_list_json(std::span<const std::string> texts);
// The engine's answer as the nested "answer" object.
Json answer_json(const Answer& a);
// Writers of the optional members of the nested answer.
void write_optional_text(Json& object, std::string name, const std::optional<std::string>& text);
void write_si_member(Json& object, const SiList& si);
void write_values_member(Json& object, const std::vector<ValueEntry>& values);
void write_assumptions_member(Json& object, std::span<const std::string> assumptions);
// Takes "answer" out of an answer object (it is its last member).
std::optional<Json> remove_answer_member(Json& object);

// ---- One-to-one placement by scores ----------------------------------------------

struct Assignment {
  std::vector<std::pair<size_t, size_t>> pairs;  // (row, column), in the order made
  std::vector<size_t> open_rows;                 // ascending
  std::vector<size_t> open_columns;              // ascending
  std::vector<size_t> undone_columns;            // ascending: placed, then opened again (see below)
};
// Greedy placement of rows on columns: the largest positive free entry is
// placed unless margin x a rival of its row, then of its column, exceeds it
// (the row or column is then held open). At most rows + columns rounds. A
// pair whose column a row left open scores above 0 on is then undone, until
// no such pair is left: a row is never placed on a column that another
// unplaced row could take as well. The column count is the first row's
// length; shorter rows count as zeros there.
Assignment assign_by_score(const std::vector<std::vector<float>>& scores, float margin);

}  // namespace qv::ask
