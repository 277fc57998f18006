#pragma once
// What every fuzz target shares: the failure report of a broken contract and
// the cutting of one input into the parts a target reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

// Reports a broken contract on standard error with the input's description
// and ends the process with abort(), which libFuzzer records as a crash and
// the replay program as a failed test.
[[noreturn]] void contract_broken(std::string_view what, std::string_view detail);

// One call's share of work: the CPU time of the calling thread from its
// construction to its destruction. In the fuzzing build more than one second
// of it breaks the contract (a slow input is a finding however busy the
// machine is; libFuzzer's own wall-clock timeout is kept for real hangs).
// The replay programs of the ordinary build measure nothing.
class WorkTimer {
 public:
  explicit WorkTimer(std::string_view input);
  ~WorkTimer();
  WorkTimer(const WorkTimer&) = delete;
  WorkTimer& operator=(const WorkTimer&) = delete;

 private:
  std::string_view input_;
  double start_ = 0.0;
};
inline constexpr double kMaxWorkSeconds = 1.0;

// The input bytes as text.
inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first `sep` and the text after it; the whole text and
// an empty rest when there is no separator.
inline std::pair<std::string_view, std::string_view> split_once(std::string_view text, char sep) {
  const size_t at = text.find(sep);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// A short printable form of a text for failure reports: bytes outside
// printable ASCII as \xNN, cut after 400 characters.
std::string shown(std::string_view text);

}  // namespace fuzz

#define FUZZ_REQUIRE(cond, detail)                                  \
  do {                                                              \
    if (!(cond)) ::fuzz::contract_broken(#cond, (detail));          \
  } while (false)
