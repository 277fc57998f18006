// The command line: which mode runs and which start-up values the window
// gets, and the lines of the console modes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/entry.h"

namespace desktop {
namespace commandline_test {
namespace {

// Checks the command line at two levels: the parser alone, given argument lists without the
// program name, and the whole process entry, given a C-style argv with it. The parser yields a
// mode and three optional texts, and the tables pin how arguments compete for them. The entry
// tests use console modes only, whose output is captured and compared exactly.
CommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args); }

struct ModeCase {
  std::vector<std::string_view> args;
  RunMode mode;
};

// The order is version, help, self-test, window, decided by rank and not by position: both orders
// of -V and --help give Version, and --selftest before --help gives Help. Unknown arguments are
// passed over, so a stray word neither stops the search nor changes the mode.
TEST(CommandLineModes, EarlierModesWinWhereverTheyStand) {
  const std::vector<ModeCase> cases = {
      {{"-V", "--help"}, RunMode::Version},
      {{"--help", "-V"}, RunMode::Version},
      {{"--selftest", "--version"}, RunMode::Version},
      {{"--selftest", "--help"}, RunMode::Help},
      {{"-h", "--selftest"}, RunMode::Help},
      // An option is an argument of its own also where it stands as a value.
      {{"--ask", "-h"}, RunMode::Help},
      {{"--open", "--selftest"}, RunMode::Selftest},
      {{"--selftest"}, RunMode::Selftest},
      {{"stray", "--selftest", "more"}, RunMode::Selftest},
      {{}, RunMode::Window},
      // Whole, case-sensitive matches only.
      {{"--VERSION"}, RunMode::Window},
      {{"-v"}, RunMode::Window},
      {{"-H"}, RunMode::Window},
      {{"--Help"}, RunMode::Window},
      {{"--version=1"}, RunMode::Window},
      {{"--selftest=yes"}, RunMode::Window},
      {{"--self-test"}, RunMode::Window},
      {{" --version"}, RunMode::Window},
      {{"-Vh"}, RunMode::Window},
  };
  for (const ModeCase& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(parse(c.args).mode, c.mode) << shown;
  }
}

struct OptionCase {
  std::vector<std::string_view> args;
  // No value means the option is missing or stands last with nothing after it; an empty string is
  // a value. So a lone --theme expects none, while --theme followed by "" expects "".
  std::optional<std::string> open, theme, ask;
};

// Each option is looked up on its own, and an argument used as one option's value still counts as
// an option itself: --open --theme dark gives open "--theme" and theme "dark". The texts come back
// as typed; "sepia" is kept although the usage line offers only dark and light.
TEST(CommandLineOptions, ValueIsTheArgumentAfterTheFirstOccurrence) {
  const std::vector<OptionCase> cases = {
      {{}, {}, {}, {}},
      // The value is never skipped, even when it looks like an option.
      {{"--open", "--theme", "dark"}, "--theme", "dark", {}},
      {{"--open", "signal_processing/a", "--open", "signal_processing/b"}, "signal_processing/a", {}, {}},
      {{"--theme"}, {}, {}, {}},
      {{"--theme", "light", "--theme"}, {}, "light", {}},
      {{"--theme", ""}, {}, "", {}},
      {{"--ask", "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?", "--open",
        "signal_processing/alias_frequency"},
       "signal_processing/alias_frequency",
       {},
       "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?"},
      {{"stray", "--theme", "sepia", "x"}, {}, "sepia", {}},
      // An attached value or another case names no option.
      {{"--open=signal_processing/a", "--Theme", "dark", "--ASK", "q"}, {}, {}, {}},
      {{"--ask", "--open", "m/k"}, "m/k", {}, "--open"},
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    // The brackets make an empty argument visible in a failure message, and show where an argument
    // with spaces ends.
    for (std::string_view a : c.args) shown += "[" + std::string(a) + "] ";
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.mode, RunMode::Window) << shown;
    EXPECT_EQ(line.options.open, c.open) << shown;
    EXPECT_EQ(line.options.theme, c.theme) << shown;
    EXPECT_EQ(line.options.ask, c.ask) << shown;
  }
}

// Both lines are written out in full, so a change of version or options must be made here too; the
// version text also stands in the table of the next test.
TEST(CommandLineConsole, VersionAndUsageLines) {
  EXPECT_EQ(version_line(), "ZENTHO Signal Processing 1.2.0 (model signal_processing)");
  EXPECT_EQ(usage_line(),
            "usage: zentho-signal-processing [--open <model>/<capability>] [--theme dark|light] "
            "[--ask \"question\"] | --selftest | --version");
}

// The process entry prints exactly one line and exits 0 in both console
// modes; the version wins over the usage line.
TEST(CommandLineConsole, ConsoleModesPrintOneLineAndExitZero) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"zentho-signal-processing", "--version"}, "ZENTHO Signal Processing 1.2.0 (model signal_processing)\n"},
      {{"zentho-signal-processing", "-h", "-V"}, "ZENTHO Signal Processing 1.2.0 (model signal_processing)\n"},
      {{"zentho-signal-processing", "--selftest", "--help"}, usage_line() + "\n"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The entry takes writable char pointers, which the const case cannot give. All strings are in
    // place before their addresses are taken, since a later growth of the vector could leave the
    // pointers dangling.
    std::vector<std::string> storage = c.argv;
    for (std::string& s : storage) argv.push_back(s.data());
    // The language promises a null pointer after the last argument; the count passed below leaves
    // it out.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = desktop_main(static_cast<int>(storage.size()), argv.data());
    // Reading the captured text also ends the capture, so both streams are restored before the
    // checks and their failure messages reach the console.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The label needs at least one argument after the program name in every case.
    EXPECT_EQ(code, 0) << c.argv[1];
    EXPECT_EQ(out, c.out) << c.argv[1];
    EXPECT_EQ(err, "") << c.argv[1];
  }
}

}  // namespace
}  // namespace commandline_test
}  // namespace desktop
