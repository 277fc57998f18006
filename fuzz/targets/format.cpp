// format(value, format_text) and round(x, ndigits) with arbitrary format
// texts. The input is a kind letter, the value's text, a tab and the format
// text:
//   i  integer (decimal digits, any size up to 5000 digits)
//   f  float (the float grammar; "nan", "inf" and "-0.0" included)
//   c  complex ("re,im", two floats)
//   q  fraction ("n/d")
//   m  big float (a decimal at 200 bits)
//   s  text, b  boolean ("1" true)
//   r  round(float, ndigits) with the format text read as a 64-bit integer
// Every call gives a Str or an error with a message; a Str that a width
// asks for is never shorter than that width.
#include <gmp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/value.h"
#include "qv_engine/text/text.h"

namespace {

std::optional<qv::BigInt> read_integer(std::string_view text) {
  if (text.empty() || text.size() > 5000) return std::nullopt;
  const std::string s(text);
  qv::BigInt v;
  if (mpz_set_str(v.get_mpz_t(), s.c_str(), 10) != 0) return std::nullopt;
  return v;
}

std::optional<qv::PyValue> value_of(char kind, std::string_view text) {
  switch (kind) {
    case 'i': {
      std::optional<qv::BigInt> v = read_integer(text);
      if (!v) return std::nullopt;
      return qv::value_from_bigint(std::move(*v));
    }
    case 'f':
    case 'r': {
      std::optional<double> x = qv::read_f64_text(text);
      if (!x) return std::nullopt;
      return qv::PyValue::from_float(*x);
    }
    case 'c': {
      const auto [re_text, im_text] = fuzz::split_once(text, ',');
      std::optional<double> re = qv::read_f64_text(re_text), im = qv::read_f64_text(im_text);
      if (!re || !im) return std::nullopt;
      return qv::PyValue::from_complex(*re, *im);
    }
    case 'q': {
      const auto [n_text, d_text] = fuzz::split_once(text, '/');
      std::optional<qv::BigInt> n = read_integer(n_text), d = read_integer(d_text);
      if (!n || !d || *d == 0) return std::nullopt;
      qv::Rational r{*n, *d};
      r.canonicalize();
      return qv::value_from_ratio(std::move(r));
    }
    case 'm': {
      const qv::PrecisionGuard keep;
      return qv::value_from_bigfloat_box(qv::bigfloat_from_decimal(text, 200));
    }
    case 's':
      return qv::value_from_str(text);
    case 'b':
      return qv::PyValue::from_bool(text == "1");
    default:
      return std::nullopt;
  }
}

void check_text_result(const qv::PyResult<qv::PyValue>& r, std::string_view input) {
  if (!r.ok()) {
    FUZZ_REQUIRE(!r.error().diagnostic().empty(), fuzz::shown(input));
    return;
  }
  FUZZ_REQUIRE(r.value().is(qv::PyKind::Str) || r.value().is(qv::PyKind::Int) ||
                   r.value().is(qv::PyKind::BigInt) || r.value().is(qv::PyKind::Float),
               fuzz::shown(input));
}

}  // namespace

FUZZ_TARGET(input) {
  if (input.empty()) return;
  const auto [value_text, format_text] = fuzz::split_once(input.substr(1), '\t');
  const std::optional<qv::PyValue> value = value_of(input[0], value_text);
  if (!value) return;
  if (input[0] == 'r') {
    const std::optional<int64_t> ndigits = qv::read_i64_text(format_text);
    check_text_result(qv::py_round(*value, ndigits.has_value(), ndigits.value_or(0)), input);
    return;
  }
  const qv::PyResult<qv::PyValue> r = qv::format_value(*value, format_text);
  if (!r.ok()) {
    FUZZ_REQUIRE(!r.error().diagnostic().empty(), fuzz::shown(input));
    return;
  }
  FUZZ_REQUIRE(r.value().is(qv::PyKind::Str), fuzz::shown(input));
  if (const std::optional<qv::FormatSpec> parsed = qv::parse_format_spec(format_text))
    FUZZ_REQUIRE(qv::char_count(r.value().str()) >= parsed->width, fuzz::shown(input));
}
