// The text of symbolic expressions: ** for powers, * between factors, sqrt
// for square roots, quotients for negative powers, and the terms of a sum in
// decreasing degree.
#include <algorithm>

#include "qv_engine/symbolic/core/expr.h"
#include "qv_engine/text/text.h"

namespace qv {

namespace {

// Turns an expression tree into text by appending to one string. expr_print_to chooses by node
// kind and recurses through print_sum, print_product and print_power, which order the terms, form
// quotients and write roots. A node does not wrap itself in parentheses; the parent that needs
// them adds them. append_bigint lets GMP write straight into the string: it reserves room for the
// digits, a sign and the terminator, then trims to the length really written.
void append_bigint(std::string& out, const BigInt& v) {
  size_t n = mpz_sizeinbase(v.get_mpz_t(), 10) + 2;
  size_t at = out.size();
  out.resize(at + n);
  mpz_get_str(out.data() + at, 10, v.get_mpz_t());
  out.resize(at + std::char_traits<char>::length(out.data() + at));
}

// The text of e in parentheses.
std::string parenthesized(const SymExpr& e) {
  std::string out = "(";
  expr_print_to(e, out);
  out += ')';
  return out;
}

void print_rational(std::string& out, const Rational& r) {
  append_bigint(out, r.get_num());
  if (!rational_is_integer(r)) {
    out += '/';
    append_bigint(out, r.get_den());
  }
}

void print_sum(std::string& out, const SymExpr& e) {
  const auto& terms = e.terms();
  std::vector<Rational> degrees;
  degrees.reserve(terms.size());
  // Degrees are computed once up front, as the comparison runs many times.
  for (const SymExpr& t : terms) degrees.push_back(term_degree(t));
  std::vector<size_t> idx(terms.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // Sorting indices leaves the shared term list untouched, and the stable sort keeps the stored
  // order for ties. Plain numbers come last within their degree, so 1 + x + x**2 prints as x**2 +
  // x + 1.
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    int c = cmp(degrees[a], degrees[b]);
    if (c != 0) return c > 0;
    return !terms[a].is_rational() && terms[b].is_rational();
  });
  bool first = true;
  std::string t;
  for (size_t i : idx) {
    t.clear();
    expr_print_to(terms[i], t);
    if (first) {
      out += t;
      first = false;
    } else if (!t.empty() && t[0] == '-') {
      // The minus of the term's own text becomes the operator, giving x - y and not x + -y. The
      // first term keeps its sign as it is.
      out += " - ";
      out.append(t, 1, std::string::npos);
    } else {
      out += " + ";
      out += t;
    }
  }
}

void print_product(std::string& out, const SymExpr& e) {
  auto [coeff, rest] = expr_split_coeff(e);
  std::vector<SymExpr> single;
  const std::vector<SymExpr>* factors;
  if (rest.is(SymKind::Mul)) {
    factors = &rest.factors();
  } else {
    // The rest need not be a product, as in 3*x; a list of one lets the loop below treat both
    // cases alike.
    single.push_back(rest);
    factors = &single;
  }
  std::vector<SymExpr> num, den;
  for (const SymExpr& f : *factors) {
    // A negative rational power moves below the line with its sign flipped, so x**(-2) is listed
    // there as x**2.
    if (f.is(SymKind::Pow) && f.exponent().is_rational() && sgn(f.exponent().rational()) < 0) {
      Rational k = -f.exponent().rational();
      den.push_back(expr_pow(f.base(), expr_rational(std::move(k))));
    } else {
      num.push_back(f);
    }
  }
  BigInt n = coeff.get_num();
  const BigInt& d = coeff.get_den();
  std::vector<std::string> ntexts, dtexts;
  BigInt an = abs(n);
  // A coefficient of 1 is left out only if another factor stands in the numerator; 1/x still needs
  // it. The sign is written separately, so -x does not print as -1*x.
  if (!(an == 1 && !num.empty())) ntexts.push_back(an.get_str(10));
  print_factors(num, ntexts);
  if (d != 1) dtexts.push_back(d.get_str(10));
  print_factors(den, dtexts);
  if (sgn(n) < 0) out += '-';
  out += join_texts(ntexts, "*");
  // A single divisor needs no parentheses, but several do: x/(2*y), since x/2*y would read as
  // (x/2)*y.
  if (dtexts.size() == 1) {
    out += '/';
    out += dtexts[0];
  } else if (dtexts.size() >= 2) {
    out += "/(";
    out += join_texts(dtexts, "*");
    out += ')';
  }
}

void print_power(std::string& out, const SymExpr& e) {
  const SymExpr& b = e.base();
  const SymExpr& x = e.exponent();
  std::string B;
  if (b.is(SymKind::Add) || b.is(SymKind::Mul) || b.is(SymKind::Pow)) {
    B = parenthesized(b);
  } else if (b.is_rational()) {
    const Rational& r = b.rational();
    // A negative or fractional base needs parentheses: (-2)**x and (1/2)**x, while 2**x does
    // without.
    if (rational_is_integer(r) && sgn(r) >= 0)
      B = expr_print(b);
    else
      B = parenthesized(b);
  } else {
    B = expr_print(b);
  }
  if (x.is_rational()) {
    const Rational& r = x.rational();
    if (r == Rational(1, 2)) {
      out += "sqrt(";
      // Prints b and not B, because the parentheses of sqrt already enclose the base.
      expr_print_to(b, out);
      out += ')';
    } else if (r == -1) {
      out += "1/";
      out += B;
    } else if (r == Rational(-1, 2)) {
      out += "1/sqrt(";
      expr_print_to(b, out);
      out += ')';
    } else if (rational_is_integer(r) && sgn(r) >= 0) {
      out += B;
      out += "**";
      print_rational(out, r);
    } else {
      out += B;
      // Parentheses keep the sign or the slash inside the exponent: x**(2/3), x**(-2).
      out += "**(";
      print_rational(out, r);
      out += ')';
    }
    return;
  }
  out += B;
  out += "**";
  // Single tokens can follow ** directly; anything longer is wrapped, as in 2**(x + 1).
  if (x.is(SymKind::Pi) || x.is(SymKind::E) || x.is(SymKind::Symbol)) {
    expr_print_to(x, out);
  } else {
    out += '(';
    expr_print_to(x, out);
    out += ')';
  }
}

}  // namespace

// Adds up the exponents of plain symbols: 3*x**2*y has degree 0 + 2 + 1 = 3. Functions, sums and
// powers of anything but a symbol count as 0, and the degree can be fractional or negative.
Rational term_degree(const SymExpr& e) {
  switch (e.kind()) {
    case SymKind::Symbol:
      return Rational(1);
    case SymKind::Pow:
      if (e.base().is(SymKind::Symbol) && e.exponent().is_rational()) return e.exponent().rational();
      return Rational(0);
    case SymKind::Mul: {
      Rational d(0);
      for (const SymExpr& f : e.factors()) d += term_degree(f);
      return d;
    }
    default:
      return Rational(0);
  }
}

// Applies the same ordering rule as the sort in print_sum, so the two have to change together to
// stay in agreement.
bool print_before(const SymExpr& a, const SymExpr& b) {
  int c = cmp(term_degree(a), term_degree(b));
  if (c != 0) return c > 0;
  return !a.is_rational() && b.is_rational();
}

// Only a sum binds more loosely than the * around it and needs parentheses, as in 2*(x + 1). Texts
// are appended, so a coefficient already in the list stays in front.
void print_factors(const std::vector<SymExpr>& factors, std::vector<std::string>& texts) {
  for (const SymExpr& f : factors) {
    if (f.is(SymKind::Add))
      texts.push_back(parenthesized(f));
    else
      texts.push_back(expr_print(f));
  }
}

// Appends to out without clearing it, so callers can build up text around the expression.
void expr_print_to(const SymExpr& e, std::string& out) {
  switch (e.kind()) {
    case SymKind::Rational:
      print_rational(out, e.rational());
      return;
    case SymKind::Pi:
      out += "pi";
      return;
    case SymKind::E:
      out += "E";
      return;
    case SymKind::ComplexInfinity:
      out += "zoo";
      return;
    case SymKind::NaN:
      out += "nan";
      return;
    case SymKind::Symbol:
      out += e.name();
      return;
    case SymKind::Func:
      out += sym_func_name(e.func());
      out += '(';
      expr_print_to(e.arg(), out);
      out += ')';
      return;
    case SymKind::Add:
      print_sum(out, e);
      return;
    case SymKind::Mul:
      print_product(out, e);
      return;
    case SymKind::Pow:
      print_power(out, e);
      return;
  }
}

std::string expr_print(const SymExpr& e) {
  std::string out;
  expr_print_to(e, out);
  return out;
}

}  // namespace qv
