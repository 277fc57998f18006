// Reading a question against one procedure: the steps of one reading (see
// reader_state.h), then the collection of the values, the needs and the
// notes on optional inputs, and the asked quantity.
#include <algorithm>
#include <cmath>

#include "ask/reader_state.h"

namespace qv::ask {

// Defined with the asked-quantity checks.
void read_asked_quantity(Reading& r, const QuestionIndex& index, const Model& model, const Procedure& procedure,
                         Tokens tokens, const WordSet& question_set, float rare);

namespace {

const InputSpec* next_of(const Procedure& p, const GivenMap& given, size_t& cursor, bool (*family)(std::string_view)) {
  while (cursor < p.inputs.size()) {
    const InputSpec& in = p.inputs[cursor++];
    if (family(in.type) && given.find(in.symbol) == given.end()) return &in;
  }
  return nullptr;
}

}  // namespace

const InputSpec* next_number_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, is_number_type);
}
const InputSpec* next_list_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, is_list_type);
}
const InputSpec* next_choice_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, [](std::string_view t) { return t == "choice"; });
}

Reading read_procedure_question(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                                Tokens written) {
  // Numbers written with thousands commas are read as one token each; the
  // ones that could be read two ways are left unread, with a note.
  const JoinedNumbers joined = join_grouped_numbers(written, procedure);
  // Symbols written as textbooks write them, with a subscript or an index,
  // read as one word: the symbol of the input they name ("a_2" as a2,
  // "Z_{L}" as RL, "a[k]" as a).
  const RespelledSymbols respelled =
      respell_symbols(joined.tokens.empty() ? written : Tokens(joined.tokens), procedure);
  const Tokens tokens = !respelled.tokens.empty() ? Tokens(respelled.tokens)
                        : joined.tokens.empty()  ? written
                                                 : Tokens(joined.tokens);
  ProcedureWords scratch;
  ReaderState st{index, model, procedure, procedure_words(index, model, procedure, scratch), tokens,
                 std::vector<char>(tokens.size(), 0)};
  st.reading.key = procedure.key;
  for (const InputSpec& in : procedure.inputs) st.dims.push_back(input_dim(model, in));
  auto moved = [&](size_t q) { return respelled.position.empty() || q >= respelled.position.size() ? q : respelled.position[q]; };
  for (const UnreadNumber& u : joined.unread)
    for (size_t q = u.position; q < u.position + u.token_count; ++q)
      if (moved(q) < tokens.size()) st.used[moved(q)] = 1;
  // Digits of a name or a formula ("-3 dB point", "1/(1 + a1 z^-1)",
  // "n = 0..4") are no values: marked as used, no step reads them. A
  // formula that states values is noted with the unread numbers below.
  const NameDigits in_names = name_digits(tokens);
  for (size_t q = 0; q < tokens.size(); ++q)
    if (in_names.flags[q]) st.used[q] = 1;
  read_assignments(st);
  read_name_numbers(st);
  read_indexes(st);
  mark_value_units(st);
  st.asked = asked_positions(st);
  collect_lists(st);
  collect_free_numbers(st);
  read_value_names(st);
  place_values(st);
  for (const UnreadNumber& u : joined.unread) st.reading.doubt.push_back(u.note);
  st.reading.unread += joined.unread.size();
  for (const UnreadNumber& u : in_names.unread) st.reading.doubt.push_back(u.note);
  st.reading.unread += in_names.unread.size();
  const std::vector<std::string> words = question_words(tokens);
  read_choices(st, words);

  WordSet question_set;
  for (const std::string& w : words) question_set.insert(normalize_word(w));
  const float n_caps = static_cast<float>(index.capabilities.size());
  const float rare = std::log(n_caps / 15.0f + 1.0f);

  Reading& r = st.reading;
  const WordSet& required_numbers = st.words.required_numbers;
  const WordSet& required_lists = st.words.required_lists;
  for (const std::string& symbol : st.doubtful) st.given.erase(symbol);
  for (const InputSpec& in : procedure.inputs) {
    auto it = st.given.find(in.symbol);
    if (it != st.given.end()) {
      r.values.push_back(GivenInput{in.symbol, std::move(it->second)});
      st.given.erase(it);
      continue;
    }
    if (in.required) {
      r.needs.push_back(in.symbol);
      continue;
    }
    if (in.type == "choice") continue;
    for (const std::string& w : content_words(in.meaning)) {
      if (is_generic_asked_word(w) || question_set.count(w) == 0) continue;
      // A word of a required input of its family names that one.
      if ((is_number_type(in.type) && required_numbers.contains(w)) ||
          (is_list_type(in.type) && required_lists.contains(w)))
        continue;
      auto wt = index.word_weights.find(w);
      if (wt == index.word_weights.end() || !(wt->second >= rare)) continue;
      r.doubt.push_back("the question mentions '" + w + "' of the optional input " + in.symbol + ", which is not read");
      break;
    }
  }
  read_asked_quantity(r, index, model, procedure, tokens, question_set, rare);
  // A note is said once, however many values or inputs led to it.
  std::vector<std::string> said;
  for (std::string& note : r.doubt)
    if (std::find(said.begin(), said.end(), note) == said.end()) said.push_back(std::move(note));
  r.doubt = std::move(said);
  return std::move(st.reading);
}

}  // namespace qv::ask
