// Exact algorithms on rational-form polynomials: coefficients, monic form,
// derivative, antiderivative, long division, gcd and square-free
// factorisation (Yun).
#include "qv_engine/sym/poly.h"

namespace qv {

namespace {

Poly with_coeffs(const Poly& like, std::vector<Rational> c) { return poly_new(like.gen, std::move(c)); }

Poly quotient(const Poly& a, const Poly& d) { return poly_divmod(a, d.coeffs).first; }

}  // namespace

// Storage runs from the constant term up and zero is the empty vector; this returns highest power
// first, so x^2 - 1, held as {-1, 0, 1}, gives {1, 0, -1}.
std::vector<Rational> poly_all_coeffs(const Poly& p) {
  if (p.coeffs.empty()) return {Rational(0)};
  return std::vector<Rational>(p.coeffs.rbegin(), p.coeffs.rend());
}

// Zero comes back unchanged, which keeps the inverse below from dividing by a missing leading
// coefficient.
Poly poly_monic(const Poly& p) {
  if (p.coeffs.empty()) return p;
  Rational inv = 1 / p.coeffs.back();
  std::vector<Rational> c;
  c.reserve(p.coeffs.size());
  for (const Rational& x : p.coeffs) c.push_back(x * inv);
  return with_coeffs(p, std::move(c));
}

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
  c.push_back(Rational(0));
  for (size_t k = 0; k < p.coeffs.size(); ++k) c.push_back(p.coeffs[k] / Rational(static_cast<long>(k + 1)));
  return with_coeffs(p, std::move(c));
}

// Schoolbook long division from the top power down; returns (quotient, remainder). The last entry
// of d must be nonzero, since each step divides by it. For {-1, 0, 1} by {-1, 1} the steps give c
// = 1 twice, so q = {1, 1} and r ends as all zeros.
std::pair<Poly, Poly> poly_divmod(const Poly& a, const std::vector<Rational>& d) {
  size_t n = a.coeffs.size(), m = d.size();
  if (m == 0) throw ProgramFault("polynomial division by zero");
  if (n < m) return {with_coeffs(a, {}), with_coeffs(a, a.coeffs)};
  const Rational& lead = d.back();
  std::vector<Rational> r = a.coeffs;
  std::vector<Rational> q(n - m + 1);
  Rational c, t;
  // idx is one above the quotient index, so the unsigned counter can stop at 1 without wrapping
  // below zero.
  for (size_t idx = n - m + 1; idx >= 1; --idx) {
    c = r[idx + m - 2] / lead;
    for (size_t k = 0; k < m; ++k) {
      mpq_mul(t.get_mpq_t(), c.get_mpq_t(), d[k].get_mpq_t());
      r[idx - 1 + k] -= t;
    }
    q[idx - 1] = c;
  }
  return {with_coeffs(a, std::move(q)), with_coeffs(a, std::move(r))};
}

// Euclid's algorithm. The loop ends on an empty b, so it relies on poly_new dropping the zero high
// coefficients that poly_divmod leaves in the remainder.
Poly poly_gcd(const Poly& a0, const Poly& b0) {
  Poly a = a0, b = b0;
  while (!b.coeffs.empty()) {
    Poly r = poly_divmod(a, b.coeffs).second;
    a = std::move(b);
    b = std::move(r);
  }
  return poly_monic(a);
}

// Dividing by gcd(f, f') leaves each distinct factor once: (x-1)^2(x+1) gives x^2 - 1.
Poly poly_sqf_part(const Poly& f) {
  if (f.coeffs.size() < 2) return poly_monic(f);
  Poly g = poly_gcd(f, poly_diff(f));
  return poly_monic(quotient(f, g));
}

// For 2(x-1)^2(x+1) the content is 2, b starts as x^2 - 1 and d as x + 1. Pass 1 emits (x + 1, 1)
// and leaves b = x - 1, d = 0; pass 2 emits (x - 1, 2) and leaves b = 1, which ends the loop.
SqfList poly_sqf_list(const Poly& f) {
  SqfList out;
  if (f.coeffs.empty()) {
    out.content = 0;
    return out;
  }
  out.content = f.coeffs.back();
  if (f.coeffs.size() == 1) return out;
  Poly p = poly_monic(f);
  Poly dp = poly_diff(p);
  Poly a0 = poly_gcd(p, dp);
  Poly b = quotient(p, a0);
  Poly c = quotient(dp, a0);
  Poly d = poly_add(c, poly_neg(poly_diff(b)));
  uint32_t i = 1;
  while (b.coeffs.size() >= 2) {
    // One pass per multiplicity: never more than the degree of f.
    if (i > f.coeffs.size()) throw ProgramFault("square-free factorisation did not finish");
    Poly a = poly_gcd(b, d);
    if (a.coeffs.size() >= 2) out.factors.emplace_back(a, i);
    b = quotient(b, a);
    c = quotient(d, a);
    d = poly_add(c, poly_neg(poly_diff(b)));
    ++i;
  }
  return out;
}

}  // namespace qv
