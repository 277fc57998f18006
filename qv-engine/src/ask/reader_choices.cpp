// The choices of the choice inputs written in the question.
#include <algorithm>

#include "ask/reader_state.h"

namespace qv::ask {

namespace {

// The phrase's words stand one after another somewhere in the words.
bool phrase_occurs_in(const std::vector<std::string>& phrase, const std::vector<std::string>& words, bool in_parts) {
  if (phrase.empty() || phrase.size() > words.size()) return false;
  for (size_t i = 0; i + phrase.size() <= words.size(); ++i)
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  // A choice written in one word is the same written in its parts, as a
  // hyphen or a space parts them ("lowpass" in "low-pass", "low pass").
  if (in_parts && phrase.size() == 1) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      std::string joined = words[i];
      for (size_t j = i + 1; j < words.size() && joined.size() < phrase[0].size(); ++j) {
        joined += words[j];
        if (joined == phrase[0]) return true;
      }
    }
  }
  return false;
}

}  // namespace

void read_choices(ReaderState& st, const std::vector<std::string>& w) {
  size_t cursor = 0;
  std::vector<const InputSpec*> choice_inputs;
  while (const InputSpec* in = next_choice_input(st.procedure, st.given, cursor)) choice_inputs.push_back(in);
  for (const InputSpec* in : choice_inputs) {
    // A choice is read in its parts only where no assignment to the input
    // was left unread ("btype = low pass filter" keeps its note alone).
    const bool in_parts =
        std::find(st.unread_assignments.begin(), st.unread_assignments.end(), in->symbol) == st.unread_assignments.end();
    const std::string* found = nullptr;
    size_t count = 0;
    for (const std::string& choice : in->choices) {
      const std::vector<std::string> phrase = phrase_words(choice);
      if (!phrase_occurs_in(phrase, w, in_parts)) continue;
      if (count++ == 0) found = &choice;
    }
    if (count == 1) set_given(st, in->symbol, InputValue::text(*found));
    else if (count >= 2) st.reading.doubt.push_back("several values of " + in->symbol + " are written");
  }
}

}  // namespace qv::ask
