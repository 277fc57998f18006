#pragma once
// PyError and PyResult: every runtime operation returns a value or an error.
#include <cstdint>
#include <string>
#include <utility>

#include "qv_engine/result.h"

namespace qv {

enum class PyErrorKind : uint8_t {
  Value = 0,
  ZeroDivision = 1,
  Overflow = 2,
  Type = 3,
  Key = 4,
  Index = 5,
  Unsupported = 6,
  Other = 7,
  // The work budget is spent: an Unsupported "work limit" as messages and
  // diagnostics show it, told apart by its kind alone.
  WorkLimit = 8,
};

struct PyError {
  PyErrorKind kind = PyErrorKind::Other;
  std::string message;  // empty for ZeroDivision, Overflow and Index

  static PyError value(std::string m) { return {PyErrorKind::Value, std::move(m)}; }
  static PyError zero_division() { return {PyErrorKind::ZeroDivision, {}}; }
  static PyError overflow() { return {PyErrorKind::Overflow, {}}; }
  static PyError type(std::string m) { return {PyErrorKind::Type, std::move(m)}; }
  static PyError key(std::string m) { return {PyErrorKind::Key, std::move(m)}; }
  static PyError index() { return {PyErrorKind::Index, {}}; }
  static PyError unsupported(std::string m) { return {PyErrorKind::Unsupported, std::move(m)}; }
  static PyError other(std::string m) { return {PyErrorKind::Other, std::move(m)}; }
  static PyError work_limit() { return {PyErrorKind::WorkLimit, "work limit"}; }

  bool has_message() const;
  // "ZeroDivision", or `Type("a number is required")` with quotes and
  // backslashes of the message escaped.
  std::string diagnostic() const;
  // The same with the quoted message on its own indented line, then a comma.
  std::string diagnostic_multiline() const;

  bool operator==(const PyError&) const = default;
};

// Name of an error kind as diagnostics print it ("Value", "ZeroDivision", ...;
// "Unsupported" for WorkLimit).
const char* error_kind_name(PyErrorKind kind);

// A value or the error that stopped the operation.
template <class T>
using PyResult = Result<T, PyError>;

// A call that succeeds with nothing to give back.
struct Unit {
  bool operator==(const Unit&) const = default;
};
using PyStatus = PyResult<Unit>;

#define QV_CAT_(a, b) a##b
#define QV_CAT(a, b) QV_CAT_(a, b)
// QV_TRY(auto x, expr): on error, return the error from the enclosing function.
#define QV_TRY(decl, expr)                                              \
  auto QV_CAT(qv_try_, __LINE__) = (expr);                              \
  if (!QV_CAT(qv_try_, __LINE__).ok())                                  \
    return std::move(QV_CAT(qv_try_, __LINE__)).take_error();           \
  decl = std::move(QV_CAT(qv_try_, __LINE__)).value()
// QV_CHECK(expr): on error, return it; the success value is dropped.
#define QV_CHECK(expr)                                                  \
  do {                                                                  \
    auto qv_check_r_ = (expr);                                          \
    if (!qv_check_r_.ok()) return std::move(qv_check_r_).take_error();  \
  } while (0)

}  // namespace qv
