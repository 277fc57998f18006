#pragma once
// Label texts of axes, legends and titles.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "qv_engine/figures/context.h"

namespace qv::figures {

// The first character of the text is Unicode white space.
bool is_white_space(std::string_view ch);

// "Meaning, entry k (unit)" of an output reference.
std::string output_axis_label(std::span<const OutputEntry> outputs, const OutputRef& ref);
// The first character in upper case (its full Unicode mapping).
std::string capitalize_first(std::string_view text);
// The first character lowered when the first word is an ordinary
// capitalised word ("Doppler" but not "BPSK" or "Q").
std::string decapitalize_first_word(std::string_view text);
// Without a trailing " (...)" part.
std::string strip_unit_suffix(std::string_view text);
// At most m characters keeping the end: "..{}"; m at least 2.
std::string tail_text(std::string_view text, std::size_t m);

}  // namespace qv::figures
