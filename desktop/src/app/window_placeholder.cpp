// Stands in for the window until it is built.
#include <cstdio>

#include "desktop/entry.h"

namespace desktop {

int run_window(StartOptions) {
  std::fputs("The window is not built yet; run with --selftest.\n", stderr);
  return 1;
}

}  // namespace desktop
