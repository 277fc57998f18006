// quad: numerical integration of a function value over consecutive points.
// Finite intervals use the tanh-sinh rule with level-by-level halving of the
// step; an infinite end is mapped onto [0, 1] and integrated by adaptive
// bisection with the 7-point Gauss / 15-point Kronrod pair. Everything runs in
// double complex arithmetic; the working precision only sets the number of
// levels and the tolerances.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

constexpr int kMaxQuadBisections = 4000;

struct Pair {
  double re = 0.0;
  double im = 0.0;
};

Pair operator+(Pair x, Pair y) { return {x.re + y.re, x.im + y.im}; }
Pair operator-(Pair x, Pair y) { return {x.re - y.re, x.im - y.im}; }
Pair pair_scaled(Pair x, double s) { return {x.re * s, x.im * s}; }
double modulus(Pair x) { return std::hypot(x.re, x.im); }
bool is_finite_pair(Pair x) { return std::isfinite(x.re) && std::isfinite(x.im); }

struct Estimate {
  Pair value;
  double error = 0.0;
};

// f(Float(x)) as a pair: a Complex result keeps both parts, anything else is
// read as a double with a zero imaginary part.
PyResult<Pair> quad_eval(const PyValue& f, double x) {
  if (!f.is(PyKind::Function)) return PyError::type("object is not callable");
  const PyValue arg = PyValue::from_float(x);
  QV_TRY(PyValue r, py_call_function(f, std::span<const PyValue>(&arg, 1)));
  if (r.is(PyKind::Complex)) return Pair{r.re(), r.im()};
  QV_TRY(double v, value_to_f64(r));
  return Pair{v, 0.0};
}

bool is_work_limit(const PyError& e) {
  return e.kind == PyErrorKind::WorkLimit;
}

// An abscissa that rounding has put on an end of [a, b] (or outside it) is
// only there by rounding: the integrand may be singular at the end, so a
// failure or a non-finite value there counts as 0. A stop of the work budget
// is never swallowed.
PyResult<Pair> quad_eval_clamped(const PyValue& f, double x, double a, double b) {
  const double lo = std::fmin(a, b);
  const double hi = std::fmax(a, b);
  if (lo < x && x < hi) return quad_eval(f, x);
  PyResult<Pair> r = quad_eval(f, x);
  if (!r.ok()) {
    if (is_work_limit(r.error())) return r;
    return Pair{};
  }
  if (!is_finite_pair(r.value())) return Pair{};
  return r;
}

// Neumaier-compensated sum of one component.
struct CompensatedSum {
  double sum = 0.0;
  double comp = 0.0;
  void add(double term) {
    const double n = sum + term;
    if (std::fabs(term) <= std::fabs(sum)) {
      comp += (sum - n) + term;
    } else {
      comp += (term - n) + sum;
    }
    sum = n;
  }
  double total() const { return sum + comp; }
};

// Component-wise equality (so -0.0 equals 0.0, NaN equals nothing).
bool same(Pair x, Pair y) { return x.re == y.re && x.im == y.im; }

double quad_level_error(Pair r0, Pair r1, Pair r2, double a0, uint64_t p, double eps) {
  // r0 = R_k, r1 = R_(k-1), r2 = R_(k-2).
  if (same(r0, r1) && same(r1, r2)) return 0.0;
  const double d1 = fm_log10(modulus(r0 - r1));
  const double d2 = fm_log10(modulus(r0 - r2));
  double d = -static_cast<double>(p);
  for (double cand : {d1 * d1 / d2, 2.0 * d1}) {
    if (!std::isnan(cand) && cand > d) d = cand;
  }
  if (d > 0.0) d = 0.0;
  d = std::trunc(d);
  if (d < static_cast<double>(std::numeric_limits<int32_t>::min())) {
    d = static_cast<double>(std::numeric_limits<int32_t>::min());
  }
  double e = std::pow(10.0, d);
  const double m = std::fmax(std::fmax(modulus(r0), a0), 0x1p-1022);
  if (modulus(r0 - r1) <= 1e-14 * m && modulus(r0 - r2) <= 1e-13 * m) e = std::fmin(e, eps);
  return e;
}

// What a node of the tanh-sinh rule takes from its level k and index j
// alone: its distance d from the ends of [-1, 1], cosh(t) and cosh(u)^2.
// The interval and the precision only scale these and stop the level, so
// they are kept per thread for the first levels, which every integral goes
// through, instead of being computed again by each integral.
struct TanhSinhNode {
  double d;
  double cosh_t;
  double cosh_u_squared;
};

constexpr int kCachedTanhSinhLevels = 9;

TanhSinhNode tanh_sinh_node(int k, uint64_t j) {
  const double s = std::ldexp(1.0, -k);
  const double t = k == 1 ? s * static_cast<double>(j + 1) : s * static_cast<double>(2 * j + 1);
  const double u = (std::numbers::pi / 2) * fm_sinh(t);
  const double cu = fm_cosh(u);
  return {2.0 / (fm_exp(2.0 * u) + 1.0), fm_cosh(t), cu * cu};
}

// The node (k, j), from this thread's table for the first levels.
TanhSinhNode cached_tanh_sinh_node(int k, uint64_t j) {
  if (k > kCachedTanhSinhLevels) return tanh_sinh_node(k, j);
  thread_local std::array<std::vector<TanhSinhNode>, kCachedTanhSinhLevels + 1> table;
  std::vector<TanhSinhNode>& level = table[static_cast<size_t>(k)];
  while (level.size() <= j) level.push_back(tanh_sinh_node(k, level.size()));
  return level[j];
}

PyResult<Pair> quad_tanh_sinh(const PyValue& f, double a, double b, int levels) {
  const uint64_t p = mp_precision();
  const double pd = static_cast<double>(p);
  const double eps = std::pow(2.0, -pd - 2.0);
  const double tiny = std::pow(2.0, -pd - 10.0);
  const double c = (a + b) * 0.5;
  const double h = (b - a) * 0.5;
  const double hp = h * (std::numbers::pi / 2);

  std::vector<Pair> results;  // R_1, R_2, ...
  double prev_mag = 0.0;
  for (int k = 1; k <= levels; ++k) {
    const double s = std::ldexp(1.0, -k);
    CompensatedSum sum_re;
    CompensatedSum sum_im;
    double mag = 0.0;
    if (k == 1) {
      QV_TRY(Pair fc, quad_eval(f, c));
      sum_re.sum = fc.re * hp;
      sum_im.sum = fc.im * hp;
      mag = modulus(fc) * std::fabs(hp);
    }
    const uint64_t last_j = uint64_t(20) << k;
    for (uint64_t j = 0; j <= last_j; ++j) {
      const TanhSinhNode node = cached_tanh_sinh_node(k, j);
      const double d = node.d;
      if (d <= tiny) break;
      const double w = node.cosh_t * hp / node.cosh_u_squared;
      QV_TRY(Pair f1, quad_eval_clamped(f, b - d * h, a, b));
      QV_TRY(Pair f2, quad_eval_clamped(f, a + d * h, a, b));
      sum_re.add(w * (f1.re + f2.re));
      sum_im.add(w * (f1.im + f2.im));
      mag += std::fabs(w) * (modulus(f1) + modulus(f2));
    }
    Pair r{sum_re.total(), sum_im.total()};
    if (k >= 2) {
      const Pair prev = results.back();
      r = r + Pair{prev.re / (2.0 * s), prev.im / (2.0 * s)};
      mag += prev_mag / (2.0 * s);
    }
    r = pair_scaled(r, s);
    mag *= s;
    results.push_back(r);
    prev_mag = mag;

    if (k == 1) continue;
    double e;
    if (k == 2) {
      e = modulus(results[1] - results[0]);
    } else {
      const size_t n = results.size();
      e = quad_level_error(results[n - 1], results[n - 2], results[n - 3], mag, p, eps);
    }
    if (e <= eps) break;
  }
  return results.back();
}

// ---- adaptive Gauss-Kronrod on intervals with an infinite end ----

// The 15-point Kronrod extension of the 7-point Gauss rule (QUADPACK QK15),
// nodes from the outermost inwards; the Gauss rule uses every second node.
constexpr std::array<double, 7> kKronrodNodes = {
    0.9914553711208126, 0.9491079123427585, 0.8648644233597691, 0.7415311855993945,
    0.5860872354676911, 0.4058451513773972, 0.20778495500789848};
constexpr std::array<double, 7> kKronrodWeights = {
    0.022935322010529224, 0.06309209262997856, 0.10479001032225019, 0.14065325971552592,
    0.1690047266392679,   0.19035057806478542, 0.20443294007529889};
constexpr double kKronrodCentre = 0.20948214108472782;
constexpr std::array<double, 3> kGaussWeights = {0.1294849661688697, 0.27970539148927664,
                                                 0.3818300505051189};
constexpr double kGaussCentre = 0.4179591836734694;

template <class G>
PyResult<Estimate> gauss_kronrod_15(G& g, double a, double b) {
  const double c = (a + b) * 0.5;
  const double h = (b - a) * 0.5;
  QV_TRY(Pair fc, g(c));
  Pair kron = pair_scaled(fc, kKronrodCentre);
  Pair gauss = pair_scaled(fc, kGaussCentre);
  for (size_t i = 0; i < kKronrodNodes.size(); ++i) {
    const double dx = kKronrodNodes[i] * h;
    QV_TRY(Pair lo, g(c - dx));
    QV_TRY(Pair hi, g(c + dx));
    const Pair both = lo + hi;
    kron = kron + pair_scaled(both, kKronrodWeights[i]);
    if (i % 2 == 1) gauss = gauss + pair_scaled(both, kGaussWeights[i / 2]);
  }
  const Pair diff = kron - gauss;
  return Estimate{pair_scaled(kron, h), std::fabs(h * diff.re) + std::fabs(h * diff.im)};
}

struct QuadInterval {
  double a;
  double b;
  Pair estimate;
  double error;
};

Estimate sums(const std::vector<QuadInterval>& list) {
  Estimate total;
  for (const QuadInterval& q : list) {
    total.value = total.value + q.estimate;
    total.error += q.error;
  }
  return total;
}

template <class G>
PyResult<Estimate> quad_adaptive(G& g, double a, double b) {
  std::vector<QuadInterval> list;
  {
    QV_TRY(Estimate e, gauss_kronrod_15(g, a, b));
    list.push_back({a, b, e.value, e.error});
  }
  int bisections = 0;
  for (;;) {
    const Estimate total = sums(list);
    if (total.error <= std::fmax(1e-14 * modulus(total.value), 1e-300)) return total;
    size_t worst = 0;
    for (size_t i = 1; i < list.size(); ++i) {
      if (mp_detail::total_order_key(list[i].error) >= mp_detail::total_order_key(list[worst].error)) worst = i;
    }
    const QuadInterval chosen = list[worst];
    list[worst] = list.back();
    list.pop_back();
    const double mid = (chosen.a + chosen.b) * 0.5;
    if (chosen.a < mid && mid < chosen.b) {
      QV_TRY(Estimate left, gauss_kronrod_15(g, chosen.a, mid));
      list.push_back({chosen.a, mid, left.value, left.error});
      QV_TRY(Estimate right, gauss_kronrod_15(g, mid, chosen.b));
      list.push_back({mid, chosen.b, right.value, right.error});
      if (++bisections >= kMaxQuadBisections) return sums(list);
    } else {
      QV_TRY(Estimate again, gauss_kronrod_15(g, chosen.a, chosen.b));
      list.push_back({chosen.a, chosen.b, again.value, again.error});
      return sums(list);
    }
  }
}

// Integrand on [0, 1] for [base, +inf] (upper) or [-inf, base] (lower).
struct Tail {
  const PyValue& f;
  double base;
  bool upper;
  PyResult<Pair> operator()(double x) const {
    const double y = upper ? base + (1.0 - x) / x : base - (1.0 - x) / x;
    QV_TRY(Pair v, quad_eval(f, y));
    const double x2 = x * x;
    return Pair{v.re / x2, v.im / x2};
  }
};

struct Plain {
  const PyValue& f;
  PyResult<Pair> operator()(double x) const { return quad_eval(f, x); }
};

PyResult<Estimate> quad_nonfinite(const PyValue& f, double a, double b) {
  if (a == b) return Estimate{};
  if (a > b) {
    QV_TRY(Estimate e, quad_nonfinite(f, b, a));
    return Estimate{{-e.value.re, -e.value.im}, e.error};
  }
  if (std::isinf(a) && std::isinf(b)) {
    Tail lower{f, 0.0, false};
    Tail upper{f, 0.0, true};
    QV_TRY(Estimate lo, quad_adaptive(lower, 0.0, 1.0));
    QV_TRY(Estimate hi, quad_adaptive(upper, 0.0, 1.0));
    return Estimate{lo.value + hi.value, lo.error + hi.error};
  }
  if (std::isinf(a) && std::isfinite(b)) {
    Tail lower{f, b, false};
    return quad_adaptive(lower, 0.0, 1.0);
  }
  if (std::isfinite(a) && std::isinf(b)) {
    Tail upper{f, a, true};
    return quad_adaptive(upper, 0.0, 1.0);
  }
  Plain plain{f};
  return quad_adaptive(plain, a, b);
}

}  // namespace

PyResult<PyValue> mp_quad(const PyValue& f, const PyValue& points) {
  QV_TRY(std::vector<PyValue> items, value_iter(points));
  std::vector<double> xs;
  xs.reserve(items.size());
  for (const PyValue& item : items) {
    QV_TRY(double x, value_to_f64(item));
    xs.push_back(x);
  }
  if (xs.size() < 2) return PyError::type("quad needs at least two points");

  // Levels of the tanh-sinh rule: 6 at 53 bits, 7 at 103 bits.
  const double ratio = static_cast<double>(mp_precision()) / 30.0;
  const double extra = std::fmax(0.0, fm_log2(ratio));
  const int levels = static_cast<int>(std::trunc(4.0 + extra)) + 2;

  Pair total;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const double a = xs[i];
    const double b = xs[i + 1];
    if (a == b) continue;
    if (std::isfinite(a) && std::isfinite(b)) {
      QV_TRY(Pair piece, quad_tanh_sinh(f, a, b, levels));
      total = total + piece;
    } else {
      QV_TRY(Estimate piece, quad_nonfinite(f, a, b));
      total = total + piece.value;
    }
  }
  if (total.im == 0.0) return PyValue::from_float(total.re);
  return PyValue::from_complex(total.re, total.im);
}

}  // namespace qv
