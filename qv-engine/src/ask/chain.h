#pragma once
// The least-cost labellings of a chain.
//
// A chain of nodes, each given one of a few labels, whose cost is a sum of
// terms that each depend on one node's label or on the labels of two
// neighbours. One forward and one backward pass give the least cost, one
// labelling that reaches it, and which labels and which pairs of
// neighbouring labels stand in some labelling that reaches it: the work
// grows with the length of the chain, not with the number of labellings.
#include <cstddef>
#include <limits>
#include <vector>

namespace qv::ask {

inline constexpr float kNotAllowed = std::numeric_limits<float>::infinity();

struct ChainCosts {
  size_t nodes = 0;
  size_t labels = 0;
  // unary[v * labels + a]: node v labelled a; kNotAllowed where it may not be.
  std::vector<float> unary;
  // pair[(g * labels + a) * labels + b]: node g labelled a beside node g + 1
  // labelled b; kNotAllowed where the two may not stand together.
  std::vector<float> pair;

  ChainCosts(size_t node_count, size_t label_count)
      : nodes(node_count),
        labels(label_count),
        unary(node_count * label_count, 0.0f),
        pair(node_count > 0 ? (node_count - 1) * label_count * label_count : 0, 0.0f) {}
  float& at(size_t v, size_t a) { return unary[v * labels + a]; }
  float& at(size_t g, size_t a, size_t b) { return pair[(g * labels + a) * labels + b]; }
  float at(size_t v, size_t a) const { return unary[v * labels + a]; }
  float at(size_t g, size_t a, size_t b) const { return pair[(g * labels + a) * labels + b]; }
};

struct ChainReading {
  bool any = false;  // some labelling is allowed
  float cost = 0.0f;  // the least cost
  // One labelling of least cost: of those, the one whose last node has the
  // lowest label, then the node before it, and so on.
  std::vector<size_t> chosen;
  // label_kept[v * labels + a]: some least-cost labelling gives node v label a.
  std::vector<char> label_kept;
  // pair_kept[(g * labels + a) * labels + b]: some least-cost labelling gives
  // nodes g and g + 1 the labels a and b.
  std::vector<char> pair_kept;
};

// Costs within `tolerance` of the least count as least.
ChainReading least_cost_chain(const ChainCosts& costs, float tolerance = 1e-4f);

}  // namespace qv::ask
