// Poly records: construction, arithmetic, the expression form, and the
// reading of an expression as a polynomial in one variable.
#include "qv_engine/sym/poly.h"

namespace qv {

// Holds polynomials as exact rational coefficients, with index k belonging to the k-th power of
// the generator. The arithmetic passes its results through poly_new, which calls this trim, so the
// last coefficient is non-zero and the zero polynomial is an empty vector. In the other direction
// expr_as_poly recursively turns an expression into symbolic coefficients, poly_from_expr accepts
// them if they are all rational, and poly_from_value applies that to a Python value.
void poly_trim(std::vector<Rational>& coeffs) {
  while (!coeffs.empty() && sgn(coeffs.back()) == 0) coeffs.pop_back();
}

std::vector<Rational> repeat_rational(const Rational& x, size_t n) { return std::vector<Rational>(n, x); }

std::vector<Rational> clone_coeffs(const std::vector<Rational>& c) { return c; }

Poly poly_new(Rc<std::string> gen, std::vector<Rational> coeffs) {
  poly_trim(coeffs);
  Poly p;
  p.coeffs = std::move(coeffs);
  p.gen = std::move(gen);
  return p;
}

// The result takes a's generator and b's is not compared, so callers must pass polynomials in the
// same variable. Leading terms may cancel: (x^2 + 1) + (-x^2) gives [1, 0, 0], which is trimmed to
// [1].
Poly poly_add(const Poly& a, const Poly& b) {
  size_t n = a.coeffs.size() > b.coeffs.size() ? a.coeffs.size() : b.coeffs.size();
  std::vector<Rational> c(n);
  for (size_t k = 0; k < n; ++k) {
    if (k < a.coeffs.size()) c[k] += a.coeffs[k];
    if (k < b.coeffs.size()) c[k] += b.coeffs[k];
  }
  return poly_new(a.gen, std::move(c));
}

Poly poly_neg(const Poly& a) {
  std::vector<Rational> c;
  c.reserve(a.coeffs.size());
  for (const Rational& x : a.coeffs) c.push_back(-x);
  return poly_new(a.gen, std::move(c));
}

Poly poly_mul(const Poly& a, const Poly& b) {
  // Without this exit, two empty operands would make the size below wrap around, as 0 + 0 - 1 in
  // size_t.
  if (a.coeffs.empty() || b.coeffs.empty()) return poly_new(a.gen, {});
  std::vector<Rational> c = repeat_rational(Rational(0), a.coeffs.size() + b.coeffs.size() - 1);
  Rational t;
  for (size_t i = 0; i < a.coeffs.size(); ++i)
    for (size_t j = 0; j < b.coeffs.size(); ++j) {
      mpq_mul(t.get_mpq_t(), a.coeffs[i].get_mpq_t(), b.coeffs[j].get_mpq_t());
      c[i + j] += t;
    }
  return poly_new(a.gen, std::move(c));
}

// Multiplies n times starting from 1, so n = 0 gives 1 even for a zero base.
Poly poly_pow(const Poly& base, uint32_t n) {
  Poly r = poly_new(base.gen, {Rational(1)});
  for (uint32_t i = 0; i < n; ++i) r = poly_mul(r, base);
  return r;
}

SymExpr poly_to_expr(const Poly& p) {
  std::vector<SymExpr> terms;
  for (size_t i = 0; i < p.coeffs.size(); ++i) {
    if (sgn(p.coeffs[i]) == 0) continue;
    SymExpr x = expr_symbol_rc(p.gen);
    terms.push_back(expr_mul2(expr_rational(p.coeffs[i]), expr_pow(std::move(x), expr_int(static_cast<int64_t>(i)))));
  }
  return expr_add(std::move(terms));
}

SymExpr poly_display_expr(const Poly& p) {
  // sym_coeffs is dereferenced below only once this test has confirmed the symbolic form.
  if (!p.is_symbolic_form()) return poly_to_expr(p);
  std::vector<SymExpr> terms;
  const auto& c = *p.sym_coeffs;
  for (size_t i = 0; i < c.size(); ++i)
    terms.push_back(expr_mul2(c[i], expr_pow(expr_symbol_rc(p.gen), expr_int(static_cast<int64_t>(i)))));
  return expr_add(std::move(terms));
}

// Horner's rule from the highest coefficient down: [1, 2, 3] at x = 2 goes 3, 8, 17. An empty list
// gives 0.
Rational poly_eval_exact(const std::vector<Rational>& coeffs, const Rational& x) {
  Rational v(0);
  for (size_t i = coeffs.size(); i-- > 0;) v = v * x + coeffs[i];
  return v;
}

bool expr_mentions(const SymExpr& e, std::string_view var) {
  std::vector<Rc<std::string>> names;
  expr_symbols(e, names);
  for (const auto& n : names)
    if (*n == var) return true;
  return false;
}

// The symbolic counterpart of poly_mul. It does not trim, so high coefficients that cancel stay in
// the list.
std::vector<SymExpr> coeff_lists_mul(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<SymExpr> c(a.size() + b.size() - 1, expr_int(0));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) c[i + j] = expr_add2(std::move(c[i + j]), expr_mul2(a[i], b[j]));
  return c;
}

std::optional<std::vector<SymExpr>> expr_as_poly(const SymExpr& e, std::string_view var) {
  // An expression free of var is a constant polynomial whatever its kind. This also means that the
  // Symbol case below can only be var itself.
  if (!expr_mentions(e, var)) return std::vector<SymExpr>{e};
  switch (e.kind()) {
    case SymKind::Symbol: {
      std::vector<SymExpr> r;
      r.push_back(expr_int(0));
      r.push_back(expr_int(1));
      return r;
    }
    case SymKind::Add: {
      std::vector<SymExpr> acc{expr_int(0)};
      for (const SymExpr& t : e.terms()) {
        auto c = expr_as_poly(t, var);
        if (!c) return std::nullopt;
        // Terms may come in any order of degree, so the sum grows to the longest list met so far.
        if (c->size() > acc.size()) acc.resize(c->size(), expr_int(0));
        for (size_t k = 0; k < c->size(); ++k) acc[k] = expr_add2(std::move(acc[k]), std::move((*c)[k]));
      }
      return acc;
    }
    case SymKind::Mul: {
      std::vector<SymExpr> acc{expr_int(1)};
      for (const SymExpr& f : e.factors()) {
        auto c = expr_as_poly(f, var);
        if (!c) return std::nullopt;
        acc = coeff_lists_mul(acc, *c);
      }
      return acc;
    }
    case SymKind::Pow: {
      const SymExpr& x = e.exponent();
      if (!x.is_rational() || !rational_is_integer(x.rational())) return std::nullopt;
      const Rational& r = x.rational();
      // Bounding the exponent here, before it is narrowed to long, also limits the number of
      // multiplications below.
      if (sgn(r) < 0 || r > kMaxPolyPower) return std::nullopt;
      auto b = expr_as_poly(e.base(), var);
      if (!b) return std::nullopt;
      long n = mpz_get_si(r.get_num_mpz_t());
      std::vector<SymExpr> acc{expr_int(1)};
      // For (x + 1)^2 the list goes from [1] to [1, 1] to [1, 2, 1].
      for (long i = 0; i < n; ++i) acc = coeff_lists_mul(acc, *b);
      return acc;
    }
    default:
      return std::nullopt;
  }
}

PolyFromExpr poly_from_expr(const SymExpr& e, const Rc<std::string>& gen) {
  PolyFromExpr out;
  auto c = expr_as_poly(e, *gen);
  if (!c) {
    out.failure = PolyFromExprFailure::NotPolynomial;
    return out;
  }
  std::vector<Rational> coeffs;
  coeffs.reserve(c->size());
  for (const SymExpr& x : *c) {
    // A coefficient may still contain other symbols: a*x + 1 read in x has the coefficient a, and
    // is reported differently from an expression that is no polynomial at all.
    if (!x.is_rational()) {
      out.failure = PolyFromExprFailure::NonRationalCoefficient;
      return out;
    }
    coeffs.push_back(x.rational());
  }
  out.poly = poly_new(gen, std::move(coeffs));
  return out;
}

std::optional<Poly> poly_from_value(const Rc<std::string>& gen, const PyValue& v) {
  // An existing Poly is returned with its own generator; gen is not consulted.
  if (v.is(PyKind::Poly)) return value_poly(v);
  auto e = value_to_expr(v);
  if (!e) return std::nullopt;
  // The reason for a failure is dropped here; a caller that needs it must use poly_from_expr.
  return poly_from_expr(*e, gen).poly;
}

}  // namespace qv
