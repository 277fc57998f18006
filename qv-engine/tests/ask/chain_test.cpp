// The least-cost labellings of a chain, against every labelling tried one
// by one: the least cost, the labels and neighbouring pairs that some
// least-cost labelling takes, and the one labelling given, on chains with
// ties and forbidden labels and pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ask/chain.h"

namespace qv::ask {
namespace chain_test {
namespace {

// A small deterministic generator, so that a failure names its chain.
struct Lcg {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

// Costs in quarters, as the reading of names writes them, some not allowed.
float draw_cost(Lcg& g) {
  const uint32_t r = g.next() % 10;
  if (r == 0) return kNotAllowed;
  return 0.25f * static_cast<float>(g.next() % 6);
}

struct Brute {
  bool any = false;
  float cost = 0.0f;
  std::vector<char> label_kept, pair_kept;
  std::vector<size_t> first;  // least in the order that tries the last node's labels slowest
};

Brute brute_force(const ChainCosts& c) {
  Brute b;
  const size_t k = c.nodes, L = c.labels;
  b.label_kept.assign(k * L, 0);
  b.pair_kept.assign((k - 1) * L * L, 0);
  std::vector<size_t> pick(k, 0);
  std::vector<std::vector<size_t>> best;
  for (;;) {
    float cost = 0.0f;
    for (size_t v = 0; v < k && cost != kNotAllowed; ++v) {
      const float u = c.at(v, pick[v]);
      cost = u == kNotAllowed ? kNotAllowed : cost + u;
      if (v + 1 < k && cost != kNotAllowed) {
        const float p = c.at(v, pick[v], pick[v + 1]);
        cost = p == kNotAllowed ? kNotAllowed : cost + p;
      }
    }
    if (cost != kNotAllowed) {
      if (!b.any || cost < b.cost - 1e-4f) {
        b.any = true;
        b.cost = cost;
        best.clear();
      }
      if (std::fabs(cost - b.cost) <= 1e-4f) best.push_back(pick);
    }
    size_t v = 0;
    while (v < k && ++pick[v] == L) pick[v++] = 0;
    if (v == k) break;
  }
  if (!best.empty()) b.first = best.front();
  for (const std::vector<size_t>& r : best) {
    for (size_t v = 0; v < k; ++v) b.label_kept[v * L + r[v]] = 1;
    for (size_t g = 0; g + 1 < k; ++g) b.pair_kept[(g * L + r[g]) * L + r[g + 1]] = 1;
  }
  return b;
}

TEST(AskChain, LeastCostLabellingsAreThoseFoundOneByOne) {
  Lcg g{12345};
  for (int trial = 0; trial < 400; ++trial) {
    const size_t k = 1 + g.next() % 7;
    ChainCosts c(k, 3);
    for (float& u : c.unary) u = draw_cost(g);
    for (float& p : c.pair) p = draw_cost(g);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(k) + " nodes");
    const ChainReading r = least_cost_chain(c);
    const Brute b = brute_force(c);
    ASSERT_EQ(r.any, b.any);
    if (!b.any) continue;
    EXPECT_FLOAT_EQ(r.cost, b.cost);
    EXPECT_EQ(r.label_kept, b.label_kept);
    if (k > 1) {
      EXPECT_EQ(r.pair_kept, b.pair_kept);
    }
    EXPECT_EQ(r.chosen, b.first);
  }
}

// A chain of a thousand nodes is read in one pass, and a forbidden pair in
// its middle moves the choice on both sides of it.
TEST(AskChain, LongChainsAndForbiddenPairs) {
  const size_t k = 1000;
  ChainCosts c(k, 3);
  for (size_t v = 0; v < k; ++v) {
    c.at(v, 0) = 1.0f;  // none
    c.at(v, 1) = 0.0f;  // lead
    c.at(v, 2) = 0.25f;  // trail
  }
  // Two leads side by side are not allowed at 500: one of the two takes its
  // trail, which costs the least at the one before.
  c.at(499, 1, 1) = kNotAllowed;
  const ChainReading r = least_cost_chain(c);
  ASSERT_TRUE(r.any);
  EXPECT_FLOAT_EQ(r.cost, 0.25f);
  EXPECT_EQ(r.chosen[499], 2u);
  EXPECT_EQ(r.chosen[500], 1u);
  // Either the node before the forbidden pair or the one after it may
  // take its trail: both readings cost the same.
  EXPECT_TRUE(r.label_kept[499 * 3 + 2]);
  EXPECT_TRUE(r.label_kept[500 * 3 + 2]);
  EXPECT_FALSE(r.label_kept[498 * 3 + 2]);

  ChainCosts none(3, 3);
  for (float& u : none.unary) u = kNotAllowed;
  EXPECT_FALSE(least_cost_chain(none).any);
}

}  // namespace
}  // namespace chain_test
}  // namespace qv::ask
