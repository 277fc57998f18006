// The error-rate, Bessel and FM-spectrum results against SciPy and mpmath
// (tools/oracle/procedures_comm), and the working precision around the
// bodies that raise it: put back after success, failure and a work limit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "procedures/comm_private.h"
#include "procedures/comm_support.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"

namespace comm_oracle_test {
namespace {

using namespace sp_comm_test;

struct OracleCase {
  std::string name;
  std::vector<std::string> inputs;
  std::vector<double> outputs;
};

double parse_double(const std::string& text) {
  double v = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::vector<OracleCase> load_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/procedures_comm/comm_cases.txt");
  std::vector<OracleCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    OracleCase c;
    words >> c.name;
    std::string w;
    bool outputs = false;
    while (words >> w) {
      if (w == ":") {
        outputs = true;
      } else if (outputs) {
        c.outputs.push_back(parse_double(w));
      } else {
        c.inputs.push_back(w);
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// An input as the body receives it: M as its text, a sideband number as an
// Int, everything else as a Float.
PyValue as_float(const std::string& w) { return F(parse_double(w)); }

TEST(ProceduresCommOracle, AgreesWithScipyAndMpmath) {
  const std::vector<OracleCase> cases = load_cases();
  ASSERT_GT(cases.size(), 150u);
  int seen_mpsk = 0;
  for (const OracleCase& c : cases) {
    std::string trace = c.name;
    for (const std::string& w : c.inputs) trace += " " + w;
    SCOPED_TRACE(trace);
    if (c.name == "besselj") {
      PyResult<PyValue> r = sp::bessel_j(I(std::stoll(c.inputs[0])), as_float(c.inputs[1]));
      ASSERT_TRUE(r.ok()) << failure(r);
      ASSERT_TRUE(r.value().is(PyKind::Float));
      // SciPy's jv itself is off by some 1e-15 absolute near zeros of J and
      // for large orders and arguments.
      double want = c.outputs[0];
      EXPECT_NEAR(r.value().as_float(), want, 1e-11 * std::fabs(want) + 1e-15);
      continue;
    }
    PyResult<PyValue> r = qv::PyError::other("unknown case");
    std::vector<const char*> keys;
    double rel = 1e-13;
    if (c.name == "bpsk") {
      r = run("bpsk_ber", {as_float(c.inputs[0])});
      keys = {"ber", "ber_bfsk"};
    } else if (c.name == "qpsk") {
      r = run("qpsk_error_rates", {as_float(c.inputs[0])});
      keys = {"ber", "ser"};
    } else if (c.name == "noncoherent") {
      r = run("noncoherent_ber", {as_float(c.inputs[0])});
      keys = {"ber_dpsk", "ber_ncfsk"};
    } else if (c.name == "mqam") {
      r = run("mqam_symbol_error", {S(c.inputs[0].c_str()), as_float(c.inputs[1])});
      keys = {"ser", "ber_approx"};
    } else if (c.name == "mpsk") {
      r = run("mpsk_symbol_error", {S(c.inputs[0].c_str()), as_float(c.inputs[1])});
      keys = {"ser", "ber_approx"};
      rel = 5e-10;  // ten significant digits
      ++seen_mpsk;
    } else if (c.name == "fm") {
      r = run("fm_spectrum", {as_float(c.inputs[0]), as_float(c.inputs[1]), I(std::stoll(c.inputs[2]))});
      keys = {"carson_bandwidth", "beta", "carrier", "Jn", "pair_power", "power_in_carson"};
      rel = 1e-12;
    }
    ASSERT_TRUE(r.ok()) << failure(r);
    ASSERT_EQ(keys.size(), c.outputs.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(matches(num(r.value(), keys[i]), {keys[i], c.outputs[i], rel}));
  }
  EXPECT_EQ(seen_mpsk, 30);
}

// Sets the working precision to bits for the test and puts 53 back after.
class ProceduresCommPrecision : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qv::mp_precision();
    PyResult<uint64_t> r = qv::mp_set_precision("workprec", I(200));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(qv::mp_precision(), 200u);
  }
  void TearDown() override {
    qv::WorkBudget& b = qv::work_budget();
    b.limit = std::numeric_limits<uint64_t>::max();
    b.limit_reached = false;
    qv::mp_restore_precision(saved_);
  }
  uint64_t saved_ = 53;
};

// Runs key under a budget of allowance steps; the error text or "".
std::string run_with_budget(const char* key, const std::vector<PyValue>& args, uint64_t allowance) {
  qv::WorkBudget& b = qv::work_budget();
  b.limit = b.count + allowance;
  b.limit_reached = false;
  PyResult<PyValue> r = run(key, args);
  b.limit = std::numeric_limits<uint64_t>::max();
  b.limit_reached = false;
  return failure(r);
}

TEST_F(ProceduresCommPrecision, RaisingBodiesPutThePrecisionBackOnEveryPath) {
  struct Call {
    const char* key;
    std::vector<PyValue> args;
  };
  const std::vector<Call> calls = {
      {"mpsk_symbol_error", {S("8"), F(10)}},
      {"mpsk_symbol_error", {S("64"), F(4)}},
      {"fm_spectrum", {F(75000), F(15000), I(3)}},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.key);
    const uint64_t before = qv::work_budget().count;
    PyResult<PyValue> full = run(c.key, c.args);
    ASSERT_TRUE(full.ok()) << failure(full);
    EXPECT_EQ(qv::mp_precision(), 200u);
    const uint64_t cost = qv::work_budget().count - before;
    ASSERT_GT(cost, 10u);
    // Budgets that stop the body at every early step and at points spread
    // over the whole run, the integrand's steps included.
    std::vector<uint64_t> allowances;
    for (uint64_t a = 0; a <= 40; ++a) allowances.push_back(a);
    for (uint64_t k = 1; k < 40; ++k) allowances.push_back(cost * k / 40);
    int stopped = 0;
    for (uint64_t a : allowances) {
      std::string outcome = run_with_budget(c.key, c.args, a);
      EXPECT_EQ(qv::mp_precision(), 200u) << "allowance " << a;
      if (!outcome.empty()) {
        EXPECT_EQ(outcome, "Unsupported: work limit") << "allowance " << a;
        ++stopped;
      }
    }
    EXPECT_GT(stopped, 40);
    EXPECT_EQ(run_with_budget(c.key, c.args, cost + 1), "");
  }
  // Failures after the precision was raised, and refusals before it.
  EXPECT_EQ(failure(run("mpsk_symbol_error", {S("8"), F(4000)})), "Overflow");
  EXPECT_EQ(failure(run("mpsk_symbol_error", {F(8.0), F(10)})), "Value: M must be 2, 4, 8, 16, 32 or 64");
  EXPECT_EQ(qv::mp_precision(), 200u);
}

TEST_F(ProceduresCommPrecision, BesselKeepsThePrecisionAndComputesInDoubles) {
  PyResult<PyValue> j = sp::bessel_j(I(1), F(5.0));
  ASSERT_TRUE(j.ok()) << failure(j);
  EXPECT_TRUE(j.value().is(PyKind::Float));
  EXPECT_EQ(qv::mp_precision(), 200u);
  // A non-integral order fails inside the module call, after the raise.
  EXPECT_EQ(failure(sp::bessel_j(F(0.5), F(5.0))), "Unsupported: mpmath.besselj of a non-integer order");
  EXPECT_EQ(qv::mp_precision(), 200u);
}

}  // namespace
}  // namespace comm_oracle_test
