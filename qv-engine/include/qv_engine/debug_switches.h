#pragma once
// The two diagnostic switches of the environment, read in one place. Each
// is read when it is asked, so a change takes effect at the next call.
namespace qv {

// QV_ASK_DEBUG set to exactly "1": question reading writes one trace line
// per reading to standard error.
bool ask_trace_enabled();

// QV_DEBUG set, to any value (the empty one too): the model's checked
// re-runs write their diagnostic lines to standard error.
bool procedure_debug_enabled();

}  // namespace qv
