// The sympy-like module: its functions by name, expansion and integration,
// and the small conversions the Expr and Poly methods share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "modules/sympy/sym_bounds.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/symbolic/parse/reader.h"

namespace qv {

using sym_bounds::SymBound;

namespace {

// Dispatches calls to sympy functions by name, and holds the expansion and integration that the
// expression methods build on. sympy_call turns the name into a SympyFn through lookup_fn, then
// hands the arguments to the matching helper, which converts them to expressions and boxes the
// result after a depth check where nesting could have grown. Expansion runs recursively in
// expand_in, where one Expansion carries the caps and the first error through the whole tree.
// Integration expands first, then reads off polynomial coefficients or matches a few exponential
// and trigonometric forms term by term.
enum class SympyFn : uint8_t { N, S, Apply, Sqrt, Sign, Prod, Diff, Poly, Unknown };

// Writes kind only when the result is Apply; for the other results the caller's initial value
// stays and must not be read as meaningful.
SympyFn lookup_fn(std::string_view n, SymFunc& kind) {
  if (n == "N") return SympyFn::N;
  if (n == "S") return SympyFn::S;
  if (n == "sqrt") return SympyFn::Sqrt;
  if (n == "sign") return SympyFn::Sign;
  if (n == "prod") return SympyFn::Prod;
  if (n == "diff") return SympyFn::Diff;
  if (n == "Poly") return SympyFn::Poly;
  if (std::optional<SymFunc> k = sym_func_from_name(n)) {
    kind = *k;
    return SympyFn::Apply;
  }
  return SympyFn::Unknown;
}

// Plain ints and floats skip the symbolic evaluator. Anything else is evaluated with an empty
// symbol lookup, and a failure comes back as NaN rather than as an error: a complex NaN when the
// value is not real, a float NaN otherwise.
PyResult<PyValue> call_n(const PyValue& x) {
  if (x.is(PyKind::Int) || x.is(PyKind::Float)) {
    QV_TRY(double d, value_to_f64(x));
    return PyValue::from_float(d);
  }
  QV_TRY(SymExpr e, expect_expr(x));
  EvalResult r = expr_evalf(e, SymbolLookup());
  if (r.index() == 0) return PyValue::from_float(std::get<double>(r));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (std::get<EvalFailure>(r) == EvalFailure::NotReal) return PyValue::from_complex(nan, nan);
  return PyValue::from_float(nan);
}

// A string is parsed, and a parse failure becomes a ValueError carrying the reader's message. A
// Poly is returned as it is, before expect_expr could flatten it to an ordinary expression and
// lose its generator.
PyResult<PyValue> call_s(const PyValue& x) {
  if (x.is(PyKind::Str)) {
    ReadResult r = read_expression(x.str());
    if (r.index() == 1) return PyError::value(std::get<std::string>(std::move(r)));
    return value_from_expr_checked(std::get<SymExpr>(std::move(r)));
  }
  if (x.is(PyKind::Poly)) return x;
  QV_TRY(SymExpr e, expect_expr(x));
  return value_from_expr_checked(std::move(e));
}

PyResult<PyValue> call_sign(const PyValue& x) {
  std::optional<SymExpr> e = value_to_expr(x);
  if (!e) return type_error("sign() of this value");
  // A rational is decided exactly, so a value too small for a double still gets its true sign
  // instead of rounding to zero.
  if (e->is_rational()) return value_from_expr(expr_int(sgn(e->rational())));
  EvalResult r = expr_evalf(*e, SymbolLookup());
  if (r.index() == 1) return PyError::unsupported("sign");
  const double v = std::get<double>(r);
  return value_from_expr(expr_int(v > 0.0 ? 1 : v < 0.0 ? -1 : 0));
}

PyResult<PyValue> call_prod(const PyValue& x) {
  QV_TRY(std::vector<PyValue> items, value_iter(x));
  // Starting from the expression 1 makes an empty iterable give 1.
  PyValue acc = value_from_expr(expr_int(1));
  for (const PyValue& item : items) {
    QV_TRY(acc, py_mul(acc, item));
  }
  return acc;
}

// A count after a variable: trunc toward zero, negative or NaN gives 0, past
// the largest the largest.
uint64_t count_from_double(double c) {
  // Written as a negated comparison so that NaN, for which every comparison is false, lands here
  // too.
  if (!(c > 0.0)) return 0;
  // The literal is 2 to the power 64. Casting a double that large to uint64_t is undefined, so it
  // is clamped first; below it the cast truncates, so 2.9 gives 2.
  if (c >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(c);
}

// Reads the arguments after the expression as variables, each optionally followed by a count. For
// diff(f, x, 2, y) the loop takes x with count 2, then y with the default count 1, and each
// derivative works on the result of the one before.
PyResult<PyValue> call_diff(std::span<const PyValue> args) {
  QV_TRY(SymExpr d, expect_expr(args[0]));
  if (args.size() < 2) return type_error("diff() needs a variable");
  size_t i = 1;
  while (i < args.size()) {
    QV_TRY(Rc<std::string> var, value_as_variable(args[i]));
    ++i;
    uint64_t count = 1;
    if (i < args.size() && (args[i].is(PyKind::Int) || args[i].is(PyKind::Float))) {
      QV_TRY(double c, value_to_f64(args[i]));
      count = count_from_double(c);
      ++i;
    }
    // Every further derivative of 0 is 0; each derivative is charged one
    // work step per node it walks, so a huge count ends at the work limit.
    for (uint64_t k = 0; k < count && !expr_is_zero(d); ++k) {
      // Charged before the derivative is taken, on the expression about to be walked, since
      // repeated differentiation can make it larger each time.
      QV_CHECK(charge_expr_nodes(d));
      d = expr_diff(d, *var);
      QV_CHECK(expr_check_depth(d));
    }
  }
  return value_from_expr_checked(std::move(d));
}

PyResult<PyValue> call_poly(std::span<const PyValue> args) {
  if (args.size() < 2) return PyError::unsupported("Poly without a generator");
  QV_TRY(Rc<std::string> g, value_as_variable(args[1]));
  // A Poly given with a new generator keeps its coefficients and only changes the variable they
  // belong to; nothing is re-expanded.
  if (args[0].is(PyKind::Poly)) return make_poly_value(poly_new(g, clone_coeffs(value_poly(args[0]).coeffs)));
  QV_TRY(SymExpr p, expect_expr(args[0]));
  // Rational coefficients are tried first. NotPolynomial ends the call, while another failure
  // falls through to a second reading that allows coefficients which are expressions, as in a*x +
  // 1 with generator x.
  QV_TRY(PolyFromExpr r, poly_from_expr_checked(p, g));
  if (r.poly) return make_poly_value(std::move(*r.poly));
  if (r.failure == PolyFromExprFailure::NotPolynomial) return PyError::other("PolynomialError");
  QV_TRY(std::optional<std::vector<SymExpr>> coeffs, expr_as_poly_checked(p, *g));
  if (!coeffs) return PyError::other("PolynomialError");
  while (!coeffs->empty() && expr_is_zero(coeffs->back())) coeffs->pop_back();
  // The coefficients become values of their own (all_coeffs).
  for (const SymExpr& c : *coeffs) QV_CHECK(expr_check_depth(c));
  // Only the generator and the symbolic coefficients are filled in; the rational coefficient
  // vector stays at its default in this form.
  Poly sym;
  sym.gen = g;
  sym.sym_coeffs = Rc<std::vector<SymExpr>>::make(std::move(*coeffs));
  return make_poly_value(std::move(sym));
}

// Treats anything that is not a sum as a sum of one term, so callers can loop without a special
// case.
std::vector<SymExpr> terms_of(const SymExpr& e) {
  if (e.is(SymKind::Add)) return e.terms();
  return {e};
}

PyError non_polynomial() { return PyError::unsupported("integrate of a non-polynomial"); }

const char* const kExpansionTooLarge = "the expansion is too large";

// The canonical sum of many terms. The sum inserts each term into a list
// kept in order, so the terms go in already sorted by the part that their
// coefficients multiply: each insertion is then an append, and a sum of n
// terms costs n log n rather than n squared. The result does not depend on
// the order.
SymExpr sum_sorted(std::vector<SymExpr> terms) {
  std::vector<SymExpr> flat;
  flat.reserve(terms.size());
  for (SymExpr& t : terms) {
    // Nested sums are opened up first, so the sort below sees every term on its own rather than a
    // whole sum as one key.
    if (t.is(SymKind::Add)) {
      for (const SymExpr& u : t.terms()) flat.push_back(u);
    } else {
      flat.push_back(std::move(t));
    }
  }
  // Short sums go straight to expr_add, where quadratic insertion is cheaper than building and
  // sorting keys.
  if (flat.size() > 32) {
    std::vector<std::pair<SymExpr, SymExpr>> keyed;
    keyed.reserve(flat.size());
    for (SymExpr& t : flat) {
      // The key is taken out before t is moved into the pair. Terms such as 3*x and 5*x share the
      // key x, so they end up next to each other and can merge on insertion.
      SymExpr rest = expr_split_coeff(t).second;
      keyed.emplace_back(std::move(rest), std::move(t));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return expr_cmp(a.first, b.first) < 0; });
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = std::move(keyed[i].second);
  }
  return expr_add(std::move(flat));
}

size_t term_count(const SymExpr& e) { return e.is(SymKind::Add) ? e.terms().size() : 1; }

// expand_mul2 under a bound: a step per term product, and the fixed caps on
// the products, the word products of the coefficients and the terms of the
// result.
PyResult<SymExpr> mul2_in(const SymExpr& a, const SymExpr& b, SymBound& bound) {
  const std::vector<SymExpr> ta = terms_of(a);
  const std::vector<SymExpr> tb = terms_of(b);
  // Both charges are made before any product is formed. Three terms times four take 12 operations;
  // if each term has a one-word numerator and denominator, the word charge is (3*2)*(4*2) = 48.
  QV_CHECK(bound.take(sat_mul(ta.size(), tb.size())));
  QV_CHECK(bound.take_words(sat_mul(sym_bounds::expr_coeff_limbs(a), sym_bounds::expr_coeff_limbs(b))));
  std::vector<SymExpr> products;
  products.reserve(ta.size() * tb.size());
  for (const SymExpr& x : ta) {
    for (const SymExpr& y : tb) products.push_back(expr_mul2(x, y));
  }
  SymExpr r = sum_sorted(std::move(products));
  // Counted after like terms have merged, so a product whose terms mostly cancel is judged by what
  // remains.
  QV_CHECK(bound.check_terms(term_count(r)));
  return r;
}

// One expansion: its bound, and the first error met. From then on nothing
// more is multiplied out: the product that could not be carried out, and
// everything not yet reached, stay as they are, so the result still equals
// the expression.
struct Expansion {
  SymBound bound{kExpansionTooLarge, kMaxSymProducts};
  std::optional<PyError> error;
};

// Expands children before their parent and returns a plain expression even on failure; the caller
// has to look at x.error to learn whether the expansion is complete.
SymExpr expand_in(const SymExpr& e, Expansion& x) {
  if (x.error) return e;
  switch (e.kind()) {
    case SymKind::Add: {
      std::vector<SymExpr> terms;
      terms.reserve(e.terms().size());
      for (const SymExpr& t : e.terms()) terms.push_back(expand_in(t, x));
      // After an error the remaining terms come back unexpanded, but they are still summed here,
      // so none is lost.
      return sum_sorted(std::move(terms));
    }
    case SymKind::Mul: {
      const std::vector<SymExpr>& fs = e.factors();
      SymExpr acc = expr_int(1);
      for (size_t i = 0; i < fs.size(); ++i) {
        // Expanding the factor may itself set x.error. In that case the multiplication is skipped,
        // and the error recorded first is not overwritten.
        SymExpr f = expand_in(fs[i], x);
        if (!x.error) {
          PyResult<SymExpr> p = mul2_in(acc, f, x.bound);
          if (p.ok()) {
            acc = std::move(p).value();
            continue;
          }
          x.error = std::move(p).take_error();
        }
        // Rebuilds the product from the part already multiplied out, the current factor and the
        // untouched factors after it. If a*b succeeded and c failed in a*b*c*d, the result is
        // (a*b)*c*d, which is still equal to the input.
        std::vector<SymExpr> rest{std::move(acc), std::move(f)};
        rest.insert(rest.end(), fs.begin() + static_cast<std::ptrdiff_t>(i) + 1, fs.end());
        return expr_mul(std::move(rest));
      }
      return acc;
    }
    case SymKind::Pow: {
      SymExpr b = expand_in(e.base(), x);
      const SymExpr& n = e.exponent();
      // Only a sum raised to an integer from 1 to 64 is multiplied out. The test looks at the
      // expanded base, so a base that collapses to a single term goes to expr_pow instead.
      if (!x.error && b.is(SymKind::Add) && n.is_rational() && rational_is_integer(n.rational()) &&
          sgn(n.rational()) > 0 && n.rational() <= 64) {
        const long count = n.rational().get_num().get_si();
        SymExpr acc = expr_int(1);
        // Multiplies by the base one factor at a time. For (x + 1)**3 the running result has 1, 2
        // and then 3 terms, so the three rounds charge 2 + 4 + 6 = 12 term products.
        for (long i = 0; i < count; ++i) {
          PyResult<SymExpr> p = mul2_in(acc, b, x.bound);
          if (!p.ok()) {
            // Left a power of the expanded base, as a larger exponent is.
            x.error = std::move(p).take_error();
            return expr_pow(std::move(b), n);
          }
          acc = std::move(p).value();
        }
        return acc;
      }
      return expr_pow(std::move(b), n);
    }
    case SymKind::Func:
      return expr_apply(e.func(), expand_in(e.arg(), x));
    default:
      return e;
  }
}

}  // namespace

PyError type_error(std::string_view message) { return PyError::type(std::string(message)); }
PyError eval_needs_point_error() { return PyError::type("eval() needs a point"); }

// Accepts a string or an expression that is a bare symbol. The symbol case hands out the shared
// name held by the expression, while a string is copied into a new one.
PyResult<Rc<std::string>> value_as_variable(const PyValue& v) {
  if (v.is(PyKind::Str)) return Rc<std::string>::make(std::string(v.str()));
  if (v.is(PyKind::Expr) && value_expr(v).is(SymKind::Symbol)) return value_expr(v).name_rc();
  return type_error("a variable is expected");
}

PyResult<SubsPairs> read_subs_pairs(std::span<const DictPair> pairs) {
  SubsPairs out;
  out.reserve(pairs.size());
  for (const DictPair& p : pairs) {
    QV_TRY(Rc<std::string> name, value_as_variable(p.first));
    QV_TRY(SymExpr repl, expect_expr(p.second));
    out.emplace_back(std::move(name), std::move(repl));
  }
  return out;
}

std::vector<PyValue> exprs_to_values(const std::vector<SymExpr>& exprs) {
  std::vector<PyValue> out;
  out.reserve(exprs.size());
  for (const SymExpr& e : exprs) out.push_back(value_from_expr(e));
  return out;
}

std::vector<PyValue> sqf_factors_to_values(const std::vector<std::pair<Poly, uint32_t>>& factors) {
  std::vector<PyValue> out;
  out.reserve(factors.size());
  for (const auto& [p, m] : factors) {
    out.push_back(tuple_from_vec({make_poly_value(p), PyValue::from_int(m)}));
  }
  return out;
}

PyResult<PyValue> sympy_call(std::string_view name, std::span<const PyValue> args) {
  // Sin is only a placeholder to initialise the variable; kind is read in the Apply case alone,
  // where lookup_fn has set it.
  SymFunc kind = SymFunc::Sin;
  const SympyFn fn = lookup_fn(name, kind);
  // Tested before the argument count, so an unknown name is reported as unsupported even when
  // called with no arguments.
  if (fn == SympyFn::Unknown) return PyError::unsupported("sympy." + std::string(name));
  if (args.empty()) return type_error("sympy." + std::string(name) + "() missing an argument");
  switch (fn) {
    case SympyFn::N:
      return call_n(args[0]);
    case SympyFn::S:
      return call_s(args[0]);
    case SympyFn::Apply: {
      QV_TRY(SymExpr e, expect_expr(args[0]));
      return value_from_expr_checked(expr_apply(kind, std::move(e)));
    }
    case SympyFn::Sqrt: {
      QV_TRY(SymExpr e, expect_expr(args[0]));
      return value_from_expr_checked(expr_sqrt(std::move(e)));
    }
    case SympyFn::Sign:
      return call_sign(args[0]);
    case SympyFn::Prod:
      return call_prod(args[0]);
    case SympyFn::Diff:
      return call_diff(args);
    case SympyFn::Poly:
      return call_poly(args);
    // Already returned above; the case is listed so that the switch covers every enumerator.
    case SympyFn::Unknown:
      break;
  }
  return PyError::unsupported("sympy." + std::string(name));
}

// Has no way to report failure, so when a bound is met it falls back to the unexpanded product,
// which has the same value. Each call starts with a fresh bound.
SymExpr expand_mul2(const SymExpr& a, const SymExpr& b) {
  SymBound bound(kExpansionTooLarge, kMaxSymProducts);
  PyResult<SymExpr> r = mul2_in(a, b, bound);
  if (r.ok()) return std::move(r).value();
  return expr_mul2(a, b);
}

// Past the work budget or a fixed cap the expansion stops and the rest stays
// as it is: the result equals e, less expanded (the budget's limit_reached
// tells a spent budget).
SymExpr expr_expand(const SymExpr& e) {
  Expansion x;
  return expand_in(e, x);
}

// Unlike expr_expand, discards a partly expanded result and returns the error that stopped it, for
// callers that depend on full expansion.
PyResult<SymExpr> expr_expand_checked(const SymExpr& e) {
  Expansion x;
  SymExpr r = expand_in(e, x);
  if (x.error) return std::move(*x.error);
  return r;
}

// Entry k is the coefficient of var**k, which integrates to coeffs[k]/(k+1) * var**(k+1). For [3,
// 0, 6] the terms are 3*x, 0 and 2*x**3. No constant of integration is added.
SymExpr integrate_coeffs(const std::vector<SymExpr>& coeffs, std::string_view var) {
  std::vector<SymExpr> terms;
  terms.reserve(coeffs.size());
  const SymExpr x = expr_symbol(var);
  for (size_t k = 0; k < coeffs.size(); ++k) {
    const auto k1 = static_cast<int64_t>(k + 1);
    terms.push_back(expr_mul2(expr_mul2(coeffs[k], expr_ratio(1, k1)), expr_pow(x, expr_int(k1))));
  }
  return expr_add(std::move(terms));
}

// Tries the whole expanded expression as a polynomial first. Otherwise polynomial terms are
// collected in group, and each other term must be a factor free of var times exp, sin or cos of a
// linear argument; a single term outside these forms refuses the whole integral.
PyResult<SymExpr> poly_integrate_expr(const SymExpr& q, std::string_view var) {
  QV_TRY(const SymExpr l, expr_expand_checked(q));
  {
    QV_TRY(std::optional<std::vector<SymExpr>> c, expr_as_poly_checked(l, var));
    if (c) return integrate_coeffs(*c, var);
  }
  std::vector<SymExpr> group;
  std::vector<SymExpr> pieces;
  for (const SymExpr& term : terms_of(l)) {
    QV_TRY(std::optional<std::vector<SymExpr>> tc, expr_as_poly_checked(term, var));
    if (tc) {
      group.push_back(term);
      continue;
    }
    const std::vector<SymExpr> factors = term.is(SymKind::Mul) ? term.factors() : std::vector<SymExpr>{term};
    std::vector<SymExpr> others;
    std::optional<SymExpr> with_x;
    for (const SymExpr& f : factors) {
      if (expr_mentions(f, var)) {
        // A second factor containing the variable would need integration by parts or the like, so
        // x*sin(x) stops here.
        if (with_x) return non_polynomial();
        with_x = f;
      } else {
        others.push_back(f);
      }
    }
    if (!with_x) return non_polynomial();
    const SymExpr c = expr_mul(std::move(others));
    const SymExpr& f = *with_x;
    SymFunc kind;
    SymExpr u;
    // The exponential can appear either as a power of E or as an Exp function; both are brought to
    // the same kind and argument.
    if (f.is(SymKind::Pow) && f.base().is(SymKind::E)) {
      kind = SymFunc::Exp;
      u = f.exponent();
    } else if (f.is(SymKind::Func) &&
               (f.func() == SymFunc::Sin || f.func() == SymFunc::Cos || f.func() == SymFunc::Exp)) {
      kind = f.func();
      u = f.arg();
    } else {
      return non_polynomial();
    }
    QV_TRY(SymExpr ue, expr_expand_checked(u));
    QV_TRY(std::optional<std::vector<SymExpr>> lin, expr_as_poly_checked(ue, var));
    // Requires exactly the coefficients of b + a*x with a nonzero, because the antiderivative is
    // divided by a below.
    if (!lin || lin->size() != 2 || expr_is_zero((*lin)[1])) return non_polynomial();
    SymExpr g = kind == SymFunc::Sin   ? expr_neg(expr_apply(SymFunc::Cos, u))
                : kind == SymFunc::Cos ? expr_apply(SymFunc::Sin, u)
                                       : expr_apply(SymFunc::Exp, u);
    // Reverses the chain rule. For 3*sin(2*x + 1), c is 3, g is -cos(2*x + 1) and the slope is 2,
    // which gives -3*cos(2*x + 1)/2.
    pieces.push_back(expr_div(expr_mul2(c, std::move(g)), (*lin)[1]));
  }
  if (!group.empty()) {
    QV_TRY(std::optional<std::vector<SymExpr>> c, expr_as_poly_checked(expr_add(std::move(group)), var));
    if (!c) return non_polynomial();
    pieces.push_back(integrate_coeffs(*c, var));
  }
  return expr_add(std::move(pieces));
}

PyResult<PyValue> sym_integrate(const SymExpr& e, std::span<const PyValue> args) {
  if (args.empty()) return PyError::unsupported("integrate without a variable");
  SymExpr q = e;
  // Integrates over the arguments from left to right, each on the result so far. For x*y with (x,
  // 0, 1) and then y, q becomes y/2 and then y**2/4.
  for (const PyValue& a : args) {
    // Only a three-item tuple means limits. Another tuple falls to the branch below, where
    // value_as_variable rejects it with a type error.
    if (a.is(PyKind::Tuple) && a.tuple().items.size() == 3) {
      const std::vector<PyValue>& m = a.tuple().items;
      QV_TRY(Rc<std::string> v, value_as_variable(m[0]));
      QV_TRY(SymExpr lo, expect_expr(m[1]));
      QV_TRY(SymExpr hi, expect_expr(m[2]));
      QV_TRY(SymExpr f, poly_integrate_expr(q, *v));
      // Substitutes the upper and lower limits into the same antiderivative and subtracts, so its
      // constant of integration does not matter.
      q = expr_add2(expr_subs(f, {{v, hi}}), expr_neg(expr_subs(f, {{v, lo}})));
    } else {
      QV_TRY(Rc<std::string> v, value_as_variable(a));
      QV_TRY(q, poly_integrate_expr(q, *v));
    }
    // Each step may nest the result further; the next one starts within
    // the bound.
    QV_CHECK(expr_check_depth(q));
  }
  QV_TRY(SymExpr expanded, expr_expand_checked(q));
  return value_from_expr_checked(std::move(expanded));
}

}  // namespace qv
