// Bodies of this group that are not built yet: each answers an error of a
// kind other than Value, which the dispatcher reports as not handled.
#include "signal_processing/procedures.h"

namespace sp {

namespace {
// Placeholders for the filter procedures: each entry point takes its arguments, ignores them and
// returns the one shared Unsupported error. Since no input is examined, an empty or invalid
// coefficient list is not told apart from a good one here.
qv::PyResult<qv::PyValue> not_built() { return qv::PyError::unsupported("procedure body not built"); }
}  // namespace

// The signatures must stay the same as those of the real bodies, since callers reach either
// through the same declaration. Replacing a placeholder means deleting its line here, as two
// linked definitions of one function break the one-definition rule.
qv::PyResult<qv::PyValue> proc_fir_filter_output(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_iir_filter_output(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_impulse_response(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_step_response(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dc_gain(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_moving_average(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_frequency_response(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_group_delay(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_butterworth_magnitude(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_butterworth_order_analog(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_butterworth_order_digital(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_chebyshev1_order_analog(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_butterworth_design(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_bilinear_rc_lowpass(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_fir_window_design(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_notch_filter_design(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_poles_zeros(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_second_order_poles(ProcArgs) { return not_built(); }

}  // namespace sp
