#pragma once
// Raw node makers of the symbolic builders. Only the builders use them: a
// node made here must already satisfy the canonical form.
#include "qv_engine/symbolic/core/expr.h"

namespace qv::sym_detail {

inline SymExpr make_add(std::vector<SymExpr> terms) {
  return SymExpr{SymAdd{Rc<std::vector<SymExpr>>::make(std::move(terms))}};
}
inline SymExpr make_mul(std::vector<SymExpr> factors) {
  return SymExpr{SymMul{Rc<std::vector<SymExpr>>::make(std::move(factors))}};
}
inline SymExpr make_pow(SymExpr base, SymExpr exp) {
  return SymExpr{SymPow{Rc<SymPowNode>::make(SymPowNode{std::move(base), std::move(exp)})}};
}
inline SymExpr make_func(SymFunc kind, SymExpr arg) {
  return SymExpr{SymFuncApp{Rc<SymFuncNode>::make(SymFuncNode{kind, std::move(arg)})}};
}

}  // namespace qv::sym_detail
