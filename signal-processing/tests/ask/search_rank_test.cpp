// The word search over the embedded model ranks the expected capability
// first for sample queries, and writes its hits as compact JSON.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/ask/index.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace search_rank_test {
namespace {

using qv::Json;

Json search(std::string_view query, uint64_t limit) {
  auto parsed = qv::json_parse(qv::ask::search_capability_index(sp::registered_model(), query, limit));
  EXPECT_TRUE(parsed.ok);
  return parsed.value;
}

TEST(AskSearch, RanksTheExpectedCapabilityFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"alias freq", "alias_frequency"},
      {"alias frequency", "alias_frequency"},
      {"alias frequncy ", "alias_frequency"},
      {"butterworth filter design", "butterworth_design"},
      {"dc gain", "dc_gain"},
      {"group delay", "group_delay"},
      {"poles and zeros", "poles_zeros"},
  };
  for (const auto& [query, key] : cases) {
    Json hits = search(query, 5);
    ASSERT_TRUE(hits.is_array());
    ASSERT_FALSE(hits.items().empty()) << query;
    EXPECT_EQ(hits.items()[0].find("key")->as_string(), key) << query << ": " << qv::json_write(hits);
  }
}

TEST(AskSearch, HitShapeAndLimits) {
  Json hits = search("alias frequency", 3);
  ASSERT_EQ(hits.items().size(), 3u);
  const Json& first = hits.items()[0];
  std::vector<std::string> keys;
  for (const auto& [name, value] : first.members()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"key", "name", "kind", "topic", "score", "snippet"}));
  EXPECT_EQ(first.find("kind")->as_string(), "procedure");
  EXPECT_TRUE(first.find("score")->is_number());
  // The exact key adds 10 on top of the word scores.
  EXPECT_GT(std::stod(std::string(first.find("score")->number_text())), 10.0);

  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), "", 5), "[]");
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), "   ", 5), "[]");
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), "12 + 3 %", 5), "[]");
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), "alias", 0), "[]");
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), "the ", 5), "[]");
  EXPECT_NE(qv::ask::search_capability_index(sp::registered_model(), "the", 5), "[]");
  EXPECT_EQ(search("energy", 1000).items().size(), search("energy", 500).items().size());

  // Words past the twelfth and text past the 200th character change nothing.
  std::string twelve = "a b c d e f g h i j k alias";
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), twelve + " butterworth filter", 5),
            qv::ask::search_capability_index(sp::registered_model(), twelve + " zzz", 5));
  std::string long_query = "alias frequency" + std::string(190, ' ');
  EXPECT_EQ(qv::ask::search_capability_index(sp::registered_model(), long_query + "butterworth", 5),
            qv::ask::search_capability_index(sp::registered_model(), long_query, 5));
}

}  // namespace
}  // namespace search_rank_test
