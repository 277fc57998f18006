// The attribute scan of the figure guard and the number guard of one value.
#include <array>

#include "desktop/compute/svg_guard.h"
#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {

constexpr std::array<std::string_view, 14> kNumberAttributes = {
    "x", "y", "r", "cx", "cy", "x1", "y1", "x2", "y2", "rx", "ry", "width", "height", "points"};

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The end of the number starting at i, taken as an SVG reader takes it: an
// optional sign, digits with at most one point (one digit at least), and an
// exponent only when a digit follows its letter and optional sign. So
// "1.5.5" is 1.5 then .5, and "9e9e" is 9e9 then "e": no number the renderer
// reads can hide inside a longer token. i itself when no number starts there.
size_t svg_number_end(std::string_view s, size_t i) {
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t digits = 0;
  while (j < s.size() && qv::utf8::is_ascii_digit(s[j])) ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    size_t k = j + 1, fraction = 0;
    while (k < s.size() && qv::utf8::is_ascii_digit(s[k])) ++k, ++fraction;
    if (digits + fraction > 0) j = k, digits += fraction;
  }
  if (digits == 0) return i;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exponent_digits = 0;
    while (k < s.size() && qv::utf8::is_ascii_digit(s[k])) ++k, ++exponent_digits;
    if (exponent_digits > 0) j = k;
  }
  return j;
}

// A character that continues a number written right before it.
bool joins_number(char c) { return qv::utf8::is_ascii_digit(c) || c == '.' || c == 'e' || c == 'E'; }

bool number_attribute(std::string_view name) {
  for (std::string_view a : kNumberAttributes)
    if (a == name) return true;
  return false;
}

}  // namespace

std::string guard_figure_svg(std::string_view svg) {
  std::string out;
  out.reserve(svg.size() + svg.size() / 16);
  size_t scan = 0;  // start of the text still to be scanned
  while (scan < svg.size()) {
    const size_t eq = svg.find("=\"", scan);
    if (eq == std::string_view::npos) break;
    size_t name_start = eq;
    while (name_start > scan && name_char(svg[name_start - 1])) --name_start;
    const std::string_view name = svg.substr(name_start, eq - name_start);
    const size_t value_start = eq + 2;
    const size_t close = svg.find('"', value_start);
    if (close == std::string_view::npos) break;
    out.append(svg.substr(scan, value_start - scan));
    const std::string_view value = svg.substr(value_start, close - value_start);
    // Only a whole attribute name after a space, as the figure builder writes
    // them: not the tail of another name, not glued to the previous
    // attribute's closing quote.
    const bool attribute = name_start > scan && svg[name_start - 1] == ' ';
    if (attribute && name == "d") {
      out += clip_figure_path(value);
    } else if (attribute && number_attribute(name)) {
      out += guard_number_text(value);
    } else {
      out.append(value);
    }
    out += '"';
    scan = close + 1;
  }
  out.append(svg.substr(std::min(scan, svg.size())));
  return out;
}

std::string guard_number_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    const size_t end = svg_number_end(value, i);
    if (end == i) {
      out += value[i++];
      continue;
    }
    const std::string_view token = value.substr(i, end - i);
    const std::string guarded = svg_number(token);
    const bool clamped = guarded != token;
    // A clamped number must not run into the text around it ("1.2" then
    // "100000" would read as 1.21, "100000" then ".5" as 100000.5): a space
    // keeps them apart.
    if (clamped && !out.empty() && guarded[0] != '-' && joins_number(out.back())) out += ' ';
    out += guarded;
    if (clamped && end < value.size() && joins_number(value[end])) out += ' ';
    i = end;
  }
  return out;
}

}  // namespace desktop
