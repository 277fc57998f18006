#pragma once
// Texts as the engine reads and shows them: trimming white space, lower
// case, counting characters and joining. Characters and bytes that are not
// UTF-8 follow the one rule of qv_engine/text/utf8.h.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// The text without leading and trailing characters of the Unicode
// White_Space property (a byte that is not UTF-8 is no white space).
std::string_view trim_white_space(std::string_view text);

// The full Unicode case mappings, language-neutral: lower case (with
// SpecialCasing and the final sigma) and upper case (SpecialCasing). Bytes
// that are not UTF-8 stay as they are. Should the case mapping itself fail,
// only the ASCII letters are mapped.
std::string lower_text(std::string_view text);
std::string upper_text(std::string_view text);

// The number of characters.
size_t char_count(std::string_view text);

// The parts with sep between each two.
std::string join_texts(std::span<const std::string> parts, std::string_view sep);

// The character at text[i] (i < text.size()) appended to out as a message
// shows it, returning its length in bytes. A printable character
// (utf8::is_printable) stands as it is; any other is written as Python's
// repr escapes it: \t, \n and \r, \xNN below U+0100, \uNNNN, else
// \UNNNNNNNN, in lower-case hexadecimal. A byte that is not UTF-8 is written
// \udcNN, the code point Python's "surrogateescape" decoding gives it, so
// that it cannot be mistaken for the character U+00NN.
size_t append_visible_char(std::string& out, std::string_view text, size_t i);

// Replaces every occurrence of from in s by to, left to right, without
// looking again at replaced text; an empty from leaves s as it is.
void replace_all(std::string& s, std::string_view from, std::string_view to);

}  // namespace qv
