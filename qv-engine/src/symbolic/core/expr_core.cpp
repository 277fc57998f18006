// Leaves, the depth bound and the release of deep trees, the total order,
// structural equality and symbol collection of symbolic expressions.
#include <cstring>
#include <string>

#include "qv_engine/symbolic/core/expr.h"

namespace qv {

namespace {

// Supplies the basics that other symbolic code builds on: function names, leaf constructors, tests
// for particular numbers, ordering, equality and symbol collection. The name table is indexed by
// the SymFunc value, so its order has to match the enum. expr_cmp and expr_eq recurse together
// with list_cmp and list_eq, and treat two handles to one shared node as equal without walking it.
// release_deep_expr keeps per-thread state so that nested releases feed one loop instead of
// deepening the call stack.
constexpr const char* kFuncNames[kSymFuncCount] = {"sin",  "cos",  "tan",  "sec",  "csc",
                                                   "cot",  "asin", "acos", "atan", "sinh",
                                                   "cosh", "tanh", "exp",  "log",  "Abs"};

// Lexicographic: the first differing child decides, and a list that is a prefix of the other sorts
// first, so [a, b] comes before [a, b, c].
int list_cmp(const std::vector<SymExpr>& x, const std::vector<SymExpr>& y) {
  size_t n = x.size() < y.size() ? x.size() : y.size();
  for (size_t i = 0; i < n; ++i) {
    int c = expr_cmp(x[i], y[i]);
    if (c != 0) return c;
  }
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

bool list_eq(const std::vector<SymExpr>& x, const std::vector<SymExpr>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!expr_eq(x[i], y[i])) return false;
  return true;
}

}  // namespace

const char* sym_func_name(SymFunc kind) {
  auto i = static_cast<size_t>(kind);
  // A value outside the table yields "?" instead of reading past its end.
  return i < kSymFuncCount ? kFuncNames[i] : "?";
}

// The match is exact, including case: "Abs" is found, "abs" is not.
std::optional<SymFunc> sym_func_from_name(std::string_view name) {
  for (int i = 0; i < kSymFuncCount; ++i)
    if (name == kFuncNames[i]) return static_cast<SymFunc>(i);
  return std::nullopt;
}

// The release loop of this thread: the outermost release of a deep tree
// frees one node at a time, and each deep subtree that the freeing drops for
// the last time joins the loop's list (through its destructor) instead of
// being freed by a nested call.
void SymExpr::release_deep_expr(SymExpr& top) noexcept {
  // Non-null only while an outermost call on this thread runs its loop. It points at that call's
  // local vector, so it has to be cleared before the vector goes away.
  thread_local std::vector<SymExpr>* pending = nullptr;
  try {
    // A nested call, made while the loop below frees a node, hands its tree over and returns, so
    // the stack does not grow with the depth of the tree.
    if (pending) {
      pending->push_back(std::move(top));
      return;
    }
    std::vector<SymExpr> work;
    work.push_back(std::move(top));
    // Published after the first push has succeeded; if that push throws, pending is still null for
    // the next release.
    pending = &work;
    while (!work.empty()) {
      // Moved out of the list before it is freed, since freeing it can push to the same vector and
      // reallocate its storage.
      SymExpr e = std::move(work.back());
      work.pop_back();
      e.v.emplace<SymNaN>();  // frees e's node; its deep children join the list
    }
    pending = nullptr;
  } catch (...) {
    // No memory for the list: top keeps its tree, which its members then
    // release recursively, within the depth the builders allow.
  }
}

PyStatus expr_check_depth(const SymExpr& e) {
  // A depth of exactly kSymMaxDepth is still accepted.
  if (e.depth() <= kSymMaxDepth) return Unit{};
  return PyError::unsupported("the expression is nested too deeply (more than " + std::to_string(kSymMaxDepth) +
                              " levels)");
}

// Index 0 ties this to the rational being the first alternative of Var. The value is stored as
// given and has to be canonical already, because GMP comparisons and the denominator test in
// rational_is_integer rely on that.
SymExpr expr_rational(Rational r) { return SymExpr{SymExpr::Var(std::in_place_index<0>, std::move(r))}; }
SymExpr expr_int(int64_t i) {
  static_assert(sizeof(long) == sizeof(int64_t), "a long holds every 64-bit integer");
  return expr_rational(Rational(static_cast<long>(i)));
}
SymExpr expr_ratio(int64_t num, int64_t den) {
  Rational r(static_cast<long>(num), static_cast<long>(den));
  // Reduces the fraction and moves the sign to the numerator: 2/4 becomes 1/2 and 1/-2 becomes
  // -1/2. den must not be zero.
  r.canonicalize();
  return expr_rational(std::move(r));
}
SymExpr expr_symbol(std::string_view name) { return expr_symbol_rc(Rc<std::string>::make(name)); }
// Passing on an existing Rc lets later comparisons settle the name through same() without reading
// its characters.
SymExpr expr_symbol_rc(Rc<std::string> name) { return SymExpr{SymSymbol{std::move(name)}}; }
SymExpr expr_pi() { return SymExpr{SymPi{}}; }
SymExpr expr_e() { return SymExpr{SymE{}}; }
SymExpr expr_zoo() { return SymExpr{SymZoo{}}; }
SymExpr expr_nan() { return SymExpr{SymNaN{}}; }

bool rational_is_integer(const Rational& r) { return mpz_cmp_ui(r.get_den_mpz_t(), 1) == 0; }
bool expr_is_int(const SymExpr& e, long i) {
  return e.is_rational() && rational_is_integer(e.rational()) && mpz_cmp_si(e.rational().get_num_mpz_t(), i) == 0;
}
bool expr_is_zero(const SymExpr& e) { return e.is_rational() && sgn(e.rational()) == 0; }
bool expr_is_one(const SymExpr& e) { return expr_is_int(e, 1); }

// Total order with results -1, 0 and 1. The variant index decides first, so reordering the
// alternatives of Var changes the order of expressions; rationals have index 0 and sort before
// other kinds.
int expr_cmp(const SymExpr& a, const SymExpr& b) {
  size_t ia = a.v.index(), ib = b.v.index();
  if (ia != ib) return ia < ib ? -1 : 1;
  switch (a.kind()) {
    case SymKind::Rational: {
      int c = mpq_cmp(a.rational().get_mpq_t(), b.rational().get_mpq_t());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case SymKind::Symbol: {
      if (a.name_rc().same(b.name_rc())) return 0;
      const std::string& x = a.name();
      const std::string& y = b.name();
      size_t n = x.size() < y.size() ? x.size() : y.size();
      // Bytewise, then by length: "Z" comes before "a", and "x" before "x1". The guard skips
      // memcmp when one of the names is empty.
      int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
      if (c != 0) return c < 0 ? -1 : 1;
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    case SymKind::Add:
      if (a.terms_rc().same(b.terms_rc())) return 0;
      return list_cmp(a.terms(), b.terms());
    case SymKind::Mul:
      if (a.factors_rc().same(b.factors_rc())) return 0;
      return list_cmp(a.factors(), b.factors());
    case SymKind::Pow: {
      if (std::get<SymPow>(a.v).node.same(std::get<SymPow>(b.v).node)) return 0;
      // The base outranks the exponent, so powers of one base sort next to each other: x**2, x**3,
      // then y**2.
      int c = expr_cmp(a.base(), b.base());
      return c != 0 ? c : expr_cmp(a.exponent(), b.exponent());
    }
    case SymKind::Func: {
      if (std::get<SymFuncApp>(a.v).node.same(std::get<SymFuncApp>(b.v).node)) return 0;
      auto ka = static_cast<int>(a.func()), kb = static_cast<int>(b.func());
      if (ka != kb) return ka < kb ? -1 : 1;
      return expr_cmp(a.arg(), b.arg());
    }
    default:
      return 0;  // Pi, E, zoo, nan
  }
}

// Compares structure and not mathematical value: a product and its expanded sum are unequal.
// Shared nodes are accepted before any recursion.
bool expr_eq(const SymExpr& a, const SymExpr& b) {
  if (a.v.index() != b.v.index()) return false;
  switch (a.kind()) {
    case SymKind::Rational:
      return a.rational() == b.rational();
    case SymKind::Symbol:
      return a.name_rc().same(b.name_rc()) || a.name() == b.name();
    case SymKind::Add:
      return a.terms_rc().same(b.terms_rc()) || list_eq(a.terms(), b.terms());
    case SymKind::Mul:
      return a.factors_rc().same(b.factors_rc()) || list_eq(a.factors(), b.factors());
    case SymKind::Pow:
      return std::get<SymPow>(a.v).node.same(std::get<SymPow>(b.v).node) ||
             (expr_eq(a.base(), b.base()) && expr_eq(a.exponent(), b.exponent()));
    case SymKind::Func:
      return std::get<SymFuncApp>(a.v).node.same(std::get<SymFuncApp>(b.v).node) ||
             (a.func() == b.func() && expr_eq(a.arg(), b.arg()));
    default:
      // These kinds carry no data, so the equal index has already settled it.
      return true;
  }
}

SymExpr expr_clone(const SymExpr& a) { return a; }

// Appends names in order of first appearance. Entries already in the vector count as seen, so
// several expressions can be collected into one list without duplicates.
void expr_symbols(const SymExpr& e, std::vector<Rc<std::string>>& names) {
  switch (e.kind()) {
    case SymKind::Symbol: {
      for (const auto& n : names)
        if (n.same(e.name_rc()) || *n == e.name()) return;
      names.push_back(e.name_rc());
      return;
    }
    case SymKind::Add:
      for (const SymExpr& t : e.terms()) expr_symbols(t, names);
      return;
    case SymKind::Mul:
      for (const SymExpr& f : e.factors()) expr_symbols(f, names);
      return;
    case SymKind::Pow:
      expr_symbols(e.base(), names);
      expr_symbols(e.exponent(), names);
      return;
    case SymKind::Func:
      expr_symbols(e.arg(), names);
      return;
    default:
      return;
  }
}

// Stops at the first symbol found. zoo and nan count as free of symbols, like the numeric
// constants.
bool expr_has_no_symbols(const SymExpr& e) {
  switch (e.kind()) {
    case SymKind::Symbol:
      return false;
    case SymKind::Add:
      for (const SymExpr& t : e.terms())
        if (!expr_has_no_symbols(t)) return false;
      return true;
    case SymKind::Mul:
      for (const SymExpr& f : e.factors())
        if (!expr_has_no_symbols(f)) return false;
      return true;
    case SymKind::Pow:
      return expr_has_no_symbols(e.base()) && expr_has_no_symbols(e.exponent());
    case SymKind::Func:
      return expr_has_no_symbols(e.arg());
    default:
      return true;
  }
}

}  // namespace qv
