// The least-cost labellings of a chain (see chain.h).
#include "ask/chain.h"

#include <algorithm>
#include <cmath>

namespace qv::ask {

ChainReading least_cost_chain(const ChainCosts& c, float tolerance) {
  ChainReading out;
  const size_t k = c.nodes, L = c.labels;
  // Returning here also keeps the k - 1 below from wrapping round on an empty chain.
  if (k == 0 || L == 0) return out;
  // forward[v][a]: the least cost of nodes 0..v with node v labelled a;
  // backward[v][a]: the least cost of what follows node v labelled a.
  std::vector<float> forward(k * L, kNotAllowed), backward(k * L, kNotAllowed);
  for (size_t a = 0; a < L; ++a) forward[a] = c.at(0, a);
  // With node costs (0, 1) and (2, 0) and pair costs zero but for 3 on labels 0 then 1, the second
  // node gets min(0+2, 1+2) = 2 and min(0+3, 1+0) = 1.
  for (size_t v = 0; v + 1 < k; ++v)
    for (size_t b = 0; b < L; ++b) {
      const float u = c.at(v + 1, b);
      if (u == kNotAllowed) continue;
      float best = kNotAllowed;
      for (size_t a = 0; a < L; ++a) {
        const float f = forward[v * L + a], p = c.at(v, a, b);
        if (f == kNotAllowed || p == kNotAllowed) continue;
        best = std::min(best, f + p + u);
      }
      forward[(v + 1) * L + b] = best;
    }
  // Nothing follows the last node. Backward leaves out the node's own cost, which forward already
  // holds, so their sum counts each node once.
  for (size_t a = 0; a < L; ++a) backward[(k - 1) * L + a] = 0.0f;
  for (size_t v = k - 1; v > 0; --v)
    for (size_t a = 0; a < L; ++a) {
      float best = kNotAllowed;
      for (size_t b = 0; b < L; ++b) {
        const float u = c.at(v, b), p = c.at(v - 1, a, b), r = backward[v * L + b];
        if (u == kNotAllowed || p == kNotAllowed || r == kNotAllowed) continue;
        best = std::min(best, p + u + r);
      }
      backward[(v - 1) * L + a] = best;
    }
  float best = kNotAllowed;
  for (size_t a = 0; a < L; ++a) best = std::min(best, forward[(k - 1) * L + a]);
  // No labelling is allowed: any stays false and the vectors stay empty, so check any before
  // indexing them.
  if (best == kNotAllowed) return out;
  out.any = true;
  out.cost = best;
  // The same labelling summed in another order can differ by rounding, hence a tolerance instead
  // of equality.
  auto least = [&](float x) { return x != kNotAllowed && std::fabs(x - best) <= tolerance; };

  out.label_kept.assign(k * L, 0);
  for (size_t v = 0; v < k; ++v)
    for (size_t a = 0; a < L; ++a) {
      const float f = forward[v * L + a], r = backward[v * L + a];
      // The sum is the least cost of any labelling through this label. In the example above, label
      // 0 on the first node gives 2 against a best of 1 and is dropped.
      if (f != kNotAllowed && r != kNotAllowed && least(f + r)) out.label_kept[v * L + a] = 1;
    }
  out.pair_kept.assign(k > 0 ? (k - 1) * L * L : 0, 0);
  for (size_t g = 0; g + 1 < k; ++g)
    for (size_t a = 0; a < L; ++a)
      for (size_t b = 0; b < L; ++b) {
        const float f = forward[g * L + a], p = c.at(g, a, b), u = c.at(g + 1, b), r = backward[(g + 1) * L + b];
        if (f == kNotAllowed || p == kNotAllowed || u == kNotAllowed || r == kNotAllowed) continue;
        if (least(f + p + u + r)) out.pair_kept[(g * L + a) * L + b] = 1;
      }

  out.chosen.assign(k, 0);
  size_t next = 0;
  while (next < L && !least(forward[(k - 1) * L + next])) ++next;
  out.chosen[k - 1] = next;
  for (size_t v = k - 1; v > 0; --v) {
    // Walking back, the comparison is with the cost of the chain up to this node, not with the
    // whole cost.
    const float target = forward[v * L + next];
    size_t a = 0;
    for (; a < L; ++a) {
      const float f = forward[(v - 1) * L + a], p = c.at(v - 1, a, next);
      if (f == kNotAllowed || p == kNotAllowed) continue;
      if (std::fabs(f + p + c.at(v, next) - target) <= tolerance) break;
    }
    if (a == L) a = 0;  // cannot happen: the forward pass reached target through some a
    out.chosen[v - 1] = a;
    next = a;
  }
  return out;
}

}  // namespace qv::ask
