// The capability search: rows from the engine's search text with the
// catalog's texts, their order, and the memo of the last search.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/data/catalog.h"
#include "desktop/search/search.h"
#include "services_support.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {
namespace services_search_test {
namespace {

// The engine's search, counting its calls and answering a fixed text.
struct FakeEngine {
  std::vector<std::pair<std::string, uint64_t>> calls;
  std::string answer = R"([{"key":"b","name":"B","topic":"t","score":1.5},{"key":"a","name":"A","score":1.5}])";
  SearchMemo::Engine engine() {
    return [this](std::string_view text, uint64_t limit) {
      calls.emplace_back(std::string(text), limit);
      return answer;
    };
  }
};

TEST(ServicesSearch, MemoKeepsTheLastSearch) {
  SearchMemo memo;
  FakeEngine fake;
  const SearchMemo::Engine engine = fake.engine();

  // Blank queries never reach the engine or the memo.
  for (const char* blank : {"", "   ", "\t\n", "\u3000\u00a0 "}) EXPECT_TRUE(memo.search(blank, 60, engine).empty());
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_FALSE(memo.entry().has_value());

  const std::vector<SearchHit> first = memo.search("alias", 60, engine);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(fake.calls.size(), 1u);
  // Leading white space is removed: the same entry.
  EXPECT_EQ(memo.search("  \u2003alias", 60, engine), first);
  EXPECT_EQ(fake.calls.size(), 1u);
  // Trailing white space stays: another text for the engine.
  memo.search("alias ", 60, engine);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[1].first, "alias ");
  EXPECT_EQ(memo.entry(), std::make_pair(std::string("alias "), uint64_t{60}));
  // The same text with another limit is another search; repeating it is not.
  memo.search("alias ", 6, engine);
  memo.search("alias ", 6, engine);
  EXPECT_EQ(fake.calls.size(), 3u);
  EXPECT_EQ(fake.calls[2].second, 6u);
  // A blank query leaves the memo as it was.
  memo.search(" ", 6, engine);
  EXPECT_EQ(memo.entry(), std::make_pair(std::string("alias "), uint64_t{6}));
  // An engine answer that is not an array gives no rows, memoised too.
  fake.answer = "{\"key\":\"a\"}";
  EXPECT_TRUE(memo.search("other", 6, engine).empty());
  EXPECT_TRUE(memo.search("other", 6, engine).empty());
  EXPECT_EQ(fake.calls.size(), 4u);
}

TEST(ServicesSearch, RowsFromTheSearchText) {
  // Equal scores by key; items without a text key skipped; scores that are
  // missing or malformed count as 0; the limit cuts after sorting.
  const std::vector<SearchHit> hits = hits_from_search_text(
      R"([{"key":"zeta","score":2},{"key":"beta","name":"Beta","topic":"T","score":2.0},
          {"name":"no key","score":9},{"key":7,"score":9},"text",
          {"key":"alpha","score":"3"},{"key":"gamma","score":null},{"key":"delta","score":1e400},
          {"key":"eps","score":0.25},{"key":"alpha2","score":2}])",
      60);
  std::vector<std::string> keys;
  for (const SearchHit& h : hits) keys.push_back(h.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"alpha2", "beta", "zeta", "eps", "alpha", "delta", "gamma"}));
  EXPECT_EQ(hits[1].name, "Beta");
  EXPECT_EQ(hits[1].topic, "T");
  EXPECT_EQ(hits[1].model_id, "signal_processing");
  EXPECT_EQ(hits[3].score, 0.25f);
  // A key that no catalog lists and no name: the key is the name.
  EXPECT_EQ(hits[2].name, "zeta");
  EXPECT_EQ(hits[2].topic, "");

  EXPECT_EQ(hits_from_search_text(R"([{"key":"b","score":1},{"key":"a","score":1},{"key":"c","score":3}])", 2).size(),
            2u);
  EXPECT_TRUE(hits_from_search_text(R"([{"key":"b","score":1}])", 0).empty());
  for (const char* bad : {"", "[", "{}", "null", "[1,2]"}) EXPECT_TRUE(hits_from_search_text(bad, 60).empty()) << bad;
}

TEST(ServicesSearch, Scores) {
  const struct {
    const char* json;
    float score;
  } cases[] = {
      {"1.5", 1.5f},     {"-2", -2.0f},    {"0.1", 0.1f},        {"\"1\"", 0.0f},   {"null", 0.0f},
      {"1e400", 0.0f},   {"-1e400", 0.0f}, {"1e300", INFINITY}, {"3.4028235e38", FLT_MAX},
      {"[1]", 0.0f},
  };
  for (const auto& c : cases) {
    const qv::Json j = qv::json_parse(c.json).value;
    EXPECT_EQ(read_score(&j), c.score) << c.json;
  }
  EXPECT_EQ(read_score(nullptr), 0.0f);
}

TEST(ServicesSearch, CatalogTextsWin) {
  const Catalog catalog = catalog_from_text(R"([{"id":"signal_processing","display":"Signal Processing",
      "field":"","summary":"","version":"","topics":[
        {"name":"Sampling","caps":[["alias_frequency","Alias (apparent) frequency after sampling","procedure"]]}]}])");
  const SearchHit listed = make_search_hit_in(catalog, "signal_processing", "alias_frequency", "engine name",
                                              "engine topic", 2.5f);
  EXPECT_EQ(listed, (SearchHit{"signal_processing", "Signal Processing", "alias_frequency",
                               "Alias (apparent) frequency after sampling", "Sampling", 2.5f}));
  const SearchHit unlisted = make_search_hit_in(catalog, "signal_processing", "nyquist_rate", "Nyquist", "t", 0.0f);
  EXPECT_EQ(unlisted, (SearchHit{"signal_processing", "Signal Processing", "nyquist_rate", "Nyquist", "t", 0.0f}));
  const SearchHit nameless = make_search_hit_in(Catalog{}, "signal_processing", "nyquist_rate", "", "", 1.0f);
  EXPECT_EQ(nameless, (SearchHit{"signal_processing", "signal_processing", "nyquist_rate", "nyquist_rate", "", 1.0f}));
}

TEST(ServicesSearch, SortIsStableByScoreModelAndKey) {
  std::vector<SearchHit> hits = {
      {"m2", "", "a", "first", "", 1.0f}, {"m1", "", "b", "", "", 1.0f}, {"m1", "", "a", "", "", 1.0f},
      {"m2", "", "a", "second", "", 1.0f}, {"m1", "", "z", "", "", 3.0f},
  };
  sort_search_hits(hits);
  EXPECT_EQ(hits[0].key, "z");
  EXPECT_EQ(hits[1].model_id + hits[1].key, "m1a");
  EXPECT_EQ(hits[2].model_id + hits[2].key, "m1b");
  EXPECT_EQ(hits[3].name, "first");
  EXPECT_EQ(hits[4].name, "second");
}

TEST(ServicesSearch, SearchTheModel) {
  const std::vector<SearchHit> hits = search_capabilities("alias frequency", 60);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].key, "alias_frequency");
  EXPECT_LE(hits.size(), 60u);
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
  EXPECT_EQ(search_memo().entry(), std::make_pair(std::string("alias frequency"), uint64_t{60}));
  const std::vector<SearchHit> few = search_capabilities("  alias frequency", 6);
  ASSERT_EQ(few.size(), 6u);
  EXPECT_TRUE(std::equal(few.begin(), few.end(), hits.begin()));
  EXPECT_TRUE(search_capabilities("qqqqzzzz", 60).empty());
}

TEST(ServicesSearch, JsonStringItems) {
  const qv::Json list = qv::json_parse(R"(["a",1,null,"b",["c"],{"d":"e"},""])").value;
  EXPECT_EQ(json_string_items(&list), (std::vector<std::string>{"a", "b", ""}));
  const qv::Json text = qv::Json::string("a");
  EXPECT_TRUE(json_string_items(&text).empty());
  EXPECT_TRUE(json_string_items(nullptr).empty());
}

}  // namespace
}  // namespace services_search_test
}  // namespace desktop
