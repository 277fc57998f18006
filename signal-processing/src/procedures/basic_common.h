#pragma once
// Small helpers shared by the sampling, decibel, link, line, noise and radar
// bodies: the literals, argument taking and result pairs of every body, the
// result dict and the decibels of a neper.
#include <utility>
#include <vector>

#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace sp::basic {

using namespace transform;

// 10 / ln(10): 10 log10(1 + x) is this times log1p(x).
inline constexpr double kDbPerNeper = 4.342944819032518;

// The result dict from its outputs, in the order given.
template <class... P>
PyValue result_dict(P&&... pairs) {
  std::vector<qv::DictPair> v;
  v.reserve(sizeof...(P));
  (v.push_back(std::forward<P>(pairs)), ...);
  return qv::dict_from_pairs(std::move(v));
}

}  // namespace sp::basic
