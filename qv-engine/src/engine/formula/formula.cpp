// The formula path: a relation solved for the quantity asked. Given names
// are resolved to the relation's symbols, quantities converted to SI,
// defaults applied, the target chosen, the relation's solved forms evaluated
// and polished, and failures worded for the user.
#include "qv_engine/engine/formula/formula.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/engine_detail.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"

namespace qv {

using expr::Complex;
using expr::ExprTree;
using expr::ValueTable;

namespace {

// Solves one relation for one unknown and words the outcome. solve_formula turns the inputs into
// an SI table, settles the target, and hands both to solve_relation, which runs every solved form
// through process_form and gathers values and reasons for failure in one SolveState. Accepted
// values have passed the sign rule and the residual check; otherwise the recorded reasons are
// ranked into a single failure, which diagnose_domain turns into text. Defaults have to be filled
// in before the missing quantities are counted, and the target has to be known before that, so it
// gets no default.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using engine_detail::spaced;

// Brings a typed phrase into the form in which kinds are named, for comparison with a symbol's
// kind.
std::string underscored(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

// floor(x) with no decimals, as Python's "{:.0f}" writes it.
std::string floor_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[400];
  // The floor is taken before printing, so an order of -307.4 is shown as -308; rounding by
  // to_chars would give -307.
  auto r = std::to_chars(buf, buf + sizeof buf, std::floor(x), std::chars_format::fixed, 0);
  return std::string(buf, r.ptr);
}

// The result points into the given vector and is valid as long as that vector is not changed. Null
// means that no symbol has the name.
const RelationSymbol* find_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name) {
  for (const RelationSymbol& s : symbols)
    if (s.name == name) return &s;
  return nullptr;
}

bool is_finite_complex(const Complex& z) { return std::isfinite(z.re) && std::isfinite(z.im); }
double hypot_magnitude(double re, double im) { return std::hypot(re, im); }

// Whether a value is admitted by a symbol's sign word (NaN always is).
bool admitted(std::string_view sign, double x) {
  // The comparisons are negated so that NaN passes. A sign word other than these two admits every
  // value.
  if (sign == "nonnegative") return !(x < 0);
  if (sign == "positive") return !(x <= 0);
  return true;
}

// ---- Solving --------------------------------------------------------------

struct SolveState {
  // Values that passed all checks. bounds runs parallel to it: the same index belongs to the same
  // value, so both are appended together.
  std::vector<double> accepted;
  std::vector<double> bounds;
  // Finite candidates that broke the target's sign rule, kept for the message.
  std::vector<double> rejected;
  // Set when a form's value is known to lie beyond the range of a double; range_order is then its
  // decimal order, negative for an underflow. A later form that finds the same overwrites the
  // order.
  bool out_of_range = false;
  double range_order = 0.0;
  // Set when an overflowing value would also have a sign the target cannot have; the two fields
  // below hold that sign as 1 or -1 and the decimal order.
  bool impossible_sign = false;
  double impossible_sign_value = 0.0;
  double impossible_order = 0.0;
  bool unreliable = false;
};

// The first of the form's main expression and its variants whose decimal
// order is known.
const ExprTree* first_reliable(const RelationForm& f, const ValueTable& values) {
  if (expr::order_is_reliable(f.form, values)) return &f.form;
  for (const ExprTree& w : f.variants)
    if (expr::order_is_reliable(w, values)) return &w;
  return nullptr;
}

// No form expression gave a finite value: record why, when it can be told.
void no_value_analysis(const RelationForm& f, const ValueTable& values, std::string_view sign, SolveState& st) {
  const ExprTree* r = first_reliable(f, values);
  if (!r) {
    // Without log1p nothing is recorded, and the relation ends as having no value unless another
    // form says more.
    if (expr::contains_log1p(f.form)) st.unreliable = true;
    return;
  }
  std::optional<double> o = expr::order_estimate(*r, values);
  // Doubles end near 1.8e308, so an order above 307 explains the failure as an overflow. At 307 or
  // below the cause is something else, such as a division by zero, and no reason is noted.
  if (!o || !(*o > 307)) return;
  std::optional<int> s = expr::sign_estimate(*r, values);
  if (!s) {
    st.unreliable = true;
  } else if (!admitted(sign, static_cast<double>(*s))) {
    st.impossible_sign = true;
    st.impossible_sign_value = static_cast<double>(*s);
    st.impossible_order = *o;
  } else {
    st.out_of_range = true;
    st.range_order = *o;
  }
}

// The candidate evaluated to exactly zero: whether it may go on as 0.
bool zero_analysis(const RelationForm& f, const ExprTree& t, const ValueTable& values, std::string_view sign,
                   SolveState& st) {
  const bool positive = sign == "positive";
  // A zero from an unreliable log1p expression may be a small value whose digits were lost, so a
  // form with a reliable order is consulted before the zero is believed.
  if (!expr::order_is_reliable(t, values) && expr::contains_log1p(t)) {
    const ExprTree* r = first_reliable(f, values);
    if (!r) {
      st.unreliable = true;
      return false;
    }
    // A positive target cannot be zero, so the reliable form has to explain it: an order below
    // -307 is an underflow, anything else leaves the value undetermined.
    if (positive) {
      std::optional<double> o = expr::order_estimate(*r, values);
      if (o && *o < -307) {
        st.out_of_range = true;
        st.range_order = *o;
      } else {
        st.unreliable = true;
      }
      return false;
    }
  }
  if (positive) {
    // exp(-800) evaluates to 0 but has order -347.4; for a positive target that is reported as out
    // of range. Targets that may be zero go on with 0.
    std::optional<double> o = expr::order_estimate(t, values);
    if (o && *o < -307) {
      st.out_of_range = true;
      st.range_order = *o;
      return false;
    }
  }
  return true;
}

// Newton steps on the relation's residual; gives the bound of the polished
// value (+infinity when it cannot be told), x polished in place.
double polish(const Relation& rel, std::string_view target, const ValueTable& values, double& x) {
  // The step and the limits below are relative to x, so a zero cannot be polished.
  if (x == 0.0) return kInfinity;
  std::optional<std::pair<double, double>> s = expr::sum_at(rel.residual_terms, values, target, x);
  if (!s) return kInfinity;
  // f is the residual at x and fb the bound on its evaluation error; both move along with x.
  double f = s->first, fb = s->second;
  const double x0 = x;
  double d = NAN;
  for (int step = 0; step < 6; ++step) {
    // The slope comes from a central difference with a relative step, 2e-7 for x = 2. The floor
    // keeps h from vanishing for a tiny x.
    const double h = std::fmax(std::fabs(x), 1e-300) * 1e-7;
    std::optional<std::pair<double, double>> sp = expr::sum_at(rel.residual_terms, values, target, x + h);
    std::optional<std::pair<double, double>> sm = expr::sum_at(rel.residual_terms, values, target, x - h);
    if (!sp || !sm) {
      // A residual that cannot be evaluated nearby undoes all steps taken so far, so the caller
      // gets its own value back with an unknown bound.
      x = x0;
      return kInfinity;
    }
    d = (sp->first - sm->first) / (2 * h);
    // Within twice its error bound the residual is noise and further steps would chase it. The
    // slope is computed before this test, so the bound can be given even when no step is taken.
    if (f == 0 || std::fabs(f) <= 2 * fb || d == 0 || !std::isfinite(d)) break;
    const double x1 = x - f / d;
    // A step of more than a thousandth of x is refused, for x = 100 more than 0.1, so polishing
    // refines the root of this form and does not wander to another one.
    if (!std::isfinite(x1) || std::fabs(x1 - x) > 1e-3 * std::fmax(std::fabs(x), 1e-300)) break;
    std::optional<std::pair<double, double>> s1 = expr::sum_at(rel.residual_terms, values, target, x1);
    if (!s1) {
      x = x0;
      return kInfinity;
    }
    // A step that does not shrink the residual is thrown away before x is changed.
    if (std::fabs(s1->first) >= std::fabs(f)) break;
    x = x1;
    f = s1->first;
    fb = s1->second;
  }
  if (d == 0 || !std::isfinite(d)) return kInfinity;
  // Dividing by the slope turns an uncertainty of the residual into one of x: with f = 0, fb =
  // 1e-12 and a slope of 4 the bound is 2.5e-13.
  return (fb + std::fabs(f)) / std::fabs(d);
}

// Takes one solved form from candidate to accepted value. It picks an expression, swaps it for a
// more accurate rewriting, sorts out underflow, zero and complex results, polishes the value, and
// then tests sign, residual and duplicates. Each early return leaves st.accepted untouched; some
// record a reason in st, while complex values and failed residuals are dropped silently and lead
// to no value if nothing else is found.
void process_form(const Relation& rel, const RelationForm& f, std::string_view target, const ValueTable& values,
                  std::string_view sign, SolveState& st) {
  // The candidate: the main expression, else the alternative, else the
  // first variant with a finite value.
  const ExprTree* cand = nullptr;
  Complex val;
  if (Result<Complex> r = expr::eval_expr(f.form, values); r.ok() && is_finite_complex(r.value())) {
    cand = &f.form;
    val = r.value();
  } else {
    const ExprTree* v = nullptr;
    Complex vv;
    for (const ExprTree& w : f.variants) {
      Result<Complex> e = expr::eval_expr(w, values);
      if (e.ok() && is_finite_complex(e.value())) {
        v = &w;
        vv = e.value();
        break;
      }
    }
    if (f.alt) {
      Result<Complex> e = expr::eval_expr(*f.alt, values);
      if (e.ok() && is_finite_complex(e.value())) {
        cand = &*f.alt;
        val = e.value();
      }
    }
    if (!cand && v) {
      cand = v;
      val = vv;
    }
    if (!cand) {
      no_value_analysis(f, values, sign, st);
      return;
    }
  }

  // The rewriting with the smallest relative error bound.
  for (const ExprTree& w : f.variants) {
    Result<expr::BoundedValue> ew = expr::eval_expr_with(w, values);
    // Evaluated anew on each turn because the candidate may have changed on the one before.
    Result<expr::BoundedValue> ec = expr::eval_expr_with(*cand, values);
    if (!ew.ok() || !ec.ok()) continue;
    const expr::BoundedValue& bw = ew.value();
    if (!std::isfinite(bw.re) || !std::isfinite(bw.im)) continue;
    const double mw = hypot_magnitude(bw.re, bw.im);
    // A zero has no relative error, so it cannot win the comparison.
    if (mw == 0) continue;
    const double mc = hypot_magnitude(val.re, val.im);
    // A zero candidate counts as infinitely inaccurate, so a nonzero rewriting with a finite
    // relative bound replaces it. For x = 1e-9, 1 - cos(x) evaluates to 0 while 2*sin(x/2)^2 gives
    // 5e-19.
    const double rel_c = mc == 0 ? kInfinity : ec.value().err / mc;
    if (bw.err / mw < rel_c) {
      cand = &w;
      val = Complex{bw.re, bw.im};
    }
  }

  // Reliability outranks the comparison above: the first variant with a reliable order and a
  // finite value is taken, even if its relative bound is larger.
  if (!expr::order_is_reliable(*cand, values)) {
    for (const ExprTree& w : f.variants) {
      if (!expr::order_is_reliable(w, values)) continue;
      Result<Complex> e = expr::eval_expr(w, values);
      if (e.ok() && is_finite_complex(e.value())) {
        cand = &w;
        val = e.value();
        break;
      }
    }
  }

  const double re = val.re, im = val.im;
  // 0x1p-1022 is the smallest normal double, about 2.2e-308. Below it digits are lost, so such a
  // value is reported by its order, say -310, rather than used.
  if (std::isfinite(re) && std::isfinite(im) && im == 0 && re != 0 && std::fabs(re) < 0x1p-1022) {
    st.out_of_range = true;
    st.range_order = fm_log10(std::fabs(re));
    return;
  }
  if (re == 0 && im == 0 && !zero_analysis(f, *cand, values, sign, st)) return;
  // A larger imaginary part means the form has no real value here: sqrt(-4) gives 2i and is
  // dropped. A smaller one is rounding residue and is ignored from here on.
  if (std::fabs(im) > std::fmax(std::fabs(re), 1.0) * 1e-9) return;
  // Adding 0.0 turns -0 into +0, so no minus sign shows up on a zero answer.
  double x = re + 0.0;

  Result<expr::BoundedValue> evb = expr::eval_expr_with(*cand, values);
  const double bw = evb.ok() ? evb.value().err : kInfinity;
  double bp;
  if (evb.ok() && x != 0 && bw >= std::fabs(x)) {
    x = 0.0;
    bp = kInfinity;
  } else {
    bp = polish(rel, target, values, x);
  }

  if (!admitted(sign, x)) {
    // The sign is tested on the polished value, and a refused one is kept so that the user can be
    // told what would have come out.
    st.rejected.push_back(x);
    return;
  }
  ValueTable at = values;
  at.insert_or_assign(std::string(target), x);
  // Solving can bring in roots the relation itself does not have, for example by squaring; they
  // fail here without leaving a reason.
  if (!relation_holds(check_residual(rel, at))) return;
  // Two forms may reach the same root by different rounding. Values within a millionth, relative
  // above 1 and absolute below, count as one, so 1000 and 1000.0005 do not make the answer
  // ambiguous; the first keeps its place and bound.
  for (double v : st.accepted)
    if (std::fabs(x - v) <= std::fmax(std::fabs(v), 1.0) * 1e-6) return;
  double bound;
  if (std::isnan(bw)) {
    bound = bp;
  } else if (std::isnan(bp)) {
    bound = bw;
  } else {
    // One bound comes from evaluating the form, the other from the residual's slope. Each limits
    // the same error, so the smaller may be used.
    bound = std::fmin(bw, bp);
  }
  st.accepted.push_back(x);
  st.bounds.push_back(bound);
}

// ---- The answer's texts ---------------------------------------------------------

std::string unit_suffix(std::string_view unit) {
  // The unit "1" marks a dimensionless quantity and is not shown.
  if (unit.empty() || unit == "1") return {};
  return " " + std::string(unit);
}

const char* sign_word(std::string_view sign) {
  if (sign == "positive") return "greater than zero";
  if (sign == "nonnegative") return "zero or more";
  return "valid";
}

constexpr std::string_view kCannotAllHold = "These inputs cannot all hold at once: check each value and its unit.";

std::string cancellation_message(const Relation& rel, const RelationSymbol& s, std::string_view target, double x,
                                 double u, std::string_view unit) {
  // u is the relative error bound and d the number of digits it leaves: 3e-4 gives 3.52, so 3
  // digits. solve_formula calls this for u above 1e-5, which makes d at most 4.
  double d = std::floor(-fm_log10(u));
  if (!(d >= 0)) d = 0;  // NaN and negative orders
  const std::string phrase = symbol_phrase(s);
  // With one digit or none, no number is quoted at all, since it would suggest a precision that is
  // not there.
  if (d <= 1) {
    return rel.name + ": with these inputs " + phrase + " (" + std::string(target) +
           ") cannot be computed reliably: nearly equal quantities cancel in the formula. Give the inputs with "
           "more significant digits, or check that they are not almost equal by mistake.";
  }
  // A double carries no more than 17 significant digits, so the count is capped there before the
  // conversion to unsigned.
  const unsigned digits = static_cast<unsigned>(std::fmin(d, 17));
  return rel.name + ": with these inputs only about " + floor_text(d) + " significant digits of " + phrase + " (" +
         std::string(target) + ") are certain (nearly equal quantities cancel in the formula): " + phrase +
         " \xE2\x89\x88 " + format_sig(x, digits) + unit_suffix(unit) +
         ". Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
}

}  // namespace

// ---- Relation failures ---------------------------------------------------------

RelationFailure RelationFailure::sign_violated(double value, std::string name) {
  // Each of these constructors fills the fields its case needs and leaves the others at their
  // defaults. diagnose_domain reads them by kind, so a field used in a new message has to be set
  // here too.
  RelationFailure f;
  f.kind = Case::SignViolated;
  f.value = value;
  f.name = std::move(name);
  return f;
}
RelationFailure RelationFailure::all_rejected(std::string name, std::vector<double> values) {
  RelationFailure f;
  f.kind = Case::AllRejected;
  f.name = std::move(name);
  f.values = std::move(values);
  return f;
}
RelationFailure RelationFailure::no_value(std::string name) {
  RelationFailure f;
  f.kind = Case::NoValue;
  f.name = std::move(name);
  return f;
}
RelationFailure RelationFailure::several_values(std::string name, std::vector<double> values) {
  RelationFailure f;
  f.kind = Case::SeveralValues;
  f.name = std::move(name);
  f.values = std::move(values);
  return f;
}
// The order is the base-10 logarithm of the magnitude; its sign tells an underflow from an
// overflow.
RelationFailure RelationFailure::out_of_range(double order, std::string name) {
  RelationFailure f;
  f.kind = Case::OutOfRange;
  f.order = order;
  f.name = std::move(name);
  return f;
}
RelationFailure RelationFailure::unreliable(std::string name) {
  RelationFailure f;
  f.kind = Case::Unreliable;
  f.name = std::move(name);
  return f;
}
// The sign is 1 or -1 and the order gives the size, as the value itself cannot be held in a
// double.
RelationFailure RelationFailure::impossible_sign(double sign, double order, std::string name) {
  RelationFailure f;
  f.kind = Case::ImpossibleSign;
  f.sign = sign;
  f.order = order;
  f.name = std::move(name);
  return f;
}

// ---- Solving a relation ------------------------------------------------------------

RelationResult solve_relation(const Relation& rel, std::string_view target, const ValueTable& values) {
  // Given values are tested before any form is run, so the user hears about a wrong input instead
  // of a strange result. The first offender in symbol order is reported.
  for (const RelationSymbol& s : rel.symbols) {
    auto it = values.find(std::string_view(s.name));
    if (it != values.end() && !admitted(s.sign, it->second)) return RelationFailure::sign_violated(it->second, s.name);
  }
  const RelationSymbol* ts = find_symbol(rel.symbols, target);
  // A target that is not among the symbols gets a sign word that admits everything.
  const std::string_view sign = ts ? std::string_view(ts->sign) : std::string_view("any");
  const std::string name(target);

  auto forms = rel.forms.find(target);
  if (forms == rel.forms.end() || forms->second.empty()) return RelationFailure::no_value(name);

  SolveState st;
  // Every form is run even after one has succeeded; otherwise a second, different root would go
  // unnoticed.
  for (const RelationForm& f : forms->second) process_form(rel, f, target, values, sign, st);

  // One accepted value outweighs whatever reasons the other forms left in st.
  if (st.accepted.size() == 1) {
    // The value stands with its bound even when the bound reaches its
    // magnitude: the formula path then reports that no digit of it is
    // certain, rather than showing a zero that was never computed.
    return RelationSolution{st.accepted[0], st.bounds[0]};
  }
  if (st.accepted.size() >= 2) return RelationFailure::several_values(name, std::move(st.accepted));
  // The order of these tests ranks the reasons, from a known magnitude down to a mere sign
  // conflict. All of them are more telling than having no value, which is what remains when
  // nothing was recorded.
  if (st.out_of_range) return RelationFailure::out_of_range(st.range_order, name);
  if (st.impossible_sign) return RelationFailure::impossible_sign(st.impossible_sign_value, st.impossible_order, name);
  if (st.unreliable) return RelationFailure::unreliable(name);
  if (!st.rejected.empty()) return RelationFailure::all_rejected(name, std::move(st.rejected));
  return RelationFailure::no_value(name);
}

// Gives the size of the residual and its error bound, both relative to the scale of the terms.
// Nothing is returned if a term fails or is not finite, which relation_holds takes as not holding.
std::optional<std::pair<double, double>> check_residual(const Relation& rel, const ValueTable& values) {
  double sre = 0, sim = 0, m = 0, b = 0;
  for (const ExprTree& t : rel.residual_terms) {
    Result<expr::BoundedValue> e = expr::eval_expr_with(t, values);
    if (!e.ok() || !std::isfinite(e.value().re) || !std::isfinite(e.value().im)) return std::nullopt;
    sre += e.value().re;
    sim += e.value().im;
    // Magnitudes are added, not values, so the scale stays large when the terms cancel as they
    // should: 5 and -5.000000001 leave 1e-9 on a scale of 10, a relative residual of about 1e-10.
    m += hypot_magnitude(e.value().re, e.value().im);
    b += e.value().err;
  }
  double q = 0;
  // These terms add to a second scale and not to the residual; the larger of the two scales is
  // used.
  for (const ExprTree& t : rel.residual_bounded) {
    Result<Complex> e = expr::eval_expr(t, values);
    if (!e.ok() || !is_finite_complex(e.value())) return std::nullopt;
    q += hypot_magnitude(e.value().re, e.value().im);
  }
  const double c = (std::isnan(q) || m > q) ? m : q;
  if (c > 0) return std::make_pair(hypot_magnitude(std::fabs(sre), std::fabs(sim)) / c, b / c);
  // With all terms zero there is no scale to divide by, and the relation holds exactly.
  return std::make_pair(0.0, 0.0);
}

bool relation_holds(const std::optional<std::pair<double, double>>& check) {
  // The second test lets a larger residual pass when rounding explains it: with a relative bound
  // of 1e-6 anything up to 4e-6 is accepted.
  return check && (check->first <= 1e-9 || check->first <= 4 * check->second);
}

// ---- Wording ------------------------------------------------------------------------

std::string format_quantity(double x, std::string_view unit) {
  std::string out = format_sig(x, 4);
  if (!unit.empty()) {
    out += ' ';
    out += unit;
  }
  return out;
}

std::string symbol_phrase(const RelationSymbol& s) { return s.desc.empty() ? spaced(s.kind) : s.desc; }

std::string kind_si_unit(const Model& m, std::string_view kind) {
  const Kind* k = m.find_kind(kind);
  // An unknown kind gives an empty text, not a failure.
  return k ? k->unit : std::string();
}

std::string diagnose_domain(const RelationFailure& failure, const std::vector<RelationSymbol>& symbols,
                            const Model& m, const TextMap<std::string>& shown_texts) {
  const RelationSymbol* s = find_symbol(symbols, failure.name);
  // An empty text means that nothing can be said, here because the name is not a symbol of the
  // relation.
  if (!s) return {};
  const std::string phrase = symbol_phrase(*s);
  std::string unit;
  if (const Kind* k = m.find_kind(s->kind); k && k->unit != "1") unit = k->unit;
  const std::string who = phrase + " (" + failure.name + ")";
  const std::string must = sign_word(s->sign);
  using C = RelationFailure::Case;
  switch (failure.kind) {
    case C::SignViolated: {
      auto shown = shown_texts.find(std::string_view(failure.name));
      // The user's own number and unit are preferred, so the message shows what was typed; the SI
      // value is the fallback.
      const std::string given = shown != shown_texts.end() ? shown->second : format_quantity(failure.value, unit);
      return who + " must be " + must + ", but it was given as " + given + ". Check this input.";
    }
    case C::AllRejected:
      if (failure.values.empty()) return {};
      // Only the first of the refused values is quoted.
      return "with these inputs, " + who + " would come out as " + format_quantity(failure.values[0], unit) +
             ", which is impossible: it must be " + must + ". " + std::string(kCannotAllHold);
    case C::NoValue:
      return "with these inputs, no real value of " + who +
             " satisfies the formula (it would need, for example, the square root or logarithm of a negative "
             "number, or a division by zero). " +
             std::string(kCannotAllHold);
    case C::SeveralValues: {
      if (failure.values.empty()) return {};
      std::vector<std::string> list;
      for (double v : failure.values) list.push_back(format_quantity(v, unit));
      return "these inputs allow " + std::to_string(failure.values.size()) + " values of " + who + ": " +
             join_texts(list, ", ") +
             ". The formula alone cannot choose between them; use a capability or a condition that tells them "
             "apart.";
    }
    case C::OutOfRange:
      // A negative order is an underflow. The floor in the text makes 1e-348 of an order of
      // -347.4.
      if (failure.order < 0)
        return "with these inputs, " + who + " comes out at about 1e" + floor_text(failure.order) + unit_suffix(unit) +
               ", smaller than the smallest number this program can represent (about 1e-308): it is effectively "
               "zero.";
      return "with these inputs, " + who + " comes out at about 1e" + floor_text(failure.order) + unit_suffix(unit) +
             ", larger than the largest number this program can represent (about 1e308).";
    case C::Unreliable:
      return "with these inputs " + who +
             " cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the "
             "result survives in double precision. Check each value and its unit.";
    case C::ImpossibleSign:
      return "with these inputs, " + who + " would come out at about " + (failure.sign < 0 ? "-" : "") + "1e" +
             floor_text(failure.order) + unit_suffix(unit) + ", which is impossible: it must be " + must + ". " +
             std::string(kCannotAllHold);
  }
  return {};
}

// ---- Name resolution ------------------------------------------------------------------

std::optional<std::string> resolve_quantity_name(const std::vector<RelationSymbol>& symbols, const Model& m,
                                                 std::string_view text) {
  // An exact symbol name wins before anything is normalised, so symbols that differ in case stay
  // apart.
  for (const RelationSymbol& s : symbols)
    if (s.name == text) return s.name;

  // The later steps compare this trimmed, lower-case text; the form with a slash below uses the
  // text as typed.
  std::string norm = spaced(lower_text(trim_white_space(text)));

  // The one symbol that a predicate picks, or nothing (none or several).
  auto only = [&](auto&& pick) -> std::optional<std::string> {
    const RelationSymbol* found = nullptr;
    size_t count = 0;
    for (const RelationSymbol& s : symbols) {
      if (!pick(s)) continue;
      ++count;
      if (!found) found = &s;
    }
    if (count == 1) return found->name;
    return std::nullopt;
  };

  // Text with a slash is read as kind and role, and an empty role means "plain". The answer is
  // final: if no single symbol fits, labels and descriptions are not tried.
  if (size_t slash = text.find('/'); slash != std::string_view::npos) {
    std::string_view k = text.substr(0, slash);
    std::string_view r = text.substr(slash + 1);
    if (r.empty()) r = "plain";
    return only([&](const RelationSymbol& s) { return s.kind == k && s.role == r; });
  }

  const std::string kind_name = underscored(norm);
  // Two symbols of the same kind make this step undecided, and a label or a description may still
  // tell them apart.
  if (auto n = only([&](const RelationSymbol& s) { return s.kind == kind_name; })) return n;

  if (auto label = m.labels.find(std::string_view(norm)); label != m.labels.end()) {
    const Label& l = label->second;
    size_t with_role = 0;
    for (const RelationSymbol& s : symbols)
      if (s.kind == l.kind && s.role == l.role) ++with_role;
    // Once a symbol has both kind and role of the label, the role must decide, and two such
    // symbols give nothing. The kind alone is used when no symbol has that role.
    if (with_role >= 1) return only([&](const RelationSymbol& s) { return s.kind == l.kind && s.role == l.role; });
    return only([&](const RelationSymbol& s) { return s.kind == l.kind; });
  }

  // The last resort is a symbol's description, which again must fit a single symbol.
  return only([&](const RelationSymbol& s) { return !s.desc.empty() && lower_text(s.desc) == norm; });
}

// ---- The formula path -------------------------------------------------------------------

Answer solve_formula(const Model& m, std::string_view key, std::span<const GivenInput> inputs,
                     std::optional<std::string_view> target_text, const Relation& rel) {
  Answer a;
  std::vector<std::string> described;
  described.reserve(rel.symbols.size());
  for (const RelationSymbol& s : rel.symbols)
    described.push_back(s.name + " (" + spaced(s.kind) + (s.role == "plain" ? std::string() : "/" + s.role) + ", " +
                        kind_si_unit(m, s.kind) + ")");
  // Prepared up front because both the unknown-input and the unknown-target message list what the
  // relation takes.
  const std::string takes_list = join_texts(described, ", ");
  const std::string key_text(key);

  ValueTable si_values;
  std::vector<std::string> given_order;
  TextMap<std::string> shown_texts;

  for (const GivenInput& g : inputs) {
    std::optional<std::string> resolved = resolve_quantity_name(rel.symbols, m, g.name);
    if (!resolved) {
      failure_answer(a, Outcome::InvalidInput,
                     "'" + clip_quoted(g.name) + "' is not an input of " + key_text + ". It takes: " + takes_list + ".");
      return a;
    }
    const RelationSymbol* s = find_symbol(rel.symbols, *resolved);
    const Kind* k = s ? m.find_kind(s->kind) : nullptr;
    if (!k) {
      // A model whose relation names a kind it does not define.
      internal_error_answer(a);
      return a;
    }
    std::optional<SiQuantity> read = read_si_quantity(a, g.name, g.value, *k);
    if (!read) return a;
    const Quantity* q = &read->written;
    const double x = read->si;
    // Two inputs may resolve to the same symbol. The later value replaces the earlier one, while
    // the symbol keeps its first place and is listed once.
    if (si_values.find(std::string_view(*resolved)) == si_values.end()) given_order.push_back(*resolved);
    si_values.insert_or_assign(*resolved, x);
    // The unit "1" of a dimensionless kind means no unit, as everywhere else
    // a unit is shown ("1 1" would read as a number).
    const std::string shown_unit = q->unit == "1" ? std::string() : q->unit;
    shown_texts.insert_or_assign(*resolved,
                                 std::string(trim_white_space(format_sig(q->number, 6) + " " + shown_unit)));
  }

  std::optional<std::string> target;
  if (target_text) {
    target = resolve_quantity_name(rel.symbols, m, *target_text);
    if (!target) {
      failure_answer(a, Outcome::InvalidInput,
                     "target '" + clip_quoted(*target_text) + "' is not a quantity of " + key_text +
                         ". It has: " + takes_list + ".");
      return a;
    }
    // A target with a given value would leave nothing to solve for.
    if (si_values.find(std::string_view(*target)) != si_values.end()) {
      failure_answer(a, Outcome::InvalidInput, *target + " is given as an input and asked for as the target.");
      return a;
    }
  }

  std::vector<std::string> assumptions = rel.assumptions;
  for (const RelationSymbol& s : rel.symbols) {
    if (si_values.find(std::string_view(s.name)) != si_values.end() || (target && *target == s.name) ||
        !s.default_value)
      continue;
    const SymbolDefault& d = *s.default_value;
    UnitReading u = read_unit(d.unit);
    // A default whose unit cannot be read is passed over, so its symbol counts as missing and is
    // asked for.
    if (!u.ok()) continue;
    // A default on a temperature difference is a difference too: the unit's
    // offset does not apply, as for a given value.
    const Kind* k = m.find_kind(s.kind);
    const double offset = k && k->difference ? 0.0 : u.value().offset;
    const double product = u.value().scale * d.value;
    // With scale 1 and offset 273.15 a default of 20 becomes 293.15; for a kind that is a
    // difference it stays 20.
    si_values.insert_or_assign(s.name, offset + product);
    given_order.push_back(s.name);
    shown_texts.insert_or_assign(s.name, "default: " + d.assumption.value_or(std::string()));
    assumptions.push_back(d.assumption ? *d.assumption : "default " + s.name);
  }

  // Gathered after the defaults and in symbol order. A chosen target is among them, since it has
  // neither a given value nor a default.
  std::vector<std::string> missing;
  for (const RelationSymbol& s : rel.symbols)
    if (si_values.find(std::string_view(s.name)) == si_values.end()) missing.push_back(s.name);
  if (!target) {
    // A single gap is the target without being named. With several, the relation's left-hand side
    // is assumed if it is one of them, and the rest are then asked for.
    if (missing.size() == 1) {
      target = missing[0];
    } else {
      for (const std::string& n : missing)
        if (n == rel.lhs) target = n;
    }
  }

  // This can be true only when no target was named, because a named one would itself be missing.
  if (missing.empty()) {
    failure_answer(a, Outcome::InvalidInput,
                   "every quantity of " + key_text + " is given; leave out the one to compute (or pass target=).");
    return a;
  }

  std::vector<std::string> others;
  for (const std::string& n : missing)
    if (!target || n != *target) others.push_back(n);
  if (!target || !others.empty()) {
    std::vector<std::string> needed;
    for (const std::string& n : others) {
      // The names in others come from rel.symbols, so the pointer is not null.
      const RelationSymbol* s = find_symbol(rel.symbols, n);
      needed.push_back(n + " (" + (s->desc.empty() ? s->kind : s->desc) + ", " + kind_si_unit(m, s->kind) + ")");
    }
    // The example call leaves out the quantity to be computed; without a target it leaves out the
    // left-hand side.
    const std::string& asked = target ? *target : rel.lhs;
    std::vector<std::string> example;
    for (const RelationSymbol& s : rel.symbols)
      if (s.name != asked) example.push_back(s.name + "='... " + kind_si_unit(m, s.kind) + "'");
    failure_answer(a, Outcome::NeedsInput,
                   key_text + " needs " + join_texts(needed, ", ") + ". Example: solve(" + repr_str(key) + ", " +
                       join_texts(example, ", ") + ").");
    return a;
  }

  SiList si_list;
  si_list.reserve(given_order.size());
  // Inputs come first in the order given, then defaults in symbol order.
  for (const std::string& n : given_order) si_list.emplace_back(n, si_values.find(std::string_view(n))->second);

  // Failures from here on still show the converted inputs and the target. The list is copied, so
  // this must not be called after it has been moved into the answer below.
  auto fail_with = [&](Outcome code, std::string message) {
    failure_answer(a, code, std::move(message));
    a.si = si_list;
    a.solved_for = *target;
  };

  RelationResult result = solve_relation(rel, *target, si_values);
  if (!result.ok()) {
    const RelationFailure* f = &result.error();
    using C = RelationFailure::Case;
    // Inputs that contradict the relation or a sign rule keep this code. Several roots are
    // ambiguous, and a result that is out of range or lost to cancellation is out of scope, as the
    // inputs need not be wrong.
    Outcome code = Outcome::InvalidInput;
    if (f->kind == C::SeveralValues) code = Outcome::Ambiguous;
    if (f->kind == C::OutOfRange || f->kind == C::Unreliable) code = Outcome::OutOfScope;
    fail_with(code, rel.name + ": " + diagnose_domain(*f, rel.symbols, m, shown_texts));
    return a;
  }
  const RelationSolution sol = result.value();
  const double x = sol.value;
  const RelationSymbol& s = *find_symbol(rel.symbols, *target);
  const std::string unit = kind_si_unit(m, s.kind);

  ValueTable at = si_values;
  at.insert_or_assign(*target, x);
  // solve_relation returns the value and its bound but not the residual, so the check is made
  // again with the target filled in.
  std::optional<std::pair<double, double>> check = check_residual(rel, at);
  if (!check) {
    fail_with(Outcome::InvalidInput,
              rel.name + ": " + diagnose_domain(RelationFailure::no_value(*target), rel.symbols, m, shown_texts));
    return a;
  }
  const bool holds = relation_holds(check);
  // The relative bound; zero has none and gets 0. A bound of 2e-6 on x = 0.1 gives 2e-5, which is
  // above the limit below and is reported as 4 certain digits.
  const double u = x == 0 ? 0.0 : sol.bound / std::fabs(x);
  // Only a bound that shows lost digits is a cancellation: an unknown bound
  // (NaN, when an intermediate overflowed on the way to an exact value) says
  // nothing of the kind, and the residual check has accepted the value.
  if (holds && u > 1e-5 && rel.dimensions_consistent) {
    fail_with(Outcome::OutOfScope, cancellation_message(rel, s, *target, x, u, unit));
    return a;
  }
  // The relation must also be marked as consistent in its dimensions; otherwise the number is
  // withheld even if the residual is fine.
  const bool solved = holds && rel.dimensions_consistent;
  if (!rel.requires_.empty()) assumptions.push_back("the situation is: " + join_texts(rel.requires_, ", "));

  // Starting afresh drops whatever earlier steps wrote into the answer, so all fields have to be
  // set after this line.
  a = Answer{};
  if (solved) a.value = x;
  a.outcome = solved ? Outcome::Solved : Outcome::InternalError;
  // A value that fails the relation's own check is not shown; say so.
  if (!solved) a.message = std::string(kFailedChecksMessage);
  a.si = std::move(si_list);
  a.phrase = symbol_phrase(s);
  a.assumptions = std::move(assumptions);
  a.name = rel.name;
  a.equation = rel.equation;
  // One row for each given or default quantity, pairing its SI value with the text it was shown
  // as; for a default that text names the assumption.
  for (const std::string& n : given_order) {
    const RelationSymbol* gs = find_symbol(rel.symbols, n);
    auto shown = shown_texts.find(std::string_view(n));
    a.input_rows.push_back(InputRow{n, gs ? kind_si_unit(m, gs->kind) : std::string(),
                                    si_values.find(std::string_view(n))->second,
                                    shown != shown_texts.end() ? shown->second : std::string()});
  }
  a.unit = unit;
  a.solved_for = *target;
  a.target = *target;
  return a;
}

}  // namespace qv
