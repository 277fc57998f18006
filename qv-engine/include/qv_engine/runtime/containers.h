#pragma once
// Container access: subscripts, item assignment, slices, membership and the
// stepping iterator that a procedure holds while it loops over a value.
#include <cstdint>
#include <optional>
#include <vector>

#include "qv_engine/runtime/value.h"

namespace qv {

// The state of one loop. A List is walked live by index (the walk holds its
// own reference to the list box, so the procedure may change the list inside
// the loop); every other iterable is walked over a snapshot taken up front.
class PyIter {
 public:
  PyIter() = default;
  static PyIter list_walk(PyValue list);
  static PyIter collected(std::vector<PyValue> items);

  bool is_list_walk() const { return list_.is(PyKind::List); }
  uint64_t cursor() const { return cursor_; }

 private:
  friend std::optional<PyValue> py_iter_next(PyIter& it);
  PyValue list_;             // the List of a list walk, else None
  uint64_t cursor_ = 0;      // list walk: index of the next item
  std::vector<PyValue> items_;  // collected form
  size_t next_ = 0;             // collected form: position of the next item
};

// container[index]: Str, List and Tuple by the index rule, Dict by key,
// Match by group; any other kind: Type "object is not subscriptable".
PyResult<PyValue> py_getitem(const PyValue& container, const PyValue& index);
// container[index] = value for a List or a Dict; a failure leaves the
// container unchanged.
PyStatus py_setitem(const PyValue& container, const PyValue& index, PyValue value);
// sequence[start:stop:step]; absent bounds are nullopt. A Str gives a Str, a
// Tuple a Tuple, every other iterable a List.
PyResult<PyValue> py_slice(const PyValue& sequence, std::optional<int64_t> start,
                           std::optional<int64_t> stop, std::optional<int64_t> step);
// item in container.
PyResult<bool> py_contains(const PyValue& container, const PyValue& item);
PyResult<PyIter> py_iter(const PyValue& value);
// The next item, or nullopt at the end (a list walk advances its cursor then
// too, so items appended later are still reached).
std::optional<PyValue> py_iter_next(PyIter& it);

}  // namespace qv
