// Readings, their order, and the answer object of a question.
#include "qv_engine/ask/reading.h"

#include <algorithm>
#include <cmath>

#include "qv_engine/ask/documented.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/text/text.h"

namespace qv::ask {

// Orders the readings of a question, turns them into JSON objects and pairs stated values with
// inputs by score. solve_reading and ambiguous_reading both build on reading_head, then add the
// outcome, the message and, where they apply, the needs or the solved answer; ask_failure builds
// the object that has no capability at all. The small writers below them settle whether a missing
// member is written as null or left out. assign_by_score stands apart and works on a bare score
// table. No function here keeps state between calls. Readings sort by falling score, and equal
// scores by key, so the order does not depend on how they were found.
void sort_readings(std::vector<Reading>& readings) {
  std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
}

// Relations are searched first, so a key present in both lists reads as a formula. A key found in
// neither gives a default CapabilityName, which callers use without a check.
CapabilityName capability_kind_and_name(const Model& m, std::string_view key) {
  if (const Relation* r = find_capability(m.relations, key)) return {r->name, "formula"};
  if (const Procedure* p = find_capability(m.procedures, key)) return {p->name, "procedure"};
  return {};
}

InputValue clone_input_value(const InputValue& v) { return InputValue{v.v}; }

std::vector<GivenInput> clone_given_inputs(std::span<const GivenInput> inputs) {
  std::vector<GivenInput> out;
  out.reserve(inputs.size());
  for (const GivenInput& g : inputs) out.push_back(GivenInput{g.name, clone_input_value(g.value)});
  return out;
}

Json outcome_json(Outcome outcome) { return Json::string(std::string(outcome_text(outcome))); }

// Carries the same capability, inputs and target members as a reading object, with null or empty
// contents, so a consumer can look them up in either.
Json ask_failure(Outcome outcome, std::string_view message) {
  Json o = Json::object();
  o.set("outcome", outcome_json(outcome));
  o.set("capability", Json::null());
  o.set("inputs", Json::object());
  o.set("target", Json::null());
  o.set("message", Json::string(std::string(message)));
  return o;
}

std::vector<Json> alternatives_list(const Model& m, std::span<const std::string> keys) {
  std::vector<Json> out;
  out.reserve(keys.size());
  for (const std::string& k : keys) {
    Json e = Json::object();
    e.set("capability", Json::string(k));
    e.set("name", Json::string(capability_kind_and_name(m, k).name));
    out.push_back(std::move(e));
  }
  return out;
}

Json text_list_json(std::span<const std::string> texts) {
  std::vector<Json> items;
  items.reserve(texts.size());
  for (const std::string& t : texts) items.push_back(Json::string(t));
  return Json::array(std::move(items));
}

namespace {

Json finite_or_null(double x) {
  // JSON has no form for infinity or NaN, so both become null.
  if (!std::isfinite(x)) return Json::null();
  return Json::number(json_float_text(x));
}

}  // namespace

// Writes null for an absent text. A caller that wants the member left out must test first, as
// answer_json does for solved_for and target but not for unit.
void write_optional_text(Json& object, std::string name, const std::optional<std::string>& text) {
  object.set(std::move(name), text ? Json::string(*text) : Json::null());
}

void write_si_member(Json& object, const SiList& si) {
  std::vector<Json> items;
  items.reserve(si.size());
  for (const auto& [symbol, x] : si) items.push_back(Json::array({Json::string(symbol), finite_or_null(x)}));
  object.set("si", Json::array(std::move(items)));
}

void write_values_member(Json& object, const std::vector<ValueEntry>& values) {
  std::vector<Json> items;
  items.reserve(values.size());
  for (const ValueEntry& v : values)
    items.push_back(Json::array({Json::string(v.symbol), v.value, Json::string(v.unit)}));
  object.set("values", Json::array(std::move(items)));
}

void write_assumptions_member(Json& object, std::span<const std::string> assumptions) {
  object.set("assumptions", text_list_json(assumptions));
}

Json answer_json(const Answer& a) {
  Json o = Json::object();
  o.set("outcome", outcome_json(a.outcome));
  o.set("message", Json::string(a.message));
  // Null stands both for no value and for a value that is not finite; the outcome and message have
  // to tell them apart.
  o.set("value", a.value ? finite_or_null(*a.value) : Json::null());
  write_optional_text(o, "unit", a.unit);
  // From here on a member is left out when it has nothing to say, while the four above are written
  // for every answer.
  if (a.solved_for) write_optional_text(o, "solved_for", a.solved_for);
  if (!a.si.empty()) write_si_member(o, a.si);
  if (!a.values.empty()) write_values_member(o, a.values);
  if (a.target) write_optional_text(o, "target", a.target);
  if (!a.phrase.empty()) o.set("phrase", Json::string(a.phrase));
  if (!a.assumptions.empty()) write_assumptions_member(o, a.assumptions);
  if (!a.name.empty()) o.set("name", Json::string(a.name));
  if (!a.equation.empty()) o.set("equation", Json::string(a.equation));
  return o;
}

// Detaches the answer from a reading object and hands it to the caller. A Json that is no object,
// or one without an answer, gives nullopt and stays unchanged.
std::optional<Json> remove_answer_member(Json& object) {
  if (!object.is_object()) return std::nullopt;
  Json* found = object.find("answer");
  if (found == nullptr) return std::nullopt;
  // The value is moved out before the removal because found points into the object.
  Json taken = std::move(*found);
  object.remove("answer");
  return taken;
}

namespace {

// The members every reading object starts with, up to its alternatives.
Json reading_head(const Reading& reading, const CapabilityName& cap, std::string_view reader,
                  std::vector<Json> alternatives) {
  const bool formula = cap.kind == "formula";
  Json inputs = Json::object();
  for (const GivenInput& g : reading.values) inputs.set(g.name, input_to_json(g.value));
  Json request = Json::object();
  request.set("key", Json::string(reading.key));
  // Passed without a move because the same inputs go into the outer object below, where they are
  // moved.
  request.set("inputs", inputs);
  // The request carries a target for a formula only, while the outer target member shows whatever
  // the reading holds. A procedure reading with a target therefore has null here and the text
  // there.
  request.set("target", formula && reading.target ? Json::string(*reading.target) : Json::null());

  Json o = Json::object();
  o.set("capability", Json::string(reading.key));
  o.set("name", Json::string(cap.name));
  o.set("kind", Json::string(cap.kind));
  o.set("inputs", std::move(inputs));
  o.set("target", reading.target ? Json::string(*reading.target) : Json::null());
  o.set("request", std::move(request));
  o.set("reading", Json::string(std::string(reader)));
  if (!alternatives.empty()) o.set("alternatives", Json::array(std::move(alternatives)));
  return o;
}

}  // namespace

Json solve_reading(const Model& m, const Reading& reading, std::string_view reader, std::vector<Json> alternatives) {
  const CapabilityName cap = capability_kind_and_name(m, reading.key);
  Json o = reading_head(reading, cap, reader, std::move(alternatives));
  if (reading.complete()) {
    std::optional<std::string_view> target;
    // The view points into the reading's own string, which outlives the solve call.
    if (cap.kind == "formula" && reading.target) target = *reading.target;
    const Answer a = solve(m, reading.key, reading.values, target);
    o.set("outcome", outcome_json(a.outcome));
    // A solved reading shows just the capability's name and a full stop; other outcomes pass on
    // the solver's message. The answer member keeps the solver's message in both cases.
    o.set("message", Json::string(a.outcome == Outcome::Solved ? cap.name + "." : a.message));
    o.set("answer", answer_json(a));
    return o;
  }

  // An incomplete reading is never solved. Its gaps are gathered into one bracketed text, such as
  // "it needs: f, R; 1 stated value(s) could not be placed".
  std::vector<std::string> notes;
  if (!reading.needs.empty()) notes.push_back("it needs: " + join_texts(reading.needs, ", "));
  if (reading.unread > 0) notes.push_back(std::to_string(reading.unread) + " stated value(s) could not be placed");
  for (const std::string& d : reading.doubt) notes.push_back(d);
  o.set("outcome", outcome_json(Outcome::NeedsInput));
  o.set("needs", text_list_json(reading.needs));
  o.set("message", Json::string("This looks like " + cap.name + ", but the question could not be read completely (" +
                                join_texts(notes, "; ") + "). Check the inputs and solve it from the form."));
  return o;
}

// Never calls the solver, even for a complete reading, so the object has no answer member for
// remove_answer_member to take.
Json ambiguous_reading(const Model& m, const Reading& reading, std::string_view reader, std::vector<Json> alternatives,
                       std::string message) {
  const CapabilityName cap = capability_kind_and_name(m, reading.key);
  Json o = reading_head(reading, cap, reader, std::move(alternatives));
  o.set("outcome", outcome_json(Outcome::Ambiguous));
  if (!reading.complete()) o.set("needs", text_list_json(reading.needs));
  o.set("message", Json::string(std::move(message)));
  return o;
}

// Greedy placement of rows (values) on columns (inputs): each round takes the largest positive
// score left and accepts it only if no rival in its row or column, multiplied by margin, exceeds
// it. A second pass then undoes pairs that an unplaced row also scores on.
Assignment assign_by_score(const std::vector<std::vector<float>>& scores, float margin) {
  Assignment out;
  const size_t rows = scores.size();
  // The first row sets the column count. Shorter rows read as 0 through at, and extra cells of
  // longer rows are ignored.
  const size_t cols = rows == 0 ? 0 : scores[0].size();
  auto at = [&](size_t r, size_t c) -> float { return c < scores[r].size() ? scores[r][c] : 0.0f; };
  // Open means not placed. Held means set aside from the search for a best score; a held row or
  // column is still open and is reported as such at the end.
  std::vector<char> row_open(rows, 1), col_open(cols, 1), row_held(rows, 0), col_held(cols, 0);
  if (rows > 0 && cols > 0) {
    // Every round that finds a score closes or holds at least one row or column, so rows + cols
    // rounds are enough.
    for (size_t round = 0; round < rows + cols; ++round) {
      bool found = false;
      size_t br = 0, bc = 0;
      float best = 0.0f;
      for (size_t r = 0; r < rows; ++r) {
        if (!row_open[r] || row_held[r]) continue;
        for (size_t c = 0; c < cols; ++c) {
          if (!col_open[c] || col_held[c]) continue;
          const float s = at(r, c);
          // NaN fails the first test, and a tie keeps the cell met first, so the lowest row and
          // then the lowest column wins.
          if (s > 0.0f && (!found || s > best)) {
            found = true;
            best = s;
            br = r;
            bc = c;
          }
        }
      }
      if (!found) break;
      // Rivals are sought in all columns, also closed and held ones: an input already taken still
      // makes this row's choice doubtful.
      float row_rival = 0.0f;
      for (size_t c = 0; c < cols; ++c) {
        const float s = at(br, c);
        if (c != bc && !std::isnan(s) && s > row_rival) row_rival = s;
      }
      float col_rival = 0.0f;
      for (size_t r = 0; r < rows; ++r) {
        const float s = at(r, bc);
        if (r != br && !std::isnan(s) && s > col_rival) col_rival = s;
      }
      // With margin 1.5 and best 0.9, a rival of 0.7 gives 1.05 and blocks the pair, while 0.5
      // gives 0.75 and does not. Holding only the row leaves the column for other rows, and the
      // reverse below.
      if (row_rival * margin > best) {
        row_held[br] = 1;
      } else if (col_rival * margin > best) {
        col_held[bc] = 1;
      } else {
        row_open[br] = 0;
        col_open[bc] = 0;
        out.pairs.emplace_back(br, bc);
      }
    }
  }
  // A value is never placed on an input that a value left unplaced scored
  // on as well: either could be the input's, so both stay unplaced. Undoing
  // a pair frees its value, whose other scores may contest further pairs.
  auto contested = [&](size_t c) {
    for (size_t r = 0; r < rows; ++r)
      if (row_open[r] && at(r, c) > 0.0f) return true;
    return false;
  };
  // Each pass undoes at most one pair and starts over, because the erase invalidates the iterator
  // and the freed row may contest pairs already checked. With margin 1.5 and one column scored 0.9
  // and 0.2, the first row is placed (0.3 is below 0.9), then undone since the second row stays
  // open with 0.2.
  for (bool undone = true; undone;) {
    undone = false;
    for (auto it = out.pairs.begin(); it != out.pairs.end(); ++it) {
      if (!contested(it->second)) continue;
      row_open[it->first] = 1;
      col_open[it->second] = 1;
      out.undone_columns.push_back(it->second);
      out.pairs.erase(it);
      undone = true;
      break;
    }
  }
  for (size_t r = 0; r < rows; ++r)
    if (row_open[r]) out.open_rows.push_back(r);
  // An undone column is listed here as well as in undone_columns.
  for (size_t c = 0; c < cols; ++c)
    if (col_open[c]) out.open_columns.push_back(c);
  std::sort(out.undone_columns.begin(), out.undone_columns.end());
  return out;
}

}  // namespace qv::ask
