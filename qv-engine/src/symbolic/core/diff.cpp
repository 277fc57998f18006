// Symbolic differentiation and simultaneous substitution, rebuilt through the
// canonical builders.
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"

namespace qv {

namespace {

// Differentiates expression trees by recursion and rebuilds the results through builders such as
// expr_add, expr_mul, expr_pow and expr_apply, which simplify as they assemble. expr_diff treats
// sums, products and powers itself; for a function it takes the outer derivative from chain_factor
// and multiplies it by the derivative of the argument. expr_subs walks the same tree shapes but
// swaps symbols for other expressions. The charge functions meter work and report through a
// PyStatus, which the caller has to check before going on.
SymExpr chain_factor(SymFunc kind, const SymExpr& u) {
  auto f = [&](SymFunc k) { return expr_apply(k, u); };
  switch (kind) {
    case SymFunc::Sin:
      return f(SymFunc::Cos);
    case SymFunc::Cos:
      return expr_neg(f(SymFunc::Sin));
    case SymFunc::Tan:
      return expr_add2(expr_int(1), expr_pow(f(SymFunc::Tan), expr_int(2)));
    case SymFunc::Sec:
      return expr_mul2(f(SymFunc::Sec), f(SymFunc::Tan));
    case SymFunc::Csc:
      return expr_neg(expr_mul2(f(SymFunc::Cot), f(SymFunc::Csc)));
    case SymFunc::Cot:
      return expr_neg(expr_add2(expr_int(1), expr_pow(f(SymFunc::Cot), expr_int(2))));
    case SymFunc::Asin:
      return expr_pow(expr_sub(expr_int(1), expr_pow(u, expr_int(2))), expr_ratio(-1, 2));
    case SymFunc::Acos:
      return expr_neg(expr_pow(expr_sub(expr_int(1), expr_pow(u, expr_int(2))), expr_ratio(-1, 2)));
    case SymFunc::Atan:
      return expr_pow(expr_add2(expr_int(1), expr_pow(u, expr_int(2))), expr_int(-1));
    case SymFunc::Sinh:
      return f(SymFunc::Cosh);
    case SymFunc::Cosh:
      return f(SymFunc::Sinh);
    case SymFunc::Tanh:
      return expr_sub(expr_int(1), expr_pow(f(SymFunc::Tanh), expr_int(2)));
    case SymFunc::Exp:
      return f(SymFunc::Exp);
    case SymFunc::Log:
      return expr_pow(u, expr_int(-1));
    // u/|u| is the sign of u for real nonzero u.
    case SymFunc::Abs:
      return expr_mul2(u, expr_pow(f(SymFunc::Abs), expr_int(-1)));
  }
  return expr_nan();
}

}  // namespace

SymExpr expr_diff(const SymExpr& e, std::string_view var) {
  switch (e.kind()) {
    case SymKind::Rational:
    case SymKind::Pi:
    case SymKind::E:
      return expr_int(0);
    case SymKind::Symbol:
      return expr_int(e.name() == var ? 1 : 0);
    // Unlike the constants above, these have no derivative, so the result is nan and not 0.
    case SymKind::ComplexInfinity:
    case SymKind::NaN:
      return expr_nan();
    case SymKind::Add: {
      std::vector<SymExpr> terms;
      terms.reserve(e.terms().size());
      for (const SymExpr& t : e.terms()) terms.push_back(expr_diff(t, var));
      return expr_add(std::move(terms));
    }
    // Product rule: one term per factor that depends on var. For x*sin(x) the terms are sin(x)*1
    // and x*cos(x).
    case SymKind::Mul: {
      const std::vector<SymExpr>& fs = e.factors();
      std::vector<SymExpr> terms;
      for (size_t j = 0; j < fs.size(); ++j) {
        SymExpr dj = expr_diff(fs[j], var);
        // A constant factor would give a zero term, so its product is not built. If all factors
        // are constant, terms stays empty and expr_add gets an empty list.
        if (expr_is_zero(dj)) continue;
        std::vector<SymExpr> prod;
        prod.reserve(fs.size());
        for (size_t i = 0; i < fs.size(); ++i) {
          if (i != j) prod.push_back(fs[i]);
        }
        prod.push_back(std::move(dj));
        terms.push_back(expr_mul(std::move(prod)));
      }
      return expr_add(std::move(terms));
    }
    case SymKind::Pow: {
      const SymExpr& b = e.base();
      const SymExpr& x = e.exponent();
      SymExpr db = expr_diff(b, var);
      SymExpr de = expr_diff(x, var);
      // With a constant exponent the plain power rule applies and no logarithm of the base
      // appears: x**3 gives 3 * x**2 * 1.
      if (expr_is_zero(de)) {
        return expr_mul({x, expr_pow(b, expr_add({x, expr_neg(expr_int(1))})), std::move(db)});
      }
      // General rule: (b**x)' = b**x * (x' * log(b) + x * b' / b). For 2**y by y, b' is 0 and the
      // sum reduces to log(2).
      SymExpr s = expr_add({expr_mul({std::move(de), expr_apply(SymFunc::Log, b)}),
                            expr_div(expr_mul({x, std::move(db)}), b)});
      return expr_mul({expr_pow(b, x), std::move(s)});
    }
    case SymKind::Func: {
      SymExpr du = expr_diff(e.arg(), var);
      if (expr_is_zero(du)) return expr_int(0);
      return expr_mul({chain_factor(e.func(), e.arg()), std::move(du)});
    }
  }
  return expr_nan();
}

SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs) {
  switch (e.kind()) {
    case SymKind::Symbol:
      // The replacement is returned without being walked again, which makes the substitution
      // simultaneous: x to y and y to x swaps the two. If a name occurs twice in pairs, the first
      // entry wins.
      for (const auto& [name, repl] : pairs) {
        if (*name == e.name()) return repl;
      }
      return e;
    case SymKind::Add: {
      std::vector<SymExpr> terms;
      terms.reserve(e.terms().size());
      for (const SymExpr& t : e.terms()) terms.push_back(expr_subs(t, pairs));
      return expr_add(std::move(terms));
    }
    case SymKind::Mul: {
      std::vector<SymExpr> fs;
      fs.reserve(e.factors().size());
      for (const SymExpr& f : e.factors()) fs.push_back(expr_subs(f, pairs));
      return expr_mul(std::move(fs));
    }
    case SymKind::Pow:
      return expr_pow(expr_subs(e.base(), pairs), expr_subs(e.exponent(), pairs));
    case SymKind::Func:
      return expr_apply(e.func(), expr_subs(e.arg(), pairs));
    default:
      return e;
  }
}

PyStatus charge_work(uint64_t steps) {
  if (steps == 0) return Unit{};
  WorkBudget& w = work_budget();
  // Saturates at UINT64_MAX. A wrapped sum would be a small count and would pass the limit test
  // below.
  w.count = w.count > UINT64_MAX - steps ? UINT64_MAX : w.count + steps;
  // A count equal to the limit still passes. The count and the flag stay set after the error.
  if (w.count > w.limit) {
    w.limit_reached = true;
    return PyError::work_limit();
  }
  return Unit{};
}

PyStatus charge_expr_nodes(const SymExpr& e) {
  // The node is charged before its children. No record of visited nodes is kept, so a subtree
  // shared by two parents is charged once per occurrence.
  QV_CHECK(work_step());
  switch (e.kind()) {
    case SymKind::Add:
      for (const SymExpr& t : e.terms()) QV_CHECK(charge_expr_nodes(t));
      break;
    case SymKind::Mul:
      for (const SymExpr& f : e.factors()) QV_CHECK(charge_expr_nodes(f));
      break;
    case SymKind::Pow:
      QV_CHECK(charge_expr_nodes(e.base()));
      QV_CHECK(charge_expr_nodes(e.exponent()));
      break;
    case SymKind::Func:
      QV_CHECK(charge_expr_nodes(e.arg()));
      break;
    default:
      break;
  }
  return Unit{};
}

}  // namespace qv
