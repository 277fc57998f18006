#include "private_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Last: its macros (Bool, Status, None, ...) would rename words of the
// headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace gui_test {
namespace {

constexpr const char* kUnderXvfb = "ZENTHO_UNDER_XVFB";

// The program's window at its first size fits a screen this large; the
// private server's is larger.
constexpr int kLeastScreenWidth = 1320, kLeastScreenHeight = 860;

// The connections kept open, by display name, for the life of the program:
// never destroyed, so that they stay reachable (and are not taken for a
// leak) to the very end, when the process's exit closes them.
std::map<std::string, Display*>& kept_displays() {
  static auto* const kept = new std::map<std::string, Display*>;
  return *kept;
}

// The connection kept open to the display that DISPLAY names (opened the
// first time); none when it cannot be opened.
Display* kept_display() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  std::map<std::string, Display*>& kept = kept_displays();
  const auto it = kept.find(name);
  if (it != kept.end()) return it->second;
  Display* d = XOpenDisplay(name);
  if (d != nullptr) kept.emplace(name, d);
  return d;
}

// The size of the display's screen; none when it cannot be opened. The
// connection stays open: the window's own comes after it.
std::optional<std::pair<int, int>> screen_size() {
  Display* d = kept_display();
  if (d == nullptr) return std::nullopt;
  return std::pair<int, int>(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

bool installed(const std::string& program) {
  const std::string cmd = "command -v '" + program + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string own_path() {
  std::vector<char> self(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  return n > 0 ? std::string(self.data(), size_t(n)) : std::string();
}

// Starts `argv` with the given environment; standard output and error go to
// /dev/null when `quiet`, and `fd_for_3` (when not -1) becomes descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool quiet, int fd_for_3) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (fd_for_3 != -1) posix_spawn_file_actions_adddup2(&actions, fd_for_3, 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Reads the display number the server writes when it is ready; empty when
// it exits or stays silent for two minutes (a guard against a hang only:
// the server takes moments to start, longer on a loaded machine).
std::string read_display_number(int fd) {
  std::string text;
  char buf[32];
  while (text.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) return {};
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) return {};
    text.append(buf, size_t(got));
  }
  text.resize(text.find('\n'));
  return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

// Starts an Xvfb server with one screen of the size given ("1400x900x24")
// on a display number it picks itself; gives its process and its display
// number, or -1 and nothing when it does not start.
std::pair<pid_t, std::string> start_xvfb(const std::vector<std::string>& env, const std::string& screen,
                                         bool reset_when_idle) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return {-1, {}};
  std::vector<std::string> argv = {"Xvfb", "-displayfd", "3"};
  if (!reset_when_idle) argv.emplace_back("-noreset");
  for (const char* a : {"-screen", "0", screen.c_str(), "-nolisten", "tcp"}) argv.emplace_back(a);
  const pid_t server = spawn(argv, env, /*quiet=*/true, ready[1]);
  close(ready[1]);
  const std::string number = server > 0 ? read_display_number(ready[0]) : std::string();
  close(ready[0]);
  if (number.empty()) {
    if (server > 0) {
      kill(server, SIGTERM);
      wait_for(server);
    }
    return {-1, {}};
  }
  return {server, number};
}

}  // namespace

bool keep_display_open() { return kept_display() != nullptr; }

PrivateServer::PrivateServer(int width, int height, bool reset_when_idle) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  const auto [pid, number] =
      start_xvfb(env, std::to_string(width) + "x" + std::to_string(height) + "x24", reset_when_idle);
  pid_ = pid;
  if (pid > 0) display_ = ":" + number;
}

PrivateServer::~PrivateServer() {
  if (pid_ <= 0) return;
  // A connection kept to it goes with it (unused: it is never read again).
  std::map<std::string, Display*>& kept = kept_displays();
  const auto it = kept.find(display_);
  if (it != kept.end()) {
    XCloseDisplay(it->second);
    kept.erase(it);
  }
  kill(pid_, SIGTERM);
  wait_for(pid_);
}

bool has_display() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

Rerun rerun_with_private_display(const std::string& filter, const std::string& also_needed) {
  if (has_display()) {
    const auto size = screen_size();
    if (size && size->first >= kLeastScreenWidth && size->second >= kLeastScreenHeight) return Rerun::kHere;
    if (std::getenv(kUnderXvfb) == nullptr) {
      if (size)
        std::printf("the screen of DISPLAY=%s is %dx%d, smaller than the window's %dx%d: ", std::getenv("DISPLAY"),
                    size->first, size->second, kLeastScreenWidth, kLeastScreenHeight);
      else
        std::printf("DISPLAY=%s cannot be opened: ", std::getenv("DISPLAY"));
      std::printf("the test runs on a display of its own\n");
    }
  }
  if (std::getenv(kUnderXvfb) != nullptr) {
    ADD_FAILURE() << "no display of at least " << kLeastScreenWidth << "x" << kLeastScreenHeight
                  << " even under the private Xvfb";
    return Rerun::kDone;
  }
  std::istringstream tools("Xvfb " + also_needed);
  for (std::string tool; tools >> tool;) {
    if (!installed(tool)) {
      std::printf("%s is not installed: skipped\n", tool.c_str());
      return Rerun::kSkipped;
    }
  }
  const std::string self = own_path();
  if (self.empty()) {
    ADD_FAILURE() << "cannot find the test program";
    return Rerun::kDone;
  }

  // -noreset: the server would otherwise reset whenever its last client
  // leaves (a test reopening its window), refusing connections meanwhile.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  const auto [server, number] = start_xvfb(env, "1400x900x24", /*reset_when_idle=*/false);
  if (server <= 0) {
    ADD_FAILURE() << "the private Xvfb server did not start";
    return Rerun::kDone;
  }

  env.erase(std::remove_if(env.begin(), env.end(),
                           [](const std::string& e) { return e.rfind("DISPLAY=", 0) == 0; }),
            env.end());
  env.push_back("DISPLAY=:" + number);
  env.push_back(std::string(kUnderXvfb) + "=1");
  const pid_t test = spawn({self, "--gtest_filter=" + filter}, env, /*quiet=*/false, -1);
  const int status = test > 0 ? wait_for(test) : -1;
  kill(server, SIGTERM);
  wait_for(server);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << filter << " under the private display :" << number << " ended with status " << status;
  return Rerun::kDone;
}

}  // namespace gui_test
