// mpmath_call: the mpmath functions by name. One real argument above 53 bits
// takes the big-float path for the elementary functions; every other call is
// computed in doubles or handed to the routine that serves the name.
#include <cmath>
#include <string>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/num/kernels.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace qv {
namespace {

// Runs mpmath functions by name, mostly in doubles. The entry point resolves the name to an
// enumerator, requires at least one argument, offers single-argument calls to the big-float path,
// and sends whatever that path declines to one large switch. Real arguments inside a function's
// real domain go to the math module, and Complex ones, or those with a complex logarithm, root or
// arc function, go to cmath. Several names share an enumerator, so the name travels along with it
// to pick the function in the end.
enum class MpmathFn {
  Mpf, Mpc, Re, Im, Log, Sqrt, Elementary, AsinAcos, FabsCeilFloor, Erf, Erfc, Sec, Csc, Cot,
  Gamma, Factorial, Beta, Zeta, E1, Gammainc, Atan2, Power, Besselj, Legendre, Chebyt, Polyval,
  Taylor, Linspace, Quad, Fsum, Diff, Findroot, Polyroots
};

// By length, then by content.
std::optional<MpmathFn> lookup_mpmath(std::string_view n) {
  // A new name must go under the case of its own length; under another length it would never
  // match.
  switch (n.size()) {
    case 2:
      if (n == "re") return MpmathFn::Re;
      if (n == "im") return MpmathFn::Im;
      if (n == "ln") return MpmathFn::Log;
      if (n == "e1") return MpmathFn::E1;
      break;
    case 3:
      if (n == "mpf") return MpmathFn::Mpf;
      if (n == "mpc") return MpmathFn::Mpc;
      if (n == "log") return MpmathFn::Log;
      if (n == "exp" || n == "sin" || n == "cos" || n == "tan") return MpmathFn::Elementary;
      if (n == "erf") return MpmathFn::Erf;
      if (n == "sec") return MpmathFn::Sec;
      if (n == "csc") return MpmathFn::Csc;
      if (n == "cot") return MpmathFn::Cot;
      break;
    case 4:
      if (n == "sqrt") return MpmathFn::Sqrt;
      if (n == "sinh" || n == "cosh" || n == "tanh" || n == "atan") return MpmathFn::Elementary;
      if (n == "asin" || n == "acos") return MpmathFn::AsinAcos;
      if (n == "fabs" || n == "ceil") return MpmathFn::FabsCeilFloor;
      if (n == "erfc") return MpmathFn::Erfc;
      if (n == "beta") return MpmathFn::Beta;
      if (n == "zeta") return MpmathFn::Zeta;
      if (n == "quad") return MpmathFn::Quad;
      if (n == "fsum") return MpmathFn::Fsum;
      if (n == "diff") return MpmathFn::Diff;
      break;
    case 5:
      if (n == "expm1" || n == "log1p" || n == "log10") return MpmathFn::Elementary;
      if (n == "floor") return MpmathFn::FabsCeilFloor;
      if (n == "gamma") return MpmathFn::Gamma;
      if (n == "atan2") return MpmathFn::Atan2;
      if (n == "power") return MpmathFn::Power;
      break;
    case 6:
      if (n == "chebyt") return MpmathFn::Chebyt;
      if (n == "taylor") return MpmathFn::Taylor;
      break;
    case 7:
      if (n == "besselj") return MpmathFn::Besselj;
      if (n == "polyval") return MpmathFn::Polyval;
      break;
    case 8:
      if (n == "legendre") return MpmathFn::Legendre;
      if (n == "gammainc") return MpmathFn::Gammainc;
      if (n == "linspace") return MpmathFn::Linspace;
      if (n == "findroot") return MpmathFn::Findroot;
      break;
    case 9:
      if (n == "factorial") return MpmathFn::Factorial;
      if (n == "polyroots") return MpmathFn::Polyroots;
      break;
  }
  return std::nullopt;
}

PyError missing(std::string_view name) {
  return PyError::type(std::string(name) + "() missing an argument");
}

PyError mpmath_unsupported(std::string_view what) {
  return PyError::unsupported("mpmath." + std::string(what));
}

PyValue flt(double v) { return PyValue::from_float(v); }

// ln x (one argument) through the big-float or general path.
PyResult<PyValue> log_one(const PyValue& arg) {
  // An unset result means the big-float path declined. An error from it is final, so at high
  // precision the log of a negative number is refused, while in doubles it goes to cmath below.
  if (auto big = mp_detail::bigfloat_path("log", arg)) return std::move(*big);
  if (arg.is(PyKind::Complex)) return cmath_call("log", arg);
  QV_TRY(double x, value_to_f64(arg));
  if (x < 0.0) return cmath_call("log", flt(x));
  // Zero must be caught here, since math_call answers log of zero with a domain error.
  if (x == 0.0) return flt(-INFINITY);
  return math_call("log", flt(x));
}

// log(x, b) = ln x / ln b.
PyResult<PyValue> log_base(const PyValue& x, const PyValue& b) {
  // Each logarithm picks its own path, so a two-argument log still gets big floats at high
  // precision. As an example, log(8, 2) is 2.0794 / 0.6931, about 3.
  QV_TRY(PyValue lx, log_one(x));
  QV_TRY(PyValue lb, log_one(b));
  return py_truediv(lx, lb);
}

// Computes gamma(a) * gamma(b) / gamma(a + b) as the exponential of a sum of log-gammas, since the
// gammas themselves may overflow where the quotient is moderate. For a = 2 and b = 3 this is exp(0
// + 0.6931 - 3.1781), about 1/12.
PyResult<PyValue> beta(std::string_view name, std::span<const PyValue> args) {
  QV_TRY(double a, value_to_f64(args[0]));
  // The count is checked after the first conversion, so a bad first argument reports its own error
  // before a missing second one.
  if (args.size() < 2) return missing(name);
  QV_TRY(double b, value_to_f64(args[1]));
  // The logarithms lose the signs, so s gathers them; a sign of 1 or -1 acts the same in the
  // divisor as in the numerator. With a = -0.5 and b = 2 only gamma(-0.5) is negative, so s is -1
  // and the result is about -4.
  double s = 1.0;
  for (double g : {a, b, a + b}) {
    const GammaOutcome out = math_gamma(g);
    // A gamma that fails, by overflow or by domain, adds no sign here; the log-gamma calls below
    // deal with that argument.
    if (out.failed) continue;
    s *= std::isnan(out.value) ? NAN : (std::signbit(out.value) ? -1.0 : 1.0);
  }
  QV_TRY(double la, lgamma_for_beta(a));
  QV_TRY(double lb, lgamma_for_beta(b));
  QV_TRY(double lab, lgamma_for_beta(a + b));
  return flt(s * fm_exp(la + lb - lab));
}

PyResult<PyValue> besselj(std::string_view name, std::span<const PyValue> args) {
  QV_TRY(double n, value_to_f64(args[0]));
  if (args.size() < 2) return missing(name);
  QV_TRY(double z, value_to_f64(args[1]));
  // A NaN order fails the equality and is refused. An infinite one passes it and is stopped by the
  // size limit, so the cast to int below is always in range.
  if (!(std::trunc(n) == n) || std::fabs(n) > 1e6) return mpmath_unsupported("besselj of a non-integer order");
  // jn in doubles, whatever the working precision (|n| <= 1e6 fits an int).
  return flt(::jn(static_cast<int>(n), z));
}

PyResult<PyValue> orthogonal(std::string_view name, bool is_legendre, std::span<const PyValue> args) {
  QV_TRY(double n, value_to_f64(args[0]));
  // Written as a positive range test so that NaN is refused as well; after it, the cast of n to an
  // unsigned integer loses nothing.
  if (!(n >= 0.0 && n <= 5000.0 && std::trunc(n) == n))
    return mpmath_unsupported("orthogonal polynomial of this degree");
  if (args.size() < 2) return missing(name);
  QV_TRY(double x, value_to_f64(args[1]));
  // The polynomial gets the exact ratio of the double x, so 0.5 enters as 1/2 and 0.1 as the
  // double nearest to it.
  QV_TRY(Rational q, float_integer_ratio(x));
  return flt(orthogonal_poly_value(is_legendre, static_cast<uint64_t>(n), q));
}

// Horner's scheme with the highest power first: coefficients 2, 3, 4 at x = 10 give 2, then 23,
// then 234. An empty list gives 0.
PyResult<PyValue> polyval(std::string_view name, std::span<const PyValue> args) {
  if (args.size() < 2) return missing(name);
  QV_TRY(double x, value_to_f64(args[1]));
  QV_TRY(std::vector<PyValue> coefficients, value_iter(args[0]));
  double acc = 0.0;
  for (const PyValue& c : coefficients) {
    QV_TRY(double cv, value_to_f64(c));
    acc = acc * x + cv;
  }
  return flt(acc);
}

PyResult<PyValue> polyroots(const PyValue& coefficients) {
  if (mp_high_precision() && mp_options_supported({})) {
    QV_TRY(std::vector<PyValue> items, value_iter(coefficients));
    // The big-float routine may decline by returning nothing, and the roots then come from the
    // ordinary routine below.
    if (auto r = mp_polyroots_big(items)) return std::move(*r);
  }
  QV_TRY(std::vector<PyValue> items, value_iter(coefficients));
  return mp_polyroots(items);
}

// A Complex goes to cmath under the same name; otherwise the double x.
PyResult<PyValue> general(std::string_view name, MpmathFn fn, std::span<const PyValue> args) {
  // Needs a non-empty args, which mpmath_call checks before calling; cases that use a second
  // argument must check for it themselves.
  const PyValue& a0 = args[0];
  switch (fn) {
    case MpmathFn::Mpf:
      if (mp_high_precision()) return py_mpf(a0);
      // A string is parsed as Python's float() would, instead of going through the numeric
      // conversion.
      if (a0.is(PyKind::Str)) return py_float(a0);
      {
        QV_TRY(double x, value_to_f64(a0));
        return flt(x);
      }
    case MpmathFn::Mpc:
      return py_complex(args);
    case MpmathFn::Re:
      return py_real(a0);
    case MpmathFn::Im:
      return py_imag(a0);
    case MpmathFn::Log:
      // mpmath's log(x, b) is ln x / ln b.
      if (args.size() >= 2) return log_base(a0, args[1]);
      return log_one(a0);
    case MpmathFn::Sqrt: {
      if (a0.is(PyKind::Complex)) return cmath_call("sqrt", a0);
      QV_TRY(double x, value_to_f64(a0));
      // -0.0 is not less than zero, so it stays with math_call and comes back as -0.0.
      if (x < 0.0) return cmath_call("sqrt", flt(x));
      return math_call("sqrt", flt(x));
    }
    case MpmathFn::Elementary: {
      if (a0.is(PyKind::Complex)) return cmath_call(name, a0);
      QV_TRY(double x, value_to_f64(a0));
      // Real arguments outside the domain are errors here, unlike for log and sqrt: log10(-1)
      // gives a math domain error, not a complex value.
      return math_call(name, flt(x));
    }
    case MpmathFn::AsinAcos: {
      if (a0.is(PyKind::Complex)) return cmath_call(name, a0);
      QV_TRY(double x, value_to_f64(a0));
      if (std::fabs(x) > 1.0) return cmath_call(name, flt(x));
      return math_call(name, flt(x));
    }
    case MpmathFn::FabsCeilFloor: {
      if (a0.is(PyKind::Complex)) return cmath_call(name, a0);
      QV_TRY(double x, value_to_f64(a0));
      // The results stay floats, so ceil of 2.1 is 3.0, where the math module would return the
      // integer 3.
      if (name == "fabs") return flt(std::fabs(x));
      return flt(name == "ceil" ? std::ceil(x) : std::floor(x));
    }
    case MpmathFn::Erf: {
      QV_TRY(double x, value_to_f64(a0));
      return flt(std::erf(x));
    }
    case MpmathFn::Erfc: {
      QV_TRY(double x, value_to_f64(a0));
      return flt(std::erfc(x));
    }
    case MpmathFn::Sec:
    case MpmathFn::Csc:
    case MpmathFn::Cot: {
      QV_TRY(double x, value_to_f64(a0));
      const double s = std::sin(x), c = std::cos(x);
      // One quotient serves all three: 1/cos for sec, 1/sin for csc and cos/sin for cot. At x = 0
      // the last two have a zero divisor.
      const double num = fn == MpmathFn::Cot ? c : 1.0;
      const double den = fn == MpmathFn::Sec ? c : s;
      if (den == 0.0) return PyError::zero_division();
      return flt(num / den);
    }
    case MpmathFn::Gamma: {
      QV_TRY(double x, value_to_f64(a0));
      const GammaOutcome g = math_gamma(x);
      // Overflow and domain failures both become the same ValueError, whereas math_call tells them
      // apart.
      if (g.failed) return PyError::value("gamma");
      return flt(g.value);
    }
    case MpmathFn::Factorial: {
      QV_TRY(double x, value_to_f64(a0));
      // Uses x! = gamma(x + 1), so 5 gives gamma(6) = 120, and fractional arguments are accepted.
      const GammaOutcome g = math_gamma(x + 1.0);
      if (g.failed) return PyError::value("factorial");
      return flt(g.value);
    }
    case MpmathFn::Beta:
      return beta(name, args);
    case MpmathFn::Zeta: {
      QV_TRY(double x, value_to_f64(a0));
      return mp_zeta(x);
    }
    case MpmathFn::E1:
      return mp_e1(a0);
    case MpmathFn::Gammainc: {
      QV_TRY(double a, value_to_f64(a0));
      // A missing second argument counts as 0.
      double x = 0.0;
      if (args.size() >= 2) {
        QV_TRY(double xv, value_to_f64(args[1]));
        x = xv;
      }
      return mp_gammainc(a, x);
    }
    case MpmathFn::Atan2:
      if (args.size() < 2) return missing(name);
      return math_atan2(a0, args[1]);
    case MpmathFn::Power: {
      QV_TRY(double x, value_to_f64(a0));
      if (args.size() < 2) return missing(name);
      // Only the base is reduced to a double; the exponent reaches py_pow in its own kind.
      return py_pow(flt(x), args[1]);
    }
    case MpmathFn::Besselj:
      return besselj(name, args);
    case MpmathFn::Legendre:
      return orthogonal(name, true, args);
    case MpmathFn::Chebyt:
      return orthogonal(name, false, args);
    case MpmathFn::Polyval:
      return polyval(name, args);
    case MpmathFn::Taylor: {
      if (args.size() < 2) return PyError::type("taylor() needs a point");
      QV_CHECK(value_to_f64(args[1]));
      return PyError::type("taylor() needs an order");
    }
    case MpmathFn::Linspace: {
      QV_CHECK(value_to_f64(a0));
      if (args.size() < 2) return missing(name);
      QV_CHECK(value_to_f64(args[1]));
      return missing(name);
    }
    case MpmathFn::Quad:
      if (args.size() < 2) return missing(name);
      return mp_quad(a0, args[1]);
    case MpmathFn::Fsum: {
      QV_TRY(std::vector<PyValue> items, value_iter(a0));
      // If mp_fsum declines the items, the original iterable is handed to Python's fsum instead.
      if (auto r = mp_fsum(items)) return std::move(*r);
      return py_fsum(a0);
    }
    case MpmathFn::Diff:
      // mp_diff checks the argument count itself and has its own message for a missing point.
      return mp_diff(args);
    case MpmathFn::Findroot:
      if (args.size() < 2) return missing(name);
      return mp_findroot(a0, args[1]);
    case MpmathFn::Polyroots:
      return polyroots(a0);
  }
  // Every enumerator has a case that returns, so this is reached only if one is added without a
  // case.
  return mpmath_unsupported(name);
}

}  // namespace

// One unknown option name makes the whole set unsupported; an empty set is supported, which is
// what polyroots passes.
bool mp_options_supported(std::span<const std::string_view> options) {
  for (std::string_view o : options)
    if (o != "error" && o != "extraprec" && o != "maxsteps") return false;
  return true;
}

PyResult<PyValue> mpmath_call(std::string_view name, std::span<const PyValue> args) {
  // The name is resolved before the arguments are counted, so an unknown name is reported as
  // unsupported even when called with none. A name added to big_fn alone would also stop here, so
  // it must be in this table too.
  const std::optional<MpmathFn> fn = lookup_mpmath(name);
  if (!fn) return mpmath_unsupported(name);
  if (args.empty()) return missing(name);
  // With two or more arguments the big-float path is skipped here, even for a name it knows.
  if (args.size() == 1) {
    if (auto big = mp_detail::bigfloat_path(name, args[0])) return std::move(*big);
  }
  return general(name, *fn, args);
}

}  // namespace qv
