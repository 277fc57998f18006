#include "fuzz_support.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

void contract_broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "contract broken: %.*s\n  %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

#ifdef ZENTHO_FUZZ_BUILD
namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace
#endif

void run_within_work(std::string_view input, void (*fn)(std::string_view), double max_seconds) {
#ifdef ZENTHO_FUZZ_BUILD
  double least = 0.0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double start = thread_cpu_seconds();
    fn(input);
    const double spent = thread_cpu_seconds() - start;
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
