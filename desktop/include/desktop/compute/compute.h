#pragma once
// One filled-in form computed into what the capability page shows: the
// request text written from the form, the engine's answer to it (filling
// the thread's answer memo on the way), and that answer mapped into rows,
// heading, assumptions and explanation. The answer text is written only
// for callers that want the text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/description.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/json/json.h"

namespace desktop {

// One output of a solved answer.
struct AnswerRow {
  std::string symbol;
  std::string label;         // the form input's or the output's meaning
  std::string display_text;  // the value as shown
  std::string exact_text;    // every digit, for copying
  std::string unit;          // empty for "1"
  bool operator==(const AnswerRow&) const = default;
};

struct ComputeResult {
  std::string outcome;
  std::string message;
  std::vector<AnswerRow> rows;           // empty unless solved
  std::string heading;                   // empty unless solved
  std::vector<std::string> assumptions;  // empty unless solved
  std::optional<std::string> explanation;
  double elapsed_ms = 0.0;  // reading the request to the answer
  bool solved = false;
  std::string figures_request;  // the request text itself
};

// Computes the form on the calling thread. Every problem comes back as the
// result's outcome and message.
ComputeResult run_compute(const ModelEntry& entry, const CapabilityForm& form);
// The same with a given model and description (nullptr: no description).
ComputeResult run_compute_on(const qv::Model& model, const ModelDescription* description,
                             const CapabilityForm& form);

// The request text of a form and, built alongside it, the explanation
// inputs: symbol -> {"value": typed value, "unit": unit text}.
struct FormRequest {
  std::string text;
  qv::Json explanation_inputs;
};
FormRequest write_form_request(const CapabilityForm& form);

// The typed value of a trimmed value text for the explanation: a boolean
// for a "boolean" input, an integer or finite decimal number as a JSON
// number, else the text.
qv::Json typed_input_value(std::string_view type, std::string_view v);

// Solves a read request ({"key", "inputs", "target"}) to the engine's
// answer. Reads the thread's work counter around the solve and updates the
// thread's answer memo.
qv::Answer answer_for_request(const qv::Model& model, const qv::Json& request);
// The message of a request text that is not JSON (its outcome is
// UNRECOGNIZED_FORMAT).
std::string unreadable_request_message(const qv::JsonError& error);
// Solves a request text and writes the answer text: answer_for_request of
// the read request, or {"outcome", "message"} when the text is not JSON (the
// memo is then left as it was).
std::string answer_request(const qv::Model& model, std::string_view request_text);

// Maps an answer text into a result (all but elapsed_ms and
// figures_request), with the form, the capability's record and templates,
// and the explanation inputs of the request.
ComputeResult result_from_answer(std::string_view answer_text, const CapabilityForm& form, const CapData* cap,
                                 const Explain* explain, const qv::Json& explanation_inputs);
// The same from the engine's answer itself: the result its answer text
// would map into.
ComputeResult result_from_answer(const qv::Answer& answer, const CapabilityForm& form, const CapData* cap,
                                 const Explain* explain, const qv::Json& explanation_inputs);

}  // namespace desktop
