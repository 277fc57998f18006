// Method calls on values: dispatch by the receiver's kind, the number
// methods, str.translate, and the hooks of the re module.
#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/methods.h"

#include <bit>
#include <cmath>
#include <string>

#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/strings.h"
#include "qv_engine/text/utf8.h"
#include "runtime/arith_detail.h"

namespace qv {

namespace {

// Binary digits of |v|; 64 for the most negative integer.
int64_t int_bit_length(int64_t v) {
  // Negating in unsigned arithmetic keeps the most negative integer defined, where a plain -v
  // would overflow. Its magnitude 2^63 has a bit width of 64; -5 becomes 5 (binary 101) and gives
  // 3, and 0 gives 0.
  uint64_t mag = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  return static_cast<int64_t>(std::bit_width(mag));
}

// The name is matched first and the kind second. A known name on a kind it does not fit ends in
// the same unknown_method error as an unknown name; only conjugate has an answer for each kind.
PyResult<PyValue> number_method(const PyValue& r, std::string_view name) {
  PyKind k = r.kind();
  if (name == "conjugate") {
    switch (k) {
      case PyKind::Bool:
        // A Bool turns into an Int here, while the remaining real kinds come back as they are.
        return PyValue::from_int(r.as_bool() ? 1 : 0);
      case PyKind::Complex:
        return PyValue::from_complex(r.re(), -r.im());  // flips the sign bit, also of 0.0
      default:
        return r;
    }
  }
  if (name == "is_integer") {
    switch (k) {
      case PyKind::Bool:
      case PyKind::Int:
      case PyKind::BigInt:
        return PyValue::from_bool(true);
      case PyKind::Float: {
        double x = r.as_float();
        // The isfinite test is needed because trunc leaves an infinity unchanged, so the
        // comparison alone would accept it. 2.0 gives true, 2.5 false.
        return PyValue::from_bool(std::isfinite(x) && x == std::trunc(x));
      }
      case PyKind::Fraction:
        // This relies on lowest terms: 4/2 held unreduced would have denominator 2 and answer
        // false.
        return PyValue::from_bool(r.fraction().get_den() == 1);
      default:
        return arith_detail::unknown_method(name);
    }
  }
  if (name == "bit_length") {
    switch (k) {
      case PyKind::Bool:
        return PyValue::from_int(r.as_bool() ? 1 : 0);
      case PyKind::Int:
        return PyValue::from_int(int_bit_length(r.as_int()));
      case PyKind::BigInt:
        return PyValue::from_int(static_cast<int64_t>(bigint_bit_length(r.bigint())));
      default:
        return arith_detail::unknown_method(name);
    }
  }
  return arith_detail::unknown_method(name);
}

}  // namespace

// A position past the end becomes a Type error that names the method, so callers can ask for an
// argument without checking the count first.
PyResult<PyValue> method_arg(std::span<const PyValue> args, size_t pos, std::string_view name) {
  if (pos >= args.size()) return PyError::type(std::string(name) + "() missing an argument");
  return value_clone(args[pos]);
}

// Each character's code point is looked up as an Int key. With the table {97: "xy", 98: None},
// "abc" becomes "xyc": 97 is replaced, 98 is dropped and 99 has no entry, so it is kept.
PyResult<PyValue> translate_str(std::string_view text, const PyValue& table) {
  // Empty text returns before the table is looked at, so even a table that is not a Dict gives no
  // error here.
  if (text.empty()) return value_from_str("");
  if (!table.is(PyKind::Dict)) return PyError::type("unsupported operand for translate");
  std::string out;
  std::vector<size_t> off = utf8::offsets(text);
  // Neighbouring offsets bound one character, so the last entry serves only as an end. Writing the
  // test as i + 1 < size also avoids an unsigned wrap on an empty vector.
  for (size_t i = 0; i + 1 < off.size(); ++i) {
    std::string_view ch = text.substr(off[i], off[i + 1] - off[i]);
    // The code point of this character (U+FFFD for a byte that is not UTF-8).
    UChar32 cp;
    utf8::next(ch, 0, cp);
    const char32_t c = cp < 0 ? utf8::kReplacement : static_cast<char32_t>(cp);
    PyValue key = PyValue::from_int(static_cast<int64_t>(c));
    std::optional<PyValue> found;
    {
      // The borrow covers the scan alone. found is a PyValue of its own, not a pointer into the
      // pairs, so it stays usable after this block.
      SharedBorrow b(table.dict().borrow);
      for (const auto& kv : table.dict().pairs) {
        // A linear scan by value_eq: the first equal key wins, and the cost is characters times
        // pairs.
        if (value_eq(kv.first, key)) {
          found = kv.second;
          break;
        }
      }
    }
    if (!found) {
      // The source bytes are copied, not the decoded code point, so a byte that is not UTF-8 stays
      // as it was although it was looked up as U+FFFD.
      out.append(ch);
    } else if (found->is(PyKind::None)) {
      // dropped
    } else if (found->is(PyKind::Int)) {
      int64_t v = found->as_int();
      // The check runs on the 64-bit value because the cast to char32_t below would wrap large
      // numbers into range. Surrogates are refused since UTF-8 has no encoding for them.
      if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return PyError::value("chr() arg not in range");
      utf8::append(out, static_cast<char32_t>(v));
    } else if (found->is(PyKind::Str)) {
      out.append(found->str());
    } else {
      return PyError::type("character mapping must return integer, None or str");
    }
    // Testing after every character lets the output pass the limit by at most one replacement.
    if (out.size() > kMaxTextBytes) return PyError::value("result text too long");
  }
  return value_from_string(std::move(out));
}

PyResult<PyValue> py_call_method(const PyValue& receiver, std::string_view name,
                                 std::span<const PyValue> args) {
  switch (receiver.kind()) {
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    case PyKind::Float:
    case PyKind::Complex:
    case PyKind::Fraction:
      return number_method(receiver, name);
    case PyKind::Str:
      // translate is taken out before the general Str methods because its argument is a table
      // value, handled by translate_str.
      if (name == "translate") {
        QV_TRY(PyValue table, method_arg(args, 0, name));
        return translate_str(receiver.str(), table);
      }
      return py_str_method(receiver.str(), name, args);
    case PyKind::List:
      return py_list_method(receiver, name, args);
    case PyKind::Tuple:
      return py_tuple_method(receiver, name, args);
    case PyKind::Dict:
      return py_dict_method(receiver, name, args);
    case PyKind::Set:
      return py_set_method(receiver, name, args);
    case PyKind::Pattern:
    case PyKind::Match:
      return regex_value_method(receiver, name, args);
    case PyKind::Expr:
      return expr_call_method(receiver, name, args);
    case PyKind::Poly:
      return poly_call_method(receiver, name, args);
    case PyKind::None:
    case PyKind::Function:
    case PyKind::Mpf:
      return arith_detail::unknown_method(name);
  }
  // Reached only by a kind value that matches no case above.
  return arith_detail::unknown_method(name);
}

// ---------------------------------------------------------------------------
// Hooks of the re module: the methods of Pattern and Match values and the
// subscript of a Match, answered by the module.
// ---------------------------------------------------------------------------
PyResult<PyValue> regex_value_method(const PyValue& receiver, std::string_view name,
                                     std::span<const PyValue> args) {
  if (receiver.is(PyKind::Match)) return match_call_method(receiver, name, args);
  return pattern_call_method(receiver, name, args);
}

PyResult<PyValue> regex_match_subscript(const PyValue& match, const PyValue& key) {
  return re_match_group(re_match_of(match), key);
}

}  // namespace qv
