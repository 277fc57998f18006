#pragma once
// The integrand of Craig's form of the M-PSK symbol error rate,
// exp(b / sin(t)^2) with b = -(Es/N0) sin(pi/M)^2, evaluated in double-double
// arithmetic instead of big floats.
//
// The quadrature reads each integrand value as the nearest double of the
// big-float value computed at the raised precision. This evaluation gives
// that same double, some twenty times sooner: it computes the value to
// about 95 bits and gives the nearest double only where the value lies
// farther than 2^-72 of it from the midpoint between two doubles, so that
// both computations, each within 2^-85 of the true value, round to the same
// double. Otherwise (a few values in a million), and wherever the value is
// subnormal or in the lowest binade of the normal doubles, it gives nothing
// and the caller computes the value with big floats.
#include <optional>

#include "qv_engine/runtime/bignum.h"

namespace sp {

class CraigFastIntegrand {
 public:
  // For the big float b of the integrand (at most 106 significant bits,
  // zero or negative, of a moderate size); nothing otherwise.
  static std::optional<CraigFastIntegrand> make(const qv::BigFloat& b);

  // exp(b / sin(t)^2) as the nearest double, for a double t in (0, 3.1];
  // nothing where the big floats must decide.
  std::optional<double> value(double t) const;

 private:
  CraigFastIntegrand(double hi, double lo) : b_hi_(hi), b_lo_(lo) {}
  // b = b_hi_ + b_lo_ exactly.
  double b_hi_;
  double b_lo_;
};

}  // namespace sp
