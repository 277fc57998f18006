// polyroots on big floats above 53 bits: the Durand-Kerner iteration at the
// working precision plus 10 bits, with a tolerance of 2^(1-p).
#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// Finds all roots of a polynomial together, its coefficients given from the highest degree down.
// The input is converted and made monic, then each estimate is corrected in turn until the largest
// correction of a step falls below the tolerance. The estimates are last cleared of tiny parts,
// sorted and rounded to p bits. The helpers take their result precision as an argument, and
// products are formed exactly, so that a sum of two products is rounded only once.
constexpr uint64_t kMaxBigPrecision = 1000;
constexpr int kMaxSteps = 50;

// A complex number over big floats at the iteration's working precision;
// the double-precision Complex cannot carry it.
struct BigComplex {
  BigFloat re;
  BigFloat im;
};

BigFloat big_zero(mpfr_prec_t prec) {
  BigFloat z(prec);
  mpfr_set_zero(z.get(), 1);
  return z;
}

BigFloat from_double(double x) {
  BigFloat f(53);
  mpfr_set_d(f.get(), x, MPFR_RNDN);  // exact: 53 bits hold any double
  return f;
}

// a * b exactly.
BigFloat exact_mul(const BigFloat& a, const BigFloat& b) {
  // The significand of a product never needs more bits than both factors have together: two 53-bit
  // values fit in 106.
  BigFloat r(a.precision() + b.precision());
  mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
  return r;
}

BigFloat add(const BigFloat& a, const BigFloat& b, mpfr_prec_t prec, mpfr_rnd_t rnd = MPFR_RNDN) {
  BigFloat r(prec);
  mpfr_add(r.get(), a.get(), b.get(), rnd);
  return r;
}

BigFloat sub(const BigFloat& a, const BigFloat& b, mpfr_prec_t prec, mpfr_rnd_t rnd = MPFR_RNDN) {
  BigFloat r(prec);
  mpfr_sub(r.get(), a.get(), b.get(), rnd);
  return r;
}

BigFloat div(const BigFloat& a, const BigFloat& b, mpfr_prec_t prec) {
  BigFloat r(prec);
  mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN);
  return r;
}

BigFloat abs_round(const BigFloat& a, mpfr_prec_t prec) {
  BigFloat r(prec);
  mpfr_abs(r.get(), a.get(), MPFR_RNDN);
  return r;
}

bool is_finite_zero(const BigFloat& a) { return mpfr_zero_p(a.get()) != 0; }

// x * y from exact real products, each component rounded once to w.
BigComplex complex_mul(const BigComplex& x, const BigComplex& y, mpfr_prec_t w) {
  return {sub(exact_mul(x.re, y.re), exact_mul(x.im, y.im), w),
          add(exact_mul(x.re, y.im), exact_mul(x.im, y.re), w)};
}

// (a + bi) / (c + di) at w: the denominator and numerators at w + 10 rounded
// toward zero, the quotients rounded to w. nullopt for a zero denominator.
std::optional<BigComplex> complex_div(const BigComplex& x, const BigComplex& y, mpfr_prec_t w) {
  const BigFloat den = add(exact_mul(y.re, y.re), exact_mul(y.im, y.im), w + 10, MPFR_RNDZ);
  // A sum of squares, so both parts of y count; a NaN is not zero and passes on into the
  // quotients.
  if (is_finite_zero(den)) return std::nullopt;
  const BigFloat t = add(exact_mul(x.re, y.re), exact_mul(x.im, y.im), w + 10, MPFR_RNDZ);
  const BigFloat u = sub(exact_mul(x.im, y.re), exact_mul(x.re, y.im), w + 10, MPFR_RNDZ);
  return BigComplex{div(t, den, w), div(u, den, w)};
}

// |a + bi| at w.
BigFloat complex_size(const BigComplex& x, mpfr_prec_t w) {
  if (is_finite_zero(x.im)) return abs_round(x.re, w);
  if (is_finite_zero(x.re)) return abs_round(x.im, w);
  const BigFloat sum = add(exact_mul(x.re, x.re), exact_mul(x.im, x.im), w + 4);
  BigFloat r(w);
  mpfr_sqrt(r.get(), sum.get(), MPFR_RNDN);
  return r;
}

// The first value, replaced by each later one that compares greater.
const BigFloat& bigfloat_max(const std::vector<BigFloat>& xs) {
  // Needs a non-empty list, and the reference returned points into it.
  const BigFloat* m = &xs.front();
  for (const BigFloat& x : xs) {
    if (mpfr_greater_p(x.get(), m->get())) m = &x;
  }
  return *m;
}

// Three-way comparisons with NaN above everything (a strict weak order).
int order(const BigFloat& a, const BigFloat& b) {
  const bool na = mpfr_nan_p(a.get()) != 0;
  const bool nb = mpfr_nan_p(b.get()) != 0;
  // MPFR's comparison returns 0 for a NaN, which would make NaN equal to every number and break
  // the sort's ordering; here two NaNs tie and a single one ranks higher.
  if (na || nb) return int(na) - int(nb);
  return mpfr_cmp(a.get(), b.get());
}
int order_abs(const BigFloat& a, const BigFloat& b) {
  const bool na = mpfr_nan_p(a.get()) != 0;
  const bool nb = mpfr_nan_p(b.get()) != 0;
  if (na || nb) return int(na) - int(nb);
  return mpfr_cmpabs(a.get(), b.get());
}

// Horner's rule from a_0.
BigComplex big_poly_value(const std::vector<BigComplex>& a, const BigComplex& z, mpfr_prec_t w) {
  // For coefficients 1, -3, 2 and z = 3, x goes 1, then 1*3 - 3 = 0, then 0*3 + 2 = 2.
  BigComplex x = a.front();
  for (size_t k = 1; k < a.size(); ++k) {
    BigComplex prod = complex_mul(x, z, w);
    x = BigComplex{add(prod.re, a[k].re, w), add(prod.im, a[k].im, w)};
  }
  return x;
}

struct Root {
  BigComplex z;
  // Set when the cleanup zeroes the imaginary part; it later picks a big-float result over a
  // complex one.
  bool real = false;
};

}  // namespace

// An outer nullopt declines the call, for a coefficient kind not listed below or too high a
// precision; errors such as a zero polynomial or no convergence come back inside the result.
std::optional<PyResult<PyValue>> mp_polyroots_big(std::span<const PyValue> coefficients) {
  using Result = PyResult<PyValue>;
  const uint64_t p = mp_precision();
  const mpfr_prec_t w = static_cast<mpfr_prec_t>(p + 10);

  std::vector<BigComplex> c;
  c.reserve(coefficients.size());
  // Records the kind of the leading value, not whether its imaginary part is nonzero.
  bool lead_complex = false;
  for (size_t i = 0; i < coefficients.size(); ++i) {
    const PyValue& v = coefficients[i];
    switch (v.kind()) {
      case PyKind::Complex:
        c.push_back({from_double(v.re()), from_double(v.im())});
        if (i == 0) lead_complex = true;
        break;
      case PyKind::Bool:
      case PyKind::Int:
      case PyKind::BigInt:
      case PyKind::Float:
      case PyKind::Fraction:
      case PyKind::Mpf: {
        std::optional<BigFloat> x = value_to_bigfloat(v);
        if (!x) return std::nullopt;
        c.push_back({std::move(*x), big_zero(53)});
        break;
      }
      default:
        return std::nullopt;
    }
  }
  const PyError zero_poly = PyError::value("Input to polyroots must not be the zero polynomial");
  if (c.empty()) return Result(zero_poly);
  if (c.size() == 1) {
    if (is_finite_zero(c[0].re) && is_finite_zero(c[0].im)) return Result(zero_poly);
    return Result(list_from_vec({}));
  }
  // Tested after the empty and constant inputs, which therefore get their answer at any precision.
  if (p > kMaxBigPrecision) return std::nullopt;

  // Monic coefficients.
  std::vector<BigComplex> a;
  a.reserve(c.size());
  const BigComplex lead = c[0];
  // The NaN test must come first, because mpfr_cmp_ui returns 0 for a NaN and would take it for 1.
  // A polynomial that is already monic keeps its coefficients unrounded.
  if (!mpfr_nan_p(lead.re.get()) && mpfr_cmp_ui(lead.re.get(), 1) == 0 && is_finite_zero(lead.im)) {
    a = std::move(c);
  } else if (lead_complex) {
    for (const BigComplex& ck : c) {
      std::optional<BigComplex> q = complex_div(ck, lead, w);
      if (!q) return Result(PyError::zero_division());
      a.push_back(std::move(*q));
    }
  } else {
    // With two or more coefficients a zero lead is a division error, as in the complex branch,
    // even if the others are zero too.
    if (is_finite_zero(lead.re)) return Result(PyError::zero_division());
    for (const BigComplex& ck : c) a.push_back({div(ck.re, lead.re, w), div(ck.im, lead.re, w)});
  }

  // At least 1 from here on, so err is never empty.
  const size_t n = a.size() - 1;
  std::vector<BigComplex> z;
  z.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    // Only starting points, so doubles are enough: k = 0 gives 1 and k = 2 gives about
    // -0.65+0.72i.
    PyResult<Complex> start = complex_pow({0.4, 0.9}, {static_cast<double>(k), 0.0});
    const Complex s = start.ok() ? start.value() : Complex{1.0, 0.0};
    z.push_back({from_double(s.re), from_double(s.im)});
  }
  std::vector<BigFloat> err;
  err.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    BigFloat one(w);
    mpfr_set_ui(one.get(), 1, MPFR_RNDN);
    err.push_back(std::move(one));
  }
  BigFloat tol(64);
  // For p = 100 this is 2^-99. The casts come before the subtraction because 1 - p would wrap in
  // unsigned arithmetic.
  mpfr_set_ui_2exp(tol.get(), 1, static_cast<mpfr_exp_t>(1) - static_cast<mpfr_exp_t>(p), MPFR_RNDN);

  for (int step = 0; step < kMaxSteps; ++step) {
    // Looks at the corrections of the previous step; the initial ones of 1 exceed the tolerance,
    // so the first step runs.
    if (mpfr_less_p(bigfloat_max(err).get(), tol.get())) break;
    for (size_t k = 0; k < n; ++k) {
      // A step costs n^2 steps of the work budget, so that a huge degree
      // cannot run unchecked.
      if (PyStatus st = work_step(); !st.ok()) return Result(st.error());
      // x starts as the polynomial's value and is divided by the distance to each other estimate.
      // For z^2 - 1 with estimates 2 and -1, the value 3 over the distance 3 gives the correction
      // 1, which moves 2 onto the root 1.
      BigComplex x = big_poly_value(a, z[k], w);
      for (size_t j = 0; j < n; ++j) {
        if (j == k) continue;
        if (PyStatus st = work_step(); !st.ok()) return Result(st.error());
        const BigComplex d{sub(z[k].re, z[j].re, w), sub(z[k].im, z[j].im, w)};
        std::optional<BigComplex> q = complex_div(x, d, w);
        // Two equal estimates give a zero divisor; that factor is left out and x stays as it was.
        if (q) x = std::move(*q);
      }
      // Stored at once, so the later estimates of this step already use the new value.
      z[k] = BigComplex{sub(z[k].re, x.re, w), sub(z[k].im, x.im, w)};
      err[k] = complex_size(x, w);
    }
  }
  // Repeats the test for the last step allowed, whose corrections the loop never examined.
  if (mpfr_greaterequal_p(bigfloat_max(err).get(), tol.get())) {
    return Result(PyError::other("NoConvergence"));
  }

  std::vector<Root> roots;
  roots.reserve(n);
  for (BigComplex& root : z) {
    // Tested before the separate parts; otherwise a root with two tiny parts would keep its tiny
    // real part.
    if (mpfr_less_p(complex_size(root, w).get(), tol.get())) {
      roots.push_back({{big_zero(w), big_zero(w)}, true});
    } else if (mpfr_cmpabs(root.im.get(), tol.get()) < 0) {
      roots.push_back({{std::move(root.re), big_zero(w)}, true});
    } else if (mpfr_cmpabs(root.re.get(), tol.get()) < 0) {
      roots.push_back({{big_zero(w), std::move(root.im)}, false});
    } else {
      roots.push_back({std::move(root), false});
    }
  }
  // Conjugates whose parts match in size tie on both keys and keep the order in which they were
  // found.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& x, const Root& y) {
    const int by_im = order_abs(x.z.im, y.z.im);
    if (by_im != 0) return by_im < 0;
    return order(x.z.re, y.z.re) < 0;
  });

  std::vector<PyValue> out;
  out.reserve(n);
  for (const Root& root : roots) {
    if (root.real) {
      out.push_back(bigfloat_to_value(bigfloat_round(root.z.re, p)));
    } else {
      // A complex value holds doubles, so roots that are not real lose the bits beyond double
      // precision, while real ones keep p bits.
      out.push_back(PyValue::from_complex(bigfloat_to_f64(bigfloat_round(root.z.re, p)),
                                          bigfloat_to_f64(bigfloat_round(root.z.im, p))));
    }
  }
  return Result(list_from_vec(std::move(out)));
}

}  // namespace qv
