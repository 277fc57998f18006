// Float evaluation of symbolic expressions: a finite double or no value.
#include <climits>
#include <cmath>
#include <numbers>

#include "qv_engine/num/kernels.h"
#include "qv_engine/symbolic/core/expr.h"

namespace qv {

namespace {


// Within -2**53 .. 2**53, so that the double holds it exactly.
bool small_exact(mpz_srcptr z, long& out) {
  // mpz_get_si gives the true value only if z fits a long, so this test has to come first.
  if (!mpz_fits_slong_p(z)) return false;
  long v = mpz_get_si(z);
  constexpr long lim = long(1) << 53;
  if (v < -lim || v > lim) return false;
  out = v;
  return true;
}

// With both parts exact as doubles, the single division is the only rounding step. Larger parts
// would be rounded before the division too, so they go through rational_to_f64.
double rational_leaf(const Rational& r) {
  long n, d;
  if (small_exact(r.get_num_mpz_t(), n) && small_exact(r.get_den_mpz_t(), d))
    return static_cast<double>(n) / static_cast<double>(d);
  return rational_to_f64(r);
}

std::optional<double> finite_or_none(double x) {
  if (std::isnan(x) || std::isinf(x)) return std::nullopt;
  return x;
}

// Evaluates bottom up. A child without a value ends the evaluation of its parent at once, so one
// unknown symbol leaves the whole expression without a value.
std::optional<double> eval(const SymExpr& e, const SymbolLookup& lookup) {
  switch (e.kind()) {
    case SymKind::Rational:
      return finite_or_none(rational_leaf(e.rational()));
    case SymKind::Pi:
      return std::numbers::pi;
    case SymKind::E:
      return std::numbers::e;
    case SymKind::Symbol: {
      auto v = lookup(e.name());
      if (!v) return std::nullopt;
      // A nan or infinity supplied by the lookup counts as no value.
      return finite_or_none(*v);
    }
    case SymKind::Add: {
      double s = 0.0;
      for (const SymExpr& t : e.terms()) {
        auto v = eval(t, lookup);
        if (!v) return std::nullopt;
        s += *v;
      }
      // Checked once after the loop: an overflow on the way stays infinite or turns into nan, and
      // both are caught here.
      return finite_or_none(s);
    }
    case SymKind::Mul: {
      double p = 1.0;
      for (const SymExpr& f : e.factors()) {
        auto v = eval(f, lookup);
        if (!v) return std::nullopt;
        p *= *v;
      }
      return finite_or_none(p);
    }
    case SymKind::Pow: {
      auto bv = eval(e.base(), lookup);
      if (!bv) return std::nullopt;
      double b = *bv;
      const SymExpr& x = e.exponent();
      // An integer exponent is read from the rational itself and not evaluated as a double. One
      // that does not fit an int gives no value.
      if (x.is_rational() && rational_is_integer(x.rational())) {
        mpz_srcptr n = x.rational().get_num_mpz_t();
        if (!mpz_fits_sint_p(n)) return std::nullopt;
        int ni = static_cast<int>(mpz_get_si(n));
        // Zero to a negative power is a pole, which std::pow would report as infinity.
        if (b == 0.0 && ni < 0) return std::nullopt;
        return std::pow(b, static_cast<double>(ni));  // may be infinite
      }
      // Square roots use std::sqrt, which rounds correctly, instead of the general power.
      if (x.is_rational() && x.rational() == Rational(1, 2)) {
        if (b < 0.0) return std::nullopt;
        return std::sqrt(b);
      }
      auto mv = eval(x, lookup);
      if (!mv) return std::nullopt;
      double m = *mv;
      // A negative base has a real power only for an integer exponent. Such an m can still arrive
      // here, for example from a symbol whose value is 3.0.
      if (b < 0.0 && (std::isnan(m) || m != std::trunc(m))) return std::nullopt;
      if (b == 0.0 && m < 0.0) return std::nullopt;
      return finite_or_none(fm_pow(b, m));
    }
    case SymKind::Func: {
      auto av = eval(e.arg(), lookup);
      if (!av) return std::nullopt;
      double x = *av;
      double r = 0.0;
      switch (e.func()) {
        case SymFunc::Sin: r = std::sin(x); break;
        case SymFunc::Cos: r = std::cos(x); break;
        case SymFunc::Tan: r = std::tan(x); break;
        case SymFunc::Sec: r = 1.0 / std::cos(x); break;
        // At x = 0 the division gives an infinity, which the check after the switch turns into no
        // value. The same holds for Cot.
        case SymFunc::Csc: r = 1.0 / std::sin(x); break;
        case SymFunc::Cot: r = std::cos(x) / std::sin(x); break;
        case SymFunc::Asin:
          // Outside -1 .. 1 there is no real arcsine; Acos has the same domain.
          if (std::fabs(x) > 1.0) return std::nullopt;
          r = std::asin(x);
          break;
        case SymFunc::Acos:
          if (std::fabs(x) > 1.0) return std::nullopt;
          r = std::acos(x);
          break;
        case SymFunc::Atan: r = std::atan(x); break;
        case SymFunc::Sinh: r = fm_sinh(x); break;
        case SymFunc::Cosh: r = fm_cosh(x); break;
        case SymFunc::Tanh: r = fm_tanh(x); break;
        case SymFunc::Exp: r = fm_exp(x); break;
        case SymFunc::Log:
          // Zero is excluded along with the negatives, as the logarithm has a pole there.
          if (x <= 0.0) return std::nullopt;
          r = fm_log(x);
          break;
        case SymFunc::Abs: r = std::fabs(x); break;
      }
      // Also catches overflow, such as Exp of 1000.
      return finite_or_none(r);
    }
    case SymKind::ComplexInfinity:
    case SymKind::NaN:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup) { return eval(e, lookup); }

}  // namespace qv
