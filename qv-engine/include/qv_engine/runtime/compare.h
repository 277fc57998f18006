#pragma once
// Python's == (value_eq, never fails) and the order behind sorting, < and <=.
#include <cstdint>
#include <optional>
#include <utility>

#include "qv_engine/runtime/value.h"

namespace qv {

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

// Nesting deeper than this in a comparison is a program fault, as Python
// stops such comparisons with a recursion error.
inline constexpr int kMaxCompareDepth = 1000;

bool value_eq(const PyValue& a, const PyValue& b);
PyResult<Ordering> value_sort_cmp(const PyValue& a, const PyValue& b);
PyResult<Ordering> value_cmp_exact(const PyValue& a, const PyValue& b);
Ordering value_cmp_bigfloat(const PyValue& a, const PyValue& b);
std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b);

}  // namespace qv
