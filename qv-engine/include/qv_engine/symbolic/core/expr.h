#pragma once
// SymExpr: exact symbolic expressions in canonical form.
//
// An expression is one of ten variants (their order is the first key of
// expr_cmp). A Rational is held outright; every other payload sits in a
// shared box with a plain (non-atomic) count, so a clone never copies a
// tree. Every sum, product, power and function node is made by the builders
// below, which keep the canonical form.
//
// Depth. Every compound node records its depth (a leaf is 1). The printer,
// the evaluators and the builders' comparisons recurse once per level, so
// depth is bounded twice: the operations of the runtime that give an Expr
// value refuse a result deeper than kSymMaxDepth (expr_check_depth), and the
// builders never make a node deeper than kSymBuildDepthCap (ProgramFault;
// operations on values within kSymMaxDepth stay far below it). Releasing an
// expression never recurses more than a few levels: deep subtrees are
// released by a loop.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/value.h"

namespace qv {

// Shared immutable box with a plain count (expressions never cross threads).
template <class T>
class Rc {
 public:
  Rc() noexcept = default;
  template <class... A>
  static Rc make(A&&... a) {
    Rc r;
    r.p_ = new Node{1, T(std::forward<A>(a)...)};
    return r;
  }
  Rc(const Rc& o) noexcept : p_(o.p_) {
    if (p_) ++p_->count;
  }
  Rc(Rc&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Rc& operator=(const Rc& o) noexcept {
    Rc t(o);
    std::swap(p_, t.p_);
    return *this;
  }
  Rc& operator=(Rc&& o) noexcept {
    Rc t(std::move(o));
    std::swap(p_, t.p_);
    return *this;
  }
  ~Rc() {
    if (p_ && --p_->count == 0) delete p_;
  }
  const T& operator*() const { return p_->value; }
  const T* operator->() const { return &p_->value; }
  const T* get() const { return p_ ? &p_->value : nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  bool same(const Rc& o) const { return p_ == o.p_; }
  uint64_t use_count() const { return p_ ? p_->count : 0; }

 private:
  struct Node {
    uint64_t count;
    T value;
  };
  Node* p_ = nullptr;
};

// The fifteen functions of one argument; the number is the kind's value.
enum class SymFunc : uint8_t {
  Sin = 0,
  Cos = 1,
  Tan = 2,
  Sec = 3,
  Csc = 4,
  Cot = 5,
  Asin = 6,
  Acos = 7,
  Atan = 8,
  Sinh = 9,
  Cosh = 10,
  Tanh = 11,
  Exp = 12,
  Log = 13,
  Abs = 14,
};
inline constexpr int kSymFuncCount = 15;
// "sin", "cos", ..., "exp", "log", "Abs".
const char* sym_func_name(SymFunc kind);
// The kind of a function name, or none.
std::optional<SymFunc> sym_func_from_name(std::string_view name);

struct SymExpr;
struct SymPowNode;
struct SymFuncNode;

struct SymPi {};
struct SymE {};
struct SymZoo {};
struct SymNaN {};
struct SymSymbol {
  Rc<std::string> name;
};
// The depth of each compound node is set by the node makers of the builders.
struct SymAdd {
  Rc<std::vector<SymExpr>> terms;
  uint32_t depth = 0;
};
struct SymMul {
  Rc<std::vector<SymExpr>> factors;
  uint32_t depth = 0;
};
struct SymPow {
  Rc<SymPowNode> node;
  uint32_t depth = 0;
};
struct SymFuncApp {
  Rc<SymFuncNode> node;
  uint32_t depth = 0;
};

// The deepest expression an operation of the runtime gives as a value; a
// deeper result is the error of expr_check_depth.
inline constexpr uint32_t kSymMaxDepth = 512;
// The deepest node the builders make; past it they throw ProgramFault. Far
// above kSymMaxDepth, so that an operation on values within kSymMaxDepth
// builds its result and can refuse it with the clear error.
inline constexpr uint32_t kSymBuildDepthCap = 4 * kSymMaxDepth;
// Subtrees at most this deep are released by plain recursion.
inline constexpr uint32_t kSymReleaseDirectDepth = 32;

// Variant positions, in expr_cmp order.
enum class SymKind : uint8_t {
  Rational = 0,
  Pi = 1,
  E = 2,
  Symbol = 3,
  Add = 4,
  Mul = 5,
  Pow = 6,
  Func = 7,
  ComplexInfinity = 8,
  NaN = 9,
};

struct SymExpr {
  using Var = std::variant<Rational, SymPi, SymE, SymSymbol, SymAdd, SymMul, SymPow, SymFuncApp, SymZoo, SymNaN>;
  Var v;

  SymExpr() = default;
  explicit SymExpr(Var x) noexcept : v(std::move(x)) {}
  SymExpr(const SymExpr&) = default;
  SymExpr(SymExpr&&) noexcept = default;
  SymExpr& operator=(const SymExpr&) = default;
  SymExpr& operator=(SymExpr&&) noexcept = default;
  // A deep tree held for the last time is released by a loop
  // (release_deep_expr), never by one nested destructor per level.
  ~SymExpr();

  // 1 for a leaf; 1 + the deepest child for a sum, product, power or function.
  uint32_t depth() const noexcept {
    switch (v.index()) {
      case 4: return std::get<4>(v).depth;
      case 5: return std::get<5>(v).depth;
      case 6: return std::get<6>(v).depth;
      case 7: return std::get<7>(v).depth;
      default: return 1;
    }
  }

  SymKind kind() const { return static_cast<SymKind>(v.index()); }
  bool is(SymKind k) const { return kind() == k; }
  bool is_rational() const { return v.index() == 0; }
  const Rational& rational() const { return std::get<0>(v); }
  const std::string& name() const { return *std::get<3>(v).name; }
  const Rc<std::string>& name_rc() const { return std::get<3>(v).name; }
  const std::vector<SymExpr>& terms() const { return *std::get<4>(v).terms; }
  const std::vector<SymExpr>& factors() const { return *std::get<5>(v).factors; }
  const Rc<std::vector<SymExpr>>& terms_rc() const { return std::get<4>(v).terms; }
  const Rc<std::vector<SymExpr>>& factors_rc() const { return std::get<5>(v).factors; }
  const SymExpr& base() const;
  const SymExpr& exponent() const;
  SymFunc func() const;
  const SymExpr& arg() const;

 private:
  // Is this the only holder of its compound node?
  bool holds_last_box() const noexcept;
  static void release_deep_expr(SymExpr& e) noexcept;
};

struct SymPowNode {
  SymExpr base;
  SymExpr exp;
};
struct SymFuncNode {
  SymFunc kind;
  SymExpr arg;
};

inline const SymExpr& SymExpr::base() const { return std::get<6>(v).node->base; }
inline const SymExpr& SymExpr::exponent() const { return std::get<6>(v).node->exp; }
inline SymFunc SymExpr::func() const { return std::get<7>(v).node->kind; }
inline const SymExpr& SymExpr::arg() const { return std::get<7>(v).node->arg; }

inline bool SymExpr::holds_last_box() const noexcept {
  switch (v.index()) {
    case 4: return std::get<4>(v).terms.use_count() == 1;
    case 5: return std::get<5>(v).factors.use_count() == 1;
    case 6: return std::get<6>(v).node.use_count() == 1;
    case 7: return std::get<7>(v).node.use_count() == 1;
    default: return false;
  }
}
inline SymExpr::~SymExpr() {
  if (depth() > kSymReleaseDirectDepth && holds_last_box()) release_deep_expr(*this);
}

// ---- Leaves -----------------------------------------------------------------
SymExpr expr_rational(Rational r);  // r must be canonical
SymExpr expr_int(int64_t i);
SymExpr expr_ratio(int64_t num, int64_t den);  // den != 0; reduced here
SymExpr expr_symbol(std::string_view name);
SymExpr expr_symbol_rc(Rc<std::string> name);
SymExpr expr_pi();
SymExpr expr_e();
SymExpr expr_zoo();
SymExpr expr_nan();
// Is e the Rational equal to the small integer i?
bool expr_is_int(const SymExpr& e, long i);
bool expr_is_zero(const SymExpr& e);
bool expr_is_one(const SymExpr& e);
// Does a rational have denominator 1?
bool rational_is_integer(const Rational& r);

// The depth of e (1 for a leaf).
inline uint32_t expr_depth(const SymExpr& e) { return e.depth(); }
// Unsupported "the expression is nested too deeply ..." when e is deeper
// than kSymMaxDepth.
PyStatus expr_check_depth(const SymExpr& e);

// ---- Order, equality, clone, symbols -----------------------------------------
// Negative, zero or positive: the total order of the canonical form.
int expr_cmp(const SymExpr& a, const SymExpr& b);
bool expr_eq(const SymExpr& a, const SymExpr& b);
SymExpr expr_clone(const SymExpr& a);
// Appends every symbol name of e not yet in names, in first-seen order.
void expr_symbols(const SymExpr& e, std::vector<Rc<std::string>>& names);
bool expr_has_no_symbols(const SymExpr& e);

// ---- Canonical sums and products ---------------------------------------------
SymExpr expr_add(std::vector<SymExpr> terms);
SymExpr expr_mul(std::vector<SymExpr> factors);
SymExpr expr_add2(SymExpr a, SymExpr b);
SymExpr expr_sub(SymExpr a, SymExpr b);
SymExpr expr_mul2(SymExpr a, SymExpr b);
SymExpr expr_neg(SymExpr x);
SymExpr expr_div(SymExpr a, SymExpr b);
// (coefficient, rest): -3*x*y gives (-3, x*y); 5 gives (5, 1); x gives (1, x).
std::pair<Rational, SymExpr> expr_split_coeff(const SymExpr& e);
SymExpr expr_scale(Rational c, SymExpr rest);

// ---- Powers, roots and functions ---------------------------------------------
SymExpr expr_pow(SymExpr base, SymExpr exponent);
SymExpr expr_sqrt(SymExpr x);
// The exact power b**e where it is rational or a product of simple radicals.
std::optional<SymExpr> rational_pow(const Rational& b, const Rational& e);
// n = outside**q * inside, for n > 0 and 1 <= q < 2**32.
std::pair<BigInt, BigInt> split_power(const BigInt& n, uint64_t q);
SymExpr expr_apply(SymFunc kind, SymExpr x);
// The exact value of sin(t*pi), or none.
std::optional<SymExpr> sin_pi_exact(const Rational& t);
bool looks_negative(const SymExpr& e);
std::optional<SymExpr> extract_minus(const SymExpr& e);

// ---- Printing ------------------------------------------------------------------
std::string expr_print(const SymExpr& e);
void expr_print_to(const SymExpr& e, std::string& out);
Rational term_degree(const SymExpr& e);
bool print_before(const SymExpr& a, const SymExpr& b);
void print_factors(const std::vector<SymExpr>& factors, std::vector<std::string>& texts);

// ---- Float evaluation ------------------------------------------------------------
// From a symbol name to an optional double; the empty lookup knows no name.
class SymbolLookup {
 public:
  using Fn = std::optional<double> (*)(const void* ctx, std::string_view name);
  SymbolLookup() noexcept = default;
  SymbolLookup(Fn fn, const void* ctx) noexcept : fn_(fn), ctx_(ctx) {}
  // Any callable taking a name and giving an optional double; it must
  // outlive the lookup.
  template <class F>
  static SymbolLookup of(const F& f) {
    return SymbolLookup([](const void* c, std::string_view n) -> std::optional<double> {
      return (*static_cast<const F*>(c))(n);
    }, &f);
  }
  std::optional<double> operator()(std::string_view name) const {
    if (!fn_) return std::nullopt;
    return fn_(ctx_, name);
  }

 private:
  Fn fn_ = nullptr;
  const void* ctx_ = nullptr;
};

// The value of e as a finite double (integer powers and square roots may
// give an infinity), or none. rational_to_f64 (runtime/convert.h) is the exact
// rational's nearest double, ties to even, with gradual underflow.
std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup);

// ---- Values --------------------------------------------------------------------
// The exact expression of a Bool, Int, BigInt, Float (its binary value) or
// Fraction, a copy of an Expr's expression; none for every other kind and
// for a NaN or infinite float.
std::optional<SymExpr> value_to_expr(const PyValue& v);
// A new Expr value holding e.
PyValue value_from_expr(SymExpr e);
// The same after expr_check_depth: what the operations of the runtime give.
PyResult<PyValue> value_from_expr_checked(SymExpr e);
// The expression of an Expr value (the caller knows the kind).
inline const SymExpr& value_expr(const PyValue& v) { return v.payload<SymExpr>(); }

}  // namespace qv
