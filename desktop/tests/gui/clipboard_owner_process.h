#pragma once
// The window tests' clipboard owner (zentho_clipboard_owner, from
// support/clipboard_owner.cpp) as a process of its own, in one of its modes:
// it owns the X clipboard from the moment ready() holds until it is stopped
// with this object or another program takes the clipboard.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/clipboard_bytes.h"
#include "gui/window_driver.h"

extern char** environ;

namespace gui_test {

class ClipboardOwnerProcess {
 public:
  // `file`: the text the modes that serve one serve; `more`: the mode's
  // further arguments.
  explicit ClipboardOwnerProcess(const std::string& mode, const std::string& file = "",
                                 const std::vector<std::string>& more = {}) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv_text = {ZENTHO_CLIPBOARD_OWNER, mode};
    if (!file.empty()) argv_text.push_back(file);
    argv_text.insert(argv_text.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, ZENTHO_CLIPBOARD_OWNER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // It says "ready" once it owns the clipboard.
    std::string said;
    char buf[64];
    const auto deadline = wait_end();
    while (pid_ > 0 && said.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      const ssize_t got = read(out[0], buf, sizeof buf);
      if (got <= 0) break;
      said.append(buf, static_cast<size_t>(got));
    }
    close(out[0]);
    ready_ = said.find("ready\n") != std::string::npos;
    if (!ready_) wait_ran_out();
  }
  ~ClipboardOwnerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ClipboardOwnerProcess(const ClipboardOwnerProcess&) = delete;
  ClipboardOwnerProcess& operator=(const ClipboardOwnerProcess&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// While it lives, pastes the window starts wait a minute for the owner
// rather than two seconds: for tests of large pastes, which look at what is
// taken, not at how long a busy machine takes to hand it over.
class LongPasteDeadline {
 public:
  LongPasteDeadline() { desktop::set_paste_deadline(std::chrono::minutes(1)); }
  ~LongPasteDeadline() { desktop::set_paste_deadline(desktop::kPasteDeadline); }
  LongPasteDeadline(const LongPasteDeadline&) = delete;
  LongPasteDeadline& operator=(const LongPasteDeadline&) = delete;
};

}  // namespace gui_test
