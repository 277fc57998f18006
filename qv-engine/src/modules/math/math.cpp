// math_call: the functions of Python's math module by name on one value.
// Exact paths first (big integers, fractions), then one float conversion and
// a switch on the name packed into a 64-bit key (no allocation on that path).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace {

// The bytes of a name of 1..8 characters in one integer (first byte lowest).
constexpr uint64_t name_key(std::string_view s) {
  uint64_t k = 0;
  for (std::size_t i = 0; i < s.size() && i < 8; ++i)
    k |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return k;
}

// The key of a name of exactly N bytes, assembled in registers (a copy
// through memory would stall on store forwarding).
template <std::size_t N>
inline uint64_t load_key(const char* p) {
  static_assert(N >= 1 && N <= 8);
  uint64_t k = 0;
  for (std::size_t i = 0; i < N; ++i)
    k |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return k;
}

// The error paths stay out of line so the float path needs a small frame.
[[gnu::noinline, gnu::cold]] PyResult<PyValue> unsupported_name(std::string_view name) {
  std::string m = "math.";
  m.append(name);
  return PyError::unsupported(std::move(m));
}

[[gnu::noinline, gnu::cold]] PyResult<PyValue> domain_result() { return math_domain_error(); }

[[gnu::noinline]] PyResult<PyValue> gamma_result(const GammaOutcome& g) {
  if (!g.failed) return PyValue::from_float(g.value);
  if (g.overflow) return PyError::overflow();
  return math_domain_error();
}

enum class Rounding { Ceil, Floor, Trunc };

// ceil, floor and trunc of a value that converted to the double x.
[[gnu::noinline]] PyResult<PyValue> round_to_int(const PyValue& original, double x, Rounding how) {
  if (original.is(PyKind::Int)) return original;
  if (std::isnan(x)) return PyError::value("cannot convert float NaN to integer");
  if (std::isinf(x)) return PyError::overflow();
  double r;
  switch (how) {
    case Rounding::Ceil:
      r = std::ceil(x);
      break;
    case Rounding::Floor:
      r = std::floor(x);
      break;
    default:
      r = std::trunc(x);
      break;
  }
  return int_from_float(r);
}

// floor, ceil and trunc of an exact fraction (nullopt: another name).
std::optional<PyValue> fraction_rounding(std::string_view name, const Rational& q) {
  BigInt r;
  if (name == "floor") {
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  } else if (name == "ceil") {
    mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  } else if (name == "trunc") {
    mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  } else {
    return std::nullopt;
  }
  return value_from_bigint(std::move(r));
}

// log, log2 or log10 of a big integer whose magnitude has no finite double:
// log(m) + c*log(2) with |x| = m * 2^c, 0.5 <= m <= 1.
PyResult<PyValue> bigint_log(std::string_view name, const BigInt& x) {
  if (sgn(x) < 0) return math_domain_error();
  uint64_t c = bigint_bit_length(x);
  Rational q;
  mpz_set(mpq_numref(q.get_mpq_t()), x.get_mpz_t());
  mpz_set_ui(mpq_denref(q.get_mpq_t()), 1);
  mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), c);
  double m = rational_to_f64(q);
  if (m == 1.0) {
    m = 0.5;
    c += 1;
  }
  double u;
  if (name == "log")
    u = fm_log(2.0);
  else if (name == "log10")
    u = 0.3010299956639812;
  else
    u = 1.0;
  const double cd = static_cast<double>(c);
  return PyValue::from_float(math_log_base(name, m) + cd * u);
}

bool is_log_name(std::string_view name) {
  return name == "log" || name == "log2" || name == "log10";
}

}  // namespace

PyError math_domain_error() { return PyError::value("math domain error"); }

PyResult<PyValue> float_result_check(double r, bool input_finite) {
  if (std::isnan(r)) {
    if (input_finite) return math_domain_error();
    return PyValue::from_float(r);
  }
  if (std::isinf(r) && input_finite) return PyError::overflow();
  return PyValue::from_float(r);
}

double math_log_base(std::string_view name, double x) {
  if (name == "log") return fm_log(x);
  if (name == "log10") return fm_log10(x);
  return fm_log2(x);
}

namespace {

// The name table on the float v that x converted to (x itself for the
// rounding functions, which return an Int argument unchanged).
[[gnu::always_inline]] inline PyResult<PyValue> float_dispatch(std::string_view name, double v,
                                                   const PyValue& x) {
  const char* p = name.data();
  switch (name.size()) {
    case 3:
      switch (load_key<3>(p)) {
        case name_key("exp"):
          return float_result_check(fm_exp(v), std::isfinite(v));
        case name_key("log"):
          if (v <= 0.0) return domain_result();
          return PyValue::from_float(fm_log(v));
        case name_key("sin"):
          if (std::isinf(v)) return domain_result();
          return PyValue::from_float(std::sin(v));
        case name_key("cos"):
          if (std::isinf(v)) return domain_result();
          return PyValue::from_float(std::cos(v));
        case name_key("tan"):
          if (std::isinf(v)) return domain_result();
          return PyValue::from_float(std::tan(v));
        case name_key("erf"):
          return PyValue::from_float(std::erf(v));
      }
      break;
    case 4:
      switch (load_key<4>(p)) {
        case name_key("sqrt"):
          if (v < 0.0) return domain_result();
          return PyValue::from_float(std::sqrt(v));
        case name_key("log2"):
          if (v <= 0.0) return domain_result();
          return PyValue::from_float(fm_log2(v));
        case name_key("asin"):
          if (!(std::fabs(v) <= 1.0)) return domain_result();
          return PyValue::from_float(std::asin(v));
        case name_key("acos"):
          if (!(std::fabs(v) <= 1.0)) return domain_result();
          return PyValue::from_float(std::acos(v));
        case name_key("atan"):
          return PyValue::from_float(std::atan(v));
        case name_key("sinh"):
          return float_result_check(fm_sinh(v), std::isfinite(v));
        case name_key("cosh"):
          return float_result_check(fm_cosh(v), std::isfinite(v));
        case name_key("tanh"):
          return PyValue::from_float(fm_tanh(v));
        case name_key("fabs"):
          return PyValue::from_float(std::fabs(v));
        case name_key("ceil"):
          return round_to_int(x, v, Rounding::Ceil);
        case name_key("erfc"):
          return PyValue::from_float(std::erfc(v));
      }
      break;
    case 5:
      switch (load_key<5>(p)) {
        case name_key("expm1"):
          return float_result_check(fm_expm1(v), std::isfinite(v));
        case name_key("log10"):
          if (v <= 0.0) return domain_result();
          return PyValue::from_float(fm_log10(v));
        case name_key("log1p"):
          if (v <= -1.0) return domain_result();
          return PyValue::from_float(fm_log1p(v));
        case name_key("asinh"):
          return PyValue::from_float(std::asinh(v));
        case name_key("acosh"):
          if (v < 1.0) return domain_result();
          return PyValue::from_float(std::acosh(v));
        case name_key("atanh"):
          if (std::fabs(v) >= 1.0) return domain_result();
          return PyValue::from_float(std::atanh(v));
        case name_key("isnan"):
          return PyValue::from_bool(std::isnan(v));
        case name_key("isinf"):
          return PyValue::from_bool(std::isinf(v));
        case name_key("floor"):
          return round_to_int(x, v, Rounding::Floor);
        case name_key("trunc"):
          return round_to_int(x, v, Rounding::Trunc);
        case name_key("gamma"):
          return gamma_result(math_gamma(v));
      }
      break;
    case 6:
      if (load_key<6>(p) == name_key("lgamma")) return gamma_result(math_lgamma(v));
      break;
    case 7:
      if (load_key<7>(p) == name_key("radians")) return PyValue::from_float(v * 0.017453292519943295);
      if (load_key<7>(p) == name_key("degrees")) return PyValue::from_float(v * 57.29577951308232);
      break;
    case 8:
      if (load_key<8>(p) == name_key("isfinite")) return PyValue::from_bool(std::isfinite(v));
      break;
  }
  return unsupported_name(name);
}

// Big integers and fractions keep their exact paths; every other kind goes
// through one conversion to a float (its error returned before the name).
[[gnu::noinline]] PyResult<PyValue> non_float_call(std::string_view name, const PyValue& x) {
  if (x.is(PyKind::BigInt)) {
    if (name == "ceil" || name == "floor" || name == "trunc") return value_clone(x);
    if (is_log_name(name)) {
      BigInt mag = abs(x.bigint());
      if (std::isinf(bigint_to_f64_unchecked(mag))) return bigint_log(name, x.bigint());
    }
  } else if (x.is(PyKind::Fraction)) {
    if (auto r = fraction_rounding(name, x.fraction())) return std::move(*r);
  }
  QV_TRY(double v, value_to_f64(x));
  return float_dispatch(name, v, x);
}

}  // namespace

PyResult<PyValue> math_call(std::string_view name, const PyValue& x) {
  if (x.is(PyKind::Float)) return float_dispatch(name, x.as_float(), x);
  return non_float_call(name, x);
}

}  // namespace qv
