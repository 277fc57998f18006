// Evaluation of expression trees in complex arithmetic.
#include <cmath>
#include <complex>

#include "engine/expr/expr_detail.h"
#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"

namespace qv::expr {

namespace {

using R = Result<Complex>;

// Walks a tree recursively, left to right, and stops at the first child that fails, handing that
// failure up. Values are complex throughout, with shortcuts that keep real operands on real
// arithmetic. Function nodes evaluate their first child and pass it to apply, except for the
// logarithm of a power, which is recognised before its argument is formed. Symbols are looked up
// in the table at each visit, so one tree can be evaluated at many points.
Complex mul(Complex x, Complex y) {
  // Without this shortcut a real factor that has overflowed would give infinity * 0 = NaN in the
  // imaginary part.
  if (is_zero(x.im) && is_zero(y.im)) return {x.re * y.re, 0.0};
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

// sinh, cosh and tanh: the real kernels on a real argument; a complex
// argument gets the complex function (its imaginary part changes the value,
// so it cannot be dropped).
Complex hyperbolic(Func f, Complex z) {
  if (is_zero(z.im)) {
    double x = f == Func::Sinh ? fm_sinh(z.re) : f == Func::Cosh ? fm_cosh(z.re) : fm_tanh(z.re);
    return {x, 0.0};
  }
  std::complex<double> c(z.re, z.im);
  std::complex<double> r = f == Func::Sinh ? std::sinh(c) : f == Func::Cosh ? std::cosh(c) : std::tanh(c);
  return {r.real(), r.imag()};
}

R apply(Func f, Complex z) {
  double x = z.re, y = z.im;
  switch (f) {
    case Func::Sin:
      return complex_sin(z);
    case Func::Cos:
      return complex_cos(z);
    case Func::Tan: {
      Complex s = complex_sin(z), c = complex_cos(z);
      double den = c.re * c.re + c.im * c.im;
      // This is sin z times the conjugate of cos z, divided by |cos z|^2.
      return Complex{(s.re * c.re + s.im * c.im) / den, (s.im * c.re - s.re * c.im) / den};
    }
    case Func::Asin:
      return complex_asin(z);
    case Func::Acos:
      return complex_acos(z);
    case Func::Atan:
      if (!is_zero(y)) return fail("complex atan");
      return Complex{std::atan(x), 0.0};
    case Func::Exp:
      return complex_exp(z);
    case Func::Expm1:
      if (is_zero(y)) return Complex{fm_expm1(x), 0.0};
      {
        Complex e = complex_exp(z);
        return Complex{e.re - 1.0, e.im};
      }
    case Func::Log:
      return complex_log(z);
    case Func::Log1p:
      if (x > -1.0 && is_zero(y)) return Complex{qv::fm_log1p(x), 0.0};
      // Below -1 the logarithm turns complex: x = -3 gives log(-2), about 0.693 + i*pi.
      return complex_log({x + 1.0, y});
    case Func::Abs:
      return Complex{std::hypot(x, y), 0.0};
    case Func::Sinh:
    case Func::Cosh:
    case Func::Tanh:
      return hyperbolic(f, z);
    case Func::LambertW0:
    case Func::LambertWm1: {
      // A tiny imaginary part is taken as rounding residue of a real argument and dropped. The
      // limit is relative for large x and 1e-12 for |x| up to 1.
      if (std::fabs(y) > std::fmax(std::fabs(x), 1.0) * 1e-12)
        return fail("LambertW of a complex number");
      Result<double> w = lambert_w(x, f == Func::LambertWm1);
      if (!w.ok()) return fail(w.error());
      return Complex{w.value(), 0.0};
    }
  }
  return fail("unknown expression node");
}

}  // namespace

Result<Complex> eval_expr(const ExprTree& t, const ValueTable& table) {
  switch (t.kind) {
    case NodeKind::Number:
      return Complex{t.a, 0.0};
    case NodeKind::Ratio:
      return Complex{t.a / t.b, 0.0};
    case NodeKind::Complex:
      return Complex{t.a, t.b};
    case NodeKind::Symbol: {
      auto it = table.find(std::string_view(t.name));
      // A symbol without a value is a failure that names it, not a zero.
      if (it == table.end()) return fail("no value for " + t.name);
      return Complex{it->second, 0.0};
    }
    case NodeKind::Sum: {
      // An empty sum is 0 and, below, an empty product is 1.
      Complex acc{0.0, 0.0};
      for (const ExprTree& term : t.children) {
        R v = eval_expr(term, table);
        if (!v.ok()) return v;
        acc.re += v.value().re;
        acc.im += v.value().im;
      }
      return acc;
    }
    case NodeKind::Product: {
      Complex acc{1.0, 0.0};
      for (const ExprTree& factor : t.children) {
        R v = eval_expr(factor, table);
        if (!v.ok()) return v;
        acc = mul(acc, v.value());
      }
      return acc;
    }
    case NodeKind::Power: {
      if (t.children.size() != 2) return fail("bad power");
      const ExprTree& exponent = t.children[1];
      R base = eval_expr(t.children[0], table);
      if (!base.ok()) return base;
      Complex b = base.value();
      // A cube root (or its reciprocal) of a non-negative real is the real
      // cube root, not the rounded power 1/3.
      if (exponent.kind == NodeKind::Ratio && exponent.b == 3.0 &&
          (exponent.a == 1.0 || exponent.a == -1.0)) {
        // A negative base takes the principal root instead: (-8)^(1/3) becomes 1 + 1.732i, not -2.
        if (b.re >= 0.0 && is_zero(b.im)) {
          double r = std::cbrt(b.re);
          return Complex{exponent.a == 1.0 ? r : 1.0 / r, 0.0};
        }
        return complex_pow(b, {exponent.a / 3.0, 0.0});
      }
      R e = eval_expr(exponent, table);
      if (!e.ok()) return e;
      return complex_pow(b, e.value());
    }
    case NodeKind::Function: {
      if (t.children.empty())
        return fail(std::string("function ") + func_name(t.func) + " has no argument");
      const ExprTree& arg = t.children[0];
      // log of a power without forming the power, which may overflow.
      if (t.func == Func::Log && arg.kind == NodeKind::Power && arg.children.size() == 2) {
        R z = eval_expr(arg.children[0], table);
        if (!z.ok()) return z;
        R w = eval_expr(arg.children[1], table);
        if (!w.ok()) return w;
        Complex zv = z.value(), wv = w.value();
        // log((1e200)^3) becomes 3 * 460.517 = 1381.55, though the power would be infinite. The
        // rule is kept to a positive base and a real exponent because elsewhere w*log(z) can leave
        // the principal branch: for (-1)^2 it would give 2*pi*i, while log(1) is 0.
        if (zv.re > 0.0 && is_zero(zv.im) && is_zero(wv.im)) return Complex{wv.re * fm_log(zv.re), 0.0};
        return complex_log(complex_pow(zv, wv));
      }
      R z = eval_expr(arg, table);
      if (!z.ok()) return z;
      // Further children are not evaluated; a LambertW node may carry its branch as a second one.
      return apply(t.func, z.value());
    }
  }
  return fail("unknown expression node");
}

}  // namespace qv::expr
