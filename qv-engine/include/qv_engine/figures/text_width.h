#pragma once
// How wide a figure text is drawn. The desktop rasterises figures with the
// DejaVu faces it embeds (Sans and Sans Mono, each regular and bold): the
// figures lay out their texts with those faces' advance widths, so that no
// text leaves the picture or runs into another.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::figures {

enum class FigureFace : uint8_t { Sans, Bold, Mono, MonoBold };

struct TextStyle {
  FigureFace face = FigureFace::Sans;
  double size = 12;  // in user units
};

// The styles of the style sheet's text classes.
namespace text_style {
inline constexpr TextStyle kTick{FigureFace::Mono, 14};       // "qvp-t": tick and category labels
inline constexpr TextStyle kAxisLabel{FigureFace::Bold, 15};  // "qvp-l"
inline constexpr TextStyle kNote{FigureFace::MonoBold, 15};   // "qvp-mt": note line, marker text
inline constexpr TextStyle kBarValue{FigureFace::Bold, 13};   // "qvp-bt"
inline constexpr TextStyle kLegend{FigureFace::Sans, 13};     // "qvp-lt"
inline constexpr TextStyle kValue{FigureFace::Mono, 13};      // "qvp-vt"
inline constexpr TextStyle kDocument{FigureFace::Sans, 12};   // the document's own font
}  // namespace text_style

// The style a text element of this class is drawn in ("qvp-ht" takes its
// size from the element; 12 here); the document's own for any other class.
TextStyle class_text_style(std::string_view cls);

// Parts of the size a text reaches above and below its baseline (the
// ascenders and descenders of Latin letters).
inline constexpr double kTextAscent = 0.76;
inline constexpr double kTextDescent = 0.24;

// Texts keep this far inside the picture's edges, and this far apart.
inline constexpr double kTextEdge = 2;
inline constexpr double kTextGap = 4;

// The drawn width of a text in user units: the sum of its characters'
// advances, as the SVG shows the text (a run of white space is one space; a
// character the writer replaces by U+FFFD is measured as U+FFFD). A
// character no face has is drawn as a box of its hexadecimal code. Kerning
// only narrows these faces' texts, so the measure does not undercut them.
double text_width(std::string_view text, TextStyle style);

// The text when it is at most max_width wide; else its longest beginning
// that fits with "…" appended, cut at a space when one lies in the last
// third of what fits. Empty when not even "…" fits.
std::string fit_text(std::string_view text, double max_width, TextStyle style);

}  // namespace qv::figures
