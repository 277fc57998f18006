// String methods, slicing, list insert/pop and set operations against
// results computed by CPython (tools/oracle/strings/gen_strings_cases.py).
#include <fstream>
#include <sstream>

#include "qv_engine/json/json.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "strings_support.h"

namespace qv::strtest {
namespace cpython_cases_test {
namespace {

// Turns a fixture value into a runtime value, recursing into containers. JSON has no tuple or set,
// so these are written as objects, {"t": [...]} and {"set": [...]}; an object passed here must
// have one of the two keys. Plain arrays become lists.
PyValue from_json(const Json& j) {
  switch (j.type()) {
    case Json::Type::Null:
      return PyValue::none();
    case Json::Type::Bool:
      return PyValue::from_bool(j.as_bool());
    case Json::Type::Number:
      // The digits are read from the number's text, so 64-bit integers do not lose precision
      // through a double. stoll throws beyond that range and stops at a decimal point, so fixture
      // numbers have to be 64-bit integers.
      return PyValue::from_int(std::stoll(std::string(j.number_text())));
    case Json::Type::String:
      return value_from_str(j.as_string());
    case Json::Type::Array: {
      std::vector<PyValue> items;
      for (const Json& x : j.items()) items.push_back(from_json(x));
      return list_from_vec(std::move(items));
    }
    case Json::Type::Object: {
      std::vector<PyValue> items;
      const Json* t = j.find("t");
      const Json* s = j.find("set");
      for (const Json& x : (t ? t : s)->items()) items.push_back(from_json(x));
      return t ? tuple_from_vec(std::move(items)) : set_from_vec(std::move(items));
    }
  }
  return PyValue::none();
}

// A missing key and a JSON null both mean an omitted slice bound, which differs from 0.
std::optional<int64_t> opt_int(const Json* j) {
  if (!j || j->is_null()) return std::nullopt;
  return std::stoll(std::string(j->number_text()));
}

// Translates CPython's exception names into the kind names compared in matches(). A name outside
// these four becomes "?", which equals none of them, so a new exception type in the fixture needs
// a line here.
const char* error_kind(const std::string& python_name) {
  if (python_name == "ValueError") return "Value";
  if (python_name == "TypeError") return "Type";
  if (python_name == "IndexError") return "Index";
  if (python_name == "KeyError") return "Key";
  return "?";
}

// Whether the result matches CPython's; sets are compared as sets.
::testing::AssertionResult matches(const PyResult<PyValue>& got, const Json& expected) {
  // Error cases are handled before from_json, which knows only the "t" and "set" objects. Just the
  // kind is compared; the message may differ from CPython's.
  if (expected.is_object() && expected.find("err")) {
    std::string want = error_kind(expected.find("err")->as_string());
    if (got.ok()) return ::testing::AssertionFailure() << "got " << repr_value(got.value()) << ", want " << want;
    if (error_kind_name(got.error().kind) != want)
      return ::testing::AssertionFailure() << "got error " << got.error().diagnostic() << ", want " << want;
    return ::testing::AssertionSuccess();
  }
  if (!got.ok()) return ::testing::AssertionFailure() << "got error " << got.error().diagnostic();
  PyValue want = from_json(expected);
  const PyValue& v = got.value();
  // The order of items in a set can differ from CPython's, so comparing reprs would fail on equal
  // sets.
  if (want.is(PyKind::Set)) {
    if (!v.is(PyKind::Set)) return ::testing::AssertionFailure() << "not a set: " << repr_value(v);
    const auto& a = v.seq().items;
    const auto& b = want.seq().items;
    // Set items are distinct, so equal sizes and each item of one found in the other are enough to
    // prove them equal.
    bool same = a.size() == b.size();
    for (const PyValue& x : a) {
      bool found = false;
      for (const PyValue& y : b) found = found || value_eq(x, y);
      same = same && found;
    }
    if (!same) return ::testing::AssertionFailure() << repr_value(v) << " is not the set " << repr_value(want);
    return ::testing::AssertionSuccess();
  }
  // repr tells kinds apart (True from 1, tuples from lists) as well as values.
  if (repr_value(v) != repr_value(want))
    return ::testing::AssertionFailure() << "got " << repr_value(v) << ", want " << repr_value(want);
  return ::testing::AssertionSuccess();
}

// Each case holds an operation "op", a receiver "r" and the expected outcome "e". Slices go to
// py_slice with their three bounds; the rest name a method "m" with arguments "a" and go through
// the general method call.
TEST(CPythonCases, AllAgree) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/strings/strings_cases.json", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  std::stringstream text;
  text << in.rdbuf();
  JsonParse parsed = json_parse(text.str());
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  size_t checked = 0;
  for (const Json& c : parsed.value.items()) {
    const std::string& op = c.find("op")->as_string();
    PyValue recv = from_json(*c.find("r"));
    // The whole case as JSON, so that a failure can be traced to its entry among thousands.
    std::string label = json_write(c);
    if (op == "slice") {
      auto r = py_slice(recv, opt_int(c.find("start")), opt_int(c.find("stop")), opt_int(c.find("step")));
      EXPECT_TRUE(matches(r, *c.find("e"))) << label;
    } else {
      // The receiver of a set case is stored as a sequence; building the set here folds duplicates
      // before the method runs.
      if (op == "set") recv = set_from_vec(recv.seq().items);  // distinct items
      std::vector<PyValue> args;
      for (const Json& a : c.find("a")->items()) args.push_back(from_json(a));
      auto r = py_call_method(recv, c.find("m")->as_string(), args);
      EXPECT_TRUE(matches(r, *c.find("e"))) << label;
      // Present for cases that also record the receiver after the call. It has to be compared
      // after the call, and by repr, so order and kinds count.
      if (const Json* after = c.find("after")) {
        EXPECT_EQ(repr_value(recv), repr_value(from_json(*after))) << label;
      }
    }
    ++checked;
  }
  // An empty or cut-down fixture would otherwise pass with little or nothing checked.
  EXPECT_GT(checked, 5000u);
}

}  // namespace
}  // namespace cpython_cases_test
}  // namespace qv::strtest
