// The methods of Expr and Poly values.
#include <limits>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"

namespace qv {

namespace {

// Method calls arrive by name at expr_call_method or poly_call_method, which compare the name with
// the supported ones and answer an unknown name with an "unsupported" error. The work is mostly
// handed to the expr_ and poly_ functions, and their results are wrapped as Python values. A Poly
// in symbolic form branches off first to symbolic_poly_method, which offers fewer methods, because
// the other branches read the rational coefficients. Errors travel back inside PyResult.
bool occurs_in(const SymExpr& needle, const SymExpr& hay) {
  if (expr_eq(needle, hay)) return true;
  switch (hay.kind()) {
    case SymKind::Add:
      for (const SymExpr& t : hay.terms()) {
        if (occurs_in(needle, t)) return true;
      }
      return false;
    case SymKind::Mul:
      for (const SymExpr& f : hay.factors()) {
        if (occurs_in(needle, f)) return true;
      }
      return false;
    case SymKind::Pow:
      return occurs_in(needle, hay.base()) || occurs_in(needle, hay.exponent());
    case SymKind::Func:
      return occurs_in(needle, hay.arg());
    default:
      return false;
  }
}

// A single argument must be a dict of replacements; otherwise the first two arguments are the
// variable and its replacement. Both forms end as one list of pairs for expr_subs.
PyResult<PyValue> expr_subs_method(const SymExpr& e, std::span<const PyValue> args) {
  if (args.empty()) return type_error(".subs() missing an argument");
  SubsPairs pairs;
  if (args.size() == 1) {
    if (!args[0].is(PyKind::Dict)) return type_error("subs() arguments");
    const DictData& d = args[0].dict();
    // The borrow is held to the end of this branch, so it covers the whole read of d.pairs through
    // the reference.
    SharedBorrow hold(args[0].dict().borrow);
    QV_TRY(pairs, read_subs_pairs(d.pairs));
  } else {
    QV_TRY(Rc<std::string> v, value_as_variable(args[0]));
    QV_TRY(SymExpr r, expect_expr(args[1]));
    pairs.emplace_back(std::move(v), std::move(r));
  }
  return value_from_expr_checked(expr_subs(e, pairs));
}

// A rational point gives an exact result, while a Float or another non-rational point is evaluated
// in doubles.
PyResult<PyValue> poly_eval(const Poly& p, std::span<const PyValue> args) {
  if (args.empty()) return eval_needs_point_error();
  const PyValue& x = args[0];
  // Floats are kept away from the exact path before any conversion is tried, so a Float point
  // gives a Float result.
  if (!x.is(PyKind::Float)) {
    std::optional<SymExpr> e = value_to_expr(x);
    if (e && e->is_rational()) return value_from_expr(expr_rational(poly_eval_exact(p.coeffs, e->rational())));
  }
  QV_TRY(double v, value_to_f64(x));
  double acc = 0.0;
  // Horner's scheme from the highest power down: coefficients 1, 0, 2 at 3.0 give 2, then 6, then
  // 19. The zero polynomial has no coefficients and gives 0.0.
  for (size_t i = p.coeffs.size(); i-- > 0;) {
    acc = acc * v;
    acc = acc + rational_to_f64(p.coeffs[i]);
  }
  return PyValue::from_float(acc);
}

// sym_coeffs is dereferenced without a test, so the caller must have checked is_symbolic_form
// first.
PyResult<PyValue> symbolic_poly_method(const Poly& p, std::string_view name) {
  const std::vector<SymExpr>& c = *p.sym_coeffs;
  if (name == "degree") return PyValue::from_int(static_cast<int64_t>(c.size()) - 1);
  if (name == "as_expr") {
    std::vector<SymExpr> terms;
    terms.reserve(c.size());
    const SymExpr g = expr_symbol_rc(p.gen);
    for (size_t i = 0; i < c.size(); ++i) {
      // The index is the exponent, since the coefficients are stored with the lowest power first.
      terms.push_back(expr_mul({c[i], expr_pow(g, expr_int(static_cast<int64_t>(i)))}));
    }
    return value_from_expr_checked(expr_add(std::move(terms)));
  }
  if (name == "all_coeffs") {
    // Python expects the highest power first, hence the reversed copy.
    std::vector<SymExpr> hi_first(c.rbegin(), c.rend());
    return list_from_vec(exprs_to_values(hi_first));
  }
  return PyError::unsupported("method ." + std::string(name) + " of a polynomial with irrational coefficients");
}

}  // namespace

PyResult<PyValue> expr_call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const SymExpr& e = value_expr(receiver);
  if (name == "has") {
    // One match among the arguments is enough. Arguments that are not Expr values are skipped, and
    // an empty list gives False.
    for (const PyValue& a : args) {
      if (a.is(PyKind::Expr) && occurs_in(value_expr(a), e)) return PyValue::from_bool(true);
    }
    return PyValue::from_bool(false);
  }
  if (name == "subs") return expr_subs_method(e, args);
  if (name == "diff") {
    std::vector<PyValue> all;
    all.reserve(args.size() + 1);
    // The receiver goes first because the module function takes the expression as its first
    // argument, followed by the variables.
    all.push_back(receiver);
    all.insert(all.end(), args.begin(), args.end());
    return sympy_call("diff", all);
  }
  if (name == "evalf") return sympy_call("N", std::span<const PyValue>(&receiver, 1));
  if (name == "expand") return value_from_expr_checked(expr_expand(e));
  if (name == "as_expr") return value_from_expr(e);
  if (name == "integrate") return sym_integrate(e, args);
  return PyError::unsupported("expression method ." + std::string(name));
}

PyResult<PyValue> poly_call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const Poly& p = value_poly(receiver);
  if (p.is_symbolic_form()) return symbolic_poly_method(p, name);
  if (name == "degree") {
    // The zero polynomial has an empty coefficient list; its degree is the float -inf, where size
    // - 1 would give -1.
    if (p.coeffs.empty()) return PyValue::from_float(-std::numeric_limits<double>::infinity());
    return PyValue::from_int(static_cast<int64_t>(p.coeffs.size()) - 1);
  }
  if (name == "all_coeffs") {
    std::vector<SymExpr> cs;
    // The loop keeps the temporary vector alive, so its entries can be moved out.
    for (Rational& r : poly_all_coeffs(p)) cs.push_back(expr_rational(std::move(r)));
    return list_from_vec(exprs_to_values(cs));
  }
  if (name == "as_expr") return value_from_expr(poly_to_expr(p));
  if (name == "diff") return make_poly_value(poly_diff(p));
  if (name == "integrate") return make_poly_value(poly_integrate(p));
  if (name == "monic") return make_poly_value(poly_monic(p));
  if (name == "sqf_part") {
    // The checked variant is used so that running out of the work bound comes back as an error of
    // this call.
    QV_TRY(Poly part, poly_sqf_part_checked(p));
    return make_poly_value(std::move(part));
  }
  if (name == "sqf_list") {
    QV_TRY(SqfList l, poly_sqf_list_checked(p));
    return tuple_from_vec({value_from_expr(expr_rational(l.content)), list_from_vec(sqf_factors_to_values(l.factors))});
  }
  if (name == "eval") return poly_eval(p, args);
  return PyError::unsupported("polynomial method ." + std::string(name));
}

}  // namespace qv
