// The regex operations against CPython's re on the committed fixture
// (tools/oracle/regex/gen_regex.py). The fixture holds only operations where
// the engine's empty-match rule gives what CPython gives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "qv_engine/json/json.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace cpython_fixture_test {
namespace {

// Spans of a Match in characters, null for a group that did not take part.
Json spans_json(const PyValue& v) {
  // No match at all is a bare null, distinct from a match whose groups are partly null.
  if (v.is(PyKind::None)) return Json::null();
  const ReMatch& m = re_match_of(v);
  std::vector<Json> groups;
  for (const ReSpan& s : m.spans) {
    if (!s.present) {
      groups.push_back(Json::null());
      continue;
    }
    // The spans hold byte offsets while the fixture counts characters as CPython does, so both
    // ends are converted against the match's own text.
    groups.push_back(Json::array({Json::number_i64(int64_t(char_offset(m.text_view(), s.start))),
                                  Json::number_i64(int64_t(char_offset(m.text_view(), s.end)))}));
  }
  return Json::array(std::move(groups));
}

// Recurses through containers. Lists and tuples both become arrays, since JSON has no tuple, so
// this comparison cannot tell them apart. Any other kind becomes a descriptive string, which shows
// up in the failure message as a mismatch.
Json value_json(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None:
      return Json::null();
    case PyKind::Str:
      return Json::string(std::string(v.str()));
    case PyKind::List: {
      std::vector<Json> items;
      for (const PyValue& x : v.seq().items) items.push_back(value_json(x));
      return Json::array(std::move(items));
    }
    case PyKind::Tuple: {
      std::vector<Json> items;
      for (const PyValue& x : v.tuple().items) items.push_back(value_json(x));
      return Json::array(std::move(items));
    }
    default:
      return Json::string("unexpected " + repr_value(v));
  }
}

// Reads the number's own text, so a large integer does not pass through a double.
int64_t as_i64(const Json& j) { return std::stoll(std::string(j.number_text())); }

TEST(RegexCPython, OperationsAgreeWithFixture) {
  // Binary mode keeps the bytes as they are on every platform. The path is joined at compile time
  // from the QV_SOURCE_DIR string literal.
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/regex/regex_cases.json", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  JsonParse parsed = json_parse(buffer.str());
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  size_t checked = 0;
  // Each case holds a pattern p, a subject s and a list ops of [name, argument, expected] triples,
  // so one compiled pattern serves several operations.
  for (const Json& c : parsed.value.items()) {
    const std::string& pattern = c.find("p")->as_string();
    PyValue text = value_from_str(c.find("s")->as_string());
    auto compiled = re_compile(pattern);
    ASSERT_TRUE(compiled.ok()) << pattern << ": " << compiled.error().message;
    // Refers into the value held by compiled, which lives until the end of this case.
    const RePattern& rp = re_pattern_of(compiled.value());
    for (const Json& op : c.find("ops")->items()) {
      const std::string& name = op.items()[0].as_string();
      const Json& arg = op.items()[1];
      const Json& want = op.items()[2];
      PyResult<PyValue> got = PyValue::none();
      Json got_json;
      // These three share an entry point that takes the name, and their argument is a start
      // position. They are compared by group spans, the others by the values they return.
      if (name == "search" || name == "match" || name == "fullmatch") {
        got = re_match(rp, name, text, as_i64(arg));
        if (got.ok()) got_json = spans_json(got.value());
      } else {
        // The number is a start position for findall but a limit on the splits for split. Any
        // remaining name is treated as sub, whose argument is the replacement string.
        if (name == "findall") got = re_findall(rp, text.str(), as_i64(arg));
        else if (name == "split") got = re_split(rp, text.str(), as_i64(arg));
        else got = re_sub(rp, value_from_str(arg.as_string()), text);
        if (got.ok()) got_json = value_json(got.value());
      }
      std::string where = "pattern " + repr_str(pattern) + " on " + repr_str(text.str()) + ": " +
                          name + " " + json_write(arg);
      // Checked before comparing, because got_json is filled in only when the operation succeeded.
      ASSERT_TRUE(got.ok()) << where << ": " << got.error().message;
      // Both sides go through the same writer, so spacing in the fixture file does not matter.
      EXPECT_EQ(json_write(got_json), json_write(want)) << where;
      ++checked;
    }
  }
  // Guards against a truncated fixture passing with few or no operations run.
  EXPECT_GT(checked, 5000u);
}

}  // namespace
}  // namespace cpython_fixture_test
}  // namespace qv
