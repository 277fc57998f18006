#pragma once
// The model document of the signal-processing model: one line of UTF-8 JSON
// with its procedures, documented questions, quantity kinds, phrase labels
// and reading terms, built into the program.
#include <string_view>

namespace sp {

// The whole document text; it lives as long as the program.
std::string_view model_document();

}  // namespace sp
