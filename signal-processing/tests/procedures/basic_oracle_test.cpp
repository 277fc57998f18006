// The bodies against CPython evaluating the same formulas (bit for bit) and
// against the textbook formulas at 50 digits, NumPy and SciPy (within a
// stated tolerance). The cases come from tools/oracle/procedures_basic.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/basic_support.h"

namespace basic_oracle_test {
namespace {

using namespace sp_test;

// from_chars rounds a decimal text to the nearest double, which the bit-for-bit cases rely on. The
// whole token must be consumed: a trailing character or a failed parse records a nonfatal failure
// and the test goes on with the number read so far, or 0 if none was read.
double parse_double(std::string_view t) {
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << "bad number " << t;
  return d;
}

// Empty fields are kept, so n separators give n + 1 pieces and an empty text gives one empty
// piece. The pieces are views into s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

// One argument token: n for None, i: for an Int, f: for a Float; any other two-character prefix
// starts a comma-separated list of Floats.
PyValue parse_arg(std::string_view t) {
  if (t == "n") return N();
  if (t.substr(0, 2) == "i:") {
    int64_t i = 0;
    std::from_chars(t.data() + 2, t.data() + t.size(), i);
    return I(i);
  }
  if (t.substr(0, 2) == "f:") return F(parse_double(t.substr(2)));
  std::vector<PyValue> items;
  // A bare prefix means an empty list; split would turn it into one empty item that fails to
  // parse.
  if (t.size() > 2)
    for (std::string_view x : split(t.substr(2), ',')) items.push_back(F(parse_double(x)));
  return L(std::move(items));
}

struct Case {
  std::string kind, key, args, expect;
  int line = 0;
};

std::vector<Case> load_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/procedures_basic/cases.txt");
  std::vector<Case> cases;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> f = split(line, '\t');
    if (f.size() != 4) {
      ADD_FAILURE() << "malformed fixture line " << n;
      continue;
    }
    // Copies are needed because the fields view line, which the next getline overwrites.
    cases.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]), n});
  }
  return cases;
}

std::vector<PyValue> parse_args(std::string_view text) {
  std::vector<PyValue> args;
  for (std::string_view t : split(text, ' ')) args.push_back(parse_arg(t));
  return args;
}

TEST(ProceduresBasicOracle, MatchesCPythonBitForBitAndTheTextbookWithinTolerance) {
  std::vector<Case> cases = load_cases();
  // An unreadable fixture file yields no cases and would otherwise pass the loop without testing
  // anything.
  ASSERT_GT(cases.size(), 600u);
  int exact = 0, ref = 0, errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("fixture line " + std::to_string(c.line) + ": " + c.key + " " + c.args);
    PyResult<PyValue> r = call(c.key, parse_args(c.args));
    if (c.kind == "error") {
      ++errors;
      ASSERT_FALSE(r.ok());
      EXPECT_STREQ(qv::error_kind_name(r.error().kind), c.expect.c_str());
      continue;
    }
    ASSERT_TRUE(r.ok()) << failure(r);
    std::vector<std::string_view> outs = split(c.expect, ' ');
    if (c.kind == "exact") {
      ++exact;
      std::vector<std::string> names = keys_of(r.value());
      ASSERT_EQ(names.size(), outs.size());
      for (size_t i = 0; i < outs.size(); ++i) {
        std::vector<std::string_view> kv = split(outs[i], '=');
        EXPECT_EQ(names[i], kv[0]);
        PyValue got = *output(r.value(), kv[0]);
        ASSERT_TRUE(got.is(PyKind::Float)) << kv[0];
        double want = parse_double(kv[1]);
        // Comparing the bits tells -0.0 from 0.0 and lets a NaN match an identical NaN, neither of
        // which == on doubles does.
        EXPECT_EQ(std::bit_cast<uint64_t>(got.as_float()), std::bit_cast<uint64_t>(want))
            << kv[0] << " got " << qv::repr_value(got) << " want " << kv[1];
      }
    } else {
      ++ref;
      for (std::string_view o : outs) {
        std::vector<std::string_view> kv = split(o, '=');
        // A reference output reads name=value~tolerance, and the tolerance is absolute.
        std::vector<std::string_view> vt = split(kv[1], '~');
        std::optional<PyValue> got = output(r.value(), kv[0]);
        ASSERT_TRUE(got.has_value()) << kv[0];
        double want = parse_double(vt[0]);
        double tol = parse_double(vt[1]);
        EXPECT_LE(std::fabs(got->as_float() - want), tol) << kv[0] << " got " << qv::repr_value(*got);
      }
    }
  }
  // These floors catch a fixture that has lost most of one kind of case while its total still
  // looks large enough.
  EXPECT_GT(exact, 300);
  EXPECT_GT(ref, 300);
  EXPECT_GE(errors, 5);
}

}  // namespace
}  // namespace basic_oracle_test
