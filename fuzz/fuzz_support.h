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

// Runs one input through the target's function. In the fuzzing build a
// call that takes more than `max_seconds` of CPU time (one second unless the
// target says otherwise) is a finding; a slow call is run twice more and
// counts only when every run was slow, since on a loaded virtual machine a
// thread's CPU time also grows while it waits. A call that goes on past
// kHangCpuSeconds of its thread's CPU time is a hang: it is ended there and
// then, with abort(). Both count CPU time, which a machine busy with other
// work does not move as it moves the wall clock (a fuzzer at the lowest
// priority may wait for a core most of the time); libFuzzer's own
// wall-clock time-out is left for an input that waits without working. The
// replay programs of the ordinary build measure nothing.
inline constexpr double kMaxWorkSeconds = 1.0;
inline constexpr double kHangCpuSeconds = 20.0;
void run_within_work(std::string_view input, void (*fn)(std::string_view), double max_seconds = kMaxWorkSeconds);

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

// Defines the target's function of one input text and the libFuzzer entry
// that runs it through run_within_work.
#define FUZZ_TARGET(text)                                                         \
  static void fuzz_one_input(std::string_view text);                              \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {       \
    ::fuzz::run_within_work(::fuzz::text_of(data, size), fuzz_one_input);         \
    return 0;                                                                      \
  }                                                                                \
  static void fuzz_one_input(std::string_view text)

#define FUZZ_REQUIRE(cond, detail)                                  \
  do {                                                              \
    if (!(cond)) ::fuzz::contract_broken(#cond, (detail));          \
  } while (false)
