// The native entry: from a key and the given inputs to a body call.
#include <cstdio>
#include <string>
#include <utility>

#include "qv_engine/debug_switches.h"
#include "qv_engine/runtime/boundary.h"
#include "registration/debug_text.h"
#include "registration/range_check.h"
#include "signal_processing/registration/dispatch.h"

namespace sp {

qv::PyValue default_value(Default d) {
  switch (d) {
    case Default::Required:
    case Default::None: return qv::PyValue::none();
    case Default::Int1: return qv::PyValue::from_int(1);
    case Default::Float1: return qv::PyValue::from_float(1.0);
    case Default::Float0: return qv::PyValue::from_float(0.0);
    case Default::Symmetric: return qv::value_from_str("symmetric");
  }
  return qv::PyValue::none();
}

qv::NativeResult dispatch_entry(const ProcEntry& entry, const qv::NativeInputs& inputs) {
  if (entry.body == nullptr || entry.params.size() > kMaxProcParams)
    return qv::NativeResult::not_handled();
  for (const ProcParam& p : entry.params)
    if (!p.optional() && inputs.find(p.symbol) == inputs.end()) return qv::NativeResult::not_handled();
  // A run that left the range of floats is the inputs' doing: it is answered
  // as rejected inputs, with the reason, and never checked by a second run.
  RangeRun first = run_for_range(entry, inputs);
  if (first.verdict == RangeVerdict::Beyond) {
    if (qv::procedure_debug_enabled()) {
      std::string line = "out of range: ";
      line += first.result.ok() ? std::string("a result that is not finite") : py_error_debug(first.result.error());
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    first.result = qv::PyValue::none();
    return qv::NativeResult::failed(beyond_range_reason(entry, inputs));
  }
  return run_checked(std::move(first.result), inputs, entry.body, entry.params);
}

void native_dispatch(qv::NativeResult& result, std::string_view key,
                     const qv::NativeInputs& inputs) {
  std::optional<ProcEntry> entry = find_proc_entry(key);
  if (!entry) {
    result = qv::NativeResult::not_handled();
    return;
  }
  result = dispatch_entry(*entry, inputs);
}

}  // namespace sp
