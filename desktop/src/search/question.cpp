// answer_question: the engine's reading of a question on a thread of its
// own, mapped into the capability it chose or a message with the closest
// capabilities.
#include "data/doc_reader.h"
#include "desktop/search/question.h"

#include <exception>
#include <utility>

#include "desktop/compute/spawn_thread.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {

std::string text_member(const qv::Json& object, std::string_view name) {
  const qv::Json* m = doc::member(object, name);
  return m != nullptr && m->is_string() ? m->as_string() : std::string();
}

// The length of a number at the start of t: a sign, digits and points (at
// least one digit), then an exponent with at least one digit; 0 when none.
size_t number_length(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const size_t run = i;
  bool digit = false;
  while (i < t.size() && (qv::utf8::is_ascii_digit(t[i]) || t[i] == '.')) {
    digit = digit || qv::utf8::is_ascii_digit(t[i]);
    ++i;
  }
  if (i == run || !digit) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const size_t digits = j;
    while (j < t.size() && qv::utf8::is_ascii_digit(t[j])) ++j;
    if (j > digits) i = j;
  }
  return i;
}

// A text value split into number and unit ("10 kHz"), or kept whole.
void split_text(std::string_view text, ReadInput& out) {
  const std::string_view t = qv::trim_white_space(text);
  const size_t n = number_length(t);
  if (n > 0 && n < t.size()) {
    const std::string_view rest = t.substr(n);
    const std::string_view unit = qv::trim_white_space(rest);
    // The character right after the number is white space exactly when
    // trimming moved the start of the rest.
    if (!unit.empty() && unit.data() != rest.data()) {
      out.value = std::string(t.substr(0, n));
      out.unit = std::string(unit);
      return;
    }
  }
  out.value = std::string(t);
}

bool is_flat_item(const qv::Json& item) { return !item.is_array() && !item.is_object(); }

std::string item_text(const qv::Json& item) { return item.is_string() ? item.as_string() : qv::json_write(item); }

std::vector<SearchHit> alternative_rows(const qv::Json& ask) {
  std::vector<SearchHit> rows;
  const qv::Json* list = doc::member(ask, "alternatives");
  if (list == nullptr || !list->is_array()) return rows;
  for (const qv::Json& item : list->items()) {
    const qv::Json* cap = doc::member(item, "capability");
    if (cap == nullptr || !cap->is_string()) continue;
    rows.push_back(make_search_hit(kModelId, cap->as_string(), text_member(item, "name"), "", 0.0f));
  }
  return rows;
}

QuestionReading::Read read_form(const qv::Json& ask, const std::string& capability,
                                const std::function<float(std::string_view)>& score) {
  QuestionReading::Read r;
  r.hit = make_search_hit(kModelId, capability, text_member(ask, "name"), "", score(capability));

  const qv::Json* request = doc::member(ask, "request");
  const qv::Json* inputs = request != nullptr ? doc::member(*request, "inputs") : nullptr;
  if (inputs == nullptr || !inputs->is_object()) inputs = doc::member(ask, "inputs");
  if (inputs != nullptr && inputs->is_object())
    for (const qv::JsonMember& m : inputs->members()) r.inputs.push_back(read_input(m.first, m.second));

  if (const qv::Json* t = request != nullptr ? doc::member(*request, "target") : nullptr; t != nullptr && t->is_string())
    r.target = t->as_string();

  for (SearchHit& alt : alternative_rows(ask)) {
    if (same_capability(alt, r.hit)) continue;
    bool seen = false;
    for (const SearchHit& kept : r.alternatives) seen = seen || same_capability(kept, alt);
    if (!seen) r.alternatives.push_back(std::move(alt));
  }
  if (r.alternatives.size() > kMaxAlternatives) r.alternatives.resize(kMaxAlternatives);

  r.outcome = text_member(ask, "outcome");
  const qv::Json* answer = doc::member(ask, "answer");
  r.answered = r.outcome != "AMBIGUOUS" && answer != nullptr && !answer->is_null();
  r.message = text_member(ask, "message");
  r.needs = json_string_items(doc::member(ask, "needs"));
  return r;
}

QuestionReading::NotRead not_read_form(const qv::Json& ask, const std::function<std::vector<SearchHit>()>& closest) {
  QuestionReading::NotRead r;
  r.alternatives = alternative_rows(ask);
  // An ambiguity's own message is passed on, and so is the message of a
  // question that cannot be read at all (longer than the reader takes),
  // which other words would not help; the messages of the other outcomes
  // (out of scope, unrecognised) are replaced.
  const std::string outcome = text_member(ask, "outcome");
  const std::string message =
      outcome == "AMBIGUOUS" || outcome == "INVALID_INPUT" ? text_member(ask, "message") : std::string();
  if (r.alternatives.empty()) r.alternatives = closest();
  if (r.alternatives.size() > kMaxAlternatives) r.alternatives.resize(kMaxAlternatives);
  r.message = !message.empty() ? message : std::string(kUnreadQuestionMessage);
  return r;
}

}  // namespace

ReadInput read_input(std::string name, const qv::Json& value) {
  ReadInput in;
  in.name = std::move(name);
  switch (value.type()) {
    case qv::Json::Type::Null: break;
    case qv::Json::Type::Bool: in.value = value.as_bool() ? "true" : "false"; break;
    case qv::Json::Type::Number: in.value = value.number_text(); break;
    case qv::Json::Type::String: split_text(value.as_string(), in); break;
    case qv::Json::Type::Array: {
      bool flat = true;
      for (const qv::Json& item : value.items()) flat = flat && is_flat_item(item);
      if (!flat) {
        in.value = qv::json_write(value);
        break;
      }
      for (size_t i = 0; i < value.items().size(); ++i) {
        if (i > 0) in.value += ", ";
        in.value += item_text(value.items()[i]);
      }
      break;
    }
    case qv::Json::Type::Object: in.value = qv::json_write(value); break;
  }
  return in;
}

QuestionReading reading_from_ask(const qv::Json& ask, const std::function<float(std::string_view key)>& score,
                                 const std::function<std::vector<SearchHit>()>& closest) {
  const qv::Json* capability = doc::member(ask, "capability");
  if (capability != nullptr && capability->is_string())
    return QuestionReading{read_form(ask, capability->as_string(), score)};
  return QuestionReading{not_read_form(ask, closest)};
}

QuestionReading answer_question(std::string_view question) {
  const std::string_view text = qv::trim_white_space(question);
  if (text.empty()) return QuestionReading{QuestionReading::NotRead{std::string(kEmptyQuestionMessage), {}}};
  return answer_question_on(signal_processing_entry().model(), text,
                            [](std::string_view t) { return search_capabilities(t, kMaxAlternatives); });
}

QuestionReading answer_question_on(const qv::Model& model, std::string_view question,
                                   const std::function<std::vector<SearchHit>(std::string_view text)>& closest,
                                   size_t stack_bytes) {
  const std::string_view text = qv::trim_white_space(question);
  if (text.empty()) return QuestionReading{QuestionReading::NotRead{std::string(kEmptyQuestionMessage), {}}};

  // The reading solves, so it runs on a thread with the workers' stack and
  // never on the caller's. The answer object is a plain record and is
  // handed back whole; a failure inside is raised again here.
  std::optional<qv::Json> ask;
  std::exception_ptr failure;
  JoinableThread reader = spawn_joinable_thread(stack_bytes, [&] {
    try {
      ask = qv::ask::ask_question(model, text);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (!reader.joinable()) return QuestionReading{QuestionReading::NotRead{std::string(kQuestionThreadMessage), {}}};
  reader.join();
  if (failure) std::rethrow_exception(failure);
  if (!ask) ask = qv::Json::object();

  auto score = [&](std::string_view key) {
    const qv::Json found = qv::ask::search_capability_hits(model, text, 20);
    if (!found.is_array()) return 0.0f;
    for (const qv::Json& item : found.items()) {
      const qv::Json* k = doc::member(item, "key");
      if (k != nullptr && k->is_string() && k->as_string() == key) return read_score(doc::member(item, "score"));
    }
    return 0.0f;
  };
  QuestionReading reading = reading_from_ask(*ask, score, [&] { return closest(text); });
  if (auto* read = std::get_if<QuestionReading::Read>(&reading.form)) read->question = std::string(text);
  return reading;
}

CapabilityValues read_question_for(std::string_view question, std::string_view key) {
  if (qv::trim_white_space(question).empty()) return {};
  return read_question_for_on(signal_processing_entry().model(), question, key);
}

CapabilityValues read_question_for_on(const qv::Model& model, std::string_view question, std::string_view key,
                                      size_t stack_bytes) {
  const std::string_view text = qv::trim_white_space(question);
  const qv::Procedure* procedure = qv::ask::find_capability(model.procedures, key);
  if (text.empty() || procedure == nullptr || qv::char_count(text) > qv::ask::kAskMaxChars) return {};

  // The reader of one procedure, on a thread with the workers' stack as the
  // whole reading has; a failure inside is raised again here.
  std::optional<qv::ask::Reading> reading;
  std::exception_ptr failure;
  JoinableThread reader = spawn_joinable_thread(stack_bytes, [&] {
    try {
      const std::vector<qv::ask::QuestionToken> tokens = qv::ask::tokenize_question(text);
      if (tokens.empty() || tokens.size() >= qv::ask::kQuestionMaxTokens) return;
      const std::shared_ptr<const qv::ask::QuestionIndex> index = qv::ask::question_index(model);
      reading = qv::ask::read_procedure_question(*index, model, *procedure, tokens);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (!reader.joinable()) return {};
  reader.join();
  if (failure) std::rethrow_exception(failure);
  CapabilityValues out;
  if (!reading) return out;
  for (const qv::GivenInput& given : reading->values)
    out.inputs.push_back(read_input(given.name, qv::ask::input_to_json(given.value)));
  out.needs = reading->needs;
  out.target = reading->target;
  out.complete = reading->needs.empty() && reading->unread == 0;
  return out;
}

}  // namespace desktop
