// Calling function values, the key pairs of keyed sorts, and the operators
// <, <=, is and +=.
#include <utility>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/convert.h"
#include "runtime/arith_detail.h"

namespace qv {

PyResult<PyValue> py_call_function(const PyValue& f, std::span<const PyValue> args) {
  if (!f.is(PyKind::Function)) return PyError::type("object is not callable");
  PyCallable* object = f.function().object.get();
  if (object == nullptr) throw ProgramFault("function value without a callable");
  // Hold a reference of our own: the call may release the caller's.
  PyValue keep = f;
  return object->call(args);
}

KeyPairWalk key_pair_walk(std::vector<PyValue> items, const PyValue& key) {
  KeyPairWalk walk;
  walk.items = std::move(items);
  walk.key = key;
  return walk;
}

std::optional<std::pair<PyValue, PyValue>> next_key_pair(KeyPairWalk& walk) {
  if (walk.failure || walk.next >= walk.items.size()) return std::nullopt;
  PyValue item = std::move(walk.items[walk.next]);
  ++walk.next;
  // Checked per item, so a key that is not a function goes unnoticed when
  // there is nothing to sort.
  if (!walk.key.is(PyKind::Function)) {
    walk.failure = PyError::type("object is not callable");
    return std::nullopt;
  }
  PyResult<PyValue> k = py_call_function(walk.key, std::span<const PyValue>(&item, 1));
  if (!k.ok()) {
    walk.failure = std::move(k).take_error();
    return std::nullopt;
  }
  return std::make_pair(std::move(k).value(), std::move(item));
}

bool set_is_subset(const PyValue& a, const PyValue& b) {
  SharedBorrow ba(a.seq().borrow);
  SharedBorrow bb(b.seq().borrow);
  for (const PyValue& x : a.seq().items) {
    bool found = false;
    for (const PyValue& y : b.seq().items) {
      if (value_eq(x, y)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

namespace {

bool is_bool_or_int(const PyValue& v) { return v.is(PyKind::Bool) || v.is(PyKind::Int); }

bool is_real_machine(const PyValue& v) {
  return is_bool_or_int(v) || v.is(PyKind::BigInt) || v.is(PyKind::Float);
}

// a < b and a <= b as doubles; a NaN makes both false.
PyResult<bool> f64_compare(const PyValue& a, const PyValue& b, bool or_equal) {
  QV_TRY(double x, value_to_f64(a));
  QV_TRY(double y, value_to_f64(b));
  return or_equal ? x <= y : x < y;
}

}  // namespace

PyResult<bool> py_lt(const PyValue& a, const PyValue& b) {
  QV_CHECK(work_step());
  if (a.is(PyKind::Set) || b.is(PyKind::Set)) {
    if (!a.is(PyKind::Set) || !b.is(PyKind::Set)) return arith_detail::unsupported_operand("<");
    return set_is_subset(a, b) && !set_is_subset(b, a);
  }
  if (a.is(PyKind::Mpf) || b.is(PyKind::Mpf)) return value_cmp_bigfloat(a, b) == Ordering::Less;
  if (is_real_machine(a) && is_real_machine(b)) {
    // Only pairs with a Float and no BigInt compare as doubles; integers
    // among themselves and against a Float beyond 64 bits compare exactly.
    bool af = a.is(PyKind::Float), bf = b.is(PyKind::Float);
    if ((af && (bf || is_bool_or_int(b))) || (bf && is_bool_or_int(a))) return f64_compare(a, b, false);
  }
  QV_TRY(Ordering o, value_sort_cmp(a, b));
  return o == Ordering::Less;
}

PyResult<bool> py_le(const PyValue& a, const PyValue& b) {
  QV_CHECK(work_step());
  if (a.is(PyKind::Set) || b.is(PyKind::Set)) {
    if (!a.is(PyKind::Set) || !b.is(PyKind::Set)) return arith_detail::unsupported_operand("<=");
    return set_is_subset(a, b);
  }
  auto numeric = [](const PyValue& v) { return is_real_machine(v) || v.is(PyKind::Mpf); };
  if (numeric(a) && numeric(b)) {
    bool exact = a.is(PyKind::BigInt) || b.is(PyKind::BigInt) || (is_bool_or_int(a) && is_bool_or_int(b));
    // Mpf operands compare through doubles here, unlike in <.
    if (!exact) return f64_compare(a, b, true);
  }
  QV_TRY(Ordering o, value_sort_cmp(a, b));
  return o != Ordering::Greater;
}

bool py_is(const PyValue& a, const PyValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case PyKind::None:
      return true;
    case PyKind::Bool:
      return a.as_bool() == b.as_bool();
    case PyKind::Int:
      return a.as_int() == b.as_int() && a.as_int() >= kSmallIntMin && a.as_int() <= kSmallIntMax;
    case PyKind::Str:
    case PyKind::List:
    case PyKind::Tuple:
    case PyKind::Dict:
    case PyKind::Set:
      return a.box() == b.box();
    default:
      return false;
  }
}

PyResult<PyValue> py_iadd(const PyValue& a, const PyValue& b) {
  if (a.is(PyKind::List) && (b.is(PyKind::List) || b.is(PyKind::Tuple))) {
    // Collect first, so that a += a appends a snapshot of itself.
    QV_TRY(std::vector<PyValue> items, value_iter(b));
    {
      ExclusiveBorrow w(a.seq().borrow);
      std::vector<PyValue>& dst = a.seq().items;
      dst.reserve(dst.size() + items.size());
      for (PyValue& v : items) dst.push_back(std::move(v));
    }
    return value_clone(a);
  }
  return py_add(a, b);
}

}  // namespace qv
