#pragma once
// The words of one procedure that the question reader compares a question's
// words with: those of its inputs, its results, its name and the choices of
// its choice inputs. They do not depend on the question, so they are worked
// out once, with the question index, for every procedure of the model.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qv_engine/ask/index.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/engine/model/model.h"

namespace qv::ask {

struct ProcedureWords {
  // The words that name each input, in declared order: its meaning's, its
  // symbol's and the other names the model gives it; for a list or a count
  // also the words the model's other capabilities name an input of the same
  // symbol and type by, where no other input here has them ("denominator"
  // names the feedback coefficients a of a difference equation as it names
  // those of a transfer function, "points" the length N of a window as the
  // size N of a DFT).
  std::vector<WordSet> inputs;
  // For another number, the words the model's other capabilities name an
  // input of the same symbol and type by, that this input does not have:
  // they count half, and may be another input's as well ("line" for the
  // characteristic impedance of an input impedance, whose own meaning
  // leaves "line" to the line length).
  std::vector<WordSet> borrowed;
  // The words of the required number inputs and of the required list
  // inputs: an optional input is named only by words of its own.
  WordSet required_numbers;
  WordSet required_lists;
  // Each input's words less those a required input of its family has
  // ("load" names the load resistance, not the optional load reactance),
  // and whether it shared any.
  std::vector<WordSet> own;
  std::vector<char> companion;
  // All the inputs' words together, and in byte order (for the words a
  // question's word begins).
  WordSet input_vocabulary;
  std::vector<std::string> sorted_vocabulary;
  // Pairs of words that stand side by side in an input's meaning or in one
  // of its other names ("passband ripple", "load impedance", "frequency
  // deviation"), in normal form: a name is not cut between them.
  std::set<std::pair<std::string, std::string>> input_pairs;
  // For each of those pairs, written "first\nsecond", the inputs whose
  // names hold it, in declared order.
  TextMap<std::vector<size_t>> pair_inputs;
  // The head noun of each input's meaning, in normal form ("amplitude" of
  // "peak amplitude of the wave", "order" of "filter order"); empty where
  // the meaning has none.
  std::vector<std::string> input_heads;

  // Each result's words (its meaning's and its symbol's pieces), and the
  // meaning's and the symbol's apart.
  std::vector<WordSet> outputs;
  std::vector<WordSet> output_meanings;
  std::vector<WordSet> output_symbols;

  // The content words of the capability's name, hyphenated words also
  // joined ("low-pass" gives "low-pass", "low", "pass" and "lowpass"), and
  // with the choices of its choice inputs.
  WordSet name;
  WordSet name_and_choices;
  WordSet choices;
  // The words of the capability itself that name no number or list input:
  // its name's and its choices' ("butterworth", "lowpass").
  WordSet capability;
  // Pairs of words that stand side by side in the name, and those a hyphen
  // joins into one word of it ("signal-to-noise"); the name's last word.
  std::set<std::pair<std::string, std::string>> name_pairs;
  std::set<std::pair<std::string, std::string>> hyphen_pairs;
  std::string name_end;
  // The inputs' symbols, lowercased.
  std::vector<std::string> lowered_symbols;
  // Whether each input is a choice of numbers ("2" to "64").
  std::vector<char> numeric_choices;
};

// The words of a procedure of the model, worked out anew.
ProcedureWords build_procedure_words(const Procedure& procedure, const QuestionIndex& index);
// The words of the procedure: the index's, where the procedure is one of
// the model's; otherwise worked out into `scratch`.
const ProcedureWords& procedure_words(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                                      ProcedureWords& scratch);

// The content words of a text, each hyphenated one also joined.
WordSet joined_content_words(std::string_view text);
// The words of an output: its meaning's content words and its symbol's
// '_' pieces, in normal form.
WordSet words_of_output(const OutputSpec& o);

}  // namespace qv::ask
