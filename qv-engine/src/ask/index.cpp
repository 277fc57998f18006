// Building the question index of a model: weighted word groups per
// capability, word weights, vocabulary, name words, documented questions,
// input symbols and input signatures.
#include <algorithm>
#include <cmath>
#include <functional>

#include "qv_engine/ask/index.h"

#include "ask/asked_words.h"
#include "ask/procedure_words.h"

namespace qv::ask {

namespace {

// Turns a model's relations and procedures into one list of capabilities with weighted word
// groups, then derives lookup tables from that list and from the model. Tables built later read
// earlier ones: name totals need the word weights, and the per-procedure word builders receive the
// index as filled so far, so the order of steps in the build matters. Capabilities and name words
// share positions, relations first and procedures after them, while procedure words and asked
// words follow the positions of the model's procedures alone.
std::string underscores_to_spaces(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// The equation goes into the snippets and the summary but into no word group, so its text adds
// nothing to the word tables. A word in both name and key lands in two groups, weighted 4.0 and
// 3.5.
IndexedCapability index_relation(const Relation& r) {
  IndexedCapability cap;
  cap.key = r.key;
  cap.name = r.name;
  cap.topic = r.family.empty() ? "formulas" : underscores_to_spaces(r.family);
  cap.kind = "formula";
  add_weighted_texts(cap.groups, 4.0f, {r.name});
  add_weighted_texts(cap.groups, 3.5f, {underscores_to_spaces(r.key)});
  add_weighted_texts(cap.groups, 2.0f, {underscores_to_spaces(r.family)});
  std::vector<std::string> symbol_texts;
  for (const RelationSymbol& s : r.symbols) symbol_texts.push_back(underscores_to_spaces(s.kind) + " " + s.desc);
  add_weighted_texts(cap.groups, 1.5f, symbol_texts);
  add_weighted_texts(cap.groups, 1.0f, r.examples);
  add_weighted_texts(cap.groups, 0.7f, r.assumptions);
  cap.snippets = r.examples;
  cap.snippets.push_back(r.equation);
  cap.summary = r.equation;
  return cap;
}

IndexedCapability index_procedure(const Procedure& p) {
  IndexedCapability cap;
  cap.key = p.key;
  cap.name = p.name;
  cap.topic = p.topic.empty() ? "other" : underscores_to_spaces(p.topic);
  cap.kind = "procedure";
  add_weighted_texts(cap.groups, 4.0f, {p.name});
  add_weighted_texts(cap.groups, 3.5f, {underscores_to_spaces(p.key)});
  add_weighted_texts(cap.groups, 3.0f, p.keywords);
  add_weighted_texts(cap.groups, 2.0f, {underscores_to_spaces(p.topic)});
  std::vector<std::string> meanings;
  for (const InputSpec& in : p.inputs) meanings.push_back(in.meaning);
  for (const OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
  add_weighted_texts(cap.groups, 1.5f, meanings);
  // Templates come before questions, and the same list serves as both a word group and the leading
  // snippets.
  std::vector<std::string> examples = p.templates;
  examples.insert(examples.end(), p.questions.begin(), p.questions.end());
  add_weighted_texts(cap.groups, 1.0f, examples);
  add_weighted_texts(cap.groups, 0.7f, {p.method});
  cap.snippets = examples;
  cap.snippets.push_back(p.method);
  cap.summary = p.method;
  return cap;
}

}  // namespace

// Each call appends exactly one group, even when the texts yield no words. Within the group a
// repeated word is kept once, so repetition across texts adds no weight.
void add_weighted_texts(std::vector<WordGroup>& groups, float weight, const std::vector<std::string>& texts) {
  WordGroup group;
  group.weight = weight;
  for (const std::string& text : texts)
    for (std::string& w : content_words(text)) group.words.insert(std::move(w));
  groups.push_back(std::move(group));
}

// Sorting makes the signature independent of the order in which inputs are declared. Equal pairs
// are kept, so two inputs of the same type and kind give two entries.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only) {
  InputSignature sig;
  for (const InputSpec& in : inputs) {
    if (required_only && !in.required) continue;
    sig.emplace_back(in.type.empty() ? std::string("number") : in.type, in.kind);
  }
  std::sort(sig.begin(), sig.end());
  return sig;
}

// Works by address, not by key: a copy of a procedure gives nullopt even if its contents match.
std::optional<size_t> procedure_position(const Model& model, const Procedure& procedure) {
  const Procedure* first = model.procedures.data();
  // std::less orders unrelated pointers too, where the built-in < promises no usable result.
  const std::less<const Procedure*> before;
  if (before(&procedure, first) || !before(&procedure, first + model.procedures.size())) return std::nullopt;
  return static_cast<size_t>(&procedure - first);
}

// The line break keeps the two parts apart: symbol "a" with type "bc" and symbol "ab" with type
// "c" get different keys.
std::string input_family_key(const InputSpec& input) { return input.symbol + '\n' + input.type; }

bool capability_has_word(const std::vector<IndexedCapability>& capabilities, size_t position,
                         std::string_view word) {
  if (position >= capabilities.size()) return false;
  for (const WordGroup& g : capabilities[position].groups)
    if (g.words.contains(word)) return true;
  return false;
}

QuestionIndex build_question_index(const Model& model) {
  QuestionIndex index;
  // With 3 relations, the first procedure is capability 3.
  for (const Relation& r : model.relations) index.capabilities.push_back(index_relation(r));
  for (const Procedure& p : model.procedures) index.capabilities.push_back(index_procedure(p));

  // A word found in several groups of one capability gets one entry per group, each with that
  // group's weight.
  for (size_t c = 0; c < index.capabilities.size(); ++c)
    for (const WordGroup& g : index.capabilities[c].groups)
      for (const std::string& w : g.words) index.word_groups[w].emplace_back(static_cast<uint32_t>(c), g.weight);

  // Document frequency: each word once per capability.
  TextMap<uint64_t> df;
  for (const IndexedCapability& cap : index.capabilities) {
    WordSet seen;
    for (const WordGroup& g : cap.groups)
      for (const std::string& w : g.words)
        if (seen.insert(w).second) ++df[w];
  }
  const float n = index.capabilities.empty() ? 1.0f : static_cast<float>(index.capabilities.size());
  for (const auto& [word, count] : df) {
    // With 100 capabilities, a word in one of them weighs ln(101), about 4.62, and a word in all
    // of them ln(2), about 0.69. The added 1 keeps even the commonest word above zero.
    float sum = n / static_cast<float>(count) + 1.0f;
    index.word_weights.emplace(word, static_cast<float>(std::log(static_cast<double>(sum))));
    index.vocabulary.push_back(word);
  }
  std::sort(index.vocabulary.begin(), index.vocabulary.end());

  // Forms that yield no documented question are skipped, so positions here need not match those in
  // model.forms.
  for (const Json& form : model.forms) {
    if (auto dq = index_documented_question(model, form)) index.documented.push_back(std::move(*dq));
  }

  for (const Relation& r : model.relations)
    for (const RelationSymbol& s : r.symbols) index.input_symbols.insert(lower_text(s.name));
  for (const Procedure& p : model.procedures)
    for (const InputSpec& in : p.inputs) {
      index.input_symbols.insert(lower_text(in.symbol));
      // Inputs of different procedures with the same symbol and type pool their meaning words in
      // one family.
      WordSet& family = index.input_family_words[input_family_key(in)];
      for (std::string& w : content_words(in.meaning)) {
        // A hyphenated word is written joined as well ("feed-forward",
        // "feedforward").
        if (w.find('-') != std::string::npos) {
          // Works on a copy, since the hyphenated form is itself moved into the family afterwards.
          std::string joined = w;
          std::erase(joined, '-');
          family.insert(std::move(joined));
        }
        family.insert(std::move(w));
      }
    }
  // Counts the families a word occurs in, not the inputs that use it.
  for (const auto& [key, words] : index.input_family_words)
    for (const std::string& w : words) ++index.input_word_families[w];

  for (const IndexedCapability& cap : index.capabilities) {
    NameWords nw;
    nw.words = content_words(cap.name);
    // std::unique drops only neighbouring repeats, hence the sort. Without this step a word
    // repeated in a name would add its weight to the total twice.
    std::sort(nw.words.begin(), nw.words.end());
    nw.words.erase(std::unique(nw.words.begin(), nw.words.end()), nw.words.end());
    for (const std::string& w : nw.words) {
      auto it = index.word_weights.find(w);
      if (it != index.word_weights.end()) nw.total += it->second;
    }
    index.name_words.push_back(std::move(nw));
  }

  for (const Procedure& p : model.procedures) {
    index.signatures[input_signature(p.inputs, true)].push_back(p.key);
    InputSignature full = input_signature(p.inputs, false);
    // Appended after sorting, the marker keeps a full signature from matching a required-only one.
    // A lookup by all inputs must add the same pair at the end.
    full.emplace_back("*", "all");
    index.signatures[full].push_back(p.key);
  }
  index.known_words.insert(index.vocabulary.begin(), index.vocabulary.end());
  index.known_words.insert(index.input_symbols.begin(), index.input_symbols.end());
  for (const Procedure& p : model.procedures)
    for (const InputSpec& in : p.inputs)
      for (const std::string& w : input_words(in)) index.known_words.insert(w);
  // At this point the written names, quantity nouns and asked words are still empty, so
  // build_procedure_words cannot rely on them.
  index.procedure_words.reserve(model.procedures.size());
  for (const Procedure& p : model.procedures)
    index.procedure_words.push_back(std::make_shared<const ProcedureWords>(build_procedure_words(p, index)));
  for (const Procedure& p : model.procedures)
    for (const InputSpec& in : p.inputs) {
      std::vector<std::string> names = in.words;
      names.push_back(in.symbol);
      for (const std::string& name : names) {
        // "V_" is stored as "v"; names that are empty after stripping, longer than three
        // characters or containing a space are left out.
        std::string written = lower_text(name);
        while (written.ends_with('_')) written.pop_back();
        if (!written.empty() && char_count(written) <= 3 && written.find(' ') == std::string::npos)
          index.input_written_names.insert(std::move(written));
      }
    }
  // Reads the procedure words just built. Heads of one or two characters, or with a digit, are not
  // taken as quantity nouns.
  for (const std::shared_ptr<const ProcedureWords>& words : index.procedure_words)
    for (const std::string& head : words->input_heads)
      if (char_count(head) > 2 && std::none_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; }))
        index.quantity_nouns.insert(head);
  // Comes last so that build_asked_words receives the other tables already filled.
  index.asked_words.reserve(model.procedures.size());
  for (const Procedure& p : model.procedures)
    index.asked_words.push_back(std::make_shared<const AskedWords>(build_asked_words(p, index, model)));
  return index;
}

}  // namespace qv::ask
