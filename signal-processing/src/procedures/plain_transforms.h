#pragma once
// The plain-number discrete Fourier transform: the same bits and the same
// work steps as dft_transform over a List of Floats and Complex values.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/runtime/result.h"

namespace sp::plain {

// twiddle(r, n, sign) for r = 0 .. n - 1, each entry computed exactly as
// the helper computes it: the exact values at quarter turns, otherwise the
// cosine and sine of ((sign * 2.0) * pi) * r / n. Tables are kept per thread
// (the last few lengths), since a checked run asks for the same one twice.
std::shared_ptr<const std::vector<Cplx>> twiddle_table(int64_t n, int sign);

// The steps of the direct transform's bin k of length n (a product k * i,
// a twiddle and a product per term): 7 n - 2 gcd(n, 4 k), the gcd being the
// number of quarter turns among the terms.
uint64_t direct_bin_steps(int64_t k, int64_t n);

// The steps of the radix-2 recursion over a power-of-two length n.
uint64_t fft_steps(int64_t n);

// The radix-2 transform of a power-of-two length in place, bit for bit the
// recursion of fft_recursive (no work steps taken here).
void fft_in_place(std::vector<Cplx>& x, int sign);

// dft_transform of the values, with its work steps charged: the length
// test, then the radix-2 transform or the direct one (charged bin by bin,
// so that a spent budget stops it between bins).
qv::PyResult<std::vector<Cplx>> transform(std::vector<Cplx> x, int sign);

// bin k of the direct transform of real samples: the exact sums of the
// real and of the imaginary parts of x[i] * twiddle(k i, n, sign), with its
// steps charged.
qv::PyResult<Cplx> direct_bin(std::span<const Cplx> x, int64_t k, int sign);

}  // namespace sp::plain
