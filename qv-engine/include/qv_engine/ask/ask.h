#pragma once
// Question reading: the entry that turns a question typed in words into one
// answer object, and the readers of a question against one procedure or
// against the model's formula capabilities.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/ask/index.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// Most characters of a question, and most documented matches collected.
inline constexpr size_t kAskMaxChars = 2000;
inline constexpr size_t kAskMaxDocumentedMatches = 17;
// Candidate pass: most scoring words, most readers, threshold factor.
inline constexpr size_t kAskMaxScoringWords = 60;
inline constexpr size_t kAskMaxCandidates = 12;
inline constexpr float kAskCandidateThreshold = 0.3f;
// Most trace lines, most alternatives listed.
inline constexpr size_t kAskMaxTraceLines = 8;
inline constexpr size_t kAskMaxAlternatives = 4;

// Reads the question against the model and answers it. Never fails: every
// outcome, bad input included, is an answer object with "outcome" and
// "message". With QV_ASK_DEBUG=1 one line per reading (at most 8) goes to
// standard error.
Json ask_question(const Model& model, std::string_view question);

// ---- Readers ---------------------------------------------------------------

// The symbol of the output of the procedure that the question asks for.
std::optional<std::string> read_asked_output(const Procedure& procedure, Tokens tokens);
// The phrase that names what the question asks of the procedure: the asked
// phrase of the question, except where its words name an input of the
// procedure more than any output ("VSWR 2 return loss" read against the
// reflection from the VSWR): they then name the given value, and the words
// that end the asked clause after its last value name the asked quantity.
QuestionAsked procedure_asked_phrase(const Procedure& procedure, Tokens tokens);

// The values read for a procedure's inputs, by symbol (its order is never used).
using GivenMap = std::map<std::string, InputValue, std::less<>>;

// Resumable filters over a procedure's inputs: from cursor on, the next
// input of the family whose symbol has no value yet (cursor moves past it).
// Numbers: type "", "number", "integer"; lists: "vector", "matrix",
// "edges"; choices: "choice".
const InputSpec* next_number_input(const Procedure& procedure, const GivenMap& given, size_t& cursor);
const InputSpec* next_list_input(const Procedure& procedure, const GivenMap& given, size_t& cursor);
const InputSpec* next_choice_input(const Procedure& procedure, const GivenMap& given, size_t& cursor);

// One reading of the question against the procedure: its values, needs,
// doubts, unread count, target and adjustment (score left at 0).
Reading read_procedure_question(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                                Tokens tokens);

// The readings of the formula capabilities among the first 40 candidates,
// and the question's own notes.
struct FormulaReadings {
  std::vector<Reading> readings;
  std::vector<std::string> notes;
};
FormulaReadings read_formula_candidates(const QuestionIndex& index, const Model& model, Tokens tokens,
                                        const std::vector<ScoredCapability>& candidates);

// ---- Choice among readings -------------------------------------------------

// How many of the leading scored candidates are read: at most 12, ending
// before the first whose score is below 0.3 times the best (an f32 product).
size_t candidates_to_read(std::span<const ScoredCapability> scored);
// The answer for the ordered readings: the best complete reading solved;
// AMBIGUOUS when complete rivals are close or when the best reading is
// incomplete and outscores the best complete one 1.5 times or more; the best
// reading answered NEEDS_INPUT when none is complete (with up to 4 other
// keys as alternatives). No readings: OUT_OF_SCOPE.
Json choose_reading(const Model& model, const std::vector<Reading>& readings);

// The first of the 27 words that change the meaning in a way no reader
// reads ("not", "dont", "clockwise", ...), among the question's words.
std::optional<std::string> first_meaning_word(Tokens tokens);
// Positions (into rest) of the complete readings that rival the best one:
// within 1.2, or within 2 when both ask for the same quantity.
std::vector<size_t> close_competitors(const Reading& best, const std::vector<Reading>& rest, const Model& model);
// Drops the readings whose key is no formula capability; keeps the order.
void keep_formula_readings(std::vector<Reading>& readings, const std::vector<Relation>& relations);
// The trace line of one reading (with its line feed).
std::string trace_line(const Reading& reading);

}  // namespace qv::ask
