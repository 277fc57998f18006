// The attribute scan of the figure guard and the number guard of one value.
#include <array>

#include "desktop/compute/svg_guard.h"

namespace desktop {

namespace {

constexpr std::array<std::string_view, 14> kNumberAttributes = {
    "x", "y", "r", "cx", "cy", "x1", "y1", "x2", "y2", "rx", "ry", "width", "height", "points"};

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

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
  size_t token_start = 0, token_len = 0;
  auto flush = [&] {
    if (token_len > 0) out += svg_number(value.substr(token_start, token_len));
    token_len = 0;
  };
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const char last = token_len > 0 ? value[i - 1] : '\0';
    bool joins = false;
    if ((c >= '0' && c <= '9') || c == '.') {
      joins = true;
    } else if (c == '+' || c == '-') {
      joins = token_len == 0 || last == 'e' || last == 'E';
    } else if (c == 'e' || c == 'E') {
      joins = token_len > 0;
    }
    if (joins) {
      if (token_len == 0) token_start = i;
      ++token_len;
    } else {
      flush();
      out += c;
    }
  }
  flush();
  return out;
}

}  // namespace desktop
