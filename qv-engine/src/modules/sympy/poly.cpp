// Poly records: construction, arithmetic, the expression form, and the
// reading of an expression as a polynomial in one variable.
#include "qv_engine/modules/sympy/poly.h"

#include "modules/sympy/sym_bounds.h"

namespace qv {

using sym_bounds::must;
using sym_bounds::SymBound;

namespace {

// Polynomials are coefficient lists with the lowest power first; poly_new strips zeros from the
// top, so the zero polynomial is the empty list. Expressions are read recursively into lists of
// symbolic coefficients, and poly_from_expr_checked accepts such a list only if its entries are
// rational. Products charge a SymBound before they do the work, and one bound is passed through a
// whole recursion or power. The _checked functions create that bound and return its errors; their
// plain counterparts unwrap the result through must.
uint64_t terms_in(const SymExpr& e) { return e.is(SymKind::Add) ? e.terms().size() : 1; }

// Word products of the full convolution of a and b: every coefficient of a
// meets every coefficient of b once.
template <class C>
uint64_t convolution_words(const C& a, const C& b) {
  return sat_mul(sym_bounds::coeff_limbs(a), sym_bounds::coeff_limbs(b));
}

PyResult<Poly> poly_mul_in(const Poly& a, const Poly& b, SymBound& bound) {
  // Besides giving the zero product, this keeps b.coeffs.size() - 1 below from wrapping around on
  // an empty list.
  if (a.coeffs.empty() || b.coeffs.empty()) return poly_new(a.gen, {});
  // Length, multiplications and word products are checked before the result is allocated. Lists of
  // 3 and 2 coefficients ask for 4 terms and 6 multiplications.
  QV_CHECK(bound.check_terms(sat_add(a.coeffs.size(), b.coeffs.size() - 1)));
  QV_CHECK(bound.take(sat_mul(a.coeffs.size(), b.coeffs.size())));
  QV_CHECK(bound.take_words(convolution_words(a.coeffs, b.coeffs)));
  std::vector<Rational> c = repeat_rational(Rational(0), a.coeffs.size() + b.coeffs.size() - 1);
  // One scratch rational serves the whole loop, so GMP can reuse its storage instead of building a
  // temporary per pair.
  Rational t;
  for (size_t i = 0; i < a.coeffs.size(); ++i)
    for (size_t j = 0; j < b.coeffs.size(); ++j) {
      mpq_mul(t.get_mpq_t(), a.coeffs[i].get_mpq_t(), b.coeffs[j].get_mpq_t());
      // Powers add, so a product lands at i + j: 1 + x squared collects 1, then 1 + 1, then 1.
      c[i + j] += t;
    }
  return poly_new(a.gen, std::move(c));
}

using Coeffs = std::vector<SymExpr>;

// The symbolic counterpart of poly_mul_in. The result is not trimmed, so it keeps length a + b - 1
// even if its top entries are zero.
PyResult<Coeffs> coeff_lists_mul_in(const Coeffs& a, const Coeffs& b, SymBound& bound) {
  if (a.empty() || b.empty()) return Coeffs{};
  QV_CHECK(bound.check_terms(sat_add(a.size(), b.size() - 1)));
  QV_CHECK(bound.take(sat_mul(a.size(), b.size())));
  QV_CHECK(bound.take_words(convolution_words(a, b)));
  Coeffs c(a.size() + b.size() - 1, expr_int(0));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      // The canonical sum rebuilds the entry: a step per term it holds.
      if (c[i + j].is(SymKind::Add)) QV_CHECK(bound.take(terms_in(c[i + j])));
      c[i + j] = expr_add2(std::move(c[i + j]), expr_mul2(a[i], b[j]));
    }
  return c;
}

// There are three outcomes: an error when the bound runs out, an empty optional when e is not a
// polynomial in var, and otherwise the coefficients.
PyResult<std::optional<Coeffs>> expr_as_poly_in(const SymExpr& e, std::string_view var, SymBound& bound) {
  // Anything free of var is a constant coefficient, even sin(y) or 2**y. The cases below can
  // therefore rely on var occurring in e: a Symbol must be var itself, and a function must contain
  // it.
  if (!expr_mentions(e, var)) return std::optional<Coeffs>(Coeffs{e});
  switch (e.kind()) {
    case SymKind::Symbol: {
      Coeffs r;
      r.push_back(expr_int(0));
      r.push_back(expr_int(1));
      return std::optional<Coeffs>(std::move(r));
    }
    case SymKind::Add: {
      // The sum starts as the constant 0 and grows to the longest term: for 3 + x**2 it goes from
      // {0} to {3} to {3, 0, 1}.
      Coeffs acc{expr_int(0)};
      for (const SymExpr& t : e.terms()) {
        QV_TRY(std::optional<Coeffs> c, expr_as_poly_in(t, var, bound));
        if (!c) return std::optional<Coeffs>();
        if (c->size() > acc.size()) acc.resize(c->size(), expr_int(0));
        for (size_t k = 0; k < c->size(); ++k) {
          // Adding the rational 0 leaves a canonical sum as it is.
          if (expr_is_zero((*c)[k])) continue;
          QV_CHECK(bound.take(terms_in(acc[k])));
          acc[k] = expr_add2(std::move(acc[k]), std::move((*c)[k]));
        }
      }
      return std::optional<Coeffs>(std::move(acc));
    }
    case SymKind::Mul: {
      // The constant 1 is the neutral start; each factor is multiplied in, and one factor that is
      // not a polynomial rejects the whole product.
      Coeffs acc{expr_int(1)};
      for (const SymExpr& f : e.factors()) {
        QV_TRY(std::optional<Coeffs> c, expr_as_poly_in(f, var, bound));
        if (!c) return std::optional<Coeffs>();
        QV_TRY(acc, coeff_lists_mul_in(acc, *c, bound));
      }
      return std::optional<Coeffs>(std::move(acc));
    }
    case SymKind::Pow: {
      const SymExpr& x = e.exponent();
      // This turns down x**(1/2) and x**y, and also 2**x, where var occurs in the exponent.
      if (!x.is_rational() || !rational_is_integer(x.rational())) return std::optional<Coeffs>();
      const Rational& r = x.rational();
      // A negative or too large power counts as "not a polynomial", not as an error. The limit
      // also has to hold before the conversion to long and the loop below.
      if (sgn(r) < 0 || r > kMaxPolyPower) return std::optional<Coeffs>();
      QV_TRY(std::optional<Coeffs> b, expr_as_poly_in(e.base(), var, bound));
      if (!b) return std::optional<Coeffs>();
      const long n = mpz_get_si(r.get_num_mpz_t());
      // The base is exactly var when its list is {0, 1}.
      if (b->size() == 2 && expr_is_zero((*b)[0]) && expr_is_one((*b)[1])) {
        // var**n: the repeated products would give exactly n zeros and a 1.
        QV_CHECK(bound.take(static_cast<uint64_t>(n) + 1));
        // For var**3 this builds {0, 0, 0, 1}.
        Coeffs mono(static_cast<size_t>(n), expr_int(0));
        mono.push_back(expr_int(1));
        return std::optional<Coeffs>(std::move(mono));
      }
      Coeffs acc{expr_int(1)};
      // A zero exponent skips the loop and leaves {1}. For (x + 1)**2 the list goes from {1} to
      // {1, 1} to {1, 2, 1}.
      for (long i = 0; i < n; ++i) {
        QV_TRY(acc, coeff_lists_mul_in(acc, *b, bound));
      }
      return std::optional<Coeffs>(std::move(acc));
    }
    default:
      return std::optional<Coeffs>();
  }
}

}  // namespace

// Keeps the last coefficient nonzero. The degree as size - 1, the emptiness test for zero and the
// division by the leading coefficient depend on it.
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

// The shorter list counts as padded with zeros. Leading terms may cancel, as in (x**2 + 1) +
// (-x**2), and poly_new then shortens the result to {1}. The generator comes from a.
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

// For callers that cannot pass on an error; where the bound may run out on user input,
// poly_mul_checked reports it.
Poly poly_mul(const Poly& a, const Poly& b) { return must(poly_mul_checked(a, b), "poly_mul"); }

Poly poly_pow(const Poly& base, uint32_t n) { return must(poly_pow_checked(base, n), "poly_pow"); }

PyResult<Poly> poly_mul_checked(const Poly& a, const Poly& b) {
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  return poly_mul_in(a, b, bound);
}

PyResult<Poly> poly_pow_checked(const Poly& base, uint32_t n) {
  // One bound covers the repeated products together, so their total is limited and not just each
  // step. The final length is tested before the first product: 3 coefficients to the power 4 need
  // 2 * 4 + 1 = 9.
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  Poly r = poly_new(base.gen, {Rational(1)});
  // The zero polynomial to the power 0 is also 1.
  if (n == 0) return r;
  // The degree of the result is known at once.
  if (!base.coeffs.empty()) QV_CHECK(bound.check_terms(sat_add(sat_mul(base.coeffs.size() - 1, n), 1)));
  for (uint32_t i = 0; i < n; ++i) {
    QV_TRY(r, poly_mul_in(r, base, bound));
  }
  return r;
}

SymExpr poly_to_expr(const Poly& p) {
  std::vector<SymExpr> terms;
  for (size_t i = 0; i < p.coeffs.size(); ++i) {
    // Absent powers add no term; for the zero polynomial expr_add receives an empty list.
    if (sgn(p.coeffs[i]) == 0) continue;
    SymExpr x = expr_symbol_rc(p.gen);
    terms.push_back(expr_mul2(expr_rational(p.coeffs[i]), expr_pow(std::move(x), expr_int(static_cast<int64_t>(i)))));
  }
  return expr_add(std::move(terms));
}

SymExpr poly_display_expr(const Poly& p) {
  if (!p.is_symbolic_form()) return poly_to_expr(p);
  std::vector<SymExpr> terms;
  const auto& c = *p.sym_coeffs;
  for (size_t i = 0; i < c.size(); ++i)
    terms.push_back(expr_mul2(c[i], expr_pow(expr_symbol_rc(p.gen), expr_int(static_cast<int64_t>(i)))));
  return expr_add(std::move(terms));
}

Rational poly_eval_exact(const std::vector<Rational>& coeffs, const Rational& x) {
  Rational v(0);
  // Horner's scheme in exact rationals: coefficients 1, 0, 2 at 1/2 give 2, then 1, then 3/2. An
  // empty list gives 0.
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

std::vector<SymExpr> coeff_lists_mul(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b) {
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxSymProducts);
  return must(coeff_lists_mul_in(a, b, bound), "coeff_lists_mul");
}

std::optional<std::vector<SymExpr>> expr_as_poly(const SymExpr& e, std::string_view var) {
  return must(expr_as_poly_checked(e, var), "expr_as_poly");
}

PyResult<std::optional<std::vector<SymExpr>>> expr_as_poly_checked(const SymExpr& e, std::string_view var) {
  // Created once here and passed by reference, so nested sums, products and powers draw on the
  // same allowance.
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxSymProducts);
  return expr_as_poly_in(e, var, bound);
}

PolyFromExpr poly_from_expr(const SymExpr& e, const Rc<std::string>& gen) {
  return must(poly_from_expr_checked(e, gen), "poly_from_expr");
}

// Failing to be a polynomial is reported in out.failure, not as an error: sin(x) gives
// NotPolynomial, and sqrt(2)*x gives NonRationalCoefficient. The error channel is left to the work
// bound.
PyResult<PolyFromExpr> poly_from_expr_checked(const SymExpr& e, const Rc<std::string>& gen) {
  PolyFromExpr out;
  QV_TRY(std::optional<Coeffs> c, expr_as_poly_checked(e, *gen));
  if (!c) {
    out.failure = PolyFromExprFailure::NotPolynomial;
    return out;
  }
  std::vector<Rational> coeffs;
  coeffs.reserve(c->size());
  for (const SymExpr& x : *c) {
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
  return must(poly_from_value_checked(gen, v), "poly_from_value");
}

PyResult<std::optional<Poly>> poly_from_value_checked(const Rc<std::string>& gen, const PyValue& v) {
  // An existing Poly is returned as it stands; gen matters only when the value has to be read as
  // an expression.
  if (v.is(PyKind::Poly)) return std::optional<Poly>(value_poly(v));
  auto e = value_to_expr(v);
  if (!e) return std::optional<Poly>();
  QV_TRY(PolyFromExpr r, poly_from_expr_checked(*e, gen));
  // The reason for a failure is dropped here: callers see an empty optional both for a value with
  // no expression form and for an expression that does not fit.
  return std::move(r.poly);
}

}  // namespace qv
