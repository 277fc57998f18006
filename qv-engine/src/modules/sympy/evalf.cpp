// Evaluation of expressions in doubles with failure classes: poles,
// undefined parts and non-real results are told apart; infinities and NaN
// pass through as values.
#include <cmath>
#include <limits>
#include <numbers>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/num/kernels.h"

namespace qv {

// Evaluation walks the expression tree bottom-up: expr_evalf calls itself on the operands, then
// combines their doubles. A result holds either a double or an EvalFailure, and a failing operand
// ends the walk, its failure returned unchanged through the enclosing nodes. Symbols take their
// values from the lookup passed down the recursion, so nothing is kept between calls. A caller
// that has to report a failure turns it into a Python error with eval_failure_error.
const char* eval_failure_class_name(EvalFailure f) {
  switch (f) {
    case EvalFailure::ZeroDivision:
      return "ZeroDivisionError";
    case EvalFailure::Overflow:
      return "OverflowError";
    case EvalFailure::Undefined:
    case EvalFailure::NotReal:
      return "ValueError";
  }
  return "ValueError";
}

// With the flag unset, a pole becomes a ValueError whose text ends in "(ZeroDivisionError)"; with
// it set, the error is a real zero division.
PyError eval_failure_error(EvalFailure f, bool zero_division_error) {
  if (f == EvalFailure::ZeroDivision && zero_division_error) return PyError::zero_division();
  if (f == EvalFailure::NotReal) return PyError::value("the expression is not real there");
  return PyError::value(std::string("the expression is not defined there (") + eval_failure_class_name(f) + ")");
}

namespace {


// Index 1 is the failure alternative, so this test must come before std::get<double>, which throws
// on a failure.
bool failed(const EvalResult& r) { return r.index() == 1; }

}  // namespace

EvalResult expr_evalf(const SymExpr& e, const SymbolLookup& lookup) {
  switch (e.kind()) {
    case SymKind::Rational:
      return rational_to_f64(e.rational());
    case SymKind::Pi:
      return std::numbers::pi;
    case SymKind::E:
      return std::numbers::e;
    case SymKind::Symbol: {
      std::optional<double> v = lookup(e.name());
      if (!v) return EvalFailure::Undefined;
      return *v;
    }
    case SymKind::Add:
    case SymKind::Mul: {
      const bool add = e.is(SymKind::Add);
      const std::vector<SymExpr>& xs = add ? e.terms() : e.factors();
      double acc = 0.0;
      for (size_t i = 0; i < xs.size(); ++i) {
        EvalResult r = expr_evalf(xs[i], lookup);
        if (failed(r)) return r;
        const double v = std::get<double>(r);
        // The first operand replaces the initial 0.0 instead of being combined with it: a product
        // would otherwise stay 0, and a lone -0.0 in a sum would become +0.0.
        if (i == 0)
          acc = v;
        else
          acc = add ? acc + v : acc * v;
      }
      return acc;
    }
    case SymKind::Pow: {
      EvalResult br = expr_evalf(e.base(), lookup);
      if (failed(br)) return br;
      const double b = std::get<double>(br);
      const SymExpr& x = e.exponent();
      if (x.is_rational() && rational_is_integer(x.rational())) {
        const BigInt& n = x.rational().get_num();
        int64_t k;
        if (n > INT32_MAX)
          k = INT32_MAX;
        else if (n < INT32_MIN)
          k = INT32_MIN;
        else
          k = n.get_si();
        // std::pow would give an infinity here, which would pass on as an ordinary value. 0**0 is
        // not caught and gives 1.
        if (b == 0.0 && k < 0) return EvalFailure::ZeroDivision;
        return std::pow(b, static_cast<double>(k));
      }
      if (x.is_rational() && x.rational() == Rational(1, 2)) {
        if (b < 0.0) return EvalFailure::NotReal;
        return std::sqrt(b);
      }
      EvalResult mr = expr_evalf(x, lookup);
      if (failed(mr)) return mr;
      const double m = std::get<double>(mr);
      if (b == 0.0 && m < 0.0) return EvalFailure::ZeroDivision;
      // A finite fractional power of a negative base has no real value, e.g. (-8)**0.3. An
      // exponent that merely evaluates to a whole number, such as a symbol bound to 2.0, goes on
      // to fm_pow, as do infinite and NaN exponents.
      if (b < 0.0 && std::isfinite(m) && m != std::trunc(m)) return EvalFailure::NotReal;
      return fm_pow(b, m);
    }
    case SymKind::Func: {
      EvalResult ar = expr_evalf(e.arg(), lookup);
      if (failed(ar)) return ar;
      const double v = std::get<double>(ar);
      switch (e.func()) {
        case SymFunc::Sin:
          return std::sin(v);
        case SymFunc::Cos:
          return std::cos(v);
        case SymFunc::Tan:
          return std::tan(v);
        case SymFunc::Sec:
          return 1.0 / std::cos(v);
        case SymFunc::Csc:
          // The pole is recognised only where the computed sine is exactly 0, as at v = 0. At the
          // double nearest to pi the sine is about 1.2e-16, so the result is large but finite.
          if (std::sin(v) == 0.0) return EvalFailure::ZeroDivision;
          return 1.0 / std::sin(v);
        case SymFunc::Cot:
          if (std::sin(v) == 0.0) return EvalFailure::ZeroDivision;
          return std::cos(v) / std::sin(v);
        case SymFunc::Asin:
          // A NaN compares false and so reaches asin, which returns NaN as a value.
          if (std::fabs(v) > 1.0) return EvalFailure::NotReal;
          return std::asin(v);
        case SymFunc::Acos:
          if (std::fabs(v) > 1.0) return EvalFailure::NotReal;
          return std::acos(v);
        case SymFunc::Atan:
          return std::atan(v);
        case SymFunc::Sinh:
          return fm_sinh(v);
        case SymFunc::Cosh:
          return fm_cosh(v);
        case SymFunc::Tanh:
          return fm_tanh(v);
        case SymFunc::Exp:
          return fm_exp(v);
        case SymFunc::Log:
          if (v < 0.0) return EvalFailure::NotReal;
          // Log at zero is a value, not a failure; -0.0 takes this path too, since it compares
          // equal to 0.0.
          if (v == 0.0) return -std::numeric_limits<double>::infinity();
          return fm_log(v);
        case SymFunc::Abs:
          return std::fabs(v);
      }
      return EvalFailure::Undefined;
    }
    // These symbolic nodes fail, unlike an infinite or NaN double that arises during the
    // evaluation.
    case SymKind::ComplexInfinity:
    case SymKind::NaN:
      return EvalFailure::Undefined;
  }
  return EvalFailure::Undefined;
}

}  // namespace qv
