#pragma once
// PyValue: the runtime's dynamic value with Python's semantics.
//
// A value is a kind byte and at most two 64-bit words. Bool, Int, Float and
// Complex are inline; every other kind with a payload holds it in a shared,
// reference-counted box (plain counts: values never cross threads).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/fault.h"
#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/result.h"

namespace qv {

// The eighteen kinds, in their fixed order (dispatch tables index by it).
enum class PyKind : uint8_t {
  None = 0,
  Bool = 1,
  Int = 2,
  BigInt = 3,
  Float = 4,
  Complex = 5,
  Fraction = 6,
  Str = 7,
  List = 8,
  Tuple = 9,
  Dict = 10,
  Set = 11,
  Function = 12,
  Pattern = 13,
  Match = 14,
  Expr = 15,
  Poly = 16,
  Mpf = 17,
};
inline constexpr int kPyKindCount = 18;

// "NoneType", "bool", "int", ... ("int" for both Int and BigInt).
const char* type_name(PyKind kind);

// Shared box: owner count, weak count, then the payload. The last owner
// releases the payload and gives up the weak count's 1; the memory goes when
// the weak count reaches 0.
struct BoxBase {
  uint64_t owners = 1;
  uint64_t weak = 1;
  // Link in this thread's list of boxes whose payload waits to be released
  // (releasing nested containers by a loop, not by recursion).
  BoxBase* next_release = nullptr;
  BoxBase() = default;
  BoxBase(const BoxBase&) = delete;
  BoxBase& operator=(const BoxBase&) = delete;
  virtual ~BoxBase() = default;
  virtual void drop_payload() noexcept = 0;
  // Gives the box's memory back; boxes with a variable size override it.
  virtual void free_memory() noexcept { delete this; }

  // Boxes come from a per-thread cache of small blocks: values are made and
  // dropped at a high rate, and the general allocator is slow for that.
  static void* operator new(size_t bytes);
  static void operator delete(void* p, size_t bytes) noexcept;
};

template <class T>
struct Box final : BoxBase {
  std::optional<T> payload;
  template <class... A>
  explicit Box(A&&... a) : payload(std::in_place, std::forward<A>(a)...) {}
  void drop_payload() noexcept override { payload.reset(); }
};

void box_add_owner(BoxBase* box);
void box_release_owner(BoxBase* box) noexcept;
void box_add_weak(BoxBase* box);
void box_release_weak(BoxBase* box) noexcept;

// A Str box: the header followed by the text's bytes in the same block.
struct StrBox final : BoxBase {
  uint64_t size = 0;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  void drop_payload() noexcept override {}
  void free_memory() noexcept override;
  static StrBox* make(std::string_view text);
};

class PyValue;

// Payloads of the container kinds. List and Set share a layout.
struct SeqData {
  int64_t borrow = 0;  // 0 free, n readers, -1 one writer
  std::vector<PyValue> items;
};
struct TupleData {
  std::vector<PyValue> items;
};
using DictPair = std::pair<PyValue, PyValue>;
struct DictData {
  int64_t borrow = 0;
  std::vector<DictPair> pairs;
};

// The object behind a Function value: called with its arguments.
class PyCallable {
 public:
  virtual ~PyCallable() = default;
  virtual PyResult<PyValue> call(std::span<const PyValue> args) = 0;
};
struct FunctionData {
  std::unique_ptr<PyCallable> object;
};

// Payloads defined by the modules that own them (re, symbolic).
struct RePattern;
struct ReMatch;
struct SymExpr;
struct Poly;

class PyValue {
 public:
  PyValue() noexcept : kind_(PyKind::None) { u_.p = {nullptr, 0}; }
  PyValue(const PyValue& o) noexcept : kind_(o.kind_), u_(o.u_) {
    if (o.is_boxed()) box_add_owner(u_.p.box);
  }
  PyValue(PyValue&& o) noexcept : kind_(o.kind_), u_(o.u_) {
    o.kind_ = PyKind::None;
    o.u_.p = {nullptr, 0};
  }
  PyValue& operator=(const PyValue& o) noexcept {
    PyValue tmp(o);
    swap(tmp);
    return *this;
  }
  PyValue& operator=(PyValue&& o) noexcept {
    PyValue tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  ~PyValue() {
    if (is_boxed()) box_release_owner(u_.p.box);
  }
  void swap(PyValue& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(u_, o.u_);
  }

  // Inline kinds.
  static PyValue none() { return PyValue(); }
  static PyValue from_bool(bool b) {
    PyValue v(PyKind::Bool);
    v.u_.p = {nullptr, 0};
    v.u_.b = b;
    return v;
  }
  static PyValue from_int(int64_t i) {
    PyValue v(PyKind::Int);
    v.u_.p.aux = 0;
    v.u_.i = i;
    return v;
  }
  static PyValue from_float(double f) { return PyValue(InPlaceFloat{f}); }
  // A Float constructed where it is to live (vector.emplace_back(
  // PyValue::InPlaceFloat{x})): a Float made elsewhere and moved there is
  // read back as one 16-byte word just after being written as two 8-byte
  // ones, which stalls the processor's store forwarding in long loops.
  struct InPlaceFloat {
    double f;
  };
  explicit PyValue(InPlaceFloat x) noexcept : kind_(PyKind::Float) {
    u_.p.aux = 0;
    u_.f = x.f;
  }
  static PyValue from_complex(double re, double im) {
    PyValue v(PyKind::Complex);
    v.u_.c = {re, im};
    return v;
  }
  // A boxed kind; takes over the box's initial owner count.
  static PyValue from_box(PyKind kind, BoxBase* box, uint64_t aux = 0) {
    PyValue v(kind);
    v.u_.p = {box, aux};
    return v;
  }

  PyKind kind() const { return kind_; }
  bool is(PyKind k) const { return kind_ == k; }
  bool is_boxed() const {
    return kind_ != PyKind::None && kind_ != PyKind::Bool && kind_ != PyKind::Int &&
           kind_ != PyKind::Float && kind_ != PyKind::Complex;
  }

  bool as_bool() const { return u_.b; }
  int64_t as_int() const { return u_.i; }
  double as_float() const { return u_.f; }
  double re() const { return u_.c.re; }
  double im() const { return u_.c.im; }
  BoxBase* box() const { return u_.p.box; }
  uint64_t aux() const { return u_.p.aux; }

  // The payload of a boxed kind; the caller knows the kind.
  template <class T>
  T& payload() const {
    return *static_cast<Box<T>*>(u_.p.box)->payload;
  }
  const BigInt& bigint() const { return payload<BigInt>(); }
  const Rational& fraction() const { return payload<Rational>(); }
  std::string_view str() const {
    return std::string_view(static_cast<const StrBox*>(u_.p.box)->bytes(), u_.p.aux);
  }
  SeqData& seq() const { return payload<SeqData>(); }  // List or Set
  TupleData& tuple() const { return payload<TupleData>(); }
  DictData& dict() const { return payload<DictData>(); }
  FunctionData& function() const { return payload<FunctionData>(); }
  const BigFloat& mpf() const { return payload<BigFloat>(); }

 private:
  explicit PyValue(PyKind k) : kind_(k) {}

  PyKind kind_;
  union Payload {
    bool b;
    int64_t i;
    double f;
    struct {
      double re, im;
    } c;
    struct {
      BoxBase* box;
      uint64_t aux;  // Str: byte length
    } p;
  } u_;
};

static_assert(sizeof(PyValue) <= 24, "a value is a kind byte and two words");

// Borrow guards over the flag of a List, Dict or Set box. A conflict is a
// program fault.
class SharedBorrow {
 public:
  explicit SharedBorrow(int64_t& flag);
  ~SharedBorrow() { --flag_; }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;

 private:
  int64_t& flag_;
};
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(int64_t& flag);
  ~ExclusiveBorrow() { flag_ = 0; }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;

 private:
  int64_t& flag_;
};
// The borrow flag of a List, Set or Dict value.
int64_t& borrow_flag(const PyValue& v);

// Builders.
PyValue value_from_str(std::string_view text);
PyValue value_from_string(std::string&& text);  // takes over the text
PyValue list_from_vec(std::vector<PyValue> items);
PyValue set_from_vec(std::vector<PyValue> items);  // caller keeps items distinct
PyValue tuple_from_vec(std::vector<PyValue> items);
PyValue dict_from_pairs(std::vector<DictPair> pairs);
PyValue list_from_floats(std::span<const double> xs);
PyValue value_from_bigint(BigInt v);
PyValue value_from_ratio(Rational r);
PyValue value_from_bigfloat_box(BigFloat f);  // an Mpf holding f as it is
PyValue function_value(std::unique_ptr<PyCallable> object);
PyValue value_clone(const PyValue& v);

bool value_truthy(const PyValue& v);
// The items of an iterable as a snapshot, or Type "object is not iterable".
PyResult<std::vector<PyValue>> value_iter(const PyValue& v);

}  // namespace qv
