// The native entry: from a key and the given inputs to a body call.
#include <array>
#include <utility>

#include "qv_engine/runtime/boundary.h"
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
  // The arguments live in a fixed array: the body owns them for the call and
  // may consume or replace them.
  std::array<qv::PyValue, kMaxProcParams> args;
  for (size_t i = 0; i < entry.params.size(); ++i) {
    const ProcParam& p = entry.params[i];
    auto found = inputs.find(p.symbol);
    if (found != inputs.end()) {
      args[i] = qv::value_from_arg(found->second);
    } else if (p.optional()) {
      args[i] = default_value(p.fallback);
    } else {
      return qv::NativeResult::not_handled();  // the converted values go with args
    }
  }
  qv::PyResult<qv::PyValue> first = entry.body(ProcArgs(args.data(), entry.params.size()));
  for (qv::PyValue& a : args) a = qv::PyValue::none();
  return run_checked(std::move(first), inputs, entry.body, entry.params);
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
