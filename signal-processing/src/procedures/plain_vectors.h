#pragma once
// Plain-number paths of the vector bodies.
//
// The bodies compute through the runtime's values and operators, one work
// step per operator. When every element of their lists is a Float (or a
// Complex), the same results come from contiguous arrays of doubles: each
// plain path performs the very same floating-point operations in the same
// order, sums exactly where the general path calls fsum, and charges the
// work budget the same number of steps. Where the count is known in advance
// it is charged in bulk before the work, so a budget that runs out stops the
// plain path with the same "work limit" error, and leaves the same count, as
// the general path.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qv_engine/num/complex.h"
#include "qv_engine/runtime/value.h"

namespace sp::plain {

// A complex number as two doubles, real part first: the engine's own.
using Cplx = qv::Complex;

// Whether the bodies take their plain-number paths on this thread (on
// unless a GeneralPathsOnly guard is alive).
bool enabled();

// While alive, the bodies of this thread take their general paths only.
class GeneralPathsOnly {
 public:
  GeneralPathsOnly();
  ~GeneralPathsOnly();
  GeneralPathsOnly(const GeneralPathsOnly&) = delete;
  GeneralPathsOnly& operator=(const GeneralPathsOnly&) = delete;

 private:
  bool saved_;
};

// n work steps at once, with the outcome and the count that n single steps
// leave: Unsupported "work limit" when the limit is passed, the count then
// one past the limit (or one past where it stood, if already beyond). It
// goes through work_steps, so a raised cancellation flag stops it as it
// stops single steps.
qv::PyStatus charge(uint64_t n);

// The doubles of a List or Tuple whose elements are all Floats; nothing for
// any other value or element kind.
std::optional<std::vector<double>> floats_of(const qv::PyValue& seq);
// The items of a List or Tuple whose elements are all Floats, read in
// place; nothing for any other value or element kind. Valid while the
// sequence is alive and unchanged.
const std::vector<qv::PyValue>* float_items(const qv::PyValue& seq);
// The complex values of a List or Tuple whose elements are all Floats or
// Complex values, a Float x read as (x, +0.0); nothing otherwise.
std::optional<std::vector<Cplx>> complexes_of(const qv::PyValue& seq);

// A new List of Floats, of Complex values.
qv::PyValue float_list(std::span<const double> xs);
qv::PyValue complex_list(std::span<const Cplx> zs);

// |re + im j| as the runtime's abs gives it for a Complex: Overflow when
// finite parts have a magnitude beyond the float range.
qv::PyResult<double> complex_magnitude(double re, double im);

// The cleaning of chop_complex for a complex value and a tolerance (the
// product 1e-11 * scale): a part survives when tol < |part|, then 0.0 is
// added to it.
inline double chop_part(double part, double tol) {
  const double kept = tol < std::fabs(part) ? part : 0.0;
  return kept + 0.0;
}
inline constexpr uint64_t kChopSteps = 5;

// Below this scale first_peak_index compares the values scaled up by a
// power of two, so that its tolerance 1e-9 * scale stays relative to them.
inline constexpr double kTinyPeakScale = 1e-300;

// Whether value reaches peak - 1e-9 * scale for 0 <= scale < 1e-300: the
// three scaled by the power of two that brings scale into [1, 2) (exactly),
// the tolerance zero for a zero scale.
bool reaches_tiny_peak(double peak, double value, double scale);

// first_peak_index over doubles: the index, and the steps the general
// helper takes to find it (h - 1 comparisons for the maximum, four per
// element visited). Nothing for the index when no element qualifies (the
// helper's Overflow: values or a scale that overflowed).
struct PeakSearch {
  std::optional<int64_t> index;
  uint64_t steps = 0;
};
PeakSearch first_peak(std::span<const double> values, double scale);

// The runtime's max over a list of Floats: the first element, replaced only
// by a strictly larger one (a NaN never replaces nor is replaced); n - 1
// steps.
double first_max(std::span<const double> values);

}  // namespace sp::plain
