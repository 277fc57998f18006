// Evaluation with a first-order bound on the absolute error.
#include <cmath>

#include "engine/expr/expr_detail.h"
#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/num/kernels.h"

namespace qv::expr {

namespace {

using B = Result<BoundedValue>;

constexpr double kEps = 2.220446049250313e-16;         // 2^-52
constexpr double kHalfUlp = 4.440892098500626e-16;     // 2^-51
constexpr double kSmallestNormal = 2.2250738585072014e-308;  // smallest normal double
// Used only for the Lambert W cap: near the branch point at -1/e, W differs from -1 by about
// sqrt(2e·d) when the argument is d away.
constexpr double kTwoE = 5.43656365691809;

double bmod(const BoundedValue& v) { return std::hypot(v.re, v.im); }

// The error carried through the function f at the argument x with bound d.
double function_bound(Func fn, Complex x, double d, Complex f) {
  double fm = modulus(f);
  switch (fn) {
    case Func::Tan:
      return d * (fm * fm + 1.0);
    case Func::Asin:
    case Func::Acos: {
      // The slope of asin and acos grows without limit towards x = ±1. The floor keeps the divisor
      // above zero, and the minimum with sqrt(2d), the change in asin over a step d from 1, takes
      // over there.
      double p = 1.0 / std::fmax(std::sqrt(std::fabs(1.0 - x.re * x.re)), kSmallestNormal);
      return std::fmin(d * p, std::sqrt(2.0 * d));
    }
    case Func::Atan:
      return d / (x.re * x.re + 1.0);
    case Func::Exp:
      return d * fm;
    case Func::Expm1:
      // The derivative is e^x, which equals f + 1, so its modulus is at most fm + 1.
      return d * std::fmax(fm + 1.0, fm_exp(x.re));
    case Func::Log:
      return d / modulus(x);
    case Func::Log1p:
      return d / std::fmax(std::fabs(x.re + 1.0), kSmallestNormal);
    case Func::Sinh:
    case Func::Cosh:
      return d * fm_cosh(x.re);
    case Func::LambertW0:
    case Func::LambertWm1: {
      // The derivative of W is 1 / ((W + 1)·e^W), written here in terms of the result f. It blows
      // up at f = -1, where the square-root term becomes the smaller one.
      double p = 1.0 / std::fmax(std::fabs((f.re + 1.0) * fm_exp(f.re)), kSmallestNormal);
      return std::fmin(d * p, std::sqrt(kTwoE * d));
    }
    case Func::Sin:
    case Func::Cos:
    case Func::Abs:
    case Func::Tanh:
      // For real arguments the slope of these functions is at most 1 in size, so the error passes
      // through unchanged.
      return d;
  }
  return d;
}

}  // namespace

// Walks the tree bottom-up. Each case combines its children's absolute bounds to first order and
// adds the rounding of its own operation; a failure in a child is returned at once.
Result<BoundedValue> eval_expr_with(const ExprTree& t, const ValueTable& table) {
  switch (t.kind) {
    case NodeKind::Number:
      // Leaves are charged relative to their size, so a literal 0 starts with bound 0.
      return BoundedValue{t.a, 0.0, std::fabs(t.a) * kEps};
    case NodeKind::Ratio: {
      double v = t.a / t.b;
      return BoundedValue{v, 0.0, std::fabs(v) * kEps};
    }
    case NodeKind::Complex:
      return BoundedValue{t.a, t.b, std::hypot(t.a, t.b) * kEps};
    case NodeKind::Symbol: {
      auto it = table.find(std::string_view(t.name));
      if (it == table.end()) return fail("no value for " + t.name);
      return BoundedValue{it->second, 0.0, std::fabs(it->second) * kEps};
    }
    case NodeKind::Sum: {
      BoundedValue acc{0.0, 0.0, 0.0};
      double errs = 0.0, mods = 0.0;
      for (const ExprTree& term : t.children) {
        B v = eval_expr_with(term, table);
        if (!v.ok()) return v;
        acc.re += v.value().re;
        acc.im += v.value().im;
        errs += v.value().err;
        mods += bmod(v.value());
      }
      // Rounding is charged on the summed moduli, not on the result, so cancellation stays
      // visible: 1 + (-1) gives 0 with bound 4 kEps, two from the terms and two from here.
      acc.err = errs + kEps * mods;
      return acc;
    }
    case NodeKind::Product: {
      std::vector<BoundedValue> fs;
      fs.reserve(t.children.size());
      for (const ExprTree& factor : t.children) {
        B v = eval_expr_with(factor, table);
        if (!v.ok()) return v;
        fs.push_back(v.value());
      }
      Complex z{1.0, 0.0};
      for (const BoundedValue& f : fs) {
        Complex y{f.re, f.im};
        // Keeping real products apart leaves the imaginary part exactly 0; the full formula would
        // turn infinity times 0 into NaN.
        z = (is_zero(z.im) && is_zero(y.im)) ? Complex{z.re * y.re, 0.0}
                                             : Complex{z.re * y.re - z.im * y.im, z.re * y.im + z.im * y.re};
      }
      double rel = 0.0, abs_part = 0.0;
      for (size_t k = 0; k < fs.size(); ++k) {
        double m = bmod(fs[k]);
        if (m > 0.0) {
          rel += fs[k].err / m;
        } else {
          // A zero factor has no relative error, so its absolute error is scaled by the other
          // factors: 0 with error 1e-16 times 5 adds 5e-16.
          double others = 1.0;
          for (size_t j = 0; j < fs.size(); ++j)
            if (j != k) others *= bmod(fs[j]);
          abs_part += fs[k].err * others;
        }
      }
      return BoundedValue{z.re, z.im, abs_part + (rel + kEps) * modulus(z)};
    }
    case NodeKind::Power: {
      if (t.children.size() != 2) return fail("bad power");
      B base = eval_expr_with(t.children[0], table);
      if (!base.ok()) return base;
      B expo = eval_expr_with(t.children[1], table);
      if (!expo.ok()) return expo;
      const BoundedValue& b = base.value();
      const BoundedValue& e = expo.value();
      Complex v = complex_pow({b.re, b.im}, {e.re, e.im});
      double bm = bmod(b), vm = modulus(v);
      // A negative power of a base that may be zero is unbounded.
      if (e.re < 0.0 && b.err >= bm) return BoundedValue{v.re, v.im, INFINITY};
      double err = vm * kEps;
      if (bm > 0.0) {
        // Relative errors add: the exponent's error times |ln|b||, and the base's relative error
        // times |e|. For 2^3 the leaf bounds are 2 and 3 kEps, giving 8 + 8·(3·0.693 + 3), about
        // 49 kEps.
        err += vm * (e.err * std::fabs(fm_log(bm)) + b.err * bmod(e) / bm);
      } else if (b.err > 0.0) {
        err += fm_pow(b.err, std::fmax(e.re, 0.0));
      }
      return BoundedValue{v.re, v.im, err};
    }
    case NodeKind::Function: {
      if (t.children.empty())
        return fail(std::string("function ") + func_name(t.func) + " has no argument");
      B arg = eval_expr_with(t.children[0], table);
      if (!arg.ok()) return arg;
      // This evaluates the whole node, argument included; the bounded argument above only supplies
      // the point and error for function_bound.
      Result<Complex> f = eval_expr(t, table);
      if (!f.ok()) return fail(f.error());
      const BoundedValue& x = arg.value();
      Complex fv = f.value();
      double d = function_bound(t.func, {x.re, x.im}, x.err, fv);
      return BoundedValue{fv.re, fv.im, d + modulus(fv) * kHalfUlp};
    }
  }
  return fail("unknown expression node");
}

}  // namespace qv::expr
