// Exact algorithms on rational-form polynomials: coefficients, monic form,
// derivative, antiderivative, long division, gcd and square-free
// factorisation (Yun).
#include "qv_engine/modules/sympy/poly.h"

#include "modules/sympy/sym_bounds.h"

namespace qv {

using sym_bounds::must;
using sym_bounds::rational_limbs;
using sym_bounds::SymBound;

namespace {

// Long division in divmod_in is the base: gcd_in repeats it on remainders, and the square-free
// functions combine gcds with exact quotients. A SymBound is created per checked call and handed
// through these steps, so a long chain of divisions shares one allowance. Results go through
// poly_new, which trims them; that is what makes remainders shrink and leading coefficients usable
// as divisors. The plain versions unwrap the checked ones through must.
Poly with_coeffs(const Poly& like, std::vector<Rational> c) { return poly_new(like.gen, std::move(c)); }

// Long division: each row takes a step per multiply-add, and counts the
// word products of multiplying the row's multiplier into the divisor and of
// reducing each updated fraction.
PyResult<std::pair<Poly, Poly>> divmod_in(const Poly& a, const std::vector<Rational>& d, SymBound& bound) {
  size_t n = a.coeffs.size(), m = d.size();
  if (m == 0) throw ProgramFault("polynomial division by zero");
  // A dividend shorter than the divisor is its own remainder, with quotient zero; the size n - m +
  // 1 below would otherwise be wrong.
  if (n < m) return std::pair<Poly, Poly>(with_coeffs(a, {}), with_coeffs(a, a.coeffs));
  // Each row divides by this coefficient, so a list passed in directly must not end in a zero.
  const Rational& lead = d.back();
  std::vector<Rational> r = a.coeffs;
  std::vector<Rational> q(n - m + 1);
  Rational c, t;
  // idx runs one above the quotient power, so the unsigned counter can stop at 0. For x**2 - 1 by
  // x - 1, idx 2 gives c = 1 and turns the remainder from {-1, 0, 1} into {-1, 1, 0}; idx 1 gives
  // c = 1 and leaves zeros. The quotient is x + 1.
  for (size_t idx = n - m + 1; idx >= 1; --idx) {
    c = r[idx + m - 2] / lead;
    QV_CHECK(bound.take(m));
    const uint64_t lc = rational_limbs(c);
    uint64_t words = 0;
    for (size_t k = 0; k < m; ++k) {
      const uint64_t size = sat_add(sat_add(lc, rational_limbs(d[k])), rational_limbs(r[idx - 1 + k]));
      words = sat_add(words, sat_mul(size, size));
    }
    QV_CHECK(bound.take_words(words));
    for (size_t k = 0; k < m; ++k) {
      mpq_mul(t.get_mpq_t(), c.get_mpq_t(), d[k].get_mpq_t());
      r[idx - 1 + k] -= t;
    }
    q[idx - 1] = c;
  }
  // The rows cancel the upper entries exactly, so trimming leaves a remainder shorter than the
  // divisor.
  return std::pair<Poly, Poly>(with_coeffs(a, std::move(q)), with_coeffs(a, std::move(r)));
}

// The remainder is discarded; the callers here divide by a gcd, so it is zero.
PyResult<Poly> quotient(const Poly& a, const Poly& d, SymBound& bound) {
  QV_TRY(auto qr, divmod_in(a, d.coeffs, bound));
  return std::move(qr.first);
}

// Euclid's algorithm ends because each remainder is shorter than the last divisor. Making the
// result monic fixes the constant factor, which a gcd over the rationals leaves open; for two zero
// polynomials the result is zero.
PyResult<Poly> gcd_in(const Poly& a0, const Poly& b0, SymBound& bound) {
  Poly a = a0, b = b0;
  while (!b.coeffs.empty()) {
    QV_TRY(auto qr, divmod_in(a, b.coeffs, bound));
    a = std::move(b);
    b = std::move(qr.second);
  }
  return poly_monic(a);
}

}  // namespace

std::vector<Rational> poly_all_coeffs(const Poly& p) {
  // Zero is shown as a single 0, although it is stored as an empty list.
  if (p.coeffs.empty()) return {Rational(0)};
  return std::vector<Rational>(p.coeffs.rbegin(), p.coeffs.rend());
}

Poly poly_monic(const Poly& p) {
  if (p.coeffs.empty()) return p;
  Rational inv = 1 / p.coeffs.back();
  std::vector<Rational> c;
  c.reserve(p.coeffs.size());
  for (const Rational& x : p.coeffs) c.push_back(x * inv);
  return with_coeffs(p, std::move(c));
}

// 5 + 3x + 2x**2, stored as {5, 3, 2}, becomes {3, 4}. Constants and zero give the empty list.
Poly poly_diff(const Poly& p) {
  if (p.coeffs.size() < 2) return with_coeffs(p, {});
  std::vector<Rational> c;
  c.reserve(p.coeffs.size() - 1);
  for (size_t i = 0; i + 1 < p.coeffs.size(); ++i) c.push_back(p.coeffs[i + 1] * Rational(static_cast<long>(i + 1)));
  return with_coeffs(p, std::move(c));
}

Poly poly_integrate(const Poly& p) {
  std::vector<Rational> c;
  c.reserve(p.coeffs.size() + 1);
  // The constant of integration is 0. For the zero polynomial this lone entry is trimmed away
  // again.
  c.push_back(Rational(0));
  for (size_t k = 0; k < p.coeffs.size(); ++k) c.push_back(p.coeffs[k] / Rational(static_cast<long>(k + 1)));
  return with_coeffs(p, std::move(c));
}

std::pair<Poly, Poly> poly_divmod(const Poly& a, const std::vector<Rational>& d) {
  return must(poly_divmod_checked(a, d), "poly_divmod");
}
Poly poly_gcd(const Poly& a, const Poly& b) { return must(poly_gcd_checked(a, b), "poly_gcd"); }
Poly poly_sqf_part(const Poly& f) { return must(poly_sqf_part_checked(f), "poly_sqf_part"); }
SqfList poly_sqf_list(const Poly& f) { return must(poly_sqf_list_checked(f), "poly_sqf_list"); }

PyResult<std::pair<Poly, Poly>> poly_divmod_checked(const Poly& a, const std::vector<Rational>& d) {
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  return divmod_in(a, d, bound);
}

PyResult<Poly> poly_gcd_checked(const Poly& a, const Poly& b) {
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  return gcd_in(a, b, bound);
}

// Dividing f by its gcd with its derivative leaves each repeated factor once: x**3 - x**2 has gcd
// x with 3x**2 - 2x, giving x**2 - x.
PyResult<Poly> poly_sqf_part_checked(const Poly& f) {
  if (f.coeffs.size() < 2) return poly_monic(f);
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  QV_TRY(Poly g, gcd_in(f, poly_diff(f), bound));
  QV_TRY(Poly q, quotient(f, g, bound));
  return poly_monic(q);
}

PyResult<SqfList> poly_sqf_list_checked(const Poly& f) {
  SqfList out;
  if (f.coeffs.empty()) {
    out.content = 0;
    return out;
  }
  // The content is the leading coefficient, so the factors found below are monic.
  out.content = f.coeffs.back();
  if (f.coeffs.size() == 1) return out;
  SymBound bound(sym_bounds::kPolyTooLarge, kMaxPolyOps);
  Poly p = poly_monic(f);
  Poly dp = poly_diff(p);
  QV_TRY(Poly a0, gcd_in(p, dp, bound));
  QV_TRY(Poly b, quotient(p, a0, bound));
  QV_TRY(Poly c, quotient(dp, a0, bound));
  // Yun's step for 2x**3 - 2x**2: p = x**3 - x**2 gives a0 = x, b = x**2 - x, c = 3x - 2 and d = x
  // - 1. Pass 1 finds x - 1, then b = x and d = 0; pass 2 finds x with multiplicity 2.
  Poly d = poly_add(c, poly_neg(poly_diff(b)));
  uint32_t i = 1;
  while (b.coeffs.size() >= 2) {
    // One pass per multiplicity: never more than the degree of f.
    if (i > f.coeffs.size()) throw ProgramFault("square-free factorisation did not finish");
    QV_TRY(Poly a, gcd_in(b, d, bound));
    // A constant gcd means that no factor has multiplicity i; the pass still counts, so that i
    // stays right.
    if (a.coeffs.size() >= 2) out.factors.emplace_back(a, i);
    QV_TRY(b, quotient(b, a, bound));
    // This divides the old d, so it must come before d is rebuilt from the new b and c.
    QV_TRY(c, quotient(d, a, bound));
    d = poly_add(c, poly_neg(poly_diff(b)));
    ++i;
  }
  return out;
}

}  // namespace qv
