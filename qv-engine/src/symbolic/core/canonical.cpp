// Canonical sums and products: flattening, collecting like terms and equal
// bases, folding rationals, and rebuilding in expr_cmp order.
#include <algorithm>

#include "symbolic/core/sym_detail.h"

namespace qv {

using sym_detail::make_add;
using sym_detail::make_mul;

namespace {

// Builds symbolic sums and products in a canonical form, so that equal inputs in a different order
// meet as equal terms. expr_add and expr_mul both flatten their operands, settle NaN and infinity,
// group by key in an ExprMap, fold the rationals and sort what is left. They call each other: a
// sum scales its terms through products, and a product adds up exponents as sums. make_add and
// make_mul are called only on lists that are already in order.
struct CmpLess {
  bool operator()(const SymExpr& a, const SymExpr& b) const { return expr_cmp(a, b) < 0; }
};

// A small ordered map keyed by expr_cmp: a sorted vector with binary search.
template <class V>
class ExprMap {
 public:
  // Returns the slot for key, inserting a copy of init if there is none; fresh tells which
  // happened. The reference points into the vector, so it is valid only until the next insertion.
  V& at(SymExpr key, const V& init, bool& fresh) {
    auto it = std::lower_bound(items_.begin(), items_.end(), key,
                               [](const auto& p, const SymExpr& k) { return expr_cmp(p.first, k) < 0; });
    if (it != items_.end() && expr_cmp(it->first, key) == 0) {
      fresh = false;
      return it->second;
    }
    fresh = true;
    it = items_.insert(it, {std::move(key), init});
    return it->second;
  }
  // Callers move keys out of these entries, after which the map must not be searched again.
  std::vector<std::pair<SymExpr, V>>& items() { return items_; }

 private:
  std::vector<std::pair<SymExpr, V>> items_;
};

void sort_exprs(std::vector<SymExpr>& v) { std::stable_sort(v.begin(), v.end(), CmpLess{}); }

}  // namespace

// Splits 6*x*y into 6 and x*y, 5 into 5 and 1, and x into 1 and x. Only the first factor is
// examined, so a product must keep its rational there.
std::pair<Rational, SymExpr> expr_split_coeff(const SymExpr& e) {
  if (e.is(SymKind::Mul)) {
    const auto& f = e.factors();
    if (!f.empty() && f[0].is_rational()) {
      // A lone remaining factor is returned bare, not as a product of one, so that 3*x and x share
      // the key x.
      if (f.size() == 2) return {f[0].rational(), f[1]};
      return {f[0].rational(), make_mul(std::vector<SymExpr>(f.begin() + 1, f.end()))};
    }
  } else if (e.is_rational()) {
    return {e.rational(), expr_int(1)};
  }
  return {Rational(1), e};
}

// A product in rest must have no rational factor of its own, because c is simply put in front of
// it. The parts returned by expr_split_coeff meet this.
SymExpr expr_scale(Rational c, SymExpr rest) {
  if (sgn(c) == 0) return expr_int(0);
  if (expr_is_one(rest)) return expr_rational(std::move(c));
  if (c == 1) return rest;
  // A coefficient is distributed over a sum: 2*(x + 1) becomes 2*x + 2.
  if (rest.is(SymKind::Add)) {
    std::vector<SymExpr> terms;
    terms.reserve(rest.terms().size());
    for (const SymExpr& t : rest.terms()) terms.push_back(expr_mul2(expr_rational(c), t));
    return expr_add(std::move(terms));
  }
  std::vector<SymExpr> f;
  if (rest.is(SymKind::Mul)) {
    f.reserve(rest.factors().size() + 1);
    f.push_back(expr_rational(std::move(c)));
    for (const SymExpr& x : rest.factors()) f.push_back(x);
  } else {
    f.push_back(expr_rational(std::move(c)));
    f.push_back(std::move(rest));
  }
  return make_mul(std::move(f));
}

SymExpr expr_add(std::vector<SymExpr> terms) {
  std::vector<SymExpr> flat;
  flat.reserve(terms.size() + 2);
  for (SymExpr& t : terms) {
    // Only one level is opened, so operand sums must already be flat.
    if (t.is(SymKind::Add)) {
      for (const SymExpr& s : t.terms()) flat.push_back(s);
    } else {
      flat.push_back(std::move(t));
    }
  }
  size_t zoos = 0;
  for (const SymExpr& t : flat) {
    if (t.is(SymKind::NaN)) return expr_nan();
    if (t.is(SymKind::ComplexInfinity)) ++zoos;
  }
  // Decided after the whole scan, so that a NaN behind an infinity still wins. Two infinities give
  // NaN; one absorbs every finite term.
  if (zoos >= 2) return expr_nan();
  if (zoos == 1) return expr_zoo();

  Rational constant(0);
  ExprMap<Rational> map;
  for (SymExpr& t : flat) {
    if (t.is_rational()) {
      constant += t.rational();
      continue;
    }
    auto [c, rest] = expr_split_coeff(t);
    bool fresh = false;
    Rational& slot = map.at(std::move(rest), c, fresh);
    // A fresh slot already holds c, and adding it again would double it. For 2*x + 3*x the slot
    // starts at 2 and becomes 5.
    if (!fresh) slot += c;
  }
  std::vector<SymExpr> out;
  out.reserve(map.items().size() + 1);
  if (sgn(constant) != 0) out.push_back(expr_rational(std::move(constant)));
  for (auto& [rest, c] : map.items()) {
    // Cancelled terms vanish here, as in x - x, which leaves out empty and returns 0.
    if (sgn(c) == 0) continue;
    out.push_back(expr_scale(std::move(c), std::move(rest)));
  }
  if (out.empty()) return expr_int(0);
  if (out.size() == 1) return std::move(out[0]);
  // The map was ordered by the parts without coefficients, so the rebuilt terms need sorting as a
  // whole.
  sort_exprs(out);
  return make_add(std::move(out));
}

SymExpr expr_mul(std::vector<SymExpr> factors) {
  std::vector<SymExpr> flat;
  flat.reserve(factors.size() + 2);
  for (SymExpr& f : factors) {
    if (f.is(SymKind::Mul)) {
      for (const SymExpr& s : f.factors()) flat.push_back(s);
    } else {
      flat.push_back(std::move(f));
    }
  }
  bool zero = false, zoo = false;
  for (const SymExpr& f : flat) {
    if (f.is(SymKind::NaN)) return expr_nan();
    if (f.is(SymKind::ComplexInfinity)) zoo = true;
    if (expr_is_zero(f)) zero = true;
  }
  // Zero times infinity is NaN, so both flags must be known before either result is returned.
  if (zoo) return zero ? expr_nan() : expr_zoo();
  if (zero) return expr_int(0);

  Rational coeff(1);
  ExprMap<std::vector<SymExpr>> map;
  for (SymExpr& f : flat) {
    if (f.is_rational()) {
      coeff *= f.rational();
      continue;
    }
    SymExpr base, exp;
    if (f.is(SymKind::Pow)) {
      base = f.base();
      exp = f.exponent();
    } else if (f.is(SymKind::Func) && f.func() == SymFunc::Exp) {
      base = expr_e();
      exp = f.arg();
    } else {
      base = std::move(f);
      exp = expr_int(1);
    }
    bool fresh = false;
    map.at(std::move(base), {}, fresh).push_back(std::move(exp));
  }
  std::vector<SymExpr> out;
  out.reserve(map.items().size());
  for (auto& [base, exps] : map.items()) {
    // For x * x^2 the exponents 1 and 2 add up to 3, and expr_pow builds x^3.
    SymExpr e = exps.size() == 1 ? std::move(exps[0]) : expr_add(std::move(exps));
    SymExpr p = expr_pow(std::move(base), std::move(e));
    if (p.is_rational()) {
      coeff *= p.rational();
    } else if (p.is(SymKind::Mul)) {
      for (const SymExpr& x : p.factors()) {
        if (x.is_rational())
          coeff *= x.rational();
        else
          out.push_back(x);
      }
    } else if (p.is(SymKind::ComplexInfinity)) {
      return expr_zoo();
    } else {
      out.push_back(std::move(p));
    }
  }
  if (sgn(coeff) == 0) return expr_int(0);
  if (out.empty()) return expr_rational(std::move(coeff));
  if (out.size() == 1) {
    if (coeff == 1) return std::move(out[0]);
    // A coefficient is distributed only when the sum is the sole other factor: 2*(x + 1) is
    // expanded, 2*x*(x + 1) stays a product.
    if (out[0].is(SymKind::Add)) {
      std::vector<SymExpr> terms;
      terms.reserve(out[0].terms().size());
      for (const SymExpr& t : out[0].terms()) terms.push_back(expr_mul2(expr_rational(coeff), t));
      return expr_add(std::move(terms));
    }
    std::vector<SymExpr> f;
    f.reserve(2);
    f.push_back(expr_rational(std::move(coeff)));
    f.push_back(std::move(out[0]));
    return make_mul(std::move(f));
  }
  sort_exprs(out);
  if (coeff == 1) return make_mul(std::move(out));
  // Inserted after sorting, so the coefficient is first whatever expr_cmp says. expr_split_coeff
  // finds it only there.
  out.insert(out.begin(), expr_rational(std::move(coeff)));
  return make_mul(std::move(out));
}

SymExpr expr_add2(SymExpr a, SymExpr b) {
  std::vector<SymExpr> v;
  v.reserve(2);
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return expr_add(std::move(v));
}

SymExpr expr_mul2(SymExpr a, SymExpr b) {
  std::vector<SymExpr> v;
  v.reserve(2);
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return expr_mul(std::move(v));
}

SymExpr expr_neg(SymExpr x) { return expr_mul2(expr_int(-1), std::move(x)); }
// Subtraction adds -1 times b, so equal terms cancel in expr_add.
SymExpr expr_sub(SymExpr a, SymExpr b) { return expr_add2(std::move(a), expr_neg(std::move(b))); }
SymExpr expr_div(SymExpr a, SymExpr b) { return expr_mul2(std::move(a), expr_pow(std::move(b), expr_int(-1))); }

}  // namespace qv
