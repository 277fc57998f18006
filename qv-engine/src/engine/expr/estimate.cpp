// Decimal orders, accuracy and signs of values that may overflow, underflow
// or cancel, and the other questions the formula path asks of a tree.
#include <cmath>
#include <numbers>

#include "engine/expr/expr_detail.h"
#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/modules/math/math.h"

namespace qv::expr {

namespace {


// Answers how large a value is, which sign it has and how far it can be relied on, even where the
// value itself does not fit in a double. Most questions are put to direct evaluation first or at
// the leaves; sums, products, powers and exponentials are then worked out from the decimal orders
// and signs of their children. The reliability test mirrors the order estimate case by case, so
// the two switches have to change together.
bool is_exp(const ExprTree& t) { return t.kind == NodeKind::Function && t.func == Func::Exp && !t.children.empty(); }

// A real, finite value of a tree, by eval_expr.
std::optional<double> real_value(const ExprTree& t, const ValueTable& table) {
  Result<Complex> v = eval_expr(t, table);
  if (!v.ok() || !std::isfinite(v.value().re) || !is_zero(v.value().im)) return std::nullopt;
  return v.value().re;
}

}  // namespace

std::optional<double> decimal_order(const ExprTree& t, const ValueTable& table) {
  Result<Complex> v = eval_expr(t, table);
  if (!v.ok()) return std::nullopt;
  Complex z = v.value();
  if (!std::isfinite(z.re) || !std::isfinite(z.im)) return std::nullopt;
  double m = modulus(z);
  // An exact zero has no logarithm, so it has no order, and neither has a value that underflowed
  // to zero.
  if (!(m > 0.0)) return std::nullopt;
  return qv::fm_log10(m);
}

// Works on base-10 logarithms, so 1e200 * 1e200 gives 200 + 200 = 400 although the product itself
// is infinite.
std::optional<double> order_estimate(const ExprTree& t, const ValueTable& table) {
  switch (t.kind) {
    case NodeKind::Sum: {
      if (std::optional<double> d = decimal_order(t, table)) return d;
      if (t.children.empty()) return std::nullopt;
      std::vector<double> orders;
      orders.reserve(t.children.size());
      for (const ExprTree& term : t.children) {
        std::optional<double> o = order_estimate(term, table);
        if (!o) return std::nullopt;
        orders.push_back(*o);
      }
      double top = -INFINITY;
      for (double o : orders) top = std::fmax(top, o);
      double second = -INFINITY;
      int at_top = 0;
      for (double o : orders) {
        if (o == top) {
          ++at_top;
        } else if (o > second) {
          second = o;
        }
      }
      // One term must lead by more than 17 orders, beyond what the digits of a double can show.
      // Orders 400 and 380 give 400, while 400 and 390 give nothing since the terms might cancel.
      // A lone term passes because second is still -infinity.
      if (at_top == 1 && top - second > 17.0) return top;
      return std::nullopt;
    }
    case NodeKind::Product: {
      // An empty product keeps order 0, which fits its value 1.
      double total = 0.0;
      for (const ExprTree& factor : t.children) {
        std::optional<double> o = order_estimate(factor, table);
        if (!o) return std::nullopt;
        total += *o;
      }
      return total;
    }
    case NodeKind::Power: {
      if (t.children.size() != 2) return std::nullopt;
      std::optional<double> e = real_value(t.children[1], table);
      if (!e) return std::nullopt;
      std::optional<double> b = order_estimate(t.children[0], table);
      if (!b) return std::nullopt;
      // (1e200)^3 has order 3 * 200 = 600.
      return *e * *b;
    }
    default:
      if (is_exp(t)) {
        std::optional<double> x = real_value(t.children[0], table);
        if (!x) return std::nullopt;
        // exp(1000) gets 1000 / 2.302585, about 434.3, without being formed.
        return *x / std::numbers::ln10;
      }
      return decimal_order(t, table);
  }
}

bool is_accurate(const ExprTree& t, const ValueTable& table) {
  Result<BoundedValue> v = eval_expr_with(t, table);
  if (!v.ok()) return false;
  const BoundedValue& b = v.value();
  if (!std::isfinite(b.re) || !std::isfinite(b.im) || !std::isfinite(b.err)) return false;
  double m = std::hypot(b.re, b.im);
  // With the bound at most half the magnitude, the true value is at least m/2, so the order is off
  // by at most about 0.3. An exact zero with a zero bound passes as well.
  return b.err <= m / 2.0 || (m == 0.0 && b.err == 0.0);
}

bool order_is_reliable(const ExprTree& t, const ValueTable& table) {
  switch (t.kind) {
    case NodeKind::Sum: {
      if (is_accurate(t, table)) return true;
      // A sum too inaccurate as a whole may still have a dominant term; then every term's own
      // order must be reliable, since the choice of the dominant one compared them all.
      if (!order_estimate(t, table)) return false;
      for (const ExprTree& term : t.children)
        if (!order_is_reliable(term, table)) return false;
      return true;
    }
    case NodeKind::Product:
      for (const ExprTree& factor : t.children)
        if (!order_is_reliable(factor, table)) return false;
      return true;
    case NodeKind::Power: {
      if (t.children.size() != 2) return false;
      Result<BoundedValue> e = eval_expr_with(t.children[1], table);
      if (!e.ok()) return false;
      const BoundedValue& ev = e.value();
      if (!is_zero(ev.im) || !std::isfinite(ev.re) || !std::isfinite(ev.err)) return false;
      if (!order_is_reliable(t.children[0], table)) return false;
      // A base without an order, such as an exact zero, counts as 0 here and passes the test
      // below.
      double b = order_estimate(t.children[0], table).value_or(0.0);
      // The exponent's error times the base's order is the error of the result's order, and half
      // an order is allowed. For base 1e200 and exponent 3, an error of 0.001 shifts the order by
      // 0.2 and passes; 0.01 shifts it by 2 and fails.
      return std::fmax(std::fabs(ev.re * b) * 1e-9, 0.5) >= ev.err * std::fabs(b);
    }
    default: {
      if (!is_exp(t)) return is_accurate(t, table);
      Result<BoundedValue> x = eval_expr_with(t.children[0], table);
      if (!x.ok()) return false;
      const BoundedValue& xv = x.value();
      if (!std::isfinite(xv.re) || !std::isfinite(xv.err) || !is_zero(xv.im)) return false;
      return std::fmax(std::fabs(xv.re / std::numbers::ln10) * 1e-9, 0.5) >= xv.err / std::numbers::ln10;
    }
  }
}

// Gives 1 or -1, and nothing for zero or for a sign that cannot be told.
std::optional<int> sign_estimate(const ExprTree& t, const ValueTable& table) {
  auto direct = [&]() -> std::optional<int> {
    std::optional<double> v = real_value(t, table);
    if (!v || *v == 0.0) return std::nullopt;
    return *v > 0.0 ? 1 : -1;
  };
  switch (t.kind) {
    case NodeKind::Sum: {
      if (std::optional<int> s = direct()) return s;
      std::optional<double> m = order_estimate(t, table);
      if (!m) return std::nullopt;
      for (const ExprTree& term : t.children) {
        std::optional<double> o = order_estimate(term, table);
        // The exact comparison works for a dominant term because order_estimate hands its order
        // back unchanged and recomputing it gives the same double.
        if (o && *o == *m) return sign_estimate(term, table);
      }
      return std::nullopt;
    }
    case NodeKind::Product: {
      int sign = 1;
      for (const ExprTree& factor : t.children) {
        std::optional<int> s = sign_estimate(factor, table);
        if (!s) return std::nullopt;
        sign *= *s;
      }
      return sign;
    }
    case NodeKind::Power: {
      if (t.children.size() != 2) return std::nullopt;
      std::optional<int> b = sign_estimate(t.children[0], table);
      if (!b) return std::nullopt;
      if (*b > 0) return 1;
      Result<Complex> e = eval_expr(t.children[1], table);
      if (!e.ok() || !is_zero(e.value().im)) return std::nullopt;
      double x = e.value().re;
      if (!std::isfinite(x) || std::trunc(x) != x) return std::nullopt;
      // A negative base needs an integer exponent: (-2)^3 leaves a nonzero remainder and is
      // negative, (-2)^2 is positive.
      return std::fmod(x, 2.0) == 0.0 ? 1 : -1;
    }
    default:
      if (is_exp(t)) return 1;
      return direct();
  }
}

bool contains_log1p(const ExprTree& t) {
  if (t.kind == NodeKind::Function && t.func == Func::Log1p) return true;
  for (const ExprTree& c : t.children)
    if (contains_log1p(c)) return true;
  return false;
}

std::optional<std::pair<double, double>> sum_at(const std::vector<ExprTree>& trees,
                                                const ValueTable& table, std::string_view name,
                                                double value) {
  // The trial value goes into a copy, so the caller's table keeps its own entry for the name.
  ValueTable at = table;
  at.insert_or_assign(std::string(name), value);
  double total = 0.0, err = 0.0;
  for (const ExprTree& t : trees) {
    Result<BoundedValue> v = eval_expr_with(t, at);
    if (!v.ok() || !std::isfinite(v.value().re) || !is_zero(v.value().im)) return std::nullopt;
    total += v.value().re;
    // The terms' bounds add up without cancelling, so err covers the worst case for the total.
    err += v.value().err;
  }
  return std::pair{total, err};
}

}  // namespace qv::expr
