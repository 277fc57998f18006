// Boxes, builders, truth values and item collection of dynamic values.
#include "qv_engine/runtime/value.h"

#include <cstring>
#include <limits>
#include <new>

#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {
// Creates boxed values, counts their owners, and answers basic questions about them: type name,
// truth and items. The builders wrap C++ data in a box and pass it to PyValue::from_box. When the
// last owner leaves, the payload is dropped first, and the memory goes only once the weak count is
// also zero. Lists, sets and dicts carry a borrow flag, which truth tests and iteration hold
// shared while they read.
const char* const kTypeNames[kPyKindCount] = {
    "NoneType", "bool",     "int",        "int",      "float", "complex",
    "Fraction", "str",      "list",       "tuple",    "dict",  "set",
    "function", "re.Pattern", "re.Match", "Expr",     "Poly",  "mpf",
};
}  // namespace

// The kind's number is the table index, so the names must stay in enumerator order. The unsigned
// comparison rejects a number past the end before the table is read.
const char* type_name(PyKind kind) {
  auto i = static_cast<unsigned>(kind);
  if (i >= static_cast<unsigned>(kPyKindCount)) throw ProgramFault("unknown value kind");
  return kTypeNames[i];
}

void box_add_owner(BoxBase* box) {
  // Checked before the increment, so a throw leaves the count as it was. A wrap to zero would let
  // a later release free a box still in use.
  if (box->owners == std::numeric_limits<uint64_t>::max()) throw ProgramFault("owner count overflow");
  ++box->owners;
}

namespace {
// Releasing a payload releases the boxes it holds. Inside a release those
// are queued and released by the loop below, so a list nested a million
// levels deep is freed without a million nested calls.
thread_local constinit bool t_releasing = false;
// Head of a list linked through next_release in the boxes themselves. Queuing therefore allocates
// nothing and cannot fail inside a noexcept release.
thread_local constinit BoxBase* t_pending = nullptr;
}  // namespace

void box_release_owner(BoxBase* box) noexcept {
  if (--box->owners != 0) return;
  // Reached when drop_payload below destroys a value that was the last owner of another box. The
  // box is only linked in; the outermost call releases it.
  if (t_releasing) {
    box->next_release = t_pending;
    t_pending = box;
    return;
  }
  t_releasing = true;
  for (;;) {
    // For [[1]], dropping the outer list's payload queues the inner list, which the next turn
    // takes from t_pending.
    box->drop_payload();
    // The owners together hold one weak count, given up here after the payload is gone. The box
    // may be freed by this call, so it must not be touched afterwards.
    box_release_weak(box);
    box = t_pending;
    if (box == nullptr) break;
    t_pending = box->next_release;
  }
  t_releasing = false;
}

void box_add_weak(BoxBase* box) {
  if (box->weak == std::numeric_limits<uint64_t>::max()) throw ProgramFault("weak count overflow");
  ++box->weak;
}

void box_release_weak(BoxBase* box) noexcept {
  if (--box->weak == 0) box->free_memory();
}

StrBox* StrBox::make(std::string_view text) {
  // Header and text share one allocation, so its size depends on the text. free_memory computes
  // the same sum from the size field.
  void* mem = BoxBase::operator new(sizeof(StrBox) + text.size());
  auto* box = ::new (mem) StrBox();
  box->size = text.size();
  // An empty view may have a null data pointer, which memcpy does not accept even for zero bytes.
  if (!text.empty()) std::memcpy(box->bytes(), text.data(), text.size());
  return box;
}

void StrBox::free_memory() noexcept {
  // Read before the destructor runs, because the size field is gone after it.
  size_t bytes = sizeof(StrBox) + size;
  this->~StrBox();
  BoxBase::operator delete(this, bytes);
}

SharedBorrow::SharedBorrow(int64_t& flag) : flag_(flag) {
  // The flag is 0 when free, the number of readers when positive, and -1 during an exclusive
  // borrow. Two readers make it 2, and an ExclusiveBorrow then throws without changing it.
  if (flag_ < 0) throw ProgramFault("already mutably borrowed");
  ++flag_;
}

ExclusiveBorrow::ExclusiveBorrow(int64_t& flag) : flag_(flag) {
  if (flag_ != 0) throw ProgramFault("already borrowed");
  flag_ = -1;
}

int64_t& borrow_flag(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::List:
    case PyKind::Set:
      return v.seq().borrow;
    case PyKind::Dict:
      return v.dict().borrow;
    default:
      throw ProgramFault("borrow of a value without a borrow flag");
  }
}

PyValue value_from_str(std::string_view text) {
  return PyValue::from_box(PyKind::Str, StrBox::make(text), text.size());
}

// The bytes are still copied, since a StrBox keeps its text inside its own allocation.
PyValue value_from_string(std::string&& text) { return value_from_str(text); }

PyValue list_from_vec(std::vector<PyValue> items) {
  return PyValue::from_box(PyKind::List, new Box<SeqData>(SeqData{0, std::move(items)}));
}

// Items are stored as given, with no search for duplicates, so the caller must pass distinct ones.
// The leading 0 is the borrow flag, meaning free.
PyValue set_from_vec(std::vector<PyValue> items) {
  return PyValue::from_box(PyKind::Set, new Box<SeqData>(SeqData{0, std::move(items)}));
}

PyValue tuple_from_vec(std::vector<PyValue> items) {
  return PyValue::from_box(PyKind::Tuple, new Box<TupleData>(TupleData{std::move(items)}));
}

// Pairs keep their order and equal keys are not merged, so the caller must have resolved them.
PyValue dict_from_pairs(std::vector<DictPair> pairs) {
  return PyValue::from_box(PyKind::Dict, new Box<DictData>(DictData{0, std::move(pairs)}));
}

PyValue list_from_floats(std::span<const double> xs) {
  std::vector<PyValue> items;
  items.reserve(xs.size());
  for (double x : xs) items.emplace_back(PyValue::InPlaceFloat{x});
  return list_from_vec(std::move(items));
}

PyValue value_from_bigint(BigInt v) {
  // Integers that fit in 64 bits become Int, so 0 never becomes a BigInt here. value_truthy relies
  // on this when it calls every BigInt true.
  if (bigint_fits_i64(v)) return PyValue::from_int(bigint_to_i64(v));
  return PyValue::from_box(PyKind::BigInt, new Box<BigInt>(std::move(v)));
}

PyValue value_from_ratio(Rational r) {
  return PyValue::from_box(PyKind::Fraction, new Box<Rational>(std::move(r)));
}

PyValue value_from_bigfloat_box(BigFloat f) {
  return PyValue::from_box(PyKind::Mpf, new Box<BigFloat>(std::move(f)));
}

PyValue function_value(std::unique_ptr<PyCallable> object) {
  return PyValue::from_box(PyKind::Function, new Box<FunctionData>(FunctionData{std::move(object)}));
}

PyValue value_clone(const PyValue& v) { return v; }

// Truth of an Expr: false only for the rational 0. Truth of a Poly: not the
// zero polynomial (a symbolic-form Poly is never zero).
static bool expr_truthy(const PyValue& v) { return !expr_is_zero(value_expr(v)); }
static bool poly_truthy(const PyValue& v) {
  const Poly& p = value_poly(v);
  return !p.coeffs.empty() || (p.sym_coeffs && !p.sym_coeffs->empty());
}

bool value_truthy(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None:
      return false;
    case PyKind::Bool:
      return v.as_bool();
    case PyKind::Int:
      return v.as_int() != 0;
    case PyKind::BigInt:
      return true;
    case PyKind::Float:
      return v.as_float() != 0.0;  // NaN is true, -0.0 false
    case PyKind::Complex:
      // A NaN part compares unequal to zero, so such a number is true.
      return v.re() != 0.0 || v.im() != 0.0;
    case PyKind::Fraction:
      return v.fraction().get_num() != 0;
    case PyKind::Str:
      return v.aux() != 0;
    case PyKind::List:
    case PyKind::Set: {
      SharedBorrow b(v.seq().borrow);
      return !v.seq().items.empty();
    }
    case PyKind::Dict: {
      SharedBorrow b(v.dict().borrow);
      return !v.dict().pairs.empty();
    }
    case PyKind::Tuple:
      return !v.tuple().items.empty();
    case PyKind::Poly:
      return poly_truthy(v);
    case PyKind::Expr:
      return expr_truthy(v);
    case PyKind::Mpf: {
      mpfr_srcptr f = v.mpf().get();
      return mpfr_nan_p(f) || mpfr_inf_p(f) || !mpfr_zero_p(f);
    }
    case PyKind::Function:
    case PyKind::Pattern:
    case PyKind::Match:
      return true;
  }
  return true;
}

PyResult<std::vector<PyValue>> value_iter(const PyValue& v) {
  std::vector<PyValue> out;
  switch (v.kind()) {
    case PyKind::Str: {
      std::string_view s = v.str();
      // The characters that len() counts and indexing reaches: a byte that
      // is not UTF-8 is one of its own.
      for (size_t i = 0; i < s.size();) {
        UChar32 cp;
        // n is the byte length of one character: "aé" yields a one-byte and a two-byte string.
        const size_t n = utf8::next(s, i, cp);
        out.push_back(value_from_str(s.substr(i, n)));
        i += n;
      }
      return out;
    }
    case PyKind::List:
    case PyKind::Set: {
      SharedBorrow b(v.seq().borrow);
      // The items are copied while the borrow is held, so later changes to the container do not
      // alter the result.
      out = v.seq().items;
      return out;
    }
    case PyKind::Tuple:
      out = v.tuple().items;
      return out;
    case PyKind::Dict: {
      SharedBorrow b(v.dict().borrow);
      out.reserve(v.dict().pairs.size());
      // Iterating a dict gives its keys alone, in stored order.
      for (const auto& kv : v.dict().pairs) out.push_back(kv.first);
      return out;
    }
    default:
      return PyError::type("object is not iterable");
  }
}

}  // namespace qv
