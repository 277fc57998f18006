// Bodies of this group that are not built yet: each answers an error of a
// kind other than Value, which the dispatcher reports as not handled.
#include "signal_processing/procedures.h"

namespace sp {

namespace {
qv::PyResult<qv::PyValue> not_built() { return qv::PyError::unsupported("procedure body not built"); }
}  // namespace

qv::PyResult<qv::PyValue> proc_bin_frequency(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dft_bin(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dft_spectrum(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_frequency_resolution(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_inverse_dft(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_periodogram(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_window_coefficients(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_window_mainlobe_width(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_circular_convolution(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_cross_correlation(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_linear_convolution(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_haar_dwt(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_haar_idwt(ProcArgs) { return not_built(); }

}  // namespace sp
