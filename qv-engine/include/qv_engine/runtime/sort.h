#pragma once
// sorted, min and max. Sorting orders by value_sort_cmp with a stable merge
// sort; a failing comparison counts as "not less" and is reported after the
// sort has run to its end. min and max compare with the < operator.
#include <cstddef>
#include <span>

#include "qv_engine/runtime/value.h"

namespace qv {

// sorted(iterable, reverse=reverse): equal items come out in reverse input
// order when reverse is set (the sorted vector is reversed as a whole).
PyResult<PyValue> py_sorted(const PyValue& iterable, bool reverse);
// sorted(iterable, key=key, reverse=reverse): the key is called once per item
// before any comparison; items with equal keys keep their input order.
PyResult<PyValue> py_sorted_key(const PyValue& iterable, const PyValue& key, bool reverse);
// min or max of one iterable (count 1) or of the values args[0..count).
PyResult<PyValue> py_min_max(std::span<const PyValue> args, size_t count, bool is_max);

}  // namespace qv
