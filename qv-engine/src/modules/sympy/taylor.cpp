// Truncated Taylor series of expressions along a line, by recurrences on
// coefficient vectors of one fixed length.
#include <cmath>
#include <numbers>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/arith.h"

namespace qv {

namespace {

// Computes the value and higher coefficients of an expression as its symbols move along a line, by
// carrying truncated power series up the expression tree. Taylor walks the tree and turns each
// node into a Series, while Ops supplies the arithmetic on those vectors. Entry k holds the
// coefficient of the k-th power of the line parameter, that is the k-th derivative divided by k
// factorial. A failure in a child is returned at once, so parents combine only complete series.
// expr_taylor checks the order and charges for the work before the walk starts.
constexpr uint64_t kPowerLimit = uint64_t{1} << 32;

// Every series passed in must have exactly len entries, since the loops index without checking,
// and len must be at least 1 because entry 0 is written unconditionally.
struct Ops {
  size_t len;

  Series cnst(double v) const {
    Series s(len, 0.0);
    s[0] = v;
    return s;
  }
  // Cauchy product, dropping powers from len upward. With three entries, [1, 1, 0] times [1, 2, 0]
  // gives [1, 3, 2].
  Series mul(const Series& a, const Series& b) const {
    Series c(len, 0.0);
    for (size_t k = 0; k < len; ++k) {
      double acc = 0.0;
      for (size_t j = 0; j <= k; ++j) acc += a[j] * b[k - j];
      c[k] = acc;
    }
    return c;
  }
  // Solves a*b = 1 one coefficient at a time, each from the earlier ones, so a zero constant term
  // has no answer. For [1, 1, 0] the result is [1, -1, 1].
  std::optional<Series> recip(const Series& a) const {
    if (a[0] == 0.0) return std::nullopt;
    Series b(len, 0.0);
    b[0] = 1.0 / a[0];
    for (size_t i = 1; i < len; ++i) {
      double acc = 0.0;
      for (size_t k = 1; k <= i; ++k) acc += a[k] * b[i - k];
      b[i] = -acc / a[0];
    }
    return b;
  }
  // Uses a*b' = alpha*a'*b, which holds for b = a**alpha, to get each coefficient from the earlier
  // ones. It divides by a[0], so zero is refused. For [1, 1, 0] and alpha 0.5 it gives b[1] = 0.5
  // and b[2] = (0.5 - 1)*0.5/2 = -0.125.
  std::optional<Series> powf(const Series& a, double alpha) const {
    if (a[0] == 0.0) return std::nullopt;
    Series b(len, 0.0);
    b[0] = fm_pow(a[0], alpha);
    for (size_t i = 1; i < len; ++i) {
      double acc = 0.0;
      for (size_t k = 1; k <= i; ++k) {
        acc += (static_cast<double>(k) * alpha - static_cast<double>(i - k)) * a[k] * b[i - k];
      }
      b[i] = acc / (static_cast<double>(i) * a[0]);
    }
    return b;
  }
  // h with h' = a' * g and h(0) = h0.
  Series integrate(const Series& a, const Series& g, double h0) const {
    Series h(len, 0.0);
    h[0] = h0;
    for (size_t i = 1; i < len; ++i) {
      double acc = 0.0;
      for (size_t k = 1; k <= i; ++k) acc += static_cast<double>(k) * a[k] * g[i - k];
      // The sum is the coefficient of power i - 1 in a'*g; integrating that power divides by i.
      h[i] = acc / static_cast<double>(i);
    }
    return h;
  }
  // The two series must be built together, because each one's next coefficient needs the other's
  // earlier ones: s' = a'*c and c' = -a'*s, with a plus sign in the hyperbolic case. For a = [0,
  // 1, 0] the circular results are [0, 1, 0] and [1, 0, -0.5].
  std::pair<Series, Series> sincos(const Series& a, bool hyperbolic) const {
    Series s(len, 0.0);
    Series c(len, 0.0);
    s[0] = hyperbolic ? fm_sinh(a[0]) : std::sin(a[0]);
    c[0] = hyperbolic ? fm_cosh(a[0]) : std::cos(a[0]);
    for (size_t i = 1; i < len; ++i) {
      double as = 0.0;
      double ac = 0.0;
      for (size_t k = 1; k <= i; ++k) {
        as += static_cast<double>(k) * a[k] * c[i - k];
        ac += static_cast<double>(k) * a[k] * s[i - k];
      }
      s[i] = as / static_cast<double>(i);
      c[i] = (hyperbolic ? ac : -ac) / static_cast<double>(i);
    }
    return {std::move(s), std::move(c)};
  }
  // Follows from e' = u'*e: coefficient i needs only e[0] to e[i - 1], which are already known.
  Series exp(const Series& u) const {
    Series e(len, 0.0);
    e[0] = fm_exp(u[0]);
    for (size_t i = 1; i < len; ++i) {
      double acc = 0.0;
      for (size_t k = 1; k <= i; ++k) acc += static_cast<double>(k) * u[k] * e[i - k];
      e[i] = acc / static_cast<double>(i);
    }
    return e;
  }
};

bool is_series(const TaylorResult& r) { return r.index() == 0; }

// Holds the lookup by reference, so it must outlive the object. All series of one evaluation share
// the length fixed in the constructor.
class Taylor {
 public:
  Taylor(const LineLookup& lookup, size_t len) : lookup_(lookup), ops_{len} {}

  TaylorResult eval(const SymExpr& e) {
    switch (e.kind()) {
      case SymKind::Rational:
        return ops_.cnst(rational_to_f64(e.rational()));
      case SymKind::Pi:
        return ops_.cnst(std::numbers::pi);
      case SymKind::E:
        return ops_.cnst(std::numbers::e);
      case SymKind::Symbol: {
        std::optional<std::pair<double, double>> p = lookup_(e.name());
        if (!p) return EvalFailure::Undefined;
        Series s = ops_.cnst(p->first);
        // A symbol is linear along the line: its value, then its rate of change, then zeros. With
        // length 1 only the value has room.
        if (ops_.len > 1) s[1] = p->second;
        return s;
      }
      case SymKind::ComplexInfinity:
      case SymKind::NaN:
        return EvalFailure::Undefined;
      case SymKind::Add: {
        Series acc(ops_.len, 0.0);
        for (const SymExpr& t : e.terms()) {
          TaylorResult r = eval(t);
          if (!is_series(r)) return r;
          const Series& s = std::get<Series>(r);
          for (size_t k = 0; k < ops_.len; ++k) acc[k] += s[k];
        }
        return acc;
      }
      case SymKind::Mul: {
        Series acc = ops_.cnst(1.0);
        for (const SymExpr& f : e.factors()) {
          TaylorResult r = eval(f);
          if (!is_series(r)) return r;
          acc = ops_.mul(acc, std::get<Series>(r));
        }
        return acc;
      }
      case SymKind::Pow:
        return power(e);
      case SymKind::Func:
        return function(e);
    }
    return EvalFailure::Undefined;
  }

 private:
  // u multiplied k times, one work step per product, so that a huge
  // exponent ends at the work limit instead of running for hours.
  TaylorResult repeated_product(const Series& u, uint64_t k) {
    // Starting from 1 makes a zero exponent give the constant series 1, whatever u is.
    Series acc = ops_.cnst(1.0);
    for (uint64_t i = 0; i < k; ++i) {
      PyStatus step = work_step();
      if (!step.ok()) return std::move(step).take_error();
      acc = ops_.mul(acc, u);
    }
    return acc;
  }

  // Three routes: an integer exponent by repeated multiplication, which also works for a negative
  // or zero base; another rational by the power recurrence; everything else as exp(x * log(base)).
  TaylorResult power(const SymExpr& e) {
    TaylorResult br = eval(e.base());
    if (!is_series(br)) return br;
    const Series u = std::get<Series>(std::move(br));
    const SymExpr& x = e.exponent();
    if (x.is_rational() && rational_is_integer(x.rational())) {
      const BigInt& n = x.rational().get_num();
      const BigInt mag = abs(n);
      // Compared as a big integer before narrowing to 64 bits, so an enormous exponent is refused
      // instead of being cut down to a small one.
      if (mag >= BigInt(static_cast<unsigned long>(kPowerLimit))) return EvalFailure::Overflow;
      const uint64_t k = mag.get_ui();
      TaylorResult prod = repeated_product(u, k);
      if (!is_series(prod) || sgn(n) >= 0) return prod;
      // A negative exponent inverts the finished product. For u = [2, 1] and exponent -2, the
      // product is [4, 4] and its reciprocal [0.25, -0.25]; a product with zero constant term is a
      // division by zero.
      std::optional<Series> r = ops_.recip(std::get<Series>(prod));
      if (!r) return EvalFailure::ZeroDivision;
      return std::move(*r);
    }
    if (x.is_rational()) {
      if (u[0] < 0.0) return EvalFailure::NotReal;
      std::optional<Series> r = ops_.powf(u, rational_to_f64(x.rational()));
      if (!r) return EvalFailure::ZeroDivision;
      return std::move(*r);
    }
    // Going through the Log case also applies its checks, so a zero or negative base is reported
    // from there.
    TaylorResult lr = eval(expr_apply(SymFunc::Log, e.base()));
    if (!is_series(lr)) return lr;
    TaylorResult er = eval(x);
    if (!is_series(er)) return er;
    return ops_.exp(ops_.mul(std::get<Series>(er), std::get<Series>(lr)));
  }

  TaylorResult function(const SymExpr& e) {
    TaylorResult ar = eval(e.arg());
    if (!is_series(ar)) return ar;
    const Series u = std::get<Series>(std::move(ar));
    switch (e.func()) {
      case SymFunc::Sin:
        return ops_.sincos(u, false).first;
      case SymFunc::Cos:
        return ops_.sincos(u, false).second;
      case SymFunc::Sinh:
        return ops_.sincos(u, true).first;
      case SymFunc::Cosh:
        return ops_.sincos(u, true).second;
      case SymFunc::Tan:
      case SymFunc::Tanh: {
        // Sine and cosine come from one call, and the quotient is formed by multiplying with the
        // reciprocal, which fails only when the constant term is exactly zero.
        auto [s, c] = ops_.sincos(u, e.func() == SymFunc::Tanh);
        std::optional<Series> rc = ops_.recip(c);
        if (!rc) return EvalFailure::ZeroDivision;
        return ops_.mul(s, *rc);
      }
      case SymFunc::Sec: {
        std::optional<Series> rc = ops_.recip(ops_.sincos(u, false).second);
        if (!rc) return EvalFailure::ZeroDivision;
        return std::move(*rc);
      }
      case SymFunc::Csc: {
        std::optional<Series> rs = ops_.recip(ops_.sincos(u, false).first);
        if (!rs) return EvalFailure::ZeroDivision;
        return std::move(*rs);
      }
      case SymFunc::Cot: {
        auto [s, c] = ops_.sincos(u, false);
        std::optional<Series> rs = ops_.recip(s);
        if (!rs) return EvalFailure::ZeroDivision;
        return ops_.mul(c, *rs);
      }
      case SymFunc::Exp:
        return ops_.exp(u);
      case SymFunc::Log: {
        if (u[0] == 0.0) return EvalFailure::ZeroDivision;
        if (u[0] < 0.0) return EvalFailure::NotReal;
        std::optional<Series> ru = ops_.recip(u);
        if (!ru) return EvalFailure::ZeroDivision;
        // The derivative of log(u) is u'/u, so the series is the integral of u' times the
        // reciprocal, started at the logarithm of the constant term.
        return ops_.integrate(u, *ru, fm_log(u[0]));
      }
      case SymFunc::Asin:
      case SymFunc::Acos: {
        // The endpoints are excluded as well, because the derivative 1/sqrt(1 - u*u) is infinite
        // there.
        if (std::fabs(u[0]) >= 1.0) return EvalFailure::NotReal;
        Series w = ops_.mul(u, u);
        for (double& c : w) c = -c;
        w[0] += 1.0;
        std::optional<Series> g = ops_.powf(w, -0.5);
        if (!g) return EvalFailure::ZeroDivision;
        Series h = ops_.integrate(u, *g, std::asin(u[0]));
        // The arccosine has the opposite derivative of the arcsine, so all coefficients are
        // negated and the constant, which does not follow that rule, is set afterwards.
        if (e.func() == SymFunc::Acos) {
          for (double& c : h) c = -c;
          h[0] = std::acos(u[0]);
        }
        return h;
      }
      case SymFunc::Atan: {
        Series w = ops_.mul(u, u);
        w[0] += 1.0;
        std::optional<Series> g = ops_.recip(w);
        if (!g) return EvalFailure::ZeroDivision;
        return ops_.integrate(u, *g, std::atan(u[0]));
      }
      case SymFunc::Abs: {
        // The absolute value has no derivative at zero. Elsewhere it is u times a fixed sign near
        // the point, so scaling the coefficients is enough.
        if (u[0] == 0.0) return EvalFailure::Undefined;
        // copysign would give a NaN an ordinary sign; using NaN as the factor makes every
        // coefficient NaN instead.
        const double sign = std::isnan(u[0]) ? std::nan("") : std::copysign(1.0, u[0]);
        Series s = u;
        for (double& c : s) c *= sign;
        return s;
      }
    }
    return EvalFailure::Undefined;
  }

  const LineLookup& lookup_;
  Ops ops_;
};

}  // namespace

TaylorResult expr_taylor(const SymExpr& e, const LineLookup& lookup, uint64_t n) {
  // The recurrences cost about n * n per node: a high order is charged to
  // the work budget up front, and an order past kMaxTaylorOrder is refused
  // as the work limit whatever the budget.
  if (n > kMaxTaylorOrder) return PyError::work_limit();
  {
    // Integer division leaves small orders free: n = 63 is charged 64*64/4096 = 1 step, and lower
    // orders none.
    PyStatus charged = charge_work((n + 1) * (n + 1) / 4096);
    if (!charged.ok()) return std::move(charged).take_error();
  }
  Taylor t(lookup, static_cast<size_t>(n) + 1);
  return t.eval(e);
}

}  // namespace qv
