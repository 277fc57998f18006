// The capability word search: alternatives of each query word in the index
// vocabulary, scores of the capabilities, and the JSON hits of a typed query.
#include <algorithm>
#include <cmath>

#include "ask/value_text.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

// Finds capabilities by the words of a typed query, tolerating unfinished and misspelt words.
// search_capability_hits cuts the query into words, expand_query_word turns each into weighted
// vocabulary words, and score_capabilities sums the best match of each list per capability.
// Bonuses for names and keys follow, then a fresh sort and the JSON hits. One capability number
// addresses the capabilities, the name words and the word groups of the index alike, so these must
// stay in step. score_capabilities and candidate_keys also work on lists expanded elsewhere.
constexpr size_t kMaxAlternatives = 40;
// Both words are cut to this length before their edit distance is taken, which bounds the cost of
// each comparison.
constexpr size_t kEditChars = 40;
constexpr size_t kQueryChars = 200;
constexpr size_t kQueryWords = 12;
constexpr size_t kSnippetChars = 160;

// The code points of at most limit characters.
std::u32string chars_of(std::string_view s, size_t limit) { return utf8::code_points(s, utf8::kReplacement, limit); }

// Levenshtein distance of a and b when it is at most limit; limit + 1 when it
// is larger (the table stops as soon as a whole row exceeds the limit).
size_t bounded_edit_distance(const std::u32string& a, const std::u32string& b, size_t limit) {
  // Two rows of the table are enough. After the swap prev holds the last finished row, which is
  // why the result is read from prev.
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    size_t row_min = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // Deletion, insertion and substitution cost 1 each. Two swapped neighbours count as 2, so
      // "fitler" is 2 away from "filter".
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
      row_min = std::min(row_min, cur[j]);
    }
    // The smallest entry of a row never falls in later rows, so the final distance cannot come
    // back under the limit.
    if (row_min > limit) return limit + 1;
    std::swap(prev, cur);
  }
  return std::min(prev[b.size()], limit + 1);
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void sort_scored(const QuestionIndex& index, std::vector<ScoredCapability>& scored) {
  std::stable_sort(scored.begin(), scored.end(), [&](const ScoredCapability& a, const ScoredCapability& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.capabilities[a.capability].key < index.capabilities[b.capability].key;
  });
}

// A word without a weight counts as 0 and so adds nothing to any score.
float word_weight(const QuestionIndex& index, std::string_view word) {
  auto it = index.word_weights.find(word);
  return it == index.word_weights.end() ? 0.0f : it->second;
}

// A score as JSON: rounded to 3 decimals (halves away from zero).
Json score_json(float score) {
  double x = std::round(static_cast<double>(score) * 1000.0) / 1000.0;
  return json_float(x);
}

// Picks the first snippet that shares a word with matched, or the summary when none does. The
// matched words include prefix and misspelling alternatives, so the snippet need not contain the
// text as typed.
std::string snippet_of(const IndexedCapability& cap, const WordSet& matched) {
  const std::string* chosen = &cap.summary;
  for (const std::string& s : cap.snippets) {
    bool hit = false;
    for (const std::string& w : content_words(s)) {
      if (matched.contains(w)) {
        hit = true;
        break;
      }
    }
    if (hit) {
      chosen = &s;
      break;
    }
  }
  if (char_count(*chosen) <= kSnippetChars) return *chosen;
  // Cut after 160 characters.
  return chosen->substr(0, utf8::offset_of(*chosen, kSnippetChars)) + "\u2026";
}

}  // namespace

// Weights fall with the looseness of the match: 1 for the word itself, 0.85 or 0.7 for a longer
// word it begins, 0.65 for one edit and 0.5 for two. One character matches only itself, two also
// match as a prefix while typing, three match as a prefix in any case, and edits are tried from
// four characters on.
std::vector<WordMatch> expand_query_word(const std::vector<std::string>& vocabulary, std::string_view word,
                                         bool typing) {
  std::vector<WordMatch> out;
  const size_t n = char_count(word);
  const float prefix = typing ? 0.85f : 0.7f;
  // Short words get one edit, since two would turn them into unrelated words. "fitler" has 6
  // characters and limit 1, so it does not reach "filter" at distance 2.
  const size_t limit = n < 7 ? 1 : 2;
  const std::u32string w40 = n >= 4 ? chars_of(word, kEditChars) : std::u32string();
  for (const std::string& v : vocabulary) {
    if (v == word) {
      out.push_back({v, 1.0f});
      continue;
    }
    if (n <= 1) continue;
    if (n <= 3) {
      if ((n == 3 || typing) && starts_with(v, word)) out.push_back({v, prefix});
      continue;
    }
    if (starts_with(v, word)) {
      out.push_back({v, prefix});
      continue;
    }
    std::u32string v40 = chars_of(v, kEditChars);
    // The difference in length is a lower bound of the distance and spares the table. The larger
    // size comes first because size_t would wrap below zero.
    size_t diff = v40.size() > w40.size() ? v40.size() - w40.size() : w40.size() - v40.size();
    if (diff > limit) continue;
    size_t d = bounded_edit_distance(w40, v40, limit);
    if (d <= limit) out.push_back({v, d <= 1 ? 0.65f : 0.5f});
  }
  std::stable_sort(out.begin(), out.end(), [](const WordMatch& a, const WordMatch& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    return a.word < b.word;
  });
  // Cut only after sorting, so the weakest matches are the ones dropped.
  if (out.size() > kMaxAlternatives) out.resize(kMaxAlternatives);
  return out;
}

std::vector<ScoredCapability> score_capabilities(const QuestionIndex& index,
                                                 const std::vector<std::vector<WordMatch>>& query) {
  std::vector<ScoredCapability> scored;
  if (index.capabilities.empty() || query.empty()) return scored;
  // Each capability's sum over the query words of its best match, the
  // groups that hold a word found through the word.
  const size_t n = index.capabilities.size();
  std::vector<float> sum(n, 0.0f), best(n, 0.0f);
  for (const std::vector<WordMatch>& alternatives : query) {
    std::fill(best.begin(), best.end(), 0.0f);
    for (const WordMatch& m : alternatives) {
      const auto groups = index.word_groups.find(m.word);
      if (groups == index.word_groups.end()) continue;
      const float w = word_weight(index, m.word);
      for (const auto& [c, weight] : groups->second)
        if (c < n) best[c] = std::max(best[c], weight * m.weight * w);
    }
    for (size_t c = 0; c < n; ++c) sum[c] += best[c];
  }
  for (size_t c = 0; c < n; ++c)
    if (sum[c] > 0.0f) scored.push_back({c, sum[c]});
  sort_scored(index, scored);
  // Only words matched in full earn the name bonus below; prefixes and misspellings do not.
  WordSet exact;
  for (const auto& alternatives : query)
    for (const WordMatch& m : alternatives)
      if (m.weight >= 1.0f) exact.insert(m.word);
  if (!exact.empty()) {
    for (ScoredCapability& s : scored) {
      if (s.capability >= index.name_words.size()) continue;
      const NameWords& nw = index.name_words[s.capability];
      // Written as a negation so that NaN is turned away along with zero, before the division.
      if (!(nw.total > 0.0f)) continue;
      float hit = 0.0f;
      for (const std::string& w : nw.words)
        if (exact.contains(w)) hit += word_weight(index, w);
      // The bonus follows the share of the name's weight that was hit: 1.5 out of a total of 6
      // adds 4 * 1.5 / 6 = 1.
      s.score += 4.0f * hit / nw.total;
    }
    sort_scored(index, scored);
  }
  return scored;
}

// Expects scored in its final order. An entry outside the capability list yields no key but still
// uses up one of the n places.
std::vector<std::string> candidate_keys(const QuestionIndex& index, const std::vector<ScoredCapability>& scored,
                                        size_t n) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < scored.size() && i < n; ++i)
    if (scored[i].capability < index.capabilities.size()) keys.push_back(index.capabilities[scored[i].capability].key);
  return keys;
}

Json search_capability_hits(const Model& model, std::string_view query, uint64_t limit) {
  // The shared pointer keeps the index alive for as long as the reference below is used.
  std::shared_ptr<const QuestionIndex> shared = question_index(model);
  const QuestionIndex& index = *shared;

  // The first 200 characters; typing unless they end in white space.
  const std::string_view cut = query.substr(0, utf8::offset_of(query, kQueryChars));
  bool typing = true;
  if (!cut.empty()) {
    UChar32 last;
    // Steps back to the start of the last character and decodes it from there, since it may span
    // several bytes.
    utf8::next(cut, utf8::previous(cut, cut.size()), last);
    typing = !utf8::is_white_space(last);
  }

  std::vector<std::string> words;
  for (const QuestionToken& t : tokenize_question(cut)) {
    if (t.kind != TokenKind::Word) continue;
    words.push_back(remove_apostrophes(t.lower));
    // Stop words count towards the limit too, because they are filtered out only in the next loop.
    if (words.size() == kQueryWords) break;
  }

  std::vector<std::vector<WordMatch>> lists;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool last = i + 1 == words.size();
    // A stop word still being typed is kept, as it may be the start of a longer word, such as "of"
    // on the way to "offset".
    if (is_stop_word(w) && !(last && typing)) continue;
    lists.push_back(expand_query_word(index.vocabulary, normalize_word(w), last && typing));
    if (w.find('-') != std::string::npos) {
      // The parts are searched besides the whole word, each as a list of its own, so their best
      // matches add to the score. A part never counts as still being typed.
      for (const std::string& part : split_text(w, '-'))
        if (part.size() >= 2) lists.push_back(expand_query_word(index.vocabulary, normalize_word(part), false));
    }
  }

  std::vector<ScoredCapability> scored = score_capabilities(index, lists);
  const std::string q = lower_text(trim_white_space(cut));
  std::string q_key = q;
  // Lets a query typed with spaces equal a key written with underscores: "low pass" becomes
  // "low_pass".
  std::replace(q_key.begin(), q_key.end(), ' ', '_');
  for (ScoredCapability& s : scored) {
    const IndexedCapability& cap = index.capabilities[s.capability];
    const NameWords& nw = index.name_words[s.capability];
    if (!nw.words.empty()) {
      float sum = 0.0f;
      for (const std::string& name_word : nw.words) {
        float best = 0.0f;
        for (const auto& alternatives : lists)
          for (const WordMatch& m : alternatives)
            if (m.word == name_word) best = std::max(best, m.weight);
        sum += best;
      }
      // Adds 3 times the mean best match over the name's words. For a name of two words with one
      // matched exactly and the other not at all, that is 3 * (1 + 0) / 2 = 1.5. Unlike the bonus
      // in score_capabilities, loose matches count and word weights do not.
      s.score += 3.0f * sum / static_cast<float>(nw.words.size());
    }
    if (!q.empty()) {
      // The whole query equal to the key outweighs a mere occurrence in the name, and the two are
      // not added together. The name test needs three characters, as shorter texts occur in too
      // many names.
      if (lower_text(cap.key) == q_key) {
        s.score += 10.0f;
      } else if (char_count(q) >= 3 && lower_text(cap.name).find(q) != std::string::npos) {
        s.score += 3.0f;
      }
    }
  }
  // The bonuses have changed the scores, so the order from score_capabilities no longer holds.
  sort_scored(index, scored);

  WordSet matched;
  for (const auto& alternatives : lists)
    for (const WordMatch& m : alternatives) matched.insert(m.word);

  Json hits = Json::array();
  // A limit of 0 gives an empty array.
  for (size_t i = 0; i < scored.size() && i < limit; ++i) {
    const IndexedCapability& cap = index.capabilities[scored[i].capability];
    hits.push_back(Json::object({{"key", Json::string(cap.key)},
                                 {"name", Json::string(cap.name)},
                                 {"kind", Json::string(cap.kind)},
                                 {"topic", Json::string(cap.topic)},
                                 {"score", score_json(scored[i].score)},
                                 {"snippet", Json::string(snippet_of(cap, matched))}}));
  }
  return hits;
}

std::string search_capability_index(const Model& model, std::string_view query, uint64_t limit) {
  return json_write(search_capability_hits(model, query, limit));
}

}  // namespace qv::ask
