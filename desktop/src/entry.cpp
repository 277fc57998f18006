// The command line and the four modes of the program: the version line, the
// usage line, the self-test and the window.
#include "desktop/entry.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "desktop/app/identity.h"
#include "desktop/data/catalog.h"
#include "desktop/selftest/selftest.h"

namespace desktop {

namespace {

bool has_argument(std::span<const std::string_view> args, std::string_view a, std::string_view b = {}) {
  return std::any_of(args.begin(), args.end(),
                     [&](std::string_view arg) { return arg == a || (!b.empty() && arg == b); });
}

// The argument right after the option's first occurrence, whatever it is;
// none when the option is missing or is the last argument.
std::optional<std::string> option_value(std::span<const std::string_view> args, std::string_view option) {
  auto found = std::find(args.begin(), args.end(), option);
  if (found == args.end() || found + 1 == args.end()) return std::nullopt;
  return std::string(*(found + 1));
}

// The console modes write to the console they were started from. On this
// platform a program always has its parent's standard streams, so there is
// nothing to attach.
void attach_parent_console() {}

void write_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

int run_mode(CommandLine command) {
  switch (command.mode) {
    case RunMode::Version:
      attach_parent_console();
      write_line(stdout, version_line());
      return 0;
    case RunMode::Help:
      attach_parent_console();
      write_line(stdout, usage_line());
      return 0;
    case RunMode::Selftest:
      attach_parent_console();
      return run_selftest();
    case RunMode::Window:
      break;
  }
  return run_window(std::move(command.options));
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine command;
  if (has_argument(args, "--version", "-V")) {
    command.mode = RunMode::Version;
  } else if (has_argument(args, "--help", "-h")) {
    command.mode = RunMode::Help;
  } else if (has_argument(args, "--selftest")) {
    command.mode = RunMode::Selftest;
  } else {
    command.mode = RunMode::Window;
    command.options.open = option_value(args, "--open");
    command.options.theme = option_value(args, "--theme");
    command.options.ask = option_value(args, "--ask");
  }
  return command;
}

std::string version_line() {
  return app_title() + " " + std::string(kProgramVersion) + " (model " + std::string(kModelId) + ")";
}

std::string usage_line() {
  return "usage: " + program_name() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version";
}

int desktop_main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc && argv != nullptr; ++i)
    if (argv[i] != nullptr) args.emplace_back(argv[i]);
  // A fatal error (an embedded document that does not load) ends the
  // program with its message and a failure status; so does memory running
  // out outside the parts that handle it, said as such.
  try {
    return run_mode(parse_command_line(args));
  } catch (const std::bad_alloc& e) {
    // Written in pieces: there may be no memory for a joined text.
    std::fputs("ZENTHO stopped: not enough memory (", stderr);
    std::fputs(e.what(), stderr);
    write_line(stderr, ")");
  } catch (const std::exception& e) {
    write_line(stderr, e.what());
  } catch (...) {
    write_line(stderr, "ZENTHO stopped unexpectedly");
  }
  return 1;
}

}  // namespace desktop
