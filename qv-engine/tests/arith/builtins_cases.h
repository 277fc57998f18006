#pragma once
// Reader of the CPython cases of int(), float() and math.fsum
// (tools/oracle/builtins/builtins_cases.txt, made by gen_builtins.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::builtins_cases {

inline std::string from_hex(const std::string& h) {
  std::string out;
  out.reserve(h.size() / 2);
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

inline double double_from_bits(const std::string& h) {
  uint64_t u = std::stoull(h, nullptr, 16);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline uint64_t bits_of(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// The tab-separated fields of every line whose first field is `kind`.
inline std::vector<std::vector<std::string>> load(const std::string& kind) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/builtins/builtins_cases.txt");
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(f);
    if (!fields.empty() && fields[0] == kind) rows.push_back(std::move(fields));
  }
  return rows;
}

}  // namespace qv::builtins_cases
