#pragma once
// Private routines and module constants of the Fourier-series, reflection,
// modulation and error-rate bodies. They follow the bodies' frame: dynamic
// values in, a runtime result out.
#include "qv_engine/runtime/value.h"

namespace sp {

// J_order(x), the Bessel function of the first kind of integer order, as a
// Float. The working precision is raised to 30 digits for the call and put
// back on every path.
qv::PyResult<qv::PyValue> bessel_j(qv::PyValue order, qv::PyValue x);

// The Gaussian tail probability Q(x) = 0.5 erfc(x / sqrt(2)).
qv::PyResult<qv::PyValue> q_function(qv::PyValue x);

// The integrand of Craig's form of the M-PSK symbol error rate, as a
// Function value holding (es_n0, s2): t -> exp(-es_n0 s2 / sin(t)^2).
qv::PyValue craig_integrand(qv::PyValue es_n0, qv::PyValue s2);

// The reflection coefficient of the load RL + jXL on a line of impedance
// Z0, as the Tuple (Gamma, Z0, RL, XL) of validated values. The inputs are
// validated in the order RL, XL, Z0. A load whose squares overflow or
// underflow is computed again on parts scaled by a power of two.
qv::PyResult<qv::PyValue> load_reflection(qv::PyValue rl, qv::PyValue xl, qv::PyValue z0);

// Module constants: the allowed M-PSK and M-QAM orders as Strs and the
// accepted waveform names, per thread, built on first read.
qv::PyResult<qv::PyValue> const_mpsk_orders();
qv::PyResult<qv::PyValue> const_mqam_orders();
qv::PyResult<qv::PyValue> const_waveform_names();

}  // namespace sp
