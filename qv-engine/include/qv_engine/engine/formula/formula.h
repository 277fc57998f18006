#pragma once
// The formula path: a relation of the model solved for its target (name
// resolution, defaults, the relation solver, its residual check) and the
// wording of its failures.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/model/text_map.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/result.h"

namespace qv {

// ---- Formula path ----------------------------------------------------------

// Solves the relation (the first of the model with this key) for the target
// or for the one quantity left out.
Answer solve_formula(const Model& m, std::string_view key, std::span<const GivenInput> inputs,
                     std::optional<std::string_view> target, const Relation& relation);
// A caller's name for a quantity (symbol, kind, kind/role, label phrase or
// description) to the name of one symbol of the relation.
std::optional<std::string> resolve_quantity_name(const std::vector<RelationSymbol>& symbols, const Model& m,
                                                 std::string_view text);
// The SI unit of the model's kind of that name; empty when the model lacks it.
std::string kind_si_unit(const Model& m, std::string_view kind);
// The description of a symbol, or its kind with spaces for underscores.
std::string symbol_phrase(const RelationSymbol& s);

// ---- Solving a relation for its target ---------------------------------------

struct RelationSolution {
  double value = 0.0;
  double bound = 0.0;  // absolute error bound, possibly +infinity
};

struct RelationFailure {
  enum class Case : uint8_t { SignViolated, AllRejected, NoValue, SeveralValues, OutOfRange, Unreliable, ImpossibleSign };
  Case kind = Case::NoValue;
  std::string name;            // the symbol concerned
  double value = 0.0;          // SignViolated: the offending value
  std::vector<double> values;  // AllRejected, SeveralValues: in the order found
  double order = 0.0;          // OutOfRange, ImpossibleSign: decimal order
  double sign = 0.0;           // ImpossibleSign: +1 or -1

  static RelationFailure sign_violated(double value, std::string name);
  static RelationFailure all_rejected(std::string name, std::vector<double> values);
  static RelationFailure no_value(std::string name);
  static RelationFailure several_values(std::string name, std::vector<double> values);
  static RelationFailure out_of_range(double order, std::string name);
  static RelationFailure unreliable(std::string name);
  static RelationFailure impossible_sign(double sign, double order, std::string name);
};

using RelationResult = Result<RelationSolution, RelationFailure>;

// The target computed from the other quantities' SI values (which do not
// hold the target).
RelationResult solve_relation(const Relation& relation, std::string_view target, const expr::ValueTable& values);
// (relative residual, relative bound) of the relation's residual terms at
// the values, or nothing when a term cannot be evaluated there.
std::optional<std::pair<double, double>> check_residual(const Relation& relation, const expr::ValueTable& values);
// r <= 1e-9 or r <= 4 b.
bool relation_holds(const std::optional<std::pair<double, double>>& check);

// ---- Wording a failed formula solve --------------------------------------------

// One sentence for the user; empty when no symbol carries the failure's name.
std::string diagnose_domain(const RelationFailure& failure, const std::vector<RelationSymbol>& symbols,
                            const Model& m, const TextMap<std::string>& shown_texts);
// Four significant digits and the unit, when there is one.
std::string format_quantity(double x, std::string_view unit);

}  // namespace qv
