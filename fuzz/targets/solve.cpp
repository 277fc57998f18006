// solve over the registered model: a request text as the desktop writes it
// ({"key": ..., "inputs": {name: value, ...} or [[name, value], ...],
// "target": ...}) with arbitrary names and values. Every request that reads
// as JSON gives an answer with a known outcome; an answer that is not
// SOLVED carries a message, a SOLVED one its values; the answer object
// writes as JSON that reads back equal.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sp::registered_model();
  return 0;
}

FUZZ_TARGET(text) {
  const qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) return;
  const qv::Json& request = parsed.value;
  const std::vector<qv::GivenInput> inputs = qv::json_request_inputs(request);
  const qv::Json* key = request.is_object() ? request.find("key") : nullptr;
  const qv::Json* target = request.is_object() ? request.find("target") : nullptr;
  std::optional<std::string_view> target_text;
  if (target != nullptr && target->is_string()) target_text = target->as_string();

  const qv::Answer answer =
      qv::solve(sp::registered_model(), key != nullptr && key->is_string() ? std::string_view(key->as_string()) : "",
                inputs, target_text);

  const std::string_view code = qv::outcome_text(answer.outcome);
  FUZZ_REQUIRE(qv::read_outcome(code) == answer.outcome, fuzz::shown(text));
  if (answer.outcome == qv::Outcome::Solved) {
    FUZZ_REQUIRE(answer.value.has_value() || !answer.values.empty(), fuzz::shown(text));
  } else {
    FUZZ_REQUIRE(!answer.message.empty(), std::string(code) + " without a message: " + fuzz::shown(text));
  }
  const std::string written = qv::json_write(qv::ask::answer_json(answer));
  const qv::JsonParse again = qv::json_parse(written);
  FUZZ_REQUIRE(again.ok, fuzz::shown(written));
  FUZZ_REQUIRE(qv::json_write(again.value) == written, fuzz::shown(written));
}
