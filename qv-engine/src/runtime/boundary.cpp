// Checked procedure inputs become values; result values become JSON values
// that share nothing with the thread-bound boxes.
#include "qv_engine/runtime/boundary.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "num/float_digits.h"
#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"

namespace qv {

namespace {

PyValue floats_list(const std::vector<double>& xs) { return list_from_floats(xs); }

// json_float_chars writes in at most kJsonFloatTextMax bytes, and its texts
// are at most 25 characters long.
static_assert(kJsonFloatTextMax <= Json::kNumberInPlaceRoom && 25 <= Json::kNumberInPlaceMax);

// A finite x's JSON number, written in the place the Json is made in.
// The writer's type is spelled out: clang before version 17 does not deduce
// an aggregate's template arguments from its initialiser.
auto float_written_in_place(double x) {
  auto writer = [x](char* at) { return json_float_chars(x, at); };
  return Json::NumberWrittenInPlace<decltype(writer)>{writer};
}

// A float's JSON value. NaN has no number and is null. An infinity is a
// value of its own (the return loss of a matched load, the decibels of a zero
// gain), so it is written as a number beyond every double, which reads back
// as that infinity; null would not tell it from NaN.
Json float_json(double x) {
  if (std::isnan(x)) return Json::null();
  if (std::isinf(x)) return Json::number(x > 0 ? "1e999" : "-1e999");
  return Json(float_written_in_place(x));
}

// An exact value beyond the doubles is no infinity: it has no JSON number.
Json finite_float_json(double x) { return std::isfinite(x) ? float_json(x) : Json::null(); }

Json to_json_at(const PyValue& v, size_t depth);

std::vector<Json> items_json(const std::vector<PyValue>& items, size_t depth) {
  std::vector<Json> out;
  out.reserve(items.size());
  for (const PyValue& it : items) {
    // Finite floats, the common item of long results, are written straight
    // into their place, without the general dispatch.
    if (it.is(PyKind::Float) && std::isfinite(it.as_float())) {
      out.emplace_back(float_written_in_place(it.as_float()));
    } else {
      out.push_back(to_json_at(it, depth + 1));
    }
  }
  return out;
}

// A container (an array or object of the result) at this depth: past the
// limit only a container that holds itself, or absurd nesting, gets here.
void enter_container(size_t depth) {
  if (depth >= kMaxJsonValueDepth) throw ProgramFault("maximum recursion depth exceeded while converting a result");
}

Json to_json_at(const PyValue& v, size_t depth) {
  switch (v.kind()) {
    case PyKind::None:
    case PyKind::Function:
    case PyKind::Pattern:
    case PyKind::Match:
      return Json::null();
    case PyKind::Bool:
      return Json::boolean(v.as_bool());
    case PyKind::Int:
      return Json::number_i64(v.as_int());
    case PyKind::BigInt: {
      auto text = repr_bigint(v.bigint());
      if (!text.ok()) return Json::null();
      return Json::number(std::move(text).value());
    }
    case PyKind::Float:
      return float_json(v.as_float());
    case PyKind::Complex: {
      enter_container(depth);
      std::vector<JsonMember> members;
      members.emplace_back("re", float_json(v.re()));
      members.emplace_back("im", float_json(v.im()));
      return Json::object(std::move(members));
    }
    case PyKind::Fraction:
      return finite_float_json(rational_to_f64(v.fraction()));
    case PyKind::Str:
      return Json::string(std::string(v.str()));
    case PyKind::List:
    case PyKind::Set: {
      enter_container(depth);
      SharedBorrow b(v.seq().borrow);
      return Json::array(items_json(v.seq().items, depth));
    }
    case PyKind::Tuple:
      enter_container(depth);
      return Json::array(items_json(v.tuple().items, depth));
    case PyKind::Dict: {
      enter_container(depth);
      SharedBorrow b(v.dict().borrow);
      Json obj = Json::object();
      for (const DictPair& p : v.dict().pairs) obj.set(str_value(p.first), to_json_at(p.second, depth + 1));
      return obj;
    }
    case PyKind::Expr: {
      // A number when it evaluates and has no symbols, otherwise its text.
      const SymExpr& e = value_expr(v);
      if (expr_has_no_symbols(e)) {
        if (auto x = expr_eval_f64(e, SymbolLookup())) return float_json(*x);
      }
      return Json::string(expr_print(e));
    }
    case PyKind::Poly:
      return Json::string(expr_print(poly_display_expr(value_poly(v))));
    case PyKind::Mpf:
      return float_json(bigfloat_to_f64(v.mpf()));
  }
  return Json::null();
}

}  // namespace

PyValue value_from_arg(const ArgValue& arg) {
  struct Visit {
    PyValue operator()(double x) const { return PyValue::from_float(x); }
    PyValue operator()(int64_t i) const { return PyValue::from_int(i); }
    PyValue operator()(const std::string& s) const { return value_from_str(s); }
    PyValue operator()(bool b) const { return PyValue::from_bool(b); }
    PyValue operator()(const std::vector<double>& xs) const { return floats_list(xs); }
    PyValue operator()(const ArgValue::Matrix& m) const {
      std::vector<PyValue> rows;
      rows.reserve(m.size());
      for (const auto& row : m) rows.push_back(floats_list(row));
      return list_from_vec(std::move(rows));
    }
    PyValue operator()(const std::vector<Edge>& edges) const {
      std::vector<PyValue> out;
      out.reserve(edges.size());
      for (const Edge& e : edges) {
        std::vector<PyValue> t;
        t.push_back(value_from_str(e.u));
        t.push_back(value_from_str(e.v));
        if (e.weight) t.push_back(PyValue::from_float(*e.weight));
        out.push_back(tuple_from_vec(std::move(t)));
      }
      return list_from_vec(std::move(out));
    }
  };
  return std::visit(Visit{}, arg.v);
}

Json value_to_json(const PyValue& v) { return to_json_at(v, 0); }

std::string json_float_text(double x) {
  char text[kJsonFloatTextMax];
  return std::string(text, json_float_chars(x, text));
}

char* json_float_chars(double x, char* out) {
  x = x + 0.0;  // negative zero becomes zero
  if (x == 0.0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  if (!std::isfinite(x)) return std::to_chars(out, out + kJsonFloatTextMax, x, std::chars_format::scientific).ptr;
  // The shortest round-trip digits laid out as Python's repr lays them out,
  // but fixed from 1e-5 on and with the exponent unpadded; at most 25
  // characters, written straight to out.
  static_assert(kJsonFloatTextMax >= 32);
  return shortest_json_chars(out, x);
}

}  // namespace qv
