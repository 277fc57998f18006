#pragma once
// MATH MODULE BRIDGE: the two logarithm kernels that expression trees share
// with the math module (log10 and log1p). They live here until the math
// module exists; then these two functions forward to its kernels and nothing
// else in the expression code changes.
namespace qv::expr::mathbridge {

double log10(double x);
double log1p(double x);

}  // namespace qv::expr::mathbridge
