// The checked run: the outcome of a body's first run, and a second run on
// inputs rebuilt from the given ones, measured against the first.
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "qv_engine/debug_switches.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"
#include "registration/constants.h"
#include "registration/debug_text.h"
#include "registration/residual.h"
#include "signal_processing/registration/dispatch.h"

namespace sp {

namespace {

using qv::PyError;
using qv::PyErrorKind;
using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

// One line as one write under standard error's own lock, so lines from
// concurrent runs never mix.
void debug_line(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line += prefix;
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The body's arguments fetched from the rebuilt input dict, in call order:
// a required input by subscript, an optional one by get with its default.
PyResult<size_t> fetch_arguments(const PyValue& dict, ProcParams params,
                                 std::array<PyValue, kMaxProcParams>& args) {
  if (params.size() > kMaxProcParams) return PyError::other("too many inputs");
  for (size_t i = 0; i < params.size(); ++i) {
    PyValue symbol = qv::value_from_str(params[i].symbol);
    if (params[i].optional()) {
      const PyValue get_args[2] = {symbol, default_value(params[i].fallback)};
      QV_TRY(args[i], qv::py_call_method(dict, "get", get_args));
    } else {
      QV_TRY(args[i], qv::py_getitem(dict, symbol));
    }
  }
  return params.size();
}

// The second result: the body run on fresh values rebuilt from the inputs.
PyResult<PyValue> rerun(const qv::NativeInputs& inputs, ProcBody body, ProcParams params) {
  std::vector<qv::DictPair> pairs;
  pairs.reserve(inputs.size());
  for (const auto& [symbol, arg] : inputs)
    pairs.emplace_back(qv::value_from_str(symbol), qv::value_from_arg(arg));
  PyValue dict = qv::dict_from_pairs(std::move(pairs));
  std::array<PyValue, kMaxProcParams> args;
  QV_TRY(size_t count, fetch_arguments(dict, params, args));
  return body(ProcArgs(args.data(), count));
}

}  // namespace

qv::NativeResult run_checked(PyResult<PyValue> first, const qv::NativeInputs& inputs,
                             ProcBody body, ProcParams params) {
  if (!first.ok()) {
    const PyError& e = first.error();
    if (e.kind == PyErrorKind::Value) return qv::NativeResult::failed(e.message);
    if (qv::procedure_debug_enabled()) debug_line("internal error: ", py_error_debug(e));
    return qv::NativeResult::not_handled();
  }
  PyValue result = std::move(first).value();
  if (!result.is(PyKind::Dict)) return qv::NativeResult::not_handled();

  std::vector<qv::NativeOutput> outputs;
  {
    qv::SharedBorrow guard(qv::borrow_flag(result));
    const std::vector<qv::DictPair>& entries = result.dict().pairs;
    outputs.reserve(entries.size());
    for (const auto& [key, value] : entries)
      outputs.push_back(qv::NativeOutput{qv::str_value(key), qv::value_to_json(value)});
  }

  // The check either gives a residual or stops with an error (NaN).
  std::optional<PyError> check_error;
  double residual = std::numeric_limits<double>::quiet_NaN();
  PyResult<PyValue> second = body == nullptr ? PyResult<PyValue>(PyError::other("no body"))
                                             : rerun(inputs, body, params);
  if (second.ok()) {
    PyResult<PyValue> r = result_residual(result, std::move(second).value());
    PyResult<double> x = r.ok() ? qv::value_to_f64(r.value()) : PyResult<double>(r.error());
    if (x.ok()) residual = x.value();
    else check_error = std::move(x).take_error();
  } else if (second.error().kind == PyErrorKind::Unsupported || second.error().kind == PyErrorKind::WorkLimit) {
    check_error = std::move(second).take_error();
  } else {
    PyResult<PyValue> inf = const_inf();
    PyResult<double> x = inf.ok() ? qv::value_to_f64(inf.value()) : PyResult<double>(inf.error());
    if (x.ok()) residual = x.value();
    else check_error = std::move(x).take_error();
  }
  if (check_error) {
    if (qv::procedure_debug_enabled()) debug_line("check error: ", py_error_debug(*check_error));
    residual = std::numeric_limits<double>::quiet_NaN();
  }
  if (qv::procedure_debug_enabled() && !(residual <= 1e-9)) debug_line("check failed: residual ", residual_text(residual));
  return qv::NativeResult::done(std::move(outputs), residual);
}

}  // namespace sp
