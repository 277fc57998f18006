#pragma once
// The engine's single entry for computing one capability of a model, and
// its procedure path (declared inputs, units, coercion, conditions, the
// native dispatcher or output trees). Relations take the formula path
// (engine/formula). Every call gives one filled Answer.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/model/native.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"

namespace qv {

// ---- Entry and procedure path ----------------------------------------------

// Finds the key among the procedures, then among the relations, and answers
// it. The target names the quantity asked for; only relations read it.
Answer solve(const Model& m, std::string_view key, std::span<const GivenInput> inputs,
             std::optional<std::string_view> target = std::nullopt);
// The procedure path (the "unknown capability" answer when the key names no
// procedure). A procedure computes all its outputs, so it takes no target.
Answer solve_procedure(const Model& m, std::string_view key, std::span<const GivenInput> inputs);
// The native outputs as answer entries, in the dispatcher's order, each with
// the SI unit of its declared output's kind (empty when undeclared).
std::vector<ValueEntry> collect_outputs(const std::vector<NativeOutput>& outputs, const Procedure& p,
                                        const Model& m);
// The same, taking the values over instead of copying them.
std::vector<ValueEntry> collect_outputs(std::vector<NativeOutput>&& outputs, const Procedure& p,
                                        const Model& m);
// A plain number written as text: "3/4", "1 000", "1e3". White space is
// dropped, except that white space between two digits must separate groups
// of three digits ("1 000 000"; "1 2" is no number).
std::optional<double> read_number_text(std::string_view text);

}  // namespace qv
