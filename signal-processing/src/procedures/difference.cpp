// Difference-equation filtering: the direct-form equation and the FIR, IIR,
// impulse-response and step-response bodies that drive it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "procedures/exact_sum.h"
#include "procedures/filter_private.h"
#include "procedures/plain_vectors.h"
#include "procedures/wide_real.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace {

// The difference equation on doubles. Per output sample n the general
// routine takes, for each feed-forward k, a subtraction and a comparison
// and (when k <= n) a product; the same for each feedback k >= 1; and one
// division: all known in advance, so charged before the work, a block of
// samples at a time (so that a raised cancellation flag is seen during a
// long input).
//
// Each output is the exact sum of its terms rounded once, so the order in
// which a short sum takes them does not change its bits: the term of the
// previous output comes last, which lets the others be summed while that
// output is still being computed, and the previous output stays in a
// register rather than going through memory. A sum that the short method
// cannot settle goes to the general one with its terms in the general
// path's order.
constexpr size_t kShortTerms = 8;  // sums of fewer terms are settled inline

// The coefficients and signals of one run: plain arrays, and the input
// read from the given list's items (all Floats) where they are.
struct Taps {
  const double* b;
  const double* neg_a;  // -a[k]
  const PyValue* x;
  const double* y;  // the outputs so far
};

// The short sum of output n, with its kb feed-forward and ka - 1 feedback
// terms (fixed at compile time when KB and KA are not 0) and prev the
// previous output: gives whether the inline method settled it in sum.
template <size_t KB, size_t KA>
inline bool short_sum(const Taps& t, size_t n, size_t kb, size_t ka, double prev, double& sum) {
  const size_t nkb = KB ? KB : kb;
  const size_t nka = KA ? KA : ka;
  // The first term starts the sum: adding it to zero is exact (a -0.0 in
  // place of +0.0 there changes no later sum or error term, and the final
  // s + c adds the +0.0 of c); an infinite or NaN term fails the size test.
  const double first = t.b[0] * t.x[n].as_float();
  plain::Compensated total{first, 0.0, 0.0};
  double size = std::fabs(first);  // the terms' magnitudes summed
#pragma GCC unroll 4
  for (size_t k = 1; k < nkb; ++k) {
    const double term = t.b[k] * t.x[n - k].as_float();
    size += std::fabs(term);
    total.add(term);
  }
#pragma GCC unroll 4
  for (size_t k = 2; k < nka; ++k) {
    const double term = t.neg_a[k] * t.y[n - k];
    size += std::fabs(term);
    total.add(term);
  }
  if (nka > 1) {
    const double term = t.neg_a[1] * prev;
    size += std::fabs(term);
    total.add(term);
  }
  // s + c is then the exact sum, so its one rounding is fsum's.
  sum = total.s + total.c;
  return size < plain::kShortSumLimit && total.exact();
}

// The short sum of a full output (every term present, counts fixed at
// compile time) where every term is known to be below 2^996 in magnitude,
// so that the terms' magnitudes sum below the inline method's limit without
// being summed: the loop is bound by the processor's floating-point adders,
// and this spares them that sum. The error terms' exactness is
// gathered from their bits (any non-zero error, infinity or NaN leaves a bit
// set once the sign is shifted out). The sum is the one short_sum gives.
template <size_t KB, size_t KA>
inline bool bounded_short_sum(const Taps& t, size_t n, double prev, double& sum) {
  struct {
    double s, c;
    uint64_t lost;
    void add(double x) { lost |= std::bit_cast<uint64_t>(plain::compensated_step(s, c, x)) << 1; }
  } total{t.b[0] * t.x[n].as_float(), 0.0, 0};
#pragma GCC unroll 4
  for (size_t k = 1; k < KB; ++k) total.add(t.b[k] * t.x[n - k].as_float());
#pragma GCC unroll 4
  for (size_t k = 2; k < KA; ++k) total.add(t.neg_a[k] * t.y[n - k]);
  if (KA > 1) total.add(t.neg_a[1] * prev);
  sum = total.s + total.c;
  return total.lost == 0;
}

// A double's magnitude as ordered bits (the sign shifted out): infinities
// and NaNs above every finite value.
inline uint64_t magnitude_bits(double v) { return std::bit_cast<uint64_t>(v) << 1; }

// The magnitude bits of 2^L for the largest L such that every coefficient
// times a value below 2^L lies below 2^996, or 0 (no value qualifies) when
// a coefficient is not finite.
uint64_t bounded_value_limit(std::span<const double> b, std::span<const double> a) {
  double cmax = 0.0;
  for (double c : b) cmax = std::max(cmax, std::fabs(c));
  for (size_t k = 1; k < a.size(); ++k) cmax = std::max(cmax, std::fabs(a[k]));
  if (!std::isfinite(cmax)) return 0;
  // cmax < 2^e.
  const int e = static_cast<int>((std::bit_cast<uint64_t>(cmax) >> 52) & 0x7ffu) - 1022;
  const int biased = std::min(996 - e + 1023, 2046);
  if (biased <= 0) return 0;
  return magnitude_bits(std::bit_cast<double>(static_cast<uint64_t>(biased) << 52));
}

PyResult<PyValue> plain_difference_filter(const std::vector<double>& b, const std::vector<double>& a,
                                          const std::vector<PyValue>& x) {
  constexpr size_t kBlock = 4096;
  const size_t nb = b.size(), na = a.size(), nx = x.size();
  const double a0 = a[0];
  const bool unit_a0 = a0 == 1.0;
  std::vector<double> neg_a(na);
  for (size_t k = 0; k < na; ++k) neg_a[k] = -a[k];
  // The inputs are read from the given list's items (all Floats, checked
  // by the caller); the outputs are kept as doubles for the feedback (the
  // array is written before being read) and make the result list at the
  // end.
  const std::unique_ptr<double[]> yd = std::make_unique_for_overwrite<double[]>(nx);
  const Taps taps{b.data(), neg_a.data(), x.data(), yd.get()};
  std::vector<double> terms(nb + na);
  // The terms of output n in the general path's order.
  auto general_terms = [&](size_t n, size_t kb, size_t ka) {
    size_t t = 0;
    for (size_t k = 0; k < kb; ++k) terms[t++] = b[k] * x[n - k].as_float();
    for (size_t k = 1; k < ka; ++k) terms[t++] = neg_a[k] * yd[n - k];
    return std::span<const double>(terms.data(), t);
  };
  // From output max(nb, na) - 1 on every output has all its terms, so a
  // filter of up to four coefficients on each side takes a loop with its
  // counts fixed there.
  const size_t full_from = std::max(nb, na) - 1;
  // While every input and output so far lies below the limit (checked as
  // each is made; a value that does not stops the bounded sums for the rest
  // of the run), full outputs take bounded_short_sum.
  const uint64_t value_limit = bounded_value_limit(b, a);
  auto run = [&]<size_t KB, size_t KA>() -> PyResult<PyValue> {
    double prev = 0.0;  // the previous output
    bool bounded = value_limit != 0;
    for (size_t start = 0; start < nx; start += kBlock) {
      const size_t stop = std::min(nx, start + kBlock);
      uint64_t steps = 0;
      if (start >= full_from) {
        // Every output of the block has all its terms.
        steps = (stop - start) * (3 * nb + 3 * (na - 1) + 1);
      } else {
        for (size_t n = start; n < stop; ++n) {
          steps += 2 * nb + std::min(nb, n + 1);
          steps += 2 * (na - 1) + std::min(na - 1, n) + 1;
        }
      }
      QV_CHECK(plain::charge(steps));
      for (size_t n = start; n < stop; ++n) {
        bounded = bounded && magnitude_bits(x[n].as_float()) < value_limit;
        const size_t kb = std::min(nb, n + 1);
        const size_t ka = std::min(na, n + 1);
        double sum;
        bool settled;
        if (KB != 0 && n >= full_from) {
          settled = bounded ? bounded_short_sum<KB, KA>(taps, n, prev, sum)
                            : short_sum<KB, KA>(taps, n, kb, ka, prev, sum);
        } else {
          settled = kb + ka - 1 < kShortTerms && short_sum<0, 0>(taps, n, kb, ka, prev, sum);
        }
        if (!settled) sum = plain::exact_sum_general(general_terms(n, kb, ka));
        // A division by 1.0 gives its dividend's bits; skipping it shortens
        // the chain from one output to the next.
        prev = unit_a0 ? sum : sum / a0;
        yd[n] = prev;
        bounded = bounded && magnitude_bits(prev) < value_limit;
      }
    }
    return qv::list_from_floats(std::span<const double>(yd.get(), nx));
  };
  auto with_na = [&]<size_t KB>() -> PyResult<PyValue> {
    switch (na) {
      case 1: return run.template operator()<KB, 1>();
      case 2: return run.template operator()<KB, 2>();
      case 3: return run.template operator()<KB, 3>();
      case 4: return run.template operator()<KB, 4>();
      default: return run.template operator()<0, 0>();
    }
  };
  switch (nb) {
    case 1: return with_na.template operator()<1>();
    case 2: return with_na.template operator()<2>();
    case 3: return with_na.template operator()<3>();
    case 4: return with_na.template operator()<4>();
    default: return run.template operator()<0, 0>();
  }
}

// The difference equation as given, a0 being a[0].
PyResult<PyValue> direct_form(const PyValue& b, const PyValue& a, const PyValue& a0, const PyValue& x) {
  if (plain::enabled()) {
    std::optional<std::vector<double>> bs = plain::floats_of(b);
    std::optional<std::vector<double>> as = plain::floats_of(a);
    const std::vector<PyValue>* xs = plain::float_items(x);
    if (bs && as && xs) return plain_difference_filter(*bs, *as, *xs);
  }
  const std::vector<PyValue>& bs = items(b);
  const std::vector<PyValue>& as = items(a);
  const std::vector<PyValue>& xs = items(x);
  const int64_t nb = static_cast<int64_t>(bs.size());
  const int64_t na = static_cast<int64_t>(as.size());
  const int64_t nx = static_cast<int64_t>(xs.size());
  std::vector<PyValue> y;
  y.reserve(xs.size());
  std::vector<PyValue> terms;
  for (int64_t n = 0; n < nx; ++n) {
    const PyValue nv = I(n);
    terms.clear();
    for (int64_t k = 0; k < nb; ++k) {
      QV_TRY(PyValue lag, qv::py_sub(nv, I(k)));
      QV_TRY(bool inside, qv::py_le(I(0), lag));
      if (!inside) continue;
      QV_TRY(PyValue t, qv::py_mul(bs[static_cast<size_t>(k)], xs[static_cast<size_t>(n - k)]));
      push_value(terms, std::move(t));
    }
    for (int64_t k = 1; k < na; ++k) {
      QV_TRY(PyValue lag, qv::py_sub(nv, I(k)));
      QV_TRY(bool inside, qv::py_le(I(0), lag));
      if (!inside) continue;
      QV_TRY(PyValue neg, qv::py_unary_neg(as[static_cast<size_t>(k)]));
      QV_TRY(PyValue t, qv::py_mul(neg, y[static_cast<size_t>(n - k)]));
      push_value(terms, std::move(t));
    }
    QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(terms)));
    QV_TRY(PyValue yn, qv::py_truediv(sum, a0));
    push_value(y, std::move(yn));
  }
  return qv::list_from_vec(std::move(y));
}

// The smallest and largest magnitudes among the non-zero items of a list of
// Floats (both 0 when every item is 0); nothing when an item is not a Float.
std::optional<std::pair<double, double>> nonzero_range(const std::vector<PyValue>& list) {
  double low = INFINITY, high = 0.0;
  for (const PyValue& v : list) {
    if (!v.is(qv::PyKind::Float)) return std::nullopt;
    const double m = std::fabs(v.as_float());
    if (m == 0.0) continue;
    low = std::min(low, m);
    high = std::max(high, m);
  }
  if (high == 0.0) low = 0.0;
  return std::pair{low, high};
}

// Powers of two that lift the coefficients (b and a alike) and the samples.
struct Lift {
  int coefficients = 0;
  int samples = 0;
};

// The lift for coefficients and samples whose products could fall below the
// normal doubles (a coefficient and a sample of about 1e-170 multiply to 0):
// the largest coefficient and the largest sample are each lifted to about 1
// where they lie below it. Scaling b and a by one power of two leaves the
// outputs unchanged and scaling x scales them, exactly, as long as no
// product, sum or quotient leaves the normal doubles; so the lifted run gives
// the plain run's bits wherever that one kept its digits. Nothing when no
// product can come near the subnormals (or the lift would change nothing).
std::optional<Lift> underflow_lift(const std::vector<PyValue>& b, const std::vector<PyValue>& a,
                                   const std::vector<PyValue>& x) {
  const std::optional<std::pair<double, double>> rb = nonzero_range(b), ra = nonzero_range(a),
                                                  rx = nonzero_range(x);
  if (!rb || !ra || !rx || rb->second == 0.0 || rx->second == 0.0) return std::nullopt;
  // The filter's values below 2^-960 in magnitude (a margin above the
  // subnormals, for sums and feedback).
  constexpr int kLowest = -960;
  const double coefficient_low = ra->second == 0.0 ? rb->first : std::min(rb->first, ra->first);
  const double coefficient_high = std::max(rb->second, ra->second);
  if (std::ilogb(coefficient_low) + std::ilogb(rx->first) >= kLowest) return std::nullopt;
  const Lift lift{std::max(0, -std::ilogb(coefficient_high)), std::max(0, -std::ilogb(rx->second))};
  if (lift.coefficients == 0 && lift.samples == 0) return std::nullopt;
  return lift;
}

// The difference equation with every value on the wide exponent range (a
// double's mantissa and a power of two of its own), for a lifted run whose
// outputs left the doubles (a filter whose outputs grow from tiny inputs far
// beyond them): each product is the product of the two mantissas (the bits
// of the plain product wherever that one is a normal double) with the sum of
// their exponents; the terms of an output are brought to one scale, the
// largest in [1, 2), summed exactly, and the sum divided by a[0] on the wide
// range, so that each output is kept normalised: one whose terms cancel far
// below their own size (its sum among the subnormals at that scale) keeps
// its digits in the division and in the products it later enters. Nothing
// leaves the doubles then but the digits of terms more than 2^1022 below the
// largest, far below the rounding of the products themselves. Each output is
// scaled back once: an infinity where it lies beyond the doubles, as in the
// plain run. Charged as the plain path is.
PyResult<PyValue> wide_difference_filter(const std::vector<double>& b, const std::vector<double>& a,
                                         const std::vector<double>& x) {
  const size_t nb = b.size(), na = a.size(), nx = x.size();
  std::vector<WideReal> bs(nb), neg_as(na), xs(nx);
  for (size_t k = 0; k < nb; ++k) bs[k] = wide_signed(b[k]);
  for (size_t k = 0; k < na; ++k) neg_as[k] = wide_signed(-a[k]);
  for (size_t k = 0; k < nx; ++k) xs[k] = wide_signed(x[k]);
  const WideReal a0 = wide_signed(a[0]);
  std::vector<WideReal> ys(nx);  // the outputs
  std::vector<WideReal> products(nb + na);
  std::vector<double> terms(nb + na);
  std::vector<double> y(nx);
  for (size_t n = 0; n < nx; ++n) {
    const size_t kb = std::min(nb, n + 1), ka = std::min(na, n + 1);
    QV_CHECK(plain::charge(2 * nb + kb + 2 * (na - 1) + (ka - 1) + 1));
    size_t t = 0;
    int64_t top = std::numeric_limits<int64_t>::min();
    auto add = [&](const WideReal& u, const WideReal& v) {
      if (u.m == 0.0 || v.m == 0.0) return;
      products[t] = u * v;
      top = std::max(top, products[t].e);
      ++t;
    };
    for (size_t k = 0; k < kb; ++k) add(bs[k], xs[n - k]);
    for (size_t k = 1; k < ka; ++k) add(neg_as[k], ys[n - k]);
    double sum = 0.0;
    if (t != 0) {
      for (size_t i = 0; i < t; ++i) terms[i] = wide_to_double(wide_scaled(products[i], -top));
      sum = plain::exact_sum_general(std::span<const double>(terms.data(), t));
    }
    if (sum == 0.0) {
      // No terms, or terms that cancel exactly: a zero signed as the plain
      // run signs it.
      ys[n] = {};
      y[n] = sum / a0.m;
    } else {
      ys[n] = wide_normalised(sum, top) / a0;
      y[n] = wide_to_double(ys[n]);
    }
  }
  return qv::list_from_floats(y);
}

// Whether every item of a list of Floats is finite.
bool all_finite(const PyValue& list) {
  for (const PyValue& v : items(list))
    if (!std::isfinite(v.as_float())) return false;
  return true;
}

}  // namespace

namespace filters {

PyValue scaled_floats(const std::vector<PyValue>& list, int e) {
  std::vector<double> v;
  v.reserve(list.size());
  for (const PyValue& item : list) v.push_back(std::ldexp(item.as_float(), e));
  return qv::list_from_floats(v);
}

PyResult<PyValue> difference_filter(const PyValue& b, const PyValue& a, const PyValue& x) {
  QV_TRY(PyValue a0, qv::py_getitem(a, I(0)));
  if (is_zero(a0)) return PyError::value("a[0] must not be 0");
  if (std::optional<Lift> lift = underflow_lift(items(b), items(a), items(x))) {
    const PyValue lifted_a = scaled_floats(items(a), lift->coefficients);
    const PyValue lifted_b = scaled_floats(items(b), lift->coefficients);
    QV_TRY(PyValue y, direct_form(lifted_b, lifted_a, items(lifted_a)[0], scaled_floats(items(x), lift->samples)));
    if (all_finite(y)) return scaled_floats(items(y), -lift->samples);
    // The lifted outputs left the doubles: every value then takes its own
    // power of two.
    return wide_difference_filter(*plain::floats_of(b), *plain::floats_of(a), *plain::floats_of(x));
  }
  return direct_form(b, a, a0, x);
}

}  // namespace filters

namespace {

// [1.0] + [0.0] * (n - 1), or [1.0] * n for the step.
PyResult<PyValue> impulse_signal(const PyValue& n) {
  QV_TRY(PyValue rest, qv::py_sub(n, I(1)));
  QV_TRY(PyValue zeros, qv::py_mul(qv::list_from_vec({F(0.0)}), rest));
  return qv::py_add(qv::list_from_vec({F(1.0)}), zeros);
}

PyResult<PyValue> response_body(ProcArgs args, const char* key, const char* symbol, bool step) {
  QV_TRY(auto in, take_args<3>(args, key));
  QV_TRY(PyValue b, require_number_list(std::move(in[0]), "b", 1, 1000));
  QV_TRY(PyValue a, require_number_list(std::move(in[1]), "a", 1, 1000));
  QV_TRY(PyValue n, require_whole(std::move(in[2]), "number of samples", 1, 100000));
  PyValue signal;
  if (step) {
    QV_TRY(PyValue ones, qv::py_mul(qv::list_from_vec({F(1.0)}), n));
    signal = std::move(ones);
  } else {
    QV_TRY(PyValue impulse, impulse_signal(n));
    signal = std::move(impulse);
  }
  QV_TRY(PyValue y, difference_filter(b, a, signal));
  return qv::dict_from_pairs({out(symbol, std::move(y))});
}

}  // namespace

PyResult<PyValue> proc_fir_filter_output(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "fir_filter_output"));
  QV_TRY(PyValue b, require_number_list_to_read(std::move(in[0]), "coefficients b", 1, 10000));
  QV_TRY(PyValue x, require_number_list_to_read(std::move(in[1]), "input x", 1, 100000));
  QV_TRY(PyValue y, difference_filter(b, qv::list_from_vec({F(1.0)}), x));
  return qv::dict_from_pairs({out("y", std::move(y))});
}

PyResult<PyValue> proc_iir_filter_output(ProcArgs args) {
  QV_TRY(auto in, take_args<3>(args, "iir_filter_output"));
  QV_TRY(PyValue b, require_number_list_to_read(std::move(in[0]), "b", 1, 1000));
  QV_TRY(PyValue a, require_number_list_to_read(std::move(in[1]), "a", 1, 1000));
  QV_TRY(PyValue x, require_number_list_to_read(std::move(in[2]), "input x", 1, 100000));
  QV_TRY(PyValue y, difference_filter(b, a, x));
  return qv::dict_from_pairs({out("y", std::move(y))});
}

PyResult<PyValue> proc_impulse_response(ProcArgs args) {
  return response_body(args, "impulse_response", "h", false);
}

PyResult<PyValue> proc_step_response(ProcArgs args) {
  return response_body(args, "step_response", "s", true);
}

}  // namespace sp
