// The number-text readers and the coercion of typed inputs on arbitrary
// text. The first byte chooses how the rest is given: as a text, or (when it
// reads as JSON) as a JSON value. Every reader gives a number or nothing;
// parse_float_text agrees with read_f64_text wherever the stricter grammar
// reads; the coercion of every declared type gives a value within the
// declared bounds, a message, or no reading.
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/text/text.h"

namespace {

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

qv::InputSpec spec_of(std::string type, std::optional<uint64_t> min_length = std::nullopt,
                      std::optional<uint64_t> max_length = std::nullopt) {
  qv::InputSpec s;
  s.symbol = std::string("x");
  s.kind = "number";
  s.type = std::move(type);
  s.min_length = min_length;
  s.max_length = max_length;
  if (s.type == "choice") s.choices = {"lowpass", "highpass", "hann"};
  return s;
}

const std::vector<qv::InputSpec>& specs() {
  static const std::vector<qv::InputSpec> all = {
      spec_of("number"),  spec_of("integer"),   spec_of("boolean"),           spec_of("choice"),
      spec_of("text"),    spec_of("vector", 1, 65536), spec_of("matrix", 1, 4096), spec_of("edges", 1, 4096),
  };
  return all;
}

size_t length_of(const qv::ArgValue& v) {
  if (const auto* xs = std::get_if<std::vector<double>>(&v.v)) return xs->size();
  if (const auto* m = std::get_if<qv::ArgValue::Matrix>(&v.v)) return m->size();
  if (const auto* e = std::get_if<std::vector<qv::Edge>>(&v.v)) return e->size();
  return 0;
}

}  // namespace

FUZZ_TARGET(input) {
  if (input.empty()) return;
  const std::string_view text = input.substr(1);

  const std::optional<double> strict = qv::read_f64_text(text);
  const std::optional<double> loose = qv::parse_float_text(text);
  if (strict) FUZZ_REQUIRE(loose && same_double(*strict, *loose), fuzz::shown(text));
  (void)qv::read_number_text(text);
  if (const std::optional<int64_t> i = qv::read_i64_text(text))
    FUZZ_REQUIRE(strict && *strict == static_cast<double>(*i), fuzz::shown(text));
  (void)qv::read_u64_text(text);
  (void)qv::split_items(text);
  (void)qv::lower_text(text);

  std::optional<qv::InputValue> given;
  if ((input[0] & 1) == 0) {
    given = qv::InputValue::text(std::string(text));
  } else {
    qv::JsonParse parsed = qv::json_parse(text);
    if (!parsed.ok) return;
    given = qv::json_to_input(parsed.value);
  }
  if (const std::optional<qv::Quantity> q = qv::split_quantity(*given, "Hz")) (void)q;
  const qv::Result<double> n = qv::read_number(*given, "x");
  FUZZ_REQUIRE(n.ok() || !n.error().empty(), fuzz::shown(input));
  for (const qv::InputSpec& spec : specs()) {
    const qv::CoerceOutcome c = qv::coerce_input(spec, *given);
    if (c.state == qv::CoerceOutcome::State::Message) {
      FUZZ_REQUIRE(!c.message.empty(), spec.type + ": " + fuzz::shown(input));
    } else if (c.ok() && spec.max_length) {
      const size_t n_items = length_of(c.value);
      FUZZ_REQUIRE(n_items >= *spec.min_length && n_items <= *spec.max_length, spec.type + ": " + fuzz::shown(input));
    }
  }
}
