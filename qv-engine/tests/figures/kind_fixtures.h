/*
 * Builds the inputs and outputs that figure tests put into a context by hand, and checks the SVG
 * that comes back. Outputs are written as JSON text and parsed on the way in, while given inputs
 * stay plain text whatever type they are declared with, so reading them is left to the code under
 * test. The helpers share no state and can be called in any order.
 */
#pragma once
// Shared pieces of the figure-kind tests: a figure context built by hand,
// declared inputs, and a check that a body is well-formed SVG with finite
// numbers.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/figures/context.h"
#include "qv_engine/json/json.h"

namespace qv::figures::testing {

// A bad text marks the test as failed but does not stop it, and an empty Json stands in for the
// value.
inline Json parse_json(std::string_view text) {
  JsonParse p = json_parse(text);
  EXPECT_TRUE(p.ok) << text;
  return p.ok ? std::move(p.value) : Json();
}

// The JSON comes second here but last in OutputEntry, so that unit and meaning can be left out.
inline OutputEntry output(std::string name, std::string_view json, std::string unit = "", std::string meaning = "") {
  return OutputEntry{std::move(name), std::move(unit), std::move(meaning), parse_json(json)};
}

inline FigureInput declared(std::string symbol, std::string type, std::string unit = "") {
  FigureInput fi;
  InputSpec s;
  // Symbol and type are stored twice, in the spec and in the input itself. The copies for the spec
  // must come before the moves below, which leave the parameters unspecified.
  s.symbol = symbol;
  s.type = type;
  fi.spec = s;
  fi.symbol = std::move(symbol);
  fi.type = std::move(type);
  fi.unit = std::move(unit);
  return fi;
}

inline GivenInput given(std::string name, std::string text) {
  return GivenInput{std::move(name), InputValue::text(std::move(text))};
}

// Tags balance, every element is closed, and no attribute holds a number
// that is not finite.
inline ::testing::AssertionResult well_formed_svg(std::string_view body) {
  // The names of the elements still open, innermost last; a closing tag must match the last one.
  std::vector<std::string> open;
  std::size_t i = 0;
  while ((i = body.find('<', i)) != std::string_view::npos) {
    const std::size_t close = body.find('>', i);
    if (close == std::string_view::npos) return ::testing::AssertionFailure() << "unclosed tag at " << i;
    std::string_view tag = body.substr(i + 1, close - i - 1);
    if (!tag.empty() && tag[0] == '/') {
      std::string name(tag.substr(1));
      if (open.empty() || open.back() != name)
        return ::testing::AssertionFailure() << "unexpected </" << name << "> at " << i;
      open.pop_back();
    } else if (!tag.empty() && tag.back() == '/') {
      // self-closing
    } else {
      std::size_t end = tag.find(' ');
      // With no space in the tag, end is npos and substr takes the whole tag as the name.
      open.emplace_back(tag.substr(0, end));
    }
    i = close + 1;
  }
  if (!open.empty()) return ::testing::AssertionFailure() << "<" << open.back() << "> never closed";
  // The quoted forms catch an attribute that is one number, those with a comma catch lists of
  // points.
  for (std::string_view bad : {"\"NaN\"", "\"inf\"", "\"-inf\"", "NaN,", ",NaN", "inf,", ",inf"}) {
    if (body.find(bad) != std::string_view::npos)
      return ::testing::AssertionFailure() << "non-finite number " << bad;
  }
  return ::testing::AssertionSuccess();
}

inline std::size_t count_of(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t i = hay.find(needle); i != std::string_view::npos; i = hay.find(needle, i + 1)) ++n;
  return n;
}

}  // namespace qv::figures::testing
