#pragma once
// Double-precision elementary-function kernels: exp, log, pow, expm1, sinh,
// cosh and tanh. They never fail: special inputs give IEEE values (NaN,
// +-infinity, +-0) and callers decide about errors. The multiply-and-add steps
// that the algorithms fuse use a correctly rounded fma (the processor's fma
// instruction where it has one, else the math library's fma).
#include <cstdint>
#include <optional>

namespace qv {

double fm_exp(double x);
double fm_log(double x);
double fm_pow(double x, double y);
double fm_expm1(double x);
double fm_sinh(double x);
double fm_cosh(double x);
double fm_tanh(double x);

// True when the kernels run on the processor's fma instruction (results are
// the same either way; only the speed differs).
bool fm_uses_hardware_fma();

// The kernels' compiled bodies, so that the two can be checked against each
// other bit for bit: the generic one (fma through the math library) and the
// one built for the fma instruction. The fm_* functions choose one of them.
struct KernelBodies {
    double (*exp)(double);
    double (*log)(double);
    double (*pow)(double, double);
    double (*expm1)(double);
    double (*sinh)(double);
    double (*cosh)(double);
    double (*tanh)(double);
};
KernelBodies fm_generic_bodies();
// Nothing where the processor has no fma instruction or the build has only
// the generic body.
std::optional<KernelBodies> fm_hardware_bodies();

// Read-only tables of the table-driven exp, log, pow and log2 algorithms.
namespace kernel_tables {

// 2^(k/128) ~= H[k]*(1 + T[k]); tail = bits of T[k], bits = bits of H[k] - k*2^45.
struct ExpEntry {
    std::uint64_t tail;
    std::uint64_t bits;
};
// 1/c exactly representable, c near the centre of its subinterval; logc = log(c)
// (log2(c) in the log2 table).
struct LogEntry {
    double invc;
    double logc;
};
// As LogEntry, with log(c) split in logc (low bits zero) and logctail.
struct PowLogEntry {
    double invc;
    double pad;
    double logc;
    double logctail;
};
// c split in a high double and the rest.
struct Log2SplitEntry {
    double chi;
    double clo;
};

extern const ExpEntry exp_table[128];
extern const LogEntry log_table[128];
extern const PowLogEntry pow_log_table[128];
extern const LogEntry log2_table[64];
extern const Log2SplitEntry log2_split_table[64];

// Constants of the log2 algorithm: 1/ln 2 in two parts, the polynomial for
// log2(1 + r) with |r| < 0x1.f45p-8 (log2_poly[0] is the r^2 coefficient),
// and the polynomial used near 1 (log2_poly1[0] is the r^2 coefficient).
extern const double log2_invln2hi;
extern const double log2_invln2lo;
extern const double log2_poly[6];
extern const double log2_poly1[10];

}  // namespace kernel_tables
}  // namespace qv
