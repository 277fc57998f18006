#pragma once
// Calling a function value on one double, and the first derivative of such a
// function by Ridders' extrapolation of central differences.
#include "qv_engine/runtime/value.h"

namespace qv {

// f(Float(x)) read as a double: Type "object is not callable" unless f is a
// Function; an error of the call or of the conversion comes back unchanged.
PyResult<double> call_f64(const PyValue& f, double x);

// f'(x) from a tableau of at most 12 central differences whose step starts
// at 0.1 * max(|x|, 1) and shrinks by 1.4 each row, extrapolated by factors
// of 1.96. At most 24 calls of f; the first failing call is the result.
PyResult<double> diff_ridders(const PyValue& f, double x);

}  // namespace qv
