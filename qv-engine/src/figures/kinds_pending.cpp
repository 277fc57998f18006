// Figure kinds not drawn yet: each answers "no figure" until it is built.
#include "qv_engine/figures/kinds.h"

namespace qv::figures {


}  // namespace qv::figures
