// Documented questions: the core range of a question and the indexing of
// one form of the model document with its confirmed value places.
#include <algorithm>
#include <array>
#include <cmath>

#include "ask/value_text.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

namespace {

// Checks of one form that are read; later ones are not looked at.
constexpr size_t kMaxChecks = 32;

// A phrase of one or two words. When it has one, the second slot is an empty text and count keeps
// it from being compared.
struct LeadIn {
  std::array<std::string_view, 2> words;
  size_t count;
};

// The words are lower case because they are compared with a token's lower text. Each count must be
// at least 1: an entry with count 0 would apply without moving the start, and the loop in
// question_core_range would not end. So the array size has to equal the number of entries, since a
// larger size would add empty ones. "me" and "the" stand alone so that "give me the" goes in three
// rounds.
constexpr std::array<LeadIn, 19> kLeadIns = {{{{"please", ""}, 1},
                                              {{"can", "you"}, 2},
                                              {{"could", "you"}, 2},
                                              {{"what", "is"}, 2},
                                              {{"what", "are"}, 2},
                                              {{"what's", ""}, 1},
                                              {{"whats", ""}, 1},
                                              {{"find", ""}, 1},
                                              {{"compute", ""}, 1},
                                              {{"calculate", ""}, 1},
                                              {{"determine", ""}, 1},
                                              {{"evaluate", ""}, 1},
                                              {{"give", ""}, 1},
                                              {{"get", ""}, 1},
                                              {{"obtain", ""}, 1},
                                              {{"tell", "me"}, 2},
                                              {{"work", "out"}, 2},
                                              {{"me", ""}, 1},
                                              {{"the", ""}, 1}}};

// One value candidate: an input placed at a token (and list item).
struct Candidate {
  // The input's name in the form. One name can occur in several candidates, which unique_places
  // then rejects.
  std::string name;
  size_t position;
  // Set when the value is one item of a list token, and empty when the reading takes the whole
  // token.
  std::optional<size_t> item;
  PlaceReading reading;
};

// What is left of a candidate once it is known to be unique. The list index, if there is one,
// lives on in reading.index.
struct Place {
  size_t position;
  PlaceReading reading;
};

// The other fields keep their defaults; callers set the unit, index or flags that the kind needs.
PlaceReading reading_of(PlaceKind kind) {
  PlaceReading r;
  r.kind = kind;
  return r;
}

// Goes by the number as it is written in the form, not by its value, so the integer flag follows
// the form's own notation.
bool whole_number_text(const Json& v) {
  return v.is_number() && read_i64_text(v.number_text()).has_value();
}

// A token behind "^" is an exponent. It is neither a place for a value nor a repeat of one, so the
// 2 in "x ^ 2" does not compete with an input of 2.
bool after_caret(const std::vector<QuestionToken>& t, size_t p) { return p > 0 && t[p - 1].text == "^"; }

// The reading of a Number token for a procedure form's value.
std::optional<PlaceReading> number_reading(const std::vector<QuestionToken>& t, size_t p, const Json& v) {
  const QuestionToken& tok = t[p];
  if (v.is_number()) {
    // The readings are tried from plain to converted, and the first that gives the form's value
    // wins. A written 5 followed by "%" is Plain for a form value of 5 and Percent for 0.05.
    const double f = json_number_value(v);
    if (!std::isfinite(f)) return std::nullopt;
    if (nearly_equal(tok.number, f)) return [&] { auto r = reading_of(PlaceKind::Plain); r.integer = whole_number_text(v); return r; }();
    if (p + 1 < t.size() && t[p + 1].text == "%" && nearly_equal(tok.number / 100.0, f))
      return reading_of(PlaceKind::Percent);
    // The scale is applied before the offset. With a scale of 0.001 and no offset, a written 20
    // fits a form value of 0.02.
    if (auto u = read_unit_after(t, p)) {
      if (nearly_equal(tok.number * u->scale.scale + u->scale.offset, f))
        return [&] { auto r = reading_of(PlaceKind::UnitToSi); r.unit = u->text; return r; }();
    }
    return std::nullopt;
  }
  if (v.is_string()) {
    // A text value fits when it starts with the token's number and the remainder is the unit that
    // follows the token. "5 kg" fits a 5 followed by the unit text "kg".
    std::vector<QuestionToken> vt = tokenize_question(v.as_string());
    if (vt.empty() || vt[0].kind != TokenKind::Number || !nearly_equal(vt[0].number, tok.number))
      return std::nullopt;
    std::string_view s = trim_white_space(v.as_string());
    // Keeps the substr below within the trimmed text, as a start beyond its end would throw.
    if (vt[0].text.size() > s.size()) return std::nullopt;
    std::string_view rest = trim_white_space(s.substr(vt[0].text.size()));
    // A text that holds just a number has no unit to compare and gets no place.
    if (rest.empty()) return std::nullopt;
    if (auto u = read_unit_after(t, p); u && u->text == rest)
      return [&] { auto r = reading_of(PlaceKind::UnitText); r.unit = u->text; return r; }();
  }
  return std::nullopt;
}

// The readings of a Group token for a procedure form's value: one, or one
// per matching list item (with its index).
void group_readings(const QuestionToken& tok, const Json& v, std::vector<std::pair<std::optional<size_t>, PlaceReading>>& out) {
  std::optional<Json> l = parse_value_list(tok.text);
  if (!l) return;
  if (v.is_string()) {
    std::string s(trim_white_space(v.as_string()));
    // Whether the form wrote the brackets is kept in the reading, so that matching can write an
    // asked list in the same style. "1, 2" is wrapped to "[1, 2]" for parsing alone.
    bool bracketed = !s.empty() && s[0] == '[';
    std::optional<Json> p = parse_value_list(bracketed ? s : "[" + s + "]");
    if (p && number_lists_equal(*l, *p))
      out.push_back({std::nullopt, [&] { auto r = reading_of(PlaceKind::ListText); r.bracketed = bracketed; return r; }()});
    return;
  }
  if (v.is_array()) {
    if (number_lists_equal(*l, v)) out.push_back({std::nullopt, reading_of(PlaceKind::WholeList)});
    return;
  }
  // A single number may be any item of the list. For the value 2 in [2, 5, 2] this yields items 0
  // and 2, two candidates with one name, and unique_places then drops both.
  if (v.is_number() && l->is_array()) {
    const double f = json_number_value(v);
    if (!std::isfinite(f)) return;
    for (size_t k = 0; k < l->items().size(); ++k) {
      const Json& item = l->items()[k];
      if (item.is_number() && nearly_equal(json_number_value(item), f))
        out.push_back({k, [&] { auto r = reading_of(PlaceKind::ListItem); r.integer = whole_number_text(v); r.index = k; return r; }()});
    }
  }
}

// The reading of a Number token for a formula form's value.
std::optional<PlaceReading> formula_reading(const Model& model, const Relation& rel,
                                            const std::vector<QuestionToken>& t, size_t p,
                                            const std::string& name, const Json& v) {
  const RelationSymbol* sym = nullptr;
  // An input whose name is not a symbol of the relation gets no place.
  for (const RelationSymbol& s : rel.symbols)
    if (s.name == name) sym = &s;
  if (sym == nullptr) return std::nullopt;
  const Kind* kind = model.find_kind(sym->kind);
  if (kind == nullptr || !v.is_object()) return std::nullopt;
  const Json* si_json = v.find("si");
  // A missing "si" becomes NaN, so the finite test below covers both a missing and an unusable
  // value.
  const double si = si_json ? json_number_value(*si_json) : std::nan("");
  if (!std::isfinite(si)) return std::nullopt;
  double x;
  std::string unit;
  auto u = read_unit_after(t, p);
  // The offset counts for a point on a scale but not for a difference. With scale 1 and offset
  // 273.15, a written 25 gives 298.15, or 25 when the kind is a difference.
  if (u && u->scale.dim == kind->dim) {
    x = t[p].number * u->scale.scale + (kind->difference ? 0.0 : u->scale.offset);
    unit = u->text;
  } else if (kind->dim.dimensionless()) {
    // A dimensionless value is taken as written, and unit stays empty even if a unit of another
    // dimension follows.
    x = t[p].number;
  } else {
    return std::nullopt;
  }
  // The value as written is tried before its opposite, so a zero is not marked as negated.
  if (nearly_equal(x, si)) return [&] { auto r = reading_of(PlaceKind::UnitText); r.unit = unit; return r; }();
  // The form may hold -5 where the question says 5. The negated flag tells
  // match_documented_question to turn the sign of the asked number in the same way.
  if (nearly_equal(-x, si)) return [&] { auto r = reading_of(PlaceKind::UnitText); r.unit = unit; r.negated = true; return r; }();
  return std::nullopt;
}

// Tries each input on each number or group token and keeps all fits, including competing ones;
// unique_places sorts them out. A null rel means that the form's key names no relation, so its
// inputs are plain values instead of objects with "si".
std::vector<Candidate> find_candidates(const Model& model, const Relation* rel, const std::vector<QuestionToken>& t,
                                       const Json& inputs) {
  std::vector<Candidate> out;
  for (size_t p = 0; p < t.size(); ++p) {
    if (after_caret(t, p)) continue;
    const QuestionToken& tok = t[p];
    if (tok.kind != TokenKind::Number && tok.kind != TokenKind::Group) continue;
    for (const JsonMember& m : inputs.members()) {
      if (rel != nullptr) {
        // A relation's values are read from Number tokens alone; lists are places for the other
        // forms.
        if (tok.kind != TokenKind::Number) continue;
        if (auto r = formula_reading(model, *rel, t, p, m.first, m.second))
          out.push_back({m.first, p, std::nullopt, std::move(*r)});
      } else if (tok.kind == TokenKind::Number) {
        if (auto r = number_reading(t, p, m.second)) out.push_back({m.first, p, std::nullopt, std::move(*r)});
      } else {
        std::vector<std::pair<std::optional<size_t>, PlaceReading>> found;
        group_readings(tok, m.second, found);
        for (auto& [item, r] : found) out.push_back({m.first, p, item, std::move(r)});
      }
    }
  }
  return out;
}

// The candidates that are the only reading of their token (list items of
// one list apart), the only place of their input, on a token written once.
TextMap<Place> unique_places(const std::vector<Candidate>& cands, const std::vector<QuestionToken>& t) {
  TextMap<Place> places;
  for (const Candidate& c : cands) {
    // Both counts include the candidate itself, so 1 means that nothing competes with it.
    size_t same_place = 0, same_name = 0;
    for (const Candidate& d : cands) {
      // Two different items of one list do not compete, so items 0 and 1 can belong to two inputs.
      // A reading of the whole token competes with every other reading at that position.
      if (d.position == c.position && (d.item == c.item || !d.item || !c.item)) ++same_place;
      if (d.name == c.name) ++same_name;
    }
    if (same_place != 1 || same_name != 1) continue;
    const QuestionToken& tok = t[c.position];
    // The same text elsewhere makes the place doubtful even if it fits no input there. In "5 kg
    // over 5 m" neither 5 is kept. Exponents do not count as repeats.
    bool repeated = false;
    if (tok.kind != TokenKind::Mark) {
      for (size_t j = 0; j < t.size() && !repeated; ++j) {
        if (j == c.position || after_caret(t, j)) continue;
        repeated = t[j].kind == tok.kind && t[j].lower == tok.lower;
      }
    }
    if (!repeated) places.emplace(c.name, Place{c.position, c.reading});
  }
  return places;
}

// Positions whose token texts differ; both lists of the same length.
std::vector<size_t> differing_positions(const std::vector<QuestionToken>& a, const std::vector<QuestionToken>& b) {
  // The exact text is compared, so a change of case alone counts as a difference.
  std::vector<size_t> out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i].text != b[i].text) out.push_back(i);
  return out;
}

// Names of the inputs that differ between form and check: those with another value and those
// present on one side alone. For a relation just the "si" members are compared.
WordSet changed_inputs(const Json& form_inputs, const Json& check_inputs, bool formula) {
  WordSet changed;
  for (const JsonMember& m : form_inputs.members()) {
    const Json* other = check_inputs.find(m.first);
    if (other == nullptr || !json_values_match(m.second, *other, formula)) changed.insert(m.first);
  }
  // Shared names are settled above; this adds those that the form lacks.
  for (const JsonMember& m : check_inputs.members())
    if (form_inputs.find(m.first) == nullptr) changed.insert(m.first);
  return changed;
}

// Reads the check's own question at the given places and compares the results with the inputs the
// check states. One failing place fails them all.
bool check_confirms_places(const Model& model, const Relation* rel, const std::string& key,
                           const std::vector<QuestionToken>& c, const std::vector<std::pair<std::string, Place>>& places,
                           const WordSet& changed, const Json& check_inputs) {
  for (const auto& [name, place] : places) {
    if (!changed.contains(name)) return false;
    // A question with one value whose tokens are the check's own. Matched against itself, it has
    // no differing words, and what comes out is the check's number read the way the form's place
    // is read.
    DocumentedQuestion m;
    m.tokens = c;
    m.unit_marks.assign(c.size(), false);
    m.outcome = Outcome::Solved;
    m.key = key;
    m.values.push_back(DocumentedValue{name, true, Json(), place.position, place.reading});
    auto got = match_documented_question(m, c);
    if (!got || got->size() != 1) return false;
    const InputValue& g = got->front().value;
    Json j;
    if (rel != nullptr) {
      const RelationSymbol* sym = nullptr;
      for (const RelationSymbol& s : rel->symbols)
        if (s.name == name) sym = &s;
      const Kind* kind = sym ? model.find_kind(sym->kind) : nullptr;
      if (kind == nullptr || !g.is_text()) return false;
      // A relation's value comes back as text with its unit, so it is converted to SI again, by
      // the rule of formula_reading. With a unit of scale 1000, "7" and its unit become 7000,
      // which must match the check's "si".
      std::vector<QuestionToken> vt = tokenize_question(g.as_text());
      if (vt.empty() || vt[0].kind != TokenKind::Number) return false;
      double x = vt[0].number;
      if (auto u = read_unit_after(vt, 0)) x = x * u->scale.scale + (kind->difference ? 0.0 : u->scale.offset);
      if (!std::isfinite(x)) return false;
      j = Json::object({{"si", json_float(x)}});
    } else {
      j = input_to_json(g);
    }
    const Json* stated = check_inputs.find(name);
    if (stated == nullptr || !json_values_match(j, *stated, rel != nullptr)) return false;
  }
  return true;
}

}  // namespace

// Cuts opening phrases and closing marks off a question and returns the range left. An empty list
// gives 0 to 0.
CoreRange question_core_range(Tokens tokens) {
  const size_t n = tokens.size();
  size_t start = 0;
  bool advanced = true;
  while (start < n && advanced) {
    advanced = false;
    for (const LeadIn& phrase : kLeadIns) {
      const size_t k = phrase.count;
      // A phrase must leave at least one token behind it, so a question that is just "the" keeps
      // that word.
      if (k >= n - start) continue;
      bool applies = true;
      for (size_t j = 0; j < k && applies; ++j) {
        const QuestionToken& t = tokens[start + j];
        applies = t.kind == TokenKind::Word && t.lower == phrase.words[j];
      }
      if (applies) {
        start += k;
        advanced = true;
        // The search starts again at the top of the table, because phrases follow each other in
        // any order: "what is" and then "the" moves the start by 2 and then by 1.
        break;
      }
    }
  }
  size_t end = n;
  // Stops at start, so a question made of marks alone ends as an empty range.
  while (end > start && tokens[end - 1].kind == TokenKind::Mark &&
         (tokens[end - 1].text == "." || tokens[end - 1].text == "?" || tokens[end - 1].text == "!"))
    --end;
  return {start, end};
}

// Positions in the result count from the first core token, not from the start of the text. Place
// positions and unit marks rely on this, so questions that are compared must be cut in the same
// way.
std::vector<QuestionToken> core_tokens(std::string_view text) {
  std::vector<QuestionToken> all = tokenize_question(text);
  CoreRange r = question_core_range(all);
  return std::vector<QuestionToken>(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(r.start)),
                                    std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(r.end)));
}

// Turns a form into a question that can be matched: finds places for its inputs, tests them with
// the checks, and stores the other inputs as fixed values. Returns nothing when a needed member is
// missing or has the wrong type.
std::optional<DocumentedQuestion> index_documented_question(const Model& model, const Json& form) {
  if (!form.is_object()) return std::nullopt;
  const Json* q = form.find("q");
  if (q == nullptr || !q->is_string()) return std::nullopt;
  DocumentedQuestion dq;
  dq.tokens = core_tokens(q->as_string());
  const size_t n = dq.tokens.size();
  dq.unit_marks.assign(n, false);
  const Json* outcome = form.find("outcome");
  if (outcome != nullptr && outcome->is_string()) dq.outcome = read_outcome(outcome->as_string());
  // Any other outcome is indexed by its wording alone; key, inputs, checks and target are not
  // read.
  if (dq.outcome != Outcome::Solved) return dq;

  const Json* key = form.find("key");
  const Json* inputs = form.find("inputs");
  if (key == nullptr || !key->is_string() || key->as_string().empty()) return std::nullopt;
  if (inputs == nullptr || !inputs->is_object()) return std::nullopt;
  dq.key = key->as_string();
  // Null when the key is no relation. That choice runs through the whole function: it decides how
  // candidates are read, values compared and fixed values stored.
  const Relation* rel = model.find_relation(dq.key);

  TextMap<Place> places = unique_places(find_candidates(model, rel, dq.tokens, *inputs), dq.tokens);

  const Json* checks = form.find("checks");
  // Without a checks array the unique places stand as found. With one, even an empty one, a place
  // stays when at least one check confirms it and none contradicts it.
  if (checks != nullptr && checks->is_array()) {
    WordSet verified, failed;
    for (size_t ci = 0; ci < checks->items().size() && ci < kMaxChecks; ++ci) {
      const Json& check = checks->items()[ci];
      if (!check.is_object()) continue;
      const Json* cq = check.find("q");
      const Json* cin = check.find("inputs");
      if (cq == nullptr || !cq->is_string() || cin == nullptr || !cin->is_object()) continue;
      std::vector<QuestionToken> c = core_tokens(cq->as_string());
      if (c.size() != n) continue;
      std::vector<size_t> diff = differing_positions(dq.tokens, c);
      // With exactly one changed token, a change of the inputs can be tied to that token. Other
      // checks say nothing about a place and are skipped.
      if (diff.size() != 1) continue;
      std::vector<std::pair<std::string, Place>> at;
      // Several names can share a position when they are different items of one list.
      for (const auto& [name, place] : places)
        if (place.position == diff[0]) at.emplace_back(name, place);
      if (at.empty()) continue;
      std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      WordSet changed = changed_inputs(*inputs, *cin, rel != nullptr);
      // Equal counts, together with the test that each placed name has changed, mean that the
      // changed inputs are exactly those at this token. A check that also changes an input
      // elsewhere therefore counts as failed.
      bool ok = at.size() == changed.size() && check_confirms_places(model, rel, dq.key, c, at, changed, *cin);
      for (const auto& entry : at) (ok ? verified : failed).insert(entry.first);
    }
    // An input that loses its place here is not dropped: it becomes a fixed value in the loop
    // below.
    for (auto it = places.begin(); it != places.end();) {
      if (verified.contains(it->first) && !failed.contains(it->first)) ++it;
      else it = places.erase(it);
    }
  }

  // Every input ends up in dq.values, in the form's order, either placed or fixed.
  for (const JsonMember& m : inputs->members()) {
    DocumentedValue v;
    v.name = m.first;
    auto it = places.find(m.first);
    if (it != places.end()) {
      v.placed = true;
      v.position = it->second.position;
      v.reading = it->second.reading;
      if ((v.reading.kind == PlaceKind::UnitText || v.reading.kind == PlaceKind::UnitToSi) && !v.reading.unit.empty()) {
        if (auto u = read_unit_after(dq.tokens, v.position)) {
          // Marks the tokens of the unit behind the number. Matching then compares them by exact
          // text, since the case of a unit letter changes its meaning: "mW" is not "MW".
          for (size_t k = 1; k <= u->token_count && v.position + k < n; ++k) dq.unit_marks[v.position + k] = true;
        }
      }
    } else if (rel != nullptr) {
      // A relation's fixed value is reduced to its SI number, which may be written as a number or
      // as text. Without a finite one the whole form is rejected, because the value could be
      // neither read nor supplied.
      double si = std::nan("");
      if (m.second.is_object()) {
        if (const Json* s = m.second.find("si")) {
          si = s->is_string() ? read_f64_text(trim_white_space(s->as_string())).value_or(std::nan(""))
                              : json_number_value(*s);
        }
      }
      if (!std::isfinite(si)) return std::nullopt;
      v.fixed = json_float(si);
    } else {
      v.fixed = m.second;
    }
    dq.values.push_back(std::move(v));
  }
  const Json* target = form.find("target");
  if (target != nullptr && target->is_string()) dq.target = target->as_string();
  return dq;
}

}  // namespace qv::ask
