// Powers, exact rational powers and roots, and the application of the
// functions of one argument with their exact values.
#include <gmp.h>

#include "symbolic/core/sym_detail.h"

namespace qv {

using sym_detail::make_func;
using sym_detail::make_mul;
using sym_detail::make_pow;

namespace {

// Candidates tried by split_power.
constexpr unsigned long kSplitCandidates = 100000;

bool is_even_integer(const Rational& r) {
  // Zero and negative even numbers count as even. The denominator test is needed because 2/3 has
  // an even numerator too.
  return rational_is_integer(r) && mpz_even_p(r.get_num_mpz_t());
}

// x**n for n >= 0, or none when the result would pass the big-integer
// result limit (such a power stays unevaluated).
std::optional<BigInt> bounded_pow(const BigInt& x, uint64_t n) {
  // Comes before the base is looked at, so 0**0 is 1.
  if (n == 0) return BigInt(1);
  uint64_t bits = bigint_bit_length(x);
  // These bases never grow, so they are answered for any n; the exponent limit below would
  // otherwise refuse 1 to a huge power.
  if (bits <= 1) {  // 0, 1 or -1
    if (sgn(x) >= 0 || (n & 1) == 0) return sgn(x) == 0 ? BigInt(0) : BigInt(1);
    return BigInt(-1);
  }
  // The result has between (bits - 1) * n + 1 and bits * n bits.
  if (n > kMaxIntResultBits || (bits - 1) * n + 1 > kMaxIntResultBits) return std::nullopt;
  BigInt r;
  mpz_pow_ui(r.get_mpz_t(), x.get_mpz_t(), n);
  // The estimate above is a lower bound, so the real length still has to be tested. For 3**2 it
  // gives (2 - 1) * 2 + 1 = 3 bits, while 9 has 4.
  if (bigint_bit_length(r) > kMaxIntResultBits) return std::nullopt;
  return r;
}

// b**n exactly for a rational b and n >= 0, within the result limit.
std::optional<Rational> bounded_rational_pow(const Rational& b, uint64_t n) {
  auto num = bounded_pow(b.get_num(), n);
  if (!num) return std::nullopt;
  auto den = bounded_pow(b.get_den(), n);
  if (!den) return std::nullopt;
  Rational r;
  mpq_set_num(r.get_mpq_t(), num->get_mpz_t());
  mpq_set_den(r.get_mpq_t(), den->get_mpz_t());
  return r;  // powers of coprime integers stay coprime, the denominator positive
}

// b**n for any signed 64-bit n (b != 0 when n < 0), within the limit.
std::optional<Rational> bounded_rational_pow_signed(const Rational& b, int64_t n) {
  if (n >= 0) return bounded_rational_pow(b, static_cast<uint64_t>(n));
  Rational inv = 1 / b;
  inv.canonicalize();
  // Negating INT64_MIN directly would overflow. With n = -3 this is -(-2) + 1 = 3.
  uint64_t m = static_cast<uint64_t>(-(n + 1)) + 1;  // |n| without overflow
  return bounded_rational_pow(inv, m);
}

// The pi multiple of an argument: pi gives 1, [r, pi] gives r, 0 gives 0.
std::optional<Rational> pi_multiple(const SymExpr& x) {
  if (x.is(SymKind::Pi)) return Rational(1);
  if (expr_is_zero(x)) return Rational(0);
  if (x.is(SymKind::Mul)) {
    const auto& f = x.factors();
    // Relies on the number standing before pi in the factor list. A product with further factors,
    // such as 2*pi*x, has no pi multiple.
    if (f.size() == 2 && f[0].is_rational() && f[1].is(SymKind::Pi)) return f[0].rational();
  }
  return std::nullopt;
}

SymExpr odd_symmetry(SymFunc kind, SymExpr x) {
  // f(-y) = -f(y), so sin(-x) becomes -sin(x). The recursion goes through expr_apply so that exact
  // values are tried for the flipped argument, and it ends because extract_minus does not flip the
  // same argument back.
  if (auto m = extract_minus(x)) return expr_neg(expr_apply(kind, std::move(*m)));
  return make_func(kind, std::move(x));
}

SymExpr even_symmetry(SymFunc kind, SymExpr x) {
  // f(-y) = f(y): the sign is dropped, so cos(-x) and cos(x) get the same form.
  if (auto m = extract_minus(x)) return expr_apply(kind, std::move(*m));
  return make_func(kind, std::move(x));
}

SymExpr pi_over(long d) { return expr_div(expr_pi(), expr_int(d)); }

}  // namespace

// Returns {outside, m} with n = outside**q * m, pulling q-th powers out by trial division. For n =
// 72 and q = 2, k = 2 leaves 18 with outside 2, then k = 3 leaves 2 with outside 6, and 6**2 * 2 =
// 72. n is expected to be positive, as it is for the calls from rational_pow.
std::pair<BigInt, BigInt> split_power(const BigInt& n, uint64_t q) {
  BigInt outside(1);
  BigInt m = n;
  BigInt kq, quot, rem;
  for (unsigned long k = 2; k < kSplitCandidates; ++k) {
    // k*k <= m, and 2**q <= m (otherwise no candidate's q-th power fits).
    uint64_t mbits = bigint_bit_length(m);
    // m is below 2**mbits, so with q >= mbits even 2**q exceeds it.
    if (q >= mbits) break;
    // k stays below kSplitCandidates, so k * k cannot overflow 64 bits.
    if (mpz_cmp_ui(m.get_mpz_t(), k * k) < 0) break;
    // Skip (and, as m only shrinks, stop at) a candidate whose q-th power
    // exceeds m: it cannot divide m.
    uint64_t kbits = 64 - static_cast<uint64_t>(__builtin_clzl(k));
    // k is at least 2**(kbits - 1), so k**q is at least 2**((kbits - 1) * q), which is above m
    // here. Stopping on the estimate avoids computing a huge power.
    if ((kbits - 1) * q >= mbits) break;
    mpz_ui_pow_ui(kq.get_mpz_t(), k, q);
    if (mpz_cmp(kq.get_mpz_t(), m.get_mpz_t()) > 0) break;
    // Repeats so that a candidate is used up before the next one: 16 with q = 2 goes 16, 4, 1 and
    // outside becomes 4.
    for (;;) {
      mpz_tdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), m.get_mpz_t(), kq.get_mpz_t());
      if (sgn(rem) != 0) break;
      m.swap(quot);
      outside *= k;
    }
  }
  // What is left may itself be a perfect q-th power.
  uint64_t mbits = bigint_bit_length(m);
  if (mbits > 1 && q < mbits) {
    BigInt s;
    // Finds roots beyond the candidates, such as the square of a prime above kSplitCandidates.
    // mpz_root returns nonzero only for an exact root.
    if (mpz_root(s.get_mpz_t(), m.get_mpz_t(), static_cast<unsigned long>(q)) != 0) {
      outside *= s;
      m = 1;
    }
  }
  return {std::move(outside), std::move(m)};
}

// Computes b**e as a rational times leftover roots, or gives no value when the power should stay
// symbolic. Integer exponents are computed directly; fractional ones are split into a whole part
// and a root part.
std::optional<SymExpr> rational_pow(const Rational& b, const Rational& e) {
  if (rational_is_integer(e)) {
    const BigInt& n = e.get_num();
    // Applies to a zero base as well; expr_pow settles that case itself when no value comes back.
    if (!bigint_fits_i64(n)) return std::nullopt;
    int64_t ni = bigint_to_i64(n);
    if (sgn(b) == 0) {
      if (ni > 0) return expr_int(0);
      if (ni < 0) return expr_zoo();
      return expr_int(1);
    }
    auto r = bounded_rational_pow_signed(b, ni);
    if (!r) return std::nullopt;
    return expr_rational(std::move(*r));
  }
  const BigInt& p = e.get_num();
  const BigInt& q = e.get_den();
  if (sgn(b) == 0) return sgn(e) > 0 ? expr_int(0) : expr_zoo();
  // A fractional power of a negative base is not reduced, so (-4)**(1/2) ends up as a plain power
  // node in expr_pow.
  if (sgn(b) < 0) return std::nullopt;
  if (bigint_bit_length(q) > 32) return std::nullopt;
  uint64_t qu = mpz_get_ui(q.get_mpz_t());
  BigInt w, r;
  // Floor division writes e = w + r/q with a positive remainder, also for negative e. For -1/2, w
  // is -1 and r is 1, so 2**(-1/2) becomes 1/2 * 2**(1/2).
  mpz_fdiv_qr(w.get_mpz_t(), r.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
  if (!bigint_fits_i64(w)) return std::nullopt;
  auto c = bounded_rational_pow_signed(b, bigint_to_i64(w));
  if (!c) return std::nullopt;
  uint64_t ru = mpz_get_ui(r.get_mpz_t());  // 0 < r < q < 2**32
  auto [on, in_n] = split_power(b.get_num(), qu);
  auto [od, in_d] = split_power(b.get_den(), qu);
  // on**r <= n and od**r <= d, so these stay within the operands' size.
  BigInt onr, odr;
  // The part pulled out of the q-th root still needs the power r. For 8**(2/3), split_power gives
  // 2 and 1, so the result is 2**2 = 4 with no root left.
  mpz_pow_ui(onr.get_mpz_t(), on.get_mpz_t(), ru);
  mpz_pow_ui(odr.get_mpz_t(), od.get_mpz_t(), ru);
  Rational scale;
  mpq_set_num(scale.get_mpq_t(), onr.get_mpz_t());
  mpq_set_den(scale.get_mpq_t(), odr.get_mpz_t());
  scale.canonicalize();
  Rational cc = *c * scale;
  std::vector<SymExpr> factors;
  Rational rq(r, q);
  rq.canonicalize();
  if (in_n != 1) {
    Rational base;
    mpq_set_z(base.get_mpq_t(), in_n.get_mpz_t());
    factors.push_back(make_pow(expr_rational(std::move(base)), expr_rational(rq)));
  }
  if (in_d != 1) {
    Rational base;
    mpq_set_z(base.get_mpq_t(), in_d.get_mpz_t());
    // What remains of the denominator keeps a negative exponent: (2/3)**(1/2) becomes 2**(1/2) *
    // 3**(-1/2). make_pow is used because expr_pow would come back here for the same power.
    factors.push_back(make_pow(expr_rational(std::move(base)), expr_rational(-rq)));
  }
  if (factors.empty()) return expr_rational(std::move(cc));
  if (factors.size() == 1) return expr_scale(std::move(cc), std::move(factors[0]));
  return expr_scale(std::move(cc), make_mul(std::move(factors)));
}

SymExpr expr_pow(SymExpr b, SymExpr e) {
  // The order of these tests fixes the special cases: nan wins over a zero exponent, while zoo**0
  // is 1 because the exponent is tested before the infinite base.
  if (b.is(SymKind::NaN) || e.is(SymKind::NaN)) return expr_nan();
  if (expr_is_zero(e)) return expr_int(1);
  if (expr_is_one(e)) return b;
  if (expr_is_one(b)) return expr_int(1);
  // Powers of E are kept as Exp applications, so E**x and exp(x) share one form.
  if (b.is(SymKind::E)) return expr_apply(SymFunc::Exp, std::move(e));
  if (b.is(SymKind::ComplexInfinity)) {
    // The exponent is nonzero by now. Without a known rational sign the result cannot be told,
    // hence nan.
    if (!e.is_rational()) return expr_nan();
    return sgn(e.rational()) > 0 ? expr_zoo() : expr_int(0);
  }
  if (!e.is_rational()) return make_pow(std::move(b), std::move(e));
  const Rational& er = e.rational();
  // For real u, |u|**2 equals u**2, so the Abs is redundant under an even power.
  if (b.is(SymKind::Func) && b.func() == SymFunc::Abs && is_even_integer(er)) return expr_pow(b.arg(), std::move(e));
  if (b.is(SymKind::Pow) && er == Rational(1, 2) && b.exponent().is_rational()) {
    const Rational& k = b.exponent().rational();
    // sqrt(x**2) becomes Abs(x), not x, since x may be negative. For x**4 the half is 2, and the
    // rule above turns Abs(x)**2 into x**2.
    if (sgn(k) > 0 && is_even_integer(k) && !expr_has_no_symbols(b.base())) {
      Rational half = k / 2;
      return expr_pow(expr_apply(SymFunc::Abs, b.base()), expr_rational(std::move(half)));
    }
  }
  if (b.is_rational()) {
    if (auto r = rational_pow(b.rational(), er)) return std::move(*r);
    // Reached when rational_pow gave up on an exponent too large for 64 bits; the sign alone
    // decides for a zero base.
    if (sgn(b.rational()) == 0) return sgn(er) > 0 ? expr_int(0) : expr_zoo();
  }
  // These rewrites need an integer exponent: (x**(1/2))**2 may become x, but (x**2)**(1/2) may
  // not. A product is raised factor by factor, so (2*x)**3 becomes 8 * x**3.
  if (rational_is_integer(er)) {
    if (b.is(SymKind::Func) && b.func() == SymFunc::Exp) return expr_apply(SymFunc::Exp, expr_mul2(b.arg(), std::move(e)));
    if (b.is(SymKind::Pow)) return expr_pow(b.base(), expr_mul2(b.exponent(), std::move(e)));
    if (b.is(SymKind::Mul)) {
      std::vector<SymExpr> f;
      f.reserve(b.factors().size());
      for (const SymExpr& x : b.factors()) f.push_back(expr_pow(x, e));
      return expr_mul(std::move(f));
    }
  }
  return make_pow(std::move(b), std::move(e));
}

SymExpr expr_sqrt(SymExpr x) { return expr_pow(std::move(x), expr_ratio(1, 2)); }

std::optional<SymExpr> sin_pi_exact(const Rational& t) {
  // u = t mod 2 in [0, 2).
  Rational two(2);
  Rational q = t / two;
  BigInt fl;
  // Floor and not truncation, so negative t also lands in [0, 2): t = -1/4 has floor(-1/8) = -1
  // and u = 7/4.
  mpz_fdiv_q(fl.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  Rational u = t - Rational(fl) * two;
  long s = 1;
  // sin(pi + a) = -sin(a) folds u into [0, 1). With u = 7/4 this leaves 3/4 and s = -1.
  if (u >= 1) {
    u -= 1;
    s = -1;
  }
  // sin(pi - a) = sin(a) folds u into [0, 1/2], so 3/4 becomes 1/4 and the table below needs just
  // five angles.
  if (u > Rational(1, 2)) u = 1 - u;
  SymExpr value;
  if (sgn(u) == 0) {
    value = expr_int(0);
  } else if (u == Rational(1, 6)) {
    value = expr_ratio(1, 2);
  } else if (u == Rational(1, 4)) {
    value = expr_mul2(expr_pow(expr_int(2), expr_ratio(1, 2)), expr_pow(expr_int(2), expr_int(-1)));
  } else if (u == Rational(1, 3)) {
    value = expr_mul2(expr_pow(expr_int(3), expr_ratio(1, 2)), expr_pow(expr_int(2), expr_int(-1)));
  } else if (u == Rational(1, 2)) {
    value = expr_int(1);
  } else {
    // Other angles, such as pi/5, get no exact value here and the caller keeps the function
    // unevaluated.
    return std::nullopt;
  }
  return expr_mul2(expr_int(s), std::move(value));
}

// A test of the written sign, not of the value: -2*x looks negative whatever x is. In a sum the
// first term that is not a plain number decides, so 1 - x looks negative.
bool looks_negative(const SymExpr& e) {
  if (e.is(SymKind::Mul)) {
    const auto& f = e.factors();
    if (!f.empty() && f[0].is_rational()) return sgn(f[0].rational()) < 0;
    return false;
  }
  if (e.is_rational()) return sgn(e.rational()) < 0;
  if (e.is(SymKind::Add)) {
    for (const SymExpr& t : e.terms()) {
      if (t.is_rational()) continue;
      return t.is(SymKind::Mul) && !t.factors().empty() && t.factors()[0].is_rational() &&
             sgn(t.factors()[0].rational()) < 0;
    }
  }
  return false;
}

std::optional<SymExpr> extract_minus(const SymExpr& e) {
  if (!looks_negative(e)) return std::nullopt;
  SymExpr m = expr_neg(e);
  // Both e and its negation can look negative when they are sums. The comparison then picks the
  // same one of the pair from either side, which keeps the symmetry rules from flipping back and
  // forth.
  if (looks_negative(m) && expr_cmp(m, e) > 0) return std::nullopt;
  return m;
}

SymExpr expr_apply(SymFunc kind, SymExpr x) {
  if (x.is(SymKind::ComplexInfinity)) {
    // Log and Abs of zoo are infinite again; the other functions have no single value there.
    return (kind == SymFunc::Log || kind == SymFunc::Abs) ? expr_zoo() : expr_nan();
  }
  if (x.is(SymKind::NaN)) return expr_nan();
  switch (kind) {
    case SymFunc::Sin:
    case SymFunc::Cos:
    case SymFunc::Tan:
    case SymFunc::Sec:
    case SymFunc::Csc:
    case SymFunc::Cot: {
      if (auto t = pi_multiple(x)) {
        auto S = sin_pi_exact(*t);
        // cos(t*pi) = sin((t + 1/2)*pi), so one table serves both. For t = 1/3 the shifted 5/6
        // folds to 1/6 and gives 1/2.
        auto C = S ? sin_pi_exact(*t + Rational(1, 2)) : std::nullopt;
        if (S && C) {
          switch (kind) {
            case SymFunc::Sin:
              return std::move(*S);
            case SymFunc::Cos:
              return std::move(*C);
            case SymFunc::Tan:
              // A zero denominator marks a pole, as for tan(pi/2), and is answered with zoo before
              // any division.
              return expr_is_zero(*C) ? expr_zoo() : expr_div(std::move(*S), std::move(*C));
            case SymFunc::Sec:
              return expr_is_zero(*C) ? expr_zoo() : expr_div(expr_int(1), std::move(*C));
            case SymFunc::Csc:
              return expr_is_zero(*S) ? expr_zoo() : expr_div(expr_int(1), std::move(*S));
            // Cot is the one kind left for the default.
            default:
              return expr_is_zero(*S) ? expr_zoo() : expr_div(std::move(*C), std::move(*S));
          }
        }
      }
      if (kind == SymFunc::Cos || kind == SymFunc::Sec) return even_symmetry(kind, std::move(x));
      return odd_symmetry(kind, std::move(x));
    }
    case SymFunc::Asin:
      if (expr_is_zero(x)) return expr_int(0);
      if (expr_is_int(x, 1)) return pi_over(2);
      if (expr_is_int(x, -1)) return expr_neg(pi_over(2));
      return odd_symmetry(kind, std::move(x));
    case SymFunc::Atan:
      if (expr_is_zero(x)) return expr_int(0);
      if (expr_is_int(x, 1)) return pi_over(4);
      if (expr_is_int(x, -1)) return expr_neg(pi_over(4));
      return odd_symmetry(kind, std::move(x));
    case SymFunc::Sinh:
    case SymFunc::Tanh:
      if (expr_is_zero(x)) return expr_int(0);
      return odd_symmetry(kind, std::move(x));
    case SymFunc::Acos:
      // Acos is neither odd nor even, so no sign is pulled out of its argument.
      if (!x.is_rational()) return make_func(kind, std::move(x));
      if (expr_is_zero(x)) return pi_over(2);
      if (expr_is_int(x, 1)) return expr_int(0);
      if (expr_is_int(x, -1)) return expr_pi();
      return make_func(kind, std::move(x));
    case SymFunc::Cosh:
      if (expr_is_zero(x)) return expr_int(1);
      return even_symmetry(kind, std::move(x));
    case SymFunc::Exp:
      if (expr_is_zero(x)) return expr_int(1);
      if (expr_is_one(x)) return expr_e();
      if (x.is(SymKind::Func) && x.func() == SymFunc::Log) return x.arg();
      return make_func(kind, std::move(x));
    case SymFunc::Log:
      if (expr_is_one(x)) return expr_int(0);
      if (expr_is_zero(x)) return expr_zoo();
      if (x.is(SymKind::E)) return expr_int(1);
      // log(exp(u)) = u holds for real u; a complex u could differ by a multiple of 2*pi*i.
      if (x.is(SymKind::Func) && x.func() == SymFunc::Exp) return x.arg();
      return make_func(kind, std::move(x));
    case SymFunc::Abs:
      if (x.is_rational()) return expr_rational(abs(x.rational()));
      if (auto m = extract_minus(x)) return expr_apply(SymFunc::Abs, std::move(*m));
      // An even power of a real expression is not negative, so Abs changes nothing.
      if (x.is(SymKind::Pow) && x.exponent().is_rational() && is_even_integer(x.exponent().rational())) return x;
      if (x.is(SymKind::Func) && x.func() == SymFunc::Abs) return x;
      return make_func(kind, std::move(x));
  }
  return make_func(kind, std::move(x));
}

}  // namespace qv
