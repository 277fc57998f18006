// Which output of a procedure a question asks for, from the words that name
// the asked quantity or, failing them, from the whole asked sentence.
#include <algorithm>

#include "ask/asked_words.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

NameSides name_sides(std::string_view name) {
  NameSides out;
  const std::vector<QuestionToken> t = tokenize_question(lower_text(name));
  size_t at = t.size();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].kind == TokenKind::Word && (t[i].lower == "to" || t[i].lower == "from")) {
      at = i;
      break;
    }
  if (at == t.size()) return out;
  out.found = true;
  WordSet before;
  WordSet after;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i == at || t[i].kind != TokenKind::Word) continue;
    for (std::string& w : content_words(t[i].text)) (i < at ? before : after).insert(std::move(w));
  }
  const bool to = t[at].lower == "to";
  out.given = to ? std::move(before) : std::move(after);
  out.asked = to ? std::move(after) : std::move(before);
  return out;
}

namespace {

// The word names a side of a conversion: a word of the capability's name on
// either side of its "to", or a word of one of its results ("dB").
bool names_a_side(const AskedOutputWords& words, const std::string& w) {
  if (words.sides.given.contains(w) || words.sides.asked.contains(w)) return true;
  for (const WordSet& o : words.outputs)
    if (o.contains(w)) return true;
  return false;
}

std::optional<std::string> word_path(const AskedOutputWords& words, const Procedure& procedure,
                                     const std::vector<std::string>& a) {
  std::string last;
  if (a.size() == 1) {
    last = a[0];
  } else {
    for (const std::string& w : a)
      if (char_count(w) > 1) last = w;
  }
  std::vector<size_t> candidates = outputs_naming_word(words, last);
  if (candidates.empty())
    for (size_t i = 0; i < procedure.outputs.size(); ++i) candidates.push_back(i);
  const auto overlaps = output_overlaps(candidates, words.outputs, words.output_symbols, last, a);
  if (!overlaps.empty()) {
    size_t best = 0;
    for (const auto& o : overlaps) best = std::max(best, o.first);
    const std::string* chosen = nullptr;
    size_t holders = 0;
    for (const auto& o : overlaps)
      if (o.first == best) {
        if (holders++ == 0) chosen = &o.second;
      }
    if (holders == 1) return *chosen;
    return std::nullopt;
  }
  // No candidate holds the word: the capability's own name may. The name
  // of a conversion says which side is asked: the words after its "to", or
  // before its "from".
  if (procedure.outputs.empty()) return std::nullopt;
  const NameSides& sides = words.sides;
  if (sides.found) {
    if (!sides.asked.contains(last) || sides.given.contains(last)) return std::nullopt;
  } else {
    if (!words.name_head || *words.name_head != last) return std::nullopt;
  }
  for (const OutputSpec& o : procedure.outputs)
    if (o.symbol == procedure.primary) return o.symbol;
  if (procedure.outputs.size() == 1) return procedure.outputs[0].symbol;
  return std::nullopt;
}

std::optional<std::string> sentence_path(const AskedOutputWords& words, const Procedure& procedure, Tokens tokens) {
  const VerbSpan span = last_question_verb(tokens);
  WordSet q;
  for (size_t i = span.start; i < span.end && i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Word) continue;
    std::string w = normalize_word(remove_apostrophes(tokens[i].lower));
    if (is_stop_word(w) || is_generic_asked_word(w)) continue;
    q.insert(std::move(w));
  }
  const auto& outs = procedure.outputs;
  if (outs.empty()) return std::nullopt;
  std::vector<std::pair<size_t, size_t>> counts;  // (count, output)
  for (size_t i = 0; i < outs.size(); ++i) counts.emplace_back(count_shared_words(q, words.output_sentences[i]), i);
  if (outs.size() == 1) {
    if (counts[0].first > 0) return outs[0].symbol;
    return std::nullopt;
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  if (counts[0].first > 0 && counts[0].first > counts[1].first) return outs[counts[0].second].symbol;
  return std::nullopt;
}

}  // namespace

QuestionAsked procedure_asked_phrase(const AskedOutputWords& words, Tokens tokens) {
  QuestionAsked q = asked_phrase(tokens);
  if (q.conversion || q.phrase.head.empty()) return q;
  // "A to B" or "A in B" read against a capability whose name converts
  // between the words of B and others asks for B, as the name does: "watts
  // to dBm" of the capability from watts to dBm, and of the one from dBm to
  // watts, which then gives no asked result. B may write a side by the
  // symbol of a result ("voltage ratio in dB: 25" asks for the decibels of
  // the ratio 25).
  const NameSides& sides = words.sides;
  if (sides.found) {
    AskedPhrase c = converted_phrase(tokens);
    for (const std::string& w : asked_word_forms(c.head))
      if (names_a_side(words, w)) return {std::move(c), true};
  }
  WordSet s;
  for (const std::string& w : q.phrase.head) insert_distinctive_word(s, w);
  size_t input_share = 0;
  size_t output_share = 0;
  if (!s.empty()) {
    for (const WordSet& in : words.inputs) input_share = std::max(input_share, count_shared_words(s, in));
    for (const WordSet& o : words.outputs) output_share = std::max(output_share, count_shared_words(s, o));
  }
  if (input_share > output_share) {
    AskedPhrase trailing = trailing_phrase(tokens);
    if (!trailing.head.empty()) {
      // "power gain in dB" read against the ratio to decibels asks for dB:
      // what the words are asked in names a side of the conversion or an
      // output.
      if (sides.found)
        for (const std::string& w : asked_word_forms(trailing.qualifier))
          if (names_a_side(words, w)) return {AskedPhrase{trailing.qualifier, {}}, true};
      return {std::move(trailing), false};
    }
  }
  return q;
}

std::optional<std::string> read_asked_output(const AskedOutputWords& words, const Procedure& procedure,
                                             const QuestionAsked& asked, Tokens tokens) {
  const std::vector<std::string> a = asked_word_forms(asked.phrase.head);
  bool word = a.size() == 1;
  for (const std::string& w : a)
    if (char_count(w) > 1) word = true;
  if (word) return word_path(words, procedure, a);
  return sentence_path(words, procedure, tokens);
}

QuestionAsked procedure_asked_phrase(const Procedure& procedure, Tokens tokens) {
  return procedure_asked_phrase(build_asked_output_words(procedure), tokens);
}

std::optional<std::string> read_asked_output(const Procedure& procedure, Tokens tokens) {
  const AskedOutputWords words = build_asked_output_words(procedure);
  return read_asked_output(words, procedure, procedure_asked_phrase(words, tokens), tokens);
}

}  // namespace qv::ask
