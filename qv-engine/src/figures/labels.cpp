// Label texts of axes, legends and titles, with Unicode letter case.
#include <unicode/uchar.h>

#include "figures/labels.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {

namespace {

// The first code point and its length in bytes; a byte that is not UTF-8
// is one character and no letter (code point -1).
std::pair<UChar32, size_t> first_char(std::string_view s) {
  if (s.empty()) return {-1, 0};
  UChar32 c;
  const size_t n = utf8::next(s, 0, c);
  return {c, n};
}

}  // namespace

bool is_white_space(std::string_view ch) {
  return !ch.empty() && utf8::is_white_space(first_char(ch).first);
}

std::string capitalize_first(std::string_view text) {
  auto [c, n] = first_char(text);
  if (n == 0) return {};
  if (c < 0) return std::string(text);
  return upper_text(text.substr(0, n)) + std::string(text.substr(n));
}

std::string decapitalize_first_word(std::string_view text) {
  auto [c0, n0] = first_char(text);
  if (n0 == 0 || c0 < 0 || !u_isupper(c0)) return std::string(text);
  // The rest of the first word must be lower-case letters, at least one.
  size_t pos = n0;
  size_t count = 1;
  while (pos < text.size()) {
    auto [c, n] = first_char(text.substr(pos));
    if (utf8::is_white_space(c)) break;
    if (c < 0 || !u_islower(c)) return std::string(text);
    ++count;
    pos += n;
  }
  if (count < 2) return std::string(text);
  return lower_text(text.substr(0, n0)) + std::string(text.substr(n0));
}

std::string strip_unit_suffix(std::string_view text) {
  if (text.empty() || text.back() != ')') return std::string(text);
  size_t at = text.rfind(" (");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at));
}

std::string tail_text(std::string_view text, std::size_t m) {
  if (m < 2) m = 2;
  std::vector<size_t> offs = utf8::offsets(text);
  size_t count = offs.size() - 1;
  if (count <= m) return std::string(text);
  return ".." + std::string(text.substr(offs[count - (m - 2)]));
}

std::string output_axis_label(std::span<const OutputEntry> outputs, const OutputRef& ref) {
  std::string base = ref.name;
  std::string unit_part;
  for (const OutputEntry& e : outputs) {
    if (e.name != ref.name) continue;
    if (!e.meaning.empty()) base = e.meaning;
    if (!e.unit.empty() && e.unit != "1") unit_part = " (" + e.unit + ")";
    break;
  }
  std::string entry_part = ref.entry ? ", entry " + std::to_string(*ref.entry + 1) : std::string();
  return shorten_text(capitalize_first(base), 48) + entry_part + unit_part;
}

}  // namespace qv::figures
