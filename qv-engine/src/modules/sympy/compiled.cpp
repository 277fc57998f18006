// Compiled numeric functions: Function values that evaluate an expression at
// their arguments, and the per-thread registry through which a numeric
// derivative recognises them and recovers their expression.
#include <mpfr.h>

#include <cmath>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// Evaluates a symbolic expression as a callable function, in doubles or in MPFR big floats.
// compile_expr_function rejects expressions it can't evaluate, wraps the rest in a function value
// and records it in a per-thread registry. Each call goes through compiled_function_call, which
// picks the arithmetic from the precision in force at that moment. compiled_function_lookup goes
// the other way, from a function value to its expression and names. Registry entries don't keep
// functions alive, so dead ones are swept out at the next compile.
class CompiledCallable final : public PyCallable {
 public:
  explicit CompiledCallable(CompiledFunction f) : f_(std::move(f)) {}
  PyResult<PyValue> call(std::span<const PyValue> args) override { return compiled_function_call(f_, args); }

 private:
  CompiledFunction f_;
};

// Each entry accounts for one weak count on function. The struct has no destructor, so whoever
// discards an entry must release that count exactly once.
struct RegistryEntry {
  SymExpr expr;
  BoxBase* function;  // weak reference
  NameList names;
};

// Holds weak references only: a compiled function stays alive through its
// values alone.
struct Registry {
  // State for the borrow guards: compiling takes it exclusively, lookup and size take it shared.
  int64_t borrow = 0;
  std::vector<RegistryEntry> entries;
  Registry() = default;
  // A copy would hold the same raw pointers, and both destructors would then release the same weak
  // counts.
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry() {
    for (RegistryEntry& e : entries) box_release_weak(e.function);
  }
};

Registry& registry() {
  // One registry per thread, so a function compiled on one thread isn't found by a lookup on
  // another.
  thread_local Registry r;
  return r;
}

// ---- Evaluation in big floats --------------------------------------------------------

using BigEval = std::variant<BigFloat, EvalFailure>;

// Walks the expression recursively, rounding each step to nearest at prec_ bits. names_[i] is
// bound to args_[i]. Both are held by reference and must outlive the evaluator. A failure in a
// subexpression is passed up unchanged.
class BigEvaluator {
 public:
  BigEvaluator(const NameList& names, const std::vector<BigFloat>& args, mpfr_prec_t prec)
      : names_(names), args_(args), prec_(prec) {}

  BigEval eval(const SymExpr& e) {
    BigFloat r(prec_);
    switch (e.kind()) {
      case SymKind::Rational:
        mpfr_set_q(r.get(), e.rational().get_mpq_t(), MPFR_RNDN);
        return r;
      case SymKind::Pi:
        mpfr_const_pi(r.get(), MPFR_RNDN);
        return r;
      case SymKind::E:
        // MPFR has no ready constant for e, so it is computed as exp(1).
        mpfr_set_ui(r.get(), 1, MPFR_RNDN);
        mpfr_exp(r.get(), r.get(), MPFR_RNDN);
        return r;
      case SymKind::Symbol: {
        for (size_t i = 0; i < names_.size(); ++i) {
          if (*names_[i] == e.name()) {
            // Too few arguments fail only when a symbol without a value is actually reached.
            if (i >= args_.size()) return EvalFailure::Undefined;
            mpfr_set(r.get(), args_[i].get(), MPFR_RNDN);
            return r;
          }
        }
        return EvalFailure::Undefined;
      }
      case SymKind::Add:
      case SymKind::Mul: {
        const bool add = e.is(SymKind::Add);
        const std::vector<SymExpr>& xs = add ? e.terms() : e.factors();
        for (size_t i = 0; i < xs.size(); ++i) {
          BigEval v = eval(xs[i]);
          if (v.index() == 1) return v;
          const BigFloat& x = std::get<BigFloat>(v);
          // The first operand is copied into r, so the running sum or product never reads r's
          // initial value.
          if (i == 0)
            mpfr_set(r.get(), x.get(), MPFR_RNDN);
          else if (add)
            mpfr_add(r.get(), r.get(), x.get(), MPFR_RNDN);
          else
            mpfr_mul(r.get(), r.get(), x.get(), MPFR_RNDN);
        }
        return r;
      }
      case SymKind::Pow: {
        BigEval bv = eval(e.base());
        if (bv.index() == 1) return bv;
        const BigFloat& b = std::get<BigFloat>(bv);
        const SymExpr& x = e.exponent();
        // Integer exponents come first because they are valid for negative bases: (-2)**3 is -8.
        // The denominator is 1, so the numerator alone is the exponent.
        if (x.is_rational() && rational_is_integer(x.rational())) {
          // MPFR would return an infinity for zero to a negative power; here it is reported as a
          // division by zero.
          if (mpfr_zero_p(b.get()) && sgn(x.rational()) < 0) return EvalFailure::ZeroDivision;
          mpfr_pow_z(r.get(), b.get(), x.rational().get_num_mpz_t(), MPFR_RNDN);
          return r;
        }
        // An exact 1/2 uses the square root directly and needs no rounded exponent.
        if (x.is_rational() && x.rational() == Rational(1, 2)) {
          if (mpfr_sgn(b.get()) < 0) return EvalFailure::NotReal;
          mpfr_sqrt(r.get(), b.get(), MPFR_RNDN);
          return r;
        }
        BigEval mv = eval(x);
        if (mv.index() == 1) return mv;
        const BigFloat& m = std::get<BigFloat>(mv);
        if (mpfr_zero_p(b.get()) && mpfr_sgn(m.get()) < 0) return EvalFailure::ZeroDivision;
        // A negative base with a finite fractional exponent has no real result here: (-8)**(1/3)
        // is NotReal, not -2. Infinite and NaN exponents are left to mpfr_pow.
        if (mpfr_sgn(b.get()) < 0 && mpfr_number_p(m.get()) && !mpfr_integer_p(m.get())) {
          return EvalFailure::NotReal;
        }
        mpfr_pow(r.get(), b.get(), m.get(), MPFR_RNDN);
        return r;
      }
      case SymKind::Func:
        return function(e, r);
      case SymKind::ComplexInfinity:
      case SymKind::NaN:
        return EvalFailure::Undefined;
    }
    return EvalFailure::Undefined;
  }

 private:
  // Evaluates the argument first, then writes the result into r, which the caller has created at
  // the working precision.
  BigEval function(const SymExpr& e, BigFloat& r) {
    BigEval av = eval(e.arg());
    if (av.index() == 1) return av;
    const BigFloat& x = std::get<BigFloat>(av);
    mpfr_srcptr a = x.get();
    BigFloat s(prec_);
    switch (e.func()) {
      case SymFunc::Sin:
        mpfr_sin(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Cos:
        mpfr_cos(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Tan:
        mpfr_tan(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Sec:
        mpfr_sec(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Csc:
        mpfr_sin(s.get(), a, MPFR_RNDN);
        // At argument 0 the sine is exactly zero, and MPFR would give an infinity for csc. The
        // test turns that pole into a failure; cot below does the same.
        if (mpfr_zero_p(s.get())) return EvalFailure::ZeroDivision;
        mpfr_csc(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Cot:
        mpfr_sin(s.get(), a, MPFR_RNDN);
        if (mpfr_zero_p(s.get())) return EvalFailure::ZeroDivision;
        mpfr_cot(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Asin:
      case SymFunc::Acos:
        // Exactly 1 and -1 are still in the domain: asin(1) is pi/2.
        if (mpfr_cmpabs_ui(a, 1) > 0) return EvalFailure::NotReal;
        if (e.func() == SymFunc::Asin)
          mpfr_asin(r.get(), a, MPFR_RNDN);
        else
          mpfr_acos(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Atan:
        mpfr_atan(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Sinh:
        mpfr_sinh(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Cosh:
        mpfr_cosh(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Tanh:
        mpfr_tanh(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Exp:
        mpfr_exp(r.get(), a, MPFR_RNDN);
        break;
      case SymFunc::Log:
        if (mpfr_sgn(a) < 0) return EvalFailure::NotReal;
        mpfr_log(r.get(), a, MPFR_RNDN);  // log(0) is minus infinity
        break;
      case SymFunc::Abs:
        mpfr_abs(r.get(), a, MPFR_RNDN);
        break;
    }
    // r is a reference to the caller's object, so without the explicit move the big float would be
    // copied.
    return std::move(r);
  }

  const NameList& names_;
  const std::vector<BigFloat>& args_;
  mpfr_prec_t prec_;
};

}  // namespace

// Searches depth first and names the first undefined part found, terms in order and a base before
// its exponent. Symbols, numbers and constants fall to the default and count as defined.
std::optional<const char*> expr_undefined_part(const SymExpr& e) {
  switch (e.kind()) {
    case SymKind::ComplexInfinity:
      return "ComplexInfinity";
    case SymKind::NaN:
      return "NaN";
    case SymKind::Add:
    case SymKind::Mul:
      for (const SymExpr& c : e.is(SymKind::Add) ? e.terms() : e.factors()) {
        if (auto r = expr_undefined_part(c)) return r;
      }
      return std::nullopt;
    case SymKind::Pow:
      if (auto r = expr_undefined_part(e.base())) return r;
      return expr_undefined_part(e.exponent());
    case SymKind::Func:
      return expr_undefined_part(e.arg());
    default:
      return std::nullopt;
  }
}

// Checks every symbol against names first, so a call can't meet an unlisted variable. Names the
// expression doesn't use are accepted.
PyResult<PyValue> compile_expr_function(const SymExpr& e, const NameList& names) {
  std::vector<Rc<std::string>> symbols;
  expr_symbols(e, symbols);
  for (const Rc<std::string>& s : symbols) {
    bool known = false;
    for (const Rc<std::string>& n : names) known = known || *n == *s;
    if (!known) return PyError::value("unexpected variable " + *s);
  }
  if (std::optional<const char*> part = expr_undefined_part(e)) {
    return PyError::value(std::string("cannot evaluate ") + *part);
  }
  CompiledFunction record{names, e, mp_precision(), true};
  PyValue fn = function_value(std::make_unique<CompiledCallable>(std::move(record)));

  Registry& reg = registry();
  ExclusiveBorrow hold(reg.borrow);
  // Rebuilds the list on each compile, keeping entries whose function still has owners and
  // releasing the weak count of the others.
  std::vector<RegistryEntry> kept;
  kept.reserve(reg.entries.size() + 1);
  for (RegistryEntry& entry : reg.entries) {
    if (entry.function->owners > 0) {
      // Moving an entry hands its weak count on with the raw pointer, so nothing is released here.
      kept.push_back(std::move(entry));
    } else {
      box_release_weak(entry.function);
    }
  }
  reg.entries = std::move(kept);
  // When the cap is filled with live functions, the new one is still returned and can be called,
  // but lookup won't recognise it.
  if (reg.entries.size() < kCompiledRegistryCap) {
    // The count belongs to the entry stored next, and is given back by a later sweep or by the
    // registry's destructor.
    box_add_weak(fn.box());
    reg.entries.push_back({e, fn.box(), names});
  }
  return fn;
}

// Matches by the identity of the box, so an equal expression compiled separately is a different
// function. The expression and names are returned as a pair of their own, usable after the borrow
// ends.
std::optional<std::pair<SymExpr, NameList>> compiled_function_lookup(const PyValue& f) {
  if (!f.is(PyKind::Function)) return std::nullopt;
  Registry& reg = registry();
  SharedBorrow hold(reg.borrow);
  for (const RegistryEntry& entry : reg.entries) {
    if (entry.function == f.box() && entry.function->owners > 0) return std::make_pair(entry.expr, entry.names);
  }
  return std::nullopt;
}

// Can include functions that have already died, since only compiling sweeps the list.
size_t compiled_registry_size() {
  Registry& reg = registry();
  SharedBorrow hold(reg.borrow);
  return reg.entries.size();
}

PyResult<PyValue> compiled_function_call(const CompiledFunction& f, std::span<const PyValue> args) {
  // A double carries 53 significant bits, so big floats are used from 54 bits on. The precision is
  // read on each call, so one function can switch between the two paths.
  if (f.bigfloat && mp_precision() >= 54) {
    std::vector<BigFloat> big;
    big.reserve(args.size());
    for (const PyValue& a : args) {
      std::optional<BigFloat> b = value_to_bigfloat(a);
      if (!b) {
        // Tries the double conversion so that its own error is reported if it fails; the general
        // type error covers a value that converts to a double but not to a big float.
        QV_CHECK(value_to_f64(a));
        return PyError::type("a number is required");
      }
      big.push_back(std::move(*b));
    }
    // A few guard bits over the working precision; the result is rounded
    // to it once.
    const auto prec = static_cast<mpfr_prec_t>(mp_precision() + 20);
    // With a working precision of 100 bits, every intermediate step is done at 120.
    BigEvaluator ev(f.names, big, prec);
    BigEval r = ev.eval(f.expr);
    if (r.index() == 1) return eval_failure_error(std::get<EvalFailure>(r), false);
    return bigfloat_to_value(std::get<BigFloat>(std::move(r)));
  }
  std::vector<double> xs;
  xs.reserve(args.size());
  for (const PyValue& a : args) {
    // All arguments are converted before evaluation, so a non-number fails the call even if the
    // expression never uses it.
    QV_TRY(double x, value_to_f64(a));
    xs.push_back(x);
  }
  // Binds names to arguments by position, as the big-float path does; a name without an argument
  // yields no value.
  auto lookup = [&](std::string_view name) -> std::optional<double> {
    for (size_t i = 0; i < f.names.size(); ++i) {
      if (*f.names[i] == name) {
        if (i < xs.size()) return xs[i];
        return std::nullopt;
      }
    }
    return std::nullopt;
  };
  EvalResult r = expr_evalf(f.expr, SymbolLookup::of(lookup));
  if (r.index() == 1) return eval_failure_error(std::get<EvalFailure>(r), false);
  return PyValue::from_float(std::get<double>(r));
}

}  // namespace qv
