// math_call and cmath_call against CPython's math and cmath on the committed
// fixture (tools/oracle/math): math within 1 ulp (bit-exact for gamma,
// lgamma and the logarithms of big integers), cmath within 2 ulp per part.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "math_test_util.h"
#include "qv_engine/modules/math/math.h"

namespace qv {
namespace math_oracle_test {
namespace {

using namespace math_test;

// Replays fixture lines through math_call and cmath_call and compares each outcome with a compact
// expected token. Lines are read and split into fields, arguments are rebuilt from hexadecimal bit
// patterns so no decimal rounding intervenes, and check returns an empty string on agreement or a
// message otherwise. Both tests gather the results in a per-function tally, which limits the
// printed failures and also proves that each function had enough cases.
std::vector<std::string> read_lines(const std::string& file) {
  std::ifstream in(std::string(QV_FIXTURE_DIR) + "/math/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last piece is added even when empty, so n separators yield n + 1 fields and the result has
  // at least one element; check relies on that for parts[0].
  out.push_back(cur);
  return out;
}

double hex_double(const std::string& h) {
  uint64_t u = 0;
  std::from_chars(h.data(), h.data() + h.size(), u, 16);
  return std::bit_cast<double>(u);
}

// "f:<bits>" or "i:[-]<top>p<shift>+<low>".
PyValue parse_arg(const std::string& tok) {
  if (tok.rfind("f:", 0) == 0) return F(hex_double(tok.substr(2)));
  std::string body = tok.substr(2);
  bool neg = false;
  if (!body.empty() && body[0] == '-') {
    neg = true;
    body = body.substr(1);
  }
  const auto p = body.find('p');
  const auto plus = body.find('+');
  BigInt top(body.substr(0, p), 16);
  // The shift is decimal while top and low are hexadecimal: "i:-3p4+a" means -(3 * 2^4 + 10) =
  // -58.
  const unsigned long shift = std::stoul(body.substr(p + 1, plus - p - 1));
  BigInt low(body.substr(plus + 1), 16);
  BigInt v;
  mpz_mul_2exp(v.get_mpz_t(), top.get_mpz_t(), shift);
  v += low;
  // Negation comes last because the sign covers the whole sum. Applied before adding low, the same
  // example would give -48 + 10 = -38.
  if (neg) v = -v;
  return value_from_bigint(std::move(v));
}

// Same sign and at most `tol` units in the last place apart.
bool close(double got, double want, uint64_t tol) {
  // NaN is settled first, as an ulp distance means nothing for it; two NaNs agree whatever their
  // sign.
  if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got);
  // Zeros of opposite sign are rejected here, even though they compare equal.
  if (std::signbit(got) != std::signbit(want)) return false;
  return ulp_distance(got, want) <= tol;
}

// Compares one outcome with its expected token; a message on mismatch.
std::string check(const PyResult<PyValue>& got, const std::string& want, uint64_t tol) {
  const std::string shown = show(got);
  // Error tokens are handled before the value is touched. "ev" demands the exact message, "eo"
  // only the overflow kind.
  if (want == "ev") {
    if (!got.ok() && got.error() == PyError::value("math domain error")) return {};
    return "want ValueError, got " + shown;
  }
  if (want == "eo") {
    if (!got.ok() && got.error().kind == PyErrorKind::Overflow) return {};
    return "want OverflowError, got " + shown;
  }
  if (!got.ok()) return "want " + want + ", got " + shown;
  const PyValue& v = got.value();
  const auto parts = split(want, ':');
  const std::string& tag = parts[0];
  if (tag == "f") {
    // The kind must match as well as the number: an integer result fails an "f" token even if
    // numerically equal.
    if (v.is(PyKind::Float) && close(v.as_float(), hex_double(parts[1]), tol)) return {};
  } else if (tag == "c") {
    if (v.is(PyKind::Complex) && close(v.re(), hex_double(parts[1]), tol) &&
        close(v.im(), hex_double(parts[2]), tol))
      return {};
  } else if (tag == "t") {
    if (v.is(PyKind::Tuple) && v.tuple().items.size() == 2) {
      const auto& it = v.tuple().items;
      if (it[0].is(PyKind::Float) && it[1].is(PyKind::Float) &&
          close(it[0].as_float(), hex_double(parts[1]), tol) &&
          close(it[1].as_float(), hex_double(parts[2]), tol))
        return {};
    }
  } else if (tag == "b") {
    if (v.is(PyKind::Bool) && v.as_bool() == (parts[1] == "1")) return {};
  } else if (tag == "n") {
    BigInt w(parts[1], 10);
    // Integers come in two kinds. The range test must precede the conversion to 64 bits, and a
    // wide result is compared on the next line.
    if (v.is(PyKind::Int) && bigint_fits_i64(w) && v.as_int() == bigint_to_i64(w)) return {};
    if (v.is(PyKind::BigInt) && v.bigint() == w) return {};
  }
  // Any mismatch within a tag, and any unknown tag, ends here as a failure.
  return "want " + want + ", got " + shown;
}

// CPython reports an underflowing atan2 in phase and polar as OverflowError;
// here the angle is the (correct) zero or subnormal atan2 result.
bool phase_underflowed(const std::string& name, const PyResult<PyValue>& got) {
  if (!got.ok()) return false;
  const PyValue& v = got.value();
  double phi;
  if (name == "phase" && v.is(PyKind::Float)) {
    phi = v.as_float();
  } else if (name == "polar" && v.is(PyKind::Tuple) && v.tuple().items.size() == 2 &&
             std::isfinite(v.tuple().items[0].as_float())) {
    phi = v.tuple().items[1].as_float();
  } else {
    return false;
  }
  // The bound is the smallest normal double, so zero and subnormal angles of either sign qualify.
  return std::fabs(phi) < 2.2250738585072014e-308;
}

struct Tally {
  int cases = 0;
  int failures = 0;
};

TEST(MathOracle, AgreesWithCPython) {
  const auto lines = read_lines("math_cases.txt");
  ASSERT_GE(lines.size(), 70000u) << "fixture math/math_cases.txt missing or short";
  std::map<std::string, Tally> tally;
  for (const auto& line : lines) {
    const auto f = split(line, ' ');
    ASSERT_EQ(f.size(), 3u) << line;
    const std::string& name = f[0];
    const bool big = f[1][0] == 'i';
    // gamma, lgamma and the logarithms of big integers follow CPython bit for bit.
    const uint64_t tol = (name == "gamma" || name == "lgamma" || big) ? 0 : 1;
    const PyValue x = parse_arg(f[1]);
    const std::string msg = check(math_call(name, x), f[2], tol);
    // Big integer arguments get their own key, such as "log(big int)", so the minimum count and
    // the failure total apply to them separately.
    Tally& t = tally[big ? name + "(big int)" : name];
    ++t.cases;
    if (!msg.empty()) {
      ++t.failures;
      if (t.failures <= 5) ADD_FAILURE() << name << "(" << f[1] << "): " << msg;
    }
  }
  for (const auto& [name, t] : tally) {
    // A function with few fixture lines fails here instead of passing on thin evidence.
    EXPECT_GE(t.cases, 2000) << name;
    EXPECT_EQ(t.failures, 0) << name << ": " << t.failures << " of " << t.cases;
  }
  // Catches a function missing from the fixture altogether, which the loop above could not notice.
  EXPECT_EQ(tally.size(), 35u);
}

TEST(CmathOracle, AgreesWithCPythonWithinTwoUlp) {
  const auto lines = read_lines("cmath_cases.txt");
  ASSERT_GE(lines.size(), 40000u) << "fixture math/cmath_cases.txt missing or short";
  std::map<std::string, Tally> tally;
  for (const auto& line : lines) {
    const auto f = split(line, ' ');
    ASSERT_EQ(f.size(), 4u) << line;
    const std::string& name = f[0];
    const PyValue z = C(hex_double(f[1]), hex_double(f[2]));
    const auto got = cmath_call(name, z);
    std::string msg = check(got, f[3], 2);
    // Only an expected overflow is excused, and only when the result is a tiny angle; other
    // mismatches keep their message.
    if (!msg.empty() && f[3] == "eo" && phase_underflowed(name, got)) msg.clear();
    Tally& t = tally[name];
    ++t.cases;
    if (!msg.empty()) {
      ++t.failures;
      if (t.failures <= 5) ADD_FAILURE() << name << "(" << f[1] << ", " << f[2] << "): " << msg;
    }
  }
  for (const auto& [name, t] : tally) {
    EXPECT_GE(t.cases, 2000) << name;
    EXPECT_EQ(t.failures, 0) << name << ": " << t.failures << " of " << t.cases;
  }
  EXPECT_EQ(tally.size(), 20u);
}

}  // namespace
}  // namespace math_oracle_test
}  // namespace qv
