// The gamma function and the logarithm of its absolute value by the Lanczos
// approximation (g = 6.0246800407767296, 13 terms), with exact factorials for
// small positive integers and the reflection formula for negative arguments.
#include <cmath>
#include <limits>
#include <numbers>

#include "qv_engine/modules/math/math.h"
#include "qv_engine/num/kernels.h"

namespace qv {
namespace {

constexpr double kLogPi = 1.1447298858494002;
// The literal is the exact decimal value of a double, and subtracting 0.5 from it gives the next
// constant exactly.
constexpr double kLanczosG = 6.024680040776729583740234375;
constexpr double kLanczosGMinusHalf = 5.524680040776729583740234375;
constexpr int kLanczosN = 13;

// Entry i belongs to x^i, in this table and the next; lanczos_gamma depends on that order.
constexpr double kLanczosNum[kLanczosN] = {
    23531376880.41076,  42919803642.6491,   35711959237.35567, 17921034426.03721,
    6039542586.352028,  1439720407.3117216, 248874557.86205417, 31426415.585400194,
    2876370.6289353725, 186056.26539522348, 8071.672002365816, 210.82427775157936,
    2.5066282746310002,
};
// Coefficients of x(x + 1)...(x + 11). The zero constant term makes the denominator vanish at x =
// 0, so callers pass a positive x.
constexpr double kLanczosDen[kLanczosN] = {
    0.0,       39916800.0, 120543840.0, 150917976.0, 105258076.0, 45995730.0, 13339535.0,
    2637558.0, 357423.0,   32670.0,     1925.0,      66.0,        1.0,
};

// (n-1)! for n = 1..23, all exact doubles.
constexpr int kGammaIntegral = 23;
// Stops at 22!, because 23! no longer fits in the 53 bits of a double.
constexpr double kFactorials[kGammaIntegral] = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

// The first flag marks a failure and the second tells overflow from a domain error.
GammaOutcome domain_failure() { return {true, false, 0.0}; }
GammaOutcome overflow_failure() { return {true, true, 0.0}; }
GammaOutcome value_outcome(double v) { return {false, false, v}; }

}  // namespace

double lanczos_gamma(double x) {
  double num = 0.0;
  double den = 0.0;
  if (x < 5.0) {
    for (int i = kLanczosN - 1; i >= 0; --i) {
      num = num * x + kLanczosNum[i];
      den = den * x + kLanczosDen[i];
    }
  } else {
    // For large x the sum in 1/x keeps the intermediate values finite.
    for (int i = 0; i < kLanczosN; ++i) {
      // Both sums come out divided by x^12, which cancels in the ratio.
      num = num / x + kLanczosNum[i];
      den = den / x + kLanczosDen[i];
    }
  }
  return num / den;
}

double sinpi(double x) {
  // fmod is exact, so large arguments lose nothing before the multiplication by pi.
  const double y = std::fmod(std::fabs(x), 2.0);
  // n picks the nearest half step, keeping the angle within pi/4 of zero. For x = 1.25, 2y = 2.5
  // rounds to 3, and -cos(-pi/4) is about -0.707.
  const double n = std::round(2.0 * y);  // halves away from zero
  double r;
  if (n == 0.0) {
    r = std::sin(std::numbers::pi * y);
  } else if (n == 1.0) {
    r = std::cos(std::numbers::pi * (y - 0.5));
  } else if (n == 2.0) {
    // sin(pi*(1 - y)), not -sin(pi*(y - 1)), keeps +0.0 at y == 1.
    r = std::sin(std::numbers::pi * (1.0 - y));
  } else if (n == 3.0) {
    r = -std::cos(std::numbers::pi * (y - 1.5));
  } else if (n == 4.0) {
    r = std::sin(std::numbers::pi * (y - 2.0));
  } else {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::copysign(1.0, x) * r;
}

GammaOutcome math_gamma(double x) {
  if (!std::isfinite(x)) {
    // NaN and positive infinity are returned as they are; negative infinity is a domain error.
    if (std::isnan(x) || x > 0.0) return value_outcome(x);
    return domain_failure();
  }
  if (x == 0.0) return domain_failure();
  if (x == std::trunc(x)) {
    if (x < 0.0) return domain_failure();
    // gamma(n) = (n - 1)!, so gamma(5) reads entry 4, which is 24.
    if (x <= kGammaIntegral) return value_outcome(kFactorials[static_cast<int>(x) - 1]);
  }
  const double absx = std::fabs(x);
  // Close to zero gamma(x) equals 1 / x to double precision. The reciprocal overflows for |x|
  // below about 5.6e-309.
  if (absx < 1e-20) {
    const double r = 1.0 / x;
    if (std::isinf(r)) return overflow_failure();
    return value_outcome(r);
  }
  if (absx > 200.0) {
    // The magnitude has underflowed, and the division only sets the sign of the zero. sinpi is
    // nonzero here because negative integers were refused above.
    if (x < 0.0) return value_outcome(0.0 / sinpi(x));
    return overflow_failure();
  }
  const double y = absx + kLanczosGMinusHalf;
  // z: the rounding error of the sum above, fed back as a correction.
  double z;
  // Taking the larger term off first makes q exact, so z holds just the rounding error.
  if (absx > kLanczosGMinusHalf) {
    const double q = y - absx;
    z = q - kLanczosGMinusHalf;
  } else {
    const double q = y - kLanczosGMinusHalf;
    z = q - absx;
  }
  // The logarithm of y^(absx - 1/2) / exp(y) changes by -g / y per unit of y. An error z in y
  // therefore needs the relative correction z * g / y, added for positive x and subtracted for the
  // reciprocal below.
  z = z * kLanczosG / y;
  double r;
  if (x < 0.0) {
    // Reflection: gamma(x) = -pi / (sin(pi |x|) * |x| * gamma(|x|)), so each factor of gamma(|x|)
    // is applied inverted.
    r = -std::numbers::pi / sinpi(absx) / absx * fm_exp(y) / lanczos_gamma(absx);
    r = r - z * r;
    if (absx < 140.0) {
      r = r / fm_pow(y, absx - 0.5);
    } else {
      // y^(absx - 1/2) alone would overflow; divide by its square root twice.
      const double p = fm_pow(y, 0.5 * absx + -0.25);
      r = r / p;
      r = r / p;
    }
  } else {
    r = lanczos_gamma(absx) / fm_exp(y);
    r = r + z * r;
    if (absx < 140.0) {
      r = r * fm_pow(y, absx - 0.5);
    } else {
      // Half the exponent, multiplied in twice. At x = 171 the full power is near 1e383, yet the
      // result is only about 7.3e306.
      const double p = fm_pow(y, 0.5 * x - 0.25);
      r = r * p;
      r = r * p;
    }
  }
  if (std::isinf(r)) return overflow_failure();
  return value_outcome(r);
}

GammaOutcome math_lgamma(double x) {
  if (!std::isfinite(x)) {
    if (std::isnan(x)) return value_outcome(x);
    // Both infinities give positive infinity, unlike math_gamma.
    return value_outcome(std::numeric_limits<double>::infinity());
  }
  if (x == std::trunc(x) && x <= 2.0) {
    // Zero and the negative integers are poles; what remains is 1 and 2, where gamma is 1 and its
    // logarithm exactly 0.
    if (x <= 0.0) return domain_failure();
    return value_outcome(0.0);
  }
  const double absx = std::fabs(x);
  if (absx < 1e-20) return value_outcome(-fm_log(absx));
  double r = fm_log(lanczos_gamma(absx)) - kLanczosG;
  // With y = absx + g - 1/2, the terms -y + (absx - 1/2) * log(y) regroup to -g + (absx - 1/2) *
  // (log(y) - 1).
  r = r + (absx - 0.5) * (fm_log(kLanczosG + absx - 0.5) - 1.0);
  if (x < 0.0) {
    // Reflection: log|gamma(x)| = log(pi) - log|sin(pi x)| - log|x| - log gamma(|x|).
    r = kLogPi - fm_log(std::fabs(sinpi(absx))) - fm_log(absx) - r;
  }
  if (std::isinf(r)) return overflow_failure();
  return value_outcome(r);
}

}  // namespace qv
