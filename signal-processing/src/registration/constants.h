#pragma once
// Module constants that the procedure bodies read by name. Each lives in a
// per-thread cell built on the thread's first read; an accessor returns a
// copy of the stored value (or the error stored when building it failed).
#include <cstdint>

#include "qv_engine/runtime/value.h"

namespace sp {

// 299792458.0, the speed of light in metres per second.
qv::PyResult<qv::PyValue> const_speed_of_light();
// 8.8541878188e-12 F/m, the permittivity of free space.
qv::PyResult<qv::PyValue> const_eps0();
// 1.25663706127e-06 H/m, the permeability of free space.
qv::PyResult<qv::PyValue> const_mu0();
// 290.0 K, the reference noise temperature.
qv::PyResult<qv::PyValue> const_t0();
// 0.7071067811865476, one over the square root of two.
qv::PyResult<qv::PyValue> const_inv_sqrt2();
// +infinity as a Float (INF): outputs that are infinite by definition and the
// residual of a failed re-run.
qv::PyResult<qv::PyValue> const_inf();
// How many times this thread has read INF so far. The dispatcher counts the
// reads of one run: an infinite output is one the body meant only when the
// body read INF for it.
uint64_t const_inf_reads();

}  // namespace sp
