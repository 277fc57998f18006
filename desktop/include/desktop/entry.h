#pragma once
// The program's entry: the command line and its four modes (version, usage,
// self-test, window).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/app/app_state.h"

namespace desktop {

enum class RunMode { Version, Help, Selftest, Window };

struct CommandLine {
  RunMode mode = RunMode::Window;
  StartOptions options;  // only for the window mode
};

// The arguments without the program's own name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The process's entry; gives the exit code.
int desktop_main(int argc, char** argv);

// The window mode: opens the 1320 x 860 window and runs it until it is
// closed (0), or prints "ZENTHO could not open its window: {}" and gives 1.
int run_window(StartOptions options);

// The lines of the console modes.
std::string version_line();
std::string usage_line();

}  // namespace desktop
