// Bodies of this group that are not built yet: each answers an error of a
// kind other than Value, which the dispatcher reports as not handled.
#include "signal_processing/procedures.h"

namespace sp {

namespace {
qv::PyResult<qv::PyValue> not_built() { return qv::PyError::unsupported("procedure body not built"); }
}  // namespace

qv::PyResult<qv::PyValue> proc_analytic_envelope(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_exponential_pulse_spectrum(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_fourier_series_harmonic(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_rect_pulse_spectrum(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_thd(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_input_impedance(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_reflection_coefficient(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_reflection_from_vswr(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_vswr_from_reflection(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_am_modulation_index(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_am_power(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_fm_spectrum(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_bpsk_ber(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_mpsk_symbol_error(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_mqam_symbol_error(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_noncoherent_ber(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_qpsk_error_rates(ProcArgs) { return not_built(); }

}  // namespace sp
