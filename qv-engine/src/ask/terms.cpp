// Reading a question for the formula reader: unsupported, sign and refining
// wording, context tags, stated values, the asked words with their phrase
// label, and the values that the wording implies.
#include <algorithm>
#include <cmath>

#include "ask/terms.h"
#include "ask/value_text.h"
#include "qv_engine/num/float_text.h"

namespace qv::ask {

namespace {

// A missing key, a section that is not an array and terms that are no object all give null, so
// callers skip a malformed section just as they skip an absent one. The pointer refers into terms
// and owns nothing.
const Json* term_list(const Json& terms, std::string_view key) {
  if (!terms.is_object()) return nullptr;
  const Json* v = terms.find(key);
  return v != nullptr && v->is_array() ? v : nullptr;
}

// Takes null, so the result of a find can be passed straight in; a member of another type falls
// back as well.
std::string text_or(const Json* v, std::string fallback) {
  return v != nullptr && v->is_string() ? v->as_string() : fallback;
}

std::string member_text(const Json& object, std::string_view name, std::string fallback) {
  return object.is_object() ? text_or(object.find(name), std::move(fallback)) : fallback;
}

// The note for each listed phrase that occurs in the question words.
void note_phrases(const Json& terms, std::string_view key, bool stem, const std::vector<std::string>& words,
                  std::vector<std::string>& notes) {
  const Json* list = term_list(terms, key);
  if (list == nullptr) return;
  // One note per listed phrase, however often the question repeats it.
  for (const Json& entry : list->items()) {
    if (!entry.is_string()) continue;
    if (phrase_occurs(phrase_words(entry.as_string()), words, stem))
      notes.push_back("the wording '" + entry.as_string() + "' is not read by this reader");
  }
}

// Matches whole words only, without stems; a malformed entry counts as not occurring.
bool phrase_entry_occurs(const Json& entry, const std::vector<std::string>& words) {
  if (!entry.is_object()) return false;
  const Json* phrase = entry.find("phrase");
  return phrase != nullptr && phrase->is_string() && phrase_occurs(phrase_words(phrase->as_string()), words, false);
}

}  // namespace

bool phrase_occurs(const std::vector<std::string>& phrase, const std::vector<std::string>& words, bool stem) {
  const size_t n = phrase.size();
  // Without this test an empty phrase would match at the first position of any question.
  if (n == 0 || n > words.size()) return false;
  for (size_t i = 0; i + n <= words.size(); ++i) {
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  }
  // With stem, "decelerat" matches "decelerating". A word shorter than the phrase compares
  // unequal, so it cannot match.
  if (stem && n == 1 && phrase[0].size() >= 6) {
    for (const std::string& w : words)
      if (w.compare(0, phrase[0].size(), phrase[0]) == 0) return true;
  }
  return false;
}

// The steps build on each other: stated values feed the kind tags, all context tags must be in
// place before the role notes, and the asked words settle the label, which then decides the rest
// words.
FormulaQuestion read_formula_question(Tokens written, const Model& model) {
  FormulaQuestion fq;
  // Numbers with thousands commas are one value; a decimal comma, or a
  // chain that is neither a number nor a list, is noted and left out.
  const JoinedNumbers joined = join_grouped_numbers(written, false);
  // From here on, positions, including those in joined.unread, count in this list and not in
  // written.
  const Tokens tokens = joined.tokens.empty() ? written : Tokens(joined.tokens);
  // A cursor that only moves forward, so it relies on joined.unread being in ascending order of
  // position.
  size_t next_unread = 0;
  const Json& terms = model.terms;
  fq.question_words = question_words(tokens);
  const std::vector<std::string>& words = fq.question_words;

  note_phrases(terms, "unsupported", false, words, fq.notes);
  note_phrases(terms, "sign", true, words, fq.notes);
  note_phrases(terms, "refine", true, words, fq.notes);

  if (const Json* context = term_list(terms, "context")) {
    for (const Json& entry : context->items())
      if (phrase_entry_occurs(entry, words)) fq.context_tags.insert(member_text(entry, "tag", ""));
  }

  // The step varies, so each branch advances i itself. Unread chains are tested before numbers, or
  // their digits would be taken as stated values.
  for (size_t i = 0; i < tokens.size();) {
    const QuestionToken& t = tokens[i];
    while (next_unread < joined.unread.size() && joined.unread[next_unread].position < i) ++next_unread;
    if (next_unread < joined.unread.size() && joined.unread[next_unread].position == i) {
      fq.notes.push_back(joined.unread[next_unread].note);
      i += joined.unread[next_unread++].token_count;
      continue;
    }
    // A number after "^" is an exponent: the 2 of "x^2" becomes no stated value.
    if (t.kind == TokenKind::Number && !(i > 0 && tokens[i - 1].text == "^")) {
      // A number in a unit no relation reads (a rate of bits, or one no
      // reading knows) is no bare number: it is noted and left out.
      std::optional<UnknownUnitAfter> unknown = read_unknown_unit_after(tokens, i);
      // A count unit is tried only when neither an unknown unit nor a readable one follows the
      // number.
      std::optional<CountUnitAfter> rate = unknown || read_unit_after(tokens, i) ? std::nullopt : read_count_unit_after(tokens, i);
      if (unknown || rate) {
        const std::string unit = unknown ? unknown->text : rate->text;
        fq.notes.push_back(t.text + " " + unit + ": this reader does not read a value in " + unit);
        // The extra one is the number itself: with a unit of two tokens, i moves by three.
        i += (unknown ? unknown->token_count : rate->token_count) + 1;
        continue;
      }
      StatedValue v;
      size_t k = 0;
      if (auto u = read_unit_after(tokens, i)) {
        v.text = t.text + " " + u->text;
        v.dim = u->scale.dim;
        k = u->token_count;
      } else {
        // With no unit, dim keeps its default, dimensionless, and k stays 0.
        v.text = t.text;
      }
      v.near = words_near_value(tokens, i, k);
      fq.stated.push_back(std::move(v));
      i += k + 1;
      continue;
    }
    if (t.kind == TokenKind::Group) fq.notes.push_back("a list of values");
    ++i;
  }

  if (terms.is_object()) {
    const Json* kind_tags = terms.find("kind_tags");
    if (kind_tags != nullptr && kind_tags->is_object()) {
      for (const JsonMember& m : kind_tags->members()) {
        const Kind* kind = model.find_kind(m.first);
        // Bare numbers are dimensionless too, so without this test any plain number would set the
        // tag of a dimensionless kind.
        if (kind == nullptr || kind->dim.dimensionless()) continue;
        bool stated = std::any_of(fq.stated.begin(), fq.stated.end(),
                                  [&](const StatedValue& v) { return v.dim == kind->dim; });
        if (stated) fq.context_tags.insert(text_or(&m.second, ""));
      }
    }
  }

  if (const Json* role_tags = term_list(terms, "role_default_tags")) {
    for (const Json& entry : role_tags->items())
      if (fq.context_tags.contains(text_or(&entry, "")))
        fq.notes.push_back("the wording sets which state a stated quantity belongs to");
  }

  VerbSpan span = last_question_verb(tokens);
  // "how" is kept here so that a label phrase can begin with it; as a stop word it does not reach
  // asked_set.
  if (span.start < tokens.size() && tokens[span.start].lower == "how") fq.asked_words.push_back("how");
  // Hyphenated words are split, so "cut-off" can match a phrase written as two words.
  for (const std::string& w : asked_words(tokens))
    for (std::string& piece : split_text(w, '-'))
      if (!piece.empty()) fq.asked_words.push_back(std::move(piece));
  // asked_words keeps the words as asked for phrase matching, while asked_set holds normal forms:
  // "frequencies" becomes "frequency".
  for (const std::string& w : fq.asked_words) {
    std::string n = normalize_word(w);
    if (!is_stop_word(n)) fq.asked_set.insert(std::move(n));
  }

  // Labels in ascending order of phrase, then kind, then role.
  std::vector<std::pair<const std::string*, const Label*>> labels;
  for (const auto& [phrase, label] : model.labels) labels.emplace_back(&phrase, &label);
  // The order decides between equally long phrases with the same kind and role: the first is kept,
  // and its words become label_words.
  std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
    if (*a.first != *b.first) return *a.first < *b.first;
    if (a.second->kind != b.second->kind) return a.second->kind < b.second->kind;
    return a.second->role < b.second->role;
  });
  std::optional<AskedLabel> best;
  bool ambiguous = false;
  for (const auto& [phrase, label] : labels) {
    std::vector<std::string> pw = phrase_words(*phrase);
    const size_t best_len = best ? best->phrase_words.size() : 0;
    if (pw.size() < best_len || !phrase_occurs(pw, fq.asked_words, false)) continue;
    // The longest phrase wins and clears any earlier tie: two one-word labels that disagree no
    // longer matter once a two-word phrase occurs. As an empty phrase never occurs, best is set
    // whenever the other branch reads it.
    if (pw.size() > best_len) {
      best = AskedLabel{std::move(pw), label->kind, label->role};
      ambiguous = false;
    } else if (label->kind != best->kind || label->role != best->role) {
      ambiguous = true;
    }
  }
  // On a tie no label is set and label_words stays empty, so the asked words all go to rest_words.
  if (best && !ambiguous) {
    fq.asked_label = std::move(best);
    for (const std::string& w : fq.asked_label->phrase_words) fq.label_words.insert(normalize_word(w));
  }
  // What the label leaves unexplained: for "filter cutoff frequency" with the label "cutoff
  // frequency", that is "filter". Both sets hold normal forms, so plurals match.
  for (const std::string& w : fq.asked_set)
    if (w != "how" && !fq.label_words.contains(w)) fq.rest_words.push_back(w);
  std::sort(fq.rest_words.begin(), fq.rest_words.end());

  if (const Json* implied = term_list(terms, "implied")) {
    for (const Json& entry : implied->items()) {
      if (!phrase_entry_occurs(entry, words)) continue;
      // A value of 0 with the unit "m/s" gives the text "0.0 m/s". An entry that names no role
      // gets "plain".
      ImpliedValue v;
      v.kind = member_text(entry, "kind", "");
      v.role = member_text(entry, "role", "plain");
      const Json* value = entry.find("value");
      double x = value != nullptr ? json_number_value(*value) : std::nan("");
      v.value_text = repr_float(x) + " " + member_text(entry, "unit", "");
      fq.implied.push_back(std::move(v));
    }
  }
  return fq;
}

}  // namespace qv::ask
