// Double kernels exp, log, pow, expm1, sinh, cosh, tanh: their tables, their
// special values, their accuracy against MPFR at 200 bits on a committed
// argument fixture, and their agreement with the system libm.
#include "qv_engine/num/kernels.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kernels_test {
namespace {

using namespace qv;
using kernel_tables::exp_table;
using kernel_tables::log2_split_table;
using kernel_tables::log2_table;
using kernel_tables::log_table;
using kernel_tables::pow_log_table;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Comparing bit patterns instead of values is what lets the tests tell -0.0 from 0.0, which ==
// treats as equal.
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t u) { return std::bit_cast<double>(u); }

// The text is exact, so a failing argument can be put back into a test unchanged. to_chars writes
// no 0x prefix and no terminating null, hence the string is built from the range up to r.ptr. The
// longest output is about 22 characters, so the 32-byte buffer suffices.
std::string hex(double x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex);
    return std::string(buf, r.ptr);
}

// Same value, with NaNs equal to each other and the sign of zero respected.
bool same(double a, double b) {
    // NaNs must be handled before the bit comparison, because two NaNs may differ in sign or
    // payload and still count as equal here.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return bits_of(a) == bits_of(b);
}

// A 200-bit MPFR number released at scope end.
struct Big {
    // After mpfr_init2 the value is NaN until something sets it. Copying is deleted because a copy
    // would share the same limb storage, and both destructors would then clear it.
    mpfr_t v;
    Big() { mpfr_init2(v, 200); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

// ---------------------------------------------------------------- tables

TEST(KernelTables, FirstEntries) {
    // Literal spot checks of the first entries. The integer fields are compared directly and most
    // double fields through bits_of, so a wrong last bit or a wrong zero sign shows up.
    EXPECT_EQ(exp_table[0].tail, 0x0u);
    EXPECT_EQ(exp_table[0].bits, 0x3ff0000000000000u);
    EXPECT_EQ(exp_table[1].tail, 0x3c9b3b4f1a88bf6eu);
    EXPECT_EQ(exp_table[1].bits, 0x3feff63da9fb3335u);
    EXPECT_EQ(bits_of(log_table[0].invc), 0x3ff734f0c3e0de9fu);
    EXPECT_EQ(bits_of(log_table[0].logc), 0xbfd7cc7f79e69000u);
    EXPECT_EQ(bits_of(pow_log_table[0].invc), 0x3ff6a00000000000u);
    EXPECT_EQ(bits_of(pow_log_table[0].pad), 0u);
    EXPECT_EQ(bits_of(pow_log_table[0].logc), 0xbfd62c82f2b9c800u);
    EXPECT_EQ(bits_of(pow_log_table[0].logctail), 0x3cfab42428375680u);
    EXPECT_EQ(log2_table[0].invc, 0x1.724286bb1acf8p+0);
    EXPECT_EQ(log2_table[0].logc, -0x1.1095feecdb000p-1);
}

// Every exp entry regenerated: H = 2^(k/128) rounded, T = 2^(k/128)/H - 1
// rounded, B = bits(H) - k*2^45.
TEST(KernelTables, ExpTableRegeneratedWithMpfr) {
    Big e, h, t;
    for (int k = 0; k < 128; ++k) {
        // k/128 is exact in binary, so the only rounding at 200 bits before H comes from
        // mpfr_exp2. The following steps must divide by the rounded H and not by the exact power,
        // since T measures what rounding to H lost.
        mpfr_set_si(e.v, k, MPFR_RNDN);
        mpfr_div_ui(e.v, e.v, 128, MPFR_RNDN);
        mpfr_exp2(e.v, e.v, MPFR_RNDN);
        const double H = mpfr_get_d(e.v, MPFR_RNDN);
        mpfr_set_d(h.v, H, MPFR_RNDN);
        mpfr_div(t.v, e.v, h.v, MPFR_RNDN);
        mpfr_sub_ui(t.v, t.v, 1, MPFR_RNDN);
        const double T = mpfr_get_d(t.v, MPFR_RNDN);
        SCOPED_TRACE(k);
        EXPECT_EQ(exp_table[k].tail, bits_of(T));
        // 2^45 is 1/128 of one exponent step, 2^52. Adding (128q + k) * 2^45 to the entry
        // therefore gives bits(H) + q * 2^52, which is H * 2^q. For k = 1, H has bits
        // 0x3ff0163da9fb3335, and subtracting 0x0000200000000000 gives the 0x3feff63da9fb3335
        // checked in FirstEntries.
        EXPECT_EQ(exp_table[k].bits, bits_of(H) - (static_cast<std::uint64_t>(k) << 45));
    }
}

// pow's log table: 1/c = invc exactly, logc = log(c) rounded to a multiple
// of 2^-43, logctail = the rest rounded; and entry i covers subinterval i.
TEST(KernelTables, PowLogTableRegeneratedWithMpfr) {
    Big l, hi, rest;
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const auto& en = pow_log_table[i];
        mpfr_set_d(l.v, en.invc, MPFR_RNDN);
        mpfr_log(l.v, l.v, MPFR_RNDN);
        mpfr_neg(l.v, l.v, MPFR_RNDN);  // log(c) = -log(invc)
        // Scaling by 2^43, rounding to an integer and scaling back leaves a multiple of 2^-43. The
        // scalings only change the exponent, so mpfr_rint is the one step that loses anything, and
        // that loss is what logctail has to hold.
        mpfr_mul_2si(hi.v, l.v, 43, MPFR_RNDN);
        mpfr_rint(hi.v, hi.v, MPFR_RNDN);
        mpfr_mul_2si(hi.v, hi.v, -43, MPFR_RNDN);
        // The comparison is by value on purpose: an invc of exactly 1 gives -log(1) = -0.0 here,
        // which == accepts for a stored 0.0 while a bit comparison would not.
        EXPECT_EQ(en.logc, mpfr_get_d(hi.v, MPFR_RNDN));
        mpfr_sub(rest.v, l.v, hi.v, MPFR_RNDN);
        EXPECT_EQ(en.logctail, mpfr_get_d(rest.v, MPFR_RNDN));
        EXPECT_EQ(en.pad, 0.0);
    }
}

// The log and log2 tables: logc agrees with -log(invc) (c is only near
// 1/invc, so to about 2^-52), and the centre 1/invc lies in the subinterval
// whose index the kernel computes from the argument's bits.
TEST(KernelTables, LogTablesConsistent) {
    // One table together with the numbers that turn an argument into its index. shift is 52 minus
    // the count of index bits: 128 entries need 7 bits, hence 45, and 64 entries need 6, hence 46.
    // offset_bits_value is where subinterval 0 begins, 0x1.6p-1 = 0.6875.
    struct Case {
        const kernel_tables::LogEntry* table;
        int size;
        int shift;
        bool base2;
        double offset_bits_value;
    };
    const Case cases[] = {{log_table, 128, 45, false, 0x1.6p-1},
                          {log2_table, 64, 46, true, 0x1.6p-1}};
    Big l;
    for (const auto& c : cases) {
        for (int i = 0; i < c.size; ++i) {
            SCOPED_TRACE(i);
            const double invc = c.table[i].invc;
            mpfr_set_d(l.v, invc, MPFR_RNDN);
            if (c.base2) mpfr_log2(l.v, l.v, MPFR_RNDN); else mpfr_log(l.v, l.v, MPFR_RNDN);
            // log(invc) and logc should cancel, so the sum itself is the error. Adding at 200 bits
            // keeps the cancellation from hiding it.
            mpfr_add_d(l.v, l.v, c.table[i].logc, MPFR_RNDN);
            EXPECT_LT(std::fabs(mpfr_get_d(l.v, MPFR_RNDN)), 0x1p-51);
            // Subtracting the bits of 0.6875 makes the index count from the start of the range,
            // and the shift keeps only the leading bits. For log_table[0], 1/invc is about
            // 0.68945, or 1.3789 * 2^-1; its fraction lies 0.0039 above that of 1.375 * 2^-1, half
            // of the 1/128 width, so the index is 0. For 1.0 the difference is 0x000a000000000000,
            // which shifted by 45 gives 80.
            const std::uint64_t cb = bits_of(1.0 / invc) - bits_of(c.offset_bits_value);
            EXPECT_EQ(static_cast<int>((cb >> c.shift) % static_cast<unsigned>(c.size)), i);
        }
    }
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // chi and clo are two parts of one centre c. Their sum times the log2_table entry of the
        // same index must be close to 1, which ties the two tables together row by row.
        const double c = log2_split_table[i].chi + log2_split_table[i].clo;
        EXPECT_LT(std::fabs(c * log2_table[i].invc - 1.0), 0x1p-50);
    }
}

// ------------------------------------------------------- special values

struct Unary {
    // Pairs a kernel with the name that the edge-case rows use to select it.
    const char* name;
    double (*fn)(double);
};
const Unary kUnary[] = {{"exp", fm_exp},   {"log", fm_log},   {"expm1", fm_expm1},
                        {"sinh", fm_sinh}, {"cosh", fm_cosh}, {"tanh", fm_tanh}};

double call(const char* name, double x) {
    for (const auto& u : kUnary)
        if (std::string(name) == u.name) return u.fn(x);
    ADD_FAILURE() << "no kernel " << name;
    return 0.0;
}

// expected is compared through same(), so a row written with -0.0 requires the negative zero.
struct UnaryCase {
    const char* fn;
    double x;
    double expected;
};

TEST(Kernels, UnaryEdgeCases) {
    const double minsub = 0x1p-1074;
    // Several rows sit next to a rounding limit. ln(2^-1074) is about -744.44 and results fall
    // below half of minsub near -745.13, so exp(-744.5) is minsub and exp(-746) is 0. log(1 +
    // 2^-52) is 2^-52 - 2^-105 to double precision, which is 0x1.fffffffffffffp-53. expm1(-40)
    // differs from -1 by about 4e-18, less than half an ulp, so it rounds to -1.
    const UnaryCase cases[] = {
        {"exp", 0.0, 1.0},
        {"exp", -0.0, 1.0},
        {"exp", 1e-20, 1.0},
        {"exp", 1.0, 2.718281828459045},
        {"exp", 710.0, kInf},
        {"exp", 1000.0, kInf},
        {"exp", -744.5, minsub},
        {"exp", -746.0, 0.0},
        {"exp", -1000.0, 0.0},
        {"exp", kInf, kInf},
        {"exp", -kInf, 0.0},
        {"exp", kNaN, kNaN},
        {"log", 1.0, 0.0},
        {"log", 0.0, -kInf},
        {"log", -0.0, -kInf},
        {"log", -1.0, kNaN},
        {"log", -minsub, kNaN},
        {"log", -kInf, kNaN},
        {"log", kInf, kInf},
        {"log", kNaN, kNaN},
        {"log", 1.0 + 0x1p-52, 0x1.fffffffffffffp-53},
        {"log", 2.0, 0.6931471805599453},
        {"expm1", 0.0, 0.0},
        {"expm1", -0.0, -0.0},
        {"expm1", 1e-300, 1e-300},
        {"expm1", -1e-300, -1e-300},
        {"expm1", -40.0, -1.0},
        {"expm1", -1000.0, -1.0},
        {"expm1", 710.0, kInf},
        {"expm1", kInf, kInf},
        {"expm1", -kInf, -1.0},
        {"expm1", kNaN, kNaN},
        {"sinh", 0.0, 0.0},
        {"sinh", -0.0, -0.0},
        {"sinh", 710.5, kInf},
        {"sinh", -710.5, -kInf},
        {"sinh", kInf, kInf},
        {"sinh", -kInf, -kInf},
        {"sinh", kNaN, kNaN},
        {"sinh", 1e-300, 1e-300},
        {"cosh", 0.0, 1.0},
        {"cosh", -0.0, 1.0},
        {"cosh", 1e-300, 1.0},
        {"cosh", 710.5, kInf},
        {"cosh", -710.5, kInf},
        {"cosh", -kInf, kInf},
        {"cosh", kNaN, kNaN},
        {"tanh", 0.0, 0.0},
        {"tanh", -0.0, -0.0},
        {"tanh", 22.0, 1.0},
        {"tanh", -22.0, -1.0},
        {"tanh", 1e300, 1.0},
        {"tanh", kInf, 1.0},
        {"tanh", -kInf, -1.0},
        {"tanh", kNaN, kNaN},
        {"tanh", 1e-300, 1e-300},
    };
    for (const auto& c : cases) {
        const double got = call(c.fn, c.x);
        EXPECT_TRUE(same(got, c.expected))
            << c.fn << "(" << hex(c.x) << ") = " << hex(got) << ", expected " << hex(c.expected);
    }
    // 709.78 lies just under ln of the largest double, about 709.7827, so the result must be huge
    // but must not overflow.
    EXPECT_GT(fm_exp(709.78), 1.79e308);
    // The smallest subnormal has no implicit leading bit, so log must normalise it to arrive at
    // -1074 * ln2.
    EXPECT_LT(std::fabs(fm_log(minsub) + 744.4400719213812), 1e-12);
    // exp(710.4) overflows while sinh, about half of it, is near 1.67e308. A kernel that formed
    // exp(x) first and halved it afterwards would return infinity here.
    const double s = fm_sinh(710.4);
    EXPECT_TRUE(std::isfinite(s) && s > 1e308);
    // The two bit patterns are neighbouring doubles near 710.4758: the last argument with a finite
    // result and the first that overflows. sinh and cosh share the limit because exp(-x) is
    // negligible there.
    EXPECT_TRUE(std::isfinite(fm_sinh(from_bits(0x408633ce8fb9f87d))));
    EXPECT_TRUE(std::isinf(fm_sinh(from_bits(0x408633ce8fb9f87e))));
    EXPECT_TRUE(std::isfinite(fm_cosh(from_bits(0x408633ce8fb9f87d))));
    EXPECT_TRUE(std::isinf(fm_cosh(from_bits(0x408633ce8fb9f87e))));
}

struct PowCase {
    double x, y, expected;
};

TEST(Kernels, PowEdgeCases) {
    // The sign of a result with a negative base depends on y being an odd integer: (-10)^401 is
    // -inf and (-10)^-401 is -0.0, while 2^64 and 2^70 are even and give positive results. A
    // negative finite base with a non-integer y gives NaN. 2^-1075 lies exactly between 0 and
    // 2^-1074, and the tie goes to the even neighbour, 0. A base of 1 or an exponent of 0 gives 1
    // even when the other operand is NaN.
    const PowCase cases[] = {
        {2.0, 10.0, 1024.0},
        {1.0, kNaN, 1.0},
        {1.0, kInf, 1.0},
        {kNaN, 0.0, 1.0},
        {kNaN, -0.0, 1.0},
        {kInf, 0.0, 1.0},
        {-kInf, 0.0, 1.0},
        {-1.0, kInf, 1.0},
        {-1.0, -kInf, 1.0},
        {-8.0, 1.0 / 3.0, kNaN},
        {-2.0, 3.0, -8.0},
        {-2.0, 2.0, 4.0},
        {-2.0, -1.0, -0.5},
        {0.0, -1.0, kInf},
        {-0.0, -1.0, -kInf},
        {-0.0, -2.0, kInf},
        {-0.0, 3.0, -0.0},
        {-0.0, 2.0, 0.0},
        {0.0, 0.5, 0.0},
        {10.0, 400.0, kInf},
        {10.0, -400.0, 0.0},
        {-10.0, 401.0, -kInf},
        {-10.0, -401.0, -0.0},
        {0.5, 0x1p64, 0.0},
        {2.0, 0x1p64, kInf},
        {0.5, -0x1p64, kInf},
        {-0.5, 0x1p64, 0.0},
        {0.5, kInf, 0.0},
        {0.5, -kInf, kInf},
        {2.0, kInf, kInf},
        {2.0, -kInf, 0.0},
        {kInf, -1.0, 0.0},
        {-kInf, 3.0, -kInf},
        {-kInf, -3.0, -0.0},
        {-kInf, 2.0, kInf},
        {kNaN, 1.0, kNaN},
        {2.0, kNaN, kNaN},
        {2.0, 0x1p-70, 1.0},
        {0.5, -0x1p-70, 1.0},
        {1.0, 0x1p70, 1.0},
        {-1.0, 0x1p70, 1.0},
        {2.0, -1074.0, 0x1p-1074},
        {2.0, -1075.0, 0.0},
        {2.0, 1023.0, 0x1p1023},
        {2.0, 1024.0, kInf},
        {-2.0, -1073.0, -0x1p-1073},
        {0x1p-1074, 1.0, 0x1p-1074},
        {0x1p-1074, 0.5, 0x1p-537},
        {9.0, 0.5, 3.0},
    };
    for (const auto& c : cases) {
        const double got = fm_pow(c.x, c.y);
        EXPECT_TRUE(same(got, c.expected)) << "pow(" << hex(c.x) << ", " << hex(c.y)
                                           << ") = " << hex(got) << ", expected "
                                           << hex(c.expected);
    }
    for (double x : {0.0, -0.0, 1.0, -3.5, 1e300, 0x1p-1074, kInf, -kInf, kNaN})
        EXPECT_EQ(fm_pow(x, 0.0), 1.0) << hex(x);
}

// ------------------------------------------------------ fixture accuracy

std::vector<std::vector<double>> read_fixture(const std::string& name) {
    // A fixture line holds one or more doubles as hexadecimal bit patterns without 0x, separated
    // by spaces, so reading loses nothing: 3ff0000000000000 is 1.0.
    const std::string path = std::string(QV_FIXTURE_DIR) + "/kernels/" + name;
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    if (!in) {
        // An empty result alone would make a loop over the rows pass without testing anything, so
        // the failure is recorded here, and the callers also require a minimum row count.
        ADD_FAILURE() << "missing fixture " << path;
        return rows;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end) {
            while (p < end && *p == ' ') ++p;
            if (p == end) break;
            std::uint64_t u = 0;
            auto r = std::from_chars(p, end, u, 16);
            // Only spaces are skipped between numbers, so a tab or a carriage return ends up here
            // as well. The whole fixture is then dropped, not just the line.
            if (r.ec != std::errc()) {
                ADD_FAILURE() << "bad fixture line: " << line;
                return {};
            }
            row.push_back(from_bits(u));
            // A successful from_chars consumes at least one digit, so p moves forward and the loop
            // ends.
            p = r.ptr;
        }
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// Error of `got` in units in the last place of the exact value `exact`
// (200-bit MPFR). Infinity counts as 2^1024 when the exact value is finite.
// Returns +inf when the two differ in kind (NaN against a number, or a wrong
// infinity or zero sign).
double ulp_error(double got, const mpfr_t exact) {
    // The cases that have no meaningful distance come first: NaN, exact infinity and exact zero
    // give either 0 or kInf. After them, exact is finite and nonzero, which mpfr_get_exp below
    // needs.
    if (mpfr_nan_p(exact)) return std::isnan(got) ? 0.0 : kInf;
    if (std::isnan(got)) return kInf;
    if (mpfr_inf_p(exact)) return (std::isinf(got) && (got < 0) == (mpfr_sgn(exact) < 0)) ? 0.0 : kInf;
    if (mpfr_zero_p(exact)) return (got == 0.0 && std::signbit(got) == (mpfr_signbit(exact) != 0)) ? 0.0 : kInf;
    const double rounded = mpfr_get_d(exact, MPFR_RNDN);
    // When the exact value rounds to infinity, only that infinity is accepted; the largest finite
    // double counts as an unbounded error.
    if (std::isinf(rounded)) return got == rounded ? 0.0 : kInf;
    Big g, d;
    // Here the correct result is finite but the kernel overflowed. Taking infinity as 2^1024 gives
    // a measurable error: against an exact value equal to the largest double, 2^1024 - 2^971, it
    // is 1 ulp.
    if (std::isinf(got)) {
        mpfr_set_ui_2exp(g.v, 1, 1024, MPFR_RNDN);
        if (got < 0) mpfr_neg(g.v, g.v, MPFR_RNDN);
    } else {
        mpfr_set_d(g.v, got, MPFR_RNDN);
    }
    mpfr_sub(d.v, g.v, exact, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    // exact in [2^(e-1), 2^e): a double there has ulp 2^(e-53), at least
    // 2^-1074 and at most 2^971.
    long e = mpfr_get_exp(exact);
    // For an exact value of 1.0, e is 1 and the ulp is 2^-52. For 2^-1100, e - 53 is -1152 and the
    // clamp raises it to -1074, the spacing of subnormals, so a result of 0 is off by only 2^-26
    // ulp.
    long ue = std::clamp(e - 53, -1074L, 971L);
    mpfr_mul_2si(d.v, d.v, -ue, MPFR_RNDN);
    return mpfr_get_d(d.v, MPFR_RNDN);
}

// One kernel with its argument file, the MPFR function that supplies the reference value and the
// largest error allowed.
struct AccuracyCase {
    const char* name;
    const char* fixture;
    double (*kernel)(double);
    int (*oracle)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double (*libm)(double);  // compared bit for bit when set
    double max_ulp;
};

// std::exp and std::log are overloaded; these wrappers give the table one plain double function to
// point to.
double libm_exp(double x) { return std::exp(x); }
double libm_log(double x) { return std::log(x); }

// exp and log must satisfy two demands, 1 ulp and equality with libm. The rows with nullptr are
// held to their ulp bound alone, which is wider for sinh, cosh and tanh.
const AccuracyCase kAccuracy[] = {
    {"exp", "unary_args.txt", fm_exp, mpfr_exp, libm_exp, 1.0},
    {"log", "log_args.txt", fm_log, mpfr_log, libm_log, 1.0},
    {"expm1", "unary_args.txt", fm_expm1, mpfr_expm1, nullptr, 1.0},
    {"sinh", "unary_args.txt", fm_sinh, mpfr_sinh, nullptr, 2.5},
    {"cosh", "unary_args.txt", fm_cosh, mpfr_cosh, nullptr, 2.5},
    {"tanh", "unary_args.txt", fm_tanh, mpfr_tanh, nullptr, 2.5},
};

// Holds no state of its own; the row of kAccuracy arrives through GetParam().
class KernelAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(KernelAccuracy, WithinBoundOfCorrectlyRounded) {
    const AccuracyCase& c = GetParam();
    const auto rows = read_fixture(c.fixture);
    // Without this floor, a truncated fixture would leave worst at 0 and the test would pass.
    ASSERT_GE(rows.size(), 100000u);
    Big x, exact;
    double worst = 0.0;
    double worst_arg = 0.0;
    long libm_diffs = 0;
    int reported = 0;
    for (const auto& row : rows) {
        const double a = row.at(0);
        // A double's 53 bits fit exactly in 200, so the oracle's own rounding is the only error in
        // the reference.
        mpfr_set_d(x.v, a, MPFR_RNDN);
        c.oracle(exact.v, x.v, MPFR_RNDN);
        const double got = c.kernel(a);
        const double err = ulp_error(got, exact.v);
        // Only a strictly larger error replaces worst, so the reported argument is the first to
        // reach the maximum. A kInf from ulp_error stays to the end and fails the bound.
        if (!(err <= worst)) {
            worst = err;
            worst_arg = a;
        }
        if (c.libm != nullptr && !same(got, c.libm(a))) {
            ++libm_diffs;
            // Printing stops after ten differences, but libm_diffs goes on counting.
            if (reported++ < 10)
                std::printf("  %s(%s): kernel %s, libm %s\n", c.name, hex(a).c_str(),
                            hex(got).c_str(), hex(c.libm(a)).c_str());
        }
    }
    std::printf("%s: %zu arguments, max error %.4f ulp at %s", c.name, rows.size(), worst,
                hex(worst_arg).c_str());
    if (c.libm != nullptr) std::printf(", %ld differences from libm", libm_diffs);
    std::printf("\n");
    EXPECT_LE(worst, c.max_ulp) << "at " << hex(worst_arg);
    if (c.libm != nullptr) {
        // A single differing bit fails the test, so the outcome also depends on the libm the test
        // is linked with.
        EXPECT_EQ(libm_diffs, 0);
    }
}

// The kernel name becomes the last part of the test name, so names in kAccuracy must be unique and
// made of characters that gtest allows.
INSTANTIATE_TEST_SUITE_P(Fixture, KernelAccuracy, ::testing::ValuesIn(kAccuracy),
                         [](const auto& info) { return std::string(info.param.name); });

// expm1 next to its case boundaries (0.5 ln2, 1.5 ln2, 20 ln2, 56 ln2):
// monotonic and within 1 ulp on both sides, so no jump at a boundary.
TEST(Kernels, Expm1ContinuousAcrossCaseBoundaries) {
    // The products are rounded, so b may be a few doubles away from the real boundary. Walking 20
    // doubles to either side covers that gap.
    const double ln2 = 0.6931471805599453;
    Big bx, exact;
    for (double b : {0.5 * ln2, 1.5 * ln2, 20 * ln2, 56 * ln2, -0.5 * ln2, -1.5 * ln2}) {
        double x = b;
        for (int i = 0; i < 20; ++i) x = std::nextafter(x, -kInf);
        double prev = fm_expm1(x);
        // The walk starts 20 doubles below b, reaches b on the 20th step and ends 20 above it.
        // Equal neighbours are allowed, since adjacent arguments may round to the same result.
        for (int i = 0; i < 40; ++i) {
            x = std::nextafter(x, kInf);
            const double cur = fm_expm1(x);
            EXPECT_GE(cur, prev) << hex(x);
            mpfr_set_d(bx.v, x, MPFR_RNDN);
            mpfr_expm1(exact.v, bx.v, MPFR_RNDN);
            EXPECT_LE(ulp_error(cur, exact.v), 1.0) << hex(x);
            prev = cur;
        }
    }
}

TEST(KernelAccuracyPow, WithinOneUlpAndAgreesWithLibm) {
    const auto rows = read_fixture("pow_args.txt");
    ASSERT_GE(rows.size(), 100000u);
    Big x, y, exact;
    double worst = 0.0;
    double wx = 0.0, wy = 0.0;
    long libm_diffs = 0;
    int reported = 0;
    for (const auto& row : rows) {
        // Both operands come from one line, so a row of any other length would pair wrong values
        // or read past the end.
        ASSERT_EQ(row.size(), 2u);
        const double a = row[0], b = row[1];
        mpfr_set_d(x.v, a, MPFR_RNDN);
        mpfr_set_d(y.v, b, MPFR_RNDN);
        mpfr_pow(exact.v, x.v, y.v, MPFR_RNDN);
        const double got = fm_pow(a, b);
        const double err = ulp_error(got, exact.v);
        if (!(err <= worst)) {
            worst = err;
            wx = a;
            wy = b;
        }
        // Kept in a variable because the comparison and the printed message both need it. same()
        // also makes a wrong zero sign count as a difference.
        const double ref = std::pow(a, b);
        if (!same(got, ref)) {
            ++libm_diffs;
            if (reported++ < 10)
                std::printf("  pow(%s, %s): kernel %s, libm %s\n", hex(a).c_str(), hex(b).c_str(),
                            hex(got).c_str(), hex(ref).c_str());
        }
    }
    std::printf("pow: %zu argument pairs, max error %.4f ulp at (%s, %s), %ld differences from libm\n",
                rows.size(), worst, hex(wx).c_str(), hex(wy).c_str(), libm_diffs);
    EXPECT_LE(worst, 1.0) << "at " << hex(wx) << ", " << hex(wy);
    EXPECT_EQ(libm_diffs, 0);
}

// ------------------------------------------------- the two compiled bodies

// The generic body (fma through the math library) and the body built for the
// fma instruction give the same bits for every argument of the fixture, and
// fm_* gives what the body it dispatches to gives.
TEST(KernelBodies, GenericAndFmaInstructionBodiesAgreeBitForBit) {
    // An empty optional means there is no second body to compare, so the test is skipped, not
    // passed.
    const std::optional<KernelBodies> hw = fm_hardware_bodies();
    if (!hw) GTEST_SKIP() << "this processor has no fma instruction";
    const KernelBodies gen = fm_generic_bodies();
    // Hides the outer Unary inside this test; it carries three routes to the same function, so one
    // loop can compare them all.
    struct Unary {
        const char* name;
        const char* fixture;
        double (*generic)(double);
        double (*fma)(double);
        double (*dispatched)(double);
    };
    const Unary unary[] = {
        {"exp", "unary_args.txt", gen.exp, hw->exp, fm_exp},
        {"log", "log_args.txt", gen.log, hw->log, fm_log},
        {"expm1", "unary_args.txt", gen.expm1, hw->expm1, fm_expm1},
        {"sinh", "unary_args.txt", gen.sinh, hw->sinh, fm_sinh},
        {"cosh", "unary_args.txt", gen.cosh, hw->cosh, fm_cosh},
        {"tanh", "unary_args.txt", gen.tanh, hw->tanh, fm_tanh},
    };
    for (const Unary& k : unary) {
        const auto rows = read_fixture(k.fixture);
        ASSERT_GE(rows.size(), 100000u) << k.name;
        long diffs = 0;
        for (const auto& row : rows) {
            const double a = row.at(0);
            const double g = k.generic(a), h = k.fma(a);
            // h is the common reference: g and the dispatched result must both equal it, which
            // makes all three equal.
            if (!same(g, h) || !same(k.dispatched(a), h)) {
                // diffs grows on each mismatch but only the first ten are described; the check
                // after the loop gives the total.
                if (diffs++ < 10)
                    ADD_FAILURE() << k.name << "(" << hex(a) << "): generic " << hex(g) << ", fma " << hex(h)
                                  << ", dispatched " << hex(k.dispatched(a));
            }
        }
        EXPECT_EQ(diffs, 0) << k.name;
    }
    const auto rows = read_fixture("pow_args.txt");
    ASSERT_GE(rows.size(), 100000u);
    long diffs = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        // pow takes two arguments and so does not fit the table above; it gets the same three-way
        // comparison here.
        const double g = gen.pow(row[0], row[1]), h = hw->pow(row[0], row[1]);
        if (!same(g, h) || !same(fm_pow(row[0], row[1]), h)) {
            if (diffs++ < 10)
                ADD_FAILURE() << "pow(" << hex(row[0]) << ", " << hex(row[1]) << "): generic " << hex(g) << ", fma "
                              << hex(h);
        }
    }
    EXPECT_EQ(diffs, 0) << "pow";
}

}  // namespace
}  // namespace kernels_test
