#pragma once
// Small helpers shared by the sampling, decibel, link, line, noise and radar
// bodies: the literals, argument taking and result pairs of every body, and
// the result dict.
#include <utility>
#include <vector>

#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace sp::basic {

using namespace transform;

// The result dict from its outputs, in the order given.
template <class... P>
PyValue result_dict(P&&... pairs) {
  std::vector<qv::DictPair> v;
  v.reserve(sizeof...(P));
  (v.push_back(std::forward<P>(pairs)), ...);
  return qv::dict_from_pairs(std::move(v));
}

}  // namespace sp::basic
