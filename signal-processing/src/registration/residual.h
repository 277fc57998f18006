#pragma once
// How far a re-run of a procedure body lies from its first run: 0.0 when the
// two results agree, +infinity when they differ in shape, kind or key set, or
// where one is infinite and the other not, else the largest relative
// difference |a - b| / max(|a|, |b|) of corresponding numbers.
#include "qv_engine/runtime/value.h"

namespace sp {

// The residual of two result dicts (first run, re-run) as a Float, or the
// first error met (a re-run result that is not a Dict, a spent work budget).
qv::PyResult<qv::PyValue> result_residual(qv::PyValue first, qv::PyValue rerun);

// The residual of one output (first-run value, re-run value) as a Float.
qv::PyResult<qv::PyValue> value_residual(qv::PyValue a, qv::PyValue b);

}  // namespace sp
