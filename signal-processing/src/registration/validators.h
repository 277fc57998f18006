#pragma once
// Shared input validators and decibel routines of the procedure bodies.
// A rejection is a Value error whose message is the label followed by a
// fixed phrase ("sampling rate must be a positive finite number").
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "qv_engine/runtime/value.h"

namespace sp {

using qv::PyResult;
using qv::PyValue;

// A Float: an Int or Float (not a Bool), finite, > 0.
PyResult<PyValue> require_positive(PyValue value, std::string_view label);
// A Float: finite, >= 0 (-0.0 stays -0.0).
PyResult<PyValue> require_nonnegative(PyValue value, std::string_view label);
// A Float: finite.
PyResult<PyValue> require_real(PyValue value, std::string_view label);
// An Int (a BigInt for an integral Float beyond 64 bits) within the bounds
// that are given (nullopt leaves that side open).
PyResult<PyValue> require_whole(PyValue value, std::string_view label, std::optional<int64_t> lower,
                                std::optional<int64_t> upper);
// A new List of Floats from a List or Tuple of finite Ints or Floats whose
// length is within the counts.
PyResult<PyValue> require_number_list(PyValue value, std::string_view label, int64_t min_count,
                                      std::optional<int64_t> max_count);
// The same for a body that only reads the list it gets: a List of Floats
// comes back as it is, shared with whoever else holds it, rather than as a
// copy (which a body that only reads cannot tell apart).
PyResult<PyValue> require_number_list_to_read(PyValue value, std::string_view label, int64_t min_count,
                                              std::optional<int64_t> max_count);
// 20 log10(ratio) and 10 log10(ratio); the logarithm's errors pass through.
PyResult<PyValue> amplitude_db(PyValue ratio);
PyResult<PyValue> power_db(PyValue ratio);
// Whether a double, or a value that is a Float, lies below the normal
// doubles (0 or a subnormal): a product or quotient that came out there may
// have lost digits, or all of them.
inline bool below_normal(double x) { return std::fabs(x) < std::numeric_limits<double>::min(); }
bool below_normal(const PyValue& value);

}  // namespace sp
