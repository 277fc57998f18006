#pragma once
// Genotype inputs (such as AaBb): their genes, the three genotypes of a gene
// and a genotype with one gene changed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/figure_solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

struct GenotypeInput {
  std::string name;
  std::string text;                // trimmed, as written
  std::vector<std::string> genes;  // two letters each, as written
};

// A genotype text: 2 to 16 ASCII letters, pairs of one letter in either case.
std::optional<GenotypeInput> read_genotype(std::string_view name, std::string_view text);
// The request's text inputs that hold genotypes, in request order.
std::vector<GenotypeInput> genotype_inputs(const FigureContext& ctx);
// The first letter of each gene, lower-cased ("AaBb" gives "ab").
std::string gene_letters(const GenotypeInput& g);
// UU, the mixed genotype, LL of a gene.
std::vector<std::string> gene_genotypes(std::string_view gene);
// The genes with gene k replaced by the two letters.
std::string genotype_with_gene(const std::vector<std::string>& genes, std::size_t k, std::string_view two);

// The genotype figures with the solves made by `solve`; the budget still
// decides whether a figure is tried.
std::vector<FigureDraft> genotype_figures_using(FigureBudget& budget, const FigureContext& ctx,
                                                const FigureSolve& solve);

}  // namespace qv::figures
