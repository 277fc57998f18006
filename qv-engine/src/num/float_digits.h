#pragma once
// Shortest round-trip digits of a double, and the texts built on them.
#include <bit>
#include <cstddef>

namespace qv {

static_assert(std::endian::native == std::endian::little, "the digit words are laid out little-endian");

// Writes x as std::to_chars(first, last, x, std::chars_format::scientific)
// writes it (the shortest digits that read back as x, the nearest of them
// to x, then ties to even; "d[.ddd]e±XX"), and returns the end. The buffer
// must hold 32 characters. Normal doubles take a direct method with a table
// of powers of ten; zeros, subnormals, infinities and NaNs take to_chars.
// The program writes repr and JSON texts; this form is the one the tests and
// benchmarks hold against std::to_chars, for the digits the three share.
char* shortest_scientific(char* first, double x);

// A finite, non-zero x as Python's float repr writes it: the same digits in
// fixed notation for 1e-4 <= |x| < 1e16 (at least one digit after the
// point), otherwise "d[.ddd]e±XX". The buffer must hold 32 characters, of
// which at most 25 are the text; gives its end.
char* shortest_repr_chars(char* out, double x);

// The same with fixed notation from 1e-5 on and the exponent unpadded
// ("1e-7", "1e+16"): the engine's JSON number text of a finite, non-zero x.
char* shortest_json_chars(char* out, double x);

}  // namespace qv
