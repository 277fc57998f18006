// The solve entry and the procedure path: given inputs checked against the
// declared inputs, quantities converted to SI, other types coerced,
// conditions checked, then the native dispatcher or the output trees, and
// the answer builders at the end of every road.
#include "qv_engine/engine/solve/solve.h"

#include <charconv>
#include <cmath>

#include "engine/engine_detail.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/formula/formula.h"
#include "qv_engine/json/json.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

using engine_detail::spaced;

// An integral double written with no decimals (as Python's "{:.0f}").
std::string whole_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[400];
  // The largest double has 309 digits before the point, so 400 bytes hold any finite value with
  // its sign and the conversion cannot run out of room.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
  return std::string(buf, r.ptr);
}

const InputSpec* find_spec(const Procedure& p, std::string_view name) {
  for (const InputSpec& s : p.inputs)
    if (s.symbol == name) return &s;
  return nullptr;
}

// The plain-number road: a value that is a number as it stands.
std::optional<double> plain_number(const InputValue& v) {
  if (v.is_integer()) return static_cast<double>(v.as_integer());
  if (v.is_number()) return v.as_number();
  if (v.is_text()) return read_number_text(v.as_text());
  // What is left is a JSON value: true reads as 1 and false as 0, while null, arrays and objects
  // give no number.
  const Json& j = v.as_json();
  if (j.is_bool()) return j.as_bool() ? 1.0 : 0.0;
  return std::nullopt;
}

// Compares v, the value of the condition's diff expression, with zero. NaN makes each comparison
// false, "!=" included, so a condition without a usable value does not hold; neither does one with
// an unknown operator.
bool condition_holds(std::string_view op, double v) {
  if (op == ">") return v > 0;
  if (op == "<") return v < 0;
  if (op == ">=") return v >= 0;
  if (op == "<=") return v <= 0;
  // Rounding noise counts as equal: 5e-13 is still treated as zero.
  if (op == "!=") return std::fabs(v) > 1e-12;
  return false;
}

void unknown_capability(Answer& a, std::string_view key) {
  std::string message = "unknown capability '";
  message += clip_quoted(key);
  message += '\'';
  failure_answer(a, Outcome::InvalidInput, std::move(message));
}

// The working tables of one procedure call.
struct ProcedureCall {
  // Numeric inputs by name, after any unit conversion; the expressions look up their symbols here.
  expr::ValueTable si_values;
  // Names of the numeric inputs, once each, in the order they were first given.
  std::vector<std::string> given_order;
  TextValues text_values;
  // Every accepted input, whatever its type; the check for missing inputs and the native
  // dispatcher read this table.
  NativeInputs arg_values;

  // Keeps the three tables in step. A repeated name keeps its first place but takes the last
  // value: x=1, y=2, x=3 leaves the order x, y with x equal to 3.
  void store_number(const std::string& name, double x) {
    auto it = si_values.find(std::string_view(name));
    if (it == si_values.end()) {
      given_order.push_back(name);
      si_values.emplace(name, x);
    } else {
      it->second = x;
    }
    arg_values.insert_or_assign(name, ArgValue::number(x));
  }
};

// Reads one given input into the call's tables; false when the answer is
// already filled with the failure.
bool read_given(Answer& a, const Model& m, const Procedure& p, const GivenInput& g, ProcedureCall& call) {
  const InputSpec* spec = find_spec(p, g.name);
  if (!spec) {
    std::string message = "'" + clip_quoted(g.name) + "' is not an input of " + p.key + ". It takes: ";
    bool first = true;
    for (const InputSpec& s : p.inputs) {
      if (!first) message += ", ";
      first = false;
      message += s.symbol;
      message += " (";
      message += s.meaning;
      message += ')';
    }
    message += '.';
    failure_answer(a, Outcome::InvalidInput, std::move(message));
    return false;
  }

  const std::string& type = spec->type;
  const bool number_road = type.empty() || type == "number";
  // Output trees read only si_values, where inputs of other types never arrive, so without a
  // native dispatcher just numbers and choices are let through.
  if (!number_road && type != "choice" && !p.native) {
    failure_answer(a, Outcome::InvalidInput, g.name + ": a " + type + " input is not supported by this build.");
    return false;
  }

  if (!number_road) {
    CoerceOutcome c = coerce_input(*spec, g.value);
    switch (c.state) {
      case CoerceOutcome::State::Value:
        // The text is copied out before the next line moves c.value away; swapping the two would
        // store a moved-from string.
        if (const std::string* t = std::get_if<std::string>(&c.value.v)) call.text_values.set(g.name, *t);
        call.arg_values.insert_or_assign(g.name, std::move(c.value));
        return true;
      case CoerceOutcome::State::Message:
        failure_answer(a, Outcome::InvalidInput, c.message + ".");
        return false;
      case CoerceOutcome::State::Unreadable:
        failure_answer(a, Outcome::InvalidInput,
                       g.name + ": expected a " + type + ", got " + input_repr(g.value) + ".");
        return false;
    }
    return false;
  }

  const Kind* kind = nullptr;
  // The kind "number", a model without kinds and a kind the model does not know all leave kind
  // null, and the value is then read as a plain number with no unit.
  if (spec->kind != "number" && !m.kinds.empty()) kind = m.find_kind(spec->kind);
  if (kind) {
    std::optional<SiQuantity> q = read_si_quantity(a, g.name, g.value, *kind);
    if (!q) return false;
    call.store_number(g.name, q->si);
    return true;
  }

  std::optional<double> x = plain_number(g.value);
  if (!x) {
    failure_answer(a, Outcome::InvalidInput, g.name + "=" + input_repr(g.value) + " is not a number.");
    return false;
  }
  call.store_number(g.name, *x);
  return true;
}

// Output trees of a procedure that is not native, each value also kept as
// its number for the equations' check; false when the answer is already
// filled with the failure.
bool evaluate_outputs(Answer& a, const Model& m, const Procedure& p, const ProcedureCall& call,
                      const SiList& si_list, std::vector<ValueEntry>& values, std::vector<double>& numbers) {
  for (const OutputSpec& o : p.outputs) {
    if (!o.expr) {
      internal_error_answer(a);
      return false;
    }
    Result<expr::Complex> r = expr::eval_expr(*o.expr, call.si_values);
    if (!r.ok() || !std::isfinite(r.value().re) || !std::isfinite(r.value().im)) {
      internal_error_answer(a);
      return false;
    }
    const double re = r.value().re, im = r.value().im;
    // A small imaginary part is taken as rounding and dropped. The limit grows with the real part
    // but not below 1e-12: a real part of 1000 allows 1e-9, while a result of 0 + 1i is refused.
    if (std::fabs(im) > std::fmax(std::fabs(re), 1.0) * 1e-12) {
      invalid_input_answer(a, p, si_list, o.symbol + " has no real value for these inputs");
      return false;
    }
    const int cls = std::fpclassify(re);
    // A zero or subnormal may be a true result or one that underflowed, and the estimated power of
    // ten tells them apart. An estimate of -400.5 is reported as about 1e-401; with no estimate,
    // or one of -307 or more, the value stands.
    if (cls == FP_ZERO || cls == FP_SUBNORMAL) {
      std::optional<double> e = expr::order_estimate(*o.expr, call.si_values);
      if (e && std::isfinite(*e) && *e < -307) {
        invalid_input_answer(a, p, si_list,
                             "with these inputs, " + o.symbol + " comes out at about 1e" + whole_text(std::floor(*e)) +
                                 ", smaller than the smallest number this program can represent (about 1e-308): "
                                 "it is effectively zero");  // the builder adds the period
        return false;
      }
    }
    const double x = re + 0.0;  // negative zero is written and checked as zero
    // values and numbers grow together, so an index means the same output in both, as
    // equations_residual requires.
    values.push_back(ValueEntry{o.symbol, Json::number(json_float_text(x)), unit_for_kind(m, o.kind)});
    numbers.push_back(x);
  }
  return true;
}

// The largest relative disagreement of the procedure's equations at the
// inputs and computed outputs (the numbers of the values, in their order).
double equations_residual(const Procedure& p, const ProcedureCall& call, const std::vector<ValueEntry>& values,
                          const std::vector<double>& numbers) {
  // With nothing to check the residual is 0, which finish_answer accepts.
  if (p.equations.empty()) return 0.0;
  if (numbers.size() != values.size()) throw ProgramFault("an output without its number");
  // Works on a copy, because finish_answer still reads the call's own table for the input rows. An
  // output with the name of an input replaces it in the copy.
  expr::ValueTable extended = call.si_values;
  for (size_t i = 0; i < values.size(); ++i) extended.insert_or_assign(values[i].symbol, numbers[i]);
  double residual = 0.0;
  for (const EquationSpec& eq : p.equations) {
    Result<expr::Complex> l = expr::eval_expr(eq.lhs, extended);
    Result<expr::Complex> r = expr::eval_expr(eq.rhs, extended);
    // A side that cannot be evaluated keeps the infinite residual, so the answer fails its check.
    double rr = INFINITY;
    if (l.ok() && r.ok()) {
      const expr::Complex& a = l.value();
      const expr::Complex& b = r.value();
      // The floor of 1 turns the measure into an absolute one for small values: 1e-12 against
      // 3e-12 gives 2e-12 and passes, while 100 against 100.0001 gives about 5e-7 and fails the
      // 1e-9 limit.
      rr = std::hypot(a.re - b.re, a.im - b.im) / std::fmax(std::hypot(a.re, a.im) + std::hypot(b.re, b.im), 1.0);
    }
    if (rr > residual) residual = rr;  // a NaN leaves it unchanged
  }
  return residual;
}

// Runs the stages in a fixed order and returns at the first failure, with that failure already in
// the answer. Later stages rely on earlier ones: the SI list needs all inputs read, and the
// whole-number and condition failures carry that list.
void run_procedure(Answer& a, const Model& m, const Procedure& p, std::span<const GivenInput> inputs) {
  ProcedureCall call;
  for (const GivenInput& g : inputs)
    if (!read_given(a, m, p, g, call)) return;

  // Every missing required input in one message.
  std::string missing_symbols, missing_meanings;
  for (const InputSpec& s : p.inputs) {
    // Looks in arg_values rather than si_values, since a text or other typed input is only
    // recorded there.
    if (!s.required || call.arg_values.find(std::string_view(s.symbol)) != call.arg_values.end()) continue;
    if (!missing_symbols.empty()) {
      missing_symbols += ", ";
      missing_meanings += "; ";
    }
    missing_symbols += s.symbol;
    missing_meanings += s.meaning;
  }
  if (!missing_symbols.empty()) {
    failure_answer(a, Outcome::NeedsInput,
                   p.key + " needs " + missing_symbols + " (" + missing_meanings + "). Example: " +
                       p.structured_example + ".");
    return;
  }

  SiList si_list;
  si_list.reserve(call.given_order.size());
  // The lookup needs no end check, because store_number adds a name to given_order only together
  // with its value.
  for (const std::string& name : call.given_order)
    si_list.emplace_back(name, call.si_values.find(std::string_view(name))->second);

  for (const InputSpec& s : p.inputs) {
    if (s.kind != "integer") continue;
    auto it = call.si_values.find(std::string_view(s.symbol));
    // An optional integer input that was left out has nothing to check.
    if (it == call.si_values.end()) continue;
    const double x = it->second;
    if (std::isnan(x) || x != std::trunc(x)) {
      invalid_input_answer(a, p, si_list, s.symbol + " must be a whole number");
      return;
    }
  }

  for (const Condition& c : p.conditions) {
    // Starts as NaN so that a failed evaluation, or a result with a real imaginary part, makes the
    // condition fail.
    double v = NAN;
    Result<expr::Complex> r = expr::eval_expr(c.diff, call.si_values);
    if (r.ok()) {
      const double re = r.value().re, im = r.value().im;
      if (std::fabs(im) <= std::fmax(std::fabs(re), 1.0) * 1e-12) v = re;
    }
    if (!condition_holds(c.op, v)) {
      invalid_input_answer(a, p, si_list, "the condition " + c.text + " does not hold for these inputs");
      return;
    }
  }

  if (p.native) {
    if (!m.native) {
      internal_error_answer(a);
      return;
    }
    NativeResult result;
    m.native(result, p.key, call.arg_values);
    switch (result.state) {
      case NativeResult::State::Failed:
        invalid_input_answer(a, p, si_list, result.message);
        return;
      case NativeResult::State::NotHandled:
        internal_error_answer(a);
        return;
      case NativeResult::State::Done:
        // Moving the outputs leaves result.residual untouched, so the order in which the arguments
        // are evaluated does not matter.
        finish_answer(a, p, collect_outputs(std::move(result.outputs), p, m), result.residual, std::move(si_list),
                      call.given_order, call.si_values, call.text_values, m);
        return;
    }
    internal_error_answer(a);
    return;
  }

  std::vector<ValueEntry> values;
  std::vector<double> numbers;
  if (!evaluate_outputs(a, m, p, call, si_list, values, numbers)) return;
  // Has to come before finish_answer, which takes values by move.
  const double residual = equations_residual(p, call, values, numbers);
  finish_answer(a, p, std::move(values), residual, std::move(si_list), call.given_order, call.si_values,
                call.text_values, m);
}

}  // namespace

Answer solve(const Model& m, std::string_view key, std::span<const GivenInput> inputs,
             std::optional<std::string_view> target) {
  // A procedure wins when a key names both a procedure and a relation. The target is used only for
  // relations, and a key that names neither goes on to solve_procedure, which reports it.
  if (m.find_procedure(key) == nullptr) {
    if (const Relation* r = m.find_relation(key)) return solve_formula(m, key, inputs, target, *r);
  }
  return solve_procedure(m, key, inputs);
}

// Looks at procedures only, so a key that names just a relation is answered as unknown here.
Answer solve_procedure(const Model& m, std::string_view key, std::span<const GivenInput> inputs) {
  Answer a;
  if (const Procedure* p = m.find_procedure(key))
    run_procedure(a, m, *p, inputs);
  else
    unknown_capability(a, key);
  return a;
}

namespace {

// The view points into p, which must outlive it; an undeclared symbol gives an empty view.
std::string_view declared_kind(const Procedure& p, std::string_view symbol) {
  for (const OutputSpec& spec : p.outputs)
    if (spec.symbol == symbol) return spec.kind;
  return {};
}

}  // namespace

// Copies each symbol and value, so the caller's list stays usable; the overload below empties it
// instead.
std::vector<ValueEntry> collect_outputs(const std::vector<NativeOutput>& outputs, const Procedure& p,
                                        const Model& m) {
  std::vector<ValueEntry> values;
  values.reserve(outputs.size());
  for (const NativeOutput& o : outputs)
    values.push_back(ValueEntry{o.symbol, o.value, unit_for_kind(m, declared_kind(p, o.symbol))});
  return values;
}

std::vector<ValueEntry> collect_outputs(std::vector<NativeOutput>&& outputs, const Procedure& p,
                                        const Model& m) {
  std::vector<ValueEntry> values;
  values.reserve(outputs.size());
  for (NativeOutput& o : outputs) {
    // The unit is looked up by symbol, so this must happen before the symbol is moved out.
    std::string unit = unit_for_kind(m, declared_kind(p, o.symbol));
    values.push_back(ValueEntry{std::move(o.symbol), std::move(o.value), std::move(unit)});
  }
  return values;
}

// Works in stages: white space is dropped while digit groups are checked, then a slash is read as
// a fraction, and what remains must be a single number without letters other than an exponent's e.
// So "3 / 4" gives 0.75.
std::optional<double> read_number_text(std::string_view text) {
  // White space goes, wherever it stands. Between two digits it may only
  // separate groups of three digits: "1 000" is a thousand, while "1 2" is
  // two numbers and no reading of them is right.
  std::string s;
  s.reserve(text.size());
  // Acted on only when the next character arrives, so leading and trailing white space has no
  // effect and several spaces count as one.
  bool pending_space = false;
  bool grouped = false;      // the current digit run follows a group separator
  size_t run_digits = 0;     // digits of the current run
  for (size_t i = 0; i < text.size();) {
    UChar32 cp;
    size_t len = utf8::next(text, i, cp);
    if (utf8::is_white_space(cp)) {
      pending_space = true;
      i += len;
      continue;
    }
    const bool digit = len == 1 && utf8::is_ascii_digit(text[i]);
    if (pending_space && digit && run_digits > 0) {
      // The first group may have one to three digits, each later one exactly three: "12 345" reads
      // as 12345, but "1234 567" is refused because its first run has four.
      if (grouped ? run_digits != 3 : run_digits > 3) return std::nullopt;
      grouped = true;
      run_digits = 0;
    }
    pending_space = false;
    if (digit) {
      ++run_digits;
    } else {
      // A character that is not a digit closes the group, which must be full by then: "1 000.5"
      // reads as 1000.5, while "1 00.5" is refused.
      if (grouped && run_digits != 3) return std::nullopt;
      grouped = false;
      run_digits = 0;
    }
    s.append(text.substr(i, len));
    i += len;
  }
  // The last group has no character after it to trigger the check, so "1 00" is caught here.
  if (grouped && run_digits != 3) return std::nullopt;

  // Splits at the first slash only; in "1/2/3" the second part is "2/3", which is not a number, so
  // the whole text is refused. A zero denominator gives no number either.
  if (size_t slash = s.find('/'); slash != std::string::npos) {
    std::optional<double> num = read_f64_text(std::string_view(s).substr(0, slash));
    std::optional<double> den = read_f64_text(std::string_view(s).substr(slash + 1));
    if (!num || !den || *den == 0.0) return std::nullopt;
    return *num / *den;
  }
  if (s.empty()) return std::nullopt;
  // read_f64_text would accept words such as "inf" and "nan"; refusing letters first keeps them
  // out on this path, and a number with a unit, such as "3 m", as well.
  for (size_t i = 0; i < s.size();) {
    UChar32 cp;
    size_t len = utf8::next(s, i, cp);
    if (cp >= 0 && cp < 0x80) {
      const char c = static_cast<char>(cp);
      if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E') return std::nullopt;
    } else if (cp >= 0xAA && utf8::is_alphabetic(cp)) {
      return std::nullopt;
    }
    i += len;
  }
  return read_f64_text(s);
}

}  // namespace qv
