// The methods of lists, tuples, dicts and sets. Membership means value_eq;
// nothing is hashed. A method reads its receiver under a shared borrow and
// holds the exclusive borrow only for the change itself; every argument is
// read (and iterated) before the change, so calls whose argument is the
// receiver itself (l.extend(l), d.update(d), s.update(s)) work on a snapshot.
#include <algorithm>
#include <string>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"
#include "runtime/arith_detail.h"

namespace qv {

namespace {

// Linear scan that stops at the first equal item. The items may be of mixed kinds, since value_eq
// reports unrelated kinds as unequal instead of failing. Callers pass either a local copy or a
// vector whose borrow they hold for the length of the scan.
bool contains(const std::vector<PyValue>& items, const PyValue& x) {
  for (const PyValue& it : items)
    if (value_eq(it, x)) return true;
  return false;
}

// Position of the first item equal to x, or -1.
int64_t find_in(const std::vector<PyValue>& items, const PyValue& x) {
  for (size_t i = 0; i < items.size(); ++i)
    if (value_eq(items[i], x)) return static_cast<int64_t>(i);
  return -1;
}

// index and count, shared by List and Tuple.
PyResult<PyValue> sequence_method(const std::vector<PyValue>& items, std::string_view name,
                                  std::span<const PyValue> args, bool* handled) {
  *handled = true;
  // The flag is already true at this point, so a missing argument or a failed search returns to
  // the caller as the final answer. Only the fall-through at the end clears it and lets the caller
  // try other names.
  if (name == "index") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    int64_t at = find_in(items, x);
    if (at < 0) return PyError::value(repr_value(x) + " is not in list");
    return PyValue::from_int(at);
  }
  if (name == "count") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    // Equality crosses number kinds, so [1, True, 2].count(1) gives 2: True compares as the
    // integer 1.
    int64_t n = 0;
    for (const PyValue& it : items)
      if (value_eq(it, x)) ++n;
    return PyValue::from_int(n);
  }
  *handled = false;
  // A placeholder: with the flag false, both callers drop this value.
  return PyValue::none();
}

// Replaces the whole item vector of a List or Set; the old items are released
// after the borrow has ended.
void store_items(const PyValue& seq, std::vector<PyValue> items) {
  {
    ExclusiveBorrow w(seq.seq().borrow);
    seq.seq().items.swap(items);
  }
}

// The copy is made while the borrow is held and the borrow ends on return, so the caller can work
// on the result and then take the exclusive borrow on the same container.
std::vector<PyValue> snapshot(const PyValue& seq) {
  SharedBorrow b(seq.seq().borrow);
  return seq.seq().items;
}

}  // namespace

// No borrow is taken here: a tuple's items are not changed in place, and py_setitem refuses
// tuples.
PyResult<PyValue> py_tuple_method(const PyValue& tuple, std::string_view name,
                                  std::span<const PyValue> args) {
  bool handled;
  auto r = sequence_method(tuple.tuple().items, name, args, &handled);
  if (handled) return r;
  return arith_detail::unknown_method(name);
}

// Tries index and count first, then compares the name branch by branch. Besides the usual list
// methods it answers appendleft, popleft, discard, add and update, where add and update append
// only items the list does not yet hold.
PyResult<PyValue> py_list_method(const PyValue& list, std::string_view name,
                                 std::span<const PyValue> args) {
  SeqData& d = list.seq();
  {
    // This borrow must end with its block. If it lived on, the branches below would ask for the
    // exclusive borrow while the shared one was still held.
    SharedBorrow b(d.borrow);
    bool handled;
    auto r = sequence_method(d.items, name, args, &handled);
    if (handled) return r;
  }
  if (name == "append" || name == "appendleft") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    ExclusiveBorrow w(d.borrow);
    // Both names share the argument check and differ only in the end they write to. Inserting at
    // the front shifts every stored item, so it takes time linear in the length.
    if (name == "append")
      d.items.push_back(std::move(x));
    else
      d.items.insert(d.items.begin(), std::move(x));
    return PyValue::none();
  }
  if (name == "extend") {
    QV_TRY(PyValue arg, method_arg(args, 0, name));
    QV_TRY(std::vector<PyValue> more, value_iter(arg));  // a snapshot, also of the list itself
    ExclusiveBorrow w(d.borrow);
    d.items.insert(d.items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return PyValue::none();
  }
  if (name == "insert") {
    if (args.empty()) return PyError::type("insert() missing an argument");
    QV_TRY(int64_t i, value_to_i64(args[0]));
    QV_TRY(PyValue x, method_arg(args, 1, name));
    ExclusiveBorrow w(d.borrow);
    auto len = static_cast<int64_t>(d.items.size());
    // Out-of-range positions are clamped, not refused. With three items, -1 becomes 2, -5 becomes
    // -2 and then 0, and 10 becomes 3, which appends. The clamp also keeps begin() + i a valid
    // iterator.
    if (i < 0) i = std::max<int64_t>(i + len, 0);
    i = std::min(i, len);
    d.items.insert(d.items.begin() + i, std::move(x));
    return PyValue::none();
  }
  if (name == "remove" || name == "discard") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    int64_t at;
    {
      SharedBorrow b(d.borrow);
      at = find_in(d.items, x);
    }
    if (at < 0) {
      // The two names differ only here: discard treats a missing item as done, remove reports it.
      if (name == "discard") return PyValue::none();
      return PyError::value("list.remove(x): x not in list");
    }
    // Declared outside the inner block so that the removed item is released only after the
    // exclusive borrow has ended. Releasing it may release other containers in turn.
    PyValue removed;
    {
      ExclusiveBorrow w(d.borrow);
      // Moving the item out first leaves erase with an empty slot to destroy, so the item itself
      // outlives the borrow.
      removed = std::move(d.items[static_cast<size_t>(at)]);
      d.items.erase(d.items.begin() + at);
    }
    return PyValue::none();
  }
  if (name == "pop" || name == "popleft") {
    size_t len;
    {
      SharedBorrow b(d.borrow);
      len = d.items.size();
    }
    // This check comes before len - 1 is computed, which would wrap around for an empty list. It
    // also means that an empty list gives the index error whatever argument was passed.
    if (len == 0) return PyError::index();
    size_t at = name == "popleft" ? 0 : len - 1;
    if (name == "pop" && !args.empty()) {
      QV_TRY(int64_t i, value_to_i64(args[0]));
      // Unlike insert, pop does not clamp. With three items, -1 becomes 2, while -4 becomes -1 and
      // is refused, as is 3.
      if (i < 0) i += static_cast<int64_t>(len);
      if (i < 0 || static_cast<uint64_t>(i) >= len) return PyError::index();
      at = static_cast<size_t>(i);
    }
    ExclusiveBorrow w(d.borrow);
    // The item is moved into the result before the slot is erased, so erase destroys only what the
    // move left behind.
    PyValue out = std::move(d.items[at]);
    d.items.erase(d.items.begin() + static_cast<ptrdiff_t>(at));
    return out;
  }
  if (name == "reverse") {
    ExclusiveBorrow w(d.borrow);
    std::reverse(d.items.begin(), d.items.end());
    return PyValue::none();
  }
  if (name == "copy") return list_from_vec(snapshot(list));
  if (name == "clear") {
    store_items(list, {});
    return PyValue::none();
  }
  if (name == "add") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    {
      SharedBorrow b(d.borrow);
      // The search runs under its own shared borrow, which ends before the exclusive one is taken
      // below. An item already present leaves the list as it is.
      if (contains(d.items, x)) return PyValue::none();
    }
    ExclusiveBorrow w(d.borrow);
    d.items.push_back(std::move(x));
    return PyValue::none();
  }
  if (name == "update") {
    QV_TRY(PyValue arg, method_arg(args, 0, name));
    QV_TRY(std::vector<PyValue> more, value_iter(arg));
    std::vector<PyValue> all = snapshot(list);
    // Marks where the new items start. For [1, 2] updated with [2, 3, 3], all grows to [1, 2, 3]
    // and old is 2, so just the 3 is appended to the real list. Testing against all, not the
    // original items, is what drops the second 3.
    size_t old = all.size();
    for (PyValue& x : more)
      if (!contains(all, x)) all.push_back(std::move(x));
    ExclusiveBorrow w(d.borrow);
    d.items.insert(d.items.end(), std::make_move_iterator(all.begin() + static_cast<ptrdiff_t>(old)),
                   std::make_move_iterator(all.end()));
    return PyValue::none();
  }
  return arith_detail::unknown_method(name);
}

PyResult<PyValue> py_dict_method(const PyValue& dict, std::string_view name,
                                 std::span<const PyValue> args) {
  DictData& d = dict.dict();
  // The borrow ends when the lambda returns, so each branch takes its own borrow to use the
  // position. The position stays valid because nothing changes the pairs in between.
  auto find_key = [&](const PyValue& key) {
    SharedBorrow b(d.borrow);
    for (size_t i = 0; i < d.pairs.size(); ++i)
      if (value_eq(d.pairs[i].first, key)) return static_cast<int64_t>(i);
    return int64_t{-1};
  };
  if (name == "get") {
    QV_TRY(PyValue key, method_arg(args, 0, name));
    int64_t at = find_key(key);
    if (at >= 0) {
      SharedBorrow b(d.borrow);
      return d.pairs[static_cast<size_t>(at)].second;
    }
    // The default is handed back without being stored; setdefault is the method that also stores
    // it.
    return args.size() >= 2 ? args[1] : PyValue::none();
  }
  if (name == "pop") {
    QV_TRY(PyValue key, method_arg(args, 0, name));
    int64_t at = find_key(key);
    if (at < 0) {
      if (args.size() >= 2) return args[1];
      return PyError::key(repr_value(key));
    }
    // Key and value are both moved into variables that outlive the block below, so neither is
    // released while the exclusive borrow is held.
    PyValue old_key;
    PyValue out;
    {
      ExclusiveBorrow w(d.borrow);
      old_key = std::move(d.pairs[static_cast<size_t>(at)].first);
      out = std::move(d.pairs[static_cast<size_t>(at)].second);
      d.pairs.erase(d.pairs.begin() + at);
    }
    return out;
  }
  if (name == "setdefault") {
    QV_TRY(PyValue key, method_arg(args, 0, name));
    // On a dict the lookup fails when the key is absent, and the code then goes on to insert.
    auto got = py_getitem(dict, key);
    if (got.ok()) return got;
    // The second argument is asked for only after the lookup has failed, so a key that is present
    // needs no default.
    QV_TRY(PyValue dflt, method_arg(args, 1, name));
    // dflt is passed as a copy, not moved, because it is returned on the next line.
    QV_CHECK(py_setitem(dict, key, dflt));
    return dflt;
  }
  if (name == "keys" || name == "values" || name == "items") {
    std::vector<PyValue> out;
    SharedBorrow b(d.borrow);
    // All three names walk the pairs in stored order, so the results of keys, values and items
    // line up position by position. Each is a new list, which later changes to the dict do not
    // reach.
    out.reserve(d.pairs.size());
    for (const auto& kv : d.pairs) {
      if (name == "keys")
        out.push_back(kv.first);
      else if (name == "values")
        out.push_back(kv.second);
      else
        out.push_back(tuple_from_vec({kv.first, kv.second}));
    }
    return list_from_vec(std::move(out));
  }
  if (name == "copy") {
    SharedBorrow b(d.borrow);
    return dict_from_pairs(d.pairs);
  }
  if (name == "clear") {
    // Takes over the old pairs through the swap and releases them at the return, after the
    // exclusive borrow has ended.
    std::vector<DictPair> old;
    {
      ExclusiveBorrow w(d.borrow);
      old.swap(d.pairs);
    }
    return PyValue::none();
  }
  if (name == "update") {
    QV_TRY(PyValue other, method_arg(args, 0, name));
    if (!other.is(PyKind::Dict)) return PyError::unsupported("dict.update with a non-dict");
    // The entries are copied first, so a dict updated with itself is read
    // without holding its borrow while it is written (it stays unchanged).
    std::vector<DictPair> entries;
    {
      SharedBorrow b(other.dict().borrow);
      entries = other.dict().pairs;
    }
    for (auto& kv : entries) QV_CHECK(py_setitem(dict, kv.first, std::move(kv.second)));
    return PyValue::none();
  }
  return arith_detail::unknown_method(name);
}

// Starts from a copy of the items, and most branches compute on that copy alone. Changes are then
// written back in one step, by a push for add and through store_items otherwise, so the set's
// borrow is never held during a comparison here.
PyResult<PyValue> py_set_method(const PyValue& set, std::string_view name,
                                std::span<const PyValue> args) {
  std::vector<PyValue> items = snapshot(set);
  if (name == "add") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    // This test keeps the items distinct, which set equality in compare.cpp relies on when it
    // compares sizes first.
    if (contains(items, x)) return PyValue::none();
    ExclusiveBorrow w(set.seq().borrow);
    set.seq().items.push_back(std::move(x));
    return PyValue::none();
  }
  if (name == "discard" || name == "remove") {
    QV_TRY(PyValue x, method_arg(args, 0, name));
    int64_t at = find_in(items, x);
    if (at < 0) {
      if (name == "remove") return PyError::key(repr_value(x));
      return PyValue::none();
    }
    // The item leaves the copy first; the set changes only when store_items swaps the shortened
    // vector in.
    items.erase(items.begin() + at);
    store_items(set, std::move(items));
    return PyValue::none();
  }
  if (name == "pop") {
    if (items.empty()) return PyError::key("'pop from an empty set'");
    // Takes the item stored first. The move empties a slot of the copy, while the set keeps its
    // own value until the swap.
    PyValue out = std::move(items.front());
    items.erase(items.begin());
    store_items(set, std::move(items));
    return out;
  }
  // Every argument becomes a list of items before anything else, also for an
  // unknown name.
  std::vector<std::vector<PyValue>> others;
  others.reserve(args.size());
  for (const PyValue& a : args) {
    QV_TRY(std::vector<PyValue> v, value_iter(a));
    others.push_back(std::move(v));
  }
  // Starts from the set's items and adds unseen ones in argument order: {1, 2} with [2, 3] and [3,
  // 4] gives 1, 2, 3, 4. It moves items out of others, so it can run only once per call.
  auto union_items = [&]() {
    std::vector<PyValue> out = items;
    for (auto& o : others)
      for (PyValue& x : o)
        if (!contains(out, x)) out.push_back(std::move(x));
    return out;
  };
  // Keeps the set's own order and its own values. With no arguments all_of is true for each item,
  // so the result is the whole set.
  auto intersection_items = [&]() {
    std::vector<PyValue> out;
    for (const PyValue& x : items) {
      bool everywhere = std::all_of(others.begin(), others.end(), [&](const auto& o) { return contains(o, x); });
      if (everywhere) out.push_back(x);
    }
    return out;
  };
  // Drops an item as soon as one argument holds it. With no arguments any_of is false for each
  // item, so nothing is dropped.
  auto difference_items = [&]() {
    std::vector<PyValue> out;
    for (const PyValue& x : items) {
      bool anywhere = std::any_of(others.begin(), others.end(), [&](const auto& o) { return contains(o, x); });
      if (!anywhere) out.push_back(x);
    }
    return out;
  };
  if (name == "copy") return set_from_vec(std::move(items));
  if (name == "clear") {
    store_items(set, {});
    return PyValue::none();
  }
  if (name == "union") return set_from_vec(union_items());
  if (name == "update") {
    store_items(set, union_items());
    return PyValue::none();
  }
  if (name == "intersection") return set_from_vec(intersection_items());
  if (name == "intersection_update") {
    store_items(set, intersection_items());
    return PyValue::none();
  }
  if (name == "difference") return set_from_vec(difference_items());
  if (name == "difference_update") {
    store_items(set, difference_items());
    return PyValue::none();
  }
  if (name == "symmetric_difference" || name == "issubset" || name == "issuperset" || name == "isdisjoint") {
    // These four names need an argument, unlike union or intersection; the check also guards
    // others[0] below.
    if (others.empty()) return PyError::type(std::string(name) + "() missing an argument");
    const std::vector<PyValue>& other = others[0];
    if (name == "symmetric_difference") {
      // Without this step a repeated item would be added twice by the second loop. {1, 2} with [2,
      // 3, 3] gives theirs as [2, 3] and the result 1, 3. The first loop must run before the
      // second, which moves items out of theirs.
      std::vector<PyValue> theirs = dedup_values(other);
      std::vector<PyValue> out;
      for (const PyValue& x : items)
        if (!contains(theirs, x)) out.push_back(x);
      for (PyValue& x : theirs)
        if (!contains(items, x)) out.push_back(std::move(x));
      return set_from_vec(std::move(out));
    }
    // The three tests need no deduplication, since repeated items do not change an all or none
    // answer. An empty set is a subset of anything and disjoint from anything.
    if (name == "issubset")
      return PyValue::from_bool(std::all_of(items.begin(), items.end(), [&](const PyValue& x) { return contains(other, x); }));
    if (name == "issuperset")
      return PyValue::from_bool(std::all_of(other.begin(), other.end(), [&](const PyValue& x) { return contains(items, x); }));
    return PyValue::from_bool(std::none_of(items.begin(), items.end(), [&](const PyValue& x) { return contains(other, x); }));
  }
  return PyError::unsupported("method set." + std::string(name));
}

}  // namespace qv
