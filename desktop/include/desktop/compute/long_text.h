#pragma once
// Long values shown in part. A list is cut after its last whole value that
// fits, and says how many values it leaves out; a partial number would read
// as a value of its own ("−1 …" for −10.9584).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

// The decimal text of n with a comma between groups of three digits.
std::string group_digits(uint64_t n);

// "1,852 more values", "1 more value".
std::string more_values_text(uint64_t hidden);

struct LongTextCut {
  std::string shown;           // the text itself, or its kept part and the ellipsis
  bool cut = false;
  bool list_cut = false;       // cut after a whole value of a list
  uint64_t kept_values = 0;    // a list cut after a whole value: the values kept
  uint64_t hidden_values = 0;  // and those left out (both 0 for any other text)
};

// A text of at most `max_chars` characters (counted as utf8_length counts
// them) is shown whole. A longer list is cut after the last of its values
// that ends within the first `max_chars` characters, followed by the list's
// own separator and "…" ("[1, 2, …"); a nested list (a matrix) is cut at a
// value too, with the lists closed before it kept whole. A list is a text
// that begins with "[" or, with `bare_list`, any text, read as values
// separated by commas without brackets ("1, 2, 3"). Quoted texts and
// braced objects (a complex number {"re":…,"im":…}) count as one value
// each. Any other text, or a list whose first value alone is longer, is
// cut after `max_chars` characters followed by " …".
LongTextCut cut_long_text(std::string_view text, size_t max_chars, bool bare_list = false);

}  // namespace desktop
