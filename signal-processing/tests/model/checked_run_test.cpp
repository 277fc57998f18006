/*
 * Checks how a checked run turns a body's first result into a final state, and how it runs the
 * body again to measure agreement. A scripted body stands in for a real calculation: run_script
 * loads the global script, makes the first call itself, hands the result to run_checked, and
 * returns the state, the standard error text and the call count. A first result that is a dict
 * leads to a second call whose difference becomes the residual, while errors and other values end
 * the run after one call. QV_DEBUG decides whether diagnostic lines are written, so the fixture
 * saves and restores it around each test. The last tests pin down the text helpers that give those
 * lines their exact form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/json/json.h"
#include "registration/debug_text.h"
#include "signal_processing/registration/dispatch.h"

namespace checked_run_test {
namespace {

using qv::NativeResult;
using qv::PyError;
using qv::PyResult;
using qv::PyValue;
using State = qv::NativeResult::State;

const double kInf = std::numeric_limits<double>::infinity();

PyValue F(double x) { return PyValue::from_float(x); }
// Keeps the pairs in the order written, which the test of output order depends on. The entries are
// taken by value so that each value can be moved out.
PyValue dict(std::vector<std::pair<const char*, PyValue>> entries) {
  std::vector<qv::DictPair> pairs;
  for (auto& [k, v] : entries) pairs.emplace_back(qv::value_from_str(k), std::move(v));
  return qv::dict_from_pairs(std::move(pairs));
}

// A fake body answers from a script: the first call gets `first`, every
// later call `later`. Calls are counted.
struct Script {
  int calls = 0;
  std::optional<PyResult<PyValue>> first;
  std::optional<PyResult<PyValue>> later;
};
// Global because a body receives nothing but its ProcArgs and has no other way to reach the
// script. Two scripted runs must therefore not overlap.
Script g_script;

// Dereferences the optionals without a test, so both must be set before a call. run_script sets
// both, even for tests that expect no second call.
PyResult<PyValue> scripted_body(sp::ProcArgs) {
  ++g_script.calls;
  if (g_script.calls == 1) return *g_script.first;
  return *g_script.later;
}

// Outcome of a scripted checked run, with what it wrote to standard error.
struct Outcome {
  NativeResult result;
  std::string err;
  int calls = 0;
};

Outcome run_script(PyResult<PyValue> first, PyResult<PyValue> later) {
  // Resets the call count as well as the results; otherwise the first call of a later run would be
  // answered with the second result.
  g_script = Script{};
  g_script.first = first;
  g_script.later = later;
  qv::NativeInputs inputs{{"x", qv::ArgValue::number(2.0)}};
  static const sp::ProcParam params[] = {{"x", sp::Default::Required}};
  testing::internal::CaptureStderr();
  // The first call is made here, not by run_checked. A count of 1 therefore means that run_checked
  // did not call the body again, and 2 means that it did so once.
  PyResult<PyValue> r = scripted_body({});
  Outcome run{sp::run_checked(std::move(r), inputs, scripted_body, params), "", 0};
  // Filled in after the run, as the captured text and the call count are complete only then.
  run.err = testing::internal::GetCapturedStderr();
  run.calls = g_script.calls;
  return run;
}

// Each test states QV_DEBUG itself; the variable is put back afterwards.
class CheckedRun : public testing::Test {
 protected:
  // Copies the text, because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  void SetUp() override {
    const char* v = std::getenv("QV_DEBUG");
    if (v) saved_ = v;
  }
  void TearDown() override {
    if (saved_) setenv("QV_DEBUG", saved_->c_str(), 1);
    else unsetenv("QV_DEBUG");
  }
  static void debug_on(const char* value = "1") { setenv("QV_DEBUG", value, 1); }
  static void debug_off() { unsetenv("QV_DEBUG"); }

 private:
  // Empty when the variable was not set at all, which differs from being set to an empty string.
  // TearDown needs the difference to choose between setenv and unsetenv.
  std::optional<std::string> saved_;
};

TEST_F(CheckedRun, ValueErrorFailsWithItsMessageAndRunsOnce) {
  debug_on();
  // The second result is a dict that would succeed, so a mistaken re-run would show in the count.
  // Debug output is on to prove that this failure writes no line.
  Outcome r = run_script(PyError::value("sampling rate must be a positive finite number"), dict({}));
  EXPECT_EQ(r.result.state, State::Failed);
  EXPECT_EQ(r.result.message, "sampling rate must be a positive finite number");
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.err, "");
}

TEST_F(CheckedRun, OtherFirstRunErrorsAreNotHandled) {
  struct Case {
    PyError error;
    const char* line;
  };
  const std::vector<Case> cases = {
      {PyError::zero_division(), "internal error: ZeroDivision\n"},
      {PyError::overflow(), "internal error: Overflow\n"},
      {PyError::index(), "internal error: Index\n"},
      {PyError::key("'n'"), "internal error: Key(\"'n'\")\n"},
      {PyError::unsupported("work limit"), "internal error: Unsupported(\"work limit\")\n"},
      {PyError::work_limit(), "internal error: Unsupported(\"work limit\")\n"},
      {PyError::type("say \"hi\" \\ now\nnext"),
       "internal error: Type(\"say \\\"hi\\\" \\\\ now\\nnext\")\n"},
  };
  // Being set is what turns the lines on, not the value: "1" and the empty string both give the
  // line, and only the unset variable is silent. The state and the call count are the same for all
  // three.
  for (const char* setting : std::vector<const char*>{"1", "", nullptr}) {
    if (setting) debug_on(setting);
    else debug_off();
    for (const Case& c : cases) {
      Outcome r = run_script(c.error, dict({}));
      EXPECT_EQ(r.result.state, State::NotHandled);
      EXPECT_EQ(r.calls, 1);
      EXPECT_EQ(r.err, setting ? c.line : "") << "QV_DEBUG=" << (setting ? setting : "(unset)");
    }
  }
}

TEST_F(CheckedRun, ResultThatIsNotADictIsNotHandledSilently) {
  debug_on();
  // A list is neither an error nor a dict. Unlike the errors above it writes nothing even with
  // debug output on, and the body is not called again.
  Outcome r = run_script(qv::list_from_vec({F(1.0)}), dict({}));
  EXPECT_EQ(r.result.state, State::NotHandled);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.calls, 1);
}

TEST_F(CheckedRun, AgreeingRunsGiveDoneInTheBodysOrder) {
  debug_on();
  // Includes an infinity and a string to show that equal values of these kinds count as agreement.
  // Subtracting infinity from infinity would give NaN, not the residual of 0 expected below.
  PyValue d = dict({{"snr", F(100.0)}, {"snr_db", F(20.0)}, {"rl", F(kInf)}, {"w", qv::value_from_str("hann")}});
  Outcome r = run_script(d, dict({{"snr", F(100.0)}, {"snr_db", F(20.0)}, {"rl", F(kInf)}, {"w", qv::value_from_str("hann")}}));
  ASSERT_EQ(r.result.state, State::Done);
  EXPECT_EQ(r.result.residual, 0.0);
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.result.outputs.size(), 4u);
  EXPECT_EQ(r.result.outputs[0].symbol, "snr");
  EXPECT_EQ(r.result.outputs[0].value.number_text(), "100.0");
  EXPECT_EQ(r.result.outputs[1].symbol, "snr_db");
  EXPECT_EQ(r.result.outputs[2].symbol, "rl");
  // JSON has no infinity, so it is written as a number too large for a double, which overflows
  // back to infinity when parsed as one.
  EXPECT_EQ(r.result.outputs[2].value.number_text(), "1e999");
  EXPECT_EQ(r.result.outputs[3].symbol, "w");
}

TEST_F(CheckedRun, EmptyDictsGiveDoneWithNoOutputs) {
  debug_on();
  Outcome r = run_script(dict({}), dict({}));
  ASSERT_EQ(r.result.state, State::Done);
  EXPECT_TRUE(r.result.outputs.empty());
  // With nothing to compare, the residual is 0 and not NaN, so no failure line is written.
  EXPECT_EQ(r.result.residual, 0.0);
  EXPECT_EQ(r.err, "");
}

TEST_F(CheckedRun, SecondRunOutcomes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    PyResult<PyValue> later;
    double residual;
    const char* lines;
  };
  // The first run gives y = 1.0 in every case. Value and overflow errors in the second run,
  // missing or extra keys and an infinity against a finite value give an infinite residual.
  // Unsupported errors and a result that is not a dict give NaN, with a line naming the error
  // first. For finite values the difference is relative: 1.0 against 1.5 gives 0.5 / 1.5, or
  // 0.333.
  const std::vector<Case> cases = {
      {"unsupported", PyError::unsupported("work limit"), nan,
       "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
      {"work limit", PyError::work_limit(), nan,
       "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
      {"overflow", PyError::overflow(), kInf, "check failed: residual inf\n"},
      {"value", PyError::value("bad"), kInf, "check failed: residual inf\n"},
      {"not a dict", qv::list_from_vec({}), nan,
       "check error: Unsupported(\"method .items\")\ncheck failed: residual NaN\n"},
      {"differs", dict({{"y", F(1.5)}}), 0.3333333333333333,
       "check failed: residual 0.3333333333333333\n"},
      {"tiny", dict({{"y", F(1.0 + 2.5e-7)}}), 2.499999375349601e-07,
       "check failed: residual 0.0000002499999375349601\n"},
      {"infinite against finite", dict({{"y", F(kInf)}}), kInf, "check failed: residual inf\n"},
      {"key missing from the re-run", dict({}), kInf, "check failed: residual inf\n"},
      {"extra key", dict({{"y", F(1.0)}, {"z", F(1.0)}}), kInf, "check failed: residual inf\n"},
  };
  for (const Case& c : cases) {
    debug_on();
    Outcome r = run_script(dict({{"y", F(1.0)}}), c.later);
    // A failed check does not withdraw the answer. The state is still Done and the output is the
    // one from the first run; the disagreement shows in the residual and the debug lines.
    ASSERT_EQ(r.result.state, State::Done) << c.name;
    ASSERT_EQ(r.result.outputs.size(), 1u) << c.name;
    EXPECT_EQ(r.result.outputs[0].symbol, "y");
    EXPECT_EQ(r.calls, 2) << c.name;
    // NaN does not equal itself, so it needs its own branch. The sign bit is checked too, since a
    // NaN may carry one.
    if (std::isnan(c.residual)) {
      EXPECT_TRUE(std::isnan(r.result.residual)) << c.name;
      EXPECT_FALSE(std::signbit(r.result.residual)) << c.name;
    } else {
      EXPECT_EQ(r.result.residual, c.residual) << c.name;
    }
    EXPECT_EQ(r.err, c.lines) << c.name;
    debug_off();
    // The same script with the variable unset must write nothing. The next case then has to turn
    // debug output on again, which is why that call is inside the loop.
    Outcome quiet = run_script(dict({{"y", F(1.0)}}), c.later);
    EXPECT_EQ(quiet.err, "") << c.name;
  }
}

// 1 / 1e9 is the double 1e-9 itself: at the limit, no line; just above it,
// the line.
TEST_F(CheckedRun, ResidualAtTheLimitWritesNoLine) {
  // The empty value still counts as set. With the variable unset, the silence expected at the
  // limit would prove nothing.
  debug_on("");
  Outcome at = run_script(dict({{"y", F(999999999.0)}}), dict({{"y", F(1e9)}}));
  EXPECT_EQ(at.result.residual, 1e-9);
  EXPECT_EQ(at.err, "");
  // The difference is again 1, but divided by 999999999.5 it comes to about 1.0000000005e-9, just
  // over the limit. Both inputs are exact doubles, so rounding of the literals does not blur the
  // result.
  Outcome above = run_script(dict({{"y", F(999999998.5)}}), dict({{"y", F(999999999.5)}}));
  EXPECT_GT(above.result.residual, 1e-9);
  EXPECT_EQ(above.err, "check failed: residual " + sp::residual_text(above.result.residual) + "\n");
}

TEST(ModelDebugText, QuotedLiterals) {
  struct Case {
    // A std::string and not a C string, because one case holds a NUL byte in the middle and needs
    // its length of 7 stated to keep the part after it.
    std::string text;
    const char* quoted;
  };
  const std::vector<Case> cases = {
      {"plain 'n'", "\"plain 'n'\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {std::string("nul\0end", 7), "\"nul\\0end\""},
      {"bell\x07", "\"bell\\u{7}\""},
      {"del\x7f", "\"del\\u{7f}\""},
      {"caf\xc3\xa9 \xce\xbb", "\"caf\xc3\xa9 \xce\xbb\""},
      {"e\xcc\x81", "\"e\\u{301}\""},              // combining acute accent
      {"nbsp\xc2\xa0", "\"nbsp\\u{a0}\""},          // a separator other than space
      {"zw\xe2\x80\x8b", "\"zw\\u{200b}\""},        // zero width space (format)
      {"bad\xff", "\"bad\\u{fffd}\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(sp::debug_quoted(c.text), c.quoted) << c.quoted;
}

// Kinds with a message print it quoted in brackets, even when it is empty, and the others print
// the bare name. A key error's own single quotes stay inside the double ones.
TEST(ModelDebugText, ErrorDebugText) {
  EXPECT_EQ(sp::py_error_debug(PyError::value("m")), "Value(\"m\")");
  EXPECT_EQ(sp::py_error_debug(PyError::zero_division()), "ZeroDivision");
  EXPECT_EQ(sp::py_error_debug(PyError::overflow()), "Overflow");
  EXPECT_EQ(sp::py_error_debug(PyError::type("m")), "Type(\"m\")");
  EXPECT_EQ(sp::py_error_debug(PyError::key("'n'")), "Key(\"'n'\")");
  EXPECT_EQ(sp::py_error_debug(PyError::index()), "Index");
  EXPECT_EQ(sp::py_error_debug(PyError::unsupported("m")), "Unsupported(\"m\")");
  EXPECT_EQ(sp::py_error_debug(PyError::other("")), "Other(\"\")");
}

TEST(ModelDebugText, ResidualText) {
  struct Case {
    double x;
    const char* text;
  };
  // The text is plain decimal without an exponent, however small or large the number, and whole
  // numbers have no trailing ".0". The last case is the next double after 1, so enough digits must
  // be written to tell the two apart.
  const std::vector<Case> cases = {
      {2.5e-7, "0.00000025"}, {0.0, "0"},       {3.0, "3"},
      {0.2, "0.2"},           {kInf, "inf"},    {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {1e21, "1000000000000000000000"}, {1.0000000000000002, "1.0000000000000002"},
  };
  for (const Case& c : cases) EXPECT_EQ(sp::residual_text(c.x), c.text);
}

}  // namespace
}  // namespace checked_run_test
