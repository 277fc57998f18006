// Two figures drawn from the answer alone: a matrix-valued output as a heat
// map, and how far each letter of a text input moved along the alphabet in
// a text output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/letter_shift.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace {

// Drafts two figures straight from the request's given inputs and computed outputs. The heat map
// takes the first output that reads as a matrix of more than one cell. The letter figure reduces a
// text input and a string output to their ASCII letters, pairs them by position and turns each
// pair into one bar through letter_shift. Both take the first match in the order of the context's
// lists and return nothing when no candidate fits.
constexpr std::size_t kMaxShiftBars = 40;
constexpr std::size_t kMinLetters = 2;
constexpr std::size_t kMaxLetters = 400;

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Indexes b with positions of a, so b must be at least as long as a; letter_shift_figure passes
// only strings of equal length.
std::optional<FigureDraft> shift_figure(const FigureContext& ctx, const std::string& in_name,
                                        const std::string& out_name, const std::string& a, const std::string& b) {
  std::vector<std::string> labels;
  BarSeries series;
  const std::size_t n = a.size();
  for (std::size_t i = 0; i < n && i < kMaxShiftBars; ++i) {
    // The braces build a two-character string such as "HK"; with parentheses the first letter
    // would be taken as a repeat count.
    labels.push_back(std::string{a[i], b[i]});
    series.values.push_back(static_cast<double>(letter_shift(a[i], b[i])));
  }
  if (labels.size() < 2) return std::nullopt;
  FigureDraft d;
  std::vector<BarSeries> all{series};
  bar_chart(d.body, labels, all, {}, "Letter (in, out)", "Shift in the alphabet", ctx.summary);
  d.title = "How far each letter of " + in_name + " moves";
  // The caption spells out 40, so it has to change together with kMaxShiftBars.
  d.caption = "For each letter of " + in_name + " and the same position of " + out_name +
              ": how many places along the alphabet (A to Z, wrapping round) it moved" +
              (n > kMaxShiftBars ? " (first 40 letters)" : "") + ".";
  return d;
}

}  // namespace

std::string ascii_letters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

int letter_shift(char in, char out) {
  // Both letters are folded to upper case first, so for ASCII letters d lies between -25 and 25.
  const int d = (ascii_upper(out) - 'A') - (ascii_upper(in) - 'A');
  // The remainder keeps the sign of d in C++, hence the second step: X to A gives d = -23, then
  // -23 + 26 = 3.
  return ((d % 26) + 26) % 26;
}

std::optional<FigureDraft> matrix_output_figure(const FigureContext& ctx) {
  for (const auto& o : ctx.outputs) {
    if (o.name.find("edge") != std::string::npos) continue;
    auto m = matrix_from_json(o.value);
    // matrix_from_json returns only non-empty rows of equal length, so the first row's size holds
    // for the whole matrix.
    if (!m || m->empty() || (m->size() == 1 && (*m)[0].size() == 1)) continue;
    const std::size_t rows = m->size(), cols = (*m)[0].size();
    std::vector<std::string> row_labels, col_labels;
    for (std::size_t i = 1; i <= rows; ++i) row_labels.push_back(std::to_string(i));
    for (std::size_t j = 1; j <= cols; ++j) col_labels.push_back(std::to_string(j));
    FigureDraft d;
    matrix_heat_map(d.body, *m, row_labels, col_labels, ctx.summary);
    const std::string label = shorten_text(o.meaning.empty() ? o.name : o.meaning, 60);
    d.title = computed_title(label) + " (" + std::to_string(rows) + " x " + std::to_string(cols) + ")";
    d.caption = "Each cell is one entry of " + o.name + " for your inputs (row by row; shade by size and sign).";
    return d;
  }
  return std::nullopt;
}

std::optional<FigureDraft> letter_shift_figure(const FigureContext& ctx) {
  for (const auto& g : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || fi->type != "text") continue;
    auto text = value_as_text(g.value);
    if (!text) return std::nullopt;
    const std::string a = ascii_letters(*text);
    for (const auto& o : ctx.outputs) {
      if (!o.value.is_string()) continue;
      const std::string b = ascii_letters(o.value.as_string());
      // Pairing by position needs equal letter counts after filtering: "Hi, Bob" and "KL ERE" both
      // keep five letters and match.
      if (b.size() != a.size() || a.size() < kMinLetters || a.size() > kMaxLetters) continue;
      if (auto d = shift_figure(ctx, g.name, o.name, a, b)) return d;
    }
  }
  return std::nullopt;
}

}  // namespace qv::figures
