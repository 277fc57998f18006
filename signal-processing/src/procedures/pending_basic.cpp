// Bodies of this group that are not built yet: each answers an error of a
// kind other than Value, which the dispatcher reports as not handled.
#include "signal_processing/procedures.h"

namespace sp {

namespace {
// Fills a set of procedure entry points with placeholders, so that each name links and can be
// called before its computation exists. Every entry point hands control straight to one shared
// helper and returns its error unchanged. The argument list is neither read nor checked, so
// well-formed and malformed calls get the same answer. No state is kept, and calls may come in any
// order. The unnamed namespace gives the helper internal linkage, which lets sibling sources
// define their own under the same name.
qv::PyResult<qv::PyValue> not_built() { return qv::PyError::unsupported("procedure body not built"); }
}  // namespace

// The parameter is left unnamed because nothing reads it, so there is no unused-parameter warning.
// A program may hold only one definition of a function with this signature, so a placeholder has
// to go once the real body is linked in.
qv::PyResult<qv::PyValue> proc_alias_frequency(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_frequency_from_period(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_nyquist_rate(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_period_from_frequency(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_quantization_snr(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_signal_statistics(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_sine_rms(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_amplitude_ratio_to_db(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_db_to_amplitude_ratio(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_db_to_power_ratio(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dbm_power_sum(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dbm_to_watts(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_power_ratio_to_db(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_snr_from_powers(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_watts_to_dbm(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_shannon_capacity(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_shannon_min_snr(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_coax_impedance(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_quarter_wave_transformer(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_dish_antenna_gain(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_free_space_path_loss(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_friis_received_power(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_noise_figure_cascade(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_radar_doppler(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_radar_max_range(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_radar_received_power(ProcArgs) { return not_built(); }

}  // namespace sp
