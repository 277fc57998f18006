// The text-prefix figures: the capability re-solved with the first 1, 2, ...
// letters of a text input, drawn as a line; with two text inputs, a grid
// over the prefixes of both drawn as a heat map.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "figures/chart.h"
#include "figures/labels.h"
#include "figures/text_prefix.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {
namespace {

// Lengths here count code points, not bytes. The lower bound matches prefix_line, which draws
// nothing with fewer than three values. The two plot limits cap the work whatever the budget
// leaves: at most 40 points on a line and 10 by 10 cells in a grid.
constexpr std::size_t kMinChars = 3;
constexpr std::size_t kMaxChars = 400;
constexpr uint64_t kMaxLinePoints = 40;
constexpr uint64_t kMaxGridSide = 10;
constexpr std::size_t kLabelChars = 6;

// Byte offsets of the character starts of valid UTF-8 text, plus the end;
// nothing when the text is not valid UTF-8.
std::optional<std::vector<std::size_t>> char_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  // ICU's macros index with int32_t, so a text too long for that is refused rather than read in
  // part.
  if (static_cast<std::size_t>(len) != text.size()) return std::nullopt;
  int32_t i = 0;
  while (i < len) {
    starts.push_back(static_cast<std::size_t>(i));
    UChar32 c;
    // U8_NEXT moves i past the whole character and sets c negative on an ill-formed sequence.
    U8_NEXT(s, i, len, c);
    if (c < 0) return std::nullopt;
  }
  // With the end added, starts[m] is the byte length of the first m characters and size() - 1 is
  // the character count. "aéb" gives 0, 1, 3, 4, so its first two characters take 3 bytes; an
  // empty text gives just 0.
  starts.push_back(text.size());
  return starts;
}

// U+0020 is the one space accepted: a tab, a digit or punctuation fails the text. An empty text
// passes, and the narrowing of the size is unchecked, so the caller tests the length first.
bool letters_and_spaces(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < len) {
    UChar32 c;
    U8_NEXT(s, i, len, c);
    if (c < 0) return false;
    if (c != 0x20 && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return false;
  }
  return true;
}

// The first m characters of a text.
std::string prefix(const std::string& text, const std::vector<std::size_t>& starts, uint64_t m) {
  // A length beyond the text gives the whole text. The starts must come from this same text and
  // hold at least its end, or the subtraction would wrap.
  const std::size_t idx = static_cast<std::size_t>(std::min<uint64_t>(m, starts.size() - 1));
  return text.substr(0, starts[idx]);
}


// A solve that fails and an answer without a number for r both come back as nothing, so callers
// treat them alike.
std::optional<double> evaluate(const FigureSolve& solve, const OutputRef& r, std::span<const GivenInput> inputs) {
  auto outs = solve(inputs);
  if (!outs) return std::nullopt;
  return output_number(*outs, r);
}

std::optional<FigureDraft> prefix_line(const FigureContext& ctx, FigureBudget& budget, const FigureSolve& solve,
                                       const OutputRef& r,
                                       const std::string& Y, const TextCandidate& cand) {
  const auto starts = char_starts(cand.text);
  if (!starts) return std::nullopt;
  const uint64_t L = starts->size() - 1;
  // With 0 or 1 evaluations left, prefix_lengths returns the full length alone, and the test for
  // three values below then ends the figure without a solve.
  const uint64_t k = std::min<uint64_t>(remaining_evaluations(budget), kMaxLinePoints);
  const std::vector<uint64_t> lengths = prefix_lengths(L, k);
  LineSeries series;
  double ymin = NAN, ymax = NAN;
  std::size_t present = 0;
  for (uint64_t m : lengths) {
    // The full text's answer is already in the context, so it costs no solve and the last point
    // agrees with the marked one.
    std::optional<double> y;
    if (m == L) {
      y = output_number(ctx.outputs, r);
    } else {
      y = evaluate(solve, r, inputs_with_text(ctx.given, cand.name, prefix(cand.text, *starts, m)));
    }
    if (y) {
      series.points.push_back(LinePoint::at(static_cast<double>(m), *y));
      ++present;
      // The NaN start has to be tested for, since std::min(NaN, y) would stay NaN.
      ymin = std::isnan(ymin) ? *y : std::min(ymin, *y);
      ymax = std::isnan(ymax) ? *y : std::max(ymax, *y);
    } else {
      series.points.push_back(LinePoint::gap());
    }
  }
  if (present < 3) return std::nullopt;
  // A line flat to within rounding is not drawn: around 1000 the values must spread by more than
  // 1e-9. The comparison includes equality so that a line of zeros, where both sides are 0, is
  // dropped too.
  if (std::max(std::fabs(ymin), std::fabs(ymax)) * 1e-12 >= ymax - ymin) return std::nullopt;
  const std::optional<double> v = output_number(ctx.outputs, r);
  // Three shorter prefixes may have values while the full input has none, and the marker and
  // caption need that one.
  if (!v) return std::nullopt;

  FigureDraft d;
  std::vector<LineSeries> all{std::move(series)};
  plot_frame(d.body, all, {}, 1, static_cast<double>(L), "Length of the prefix of " + cand.name, Y,
             LinePoint::at(static_cast<double>(L), *v), "your full input", ctx.summary, true, false);
  const std::string plain = strip_unit_suffix(Y);
  d.title = shorten_text(plain, 50) + " for growing prefixes of " + cand.name;
  d.caption = capitalize_first(plain) + " for the first 1, 2, ... letters of " + cand.name +
              "; the last point is your full input (" + output_ref_label(r) + " = " + format_sig(*v, 4) + ").";
  return d;
}

std::optional<FigureDraft> prefix_grid(const FigureContext& ctx, FigureBudget& budget, const FigureSolve& solve,
                                       const OutputRef& r,
                                       const std::string& Y, const TextCandidate& c1, const TextCandidate& c2) {
  const auto s1 = char_starts(c1.text);
  const auto s2 = char_starts(c2.text);
  if (!s1 || !s2) return std::nullopt;
  const uint64_t L1 = s1->size() - 1, L2 = s2->size() - 1;
  // Rounding the root down keeps side * side within the budget: 50 evaluations left give 7 by 7,
  // and fewer than 9 give no grid.
  const auto side = static_cast<uint64_t>(std::sqrt(static_cast<double>(remaining_evaluations(budget))));
  if (side < 3) return std::nullopt;
  const uint64_t k = std::min(side, kMaxGridSide);
  const std::vector<uint64_t> rows = prefix_lengths(L1, k);
  const std::vector<uint64_t> cols = prefix_lengths(L2, k);
  std::vector<std::vector<double>> cells(rows.size(), std::vector<double>(cols.size(), NAN));
  std::size_t finite = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < cols.size(); ++j) {
      std::optional<double> v;
      // Just the corner where both texts are whole is known already; a full row with a shorter
      // column still needs a solve.
      if (rows[i] == L1 && cols[j] == L2) {
        v = output_number(ctx.outputs, r);
      } else {
        auto inputs = inputs_with_text(ctx.given, c1.name, prefix(c1.text, *s1, rows[i]));
        // The second replacement starts from the first one's result, so the solve sees both
        // prefixes.
        inputs = inputs_with_text(inputs, c2.name, prefix(c2.text, *s2, cols[j]));
        v = evaluate(solve, r, inputs);
      }
      if (v) cells[i][j] = *v;
      // Cells without a value stay NaN, and an infinite one is stored but not counted towards the
      // four needed.
      if (std::isfinite(cells[i][j])) ++finite;
    }
  }
  if (finite < 4) return std::nullopt;
  FigureDraft d;
  matrix_heat_map(d.body, cells, prefix_labels(rows, c1.text), prefix_labels(cols, c2.text), ctx.summary);
  const std::string plain = strip_unit_suffix(Y);
  d.title = shorten_text(plain, 50) + " for the prefixes of " + c1.name + " and " + c2.name;
  // The corner named here relies on prefix_lengths putting the full length last on both axes.
  d.caption = "Each cell: " + decapitalize_first_word(plain) + " for the first letters of " + c1.name +
              " (row, its last letters shown) and of " + c2.name +
              " (column); the bottom-right cell is your full input.";
  return d;
}

}  // namespace

std::vector<TextCandidate> text_prefix_candidates(const FigureContext& ctx, std::size_t greatest) {
  std::vector<TextCandidate> out;
  for (const auto& g : ctx.given) {
    if (out.size() >= greatest) break;
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || fi->type != "text") continue;
    auto text = value_as_text(g.value);
    if (!text) continue;
    const auto starts = char_starts(*text);
    if (!starts) continue;
    const std::size_t n = starts->size() - 1;
    // The length test comes first, so the letter scan runs on at most 400 characters.
    if (n < kMinChars || n > kMaxChars || !letters_and_spaces(*text)) continue;
    out.push_back(TextCandidate{g.name, std::move(*text)});
  }
  return out;
}

std::vector<uint64_t> prefix_lengths(uint64_t length, uint64_t k) {
  std::vector<uint64_t> out;
  if (length == 0) return out;
  // Never more points than the longest text a candidate may have.
  k = std::min<uint64_t>(k, kMaxChars);
  if (k >= length) {
    for (uint64_t m = 1; m <= length; ++m) out.push_back(m);
  } else if (k >= 2) {
    for (uint64_t i = 0; i < k; ++i) {
      // Spaces k lengths evenly, rounding down: length 8 with k = 4 gives 1, 3, 5, 8. As k <
      // length here, each step is more than 1 and no length repeats. The 128-bit product cannot
      // overflow, however long the length.
      const unsigned __int128 num = static_cast<unsigned __int128>(i) * (length - 1);
      out.push_back(static_cast<uint64_t>(num / (k - 1)) + 1);
    }
  } else {
    // Even k = 0 yields the full length.
    out.push_back(length);
  }
  return out;
}

std::vector<std::string> prefix_labels(const std::vector<uint64_t>& lengths, const std::string& text) {
  std::vector<std::string> out;
  const auto starts = char_starts(text);
  for (uint64_t m : lengths) {
    // Prefixes of one text begin alike, so their ends tell them apart. Invalid UTF-8 gives empty
    // labels, keeping one label per length.
    out.push_back(starts ? tail_text(prefix(text, *starts, m), kLabelChars) : std::string());
  }
  return out;
}

std::optional<FigureDraft> text_prefix_figure(const FigureContext& ctx, FigureBudget& budget) {
  return text_prefix_figure_using(ctx, budget, budget_solve(budget));
}

// Draws the group's first output alone. Two candidates choose the grid, and a grid that yields
// nothing does not fall back to a line.
std::optional<FigureDraft> text_prefix_figure_using(const FigureContext& ctx, FigureBudget& budget,
                                                    const FigureSolve& solve) {
  if (ctx.group.empty()) return std::nullopt;
  const OutputRef& r = ctx.group[0];
  const std::string Y = output_axis_label(ctx.outputs, r);
  const std::vector<TextCandidate> cands = text_prefix_candidates(ctx, 2);
  if (cands.empty()) return std::nullopt;
  if (cands.size() == 2) return prefix_grid(ctx, budget, solve, r, Y, cands[0], cands[1]);
  return prefix_line(ctx, budget, solve, r, Y, cands[0]);
}

}  // namespace qv::figures
