#pragma once
// Formula trees: nested JSON arrays whose first element names the node
// ("g" row, "i" identifier, "f" fraction, ...). The checker accepts exactly
// the trees the layout can read.
#include <optional>
#include <string>

#include "qv_engine/json/json.h"

namespace desktop {

// Deeper trees are refused by the checker and laid out as empty boxes, so
// that neither recurses without bound on a hand-built value.
inline constexpr int kFormulaMaxDepth = 256;

// Nothing when the tree is well formed, else the message of the first
// problem met in a depth-first walk.
std::optional<std::string> check_formula_tree(const qv::Json& node);

// Is the value a node: a non-empty array whose first element is a text?
bool is_formula_node(const qv::Json& v);
// The head of a node ("" for a value that is not a node).
const std::string& formula_head(const qv::Json& v);

// The compact JSON text of a value for messages and labels; a value nested
// too deeply to write whole is shown as "[...]" or "{...}".
std::string compact_json_text(const qv::Json& v);

}  // namespace desktop
