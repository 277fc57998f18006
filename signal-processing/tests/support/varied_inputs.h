#pragma once
// Inputs varied from a worked example: every number written in them, in a
// text or as a value, scaled by a function of its place and its value.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv_engine/engine/solve/given.h"

namespace sp_test {

// A text with each number in it scaled by scale(i, x), the i-th number x: a
// whole number stays whole (and keeps away from 0). Digits within a word
// (a unit such as m^2, a name such as a1) are left as they are.
template <typename Scale>
std::string scaled_text(std::string_view text, Scale scale) {
  std::string out;
  size_t i = 0, count = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool starts = (c >= '0' && c <= '9') || (c == '.' && i + 1 < text.size() && text[i + 1] >= '0' &&
                                                   text[i + 1] <= '9');
    const bool in_word = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_' ||
                                   text[i - 1] == '^' || text[i - 1] == '.');
    double x = 0;
    const auto r = starts && !in_word ? std::from_chars(text.data() + i, text.data() + text.size(), x)
                                      : std::from_chars_result{text.data() + i, std::errc::invalid_argument};
    const size_t end = static_cast<size_t>(r.ptr - text.data());
    if (r.ec != std::errc() ||
        (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '_'))) {
      out += c;
      ++i;
      continue;
    }
    const std::string_view literal = text.substr(i, end - i);
    double y = scale(count++, x);
    char buf[40];
    if (literal.find_first_of(".eE") == std::string_view::npos) {
      y = std::round(y);
      if (y == 0 && x != 0) y = 1;
      out.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(y)).ptr);
    } else {
      out.append(buf, std::to_chars(buf, buf + sizeof buf, y, std::chars_format::general, 6).ptr);
    }
    i = end;
  }
  return out;
}

template <typename Scale>
std::vector<qv::GivenInput> scaled_inputs(const std::vector<qv::GivenInput>& inputs, Scale scale) {
  std::vector<qv::GivenInput> out;
  size_t count = 0;
  // Each input numbers its values on from the last input's.
  auto counted = [&](size_t, double x) { return scale(count++, x); };
  for (const qv::GivenInput& g : inputs) {
    if (g.value.is_text()) {
      out.push_back({g.name, qv::InputValue::text(scaled_text(g.value.as_text(), counted))});
    } else if (g.value.is_integer()) {
      const double y = std::round(counted(0, static_cast<double>(g.value.as_integer())));
      out.push_back({g.name, qv::InputValue::integer(y == 0 && g.value.as_integer() != 0 ? 1
                                                                                      : static_cast<int64_t>(y))});
    } else {
      out.push_back({g.name, qv::InputValue::number(counted(0, g.value.as_number()))});
    }
  }
  return out;
}

}  // namespace sp_test
