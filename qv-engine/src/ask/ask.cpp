// The entry of question reading: the documented pass over the model's
// worked questions, then the candidate pass that scores the capabilities,
// reads the question against the best of them and chooses a reading.
#include "qv_engine/ask/ask.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "ask/asked_words.h"
#include "ask/value_text.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/debug_switches.h"
#include "qv_engine/text/text.h"

namespace qv::ask {

namespace {

// Entries are in lower case and without apostrophes, and first_meaning_word compares whole words
// exactly, so a new entry must be written the same way. The stated size must equal the number of
// entries: a larger one would leave empty texts at the end of the array. A match refuses nothing
// by itself; candidate_pass turns it into a doubt on its readings, and the documented pass does
// not look at it.
constexpr std::array<std::string_view, 27> kMeaningWords = {
    "no",      "not",       "nor",      "cant",       "dont",          "isnt",            "wont",
    "omit",    "never",     "arent",    "except",     "ignore",        "rather",          "cannot",
    "doesnt",  "without",   "neither",  "instead",    "neglect",       "ignoring",        "shouldnt",
    "omitting", "excluding", "clockwise", "neglecting", "anticlockwise", "counterclockwise"};

// A documented question that the asked one matched, with the values read.
struct DocumentedMatch {
  // Borrowed from the documented list of the question index, so a match must not outlive the index
  // that ask_question holds.
  const DocumentedQuestion* documented = nullptr;
  std::vector<GivenInput> values;
};

// The capability key, or "!" followed by the documented outcome for a question that has no key.
// ask_question tells the two sorts apart by the first character alone, so this relies on no
// capability key starting with "!".
std::string group_text(const DocumentedQuestion& d) {
  if (!d.key.empty()) return d.key;
  std::string group = "!";
  if (d.outcome) group += outcome_text(*d.outcome);
  return group;
}

// Compares the targets, then the values pairwise in their order, each by name and by its JSON
// form. The keys are not compared: callers first make sure through the groups that both matches
// belong to the same capability or outcome.
bool matches_agree(const DocumentedMatch& a, const DocumentedMatch& b) {
  if (a.documented->target != b.documented->target) return false;
  if (a.values.size() != b.values.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (a.values[i].name != b.values[i].name) return false;
    if (!(input_to_json(a.values[i].value) == input_to_json(b.values[i].value))) return false;
  }
  return true;
}

// Solves the capability of a documented question with the values read for
// it; a procedure's target is the output the question asks for.
Json solve_documented(const Model& model, const QuestionIndex& index, const DocumentedMatch& match, Tokens tokens) {
  const DocumentedQuestion& d = *match.documented;
  Reading r;
  r.key = d.key;
  r.values = clone_given_inputs(match.values);
  r.target = d.target;
  // For a procedure the documented target is replaced by the output read from the tokens of the
  // asked question. For any other capability the documented target stands.
  if (const Procedure* p = find_capability(model.procedures, d.key)) {
    AskedWords scratch;
    const AskedOutputWords& words = asked_words(index, model, *p, scratch).choice;
    r.target = read_asked_output(words, *p, procedure_asked_phrase(words, tokens), tokens);
  }
  return solve_reading(model, r, "form", {});
}

Json with_member(Json o, std::string name, Json value) {
  o.set(std::move(name), std::move(value));
  return o;
}

// Only ASCII control characters, the quote and the backslash are escaped; bytes from 0x80 on pass
// through, so UTF-8 text stays whole. The switch works on the unsigned value because a signed char
// would make those bytes negative and send them into the branch for values below 0x20.
std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* hex = "0123456789abcdef";
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += "}";
        } else {
          out += ch;
        }
    }
  }
  out += "\"";
  return out;
}

std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += quote_text(items[i]);
  }
  return out + "]";
}

// The candidate pass, after the documented pass found nothing.
Json candidate_pass(const Model& model, const QuestionIndex& index, Tokens tokens, CoreRange core) {
  // Scoring words of the core.
  std::vector<std::vector<WordMatch>> terms;
  // Holds normalized words, so two spellings with the same normal form are scored once.
  WordSet seen;
  // The limit counts the words kept, so stop words, repeats and tokens that are not words use none
  // of it.
  for (size_t i = core.start; i < core.end && i < tokens.size() && terms.size() < kAskMaxScoringWords; ++i) {
    if (tokens[i].kind != TokenKind::Word) continue;
    std::string w = normalize_word(remove_apostrophes(tokens[i].lower));
    if (is_stop_word(w) || seen.count(w) > 0) continue;
    // Inserted as a copy before the next line moves the word away; the other order would record a
    // moved-from text and let repeats through.
    seen.insert(w);
    terms.push_back({WordMatch{std::move(w), 1.0f}});
  }
  const std::vector<ScoredCapability> scored = score_capabilities(index, terms);
  if (scored.empty())
    return ask_failure(Outcome::UnrecognizedFormat,
                       "No capability of this model matches these words. Search the capabilities or use one of the "
                       "documented examples.");

  std::vector<Reading> readings;
  std::vector<std::string> notes;
  // Formulas are read together in one call over all scored capabilities, procedures one by one in
  // the loop below. The notes of the formula reader outlive this block: some become doubts of
  // procedure readings, and all of them go into the message when nothing could be read.
  if (!model.relations.empty()) {
    FormulaReadings fr = read_formula_candidates(index, model, tokens, scored);
    for (Reading& r : fr.readings) readings.push_back(std::move(r));
    notes = std::move(fr.notes);
  }

  const size_t to_read = candidates_to_read(scored);
  for (size_t c = 0; c < to_read; ++c) {
    // A scored capability that is not a procedure is skipped here, yet it still uses up one of the
    // to_read places.
    if (scored[c].capability >= index.capabilities.size()) continue;
    const Procedure* p = find_capability(model.procedures, index.capabilities[scored[c].capability].key);
    if (p == nullptr) continue;
    Reading r = read_procedure_question(index, model, *p, tokens);
    // The adjustment found while reading can change the order given by the word scores, which is
    // one reason the readings are sorted afterwards.
    r.score = scored[c].score + r.adjustment;
    // Only notes that begin with the 11 characters "the wording" concern procedures too. The link
    // is the text itself: if the formula reader words such a note differently, the doubt is
    // silently lost here.
    for (const std::string& n : notes)
      if (n.compare(0, 11, "the wording") == 0) r.doubt.push_back(n);
    readings.push_back(std::move(r));
  }
  // choose_reading takes the first reading as the top one and the first complete reading as the
  // best, so the order must be settled before it is called.
  if (readings.size() >= 2) sort_readings(readings);

  // Searches the whole question, not only its core, and marks every reading, since the word may
  // change the meaning for each of them.
  if (std::optional<std::string> w = first_meaning_word(tokens))
    for (Reading& r : readings)
      r.doubt.push_back("the word '" + *w + "' changes the meaning in a way this reader does not read");

  if (!model.relations.empty()) {
    // One complete formula reading is enough to drop all procedure readings, whatever their
    // scores. Without one, both sorts stay and compete in choose_reading.
    const bool formula_complete = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
      return r.complete() && find_capability(model.relations, r.key) != nullptr;
    });
    if (formula_complete) keep_formula_readings(readings, model.relations);
  }

  if (ask_trace_enabled()) {
    for (size_t i = 0; i < readings.size() && i < kAskMaxTraceLines; ++i) {
      const std::string line = trace_line(readings[i]);
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
  }

  // Reached when words matched some capability but neither reader produced a reading. The
  // alternatives therefore come from the word scores, as there are no readings to name.
  if (readings.empty()) {
    std::string detail;
    if (!notes.empty()) detail = " (" + join_texts(notes, "; ") + ")";
    Json o = ask_failure(Outcome::OutOfScope, "No capability of this model reads this question" + detail +
                                             ". Search the capabilities, or use a documented example.");
    const std::vector<std::string> keys = candidate_keys(index, scored, kAskMaxAlternatives);
    return with_member(std::move(o), "alternatives", Json::array(alternatives_list(model, keys)));
  }

  return choose_reading(model, readings);
}

}  // namespace

// Counts the leading entries that reach the threshold and stops at the first that does not, so
// scored must be ordered best first. A score equal to the threshold is kept: with a threshold of
// 3, scores 10, 3 and 2.9 give 2, unless the candidate limit is lower.
size_t candidates_to_read(std::span<const ScoredCapability> scored) {
  if (scored.empty()) return 0;
  // Both factors are f32, so the product is rounded as an f32 (0.3 x 10 is 3).
  const float threshold = scored[0].score * kAskCandidateThreshold;
  size_t n = 0;
  while (n < scored.size() && n < kAskMaxCandidates && !(threshold > scored[n].score)) ++n;
  return n;
}

Json choose_reading(const Model& model, const std::vector<Reading>& readings) {
  if (readings.empty())
    return ask_failure(Outcome::OutOfScope,
                       "No capability of this model reads this question. Search the capabilities, or use a documented "
                       "example.");
  std::vector<Reading> complete;
  for (const Reading& r : readings)
    if (r.complete()) complete.push_back(r);
  // With no complete reading, the first one is still passed to solve_reading, with the keys of the
  // other capabilities as alternatives.
  if (complete.empty()) {
    std::vector<std::string> keys;
    for (size_t i = 1; i < readings.size() && keys.size() < kAskMaxAlternatives; ++i)
      if (readings[i].key != readings[0].key) keys.push_back(readings[i].key);
    return solve_reading(model, readings[0], "reader", alternatives_list(model, keys));
  }

  const Reading& best = complete[0];
  const std::vector<Reading> rest(complete.begin() + 1, complete.end());
  // The indices returned count from the start of rest, which begins one place after best, so they
  // must not be used on complete.
  const std::vector<size_t> rivals = close_competitors(best, rest, model);
  if (!rivals.empty()) {
    std::vector<std::string> rival_keys;
    for (size_t i : rivals) rival_keys.push_back(rest[i].key);
    std::vector<std::string> all_keys{best.key};
    all_keys.insert(all_keys.end(), rival_keys.begin(), rival_keys.end());
    return ambiguous_reading(
        model, best, "reader", alternatives_list(model, rival_keys),
        "This question can be read by several capabilities (" + join_texts(all_keys, ", ") + "): choose one.");
  }
  // The top reading may be an incomplete one that scored higher than best. Best is solved if both
  // have the same key or if 1.5 times its score exceeds the top score. With a top score of 9, a
  // best of 7 gives 10.5 and is solved, while a best of 6 gives exactly 9 and the user is asked to
  // choose.
  const Reading& top = readings[0];
  if (top.key == best.key || best.score * 1.5f > top.score) return solve_reading(model, best, "reader", {});
  const std::vector<std::string> best_key{best.key};
  return ambiguous_reading(model, top, "reader", alternatives_list(model, best_key),
                           "This could be " + capability_kind_and_name(model, top.key).name + " or " +
                               capability_kind_and_name(model, best.key).name + ": choose one.");
}

std::optional<std::string> first_meaning_word(Tokens tokens) {
  for (const std::string& w : question_words(tokens))
    if (std::find(kMeaningWords.begin(), kMeaningWords.end(), w) != kMeaningWords.end()) return w;
  return std::nullopt;
}

// Works in two bands. Within a factor of 1.2 of the best score a reading is always a rival; within
// a factor of 2 only if it asks for the same thing. For a best score of 12, a score of 11 counts
// (13.2), 7 counts only with the same target or head words (8.4, but 14), and 5 never does (10).
std::vector<size_t> close_competitors(const Reading& best, const std::vector<Reading>& rest, const Model& model) {
  std::vector<size_t> out;
  // The outer optional says whether the words were computed, the inner one whether there are any,
  // so a result of none is remembered and not computed again.
  std::optional<std::optional<std::vector<std::string>>> best_words;  // computed on first need
  for (size_t i = 0; i < rest.size(); ++i) {
    const Reading& g = rest[i];
    if (g.score * 1.2f >= best.score) {
      out.push_back(i);
      continue;
    }
    if (!(g.score * 2.0f >= best.score)) continue;
    bool same = false;
    // Two absent targets do not count as equal here; such a pair is decided by the head words
    // below, and without head words it is no rival.
    if (g.target && best.target && *g.target == *best.target) {
      same = true;
    } else {
      const auto gw = target_head_words(model.procedures, g.key, g.target);
      if (gw) {
        if (!best_words) best_words = target_head_words(model.procedures, best.key, best.target);
        same = best_words->has_value() && **best_words == *gw;
      }
    }
    if (same) out.push_back(i);
  }
  return out;
}

// Keeps the order of the readings, on which choose_reading depends.
void keep_formula_readings(std::vector<Reading>& readings, const std::vector<Relation>& relations) {
  std::vector<Reading> kept;
  for (Reading& r : readings)
    if (find_capability(relations, r.key) != nullptr) kept.push_back(std::move(r));
  readings = std::move(kept);
}

// One line per reading, with the key padded to 40 characters and the score to 7 so that columns
// line up; longer ones are not cut. A score of 3.5 is shown as "3.500" after two extra spaces.
std::string trace_line(const Reading& r) {
  std::string line = r.key;
  if (line.size() < 40) line.append(40 - line.size(), ' ');
  // In fixed form with 3 decimals a value in the range of a float takes at most 44 characters, so
  // 64 suffice. to_chars writes no terminating zero, hence the string built up to res.ptr.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r.score), std::chars_format::fixed, 3);
  std::string score(buf, res.ptr);
  if (score.size() < 7) score.insert(0, 7 - score.size(), ' ');
  line += " score " + score;
  line += std::string(" complete ") + (r.complete() ? "true" : "false");
  line += " needs " + quoted_list(r.needs);
  line += " unread " + std::to_string(r.unread);
  line += " doubt " + quoted_list(r.doubt);
  line += " target " + (r.target ? "Some(" + quote_text(*r.target) + ")" : std::string("None"));
  line += "\n";
  return line;
}

Json ask_question(const Model& model, std::string_view question) {
  if (char_count(question) > kAskMaxChars)
    return ask_failure(Outcome::InvalidInput,
                       "The question is longer than " + std::to_string(kAskMaxChars) + " characters.");
  std::vector<QuestionToken> tokens = tokenize_question(question);
  if (tokens.size() >= kQuestionMaxTokens)
    return ask_failure(Outcome::InvalidInput, "The question is too long to read.");
  // A number written with thousands commas reads as the same number written
  // without them, in the documented questions and in the choice of a
  // capability ("Convert 1,000 W to dBm." as "Convert 1000 W to dBm.").
  // Commas that could part a list stay for each capability's reader, which
  // knows whether lists are read.
  if (JoinedNumbers joined = join_grouped_numbers(tokens, true); !joined.tokens.empty())
    tokens = std::move(joined.tokens);
  if (tokens.empty())
    return ask_failure(Outcome::UnrecognizedFormat, "Type a question, e.g. one of the documented examples.");

  // Keeps the index alive until the return: the matches below point into its documented questions.
  const std::shared_ptr<const QuestionIndex> held = question_index(model);
  const QuestionIndex& index = *held;
  CoreRange core = question_core_range(tokens);
  // The end is clamped first and the start to the clamped end, so the length computed below cannot
  // wrap around. A range of 5 to 9 over 3 tokens becomes 3 to 3, an empty core.
  core.end = std::min(core.end, tokens.size());
  core.start = std::min(core.start, core.end);
  const Tokens core_tokens(tokens.data() + core.start, core.end - core.start);

  std::vector<DocumentedMatch> matches;
  for (const DocumentedQuestion& d : index.documented) {
    // Documented questions are compared with the core only, whereas solving and the candidate pass
    // receive all tokens.
    std::optional<std::vector<GivenInput>> values = match_documented_question(d, core_tokens);
    if (!values) continue;
    matches.push_back({&d, std::move(*values)});
    if (matches.size() >= kAskMaxDocumentedMatches) break;
  }
  if (matches.empty()) return candidate_pass(model, index, tokens, core);

  std::vector<std::string> groups;
  for (const DocumentedMatch& m : matches) groups.push_back(group_text(*m.documented));
  // Sorted first because unique removes only neighbouring duplicates; the number of groups left
  // decides everything below.
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  // A record of a question documented as not answered matches only its own
  // words. When exactly one capability reads the question through its value
  // places as well, that capability answers it, but only when its answer has
  // the outcome the document states; otherwise the documented outcome is
  // answered. Either way one capability is not called ambiguous.
  const size_t key_groups = static_cast<size_t>(
      std::count_if(groups.begin(), groups.end(), [](const std::string& g) { return g.empty() || g[0] != '!'; }));
  if (key_groups == 1 && groups.size() > 1) {
    std::vector<DocumentedMatch> answered;
    std::vector<DocumentedMatch> unanswered;
    // Moves the matches out, so the old list must not be read again until it is refilled from
    // unanswered. Both lists have at least one entry, because there is one key group and at least
    // one outcome group.
    for (DocumentedMatch& m : matches) (m.documented->key.empty() ? unanswered : answered).push_back(std::move(m));
    bool answered_agree = true;
    for (size_t i = 1; answered_agree && i < answered.size(); ++i)
      answered_agree = matches_agree(answered[0], answered[i]);
    // Two groups: the key and the one outcome the not-answered records state.
    if (answered_agree && groups.size() == 2) {
      const std::string_view documented =
          outcome_text(unanswered[0].documented->outcome.value_or(Outcome::UnrecognizedFormat));
      Json solved = solve_documented(model, index, answered[0], tokens);
      const Json* outcome = solved.find("outcome");
      if (outcome != nullptr && outcome->is_string() && outcome->as_string() == documented) return solved;
    }
    // From here only the documented outcomes count. Different outcomes still leave several groups,
    // which ends in the ambiguous answer below, then with no keys to offer.
    matches = std::move(unanswered);
    std::erase_if(groups, [](const std::string& g) { return g.empty() || g[0] != '!'; });
  }
  // The values are compared only when a single group is left, which is what matches_agree needs.
  bool agree = groups.size() == 1;
  for (size_t i = 1; agree && i < matches.size(); ++i) agree = matches_agree(matches[0], matches[i]);
  if (!agree) {
    std::vector<std::string> keys;
    for (const std::string& g : groups)
      if (g.empty() || g[0] != '!') keys.push_back(g);
    Json o = ask_failure(Outcome::Ambiguous,
                         "This question matches documented questions of different capabilities, or reads its values "
                         "differently: choose one.");
    o.set("alternatives", Json::array(alternatives_list(model, keys)));
    o.set("reading", Json::string("form"));
    return o;
  }
  // All matches agree at this point, so the first one stands for the rest.
  const DocumentedQuestion& first = *matches[0].documented;
  if (first.key.empty()) {
    Json o = ask_failure(first.outcome.value_or(Outcome::UnrecognizedFormat),
                         "This documented question is not answered by the package: see the capability's guide for "
                         "what it computes.");
    o.set("reading", Json::string("form"));
    return o;
  }
  return solve_documented(model, index, matches[0], tokens);
}

}  // namespace qv::ask
