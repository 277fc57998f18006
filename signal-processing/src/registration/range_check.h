#pragma once
// Runs that leave the range of floating-point numbers. A body whose inputs
// are too large or too small for its arithmetic either fails with an
// Overflow or ZeroDivision error (a divisor that underflowed to zero), meets
// a logarithm of an intermediate that underflowed ("math domain error"), or
// returns NaN or an infinity that no read of INF put there. Such a run is
// the inputs' doing, not a fault of the program: the dispatcher answers it
// as rejected inputs, with a reason that names the inputs involved.
#include <cstdint>
#include <string>

#include "qv_engine/engine/model/native.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/registration/dispatch.h"

namespace sp {

enum class RangeVerdict : uint8_t {
  Fits,       // a result dict whose non-finite values the body meant
  Beyond,     // the computation left the range of floats
  Undecided,  // any other failure (a rejected input, a fault of the program)
};

// The verdict on one run's result; `inf_reads` is how often the run read INF.
RangeVerdict range_verdict(const qv::PyResult<qv::PyValue>& result, uint64_t inf_reads);

// The body of `entry` run once on `inputs` (defaults for optional inputs
// left out), with the verdict on its result. Required inputs must be present.
struct RangeRun {
  qv::PyResult<qv::PyValue> result;
  RangeVerdict verdict;
};
RangeRun run_for_range(const ProcEntry& entry, const qv::NativeInputs& inputs);

// The reason given for a run of `entry` on `inputs` that went beyond the
// range: the inputs involved, found by running the body again with each
// number (or each list, scaled) brought to magnitude 1, and for a single
// number the limit it must keep to with the others as given, found by
// bisection. The extra runs take a bounded share of this thread's work
// budget; when it runs short, the reason names no input.
std::string beyond_range_reason(const ProcEntry& entry, const qv::NativeInputs& inputs);

}  // namespace sp
