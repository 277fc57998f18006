// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "clipboard_owner.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "x_errors.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#if defined(ZENTHO_X11_CLIPBOARD)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "selection_replies.h"

// GLFW's native access to its X display (glfw3native.h would also want the
// headers of the X extensions).
extern "C" Display* glfwGetX11Display(void);
#endif

namespace desktop {

namespace {

std::mutex g_copy_waits_mutex;
std::optional<CopyWaits> g_copy_waits;  // set by set_copy_waits

// The longest wait ZENTHO_COPY_WAITS_MS sets (a year): a point in time that
// far off is still well within the clock's range.
constexpr long long kMostCopyWaitMs = 366LL * 24 * 60 * 60 * 1000;

// ZENTHO_COPY_WAITS_MS: three or four whole numbers of milliseconds,
// "stalled,quiet,most[,first]", each at most kMostCopyWaitMs; none when it
// is not there or not that.
std::optional<CopyWaits> copy_waits_of_environment() {
  const char* text = std::getenv("ZENTHO_COPY_WAITS_MS");
  if (text == nullptr) return std::nullopt;
  const std::string_view all(text);
  std::vector<long long> ms;
  for (size_t at = 0; at <= all.size() && ms.size() < 5;) {
    const size_t comma = all.find(',', at);
    const size_t end = comma == std::string_view::npos ? all.size() : comma;
    long long value = -1;
    const auto [stop, error] = std::from_chars(all.data() + at, all.data() + end, value);
    if (end == at || error != std::errc() || stop != all.data() + end || value < 0 || value > kMostCopyWaitMs)
      return std::nullopt;
    ms.push_back(value);
    at = end + 1;
  }
  if (ms.size() != 3 && ms.size() != 4) return std::nullopt;
  CopyWaits waits{std::chrono::milliseconds(ms[0]), std::chrono::milliseconds(ms[1]), std::chrono::milliseconds(ms[2])};
  if (ms.size() == 4) waits.manager_first = std::chrono::milliseconds(ms[3]);
  return waits;
}

}  // namespace

CopyWaits copy_waits() {
  {
    const std::lock_guard<std::mutex> lock(g_copy_waits_mutex);
    if (g_copy_waits) return *g_copy_waits;
  }
  return copy_waits_of_environment().value_or(CopyWaits{});
}

void set_copy_waits(const CopyWaits& waits) {
  const std::lock_guard<std::mutex> lock(g_copy_waits_mutex);
  g_copy_waits = waits;
}

std::optional<size_t> latin1_length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // U+0080 to U+00FF: C2 or C3 and one byte that continues it.
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= utf8.size() || (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80)
      return std::nullopt;
    i += 2;
  }
  return n;
}

size_t append_latin1(std::string_view utf8, size_t from, size_t most, std::string& out) {
  size_t i = from;
  for (size_t n = 0; n < most && i < utf8.size(); ++n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 || i + 1 >= utf8.size()) {
      out += static_cast<char>(b);
      ++i;
    } else {
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      i += 2;
    }
  }
  return i;
}

#if defined(ZENTHO_X11_CLIPBOARD)

namespace {

using OwnerClock = std::chrono::steady_clock;

// The stack of the owner's thread (Xlib needs little).
constexpr size_t kOwnerStackBytes = size_t{1} << 20;
// The longest a take waits for the owner's thread to hand on the server's
// time; past it the clipboard is taken at the server's current time, whose
// value is then not known.
constexpr std::chrono::seconds kTimeWait{2};

}  // namespace

struct X11ClipboardOwner::Shared {
  Display* d = nullptr;
  Window w = 0;
  CopyAtoms a{};
  size_t part_bytes = kCopyPartBytes;
  CopyWaits waits;
  int wake_fd = -1;
  // A take and the thread's look at the owner after losing the clipboard,
  // one at a time: a text taken again is never dropped for an earlier loss.
  std::mutex take_mutex;
  // What follows. Never held while the connection is used.
  mutable std::mutex mutex;
  std::shared_ptr<const std::string> text;  // on the clipboard, none when another program has it
  // The server's time at which the window took the clipboard with the text
  // (0: not known).
  unsigned long owned_since = 0;
  bool quit = false;
  // The server's time, asked for by a take and handed on by the thread:
  // the serial number from which a change of the probe answers the take
  // waiting (0: none waits), whether it has, and the time it told.
  std::condition_variable timed;
  unsigned long probe_asked = 0;
  bool probe_told = false;
  unsigned long probe_time = 0;
  // The resources named by errors and the serial numbers of the requests
  // that failed, for the thread to look at.
  std::vector<std::pair<unsigned long, unsigned long>> failed;
  std::atomic<size_t> transfers{0};
};

namespace {

// One copy sent in parts to one requestor.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  TextForm form;
  std::shared_ptr<const std::string> text;
  size_t offset = 0;  // bytes of the UTF-8 text sent
  OwnerClock::time_point due{};  // given up when the requestor takes no part until then
  // The serial number of the transfer's first request: an error of an
  // earlier request is of another transfer, or of an earlier window that
  // had the same number (a closed connection's numbers are used again).
  unsigned long first_request = 0;
};

// The owner's thread: answers the requests for the clipboard and sends the
// parts of long copies, until the owner quits.
class CopyServing {
 public:
  explicit CopyServing(X11ClipboardOwner::Shared& s) : s_(s), d_(s.d), a_(s.a) {}

  void run() {
    const auto quitting = [this] {
      const std::lock_guard<std::mutex> lock(s_.mutex);
      return s_.quit;
    };
    for (;;) {
      take_all(quitting);
      if (quitting()) break;
      wait(poll_ms());
    }
    hand_over();
    transfers_.clear();
    s_.transfers.store(0);
  }

 private:
  // Takes every event that has come and gives up the transfers that
  // failed or stalled, until nothing is left for a wait on the connection
  // to miss: a round trip (every request answered, its errors heard, and
  // every event before the answer in the queue) comes before the last look
  // at the queue, since Xlib may hold an event it read while a request of
  // its own was still open, where neither the queue nor the connection
  // shows it. Events that keep coming do not hold it past `stop`, looked
  // at after each event.
  void take_all(const std::function<bool()>& stop) {
    for (;;) {
      while (XPending(d_) > 0 && !stop()) {
        XEvent e;
        XNextEvent(d_, &e);
        handle(e);
      }
      XSync(d_, False);
      drop_failed();
      drop_stalled();
      if (XPending(d_) == 0 || stop()) return;
    }
  }

  // Until the connection or the owner has something (at most `ms`, -1
  // without end).
  void wait(int ms) {
    pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {s_.wake_fd, POLLIN, 0}};
    poll(fds, 2, ms);
    uint64_t count = 0;
    if ((fds[1].revents & POLLIN) != 0 && read(s_.wake_fd, &count, sizeof count) < 0) count = 0;
  }

  int poll_ms() const {
    if (transfers_.empty()) return -1;
    OwnerClock::time_point first = transfers_.front().due;
    for (const Transfer& t : transfers_) first = std::min(first, t.due);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - OwnerClock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
  }

  void handle(const XEvent& e) {
    switch (e.type) {
      case SelectionRequest:
        answer(e.xselectionrequest);
        break;
      case SelectionClear:
        if (e.xselectionclear.selection == a_.clipboard) lost();
        break;
      case PropertyNotify:
        if (e.xproperty.state == PropertyDelete) part_taken(e.xproperty.window, e.xproperty.atom);
        tell_time(e);
        break;
      case DestroyNotify:
        drop_requestor(e.xdestroywindow.window, false);
        break;
      case SelectionNotify:
        if (handing_ && e.xselection.selection == a_.manager && e.xselection.target == a_.save_targets)
          handing_->saved();
        break;
      default:
        break;
    }
  }

  // The server's time of a change to the owner's own window, made for the
  // take that waits for it (a change made before it answers nothing).
  void tell_time(const XEvent& e) {
    {
      const std::lock_guard<std::mutex> lock(s_.mutex);
      if (s_.probe_asked == 0 || !tells_server_time(e, s_.w, a_.time_probe, s_.probe_asked)) return;
      s_.probe_time = e.xproperty.time;
      s_.probe_told = true;
    }
    s_.timed.notify_all();
  }

  // The copy on the clipboard and the time the window took it with it.
  struct Held {
    std::shared_ptr<const std::string> text;
    unsigned long since = 0;
  };

  Held current() const {
    const std::lock_guard<std::mutex> lock(s_.mutex);
    return Held{s_.text, s_.owned_since};
  }

  void answer(const XSelectionRequestEvent& r) {
    // A requestor that names no property (an old one) gets the target's.
    const Atom property = r.property != None ? r.property : r.target;
    const Held held = current();
    bool done = false;
    if (r.selection == a_.clipboard && held.text && !program_window(r.requestor)) {
      if (r.target == a_.multiple)
        done = r.property != None && convert_multiple(d_, r.requestor, r.property, a_.multiple,
                                                       [&](Atom target, Atom into) {
                                                         return convert(r.requestor, target, into, held);
                                                       });
      else
        done = convert(r.requestor, r.target, property, held);
    }
    notify_requestor(d_, r, done ? property : None);
  }

  // One target into the requestor's property; false when refused.
  bool convert(Window requestor, Atom target, Atom property, const Held& held) {
    const ServedCopy copy{held.text.get(), latin1_bytes(held.text), held.since};
    TextForm form;
    switch (answer_target(d_, a_, copy, requestor, target, property, form)) {
      case TargetAnswer::kRefused:
        return false;
      case TargetAnswer::kWritten:
        return true;
      case TargetAnswer::kText:
        break;
    }
    send(requestor, property, form, held.text);
    return true;
  }

  // The text's length in Latin-1, none when it holds a character Latin-1
  // does not (worked out once a text, which this does not keep).
  std::optional<size_t> latin1_bytes(const std::shared_ptr<const std::string>& text) {
    if (latin1_of_.lock() != text) {
      latin1_of_ = text;
      latin1_ = latin1_length(*text);
    }
    return latin1_;
  }

  void send(Window requestor, Atom property, const TextForm& form, const std::shared_ptr<const std::string>& text) {
    if (form.bytes <= s_.part_bytes) {
      write_text_part(d_, requestor, property, form, *text, 0, s_.part_bytes, part_);
      manager_read(requestor);
      return;
    }
    // In parts: the property holds the size (at least); the requestor
    // deletes it to ask for the first part and each part after, and an
    // empty part ends the text. The requestor's property changes are
    // watched before anything is written there, so that none is missed.
    drop_transfer(requestor, property);
    const unsigned long first_request = XNextRequest(d_);
    watch(requestor);
    const long size = static_cast<long>(std::min<size_t>(form.bytes, 0xFFFFFFFFu));
    XChangeProperty(d_, requestor, property, a_.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers_.push_back(
        Transfer{requestor, property, form, text, 0, OwnerClock::now() + s_.waits.stalled, first_request});
    s_.transfers.store(transfers_.size());
  }

  // The next part of a transfer; gives whether it was the last, empty, one.
  bool write_part(Transfer& t) {
    const size_t from = t.offset;
    t.offset = write_text_part(d_, t.requestor, t.property, t.form, *t.text, from, s_.part_bytes, part_);
    t.due = OwnerClock::now() + s_.waits.stalled;
    manager_read(t.requestor);
    return t.offset == from;
  }

  // Text written to a requestor counts for a hand-over going on when the
  // requestor is the clipboard manager's.
  void manager_read(Window requestor) {
    if (handing_ && handing_->of_manager(requestor)) handing_->read();
  }

  void part_taken(Window requestor, Atom property) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
      if (it->requestor != requestor || it->property != property) continue;
      if (write_part(*it)) {
        transfers_.erase(it);
        s_.transfers.store(transfers_.size());
        unwatch(requestor);
      }
      return;
    }
  }

  // The requestor's property changes and its end are watched while a
  // transfer to it goes on (never a window of the program's own, whose
  // requests are refused: the owner's own window keeps what it selects).
  void watch(Window requestor) {
    if (std::none_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; }))
      XSelectInput(d_, requestor, PropertyChangeMask | StructureNotifyMask);
  }
  void unwatch(Window requestor) {
    if (std::none_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; }))
      XSelectInput(d_, requestor, NoEventMask);
  }

  void drop_transfer(Window requestor, Atom property) {
    const auto end = std::remove_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
      return t.requestor == requestor && t.property == property;
    });
    if (end == transfers_.end()) return;
    transfers_.erase(end, transfers_.end());
    s_.transfers.store(transfers_.size());
  }

  // Gives up every transfer to a requestor (`exists`: its window is still
  // there, and no longer watched), begun before request `before`.
  void drop_requestor(Window requestor, bool exists, unsigned long before = ULONG_MAX) {
    const auto end = std::remove_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
      return t.requestor == requestor && t.first_request <= before;
    });
    if (end == transfers_.end()) return;
    transfers_.erase(end, transfers_.end());
    s_.transfers.store(transfers_.size());
    if (exists) unwatch(requestor);
  }

  // A requestor named by an error of a request to it has gone (or never
  // was).
  void drop_failed() {
    std::vector<std::pair<unsigned long, unsigned long>> failed;
    {
      const std::lock_guard<std::mutex> lock(s_.mutex);
      failed.swap(s_.failed);
    }
    for (const auto& [resource, serial] : failed) drop_requestor(resource, false, serial);
  }

  void drop_stalled() {
    const OwnerClock::time_point now = OwnerClock::now();
    std::vector<Window> stalled;
    for (const Transfer& t : transfers_)
      if (t.due <= now) stalled.push_back(t.requestor);
    for (const Window w : stalled) drop_requestor(w, true);
  }

  // Another program has taken the clipboard: its text is let go (after a
  // look at the owner, since the window may have taken it again since).
  void lost() {
    const std::lock_guard<std::mutex> take(s_.take_mutex);
    if (XGetSelectionOwner(d_, a_.clipboard) == s_.w) return;
    std::shared_ptr<const std::string> gone;
    const std::lock_guard<std::mutex> lock(s_.mutex);
    gone.swap(s_.text);
    s_.owned_since = 0;
  }

  // The window closes with its copy on the clipboard: a clipboard manager
  // is asked to keep it, and served under HandOverRule: until it says it
  // has kept it, or once the first wait has passed and its own reading has
  // been quiet for the quiet time, and at most for the longest hand-over.
  // Other requestors are served meanwhile, but only the manager's reading
  // holds the owner.
  void hand_over() {
    if (!current().text || XGetSelectionOwner(d_, a_.clipboard) != s_.w) return;
    const Window manager = XGetSelectionOwner(d_, a_.manager);
    if (manager == None) return;
    handing_.emplace(d_, manager, s_.waits);
    XConvertSelection(d_, a_.manager, a_.save_targets, None, s_.w, CurrentTime);
    XFlush(d_);
    const auto over = [&] { return handing_->over(); };
    for (;;) {
      take_all(over);
      if (over()) break;
      const int transfer_ms = poll_ms();
      wait(transfer_ms < 0 ? handing_->wait_ms() : std::min(transfer_ms, handing_->wait_ms()));
    }
  }

  X11ClipboardOwner::Shared& s_;
  Display* d_;
  const CopyAtoms a_;
  std::vector<Transfer> transfers_;
  std::weak_ptr<const std::string> latin1_of_;
  std::optional<size_t> latin1_;
  std::string part_;  // a part in Latin-1
  std::optional<HandOverRule> handing_;  // while the closing owner hands its copy over
};

}  // namespace

void X11ClipboardOwner::open(const std::string& display_name, CopyWaits waits) {
  // The window's thread uses the connection too (it takes the clipboard).
  XInitThreads();
  Display* d = XOpenDisplay(display_name.c_str());
  if (d == nullptr) return;
  shared_ = std::make_unique<Shared>();
  Shared& s = *shared_;
  s.d = d;
  s.waits = waits;
  Shared* shared = shared_.get();
  record_x_errors_of(d, [shared](unsigned long resource, unsigned long serial) {
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->failed.emplace_back(resource, serial);
  });
  s.w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The changes of its own property that tell the server's time.
  XSelectInput(d, s.w, PropertyChangeMask);
  s.a = copy_atoms(d, "ZENTHO_TIME");
  long units = XExtendedMaxRequestSize(d);
  if (units <= 0) units = XMaxRequestSize(d);
  // A quarter of the largest request (units of four bytes).
  s.part_bytes = std::clamp<size_t>(static_cast<size_t>(units), 4096, kCopyPartBytes);
  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  note_program_connection(d);
  if (s.wake_fd >= 0) thread_ = spawn_joinable_thread(kOwnerStackBytes, [shared] { CopyServing(*shared).run(); });
  serving_ = thread_.joinable();
  if (serving_) return;
  forget_program_connection(d);
  forget_x_errors_of(d);
  XCloseDisplay(d);
  if (s.wake_fd >= 0) close(s.wake_fd);
  shared_.reset();
}

X11ClipboardOwner::X11ClipboardOwner(const std::string& display_name, CopyWaits waits) {
  open(display_name, waits);
}

std::unique_ptr<X11ClipboardOwner> X11ClipboardOwner::for_window(GLFWwindow* window) {
  std::unique_ptr<X11ClipboardOwner> owner(new X11ClipboardOwner());
  if (window != nullptr)
    if (Display* d = glfwGetX11Display()) owner->open(DisplayString(d), copy_waits());
  return owner;
}

X11ClipboardOwner::~X11ClipboardOwner() {
  if (!serving_) return;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->quit = true;
  }
  wake();
  thread_.join();
  forget_program_connection(shared_->d);
  forget_x_errors_of(shared_->d);
  XDestroyWindow(shared_->d, shared_->w);
  XCloseDisplay(shared_->d);
  close(shared_->wake_fd);
}

void X11ClipboardOwner::wake() const {
  const uint64_t one = 1;
  if (write(shared_->wake_fd, &one, sizeof one) < 0) return;
}

unsigned long X11ClipboardOwner::server_time() const {
  Shared& s = *shared_;
  // The number the probe's request will have at least, read before the
  // mutex is taken: Xlib's own lock is never taken under it, since the error
  // handler takes the mutex under that lock.
  const unsigned long asked = XNextRequest(s.d);
  {
    // Noted before the probe goes, so that the thread cannot take its
    // answer first.
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.probe_asked = asked;
    s.probe_told = false;
  }
  ask_server_time(s.d, s.w, s.a.time_probe);
  // The flush may have read the change's event into the connection's
  // queue, where the thread's wait would not see it.
  wake();
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool told = s.timed.wait_for(lock, kTimeWait, [&] { return s.probe_told; });
  // An answer after the wait answers nothing.
  s.probe_asked = 0;
  return told ? s.probe_time : 0;
}

bool X11ClipboardOwner::take(std::string_view text) {
  if (!serving_) return false;
  Shared& s = *shared_;
  auto copy = std::make_shared<const std::string>(text);
  // The clipboard is taken at a time of the server's, as other programs
  // expect of an owner (and ask for with TIMESTAMP). It is asked for
  // first: the thread has then taken every event that came before, a loss
  // of the clipboard to another program included.
  const unsigned long time = server_time();
  bool owned = false;
  std::shared_ptr<const std::string> before;
  {
    const std::lock_guard<std::mutex> take(s.take_mutex);
    {
      const std::lock_guard<std::mutex> lock(s.mutex);
      before = std::exchange(s.text, std::move(copy));
      s.owned_since = time;
    }
    XSetSelectionOwner(s.d, s.a.clipboard, s.w, time != 0 ? time : CurrentTime);
    // A round trip: the server has made the change, so that a paste asked
    // for next finds this window the owner.
    owned = XGetSelectionOwner(s.d, s.a.clipboard) == s.w;
    if (!owned) {
      const std::lock_guard<std::mutex> lock(s.mutex);
      s.text.reset();
      s.owned_since = 0;
    }
  }
  // The round trip may have read events for the thread into the
  // connection's queue, where its wait would not see them.
  wake();
  return owned;
}

std::optional<std::string> X11ClipboardOwner::text_if_owner(unsigned long owner) const {
  if (owner == 0) return std::nullopt;
  if (serving_ && owner == shared_->w) {
    std::shared_ptr<const std::string> text;
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      text = shared_->text;
    }
    if (text) return *text;
    return std::nullopt;
  }
  return std::nullopt;
}

unsigned long X11ClipboardOwner::window() const { return serving_ ? shared_->w : 0; }

size_t X11ClipboardOwner::transfers() const { return serving_ ? shared_->transfers.load() : 0; }

#else

struct X11ClipboardOwner::Shared {};

void X11ClipboardOwner::open(const std::string&, CopyWaits) {}

X11ClipboardOwner::X11ClipboardOwner(const std::string&, CopyWaits) {}

std::unique_ptr<X11ClipboardOwner> X11ClipboardOwner::for_window(GLFWwindow*) {
  return std::unique_ptr<X11ClipboardOwner>(new X11ClipboardOwner());
}

X11ClipboardOwner::~X11ClipboardOwner() = default;

void X11ClipboardOwner::wake() const {}

bool X11ClipboardOwner::take(std::string_view) { return false; }

std::optional<std::string> X11ClipboardOwner::text_if_owner(unsigned long) const { return std::nullopt; }

unsigned long X11ClipboardOwner::window() const { return 0; }

size_t X11ClipboardOwner::transfers() const { return 0; }

#endif

}  // namespace desktop
