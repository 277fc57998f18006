// The figure SVG guard on arbitrary text. In the guarded output, every
// number of a geometry attribute, read as an SVG reader reads numbers
// (greedily, so "1.5.5" is 1.5 then .5), is within the limit. The path
// clipper's output keeps that promise alone, and the number guard's output
// also comes back unchanged from a second pass.
#include <array>
#include <cmath>
#include <string>

#include "desktop/compute/svg_guard.h"
#include "fuzz_support.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The end of the SVG number that starts at i (sign, digits, point, digits,
// exponent), or i when none starts there.
size_t svg_number_end(std::string_view s, size_t i) {
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t digits = 0;
  while (j < s.size() && digit(s[j])) ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    size_t k = j + 1, frac = 0;
    while (k < s.size() && digit(s[k])) ++k, ++frac;
    if (frac > 0 || digits > 0) j = k, digits += frac;
  }
  if (digits == 0) return i;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exp_digits = 0;
    while (k < s.size() && digit(s[k])) ++k, ++exp_digits;
    if (exp_digits > 0) j = k;
  }
  return j;
}

void require_numbers_within_limit(std::string_view value, std::string_view input) {
  size_t i = 0;
  while (i < value.size()) {
    const size_t end = svg_number_end(value, i);
    if (end == i) {
      ++i;
      continue;
    }
    const std::string_view token = value.substr(i, end - i);
    const std::optional<double> x = desktop::read_svg_decimal(token);
    FUZZ_REQUIRE(x && std::fabs(*x) <= desktop::kSvgNumberLimit,
                 std::string(token) + " in " + fuzz::shown(value) + " from " + fuzz::shown(input));
    i = end;
  }
}

constexpr std::array<std::string_view, 15> kGuarded = {"x",  "y",  "r",  "cx", "cy",    "x1",     "y1",    "x2",
                                                       "y2", "rx", "ry", "width", "height", "points", "d"};

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '-' || c == '_';
}

// Every attribute value that the guard guards, found the way the guard
// finds them.
void require_guarded_attributes(std::string_view svg, std::string_view input) {
  size_t scan = 0;
  while (scan < svg.size()) {
    const size_t eq = svg.find("=\"", scan);
    if (eq == std::string_view::npos) return;
    size_t name_start = eq;
    while (name_start > scan && name_char(svg[name_start - 1])) --name_start;
    const size_t close = svg.find('"', eq + 2);
    if (close == std::string_view::npos) return;
    const std::string_view name = svg.substr(name_start, eq - name_start);
    const bool attribute = name_start > scan && svg[name_start - 1] == ' ';
    bool guarded = false;
    for (std::string_view g : kGuarded) guarded = guarded || g == name;
    if (attribute && guarded) require_numbers_within_limit(svg.substr(eq + 2, close - eq - 2), input);
    scan = close + 1;
  }
}

}  // namespace

FUZZ_TARGET(text) {

  const std::string guarded = desktop::guard_figure_svg(text);
  require_guarded_attributes(guarded, text);

  const std::string clipped = desktop::clip_figure_path(text);
  FUZZ_REQUIRE(!clipped.empty() || text.empty(), fuzz::shown(text));
  require_numbers_within_limit(clipped, text);

  const std::string numbers = desktop::guard_number_text(text);
  require_numbers_within_limit(numbers, text);
  FUZZ_REQUIRE(desktop::guard_number_text(numbers) == numbers, fuzz::shown(text));
}
