#pragma once
// Letters of a text and the shift of a letter pair along the alphabet.
#include <string>
#include <string_view>

namespace qv::figures {

// The ASCII letters A to Z and a to z of the text, in order, case kept.
std::string ascii_letters(std::string_view text);
// (upper(out) - upper(in)) modulo 26, from 0 to 25; both are ASCII letters.
int letter_shift(char in, char out);

}  // namespace qv::figures
