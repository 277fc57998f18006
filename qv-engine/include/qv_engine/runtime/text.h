#pragma once
// str and repr of values, and the number and text printers under them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/value.h"

namespace qv {

std::string str_value(const PyValue& v);
std::string repr_value(const PyValue& v);
std::string repr_int(int64_t v);
// Decimal text, or Value error past the 4300-digit integer-string limit.
PyResult<std::string> repr_bigint(const BigInt& v);
// One part of a complex number: repr_float without a final ".0".
std::string float_display(double x);
// The quoted, escaped literal of a text.
std::string repr_str(std::string_view text);
std::vector<std::string> repr_items(std::span<const PyValue> items);

}  // namespace qv
