#pragma once
// Text of doubles: Python's float repr and %g-style significant digits.
#include <string>

namespace qv {

// Python's repr of a float ("0.1", "1e-05", "1e+16", "-0.0", "nan", "inf").
std::string repr_float(double x);
// The standard %.{n}g text of x, with "nan", "inf", "-inf"; n = 0 acts as 1.
// A count above 65536 is a program fault.
std::string format_sig(double x, unsigned n);

}  // namespace qv
