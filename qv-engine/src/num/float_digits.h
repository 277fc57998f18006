#pragma once
// Shortest round-trip digits of a double in std::to_chars' scientific form.
#include <cstddef>

namespace qv {

// Writes x as std::to_chars(first, last, x, std::chars_format::scientific)
// writes it (the shortest digits that read back as x, the nearest of them
// to x, then ties to even; "d[.ddd]e±XX"), and returns the end. The buffer
// must hold 32 characters. Normal doubles take a direct method with a table
// of powers of ten; zeros, subnormals, infinities and NaNs take to_chars.
char* shortest_scientific(char* first, double x);

// The same digits of a finite, non-zero x without their layout: written to
// digits (at most 17; the buffer must hold 32), with exp10 the decimal
// exponent of the first digit; gives their count.
int shortest_digits(double x, char* digits, int& exp10);

}  // namespace qv
