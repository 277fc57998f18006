// The JSON reader and writer: any text either reads, and then what the writer
// makes of it reads back equal and is written again identically, or fails
// with a message and a position within the text.
#include <string>

#include "fuzz_support.h"
#include "qv_engine/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const fuzz::WorkTimer timer(text);
  const qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) {
    FUZZ_REQUIRE(!parsed.error.message.empty(), fuzz::shown(text));
    FUZZ_REQUIRE(parsed.error.line >= 1 && parsed.error.column >= 1, fuzz::shown(text));
    FUZZ_REQUIRE(parsed.error.line <= size + 1 && parsed.error.column <= size + 1, fuzz::shown(text));
    return 0;
  }
  const std::string written = qv::json_write(parsed.value);
  const qv::JsonParse again = qv::json_parse(written);
  FUZZ_REQUIRE(again.ok, fuzz::shown(written) + ": " + again.error.message);
  FUZZ_REQUIRE(again.value == parsed.value, fuzz::shown(text));
  FUZZ_REQUIRE(qv::json_write(again.value) == written, fuzz::shown(written));
  return 0;
}
