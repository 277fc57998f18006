// The per-thread cells of the module constants.
#include "registration/constants.h"

#include <cstdint>
#include <limits>

namespace sp {

namespace {

// A cell holds the result of building its value; every read copies it. The
// cells are function-local thread_locals, so each is built on its thread's
// first read and released when the thread ends.
#define SP_FLOAT_CONSTANT(accessor, literal)                                    \
  qv::PyResult<qv::PyValue> accessor() {                                        \
    thread_local const qv::PyResult<qv::PyValue> cell = qv::PyValue::from_float(literal); \
    return cell;                                                                \
  }

}  // namespace

SP_FLOAT_CONSTANT(const_speed_of_light, 299792458.0)
SP_FLOAT_CONSTANT(const_eps0, 8.8541878188e-12)
SP_FLOAT_CONSTANT(const_mu0, 1.25663706127e-06)
SP_FLOAT_CONSTANT(const_t0, 290.0)
SP_FLOAT_CONSTANT(const_inv_sqrt2, 0.7071067811865476)

#undef SP_FLOAT_CONSTANT

namespace {
thread_local uint64_t t_inf_reads = 0;
}  // namespace

qv::PyResult<qv::PyValue> const_inf() {
  thread_local const qv::PyResult<qv::PyValue> cell =
      qv::PyValue::from_float(std::numeric_limits<double>::infinity());
  ++t_inf_reads;
  return cell;
}

uint64_t const_inf_reads() { return t_inf_reads; }

}  // namespace sp
