// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#include "clipboard_bytes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "desktop/compute/spawn_thread.h"
#include "x_errors.h"

#if defined(ZENTHO_X11_CLIPBOARD)
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

// GLFW's native access to its X display and windows (glfw3native.h would
// also want the headers of the X extensions).
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}
#endif

namespace desktop {

namespace {
std::atomic<std::chrono::milliseconds::rep> g_paste_deadline_ms{kPasteDeadline.count()};
}  // namespace

std::chrono::milliseconds paste_deadline() { return std::chrono::milliseconds(g_paste_deadline_ms.load()); }
void set_paste_deadline(std::chrono::milliseconds wait) { g_paste_deadline_ms.store(wait.count()); }

bool PastedText::surely_too_long(size_t bytes, bool latin1) const {
  if (latin1) return bytes > max_chars_ - chars_;
  // The part may begin with the bytes that end the last character of the
  // text so far (parts need not end where characters do), which count as
  // none; each character after them takes at most four bytes.
  const size_t rest = bytes - std::min(bytes, owed_);
  const size_t least_chars = (rest + kMaxBytesPerChar - 1) / kMaxBytesPerChar;
  return least_chars > max_chars_ - chars_;
}

void PastedText::append(const char* bytes, size_t n) {
  while (n > 0) {
    if (blocks_.empty() || blocks_.back().size() == kBlockBytes) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockBytes);
    }
    std::string& block = blocks_.back();
    const size_t k = std::min(n, kBlockBytes - block.size());
    block.append(bytes, k);
    bytes += k;
    n -= k;
    bytes_ += k;
  }
}

bool PastedText::add(std::string_view part, bool latin1) {
  // UTF-8 takes at most four bytes a character: more bytes than that are
  // no text within the limit, whatever they count (bytes that continue a
  // character count as none, and an owner could send them without end).
  if (!latin1 && part.size() > kMaxBytesPerChar * max_chars_ - bytes_) return false;
  const size_t n = latin1 ? part.size() : pasted_char_count(part);
  if (n > max_chars_ - chars_) return false;
  chars_ += n;
  if (!latin1) {
    append(part.data(), part.size());
    // The bytes the text's last character still lacks, if it has not
    // ended (it began in the last three bytes).
    const size_t tail = std::min(bytes_, size_t{3});
    for (size_t back = 1; back <= tail; ++back) {
      const auto b = static_cast<unsigned char>(last_byte(back));
      if ((b & 0xC0) == 0x80) continue;
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      owed_ = length > back ? length - back : 0;
      return true;
    }
    // No character begins in the last three bytes: the part went on with
    // the bytes a character owed, if any.
    owed_ = part.size() >= owed_ ? 0 : owed_ - part.size();
    return true;
  }
  owed_ = 0;
  for (const char c : part) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      append(&c, 1);
    } else {
      const char two[2] = {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
      append(two, 2);
    }
  }
  return true;
}

char PastedText::last_byte(size_t back) const {
  // The blocks are full but the last.
  size_t in_last = blocks_.back().size();
  if (back <= in_last) return blocks_.back()[in_last - back];
  back -= in_last;
  const std::string& before = blocks_[blocks_.size() - 2];
  return before[before.size() - back];
}

std::string PastedText::take() {
  std::string text;
  if (blocks_.size() == 1) {
    text = std::move(blocks_.front());
    text.shrink_to_fit();
  } else {
    text.reserve(bytes_);
    for (std::string& block : blocks_) {
      text += block;
      std::string().swap(block);
    }
  }
  blocks_.clear();
  chars_ = bytes_ = owed_ = 0;
  return text;
}

struct X11PasteSource::Job {
  std::atomic<bool> cancelled{false};
  std::function<void()> wake;
  std::mutex mutex;
  bool done = false;  // under the mutex
  PasteRead result;   // under the mutex
};

#if defined(ZENTHO_X11_CLIPBOARD)

namespace {

using Clock = std::chrono::steady_clock;

// The stack of a reading thread (Xlib needs little).
constexpr size_t kReaderStackBytes = size_t{1} << 20;
// How often a wait looks at its cancellation.
constexpr int kPollMs = 50;
// A property is read in slices of this many 32-bit units (4 MiB).
constexpr long kSliceUnits = 1L << 20;

using Step = PasteStep;
using Wait = PasteWait;

struct Atoms {
  Atom clipboard, utf8, text, incr;
  Atom property[3];  // one per format tried, so that a transfer given up cannot write into the next
};

// The read's own connection to the X server, as wait_for_event takes it.
struct XConnection {
  Display* d;
  bool pending() { return XPending(d) > 0; }
  void next(XEvent& e) { XNextEvent(d, &e); }
  void wait(int ms) {
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, ms);
  }
};

template <class Match>
Wait wait_for(Display* d, XEvent& e, Match matches, Clock::time_point deadline, const std::atomic<bool>& cancelled) {
  XConnection connection{d};
  return wait_for_event<Clock>(connection, e, matches, deadline, cancelled, kPollMs);
}

struct PropertyHead {
  bool exists = false;
  Atom type = None;
  int format = 0;
  size_t bytes = 0;
};

// A property's type, format and size, without its value.
PropertyHead head_of(Display* d, Window w, Atom property) {
  PropertyHead head;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &head.type, &head.format, &count, &after,
                         &data) != Success)
    return head;
  if (data != nullptr) XFree(data);
  head.exists = head.type != None;
  head.bytes = after;
  return head;
}

// The value of a property of 8-bit items, added to the text in slices.
Step read_value(Display* d, Window w, Atom property, bool latin1, PastedText& text) {
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, offset, kSliceUnits, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
      return Step::Refused;
    const std::string_view part(reinterpret_cast<const char*>(data), data != nullptr ? count : 0);
    const bool added = format == 8 && text.add(part, latin1);
    if (data != nullptr) XFree(data);
    if (format != 8) return Step::Refused;
    if (!added) return Step::TooLong;
    if (after == 0) return Step::Text;
    offset += static_cast<long>(count / 4);
  }
}

// Whether a value of this type is text the window can read, and whether it
// is Latin-1.
bool readable(Atom type, const Atoms& a, bool& latin1) {
  latin1 = type == XA_STRING;
  return type == a.utf8 || type == XA_STRING;
}

// One conversion of the clipboard to `target` on the read's own connection,
// into `property` of its window, as read_conversion takes it.
struct XTransfer {
  Display* d;
  Window w;
  const Atoms& a;
  Atom target;
  Atom property;

  void request() {
    XDeleteProperty(d, w, property);
    XConvertSelection(d, a.clipboard, target, property, w, CurrentTime);
    XFlush(d);
  }
  Wait wait_answer(Clock::time_point deadline, const std::atomic<bool>& cancelled, bool& refused) {
    XEvent e;
    const Wait wait = wait_for(
        d, e,
        [&](const XEvent& ev) {
          return ev.type == SelectionNotify && ev.xselection.requestor == w &&
                 ev.xselection.selection == a.clipboard && ev.xselection.target == target;
        },
        deadline, cancelled);
    refused = wait == Wait::Got && e.xselection.property == None;
    return wait;
  }
  Wait wait_part(Clock::time_point deadline, const std::atomic<bool>& cancelled) {
    XEvent e;
    return wait_for(
        d, e,
        [&](const XEvent& ev) {
          return ev.type == PropertyNotify && ev.xproperty.window == w && ev.xproperty.atom == property &&
                 ev.xproperty.state == PropertyNewValue;
        },
        deadline, cancelled);
  }
  PasteValueHead head() {
    const PropertyHead h = head_of(d, w, property);
    PasteValueHead v;
    v.exists = h.exists;
    v.in_parts = h.type == a.incr;
    v.readable = readable(h.type, a, v.latin1);
    v.format = h.format;
    v.bytes = h.bytes;
    return v;
  }
  Step read(bool latin1, PastedText& text) { return read_value(d, w, property, latin1, text); }
  void done_with_value() {
    XDeleteProperty(d, w, property);
    XFlush(d);
  }
};

// The clipboard's text, read on a connection of its own within the
// deadline: as UTF8_STRING, else STRING, else TEXT.
PasteRead read_clipboard(const std::string& display_name, Clock::time_point deadline,
                         const std::atomic<bool>& cancelled) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (d == nullptr) return PasteRead::failed(kPasteNoAnswer);
  // An owner may give the read a property it cannot take, or go away:
  // such errors are recorded, never fatal.
  record_x_errors_of(d);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  char names[][16] = {"CLIPBOARD", "UTF8_STRING", "TEXT", "INCR", "ZENTHO_PASTE_0", "ZENTHO_PASTE_1", "ZENTHO_PASTE_2"};
  char* name_list[7];
  for (int i = 0; i < 7; ++i) name_list[i] = names[i];
  Atom got[7] = {};
  XInternAtoms(d, name_list, 7, False, got);
  const Atoms a{got[0], got[1], got[2], got[3], {got[4], got[5], got[6]}};
  const Atom targets[3] = {a.utf8, XA_STRING, a.text};
  PasteRead result = PasteRead::failed(kPasteNoText);
  for (int i = 0; i < 3; ++i) {
    PastedText text;
    XTransfer transfer{d, w, a, targets[i], a.property[i]};
    const Step step = read_conversion<Clock>(transfer, deadline, cancelled, text);
    if (step == Step::Refused) continue;
    if (step == Step::Text)
      result = PasteRead::of_text(text.take());
    else if (step == Step::TooLong)
      result = PasteRead::failed(paste_too_long_text());
    else
      result = PasteRead::failed(kPasteNoAnswer);
    break;
  }
  // The window goes with its properties: an owner still sending parts
  // finds it gone.
  XDestroyWindow(d, w);
  forget_x_errors_of(d);
  XCloseDisplay(d);
  return result;
}

}  // namespace

X11PasteSource::X11PasteSource(GLFWwindow* window, std::function<void()> wake, OwnCopy own_copy)
    : window_(window), wake_(std::move(wake)), own_copy_(std::move(own_copy)) {}

X11PasteSource::~X11PasteSource() { cancel(); }

PasteRead X11PasteSource::start() {
  Display* d = glfwGetX11Display();
  const Window w = window_ != nullptr ? glfwGetX11Window(window_) : 0;
  if (d == nullptr || w == 0) return PasteRead{};
  cancel();
  const Window owner = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
  if (owner == None) return PasteRead::of_text({});
  // The program's own copy is the text it holds.
  if (own_copy_)
    if (std::optional<std::string> own = own_copy_(owner)) return PasteRead::of_text(std::move(*own));
  auto job = std::make_shared<Job>();
  job->wake = wake_;
  const Clock::time_point deadline = Clock::now() + paste_deadline();
  const std::string display_name = DisplayString(d);
  const bool started = spawn_thread(kReaderStackBytes, [job, display_name, deadline] {
    PasteRead result = read_clipboard(display_name, deadline, job->cancelled);
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->result = std::move(result);
      job->done = true;
    }
    if (!job->cancelled.load() && job->wake) job->wake();
  });
  // Without a thread the read is made here, within the same deadline.
  if (!started) return read_clipboard(display_name, deadline, job->cancelled);
  job_ = std::move(job);
  return PasteRead::pending();
}

#else

X11PasteSource::X11PasteSource(GLFWwindow* window, std::function<void()> wake, OwnCopy own_copy)
    : window_(window), wake_(std::move(wake)), own_copy_(std::move(own_copy)) {}

X11PasteSource::~X11PasteSource() = default;

PasteRead X11PasteSource::start() { return PasteRead{}; }

#endif

std::optional<PasteRead> X11PasteSource::finished() {
  const std::shared_ptr<Job> job = job_;
  if (!job) return std::nullopt;
  std::optional<PasteRead> result;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->done) return std::nullopt;
    result = std::move(job->result);
  }
  job_.reset();
  return result;
}

void X11PasteSource::cancel() {
  if (!job_) return;
  job_->cancelled.store(true);
  job_.reset();
}

}  // namespace desktop
