// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#if defined(ZENTHO_X11_CLIPBOARD)
#include "selection_replies.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace desktop {

// Answers the requests other X clients make for the clipboard's contents. copy_atoms gives the
// atoms answer_target compares a requested target with; a text target comes back as a TextForm,
// which write_text_part follows when it fills the requestor's property. convert_multiple does this
// for a list through a callback, and notify_requestor comes last, once the property is written.
// ask_server_time and tells_server_time work as a pair, joined by a request's serial number. The
// noted connections are the only state kept between calls, guarded by one mutex.
CopyAtoms copy_atoms(Display* d, const char* time_probe) {
  // Results are passed on by position, so this order must stay that of CopyAtoms's members:
  // UTF8_STRING is name 5, lands in got[5] and becomes `utf8`.
  const char* names[] = {"CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",      "UTF8_STRING",
                         "TEXT",      "INCR",    "NULL",     "CLIPBOARD_MANAGER", time_probe};
  constexpr int kNames = static_cast<int>(sizeof names / sizeof names[0]);
  char* name_list[kNames];
  for (int i = 0; i < kNames; ++i) name_list[i] = const_cast<char*>(names[i]);
  Atom got[kNames] = {};
  XInternAtoms(d, name_list, kNames, False, got);
  return CopyAtoms{got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7], got[8], got[9], got[10]};
}

TargetAnswer answer_target(Display* d, const CopyAtoms& a, const ServedCopy& copy, Window requestor, Atom target,
                           Atom property, TextForm& form) {
  if (copy.text == nullptr) return TargetAnswer::kRefused;
  if (target == a.targets) {
    // MULTIPLE is listed but not answered here: as a target it falls through to the refusal at the
    // end, since convert_multiple handles it.
    std::vector<Atom> offered = {a.targets, a.multiple, a.utf8, a.text};
    if (copy.since != 0) offered.push_back(a.timestamp);
    if (copy.latin1) offered.push_back(XA_STRING);
    XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    return TargetAnswer::kWritten;
  }
  // The time the owner took the clipboard with the copy, as the X server
  // told it.
  if (target == a.timestamp) {
    if (copy.since == 0) return TargetAnswer::kRefused;
    // Xlib takes format 32 items as longs, even where a long has 64 bits, so the address passed
    // must be that of a long.
    const long since = static_cast<long>(copy.since);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&since), 1);
    return TargetAnswer::kWritten;
  }
  if (target == a.save_targets) {
    XChangeProperty(d, requestor, property, a.null_type, 32, PropModeReplace, nullptr, 0);
    return TargetAnswer::kWritten;
  }
  // Tests for a known length, not a nonzero one: an empty text may still be Latin-1. The lengths
  // differ by form: "é" is 2 bytes as UTF8_STRING and 1 as STRING.
  const bool latin1 = copy.latin1.has_value();
  if (target == a.utf8 || (target == a.text && !latin1))
    form = TextForm{a.utf8, false, copy.text->size()};
  else if ((target == XA_STRING || target == a.text) && latin1)
    form = TextForm{XA_STRING, true, *copy.latin1};
  else
    return TargetAnswer::kRefused;
  return TargetAnswer::kText;
}

// `most` counts bytes of the form, but `from` and the result count bytes of the UTF-8 text. The
// next part must therefore start at the returned value, not at `from + most`, which differs once a
// Latin-1 part holds a two-byte character.
size_t write_text_part(Display* d, Window requestor, Atom property, const TextForm& form, const std::string& text,
                       size_t from, size_t most, std::string& scratch) {
  const unsigned char* bytes = nullptr;
  size_t n = 0, to = from;
  if (form.latin1) {
    scratch.clear();
    to = append_latin1(text, from, most, scratch);
    bytes = reinterpret_cast<const unsigned char*>(scratch.data());
    n = scratch.size();
  } else {
    // Clamped so that a start at or past the end writes an empty property instead of wrapping
    // round: of 10 bytes, from 8 with most 4 gives 2, and from 10 gives 0.
    n = std::min(most, text.size() - std::min(from, text.size()));
    bytes = reinterpret_cast<const unsigned char*>(text.data() + std::min(from, text.size()));
    to = from + n;
  }
  XChangeProperty(d, requestor, property, form.type, 8, PropModeReplace, bytes, static_cast<int>(n));
  return to;
}

void notify_requestor(Display* d, const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = property;
  reply.xselection.time = r.time;
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
}

bool convert_multiple(Display* d, Window requestor, Atom property, Atom multiple,
                      const std::function<bool(Atom target, Atom property)>& convert) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, two to a pair, so at most 128 atoms are read. A longer list
  // leaves `after` above 0 and is refused below.
  if (XGetWindowProperty(d, requestor, property, 0, 2 * kMostMultiplePairs, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success)
    return false;
  if (data == nullptr) return false;
  if (format != 32 || count == 0 || count % 2 != 0 || after != 0) {
    XFree(data);
    return false;
  }
  // Format 32 comes as longs, whatever their size.
  auto* pairs = reinterpret_cast<long*>(data);
  for (unsigned long i = 0; i + 1 < count; i += 2) {
    const auto target = static_cast<Atom>(pairs[i]), into = static_cast<Atom>(pairs[i + 1]);
    // A pair whose property is the list's own would overwrite it.
    const bool done = target != multiple && into != None && into != property && convert(target, into);
    if (!done) pairs[i + 1] = static_cast<long>(None);
  }
  // The list goes back with None in its failed pairs, which is how the requestor learns of them;
  // the result is true even when every pair failed.
  XChangeProperty(d, requestor, property, type, 32, PropModeReplace, data, static_cast<int>(count));
  XFree(data);
  return true;
}

unsigned long ask_server_time(Display* d, Window w, Atom probe) {
  // Read before the change is queued, so that it is that request's own number and the event it
  // causes cannot carry a lower one.
  const unsigned long asked = XNextRequest(d);
  // Replaced with nothing: an append would fail (and tell nothing) once
  // another client had given the property another type.
  XChangeProperty(d, w, probe, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
  XFlush(d);
  return asked;
}

// Events made with XSendEvent are passed over, as their time is not the server's word. With
// `asked` at 120, a change reported with serial 118 belongs to an earlier asking.
bool tells_server_time(const XEvent& e, Window w, Atom probe, unsigned long asked) {
  return e.type == PropertyNotify && e.xany.send_event == False && e.xproperty.window == w &&
         e.xproperty.atom == probe && e.xany.serial >= asked;
}

namespace {

// The client parts of the program's connections' window numbers. Built
// once and never destroyed.
struct ProgramConnections {
  std::mutex mutex;
  std::vector<std::pair<Display*, XID>> bases;
  XID mask = 0;
};

ProgramConnections& program_connections() {
  static ProgramConnections* const connections = new ProgramConnections;
  return *connections;
}

// Xlib.h names the connection's resource_base and resource_mask
// (Xlibint.h) private3 and private4.
XID resource_base_of(Display* d) { return reinterpret_cast<_XPrivDisplay>(d)->private3; }
XID resource_mask_of(Display* d) { return reinterpret_cast<_XPrivDisplay>(d)->private4; }

}  // namespace

void note_program_connection(Display* d) {
  if (d == nullptr) return;
  ProgramConnections& c = program_connections();
  const std::lock_guard<std::mutex> lock(c.mutex);
  c.bases.emplace_back(d, resource_base_of(d) & ~resource_mask_of(d));
  c.mask = resource_mask_of(d);
}

// Compares the pointer without following it, and removes every entry of a connection noted more
// than once.
void forget_program_connection(Display* d) {
  ProgramConnections& c = program_connections();
  const std::lock_guard<std::mutex> lock(c.mutex);
  for (auto it = c.bases.begin(); it != c.bases.end();) it = it->first == d ? c.bases.erase(it) : it + 1;
}

bool program_window(Window w) {
  ProgramConnections& c = program_connections();
  const std::lock_guard<std::mutex> lock(c.mutex);
  // Clearing the mask's bits leaves the client's part: with mask 0x1FFFFF, window 0x4400007 gives
  // 0x4400000, the base of its connection.
  for (const auto& [d, base] : c.bases)
    if ((w & ~c.mask) == base) return true;
  return false;
}

unsigned long HandOverRule::resource_mask(Display* d) { return resource_mask_of(d); }

}  // namespace desktop
#endif
