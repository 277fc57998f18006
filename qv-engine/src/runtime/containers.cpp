// Subscripts, item assignment, slices, membership and loop iteration.
#include "qv_engine/runtime/containers.h"

#include <limits>

#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/strings.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// The index rule: Bool as 0 or 1, Int as it is; negative counts from the end.
// The result is a position below len.
PyResult<size_t> index_position(const PyValue& index, size_t len) {
  int64_t i;
  switch (index.kind()) {
    case PyKind::Bool:
      i = index.as_bool() ? 1 : 0;
      break;
    case PyKind::Int:
      i = index.as_int();
      break;
    case PyKind::BigInt:
      // Kept apart from the index error, so an oversized integer is reported as unsupported and
      // not as out of range.
      return PyError::unsupported("an integer beyond 64 bits");
    default:
      return PyError::type("an integer is required");
  }
  // Lengths of real containers are far below 2^63, so i + len cannot overflow.
  if (i < 0) i += static_cast<int64_t>(len);
  // With five items, -1 becomes 4, while -6 becomes -1 and is refused. An empty sequence refuses
  // each index. The sign test must come first, since the cast would turn a negative value into a
  // huge one.
  if (i < 0 || static_cast<uint64_t>(i) >= len) return PyError::index();
  return static_cast<size_t>(i);
}

// Position of the first stored key equal to key (stored key first), or -1.
int64_t dict_find(const DictData& d, const PyValue& key) {
  for (size_t i = 0; i < d.pairs.size(); ++i)
    if (value_eq(d.pairs[i].first, key)) return static_cast<int64_t>(i);
  return -1;
}

// The positions chosen by a slice of a sequence of n items.
struct SliceWalk {
  // Meaningful only when count is above 0: an empty slice may leave it at n, or at -1 when walking
  // backwards.
  int64_t first = 0;
  int64_t step = 1;
  uint64_t count = 0;
  int64_t at(uint64_t k) const {
    // k < count keeps the product within the sequence's bounds.
    return first + static_cast<int64_t>(k) * step;
  }
};

PyResult<SliceWalk> slice_walk(int64_t n, std::optional<int64_t> start, std::optional<int64_t> stop,
                               std::optional<int64_t> step_opt) {
  int64_t step = step_opt.value_or(1);
  // Zero must be refused before the counts below, which divide by the step.
  if (step == 0) return PyError::value("slice step cannot be zero");
  // Adding n to a negative v cannot overflow, since the signs differ. The result may still lie
  // outside the sequence, which clamp then corrects.
  auto adjust = [n](int64_t v) { return v < 0 ? v + n : v; };
  auto clamp = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
  SliceWalk w;
  w.step = step;
  if (step > 0) {
    int64_t first = start ? clamp(adjust(*start), 0, n) : 0;
    int64_t end = stop ? clamp(adjust(*stop), 0, n) : n;
    w.first = first;
    // Rounds the division up without adding step first. For n = 10, start 1, stop 8 and step 3
    // this is (8 - 1 - 1) / 3 + 1 = 3, the positions 1, 4 and 7.
    if (end > first) w.count = static_cast<uint64_t>(end - first - 1) / static_cast<uint64_t>(step) + 1;
  } else {
    int64_t first = start ? clamp(adjust(*start), -1, n - 1) : n - 1;
    // Walking backwards, -1 stands for the place before the first item. A missing stop gives it
    // directly, while a given stop of -1 is adjusted to n - 1. For n = 5 and step -2 without
    // bounds, first is 4, end is -1 and the count is 4 / 2 + 1 = 3: positions 4, 2 and 0.
    int64_t end = stop ? clamp(adjust(*stop), -1, n - 1) : -1;
    w.first = first;
    // |step| as unsigned, also for the most negative step.
    uint64_t mag = static_cast<uint64_t>(-(step + 1)) + 1;
    if (first > end) w.count = static_cast<uint64_t>(first - end - 1) / mag + 1;
  }
  return w;
}

}  // namespace

// Keeps the list itself and not its items, so py_iter_next sees changes made to the list during
// the loop.
PyIter PyIter::list_walk(PyValue list) {
  PyIter it;
  it.list_ = std::move(list);
  return it;
}

// Owns its items outright; py_iter_next moves them out one by one.
PyIter PyIter::collected(std::vector<PyValue> items) {
  PyIter it;
  it.items_ = std::move(items);
  return it;
}

PyResult<PyValue> py_getitem(const PyValue& container, const PyValue& index) {
  switch (container.kind()) {
    case PyKind::Str: {
      std::string_view s = container.str();
      // Holds the byte offset where each code point starts, plus the end, so its size is one above
      // the length. For "aé" it is 0, 1, 3, and index 1 selects bytes 1 to 3.
      std::vector<size_t> off = utf8::offsets(s);
      QV_TRY(size_t i, index_position(index, off.size() - 1));
      return value_from_str(s.substr(off[i], off[i + 1] - off[i]));
    }
    case PyKind::List: {
      SharedBorrow b(container.seq().borrow);
      const auto& items = container.seq().items;
      QV_TRY(size_t i, index_position(index, items.size()));
      return items[i];
    }
    case PyKind::Tuple: {
      const auto& items = container.tuple().items;
      QV_TRY(size_t i, index_position(index, items.size()));
      return items[i];
    }
    case PyKind::Dict: {
      SharedBorrow b(container.dict().borrow);
      // The index rule does not apply to dicts: -1 is a key like any other.
      int64_t at = dict_find(container.dict(), index);
      if (at < 0) return PyError::key(repr_value(index));
      return container.dict().pairs[static_cast<size_t>(at)].second;
    }
    case PyKind::Match:
      return regex_match_subscript(container, index);
    default:
      return PyError::type("object is not subscriptable");
  }
}

PyStatus py_setitem(const PyValue& container, const PyValue& index, PyValue value) {
  switch (container.kind()) {
    case PyKind::List: {
      // The position is checked under a shared borrow that ends before the exclusive one starts.
      // Nothing runs in between that could shorten the list, so i stays in range.
      size_t i;
      {
        SharedBorrow b(container.seq().borrow);
        QV_TRY(size_t at, index_position(index, container.seq().items.size()));
        i = at;
      }
      PyValue old;
      {
        ExclusiveBorrow w(container.seq().borrow);
        old = std::move(container.seq().items[i]);
        container.seq().items[i] = std::move(value);
      }
      // The old element is released after the borrow ends: releasing it may
      // release other containers, which must find no borrow held.
      return Unit{};
    }
    case PyKind::Dict: {
      int64_t at;
      {
        SharedBorrow b(container.dict().borrow);
        at = dict_find(container.dict(), index);
      }
      // Holds the replaced value until after the exclusive borrow, for the same reason as in the
      // list case.
      PyValue old;
      {
        ExclusiveBorrow w(container.dict().borrow);
        auto& pairs = container.dict().pairs;
        if (at >= 0) {
          old = std::move(pairs[static_cast<size_t>(at)].second);
          // Only the value is replaced and the stored key stays. Setting True in a dict that holds
          // the key 1 keeps the key 1, as the two are equal.
          pairs[static_cast<size_t>(at)].second = std::move(value);
        } else {
          // New keys go to the end, so the pairs keep insertion order.
          pairs.emplace_back(index, std::move(value));
        }
      }
      return Unit{};
    }
    default:
      return PyError::type("object does not support item assignment");
  }
}

PyResult<PyValue> py_slice(const PyValue& sequence, std::optional<int64_t> start,
                           std::optional<int64_t> stop, std::optional<int64_t> step) {
  if (sequence.is(PyKind::Str)) {
    std::string_view s = sequence.str();
    std::vector<size_t> off = utf8::offsets(s);
    int64_t n = static_cast<int64_t>(off.size() - 1);
    QV_TRY(SliceWalk w, slice_walk(n, start, stop, step));
    // A step of 1 selects one unbroken run of bytes, so a single substr is enough. first + count
    // is at most n, which is the index of the closing offset.
    if (w.step == 1) {
      if (w.count == 0) return value_from_str("");
      size_t a = off[static_cast<size_t>(w.first)];
      size_t b = off[static_cast<size_t>(w.first) + w.count];
      return value_from_str(s.substr(a, b - a));
    }
    std::string out;
    // Copies whole code points, so characters of several bytes stay intact. "abc" with step -1
    // starts at 2 and visits 2, 1, 0, giving "cba".
    for (uint64_t k = 0; k < w.count; ++k) {
      size_t p = static_cast<size_t>(w.at(k));
      out.append(s.substr(off[p], off[p + 1] - off[p]));
    }
    return value_from_string(std::move(out));
  }
  QV_TRY(std::vector<PyValue> items, value_iter(sequence));
  QV_TRY(SliceWalk w, slice_walk(static_cast<int64_t>(items.size()), start, stop, step));
  std::vector<PyValue> out;
  out.reserve(w.count);
  // Moving is possible because items is a local vector, and correct because a nonzero step never
  // visits a position twice.
  for (uint64_t k = 0; k < w.count; ++k) out.push_back(std::move(items[static_cast<size_t>(w.at(k))]));
  // Only a tuple keeps its kind; any other iterable value yields a list.
  if (sequence.is(PyKind::Tuple)) return tuple_from_vec(std::move(out));
  return list_from_vec(std::move(out));
}

PyResult<bool> py_contains(const PyValue& container, const PyValue& item) {
  switch (container.kind()) {
    case PyKind::Str:
      if (!item.is(PyKind::Str)) return PyError::type("a str is required");
      // Byte search is code-point search: UTF-8 is self-synchronising.
      return container.str().find(item.str()) != std::string_view::npos;
    // Membership in a dict looks at the keys, not the values.
    case PyKind::Dict: {
      SharedBorrow b(container.dict().borrow);
      return dict_find(container.dict(), item) >= 0;
    }
    case PyKind::List:
    case PyKind::Set: {
      SharedBorrow b(container.seq().borrow);
      for (const PyValue& x : container.seq().items)
        if (value_eq(x, item)) return true;
      return false;
    }
    case PyKind::Tuple:
      for (const PyValue& x : container.tuple().items)
        if (value_eq(x, item)) return true;
      return false;
    default: {
      // Other kinds are tested through their items, and a value that cannot be iterated passes its
      // error back.
      QV_TRY(std::vector<PyValue> items, value_iter(container));
      for (const PyValue& x : items)
        if (value_eq(x, item)) return true;
      return false;
    }
  }
}

// Only a list is walked live. The items of other kinds are collected here, so an error from
// value_iter appears before the loop starts.
PyResult<PyIter> py_iter(const PyValue& value) {
  if (value.is(PyKind::List)) return PyIter::list_walk(value);
  QV_TRY(std::vector<PyValue> items, value_iter(value));
  return PyIter::collected(std::move(items));
}

std::optional<PyValue> py_iter_next(PyIter& it) {
  if (it.is_list_walk()) {
    std::optional<PyValue> out;
    {
      // The borrow covers one read and ends before the item is returned, so the loop body is free
      // to change the list.
      SharedBorrow b(it.list_.seq().borrow);
      const auto& items = it.list_.seq().items;
      // The length is read afresh on each call, so appended items are visited too. If the first of
      // three items is removed after it was visited, the cursor at 1 finds the former third item
      // and the second is skipped.
      if (it.cursor_ < items.size()) out = items[static_cast<size_t>(it.cursor_)];
    }
    // The cursor advances past the end too; it stops short of wrapping.
    if (it.cursor_ != std::numeric_limits<uint64_t>::max()) ++it.cursor_;
    return out;
  }
  if (it.next_ >= it.items_.size()) return std::nullopt;
  // Each item is moved out and delivered once. At the end next_ stays where it is, so further
  // calls keep returning nothing.
  return std::move(it.items_[it.next_++]);
}

}  // namespace qv
