#include "fuzz_support.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace fuzz {

void contract_broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "contract broken: %.*s\n  %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

#ifdef ZENTHO_FUZZ_BUILD
namespace {

double seconds_of(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return seconds_of(t);
}

// Watches the calls for hangs from a thread of its own (a call that never
// returns is never timed by run_within_work): a call that has taken more
// than kHangCpuSeconds of its thread's CPU time is a hang, reported and
// ended with abort(), which libFuzzer records as a crash with the input.
// Once a second is enough; each look reads the call's start, its thread's
// clock, then its start again, so that a call that ended meanwhile is not
// charged with the time of the next.
class HangWatch {
 public:
  // A call begins (on the calling thread) and ends.
  void begin() {
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
    clock_.store(clock);
    started_.store(thread_cpu_seconds());
    ++calls_;
    start_thread();
  }
  void end() { started_.store(-1.0); }

 private:
  void start_thread() {
    if (watching_.exchange(true)) return;
    std::thread([this] { watch(); }).detach();
  }
  [[noreturn]] void watch() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const long long call = calls_.load();
      const double started = started_.load();
      if (started < 0.0) continue;
      timespec now{};
      if (clock_gettime(clock_.load(), &now) != 0) continue;
      if (calls_.load() != call || started_.load() != started) continue;
      const double spent = seconds_of(now) - started;
      if (spent <= kHangCpuSeconds) continue;
      std::fprintf(stderr, "hang: one call has taken %.1f s of CPU time (limit %.0f s)\n", spent, kHangCpuSeconds);
      std::fflush(stderr);
      std::abort();
    }
  }

  std::atomic<clockid_t> clock_{};
  std::atomic<double> started_{-1.0};
  std::atomic<long long> calls_{0};
  std::atomic<bool> watching_{false};
};

HangWatch& hang_watch() {
  static HangWatch* const watch = new HangWatch;
  return *watch;
}

}  // namespace
#endif

void run_within_work(std::string_view input, void (*fn)(std::string_view), double max_seconds) {
#ifdef ZENTHO_FUZZ_BUILD
  double least = 0.0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    hang_watch().begin();
    const double start = thread_cpu_seconds();
    fn(input);
    const double spent = thread_cpu_seconds() - start;
    hang_watch().end();
    least = attempt == 0 ? spent : std::min(least, spent);
    if (least <= max_seconds) return;
  }
  contract_broken("one call within its time of work",
                  std::to_string(least) + " s (limit " + std::to_string(max_seconds) + " s) for " + shown(input));
#else
  (void)max_seconds;
  fn(input);
#endif
}

std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size() && i < 400; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > 400) out += "...";
  return out;
}

}  // namespace fuzz
