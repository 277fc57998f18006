#pragma once
// Helpers of the mpmath module tests: values, outcomes as text, function
// values and the mpmath fixture reader.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/runtime/value.h"

namespace qv::mptest {

// Every test starts and ends at 53 bits.
class AtFiftyThree : public ::testing::Test {
 protected:
  void SetUp() override { mp_restore_precision(53); }
  void TearDown() override { mp_restore_precision(53); }
};

inline PyValue F(double d) { return PyValue::from_float(d); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue S(const char* s) { return value_from_str(s); }
inline PyValue L(std::vector<PyValue> items) { return list_from_vec(std::move(items)); }

// A big float read exactly from mpmath's "mantissa exponent" or nan/inf.
inline BigFloat exact_big(const std::string& man, long exp) {
  BigFloat v(64);
  if (man == "nan") return v;
  if (man == "inf" || man == "-inf") {
    mpfr_set_inf(v.get(), man == "inf" ? 1 : -1);
    return v;
  }
  BigInt m(man, 10);
  v = BigFloat(static_cast<mpfr_prec_t>(std::max<uint64_t>(bigint_bit_length(m), 1)));
  mpfr_set_z(v.get(), m.get_mpz_t(), MPFR_RNDN);
  mpfr_mul_2si(v.get(), v.get(), exp, MPFR_RNDN);
  return v;
}

// An Mpf of a decimal text at prec bits.
inline PyValue mpf_of(const char* text, uint64_t prec) {
  return value_from_bigfloat_box(bigfloat_from_decimal(text, prec));
}

// repr of the value, or the error's diagnostic ("Type(\"...\")").
inline std::string outcome(const PyResult<PyValue>& r) {
  return r.ok() ? repr_value(r.value()) : r.error().diagnostic();
}

// Distance of got from want in units of the last place at p bits.
inline double ulps(const BigFloat& got, const BigFloat& want, uint64_t p) {
  if (mpfr_nan_p(want.get())) return mpfr_nan_p(got.get()) ? 0.0 : INFINITY;
  if (mpfr_inf_p(want.get()) || mpfr_zero_p(want.get()))
    return mpfr_equal_p(got.get(), want.get()) ? 0.0 : INFINITY;
  BigFloat d(static_cast<mpfr_prec_t>(p + 128));
  mpfr_sub(d.get(), got.get(), want.get(), MPFR_RNDN);
  mpfr_abs(d.get(), d.get(), MPFR_RNDN);
  mpfr_mul_2si(d.get(), d.get(), static_cast<long>(p) - static_cast<long>(mpfr_get_exp(want.get())),
               MPFR_RNDN);
  return mpfr_get_d(d.get(), MPFR_RNDN);  // test-side measure only
}

// A function value calling fn.
class LambdaCallable : public PyCallable {
 public:
  explicit LambdaCallable(std::function<PyResult<PyValue>(std::span<const PyValue>)> fn)
      : fn_(std::move(fn)) {}
  PyResult<PyValue> call(std::span<const PyValue> args) override { return fn_(args); }

 private:
  std::function<PyResult<PyValue>(std::span<const PyValue>)> fn_;
};
inline PyValue func(std::function<PyResult<PyValue>(std::span<const PyValue>)> fn) {
  return function_value(std::make_unique<LambdaCallable>(std::move(fn)));
}

// The lines of the mpmath fixture, split into words.
inline std::vector<std::vector<std::string>> fixture_lines(const char* kind) {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/mpmath/mpmath_cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<std::string> words;
    std::string w;
    while (ls >> w) words.push_back(w);
    if (!words.empty() && words[0] == kind) out.push_back(std::move(words));
  }
  return out;
}

}  // namespace qv::mptest
