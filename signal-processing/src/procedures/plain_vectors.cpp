// Plain-number paths: the per-thread switch, bulk work steps, reading lists
// of Floats and Complex values, and the small kernels the bodies share.
#include "procedures/plain_vectors.h"

#include <cmath>
#include <limits>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"

namespace sp::plain {

namespace {
// Lets procedure bodies work on arrays of doubles instead of runtime values. A body asks the
// per-thread switch, converts its lists with the readers, which refuse a list holding any
// unsuitable element, pays for the work through the bulk charge, and turns results back into
// runtime lists. The peak search only counts its steps and leaves the charging to its caller.
constinit thread_local bool t_enabled = true;
}  // namespace

bool enabled() { return t_enabled; }

GeneralPathsOnly::GeneralPathsOnly() : saved_(t_enabled) { t_enabled = false; }
// Restoring the saved value rather than setting true lets guards nest: when an inner one ends, the
// outer one still holds.
GeneralPathsOnly::~GeneralPathsOnly() { t_enabled = saved_; }

qv::PyStatus charge(uint64_t n) {
  if (n == 0) return qv::Unit{};
  // Always through work_steps, so that an installed cancellation flag is
  // polled here as it is by single steps.
  const qv::WorkBudget& w = qv::work_budget();
  const uint64_t limit = w.limit;
  // Already past the limit: the next single step fails.
  if (w.count > limit) return qv::work_steps(1);
  // Cannot wrap, since count is at most limit here. With limit 100 and count 97 the room is 3: n =
  // 3 passes, while n = 5 charges 4 and leaves the count at 101.
  const uint64_t room = limit - w.count;
  if (n <= room) return qv::work_steps(n);
  // The steps up to the limit pass; the next one fails and is counted.
  return qv::work_steps(room + 1);
}

namespace {

const std::vector<qv::PyValue>* items_of(const qv::PyValue& seq) {
  if (seq.is(qv::PyKind::List)) return &seq.seq().items;
  if (seq.is(qv::PyKind::Tuple)) return &seq.tuple().items;
  return nullptr;
}

}  // namespace

// An empty sequence gives an empty vector, which is not the same as nullopt.
std::optional<std::vector<double>> floats_of(const qv::PyValue& seq) {
  const std::vector<qv::PyValue>* items = items_of(seq);
  if (items == nullptr) return std::nullopt;
  std::vector<double> out(items->size());
  for (size_t i = 0; i < items->size(); ++i) {
    const qv::PyValue& v = (*items)[i];
    if (!v.is(qv::PyKind::Float)) return std::nullopt;
    out[i] = v.as_float();
  }
  return out;
}

const std::vector<qv::PyValue>* float_items(const qv::PyValue& seq) {
  const std::vector<qv::PyValue>* items = items_of(seq);
  if (items == nullptr) return nullptr;
  for (const qv::PyValue& v : *items)
    if (!v.is(qv::PyKind::Float)) return nullptr;
  return items;
}

std::optional<std::vector<Cplx>> complexes_of(const qv::PyValue& seq) {
  const std::vector<qv::PyValue>* items = items_of(seq);
  if (items == nullptr) return std::nullopt;
  std::vector<Cplx> out(items->size());
  for (size_t i = 0; i < items->size(); ++i) {
    const qv::PyValue& v = (*items)[i];
    if (v.is(qv::PyKind::Float))
      out[i] = Cplx{v.as_float(), 0.0};
    else if (v.is(qv::PyKind::Complex))
      out[i] = Cplx{v.re(), v.im()};
    else
      return std::nullopt;
  }
  return out;
}

qv::PyValue float_list(std::span<const double> xs) { return qv::list_from_floats(xs); }

qv::PyValue complex_list(std::span<const Cplx> zs) {
  std::vector<qv::PyValue> items;
  items.reserve(zs.size());
  for (const Cplx& z : zs) items.push_back(qv::PyValue::from_complex(z.re, z.im));
  return qv::list_from_vec(std::move(items));
}

qv::PyResult<double> complex_magnitude(double re, double im) {
  // An infinite part outweighs a NaN one, as in C's hypot.
  if ((std::isnan(re) && std::isinf(im)) || (std::isinf(re) && std::isnan(im)))
    return std::numeric_limits<double>::infinity();
  const double m = qv::complex_abs(std::fabs(re), std::fabs(im));
  // Only finite parts can overflow; an infinite part rightly has an infinite magnitude.
  if (std::isfinite(re) && std::isfinite(im) && std::isinf(m)) return qv::PyError::overflow();
  return m;
}

// Needs at least one value, hence the early return in first_peak.
double first_max(std::span<const double> values) {
  size_t best = 0;
  for (size_t i = 1; i < values.size(); ++i)
    if (values[best] < values[i]) best = i;
  return values[best];
}

bool reaches_tiny_peak(double peak, double value, double scale) {
  // Zero has no binary exponent to scale by.
  if (scale == 0.0) return peak <= value;
  // For scale 2^-1040, k is 1040 and the tolerance becomes 1e-09; unscaled it would round to 17
  // units of the smallest subnormal.
  const int k = -std::ilogb(scale);
  return std::ldexp(peak, k) - 1e-09 * std::ldexp(scale, k) <= std::ldexp(value, k);
}

PeakSearch first_peak(std::span<const double> values, double scale) {
  PeakSearch r;
  if (values.empty()) return r;
  const double peak = first_max(values);
  r.steps = values.size() - 1;
  const bool tiny = scale < kTinyPeakScale;
  const double threshold = peak - 1e-09 * scale;
  for (size_t i = 0; i < values.size(); ++i) {
    // Counted before the test, so the matching element is included: {1, 3, 3} with scale 3 gives
    // index 1 and 2 + 8 = 10 steps.
    r.steps += 4;
    if (tiny ? reaches_tiny_peak(peak, values[i], scale) : threshold <= values[i]) {
      r.index = static_cast<int64_t>(i);
      return r;
    }
  }
  // Reached for instance when the first value is NaN: it stays the maximum and every comparison
  // with it fails.
  return r;
}

}  // namespace sp::plain
