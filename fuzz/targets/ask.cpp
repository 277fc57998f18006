// ask_question over the registered model with arbitrary question text: the
// answer object always has a known "outcome" and a "message" text (not empty
// unless SOLVED), and writes as JSON that reads back equal.
#include <string>

#include "fuzz_support.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The model and its question index are built once per process; building
  // them inside the first input's time would make it look slow.
  (void)qv::ask::ask_question(sp::registered_model(), "What is the alias frequency of a 7 kHz tone sampled at 10 kHz?");
  return 0;
}

FUZZ_TARGET(question) {
  const qv::Json answer = qv::ask::ask_question(sp::registered_model(), question);
  FUZZ_REQUIRE(answer.is_object(), fuzz::shown(question));
  const qv::Json* outcome = answer.find("outcome");
  FUZZ_REQUIRE(outcome != nullptr && outcome->is_string(), fuzz::shown(question));
  const std::optional<qv::Outcome> code = qv::read_outcome(outcome->as_string());
  FUZZ_REQUIRE(code.has_value(), outcome->as_string() + ": " + fuzz::shown(question));
  const qv::Json* message = answer.find("message");
  FUZZ_REQUIRE(message != nullptr && message->is_string(), fuzz::shown(question));
  FUZZ_REQUIRE(*code == qv::Outcome::Solved || !message->as_string().empty(),
               outcome->as_string() + " without a message: " + fuzz::shown(question));
  const std::string written = qv::json_write(answer);
  const qv::JsonParse again = qv::json_parse(written);
  FUZZ_REQUIRE(again.ok && again.value == answer, fuzz::shown(written));
}
