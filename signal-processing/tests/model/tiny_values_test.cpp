// Inputs whose intermediates leave the range of the doubles (squares and
// products below about 1e-308, ratios above about 1e308) while the answer is
// an ordinary double: solved with that double, never with a zero, an
// infinity or a peak that the lost intermediate made, or refused as beyond
// the range. The expected answers come from mpmath at 60 digits
// (tools/oracle/underflow).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/float_text.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_numbers.h"

namespace tiny_values_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using qv::Json;
using sp_test::close_to_truth;
using sp_test::json_number;
using sp_test::output_of;
using qv::Outcome;

// One expected output. differences() looks at exact first, then at list, and otherwise compares
// numbers[0], so a plain number output needs at least one entry in numbers.
struct Expected {
  std::string symbol;
  std::vector<double> numbers;  // one for a number output
  bool list = false;
  std::string exact;  // an integer or text output, as written
};

struct Case {
  std::string key, what;
  int line = 0;
  std::vector<GivenInput> inputs;
  std::vector<Expected> outputs;
  bool refused = false;
};

// The whole text has to be a number: "1.5x" stops before the x and records a failure. The failure
// does not stop the loading; text that does not parse at all comes back as 0.0.
double number_of(std::string_view text) {
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << "not a number: " << text;
  return v;
}

// Empty parts in the middle are kept, but nothing follows a trailing separator: "a,b," gives two
// parts and an empty string gives none. The loader therefore skips empty lines before it reads
// f[0].
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

const qv::Procedure* procedure(const std::string& key) {
  for (const qv::Procedure& p : sp::registered_model().procedures)
    if (p.key == key) return &p;
  return nullptr;
}

// A number for an input: an integer where the input is declared one.
InputValue number_input(const std::string& key, const std::string& name, double x) {
  // An unknown key or symbol falls through to a plain number. The cast drops any fraction, so an
  // integer input is expected to be whole in the fixture.
  if (const qv::Procedure* p = procedure(key))
    for (const qv::InputSpec& spec : p->inputs)
      if (spec.symbol == name && spec.type == "integer") return InputValue::integer(static_cast<int64_t>(x));
  return InputValue::number(x);
}

// Reads tab-separated lines whose first field says what they add to the current case. Only an
// "end" line stores the case, so one without it is overwritten by the next "case". A missing field
// makes at() throw, which fails the test.
std::vector<Case> load_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/underflow/tiny_cases.txt");
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<Case> cases;
  Case c;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '\t');
    const std::string& head = f[0];
    if (head == "case") {
      // Sets every field anew, since c may have been moved from at the last "end". It has to
      // precede the "in" lines, because number_input looks up the declared type by c.key.
      c = Case{f.at(1), f.at(2), number, {}, {}, false};
    } else if (head == "in") {
      c.inputs.push_back({f.at(1), number_input(c.key, f.at(1), number_of(f.at(2)))});
    } else if (head == "list") {
      std::vector<Json> items;
      // The item text goes into the JSON number as written, without a detour through number_of and
      // a double.
      for (const std::string& x : split(f.at(2), ',')) items.push_back(Json::number(x));
      c.inputs.push_back({f.at(1), InputValue::json(Json::array(std::move(items)))});
    } else if (head == "text") {
      c.inputs.push_back({f.at(1), InputValue::text(f.at(2))});
    } else if (head == "out" || head == "outlist") {
      Expected e{f.at(1), {}, head == "outlist", ""};
      for (const std::string& x : split(f.at(2), ',')) e.numbers.push_back(number_of(x));
      c.outputs.push_back(std::move(e));
    } else if (head == "exact") {
      c.outputs.push_back({f.at(1), {}, false, f.at(2)});
    } else if (head == "refused") {
      c.refused = true;
    } else if (head == "end") {
      cases.push_back(std::move(c));
    } else {
      // An unknown first field is a failure, so a misspelt line cannot quietly drop an input or a
      // check.
      ADD_FAILURE() << "line " << number << ": " << line;
    }
  }
  return cases;
}

std::string number_text(const Json& j) {
  return j.is_number() ? std::string(j.number_text()) : qv::json_write(j).substr(0, 60);
}

// What differs from the expected answer, or nothing.
std::string differences(const Case& c, const Answer& a) {
  // For a refused case the outcome and the range sentence decide alone; outputs listed in the
  // fixture are not compared.
  if (c.refused) {
    if (a.outcome != Outcome::InvalidInput) return "not refused: " + std::string(qv::outcome_text(a.outcome));
    if (a.message.find("goes beyond the range of floating-point numbers") == std::string::npos)
      return "refused without the range sentence: " + a.message;
    return "";
  }
  if (a.outcome != Outcome::Solved) return std::string(qv::outcome_text(a.outcome)) + ": " + a.message;
  std::string out;
  for (const Expected& e : c.outputs) {
    const Json* got = output_of(a, e.symbol);
    if (got == nullptr) {
      out += " " + e.symbol + " missing;";
      continue;
    }
    // Compared as text with no tolerance: a string without its quotes, anything else as its JSON,
    // so an integer 3 has to be written exactly "3".
    if (!e.exact.empty()) {
      const std::string text = got->is_string() ? got->as_string() : qv::json_write(*got);
      if (text != e.exact) out += " " + e.symbol + " = " + text + ", not " + e.exact + ";";
      continue;
    }
    if (e.list) {
      // The size is checked first because the loop below indexes the answer by the positions of
      // the expected list.
      if (!got->is_array() || got->items().size() != e.numbers.size()) {
        out += " " + e.symbol + " = " + qv::json_write(*got).substr(0, 80) + ", not a list of " +
               std::to_string(e.numbers.size()) + ";";
        continue;
      }
      for (size_t i = 0; i < e.numbers.size(); ++i) {
        const Json& item = got->items()[i];
        if (!close_to_truth(json_number(item), e.numbers[i]))
          out += " " + e.symbol + "[" + std::to_string(i) + "] = " + number_text(item) + ", not " +
                 qv::format_sig(e.numbers[i], 17) + ";";
      }
      continue;
    }
    // Seventeen significant digits tell any two doubles apart, so the expected value is shown
    // without loss even when the difference is in the last bit.
    if (!close_to_truth(json_number(*got), e.numbers[0]))
      out += " " + e.symbol + " = " + number_text(*got) + ", not " + qv::format_sig(e.numbers[0], 17) + ";";
  }
  return out;
}

TEST(ModelTinyValues, IntermediatesBeyondTheDoublesGiveTheTrueAnswer) {
  const std::vector<Case> cases = load_cases();
  // A truncated fixture would otherwise pass, as the loop would simply have fewer cases to fail.
  ASSERT_GT(cases.size(), 50u);
  const qv::Model& m = sp::registered_model();
  for (const Case& c : cases) {
    const Answer a = qv::solve(m, c.key, c.inputs);
    const std::string d = differences(c, a);
    EXPECT_TRUE(d.empty()) << c.key << " (" << c.what << ", fixture line " << c.line << "):" << d;
  }
}

}  // namespace
}  // namespace tiny_values_test
