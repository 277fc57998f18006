#include "gui/window_driver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "desktop/compute/spawn_thread.h"

// Last: its macros (Bool, Complex, None, ...) would rename the project's
// own words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

extern char** environ;

// GLFW's X11 connection (from its native interface, whose header wants
// the XRandR headers too).
extern "C" Display* glfwGetX11Display(void);

namespace gui_test {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until events come on the connection, at most `most` (or 0 ms).
void wait_for_input(Display* d, Clock::duration most) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(most).count();
  if (XPending(d) > 0) return;
  pollfd fd{ConnectionNumber(d), POLLIN, 0};
  poll(&fd, 1, static_cast<int>(std::clamp<long long>(ms, 0, 100)));
}

// The window's detached threads (the warm-up, computations, figure
// drawing, clipboard reads) end before this test program does, as they end
// before the program itself does: static objects they used are destroyed
// only after them, in an order a thread checker sees.
class WaitForDetachedThreads : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(desktop::wait_for_detached_threads(kHangGuard)); }
};

[[maybe_unused]] ::testing::Environment* const kWaitForDetachedThreads =
    ::testing::AddGlobalTestEnvironment(new WaitForDetachedThreads);

// Keeps `made` up to date with an event of a connection that watches the
// root window's children (SubstructureNotifyMask).
void track_made_windows(const XEvent& e, Window root, std::set<unsigned long>& made) {
  if (e.type == CreateNotify && e.xcreatewindow.parent == root) made.insert(e.xcreatewindow.window);
  if (e.type == DestroyNotify) made.erase(e.xdestroywindow.window);
}

// The test whose waits are given up (none: no test's). Waits on other
// threads of the test (a clipboard manager's, say) read it too.
std::atomic<const ::testing::TestInfo*> g_given_up_in{nullptr};
// The thread the tests run on (which makes the test program's static
// objects): only there is the test's own record of failures read.
const std::thread::id g_test_thread = std::this_thread::get_id();

}  // namespace

bool waits_given_up() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test != nullptr && g_given_up_in.load() == test) return true;
  return std::this_thread::get_id() == g_test_thread && ::testing::Test::HasFatalFailure();
}

void wait_ran_out(std::chrono::milliseconds most) {
  if (most < kHangGuard) return;
  g_given_up_in.store(::testing::UnitTest::GetInstance()->current_test_info());
}

std::chrono::steady_clock::time_point wait_end(std::chrono::milliseconds most) {
  const auto now = std::chrono::steady_clock::now();
  return waits_given_up() ? now : now + most;
}

// The driver keeps some memory for its life (two small blocks of Mesa's
// software driver, among others), which the process's leak check at its end
// would take for leaks once the driver was unloaded (by glfwTerminate, when
// the window closes): the blocks would be out of reach, and allocated from
// an address no longer in any module, which no suppression can name.
// Loaded, the driver holds them, and the leak check sees every other block
// as it is.
void keep_gl_driver_loaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr)
          static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

Picture load_picture(const std::filesystem::path& path) {
  Picture pic;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &pic.width, &pic.height, &channels, 3);
  if (data != nullptr) {
    pic.rgb.assign(data, data + static_cast<size_t>(pic.width) * pic.height * 3);
    stbi_image_free(data);
  }
  return pic;
}

Program::Program(const std::vector<std::string>& args, bool without_display) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  err_path_ = output_dir() / ("stderr-" + std::string(info != nullptr ? info->name() : "program") + "-" +
                              std::to_string(counter_++) + ".txt");
  std::vector<std::string> argv_text = {ZENTHO_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  std::string asan_options;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (without_display && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan_options = entry.substr(13);
      continue;
    }
    env_text.push_back(entry);
  }
#if defined(__SANITIZE_ADDRESS__)
  // The program unloads its GL driver (Mesa's DRI driver) when its window
  // closes, before LeakSanitizer looks at its memory at the end: two blocks
  // the driver keeps for its life then seem lost, allocated from an address
  // that no longer belongs to any module, so no suppression can name them.
  // The window's code is checked for leaks by the tests that open the
  // window in their own process (which keep the driver loaded, see
  // keep_gl_driver_loaded); the program started here is checked for memory
  // errors.
  asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
#endif
  if (!asan_options.empty()) env_text.push_back("ASAN_OPTIONS=" + asan_options);
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, ZENTHO_PROGRAM, &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Program::running() {
  int status = 0;
  if (pid_ > 0 && !exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return pid_ > 0 && !exited_;
}

std::optional<int> Program::wait_for_exit() {
  const auto deadline = wait_end();
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!exited_) {
    wait_ran_out();
    return std::nullopt;
  }
  return code_;
}

std::string Program::stderr_text() const {
  std::ifstream in(err_path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string find_program_window() {
  const std::string cmd =
      std::string("xdotool search --onlyvisible --name '^") + kProgramTitle + "$' 2>/dev/null | head -1";
  const auto deadline = wait_end();
  do {
    std::string id = command_output(cmd);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  wait_ran_out();
  return {};
}

void close_window(const std::string& id) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window w = std::stoul(id);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
}

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

Pinger::Pinger(unsigned long window) : window_(window) {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (d == nullptr) return;
  protocols_ = XInternAtom(d, "WM_PROTOCOLS", False);
  ping_ = XInternAtom(d, "_NET_WM_PING", False);
  // GLFW sends its answer to the root window, for a window manager.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
}

Pinger::~Pinger() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

long Pinger::send_ping() {
  Display* d = static_cast<Display*>(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping_);
  e.xclient.data.l[1] = ++serial_;
  e.xclient.data.l[2] = static_cast<long>(window_);
  XSendEvent(d, window_, False, NoEventMask, &e);
  XFlush(d);
  return serial_;
}

void Pinger::take_events(const std::function<void(long)>& answered) {
  Display* d = static_cast<Display*>(display_);
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    track_made_windows(e, DefaultRootWindow(d), made_);
    if (e.type == ClientMessage && e.xclient.message_type == protocols_ &&
        static_cast<unsigned long>(e.xclient.data.l[0]) == ping_)
      answered(e.xclient.data.l[1]);
  }
}

bool Pinger::round_trip(std::chrono::milliseconds most) {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return false;
  const long serial = send_ping();
  bool answered = false;
  const auto end = wait_end(most);
  do {
    take_events([&](long s) { answered = answered || s == serial; });
    if (!answered) wait_for_input(d, end - Clock::now());
  } while (!answered && Clock::now() < end);
  if (!answered) wait_ran_out(most);
  return answered;
}

std::vector<unsigned char> Pinger::picture() {
  std::vector<unsigned char> bytes;
  Display* d = static_cast<Display*>(display_);
  XWindowAttributes attrs;
  if (XGetWindowAttributes(d, window_, &attrs) == 0) return bytes;
  // Read from the root window, which is always there to be read, where the
  // window lies on the screen.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + attrs.width, DisplayWidth(d, DefaultScreen(d)));
  const int y1 = std::min(y + attrs.height, DisplayHeight(d, DefaultScreen(d)));
  if (x1 <= x0 || y1 <= y0) return bytes;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                                static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap)) {
    bytes.assign(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
  }
  return bytes;
}

bool Pinger::settle(std::chrono::milliseconds most) {
  if (display_ == nullptr) return false;
  const auto end = wait_end(most);
  std::vector<unsigned char> previous;
  int same = 0;
  do {
    if (!round_trip(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()))) break;
    std::vector<unsigned char> now = picture();
    same = !now.empty() && now == previous ? same + 1 : 0;
    if (same == 2) return true;
    previous = std::move(now);
  } while (Clock::now() < end);
  wait_ran_out(most);
  return false;
}

Answering Pinger::watch(pid_t pid, const std::function<void()>& act, const std::function<bool()>& done,
                        std::chrono::milliseconds most, std::chrono::milliseconds after) {
  Answering a;
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return a;
  // The windows made before the watch are not the watch's.
  XSync(d, False);
  take_events([](long) {});
  made_.clear();
  act();
  struct Sent {
    Clock::time_point when;
    std::set<unsigned long> made;  // the windows made since the start that were there when it went
  };
  std::map<long, Sent> sent;
  auto answered = [&](long serial) {
    const auto it = sent.find(serial);
    if (it == sent.end()) return;
    a.longest_wait = std::max(a.longest_wait, std::chrono::duration<double>(Clock::now() - it->second.when).count());
    if (std::any_of(it->second.made.begin(), it->second.made.end(),
                    [&](unsigned long w) { return made_.count(w) > 0; }))
      ++a.answered_while_reading;
    sent.erase(it);
  };
  auto stop = wait_end(most);
  bool finished = false;
  while (Clock::now() < stop) {
    take_events(answered);
    const long serial = send_ping();
    sent[serial] = Sent{Clock::now(), made_};
    ++a.pings;
    a.max_rss_kb = std::max(a.max_rss_kb, rss_kb(pid));
    for (const auto next = Clock::now() + std::chrono::milliseconds(100); Clock::now() < next;) {
      take_events(answered);
      wait_for_input(d, next - Clock::now());
    }
    if (!finished && done()) {
      finished = true;
      stop = Clock::now() + after;
    }
  }
  if (!finished) wait_ran_out(most);
  for (const auto last = wait_end(); !sent.empty() && Clock::now() < last;) {
    take_events(answered);
    wait_for_input(d, last - Clock::now());
  }
  take_events(answered);
  if (!sent.empty()) wait_ran_out();
  for (const auto& [serial, s] : sent)
    a.longest_wait = std::max(a.longest_wait, std::chrono::duration<double>(Clock::now() - s.when).count());
  a.unanswered = static_cast<int>(sent.size());
  return a;
}

MadeWindows::MadeWindows() {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (d == nullptr) return;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
}

MadeWindows::~MadeWindows() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

int MadeWindows::there() {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return 0;
  XSync(d, False);
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    track_made_windows(e, DefaultRootWindow(d), made_);
  }
  return static_cast<int>(made_.size());
}

ClipboardWatch::ClipboardWatch() {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  int error_base = 0;
  if (d == nullptr || !XFixesQueryExtension(d, &event_base_, &error_base)) return;
  XFixesSelectSelectionInput(d, DefaultRootWindow(d), XInternAtom(d, "CLIPBOARD", False),
                             XFixesSetSelectionOwnerNotifyMask);
  // Selected before anything the caller does next.
  XSync(d, False);
}

ClipboardWatch::~ClipboardWatch() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool ClipboardWatch::taken() {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return false;
  // A round trip: what the server did before, it has told.
  if (!taken_) XSync(d, False);
  while (!taken_ && XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    taken_ = e.type == event_base_ + XFixesSelectionNotify;
    if (taken_) taken_at_ = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e).selection_timestamp;
  }
  return taken_;
}

bool ClipboardWatch::wait_taken(std::chrono::milliseconds most) {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return false;
  for (const auto end = wait_end(most); !taken() && Clock::now() < end;) wait_for_input(d, end - Clock::now());
  if (taken()) return true;
  wait_ran_out(most);
  return false;
}

Region Region::grab(int x0, int y0, int width, int height) {
  Region r;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return r;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
    r.width = width;
    r.height = height;
    r.pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) r.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return r;
}

int Region::near(std::array<int, 3> colour, int tolerance) const {
  int n = 0;
  for (unsigned long p : pixels) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    if (std::abs(r - colour[0]) <= tolerance && std::abs(g - colour[1]) <= tolerance &&
        std::abs(b - colour[2]) <= tolerance)
      ++n;
  }
  return n;
}

void WindowDriver::x_round_trip() { XSync(glfwGetX11Display(), False); }

void WindowDriver::put_on_clipboard(const std::string& text) {
  const auto file = own_output_file("clipboard_in");
  std::ofstream(file, std::ios::binary) << text;
  ClipboardWatch watch;
  const std::string cmd = "xclip -i -selection clipboard '" + file.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(watch.wait_taken()) << "xclip took the clipboard";
}

std::string WindowDriver::clipboard() {
  const auto file = own_output_file("clipboard");
  std::filesystem::remove(file);
  const std::string cmd = "xclip -o -selection clipboard > '" + file.string() + "' 2>/dev/null";
  pid_t pid = 0;
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return "<no xclip>";
  int status = 0;
  bool ended = false;
  for (const auto end = wait_end(); !ended;) {
    frame();
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended || Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    wait_ran_out();
  }
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gui_test
