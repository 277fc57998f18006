#pragma once
// Internals shared by the operator sources.
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/runtime/arith.h"

namespace qv::arith_detail {

// Type "unsupported operand for {op}".
inline PyError unsupported_operand(std::string_view op) {
  std::string m = "unsupported operand for ";
  m.append(op);
  return PyError::type(std::move(m));
}

// Unsupported "method .{name}" of the method tables.
inline PyError unknown_method(std::string_view name) {
  return PyError::unsupported("method ." + std::string(name));
}

inline bool is_machine_int(PyKind k) { return k == PyKind::Int || k == PyKind::Bool; }
// Int value of a Bool or Int (a Bool counts as 0 or 1).
inline int64_t machine_int(const PyValue& v) {
  return v.is(PyKind::Int) ? v.as_int() : int64_t(v.as_bool());
}
inline bool is_symbolic(PyKind k) { return k == PyKind::Expr || k == PyKind::Poly; }
// Bool, Int, BigInt, Float or Mpf: the kinds the float step converts.
inline bool is_real_for_float_step(PyKind k) {
  return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float ||
         k == PyKind::Mpf;
}

// ==== Symbolic operands (Expr, Poly) ========================================
// Forward to the symbolic operators (sym_binary_op, sym_negate). When neither
// operand is an Expr or a Poly they answer "not applicable" (none) and the
// operator goes on with its own rules.
std::optional<PyResult<PyValue>> symbolic_binary_op(const PyValue& a, const PyValue& b,
                                                    std::string_view op);
std::optional<PyResult<PyValue>> symbolic_negate(const PyValue& a);

}  // namespace qv::arith_detail
