// answer_request: a request solved through the engine. The engine's entry,
// the answer memo and the cache key of figures are all reached from here;
// the answer text is written only where a caller wants the text itself.
#include <utility>
#include <vector>

#include "desktop/compute/answer_memo.h"
#include "desktop/compute/compute.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/runtime/arith.h"

namespace desktop {

// Shared with run_compute_on, so that both ways in word an unreadable request alike.
std::string unreadable_request_message(const qv::JsonError& error) {
  return "not a JSON request: " + error.message + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

qv::Answer answer_for_request(const qv::Model& model, const qv::Json& request) {
  const std::vector<qv::GivenInput> inputs = qv::json_request_inputs(request);
  const qv::Json* key = request.is_object() ? request.find("key") : nullptr;
  const qv::Json* target = request.is_object() ? request.find("target") : nullptr;
  // Stays unset when the target is missing, null or not a string, which keeps "no target" apart
  // from an empty one.
  std::optional<std::string_view> target_text;
  if (target != nullptr && target->is_string()) target_text = target->as_string();

  // The cost is the growth of the count over the solve alone: 500 before and 720 after give 220.
  const uint64_t before = qv::work_budget().count;
  // A missing key, or one that is not a string, goes in as empty text; the request is still solved
  // and its outcome returned.
  qv::Answer answer = qv::solve(
      model, key != nullptr && key->is_string() ? std::string_view(key->as_string()) : std::string_view(), inputs,
      target_text);
  const uint64_t cost = qv::work_budget().count - before;

  // Any outcome but Solved empties the slot, so that an earlier request's answer does not stay
  // there as the latest one. The entry takes a copy, since the answer is also returned.
  if (answer.outcome == qv::Outcome::Solved)
    set_answer_memo({answer, qv::figures::request_cache_key(request), cost});
  else
    clear_answer_memo();
  return answer;
}

std::string answer_request(const qv::Model& model, std::string_view request_text) {
  qv::JsonParse parsed = qv::json_parse(request_text);
  // Text that does not parse returns before the solve, so the memo keeps what it held.
  if (!parsed.ok) {
    qv::Json failed = qv::Json::object();
    failed.set("outcome", qv::Json::string(std::string(qv::outcome_text(qv::Outcome::UnrecognizedFormat))));
    failed.set("message", qv::Json::string(unreadable_request_message(parsed.error)));
    return qv::json_write(failed);
  }
  return qv::json_write(qv::ask::answer_json(answer_for_request(model, parsed.value)));
}

}  // namespace desktop
