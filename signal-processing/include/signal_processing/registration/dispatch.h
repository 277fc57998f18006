#pragma once
// The model's native entry: finds a procedure by its key in a fixed table,
// hands its body the given inputs (with fixed defaults for optional inputs
// left out), and checks the result by running the body a second time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qv_engine/engine/model/native.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

// What stands in for an input that was not given: nothing (the input is
// required), or one of the fixed defaults.
enum class Default : uint8_t { Required, None, Int1, Float1, Float0, Symmetric };

// One input of a body, in the body's call order.
struct ProcParam {
  std::string_view symbol;
  Default fallback = Default::Required;
  constexpr bool optional() const { return fallback != Default::Required; }
};
using ProcParams = std::span<const ProcParam>;

// One procedure: its key, its body and its inputs in call order.
struct ProcEntry {
  std::string_view key;
  ProcBody body = nullptr;
  ProcParams params;
};

// No body takes more inputs than this.
inline constexpr size_t kMaxProcParams = 5;

// The entry whose key equals `key` byte for byte.
std::optional<ProcEntry> find_proc_entry(std::string_view key);
// The entries in key order (74 of them).
size_t proc_entry_count();
ProcEntry proc_entry_at(size_t index);

// The dynamic value of a default (None for Required too).
qv::PyValue default_value(Default d);

// The native entry (the model's NativeFn): NotHandled for an unknown key or
// a missing required input; Failed, with a reason naming the inputs
// involved, when the body's run left the range of floating-point numbers
// (an Overflow or ZeroDivision error, a logarithm of an intermediate that
// underflowed, or an output NaN or infinite that the body did not mean);
// else the checked run of the body.
void native_dispatch(qv::NativeResult& result, std::string_view key,
                     const qv::NativeInputs& inputs);
// The same for one entry; the dispatcher's work after the key is found.
qv::NativeResult dispatch_entry(const ProcEntry& entry, const qv::NativeInputs& inputs);

// Turns the body's first result into the native result: Failed for a Value
// error, NotHandled for any other error or a result that is not a dict, else
// Done with the outputs and the residual of a second run on inputs rebuilt
// from `inputs`. Writes diagnostic lines to standard error when QV_DEBUG is
// in the environment.
qv::NativeResult run_checked(qv::PyResult<qv::PyValue> first, const qv::NativeInputs& inputs,
                             ProcBody body, ProcParams params);

}  // namespace sp
