#pragma once
// Reading an oracle fixture of procedure cases: a line "case <kind> <word>..."
// opens a case, lines "<name> <number>..." give its numbers, and "end"
// closes it.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace sp_test {

struct OracleCase {
  std::vector<std::string> words;  // kind, then the word parameters
  std::map<std::string, std::vector<double>> data;
  int line = 0;
  double at(const std::string& name) const { return data.at(name).at(0); }
  const std::vector<double>& list(const std::string& name) const { return data.at(name); }
};

// A fixture number; a text that is not one whole number fails the test.
inline double parse_double(const std::string& text) {
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return v;
}

// Every case of the fixture at path, in file order.
inline std::vector<OracleCase> load_oracle_cases(const char* path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<OracleCase> cases;
  std::string line;
  OracleCase current;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (head == "case") {
      current = OracleCase{};
      current.line = number;
      for (std::string w; words >> w;) current.words.push_back(w);
    } else if (head == "end") {
      cases.push_back(std::move(current));
    } else if (!head.empty()) {
      std::vector<double>& values = current.data[head];
      for (std::string w; words >> w;) values.push_back(parse_double(w));
    }
  }
  return cases;
}

}  // namespace sp_test
