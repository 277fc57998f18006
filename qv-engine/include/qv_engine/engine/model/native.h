#pragma once
// The contract between the engine and a model's native dispatcher, which
// computes native procedures. The engine only holds and calls it; it never
// depends on any particular model.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/model/arg_value.h"
#include "qv_engine/engine/model/text_map.h"
#include "qv_engine/json/json.h"

namespace qv {

// Every accepted input of a call, by exact symbol: numbers in SI units as the
// number form, coerced inputs as coercion returned them. Optional inputs not
// given are absent (the dispatcher supplies their defaults).
using NativeInputs = TextMap<ArgValue>;

// One computed output. A complex number is the object {"re", "im"}; a
// non-finite float is null.
struct NativeOutput {
  std::string symbol;
  Json value;
  bool operator==(const NativeOutput&) const = default;
};

// Exactly one of done, failed or not handled.
struct NativeResult {
  enum class State : unsigned char { NotHandled, Done, Failed };
  State state = State::NotHandled;
  // Done: the outputs in the order the procedure produced them, and how far a
  // checking re-run disagreed (0 for agreement, NaN or +infinity when the
  // re-run failed).
  std::vector<NativeOutput> outputs;
  double residual = 0.0;
  // Failed: a message for the user, without a final period.
  std::string message;

  static NativeResult done(std::vector<NativeOutput> outputs, double residual) {
    NativeResult r;
    r.state = State::Done;
    r.outputs = std::move(outputs);
    r.residual = residual;
    return r;
  }
  static NativeResult failed(std::string message) {
    NativeResult r;
    r.state = State::Failed;
    r.message = std::move(message);
    return r;
  }
  static NativeResult not_handled() { return NativeResult{}; }
};

// The dispatcher: fills the result for the procedure key and the inputs. An
// empty function means the model has no dispatcher.
using NativeFn = std::function<void(NativeResult& result, std::string_view key, const NativeInputs& inputs)>;

}  // namespace qv
