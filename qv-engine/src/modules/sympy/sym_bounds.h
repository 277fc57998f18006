#pragma once
// The bound on one symbolic operation (an expansion, a polynomial product or
// power, a division, gcd or square-free factorisation): every term product
// or coefficient multiply-add takes a work step, and the operation as a
// whole stays under fixed caps on its operations and on the work of its
// coefficient arithmetic, whatever the budget allows.
#include <gmp.h>

#include <cstdint>
#include <string>
#include <utility>

#include "num/saturating.h"
#include "qv_engine/fault.h"
#include "qv_engine/modules/sympy/sympy.h"

namespace qv::sym_bounds {

using qv::sat_add;
using qv::sat_mul;

inline constexpr const char* kPolyTooLarge = "the polynomial is too large";

// Machine words of a rational, numerator and denominator (at least 1).
inline uint64_t rational_limbs(const Rational& r) {
  return mpz_size(r.get_num_mpz_t()) + mpz_size(r.get_den_mpz_t());
}

// Words of the rational coefficient of a term (1 when it has none).
inline uint64_t term_coeff_limbs(const SymExpr& t) {
  if (t.is_rational()) return rational_limbs(t.rational());
  if (t.is(SymKind::Mul) && !t.factors().empty() && t.factors()[0].is_rational())
    return rational_limbs(t.factors()[0].rational());
  return 1;
}
// The same summed over the terms of a sum (or the one term of anything else).
inline uint64_t expr_coeff_limbs(const SymExpr& e) {
  if (!e.is(SymKind::Add)) return term_coeff_limbs(e);
  uint64_t n = 0;
  for (const SymExpr& t : e.terms()) n = sat_add(n, term_coeff_limbs(t));
  return n;
}
inline uint64_t coeff_limbs(const std::vector<Rational>& c) {
  uint64_t n = 0;
  for (const Rational& r : c) n = sat_add(n, rational_limbs(r));
  return n;
}
inline uint64_t coeff_limbs(const std::vector<SymExpr>& c) {
  uint64_t n = 0;
  for (const SymExpr& e : c) n = sat_add(n, expr_coeff_limbs(e));
  return n;
}

class SymBound {
 public:
  SymBound(std::string too_large_message, uint64_t max_ops)
      : message_(std::move(too_large_message)), max_ops_(max_ops) {}

  // n operations: the fixed cap first, then n work steps.
  PyStatus take(uint64_t n) {
    if (n > max_ops_ - ops_) return too_large();
    ops_ += n;
    return charge_work(n);
  }
  // Word products about to be spent on coefficients (schoolbook: the product
  // of an m-word and an n-word number counts m*n, and a reduced sum of
  // fractions the square of its size), against the fixed cap.
  PyStatus take_words(uint64_t w) {
    if (w > kMaxSymWordProducts - words_) return too_large();
    words_ += w;
    return Unit{};
  }
  // A result of this many terms or coefficients.
  PyStatus check_terms(uint64_t n) const {
    if (n > kMaxSymTerms) return too_large();
    return Unit{};
  }
  PyError too_large() const { return PyError::unsupported(message_); }

 private:
  std::string message_;
  uint64_t max_ops_;
  uint64_t ops_ = 0;
  uint64_t words_ = 0;
};

// The result of a bounded form for a caller that cannot fail: the runtime
// calls the bounded forms, so a bound met here is a defect of the caller.
template <class T>
T must(PyResult<T> r, const char* what) {
  if (!r.ok()) throw ProgramFault(std::string(what) + " stopped: " + r.error().message);
  return std::move(r).value();
}

}  // namespace qv::sym_bounds
