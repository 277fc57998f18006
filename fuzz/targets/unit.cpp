// read_unit on arbitrary unit text: a unit either reads with a finite
// positive scale and a finite offset, or is refused with a message.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "qv_engine/engine/units/units.h"

FUZZ_TARGET(text) {
  const qv::UnitReading r = qv::read_unit(text);
  if (!r.ok()) {
    FUZZ_REQUIRE(!r.error().empty(), fuzz::shown(text));
    return;
  }
  FUZZ_REQUIRE(std::isfinite(r.value().scale) && r.value().scale > 0, fuzz::shown(text));
  FUZZ_REQUIRE(std::isfinite(r.value().offset), fuzz::shown(text));
  for (const qv::Ratio& e : r.value().dim.exp) FUZZ_REQUIRE(e.den > 0, fuzz::shown(text));
}
