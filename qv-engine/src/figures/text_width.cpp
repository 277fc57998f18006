// The drawn width of figure texts, from the advance widths of the DejaVu
// faces the desktop draws figures with.
#include "qv_engine/figures/text_width.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "qv_engine/figures/figure.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {

namespace {

struct AdvanceRun {
  char32_t first;
  uint16_t count;
  uint16_t advance;
};

#include "figures/dejavu_advances.inc"

constexpr double kUnitsPerEm = 2048;
// A character no face has is drawn as a box holding its code in
// hexadecimal: two columns of digits up to U+FFFF, three beyond.
constexpr double kHexBoxBmp = 0.72 * kUnitsPerEm;
constexpr double kHexBoxAstral = 1.05 * kUnitsPerEm;
constexpr char32_t kEllipsis = 0x2026;

std::span<const AdvanceRun> face_runs(FigureFace face) {
  switch (face) {
    case FigureFace::Bold: return kBoldRuns;
    case FigureFace::Mono: return kMonoRuns;
    case FigureFace::MonoBold: return kMonoBoldRuns;
    case FigureFace::Sans: break;
  }
  return kSansRuns;
}

// The advance of cp in the face, or -1 when the face lacks it.
int face_advance(FigureFace face, char32_t cp) {
  const std::span<const AdvanceRun> runs = face_runs(face);
  auto it = std::upper_bound(runs.begin(), runs.end(), cp,
                             [](char32_t c, const AdvanceRun& r) { return c < r.first; });
  if (it == runs.begin()) return -1;
  --it;
  if (cp - it->first >= it->count) return -1;
  return it->advance;
}

// The advance of cp in font units: from the face asked for, else from the
// widest of the faces the text falls back to, else the hexadecimal box.
double char_advance(FigureFace face, char32_t cp) {
  const int own = face_advance(face, cp);
  if (own >= 0) return own;
  int other = -1;
  for (FigureFace f : {FigureFace::Sans, FigureFace::Bold, FigureFace::Mono, FigureFace::MonoBold})
    if (f != face) other = std::max(other, face_advance(f, cp));
  if (other >= 0) return other;
  return cp <= 0xFFFF ? kHexBoxBmp : kHexBoxAstral;
}

// The characters of a text as the SVG shows them, each with its advance in
// font units: what the writer replaces is U+FFFD, and a run of white space
// is one space (the rest of the run has no width).
std::vector<std::pair<size_t, double>> shown_advances(std::string_view text, FigureFace face) {
  std::vector<std::pair<size_t, double>> out;  // (byte offset of the character's end, advance)
  bool after_space = false;
  size_t i = 0;
  while (i < text.size()) {
    UChar32 c;
    i += utf8::next_subpart(text, i, c);
    double advance = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!after_space) advance = char_advance(face, U' ');
      after_space = true;
    } else {
      after_space = false;
      const char32_t shown = xml_text_char(c) ? static_cast<char32_t>(c) : utf8::kReplacement;
      advance = char_advance(face, shown);
    }
    out.emplace_back(i, advance);
  }
  return out;
}

}  // namespace

TextStyle class_text_style(std::string_view cls) {
  if (cls == "qvp-t") return text_style::kTick;
  if (cls == "qvp-l") return text_style::kAxisLabel;
  if (cls == "qvp-mt") return text_style::kNote;
  if (cls == "qvp-bt") return text_style::kBarValue;
  if (cls == "qvp-lt") return text_style::kLegend;
  if (cls == "qvp-vt") return text_style::kValue;
  if (cls == "qvp-ht") return TextStyle{FigureFace::Mono, 12};
  return text_style::kDocument;
}

double text_width(std::string_view text, TextStyle style) {
  double units = 0;
  for (const auto& [end, advance] : shown_advances(text, style.face)) units += advance;
  return units * style.size / kUnitsPerEm;
}

std::string fit_text(std::string_view text, double max_width, TextStyle style) {
  const double scale = style.size / kUnitsPerEm;
  const std::vector<std::pair<size_t, double>> chars = shown_advances(text, style.face);
  double units = 0;
  for (const auto& c : chars) units += c.second;
  if (units * scale <= max_width) return std::string(text);
  const double room = max_width / scale - char_advance(style.face, kEllipsis);
  if (room < 0) return {};
  // The longest beginning that fits beside the ellipsis.
  size_t kept = 0;
  units = 0;
  while (kept < chars.size() && units + chars[kept].second <= room) units += chars[kept++].second;
  // A space in the last third of it ends the cut there instead.
  for (size_t k = kept; k > 0 && 3 * k >= 2 * kept; --k) {
    const size_t start = k == 1 ? 0 : chars[k - 2].first;
    const char ch = text[start];
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      kept = k - 1;
      break;
    }
  }
  size_t end = kept == 0 ? 0 : chars[kept - 1].first;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
    --end;
  return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

}  // namespace qv::figures
