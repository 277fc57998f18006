// The environment's diagnostic switches.
#include "qv_engine/debug_switches.h"

#include <cstdlib>
#include <cstring>

namespace qv {

// Reads two environment switches: the first needs exactly "1", the second only that its variable
// is set.
bool ask_trace_enabled() {
  const char* v = std::getenv("QV_ASK_DEBUG");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

bool procedure_debug_enabled() { return std::getenv("QV_DEBUG") != nullptr; }

}  // namespace qv
