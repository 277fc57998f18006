// Reading a question against the model's formula capabilities: the asked
// symbol from the phrase label, the stated values placed by dimension and
// nearby words, implied values, needs and notes.
#include <algorithm>

#include "ask/terms.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

namespace {

// Candidates after this many are not read, so the order in which the caller passes them matters.
constexpr size_t kMaxFormulaCandidates = 40;

bool has_tag(const WordSet& tags, const std::string& t) { return tags.count(t) > 0; }

// As a set, a word that occurs twice in the text counts once when shared words are counted.
WordSet content_set(std::string_view text) {
  WordSet s;
  for (std::string& w : content_words(text)) s.insert(std::move(w));
  return s;
}

// Labels in phrase order (then kind, then role), so results never depend on
// the hash map's order.
std::vector<std::pair<std::string, Label>> sorted_labels(const Model& model) {
  std::vector<std::pair<std::string, Label>> out(model.labels.begin(), model.labels.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second.kind != b.second.kind) return a.second.kind < b.second.kind;
    return a.second.role < b.second.role;
  });
  return out;
}

// Picks the symbol that the question asks for, or null when the choice is not clear. The caller
// must have made sure that asked_label is set. The role "plain" fits symbols of any role.
const RelationSymbol* choose_target(const Relation& rel, const FormulaQuestion& fq) {
  const AskedLabel& label = *fq.asked_label;
  std::vector<const RelationSymbol*> fit;
  for (const RelationSymbol& s : rel.symbols)
    if (s.kind == label.kind && (label.role == "plain" || s.role == label.role)) fit.push_back(&s);
  if (fit.empty()) return nullptr;
  if (fit.size() == 1) return fit[0];
  std::vector<std::pair<size_t, const RelationSymbol*>> counts;
  for (const RelationSymbol* s : fit) counts.emplace_back(count_shared_words(fq.asked_set, content_set(s->desc)), s);
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // There are at least two entries here. Shared word counts of 2 and 1 choose the first symbol; 2
  // and 2, or 0 and 0, choose none, because a guess could solve for the wrong quantity.
  if (counts[0].first == 0 || counts[0].first == counts[1].first) return nullptr;
  return counts[0].second;
}

std::string replace_underscores(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

}  // namespace

// Reads the question once and then tries it on each candidate relation. A relation that does not
// fit is skipped without a note; one that fits yields a reading with its target, values, needs and
// doubts.
FormulaReadings read_formula_candidates(const QuestionIndex& index, const Model& model, Tokens tokens,
                                        const std::vector<ScoredCapability>& candidates) {
  FormulaReadings out;
  FormulaQuestion fq = read_formula_question(tokens, model);
  const auto labels = sorted_labels(model);

  for (size_t c = 0; c < candidates.size() && c < kMaxFormulaCandidates; ++c) {
    if (candidates[c].capability >= index.capabilities.size()) continue;
    const Relation* rel = find_capability(model.relations, index.capabilities[candidates[c].capability].key);
    if (rel == nullptr || !fq.asked_label) continue;
    const RelationSymbol* target = choose_target(*rel, fq);
    if (target == nullptr) continue;

    // A required situation that is not stated raises a doubt but keeps the relation, whereas an
    // excluded situation that is stated drops it.
    std::vector<std::string> requires_notes;
    for (const std::string& tag : rel->requires_)
      if (!has_tag(fq.context_tags, tag))
        requires_notes.push_back("the situation '" + replace_underscores(tag) + "' is not stated");
    if (std::any_of(rel->excludes.begin(), rel->excludes.end(),
                    [&](const std::string& t) { return has_tag(fq.context_tags, t); }))
      continue;

    std::vector<const RelationSymbol*> inputs;
    for (const RelationSymbol& s : rel->symbols)
      if (s.name != target->name) inputs.push_back(&s);
    // Words that point to each input: those of its description and those of the label phrases with
    // its kind and role. The entries run parallel to inputs, and so do the columns of the score
    // table.
    std::vector<WordSet> in_words;
    for (const RelationSymbol* s : inputs) {
      WordSet w = content_set(s->desc);
      for (const auto& [phrase, label] : labels)
        if (label.kind == s->kind && label.role == s->role)
          for (std::string& x : content_words(phrase)) w.insert(std::move(x));
      in_words.push_back(std::move(w));
    }

    // Stated values on input symbols of their dimension.
    std::vector<std::vector<float>> m(fq.stated.size(), std::vector<float>(inputs.size(), 0.0f));
    for (size_t v = 0; v < fq.stated.size(); ++v) {
      // Counts the inputs that could take this value by dimension. If there is just one, it gets a
      // bonus of 1 below, so it can score even when no nearby word matches.
      size_t same_dim = 0;
      for (const RelationSymbol* s : inputs) {
        const Kind* k = model.find_kind(s->kind);
        if (k != nullptr && k->dim == fq.stated[v].dim) ++same_dim;
      }
      for (size_t j = 0; j < inputs.size(); ++j) {
        const Kind* k = model.find_kind(inputs[j]->kind);
        // An input of another dimension keeps the score 0.
        if (k == nullptr || !(k->dim == fq.stated[v].dim)) continue;
        m[v][j] = word_match_score(fq.stated[v].near, in_words[j], index.word_weights) + (same_dim == 1 ? 1.0f : 0.0f);
      }
    }
    const Assignment a = assign_by_score(m, 1.25f);
    // A stated value left without an input means that the relation does not account for the
    // question, so it is given up.
    if (!a.open_rows.empty()) continue;
    GivenMap given;
    for (const auto& [v, j] : a.pairs) given.insert_or_assign(inputs[j]->name, InputValue::text(fq.stated[v].text));

    // Implied values come after the stated ones and fill gaps only, so a stated value is not
    // replaced. Each goes to the first free input of its kind and role.
    if (!inputs.empty())
      for (const ImpliedValue& iv : fq.implied)
        for (const RelationSymbol* s : inputs)
          if (s->kind == iv.kind && s->role == iv.role && given.find(s->name) == given.end()) {
            given.emplace(s->name, InputValue::text(iv.value_text));
            break;
          }

    Reading r;
    r.key = rel->key;
    r.target = target->name;
    r.score = candidates[c].score;
    for (const RelationSymbol* s : inputs) {
      if (given.find(s->name) != given.end()) continue;
      // An input without a value is needed if it has no default, or if the question's situation is
      // one in which the default does not hold.
      if (!s->default_value) {
        r.needs.push_back(s->name);
        continue;
      }
      const auto& unless = s->default_value->unless;
      if (std::any_of(unless.begin(), unless.end(), [&](const std::string& t) { return has_tag(fq.context_tags, t); }))
        r.needs.push_back(s->name);
    }
    // Walks the relation's symbols instead of the map, so the values come in the relation's own
    // order.
    for (const RelationSymbol& s : rel->symbols) {
      auto it = given.find(s.name);
      if (it != given.end()) r.values.push_back(GivenInput{s.name, it->second});
    }
    r.doubt = requires_notes;
    r.doubt.insert(r.doubt.end(), fq.notes.begin(), fq.notes.end());
    // Words of the question that are still unexplained are compared with the target's description,
    // kind and role. The first one that is neither found there nor generic is noted, and the rest
    // are left out to keep the doubt short.
    if (!fq.rest_words.empty()) {
      WordSet tw = content_set(target->desc);
      add_symbol_pieces(tw, target->kind, '_');
      add_symbol_pieces(tw, target->role, '_');
      for (const std::string& w : fq.rest_words)
        if (tw.count(w) == 0 && !is_generic_asked_word(w)) {
          r.doubt.push_back("the asked '" + w + "' is not part of " + target->desc);
          break;
        }
    }
    out.readings.push_back(std::move(r));
  }
  // Moved only after the loop, because each reading copies these notes into its doubt.
  out.notes = std::move(fq.notes);
  // Without an asked label the loop skips every candidate, so this note explains the empty list of
  // readings.
  if (!fq.asked_label) out.notes.push_back("the asked quantity is not named");
  return out;
}

}  // namespace qv::ask
