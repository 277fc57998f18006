// Alternatives of query words, capability scores and the JSON hits of the
// word search, on a small fixture model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/index.h"
#include "qv_engine/json/json.h"

namespace search_test {
namespace {

// Flattens matches into plain pairs so that one EXPECT_EQ checks words, weights and order
// together. Weights are compared exactly, which is why the tables write them as float literals.
std::vector<std::pair<std::string, float>> pairs(const std::vector<qv::ask::WordMatch>& m) {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& w : m) out.emplace_back(w.word, w.weight);
  return out;
}

using P = std::vector<std::pair<std::string, float>>;

TEST(AskSearchWords, ExpandsAQueryWord) {
  const std::vector<std::string> vocab = {"fr", "free", "freq", "frequency", "frequent", "gain", "gains",
                                          "ga",  "phase", "phasor", "resonance", "resonant"};
  struct Case {
    const char* word;
    // When true, a two-letter word also brings the words it begins: "fr" then gives "free" at
    // 0.85, where with false it matches only itself.
    bool typing;
    P want;
  };
  // An exact match weighs 1.0, a word that the query begins 0.85 while typing and 0.7 otherwise,
  // and a word one edit away 0.65. "freq" shows the order: itself, then "frequency" and
  // "frequent", then "free", which differs in one letter. "resonant" is two edits from "resonanse"
  // and gets 0.5. Equal weights come in alphabetical order.
  const Case cases[] = {
      {"", true, {}},
      {"f", true, {}},
      {"fr", true, {{"fr", 1.0f}, {"free", 0.85f}, {"freq", 0.85f}, {"frequency", 0.85f}, {"frequent", 0.85f}}},
      {"fr", false, {{"fr", 1.0f}}},
      {"fre", false, {{"free", 0.7f}, {"freq", 0.7f}, {"frequency", 0.7f}, {"frequent", 0.7f}}},
      {"gai", false, {{"gain", 0.7f}, {"gains", 0.7f}}},
      {"gan", false, {}},  // three letters: no edit-distance matches
      {"freq", true, {{"freq", 1.0f}, {"frequency", 0.85f}, {"frequent", 0.85f}, {"free", 0.65f}}},
      {"frequncy", false, {{"frequency", 0.65f}}},
      {"phasr", false, {{"phase", 0.65f}, {"phasor", 0.65f}}},
      {"resonanse", false, {{"resonance", 0.65f}, {"resonant", 0.5f}}},
      {"gainz", false, {{"gain", 0.65f}, {"gains", 0.65f}}},
  };
  for (const Case& c : cases) EXPECT_EQ(pairs(qv::ask::expand_query_word(vocab, c.word, c.typing)), c.want) << c.word;

  // At most 40 alternatives, best first.
  std::vector<std::string> many;
  // Counting from 100 keeps each suffix at three digits, so alphabetical order is also numeric
  // order. With "abcd" itself there are 61 candidates, and the limit of 40 has to drop 21 of them.
  for (int i = 0; i < 60; ++i) many.push_back("abcd" + std::to_string(100 + i));
  many.push_back("abcd");
  std::sort(many.begin(), many.end());
  auto m = qv::ask::expand_query_word(many, "abcd", false);
  ASSERT_EQ(m.size(), 40u);
  EXPECT_EQ(m[0].word, "abcd");
  EXPECT_EQ(m[1].word, "abcd100");

  // Long words compare only their first 40 characters.
  std::string a(45, 'x'), b(40, 'x');
  // In full the two words differ in their last five letters, and within 40 characters they are
  // equal. The match still weighs 0.65, not 1.0, and returns the whole vocabulary word.
  b += "yyyyy";
  EXPECT_EQ(pairs(qv::ask::expand_query_word({b}, a, false)), (P{{b, 0.65f}}));
}

qv::Model fixture_model() {
  qv::Model m;
  m.model = "search-fixture";
  auto add = [&](std::string key, std::string name, std::string method) {
    qv::Procedure p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.method = std::move(method);
    m.procedures.push_back(std::move(p));
  };
  // The two gain entries differ only in their key, and "beta_gain" is added first, so the tie test
  // can't pass on insertion order alone.
  add("beta_gain", "Loop gain", "Gain of the loop.");
  add("alpha_gain", "Loop gain", "Gain of the loop.");
  add("phase_margin", "Phase margin of a loop", std::string(200, 'p'));
  add("noise_power", "Noise power", "Power of thermal noise in a resistor.");
  return m;
}

TEST(AskSearchWords, ScoresAndHits) {
  static const qv::Model m = fixture_model();
  auto index = qv::ask::question_index(m);
  // Equal scores come in ascending key order.
  auto scored = qv::ask::score_capabilities(*index, {qv::ask::expand_query_word(index->vocabulary, "gain", false)});
  ASSERT_GE(scored.size(), 2u);
  EXPECT_EQ(index->capabilities[scored[0].capability].key, "alpha_gain");
  EXPECT_EQ(index->capabilities[scored[1].capability].key, "beta_gain");
  // The order checked above says something about ties only if the two scores really are equal.
  EXPECT_EQ(scored[0].score, scored[1].score);
  EXPECT_EQ(qv::ask::candidate_keys(*index, scored, 1), (std::vector<std::string>{"alpha_gain"}));
  EXPECT_TRUE(qv::ask::score_capabilities(*index, {}).empty());
  // One query word without alternatives scores nothing, just like no query words at all.
  EXPECT_TRUE(qv::ask::score_capabilities(*index, {{}}).empty());

  // The key written with spaces adds 10 and puts that capability first.
  auto parsed = qv::json_parse(qv::ask::search_capability_index(m, "beta gain", 10));
  ASSERT_TRUE(parsed.ok);
  // On a tie "alpha_gain" would come first, as it does above for "gain" alone.
  EXPECT_EQ(parsed.value.items()[0].find("key")->as_string(), "beta_gain");

  // A long snippet is cut to 160 characters and an ellipsis.
  parsed = qv::json_parse(qv::ask::search_capability_index(m, "margin", 1));
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.value.items().size(), 1u);
  EXPECT_EQ(parsed.value.items()[0].find("snippet")->as_string(), std::string(160, 'p') + "\u2026");
  EXPECT_EQ(parsed.value.items()[0].find("topic")->as_string(), "other");

  // Scores are rounded to three decimals, a whole score keeps ".0".
  std::string text = qv::ask::search_capability_index(m, "noise power", 1);
  // The hit is copied because the parse result it comes from is gone after this statement.
  auto hit = qv::json_parse(text).value.items()[0];
  const std::string score(hit.find("score")->number_text());
  // The point and at most three digits make four characters: for "12.345" this is 6 - 2 = 4.
  EXPECT_LE(score.size() - score.find('.'), 4u) << score;
  EXPECT_EQ(hit.find("snippet")->as_string(), "Power of thermal noise in a resistor.");
}

}  // namespace
}  // namespace search_test
