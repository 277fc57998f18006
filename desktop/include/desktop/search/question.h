#pragma once
// Reading a question typed in words: the engine's reading turned into the
// capability it chose with the values it read, or into a message with the
// closest capabilities.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/compute/spawn_thread.h"
#include "desktop/search/search.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/json/json.h"

namespace desktop {

// One value read from a question, as the form shows it.
struct ReadInput {
  std::string name;
  std::string value;
  std::string unit;
  bool operator==(const ReadInput&) const = default;
};

struct QuestionReading {
  // A capability was chosen.
  struct Read {
    std::string question;  // the question read, trimmed
    SearchHit hit;
    std::vector<ReadInput> inputs;
    std::vector<SearchHit> alternatives;  // at most 6, score 0, none equal to hit
    std::string outcome;
    std::string message;
    std::vector<std::string> needs;
    std::optional<std::string> target;
    bool answered = false;
  };
  // No capability was chosen.
  struct NotRead {
    std::string message;
    std::vector<SearchHit> alternatives;  // at most 6
  };
  std::variant<Read, NotRead> form;

  const Read* read() const { return std::get_if<Read>(&form); }
  const NotRead* not_read() const { return std::get_if<NotRead>(&form); }
};

inline constexpr std::string_view kEmptyQuestionMessage = "Type a question, e.g. one of the worked examples.";
inline constexpr std::string_view kUnreadQuestionMessage =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
inline constexpr std::string_view kQuestionThreadMessage =
    "The question could not be read: no thread could be started to read it. Try again.";
inline constexpr size_t kMaxAlternatives = 6;

// Reads a question against the registered model. The engine's reading,
// which solves, runs on a joined thread with the workers' stack.
QuestionReading answer_question(std::string_view question);
// The same against a given model; `closest` gives the rows of a word search
// of the trimmed question (answer_question uses search_capabilities with
// the limit 6). When the reading thread cannot start, the question is not
// read and the message says so.
QuestionReading answer_question_on(const qv::Model& model, std::string_view question,
                                   const std::function<std::vector<SearchHit>(std::string_view text)>& closest,
                                   size_t stack_bytes = kWorkerStackBytes);

// The reading of an ask result (the engine's JSON object). `score` gives
// the word-search score of the chosen capability's key; `closest` gives the rows of a
// word search of the question, used when a question without a capability
// brings no alternatives.
QuestionReading reading_from_ask(const qv::Json& ask, const std::function<float(std::string_view key)>& score,
                                 const std::function<std::vector<SearchHit>()>& closest);

// What a question gives for one capability, read against that capability
// alone: the values read (as a reading's inputs), the inputs it still
// needs, the quantity asked for, and whether the reading is complete: every
// required input read and every stated value placed. (The reader's doubts
// whether the question means this capability do not count: the user chose
// it.) Used when the user takes another reading of a question than the
// one chosen, so that its page shows the question's values, never its
// worked example's.
struct CapabilityValues {
  std::vector<ReadInput> inputs;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool complete = false;
};
// Against the registered model. Nothing is read for a blank question, a
// key that names no procedure, or when no thread can be started to read.
CapabilityValues read_question_for(std::string_view question, std::string_view key);
CapabilityValues read_question_for_on(const qv::Model& model, std::string_view question, std::string_view key,
                                      size_t stack_bytes = kWorkerStackBytes);

// The value and unit of one member of a reading's inputs object.
ReadInput read_input(std::string name, const qv::Json& value);

}  // namespace desktop
