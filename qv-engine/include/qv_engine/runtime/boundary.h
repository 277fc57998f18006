#pragma once
// The crossing between the engine and the runtime: checked inputs in,
// JSON values out.
#include <cstddef>
#include <string>

#include "qv_engine/engine/model/arg_value.h"
#include "qv_engine/json/json.h"
#include "qv_engine/runtime/value.h"

namespace qv {

// The runtime value of a checked input.
PyValue value_from_arg(const ArgValue& arg);
// More nested containers than this in a result (a container that holds
// itself) is a program fault; it is also the deepest the JSON reader accepts,
// so every converted result writes and reads back.
inline constexpr size_t kMaxJsonValueDepth = kJsonMaxDepth;
Json value_to_json(const PyValue& v);
// The JSON number text of a double by the engine's float rule (null for NaN
// and the infinities is the caller's business: they give "nan", "inf" and
// "-inf", which are no JSON numbers).
std::string json_float_text(double x);
// The same text written at out (room for kJsonFloatTextMax characters);
// gives its end.
inline constexpr size_t kJsonFloatTextMax = 32;
char* json_float_chars(double x, char* out);

}  // namespace qv
