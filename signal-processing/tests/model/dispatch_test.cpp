/*
 * Checks how a procedure key and a set of named inputs turn into a call of a native body, and how
 * the shared model record is loaded once and handed out. The dispatch tests swap a table entry's
 * body for one that writes its arguments to g_calls, then compare the argument lists of the two
 * runs that one dispatch makes. The gate tests build a ModelGate of their own around a loader that
 * counts in g_loads or fails a set number of times first. These globals outlive a test, so each
 * test that reads them resets them before the calls it measures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/runtime/text.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/model_document.h"
#include "signal_processing/registration/registered_model.h"

namespace dispatch_test {
namespace {

using qv::ArgValue;
using qv::NativeInputs;
using qv::NativeResult;
using qv::PyResult;
using qv::PyValue;
using State = qv::NativeResult::State;

// A body that records the repr of each argument, call by call, and returns
// an empty dict.
std::vector<std::vector<std::string>> g_calls;

PyResult<PyValue> recording_body(sp::ProcArgs args) {
  std::vector<std::string> reprs;
  for (const PyValue& a : args) reprs.push_back(qv::repr_value(a));
  g_calls.push_back(std::move(reprs));
  // The same empty dict on both runs, which the tests below expect to end as Done with a residual
  // of 0.0.
  return qv::dict_from_pairs({});
}

// The table's entry for key with the recording body in place of its own.
sp::ProcEntry recording_entry(const char* key) {
  // The entry is held by value, so the recording body goes into this copy and the table keeps its
  // own.
  std::optional<sp::ProcEntry> e = sp::find_proc_entry(key);
  // A mistyped key throws here and fails the test that asked for it, before an empty optional is
  // used.
  if (!e) throw std::runtime_error(std::string("no entry ") + key);
  e->body = recording_body;
  return *e;
}

// A given value for an input of the declared type.
ArgValue sample_for(const std::string& type) {
  // The reprs of these samples are 3, [1.0], 'hann' and 2.0. The expected lists in
  // DefaultsOfTheOptionalInputs are spelled with them, so a change here must be carried over
  // there.
  if (type == "integer") return ArgValue::integer(3);
  if (type == "vector") return ArgValue::vector({1.0});
  if (type == "choice") return ArgValue::text("hann");
  return ArgValue::number(2.0);
}

TEST(ModelDispatch, KeysMatchExactly) {
  // Near misses of real keys: another case, a space before or after, a letter too few or too many.
  // None may be trimmed, folded or matched by prefix.
  for (const char* key : {"THD", "thd ", " thd", "", "th", "thdx", "Alias_frequency",
                          "window_mainlobe_widths", "zzz", "aaa"}) {
    NativeResult r;
    // Starts as Done, so that NotHandled below can only have been written by the dispatcher.
    r.state = State::Done;
    sp::native_dispatch(r, key, NativeInputs{{"V", ArgValue::vector({1.0, 0.1})}});
    EXPECT_EQ(r.state, State::NotHandled) << "'" << key << "'";
    EXPECT_FALSE(sp::find_proc_entry(key)) << "'" << key << "'";
  }
  // The way back: each entry must be found under its own key with its own body. Two entries with
  // one key and different bodies would fail here.
  for (size_t i = 0; i < sp::proc_entry_count(); ++i) {
    sp::ProcEntry e = sp::proc_entry_at(i);
    std::optional<sp::ProcEntry> found = sp::find_proc_entry(e.key);
    ASSERT_TRUE(found) << e.key;
    EXPECT_EQ(found->key, e.key);
    EXPECT_EQ(found->body, e.body);
  }
}

// The table agrees with the model document: the same keys, and per key the
// same input symbols in the same order, optional exactly where the document
// says "required" false.
TEST(ModelDispatch, TableAgreesWithTheModelDocument) {
  const qv::Model& m = sp::registered_model();
  // With equal counts and distinct document keys, finding an entry for each procedure leaves no
  // table entry over.
  ASSERT_EQ(sp::proc_entry_count(), m.procedures.size());
  int optional_inputs = 0;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp::ProcEntry> e = sp::find_proc_entry(p.key);
    ASSERT_TRUE(e) << p.key;
    // Must hold before the loop reads both lists with one index.
    ASSERT_EQ(e->params.size(), p.inputs.size()) << p.key;
    for (size_t i = 0; i < p.inputs.size(); ++i) {
      EXPECT_EQ(e->params[i].symbol, p.inputs[i].symbol) << p.key;
      EXPECT_EQ(e->params[i].optional(), !p.inputs[i].required) << p.key << " " << p.inputs[i].symbol;
      if (e->params[i].optional()) ++optional_inputs;
    }
  }
  // One more than the 12 procedures counted in the next test, since quarter_wave_transformer has
  // two optional inputs, f and vf.
  EXPECT_EQ(optional_inputs, 13);
}

// Leaving every optional input out passes the fixed defaults, on the first
// run and again on the re-run.
TEST(ModelDispatch, DefaultsOfTheOptionalInputs) {
  // Reprs in call order: the samples of the required inputs, then the defaults.
  // quarter_wave_transformer reads 2.0 for RL, 2.0 for Z0, None for f and 1.0 for vf.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"coax_impedance", {"2.0", "2.0", "1.0"}},
      {"dc_gain", {"[1.0]", "None"}},
      {"fm_spectrum", {"2.0", "2.0", "1"}},
      {"frequency_response", {"[1.0]", "2.0", "2.0", "None"}},
      {"group_delay", {"[1.0]", "2.0", "2.0", "None"}},
      {"haar_dwt", {"[1.0]", "1"}},
      {"input_impedance", {"2.0", "2.0", "2.0", "0.0"}},
      {"inverse_dft", {"[1.0]", "None"}},
      {"quarter_wave_transformer", {"2.0", "2.0", "None", "1.0"}},
      {"reflection_coefficient", {"2.0", "2.0", "0.0"}},
      {"window_coefficients", {"'hann'", "3", "'symmetric'"}},
      {"window_mainlobe_width", {"'hann'", "3", "None"}},
  };
  const qv::Model& m = sp::registered_model();
  int procedures_with_optional = 0;
  for (const qv::Procedure& p : m.procedures) {
    NativeInputs inputs;
    bool has_optional = false;
    for (const qv::InputSpec& in : p.inputs) {
      // Only required inputs are given, so what stands in an optional place of g_calls comes from
      // the dispatcher.
      if (in.required) inputs.emplace(in.symbol, sample_for(in.type));
      else has_optional = true;
    }
    if (!has_optional) continue;
    ++procedures_with_optional;
    auto want = expected.find(p.key);
    // A procedure with an optional input but no row above stops the test here. A row without its
    // procedure shows in the final count, as there are 12 rows.
    ASSERT_NE(want, expected.end()) << p.key;
    g_calls.clear();
    NativeResult r = sp::dispatch_entry(recording_entry(p.key.c_str()), inputs);
    EXPECT_EQ(r.state, State::Done) << p.key;
    EXPECT_EQ(r.residual, 0.0) << p.key;
    // One dispatch calls the body twice, and indexes 0 and 1 below need both records.
    ASSERT_EQ(g_calls.size(), 2u) << p.key;
    EXPECT_EQ(g_calls[0], want->second) << p.key;
    EXPECT_EQ(g_calls[1], want->second) << p.key;
  }
  EXPECT_EQ(procedures_with_optional, 12);
}

// A given optional input replaces its default, while one left out beside it still gets its own:
// with vf = 0.66 and no f, the body receives None and 0.66.
TEST(ModelDispatch, GivenOptionalInputsPassThrough) {
  struct Case {
    const char* key;
    NativeInputs inputs;
    std::vector<std::string> args;
  };
  // ArgValue::number stays a float for whole values, so 100 reads 100.0 and 1e9 reads
  // 1000000000.0, while ArgValue::integer(8) reads 8.
  const std::vector<Case> cases = {
      {"quarter_wave_transformer",
       {{"RL", ArgValue::number(100)}, {"Z0", ArgValue::number(50)}, {"vf", ArgValue::number(0.66)}},
       {"100.0", "50.0", "None", "0.66"}},
      {"quarter_wave_transformer",
       {{"RL", ArgValue::number(100)}, {"Z0", ArgValue::number(50)}, {"f", ArgValue::number(1e9)}},
       {"100.0", "50.0", "1000000000.0", "1.0"}},
      {"window_coefficients",
       {{"window", ArgValue::text("hann")}, {"N", ArgValue::integer(8)}, {"form", ArgValue::text("periodic")}},
       {"'hann'", "8", "'periodic'"}},
      {"window_coefficients",
       {{"window", ArgValue::text("hann")}, {"N", ArgValue::integer(8)}, {"form", ArgValue::text("symmetric")}},
       {"'hann'", "8", "'symmetric'"}},
      {"dc_gain", {{"b", ArgValue::vector({1, 2})}, {"a", ArgValue::vector({1, -0.5})}},
       {"[1.0, 2.0]", "[1.0, -0.5]"}},
      // A variant other than the declared one is converted and passed on.
      {"alias_frequency", {{"f", ArgValue::text("ten")}, {"fs", ArgValue::integer(8)}}, {"'ten'", "8"}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    NativeResult r = sp::dispatch_entry(recording_entry(c.key), c.inputs);
    EXPECT_EQ(r.state, State::Done) << c.key;
    ASSERT_EQ(g_calls.size(), 2u) << c.key;
    EXPECT_EQ(g_calls[0], c.args) << c.key;
    EXPECT_EQ(g_calls[1], c.args) << c.key;
  }
}

// A missing required input ends the call as NotHandled before the first run, and an optional input
// given beside the gap does not make up for it.
TEST(ModelDispatch, MissingRequiredInputNeverCallsTheBody) {
  struct Case {
    const char* key;
    NativeInputs inputs;
  };
  // The second case gives F where alias_frequency takes f: symbols match by exact case, so f
  // counts as missing.
  const std::vector<Case> cases = {
      {"alias_frequency", {{"fs", ArgValue::number(8000)}}},
      {"alias_frequency", {{"F", ArgValue::number(1)}, {"fs", ArgValue::number(8000)}}},
      {"quarter_wave_transformer", {{"RL", ArgValue::number(100)}, {"f", ArgValue::number(1e9)}}},
      {"window_coefficients", {{"window", ArgValue::text("hann")}, {"form", ArgValue::text("periodic")}}},
      {"thd", {}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    NativeResult r = sp::dispatch_entry(recording_entry(c.key), c.inputs);
    EXPECT_EQ(r.state, State::NotHandled) << c.key;
    EXPECT_TRUE(g_calls.empty()) << c.key;
  }
}

// The dispatcher reaches the table's own bodies: whatever a body answers,
// the call ends in one of the three outcomes.
TEST(ModelDispatch, EveryKeyReachesItsBody) {
  const qv::Model& m = sp::registered_model();
  for (const qv::Procedure& p : m.procedures) {
    NativeInputs inputs;
    // Optional inputs are filled too, and each choice input gets 'hann' whatever its choices are,
    // so a body may refuse its arguments. The check below allows for that.
    for (const qv::InputSpec& in : p.inputs) inputs.emplace(in.symbol, sample_for(in.type));
    NativeResult r;
    sp::native_dispatch(r, p.key, inputs);
    EXPECT_TRUE(r.state == State::Done || r.state == State::Failed || r.state == State::NotHandled);
  }
}

TEST(ModelRegistered, RecordAndNativeEntry) {
  const qv::Model& m = sp::registered_model();
  EXPECT_EQ(m.model, "signal_processing");
  EXPECT_EQ(m.version, "1.0.3");
  EXPECT_EQ(m.procedures.size(), 74u);
  for (const qv::Procedure& p : m.procedures) EXPECT_TRUE(p.native) << p.key;
  // load_model leaves this entry unset, as load_model_test.cpp expects, so finding it set shows
  // that registration added it after loading.
  ASSERT_TRUE(static_cast<bool>(m.native));
  NativeResult r;
  r.state = State::Done;
  m.native(r, "THD", NativeInputs{});
  EXPECT_EQ(r.state, State::NotHandled);
  // A second call returns the same object, so a reference kept from the first still points to the
  // one record.
  EXPECT_EQ(&sp::registered_model(), &m);
}

TEST(ModelRegistered, TwoThreadsGetTheSameRecord) {
  const qv::Model* seen[2] = {nullptr, nullptr};
  // Both threads spin on this flag until they are running, which brings their two calls close
  // together.
  std::atomic<bool> go{false};
  std::thread a([&] {
    while (!go) {
    }
    seen[0] = &sp::registered_model();
  });
  std::thread b([&] {
    while (!go) {
    }
    seen[1] = &sp::registered_model();
  });
  go = true;
  // The joins order the threads' plain writes to seen before the reads below; without them this
  // would be a data race.
  a.join();
  b.join();
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], &sp::registered_model());
}

// The gate with a counting loader: two threads at once load once.
std::atomic<int> g_loads{0};
qv::ModelLoad counting_loader(std::string_view doc) {
  // Counted before the pause, so a second thread let in during the 20 ms would bring the count to
  // 2.
  ++g_loads;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race
  return qv::load_model(doc);
}

TEST(ModelRegistered, GateLoadsOnceAcrossThreads) {
  g_loads = 0;
  // A fresh gate, since the one behind registered_model may have loaded in an earlier test.
  sp::ModelGate gate(sp::model_document(), counting_loader);
  const qv::Model* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = &gate.get(); });
  std::thread b([&] { seen[1] = &gate.get(); });
  a.join();
  b.join();
  EXPECT_EQ(g_loads.load(), 1);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(&gate.get(), seen[0]);
  EXPECT_EQ(g_loads.load(), 1);
  // counting_loader returns what load_model built, with native unset, so the gate has filled it
  // in.
  EXPECT_TRUE(static_cast<bool>(seen[0]->native));
}

// A loader error is fatal with its fixed message; the gate stays open, so a
// later call runs the loader again.
int g_failures_left = 0;
qv::ModelLoad flaky_loader(std::string_view doc) {
  ++g_loads;
  if (g_failures_left > 0) {
    --g_failures_left;
    // Holds quotes, a line break and a backslash, the characters whose escaping the test below
    // checks.
    return qv::fail(std::string("bad \"forms\"\nat\\end"));
  }
  return qv::load_model(doc);
}

TEST(ModelRegistered, LoaderErrorIsFatalAndRetried) {
  g_loads = 0;
  // Two failures, then success: the count goes to 1 and 2 with an error each, to 3 with the model,
  // and stays at 3 on the last get.
  g_failures_left = 2;
  sp::ModelGate gate(sp::model_document(), flaky_loader);
  for (int i = 0; i < 2; ++i) {
    try {
      (void)gate.get();
      ADD_FAILURE() << "no fatal error";
    } catch (const sp::ModelDataError& e) {
      // The loader's text appears in double quotes with its quotes, line break and backslash
      // escaped, so the message keeps to one line.
      EXPECT_STREQ(e.what(), "the bundled model data is valid: \"bad \\\"forms\\\"\\nat\\\\end\"");
    }
  }
  EXPECT_EQ(g_loads.load(), 2);
  const qv::Model& m = gate.get();
  EXPECT_EQ(g_loads.load(), 3);
  EXPECT_EQ(m.procedures.size(), 74u);
  EXPECT_EQ(&gate.get(), &m);
  EXPECT_EQ(g_loads.load(), 3);
}

TEST(ModelRegistered, UnreadableDocumentNamesTheReadersError) {
  sp::ModelGate gate("{\"model\": ", qv::load_model);
  try {
    (void)gate.get();
    ADD_FAILURE() << "no fatal error";
  } catch (const sp::ModelDataError& e) {
    std::string what = e.what();
    // rfind from position 0 tests for a prefix. The column and the reader's own wording are left
    // open, so only the frame of the message is fixed here.
    EXPECT_EQ(what.rfind("the bundled model data is valid: \"", 0), 0u) << what;
    EXPECT_NE(what.find(" at line 1 column "), std::string::npos) << what;
    EXPECT_EQ(what.back(), '"');
  }
}

}  // namespace
}  // namespace dispatch_test
