#pragma once
// The mpmath module of the runtime: functions called by name on values at the
// per-thread working precision, the complex() builtin, the big-float
// constants and fixed-point series behind them, and the special functions.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qv_engine/runtime/value.h"

namespace qv {

// ---- Entry points ----

// mpmath.<name>(args...). One real argument above 53 bits takes the big-float
// path for the elementary functions (an Mpf result); every other call is
// computed in doubles or handed to the routine that serves the name. A name
// the module does not serve is Unsupported "mpmath.<name>".
PyResult<PyValue> mpmath_call(std::string_view name, std::span<const PyValue> args);

// complex(x) or complex(x, y) with Python's rule for two arguments.
PyResult<PyValue> py_complex(std::span<const PyValue> args);

// Option names accepted by the big-float polynomial roots: "error",
// "extraprec" and "maxsteps" (an empty list too).
bool mp_options_supported(std::span<const std::string_view> options);

// ---- Constants ----

// pi at the working precision: the Float 3.141592653589793 at 53 bits or
// less, else an Mpf (memoised per thread and precision).
PyValue mp_pi();

// Fixed-point constants, as a signed big integer N standing for N / 2^f.
enum class FixedKind : uint8_t {
  Ln2 = 0,        // ln 2 with bits + 32 fractional bits
  HalfPi = 1,     // pi/2 with bits + 32 fractional bits
  HalfPiWide = 2  // pi/2 with bits + 96 fractional bits
};
// Cached per thread and (kind, bits); nullopt when the constant is not finite.
std::optional<BigInt> fixed_constant(FixedKind kind, uint64_t bits);

// Entries held by this thread's memos (the pi memo holds at most 32 and the
// fixed-point cache at most 64; a full one is emptied before an insertion).
size_t mp_pi_memo_size();
size_t fixed_constant_cache_size();

// ---- Fixed-point primitives ----

// trunc(x * 2^f) with x's sign; nullopt for NaN and infinities.
std::optional<BigInt> bigfloat_to_fixed(const BigFloat& x, uint64_t f);
// N * 2^(k - f) rounded to nearest-even at p bits; nullopt when the binary
// exponent would pass 2^28 in magnitude.
std::optional<BigFloat> fixed_to_bigfloat(const BigInt& n, uint64_t f, int64_t k, uint64_t p);
// floor(N / 2^s).
BigInt bigint_shr_floor(const BigInt& n, uint64_t s);
// N * k (a power-of-two |k| is a shift).
BigInt bigint_mul_i64(const BigInt& n, int64_t k);

// ---- Series ----

// e^x at p bits.
BigFloat mp_exp(const BigFloat& x, uint64_t p);
// x - n*pi/2 with f fractional bits (pi/2 with 96 guard bits when wide).
std::optional<BigInt> reduce_by_half_pi(const BigFloat& x, int64_t n, bool wide, uint64_t f);
// sin (mode 0) or cos (mode 1) by fixed-point series; nullopt when the
// argument or precision is out of this method's range.
std::optional<BigFloat> mp_sincos_series(const BigFloat& x, uint64_t p, int mode);
BigFloat mp_sin(const BigFloat& x, uint64_t p);
BigFloat mp_cos(const BigFloat& x, uint64_t p);

// Appends every tuple of n non-negative integers with sum d to out, in
// lexicographic order, each after prefix.
void multi_indices(uint64_t n, uint64_t d, std::vector<uint64_t>& prefix,
                   std::vector<std::vector<uint64_t>>& out);

// ---- Special functions ----

// Riemann zeta for real s > 1, in doubles.
PyResult<PyValue> mp_zeta(double s);
// Exponential integral E1 for real x >= 0 (a Float at 53 bits or less, else
// an Mpf; at most 300 bits of working precision).
PyResult<PyValue> mp_e1(const PyValue& x);
// Upper incomplete gamma function in doubles.
PyResult<PyValue> mp_gammainc(double a, double x);
// Regularised lower and upper incomplete gamma functions (P, Q).
struct GammaPQ {
  double p;
  double q;
};
GammaPQ gammainc_pq(double a, double x);
// Legendre P_n (is_legendre) or Chebyshev T_n at an exact x, evaluated
// exactly and rounded once.
double orthogonal_poly_value(bool is_legendre, uint64_t n, const Rational& x);
// log|gamma(x)|, or Value "beta".
PyResult<double> lgamma_for_beta(double x);

// Euler's constant to 100 decimal places.
inline constexpr std::string_view kEulerGammaText =
    "0.5772156649015328606065120900824024310421593359399235988057672348848677267776646709369470632917467495";

}  // namespace qv
