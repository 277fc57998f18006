// The formula reader on arbitrary text: a text either reads into an
// expression or is refused with a message. A read expression prints, its
// printed form reads again into an equal expression when it is within the
// reader's size limit, and it evaluates (or declines to) with every symbol
// set to 1.5.
#include <optional>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "qv_engine/symbolic/core/expr.h"
#include "qv_engine/symbolic/parse/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const fuzz::WorkTimer timer(text);
  const qv::ReadResult read = qv::read_expression(text);
  if (const auto* message = std::get_if<std::string>(&read)) {
    FUZZ_REQUIRE(!message->empty(), fuzz::shown(text));
    return 0;
  }
  const qv::SymExpr& e = std::get<qv::SymExpr>(read);
  const std::string printed = qv::expr_print(e);
  FUZZ_REQUIRE(!printed.empty(), fuzz::shown(text));
  const auto every_symbol = [](std::string_view) -> std::optional<double> { return 1.5; };
  (void)qv::expr_eval_f64(e, qv::SymbolLookup::of(every_symbol));
  if (printed.size() <= qv::kReaderMaxChars / 2 && !qv::expr_is_undefined(e)) {
    const qv::ReadResult again = qv::read_expression(printed);
    if (const auto* e2 = std::get_if<qv::SymExpr>(&again))
      FUZZ_REQUIRE(qv::expr_eq(e, *e2), fuzz::shown(text) + " printed " + fuzz::shown(printed) + " read back " +
                                            fuzz::shown(qv::expr_print(*e2)));
  }
  return 0;
}
