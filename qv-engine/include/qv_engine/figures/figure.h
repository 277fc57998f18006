#pragma once
// The SVG frame shared by every figure: the draft a figure kind returns, the
// finished record, the drawing surface, the style classes, the number forms
// of coordinates and the wrapping of a draft into a complete document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve/given.h"

namespace qv::figures {

// A figure as a kind draws it. The body may hold the placeholder "CLIPID",
// which push_figure replaces by the figure's clip id.
struct FigureDraft {
  std::string title;
  std::string body;
  std::string caption;
};

// A finished figure as the desktop shows it.
struct FigureRecord {
  std::string slug;
  std::string title;
  std::string svg;
  std::string caption;
};

// At most this many figures per answer.
inline constexpr std::size_t kMaxFigures = 4;

// The drawing surface, in SVG user units (origin top left, y downward).
namespace surface {
inline constexpr double kWidth = 520;
inline constexpr double kHeight = 340;
inline constexpr double kPlotLeft = 96;
inline constexpr double kPlotRight = 504;
inline constexpr double kPlotTop = 44;
inline constexpr double kPlotBottom = 278;
inline constexpr double kPlotWidth = 408;
inline constexpr double kPlotHeight = 234;
}  // namespace surface

// Class names by series index (taken modulo 4).
std::string_view curve_class(std::size_t i);   // "qvp-c", "qvp-c2", ...
std::string_view dot_class(std::size_t i);     // "qvp-d", ...
std::string_view bar_class(std::size_t i);     // "qvp-b", ... (also legend swatches)
std::string_view band_class(std::size_t i);    // "qvp-s", ...

// The one style sheet of every figure (30 rules, 1230 characters).
std::string_view figure_style_sheet();

// The fill attribute of a shape drawn in the colour a figure is shown on
// (white; the desktop's dark theme writes its own dark colour in its place):
// a legend swatch inside the plot stands on such a backing, so that its
// see-through colour reads as its band's does and not mixed with the band
// behind it.
inline constexpr std::string_view kBackgroundFill = "fill=\"#ffffff\"";

// A character XML 1.0 allows in a document: tab, line feed, carriage
// return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
bool xml_text_char(int32_t cp);

// The one way text enters figure SVG: "&" "<" ">" and the double quote as
// entities (the apostrophe stays), and every character XML does not allow
// (another control character, U+FFFE, U+FFFF, and each broken UTF-8
// sequence, a surrogate's included) as U+FFFD, so that the document stays
// well-formed XML whatever the text holds.
std::string xml_escape(std::string_view text);

// Number forms of figure SVG. A NaN is "NaN", the infinities "inf" and
// "-inf"; negative zero keeps its sign.
std::string svg_num(double v);  // "{}": shortest round-trip decimal, never an exponent
std::string svg_f1(double v);   // "{:.1}"
std::string svg_f2(double v);   // "{:.2}"
std::string svg_f0(double v);   // "{:.0}"

// The capability key with every "_" replaced by "-".
std::string key_slug(std::string_view key);
// " Your inputs: a = 1, b = 2." from the first 8 given inputs; empty when
// there are none.
std::string caption_suffix(std::span<const GivenInput> given);

// Wraps a draft into a record and appends it, unless the draft is absent or
// the list already holds kMaxFigures figures.
void push_figure(std::string_view suffix, std::string_view slug, std::vector<FigureRecord>& list,
                 std::optional<FigureDraft> draft);

}  // namespace qv::figures
