// The JSON reader and writer: any text either reads, and then what the writer
// makes of it reads back equal and is written again identically, or fails
// with a message and a position within the text.
#include <string>

#include "fuzz_support.h"
#include "qv_engine/json/json.h"

FUZZ_TARGET(text) {
  const qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) {
    FUZZ_REQUIRE(!parsed.error.message.empty(), fuzz::shown(text));
    FUZZ_REQUIRE(parsed.error.line >= 1 && parsed.error.column >= 1, fuzz::shown(text));
    FUZZ_REQUIRE(parsed.error.line <= text.size() + 1 && parsed.error.column <= text.size() + 1, fuzz::shown(text));
    return;
  }
  const std::string written = qv::json_write(parsed.value);
  const qv::JsonParse again = qv::json_parse(written);
  FUZZ_REQUIRE(again.ok, fuzz::shown(written) + ": " + again.error.message);
  FUZZ_REQUIRE(again.value == parsed.value, fuzz::shown(text));
  FUZZ_REQUIRE(qv::json_write(again.value) == written, fuzz::shown(written));
}
