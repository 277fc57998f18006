#pragma once
// The words of one procedure that the reading of the asked quantity
// compares a question's asked words with: the words of its name, inputs and
// results, the forms it writes them in, and its siblings' names. None of
// them depends on the question, so they are worked out once, with the
// question index, for every procedure of the model.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/ask/index.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/engine/model/model.h"

namespace qv::ask {

// Whether a word is written with a hyphen.
inline bool has_dash(std::string_view word) { return word.find('-') != std::string_view::npos; }
// A word written with hyphens as one word: "low-pass" as "lowpass".
std::string joined_word(std::string_view word);
// The stem of a word in another form: "sampled", "sampling" and "sample"
// are "sampl".
std::string word_stem(std::string_view word);

// A set of words that also knows its hyphenated words written joined: it
// writes a word as it stands, or with its hyphens taken out or put in (a
// question's "low-pass" is a capability's "lowpass", and its "lowpass" a
// capability's "low-pass").
struct WrittenWords {
  WordSet words;
  WordSet joined;  // each hyphenated word of `words`, its hyphens taken out

  void insert(std::string word);
  void add_content_words(std::string_view text);
  bool contains(std::string_view word) const { return words.contains(word); }
  bool writes(std::string_view word) const;
};

// The normal form of the last asked word of a text ("order" of "minimum
// filter order"), if any.
std::optional<std::string> head_of(std::string_view text);

// What choosing the asked output needs of a procedure.
struct AskedOutputWords {
  NameSides sides;                      // of the procedure's name
  std::optional<std::string> name_head;  // the head of the procedure's name
  std::vector<WordSet> inputs;          // input_words of each input
  // Of each output: output_words with and without the symbol's pieces, the
  // head of its meaning, the normal forms of its lowercased symbol's '_'
  // pieces (empty ones too) and its symbol.
  std::vector<WordSet> outputs;
  std::vector<WordSet> output_sentences;
  std::vector<std::optional<std::string>> output_heads;
  std::vector<std::vector<std::string>> output_symbol_pieces;
  std::vector<std::string> output_symbols;
};
AskedOutputWords build_asked_output_words(const Procedure& procedure);
// The outputs whose meaning's head, or one of whose symbol's '_' pieces, is
// the word (see words.h).
std::vector<size_t> outputs_naming_word(const AskedOutputWords& words, std::string_view word);

// Of one result, what the asked-quantity checks compare with the question.
struct AskedTargetWords {
  // The asked words of its meaning but the last (its qualifiers), as read.
  std::vector<std::string> qualifiers;
  // The first letters of its meaning's content words that have no hyphen.
  std::string initials;
  // The other results of the same head word, as positions.
  std::vector<size_t> same_head;
  // Its meaning's content words, and those with its symbol's normal form.
  WordSet meaning;
  WordSet with_symbol;
  // The capability's words (see AskedWords::worded) with its meaning's
  // content words, its symbol's and its symbol's '_' pieces.
  WrittenWords known;
};

// A capability with the same inputs, and the words of its name that tell
// it apart (sorted), of which a question must say one.
struct SiblingWords {
  std::vector<std::string> words;
  std::string name;
};

struct AskedWords {
  AskedOutputWords choice;
  // The capability's position in the index, or the capability count.
  size_t own = 0;
  // All the words of the capability's word groups, the words of the other
  // names it gives its inputs ("corner", "tone", "nfs"), the words it
  // writes in other forms (those names, the symbols of its inputs and
  // outputs, the initials of its name and of its results' meanings) and
  // the stems of its words.
  WrittenWords capability;
  WordSet names;
  WordSet forms;
  WordSet stems;
  // The lowercased name, meanings of inputs and outputs and other names of
  // inputs: a question's "Eb/N0" is a term they write.
  std::vector<std::string> lowered_texts;
  std::vector<SiblingWords> siblings;
  // The content words of the name.
  WordSet name_words;
  // The words of the name, topic and keywords and the initials of its terms.
  WrittenWords worded;
  // The words that may stand in the "of" phrase of the asked words: of the
  // name, the results, the inputs (their other names too) and the keywords.
  WrittenWords named;
  // The words that name the capability's results (its outputs' words,
  // symbols and initials, and the side its name converts to) and those that
  // name its inputs (their words, symbols and initials), as the name of a
  // stated value.
  WordSet value_results;
  WordSet value_inputs;
  std::vector<AskedTargetWords> targets;      // parallel to the outputs
  std::vector<std::optional<std::string>> input_heads;  // parallel to the inputs
  std::vector<std::string> input_symbols;     // normal forms of the lowercased symbols
};

// The asked words of a procedure worked out anew. The index and the model
// are those the procedure is read against; `own` and the siblings come from
// them.
AskedWords build_asked_words(const Procedure& procedure, const QuestionIndex& index, const Model& model);
// The asked words of the procedure: the index's, where the procedure is one
// of the model's; otherwise worked out into `scratch`.
const AskedWords& asked_words(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                              AskedWords& scratch);

// The asked phrase and the asked output read with the words worked out
// before (see ask.h). `asked` is the procedure's asked phrase of the tokens.
QuestionAsked procedure_asked_phrase(const AskedOutputWords& words, Tokens tokens);
std::optional<std::string> read_asked_output(const AskedOutputWords& words, const Procedure& procedure,
                                             const QuestionAsked& asked, Tokens tokens);

}  // namespace qv::ask
