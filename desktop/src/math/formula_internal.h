#pragma once
// Helpers shared by the layout sources.
#include <string_view>
#include <vector>

#include "desktop/app/utf8.h"
#include "desktop/math/formula_layout.h"
#include "qv_engine/json/json.h"

namespace desktop::formula_detail {

// The i-th element of a node when it is a text, else the empty text.
std::string_view text_arg(const qv::Json& node, size_t i);
// The i-th element of a node, or nullptr when the node is shorter.
const qv::Json* arg(const qv::Json& node, size_t i);
// Appends a shape. Kept out of line: g++ 12 inlines the vector's growth
// into every caller and then warns falsely about the variant's members.
void add_shape(std::vector<FormulaShape>& shapes, FormulaShape&& shape);

}  // namespace desktop::formula_detail
