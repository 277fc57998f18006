/*
 * Gives the symbolic tests short names for building expressions and a way to see how they are
 * stored. The builders hand their arguments straight to the library's constructors, so a test gets
 * whatever form those produce. The dump then walks that result by kind, recursing into operands,
 * and so shows the grouping and operand order behind the printed text.
 */
#pragma once
// Short builders and a structural dump for the symbolic tests.
#include <string>
#include <vector>

#include "qv_engine/symbolic/core/expr.h"

namespace qv::symtest {

inline SymExpr I(long n) { return expr_int(n); }
inline SymExpr Q(long n, long d) { return expr_ratio(n, d); }
inline SymExpr S(const char* name) { return expr_symbol(name); }
inline SymExpr x() { return S("x"); }
inline SymExpr y() { return S("y"); }
inline SymExpr pi() { return expr_pi(); }
inline SymExpr add(std::vector<SymExpr> t) { return expr_add(std::move(t)); }
inline SymExpr mul(std::vector<SymExpr> f) { return expr_mul(std::move(f)); }
inline SymExpr pw(SymExpr b, SymExpr e) { return expr_pow(std::move(b), std::move(e)); }
inline SymExpr fn(SymFunc k, SymExpr a) { return expr_apply(k, std::move(a)); }

// The stored structure: Add[...], Mul[...], Pow(b, e), sin(...), leaves as
// printed.
inline std::string dump(const SymExpr& e) {
  // Operands keep their stored order: a sum holding x and then 1 gives "Add[x, 1]".
  auto list = [](const char* head, const std::vector<SymExpr>& xs) {
    std::string s = head;
    s += '[';
    for (size_t i = 0; i < xs.size(); ++i) {
      if (i) s += ", ";
      s += dump(xs[i]);
    }
    return s + ']';
  };
  switch (e.kind()) {
    case SymKind::Add:
      return list("Add", e.terms());
    case SymKind::Mul:
      return list("Mul", e.factors());
    case SymKind::Pow:
      return "Pow(" + dump(e.base()) + ", " + dump(e.exponent()) + ")";
    case SymKind::Func:
      return std::string(sym_func_name(e.func())) + "(" + dump(e.arg()) + ")";
    default:
      return expr_print(e);
  }
}

}  // namespace qv::symtest
