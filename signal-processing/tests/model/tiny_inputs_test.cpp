// Tiny inputs judged against their true outputs: every capability with a
// real-valued input, each input in turn (and some together) given tiny
// values (1e-170, 1e-300, the smallest normal and subnormal doubles, lists of
// them, levels of -3000 dB), plus intermediates known to under- or overflow.
// The fixture comes from tools/oracle/extreme_tiny/generate.py (mpmath at
// 700 digits).
//
// A SOLVED value must match the truth; it is never 0 where the truth is a
// non-zero double, nor an infinity the mathematics does not make. A result
// that cannot be computed may instead be refused with the sentence that the
// computation goes beyond the range of floating-point numbers; an output
// beyond the doubles must be refused that way.
//
// Values are judged to 1e-9 of themselves, except those of a capability
// whose answers are claimed closer: its cases carry that claim ("claim
// 1e-12" for the input impedance) and tolerances that follow from it, and
// are held to those alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace tiny_inputs_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using qv::Json;
using qv::Outcome;

constexpr std::string_view kBeyond = "the computation goes beyond the range of floating-point numbers";
// Below this, a difference is the rounding of values in the subnormal range.
constexpr double kSubnormalSlack = 1e-9 * std::numeric_limits<double>::min();
// A SOLVED 0 is wrong where the truth is at least this (four subnormal steps).
constexpr double kZeroFloor = 4 * std::numeric_limits<double>::denorm_min();

struct Expected {
  std::string name;  // "details/0" for the first list of a nested output
  char type = 'f';   // f floats, i integers, s a word, c a complex value, r roots
  double tol = 0.0;
  double claim = 1e-9;  // the relative accuracy claimed for the value
  std::vector<std::string> tokens;
};

struct Case {
  int line = 0;
  std::string key;
  std::string label;
  std::vector<GivenInput> inputs;
  std::string inputs_text;
  std::string expect;  // solved, refused or range
  double claim = 1e-9;
  std::vector<Expected> outputs;
};

double token_double(const std::string& t) {
  if (t == "inf" || t == "over") return INFINITY;
  if (t == "-inf" || t == "-over") return -INFINITY;
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
  return v;
}

std::vector<Case> load_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/extreme_tiny/cases.txt");
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<Case> cases;
  Case c;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (head == "case") {
      c = Case{};
      c.line = number;
      words >> c.key;
      std::getline(words >> std::ws, c.label);
    } else if (head == "in") {
      std::string name, kind, value;
      words >> name >> kind;
      std::getline(words >> std::ws, value);
      if (kind == "n") c.inputs.push_back({name, InputValue::number(token_double(value))});
      else if (kind == "i") c.inputs.push_back({name, InputValue::integer(std::stoll(value))});
      else c.inputs.push_back({name, InputValue::text(value)});
      c.inputs_text += (c.inputs_text.empty() ? "" : ", ") + name + "=" + (kind == "t" ? "'" + value + "'" : value);
    } else if (head == "expect") {
      words >> c.expect;
    } else if (head == "claim") {
      std::string claim;
      words >> claim;
      c.claim = token_double(claim);
    } else if (head == "out") {
      Expected e;
      e.claim = c.claim;
      std::string type;
      words >> e.name >> type;
      e.type = type.at(0);
      if (e.type == 'f' || e.type == 'c' || e.type == 'r') {
        std::string tol;
        words >> tol;
        e.tol = token_double(tol);
      }
      for (std::string w; words >> w;) e.tokens.push_back(w);
      c.outputs.push_back(std::move(e));
    } else if (head == "end") {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

const Json* output_of(const Answer& a, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string symbol = path.substr(0, slash);
  for (const qv::ValueEntry& e : a.values) {
    if (e.symbol != symbol) continue;
    if (slash == std::string::npos) return &e.value;
    const size_t index = std::stoul(path.substr(slash + 1));
    if (!e.value.is_array() || index >= e.value.items().size()) return nullptr;
    return &e.value.items()[index];
  }
  return nullptr;
}

// A JSON number as a double: text beyond the doubles reads as an infinity,
// null (NaN) as NaN.
std::optional<double> number_of(const Json& j) {
  if (j.is_null()) return NAN;
  if (!j.is_number()) return std::nullopt;
  const std::string text(j.number_text());
  return std::strtod(text.c_str(), nullptr);
}

std::string shown(const Json& j) {
  std::string text = qv::json_write(j);
  return text.size() > 160 ? text.substr(0, 159) + "\u2026" : text;
}

// Whether got matches the true want within the tolerance tol (absolute),
// widened to 1e-9 of want and to the rounding of subnormals; a 0 where the
// truth is a non-zero double beyond the tolerance never matches. A value
// claimed closer than 1e-9 is held to its own tolerance, which the fixture
// already widened to the nearest doubles of the claimed interval.
bool matches(double got, double want, double tol, double claim) {
  if (std::isinf(want)) return got == want;
  if (!std::isfinite(got)) return false;
  const double slack = claim < 1e-9 ? std::max(tol, claim * std::fabs(want))
                                    : std::max({tol, 1e-9 * std::fabs(want), kSubnormalSlack});
  if (got == 0.0 && std::fabs(want) >= kZeroFloor && std::fabs(want) > tol) return false;
  return std::fabs(got - want) <= slack;
}

// A complex output: a number (imaginary part 0) or {"re": .., "im": ..}.
std::optional<std::pair<double, double>> complex_of(const Json& j) {
  if (j.is_object()) {
    const Json* re = j.find("re");
    const Json* im = j.find("im");
    if (re == nullptr || im == nullptr) return std::nullopt;
    std::optional<double> r = number_of(*re), i = number_of(*im);
    if (!r || !i) return std::nullopt;
    return std::make_pair(*r, *i);
  }
  std::optional<double> r = number_of(j);
  if (!r) return std::nullopt;
  return std::make_pair(*r, 0.0);
}

// The items of a list output, or the one value of a scalar output.
std::vector<const Json*> items_of(const Json& got) {
  std::vector<const Json*> items;
  if (got.is_array()) {
    for (const Json& item : got.items()) items.push_back(&item);
  } else {
    items.push_back(&got);
  }
  return items;
}

// What is wrong with one output, or nothing.
std::optional<std::string> output_fault(const Expected& e, const Json& got) {
  const std::string truth = e.tokens.size() == 1 ? e.tokens[0] : "[" + [&] {
    std::string s;
    for (const std::string& t : e.tokens) s += (s.empty() ? "" : ", ") + t;
    return s;
  }() + "]";
  const std::string wrong = e.name + " = " + shown(got) + ", true " + truth;
  switch (e.type) {
    case 's':
      if (!got.is_string() || got.as_string() != e.tokens.at(0)) return wrong;
      return std::nullopt;
    case 'i': {
      const std::vector<const Json*> items = items_of(got);
      if (items.size() != e.tokens.size()) return wrong;
      for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->is_number() || items[i]->number_text() != e.tokens[i]) return wrong;
      return std::nullopt;
    }
    case 'c': {
      std::optional<std::pair<double, double>> z = complex_of(got);
      if (!z || !matches(z->first, token_double(e.tokens.at(0)), e.tol, e.claim) ||
          !matches(z->second, token_double(e.tokens.at(1)), e.tol, e.claim))
        return wrong;
      return std::nullopt;
    }
    case 'r': {
      if (!got.is_array() || 2 * got.items().size() != e.tokens.size()) return wrong;
      std::vector<bool> used(got.items().size(), false);
      for (size_t k = 0; k + 1 < e.tokens.size(); k += 2) {
        const double re = token_double(e.tokens[k]), im = token_double(e.tokens[k + 1]);
        bool found = false;
        for (size_t i = 0; i < used.size() && !found; ++i) {
          std::optional<std::pair<double, double>> z = complex_of(got.items()[i]);
          if (used[i] || !z || !matches(z->first, re, e.tol, e.claim) ||
              !matches(z->second, im, e.tol, e.claim))
            continue;
          used[i] = found = true;
        }
        if (!found) return wrong;
      }
      return std::nullopt;
    }
    default: {
      const std::vector<const Json*> items = items_of(got);
      if (items.size() != e.tokens.size()) return wrong;
      for (size_t i = 0; i < items.size(); ++i) {
        std::optional<double> g = number_of(*items[i]);
        const double w = token_double(e.tokens[i]);
        if (!g || !matches(*g, w, e.tol, e.claim)) {
          if (items.size() == 1) return wrong;
          return e.name + "[" + std::to_string(i) + "] = " + shown(*items[i]) + ", true " + e.tokens[i] +
                 " (all: " + shown(got) + ")";
        }
      }
      return std::nullopt;
    }
  }
}

// Whether the range sentence names an input of the case: "with fs = 5e-324
// the computation goes beyond ..." or "with these values of x ...".
bool names_an_input(const Case& c, const std::string& message) {
  if (message.find("these values of ") != std::string::npos) return true;
  for (const GivenInput& in : c.inputs)
    if (message.find(" " + in.name + " = ") != std::string::npos) return true;
  return false;
}

// What is wrong with the answer to one case, or nothing.
std::optional<std::string> case_fault(const Case& c, const Answer& a) {
  if (a.outcome == Outcome::InternalError) return "INTERNAL_ERROR: " + a.message;
  const bool solved = a.outcome == Outcome::Solved;
  if (!solved && (a.message.empty() || a.message.back() != '.')) return "refused without a sentence: " + a.message;
  const bool range_sentence = a.message.find(kBeyond) != std::string::npos;
  if (c.expect == "refused") {
    if (solved) return "SOLVED, though these inputs break a condition of the capability";
    return std::nullopt;
  }
  if (c.expect == "range") {
    if (solved) {
      std::string beyond;
      for (const Expected& e : c.outputs)
        for (const std::string& t : e.tokens)
          if (t == "over" || t == "-over") beyond = e.name;
      const Json* got = output_of(a, beyond);
      return "SOLVED, though " + beyond + " lies beyond the doubles; answered " + beyond + " = " +
             (got != nullptr ? shown(*got) : std::string("<absent>"));
    }
    if (!range_sentence) return "refused without the range sentence: " + a.message;
    return std::nullopt;
  }
  if (!solved) {
    // Refused with the range sentence: acceptable when it names the input.
    if (range_sentence && names_an_input(c, a.message)) return std::nullopt;
    std::string truth;
    for (const Expected& e : c.outputs) {
      if (!truth.empty()) truth += ", ";
      truth += e.name + " = ";
      truth += e.tokens.size() == 1 ? e.tokens[0] : "[" + std::to_string(e.tokens.size()) + " values]";
    }
    return "refused (" + a.message + "), though the truth is " + truth;
  }
  std::string faults;
  for (const Expected& e : c.outputs) {
    const Json* got = output_of(a, e.name);
    std::optional<std::string> f = got == nullptr ? e.name + " missing" : output_fault(e, *got);
    if (f) faults += (faults.empty() ? "" : "; ") + *f;
  }
  if (faults.empty()) return std::nullopt;
  return "SOLVED with " + faults;
}

// Every case of the fixture: the answers match the truth, or a result
// beyond the doubles is refused with the range sentence. The failures are
// listed together, one line each.
TEST(ModelTinyInputs, EveryCapabilityMatchesTheTruthForTinyInputs) {
  const std::vector<Case> cases = load_cases();
  ASSERT_GT(cases.size(), 900u);
  const qv::Model& m = sp::registered_model();
  std::vector<std::string> keys;
  std::vector<std::string> faults;
  for (const Case& c : cases) {
    keys.push_back(c.key);
    Answer a = qv::solve(m, c.key, c.inputs);
    if (std::optional<std::string> f = case_fault(c, a))
      faults.push_back(c.key + " (" + c.label + ", fixture line " + std::to_string(c.line) + ") with " +
                       c.inputs_text + ": " + *f);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // Only the two capabilities without a real-valued input are left out.
  EXPECT_EQ(keys.size(), m.procedures.size() - 2);
  std::string list;
  for (const std::string& f : faults) list += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases.size() << " cases fail:\n" << list;
}

}  // namespace
}  // namespace tiny_inputs_test
