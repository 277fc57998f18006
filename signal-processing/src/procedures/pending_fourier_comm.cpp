// Bodies of this group that are not built yet: each answers an error of a
// kind other than Value, which the dispatcher reports as not handled.
#include "signal_processing/procedures.h"

namespace sp {

namespace {
qv::PyResult<qv::PyValue> not_built() { return qv::PyError::unsupported("procedure body not built"); }
}  // namespace

qv::PyResult<qv::PyValue> proc_analytic_envelope(ProcArgs) { return not_built(); }
qv::PyResult<qv::PyValue> proc_input_impedance(ProcArgs) { return not_built(); }

}  // namespace sp
