// The word search over the embedded model ranks the expected capability
// first for sample queries, ranks the first five hits of chosen queries as
// its rules give them, and writes its hits as compact JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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

struct RankCase {
  std::string query;
  std::vector<std::pair<std::string, double>> hits;
  int line = 0;
};

// tools/oracle/search_rank/cases.txt: a query ("\s" at its end for a
// trailing space), then its first five hits as key=score, tab-separated.
std::vector<RankCase> load_rank_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/search_rank/cases.txt");
  std::vector<RankCase> cases;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    RankCase c;
    c.line = n;
    size_t start = 0;
    bool first = true;
    while (start <= line.size()) {
      size_t tab = line.find('\t', start);
      if (tab == std::string::npos) tab = line.size();
      const std::string field = line.substr(start, tab - start);
      if (first) {
        c.query = field;
        if (c.query.size() >= 2 && c.query.compare(c.query.size() - 2, 2, "\\s") == 0)
          c.query.replace(c.query.size() - 2, 2, " ");
        first = false;
      } else {
        const size_t eq = field.find('=');
        if (eq == std::string::npos) {
          ADD_FAILURE() << "malformed hit on fixture line " << n;
          break;
        }
        c.hits.emplace_back(field.substr(0, eq), std::stod(field.substr(eq + 1)));
      }
      start = tab + 1;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The name-word bonus over the name words' weight, the name coverage over
// their number and the weight of a query found inside a name each decide
// the order of some of these queries' first five hits.
TEST(AskSearch, RanksTheFirstHitsAsTheRulesGive) {
  const std::vector<RankCase> cases = load_rank_cases();
  ASSERT_EQ(cases.size(), 8u) << "fixture search_rank/cases.txt missing or short";
  for (const RankCase& c : cases) {
    SCOPED_TRACE("fixture line " + std::to_string(c.line) + ": '" + c.query + "'");
    const Json hits = search(c.query, 5);
    ASSERT_EQ(hits.items().size(), c.hits.size()) << qv::json_write(hits);
    for (size_t i = 0; i < c.hits.size(); ++i) {
      const Json& hit = hits.items()[i];
      EXPECT_EQ(hit.find("key")->as_string(), c.hits[i].first) << "hit " << i;
      EXPECT_EQ(std::stod(std::string(hit.find("score")->number_text())), c.hits[i].second) << "hit " << i;
    }
  }
}

}  // namespace
}  // namespace search_rank_test
