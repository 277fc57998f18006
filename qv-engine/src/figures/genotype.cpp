// Genotype figures: genotype text inputs (such as AaBb) varied one gene at a
// time, drawn as bars per gene and as a grid over the first gene of two
// genotypes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/genotype.h"
#include "figures/labels.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {
namespace {

// Draws how the main output changes when one gene of a genotype input is varied.
// genotype_figures_using first checks that at least two inputs hold genotypes over the same genes
// in the same order, then tries a bar chart for the last of them and a 3 by 3 heat map for the
// first two. Each figure is tried only if the budget has enough evaluations left at that moment,
// so the bars come first in line. Values for the user's own genotypes are taken from the answer at
// hand; the others go through the solve function passed in.
constexpr std::size_t kMaxGenotypeChars = 16;
// Three genotypes by three make 9 cells, less the one the user entered.
constexpr uint64_t kHeatMapEvaluations = 8;

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Change {
  std::string name;
  std::string text;
};

// Works on a copy of the request, so the context stays as it was for the next bar or cell. Gives
// nothing when the solve fails or the target holds no number.
std::optional<double> evaluate_with_changes(const FigureSolve& solve, const FigureContext& ctx, const OutputRef& target,
                               const std::vector<Change>& changes) {
  std::vector<GivenInput> inputs = ask::clone_given_inputs(ctx.given);
  // Each change builds on the result of the one before, which lets the heat map alter two inputs
  // at once.
  for (const auto& c : changes) inputs = inputs_with_text(inputs, c.name, c.text);
  auto outs = solve(inputs);
  if (!outs) return std::nullopt;
  return output_number(*outs, target);
}

std::string fill_caption(std::string_view tpl, const std::vector<std::string>& args) {
  // "{}" takes the argument after the one used before it; "{k}" argument k.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] == '{') {
      const std::size_t close = tpl.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inner = tpl.substr(i + 1, close - i - 1);
        std::size_t idx = next;
        if (!inner.empty()) {
          idx = 0;
          // Expects digits only between the braces. With arguments a, b, c the text "{} {} {1} {}"
          // becomes "a b b c", since an explicit index also moves the counter on.
          for (char c : inner) idx = idx * 10 + static_cast<std::size_t>(c - '0');
        }
        if (idx < args.size()) out += args[idx];
        next = idx + 1;
        i = close;
        continue;
      }
    }
    out += tpl[i];
  }
  return out;
}

}  // namespace

// "AaBb" gives the genes "Aa" and "Bb". "AB" is refused because its pair mixes two letters, and
// "AaB" because its length is odd. A result has at least one gene, which the heat map relies on.
std::optional<GenotypeInput> read_genotype(std::string_view name, std::string_view raw) {
  const std::string_view text = trim_white_space(raw);
  if (text.size() < 2 || text.size() > kMaxGenotypeChars || text.size() % 2 != 0) return std::nullopt;
  GenotypeInput g{std::string(name), std::string(text), {}};
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
    const char a = text[k], b = text[k + 1];
    if (!utf8::is_ascii_letter(a) || !utf8::is_ascii_letter(b) || to_lower(a) != to_lower(b)) return std::nullopt;
    g.genes.push_back(std::string{a, b});
  }
  return g;
}

std::vector<GenotypeInput> genotype_inputs(const FigureContext& ctx) {
  std::vector<GenotypeInput> out;
  for (const auto& gi : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, gi.name);
    if (!fi || fi->type != "text") continue;
    auto text = value_as_text(gi.value);
    if (!text) continue;
    if (auto g = read_genotype(gi.name, *text)) out.push_back(std::move(*g));
  }
  return out;
}

std::string gene_letters(const GenotypeInput& g) {
  std::string out;
  for (const auto& gene : g.genes) out += to_lower(gene[0]);
  return out;
}

std::vector<std::string> gene_genotypes(std::string_view gene) {
  if (gene.size() != 2) return {};
  const char c1 = gene[0], c2 = gene[1];
  const char U = to_upper(c1), L = to_lower(c1);
  // Keeps the user's order of letters so that callers find the entered gene by plain comparison:
  // "aA" gives AA, aA, aa, while "AA" gives AA, Aa, aa. Exactly one of the three therefore equals
  // the gene of a genotype that was read.
  std::string mixed = c1 != c2 ? std::string{c1, c2} : std::string{U, L};
  return {std::string{U, U}, mixed, std::string{L, L}};
}

std::string genotype_with_gene(const std::vector<std::string>& genes, std::size_t k, std::string_view two) {
  std::string out;
  for (std::size_t i = 0; i < genes.size(); ++i) out += i == k ? std::string(two) : genes[i];
  return out;
}

std::vector<FigureDraft> genotype_figures(FigureBudget& budget, const FigureContext& ctx) {
  return genotype_figures_using(budget, ctx, budget_solve(budget));
}

std::vector<FigureDraft> genotype_figures_using(FigureBudget& budget, const FigureContext& ctx,
                                                const FigureSolve& solve) {
  std::vector<FigureDraft> out;
  if (ctx.group.empty()) return out;
  const std::vector<GenotypeInput> gs = genotype_inputs(ctx);
  if (gs.size() < 2) return out;
  const std::string letters = gene_letters(gs[0]);
  for (const auto& g : gs) {
    // AaBb goes with aaBB, but not with BbAa: the genes must also stand in the same order.
    if (gene_letters(g) != letters) return out;
  }
  const OutputRef& target = ctx.group[0];
  const std::optional<double> base = output_number(ctx.outputs, target);
  const std::string label = output_axis_label(ctx.outputs, target);
  const std::string plain = strip_unit_suffix(label);
  const std::string target_text = output_ref_label(target);
  const std::string value_text = base ? format_sig(*base, 4) : std::string();

  // Bars: each gene of the last genotype input through its three genotypes.
  const GenotypeInput& P = gs.back();
  // Two solves per gene, as the third genotype is the user's own. AaBb makes 6 bars from 4 solves.
  if (remaining_evaluations(budget) >= 2 * static_cast<uint64_t>(P.genes.size())) {
    std::vector<std::string> categories;
    BarSeries series;
    std::vector<uint64_t> highlights;
    for (std::size_t k = 0; k < P.genes.size(); ++k) {
      for (const auto& g : gene_genotypes(P.genes[k])) {
        if (g == P.genes[k]) {
          // Must run before the category is added below, while the size is still this bar's index.
          highlights.push_back(categories.size());
          series.values.push_back(base);
        } else {
          // A failed solve is stored as an empty value, so the values stay lined up with the
          // categories.
          series.values.push_back(evaluate_with_changes(solve, ctx, target, {{P.name, genotype_with_gene(P.genes, k, g)}}));
        }
        categories.push_back(g);
      }
    }
    const auto valued = std::count_if(series.values.begin(), series.values.end(),
                                      [](const auto& v) { return v.has_value(); });
    if (valued >= 2) {
      FigureDraft d;
      std::vector<BarSeries> all{series};
      bar_chart(d.body, categories, all, highlights, "Genotype of one gene of " + P.name, label, ctx.summary);
      d.title = shorten_text(capitalize_first(plain), 50) + " for each genotype of each gene of " + P.name;
      // The {1} repeats the input's name and sets the counter to 2, so the next {} takes P.text.
      // Reordering the arguments means renumbering the text.
      d.caption = fill_caption(
          "Each bar: {} with one gene of {} changed to the genotype under it, every other gene and input as you "
          "entered them. Highlighted: your {1} = {}, which gives {} = {}.",
          {decapitalize_first_word(plain), P.name, P.text, target_text, value_text});
      out.push_back(std::move(d));
    }
  }

  // Heat map: the first gene of the first two genotype inputs.
  const GenotypeInput& A = gs[0];
  const GenotypeInput& B = gs[1];
  // Asks the budget afresh, after the bars have had their turn.
  if (remaining_evaluations(budget) >= kHeatMapEvaluations) {
    const auto rows_g = gene_genotypes(A.genes[0]);
    const auto cols_g = gene_genotypes(B.genes[0]);
    // Cells start as NaN, which marks those without a value; fewer than 4 finite cells give no
    // map.
    std::vector<std::vector<double>> cells(3, std::vector<double>(3, NAN));
    std::size_t finite = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        std::optional<double> v;
        if (rows_g[i] == A.genes[0] && cols_g[j] == B.genes[0]) {
          v = base;
        } else {
          v = evaluate_with_changes(solve, ctx, target,
                       {{A.name, genotype_with_gene(A.genes, 0, rows_g[i])},
                        {B.name, genotype_with_gene(B.genes, 0, cols_g[j])}});
        }
        if (v) cells[i][j] = *v;
        if (std::isfinite(cells[i][j])) ++finite;
      }
    }
    if (finite >= 4) {
      std::vector<std::string> row_labels, col_labels;
      for (const auto& g : rows_g) row_labels.push_back(A.name + " " + g);
      for (const auto& g : cols_g) col_labels.push_back(B.name + " " + g);
      FigureDraft d;
      matrix_heat_map(d.body, cells, row_labels, col_labels, ctx.summary);
      d.title = shorten_text(capitalize_first(plain), 40) + " for every genotype of the first gene of " + A.name +
                " and " + B.name;
      // The first three {} take arguments 0 to 2. After {4} the counter stands at 5, so the last
      // two {} take the target's name and its value.
      d.caption = fill_caption(
          "Each cell: {} with the first gene of {} (row) and of {} (column) as labelled, every other gene and "
          "input as you entered them (your {1} = {3}, {2} = {4}; {} = {}).",
          {decapitalize_first_word(plain), A.name, B.name, A.text, B.text, target_text, value_text});
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace qv::figures
