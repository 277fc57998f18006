#pragma once
// Texts of the diagnostic lines: an error's debug text, a quoted literal of
// a message, and a residual in positional notation.
#include <string>
#include <string_view>

#include "qv_engine/runtime/result.h"

namespace sp {

// The message between double quotes with \" \\ \t \r \n \0 escaped, and
// characters that are not printable or that extend a grapheme (combining
// marks) written as \u{hex}. A byte that is not valid UTF-8 is written as
// \u{fffd}.
std::string debug_quoted(std::string_view text);

// "ZeroDivision", "Overflow", "Index" alone; every other kind as its name
// followed by the quoted message in parentheses: Value("...").
std::string py_error_debug(const qv::PyError& error);

// The shortest positional decimal text that reads back to x ("0.00000025",
// "3", "inf", "NaN"), never with an exponent.
std::string residual_text(double x);

}  // namespace sp
