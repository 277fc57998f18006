#pragma once
// The guard a figure's SVG text passes before it is rasterised: the numbers
// of a fixed set of geometry attributes are clamped to +-100000 (an overflow
// becomes 0), and straight-line paths reaching far outside the 520 by 340
// drawing area are clipped to a box around it. Everything else is copied
// byte for byte. Pure text transforms without state, safe on any thread.
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The largest magnitude a guarded number keeps.
inline constexpr double kSvgNumberLimit = 100000.0;

// The whole SVG text, guarded: the values of "x", "y", "r", "cx", "cy",
// "x1", "y1", "x2", "y2", "rx", "ry", "width", "height" and "points" go
// through guard_number_text, those of "d" through clip_figure_path, when the
// attribute name follows white space. A value without a closing quote ends
// the scan; the rest is copied unchanged.
std::string guard_figure_svg(std::string_view svg);

// An attribute value with each of its numbers passed through svg_number;
// separators and anything that is not a number stay as they are. Numbers
// are cut as an SVG reader cuts them (an optional sign, digits with at most
// one point, an exponent only with digits), so "1.5.5" is 1.5 then .5 and
// "9e9e" is 9e9 then "e"; a clamped number gets a space before or after it
// where it would otherwise run into a digit, a point or an exponent letter.
std::string guard_number_text(std::string_view value);

// One number token: kept exactly when it is not a decimal number or its
// magnitude is at most 100000; "0" when it overflows a double; otherwise
// "100000" or "-100000".
std::string svg_number(std::string_view token);

// A double with at most two decimals: rounded to two, then trailing zeros and
// a trailing point removed ("12.35", "7.5", "100", "-0"). A value that is not
// finite gives "0".
std::string two_decimal_text(double value);

// The value of a "d" attribute. A path of absolute M and L commands with an
// even count of numbers in each, reaching beyond +-3000, is clipped to the box
// x in [-4000, 4520], y in [-4000, 4340]; a path within +-3000 is kept
// exactly; any other path is number-guarded. "M0,0" when nothing is left.
std::string clip_figure_path(std::string_view d);

// A decimal number token (optional sign, digits with an optional point, an
// optional exponent) read as a double; an overflow reads as an infinity of its
// sign, an underflow as a zero. nullopt for any other text.
std::optional<double> read_svg_decimal(std::string_view token);

}  // namespace desktop
