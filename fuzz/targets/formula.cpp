// The formula reader on arbitrary text: a text either reads into an
// expression or is refused with a message. A read expression prints, its
// printed form reads again (or is refused with a message), and it evaluates
// (or declines to) with every symbol set to 1.5. The printed form need not
// read back into the same tree: as in SymPy, "2*(x + 1)" typed in
// distributes where the same product built otherwise does not.
#include <optional>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "qv_engine/symbolic/core/expr.h"
#include "qv_engine/symbolic/parse/reader.h"

FUZZ_TARGET(text) {
  const qv::ReadResult read = qv::read_expression(text);
  if (const auto* message = std::get_if<std::string>(&read)) {
    FUZZ_REQUIRE(!message->empty(), fuzz::shown(text));
    return;
  }
  const qv::SymExpr& e = std::get<qv::SymExpr>(read);
  const std::string printed = qv::expr_print(e);
  FUZZ_REQUIRE(!printed.empty(), fuzz::shown(text));
  const auto every_symbol = [](std::string_view) -> std::optional<double> { return 1.5; };
  (void)qv::expr_eval_f64(e, qv::SymbolLookup::of(every_symbol));
  const qv::ReadResult again = qv::read_expression(printed);
  if (const auto* message = std::get_if<std::string>(&again)) FUZZ_REQUIRE(!message->empty(), printed);
}
