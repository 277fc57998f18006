#pragma once
// Raw node makers of the symbolic builders. Only the builders use them: a
// node made here must already satisfy the canonical form. Each records its
// depth; a node deeper than kSymBuildDepthCap is a program fault (the
// operations of the runtime refuse results past kSymMaxDepth long before).
#include <string>

#include "qv_engine/fault.h"
#include "qv_engine/symbolic/core/expr.h"

namespace qv::sym_detail {

inline uint32_t node_depth_above(uint32_t deepest_child) {
  if (deepest_child >= kSymBuildDepthCap)
    throw ProgramFault("a symbolic expression nested deeper than " + std::to_string(kSymBuildDepthCap) + " levels");
  return deepest_child + 1;
}

inline uint32_t list_depth(const std::vector<SymExpr>& items) {
  uint32_t d = 0;
  for (const SymExpr& x : items) d = x.depth() > d ? x.depth() : d;
  return node_depth_above(d);
}

inline SymExpr make_add(std::vector<SymExpr> terms) {
  const uint32_t d = list_depth(terms);
  return SymExpr{SymAdd{Rc<std::vector<SymExpr>>::make(std::move(terms)), d}};
}
inline SymExpr make_mul(std::vector<SymExpr> factors) {
  const uint32_t d = list_depth(factors);
  return SymExpr{SymMul{Rc<std::vector<SymExpr>>::make(std::move(factors)), d}};
}
inline SymExpr make_pow(SymExpr base, SymExpr exp) {
  const uint32_t d = node_depth_above(base.depth() > exp.depth() ? base.depth() : exp.depth());
  return SymExpr{SymPow{Rc<SymPowNode>::make(SymPowNode{std::move(base), std::move(exp)}), d}};
}
inline SymExpr make_func(SymFunc kind, SymExpr arg) {
  const uint32_t d = node_depth_above(arg.depth());
  return SymExpr{SymFuncApp{Rc<SymFuncNode>::make(SymFuncNode{kind, std::move(arg)}), d}};
}

}  // namespace qv::sym_detail
