// Label texts of axes, legends and titles, with Unicode letter case.
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <memory>

#include "figures/labels.h"
#include "qv_engine/runtime/strings.h"

namespace qv::figures {

namespace {

// The first code point and its length in bytes; an invalid sequence counts
// as one byte and no letter.
std::pair<UChar32, size_t> first_char(std::string_view s) {
  if (s.empty()) return {-1, 0};
  int32_t i = 0;
  UChar32 c = 0;
  const int32_t n = static_cast<int32_t>(std::min<size_t>(s.size(), 8));
  U8_NEXT(s.data(), i, n, c);
  return {c, static_cast<size_t>(i)};
}

std::string case_map(std::string_view s, bool upper) {
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &e), ucasemap_close);
  if (U_FAILURE(e)) return std::string(s);
  std::string out(s.size() * 3 + 8, '\0');
  const int32_t len = static_cast<int32_t>(s.size());
  int32_t n = upper ? ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(), len, &e)
                    : ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(), len, &e);
  if (U_FAILURE(e) || n < 0) return std::string(s);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

bool is_white_space(std::string_view ch) {
  auto [c, n] = first_char(ch);
  return n > 0 && c >= 0 && u_isUWhiteSpace(c);
}

std::string capitalize_first(std::string_view text) {
  auto [c, n] = first_char(text);
  if (n == 0) return {};
  if (c < 0) return std::string(text);
  return case_map(text.substr(0, n), true) + std::string(text.substr(n));
}

std::string decapitalize_first_word(std::string_view text) {
  auto [c0, n0] = first_char(text);
  if (n0 == 0 || c0 < 0 || !u_isupper(c0)) return std::string(text);
  // The rest of the first word must be lower-case letters, at least one.
  size_t pos = n0;
  size_t count = 1;
  while (pos < text.size()) {
    auto [c, n] = first_char(text.substr(pos));
    if (c >= 0 && u_isUWhiteSpace(c)) break;
    if (c < 0 || !u_islower(c)) return std::string(text);
    ++count;
    pos += n;
  }
  if (count < 2) return std::string(text);
  return case_map(text.substr(0, n0), false) + std::string(text.substr(n0));
}

std::string strip_unit_suffix(std::string_view text) {
  if (text.empty() || text.back() != ')') return std::string(text);
  size_t at = text.rfind(" (");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at));
}

std::string tail_text(std::string_view text, std::size_t m) {
  if (m < 2) m = 2;
  std::vector<size_t> offs = utf8_offsets(text);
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

std::string join(std::span<const std::string> list, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += sep;
    out += list[i];
  }
  return out;
}

}  // namespace qv::figures
