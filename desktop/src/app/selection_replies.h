#pragma once
// How every selection owner of the program serves its copy: the targets
// it offers and writes (TARGETS, TIMESTAMP, SAVE_TARGETS, the text as
// UTF8_STRING, STRING and TEXT), the notice that ends a request, a MULTIPLE
// request's list of pairs, the server's time read from a property of the
// owner's own window, the requestors refused (the program's own windows)
// and the rule that ends a closing owner's hand-over of its copy to a
// clipboard manager. Only the files built with the X headers (outside the
// unity batches) include this.
#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "clipboard_owner.h"
#include "hand_over_wait.h"

namespace desktop {

// The most pairs of a MULTIPLE request served (a clipboard manager asks
// for a few); a longer list is refused.
inline constexpr long kMostMultiplePairs = 64;

// The atoms an owner of the clipboard uses; `time_probe` is the property of
// its own window that tells it the server's time.
struct CopyAtoms {
  Atom clipboard, targets, multiple, timestamp, save_targets, utf8, text, incr, null_type, manager, time_probe;
};
CopyAtoms copy_atoms(Display* d, const char* time_probe);

// The copy an owner serves: its UTF-8 text, the text's length in Latin-1
// (none when Latin-1 does not hold it) and the server's time at which the
// owner took the clipboard with it (0: not known, and TIMESTAMP is neither
// offered nor served).
struct ServedCopy {
  const std::string* text = nullptr;
  std::optional<size_t> latin1;
  unsigned long since = 0;
};

// The form a text target is written in: the property's type, Latin-1 or
// UTF-8, and its length in bytes.
struct TextForm {
  Atom type = None;
  bool latin1 = false;
  size_t bytes = 0;
};

// One target of the copy into the requestor's property. TARGETS, TIMESTAMP
// and SAVE_TARGETS (the answer to a clipboard manager asked to keep the
// copy: empty) are written here; a text target (UTF8_STRING; STRING when
// Latin-1 holds the text; TEXT, as Latin-1 where it holds the text, else
// UTF-8) is given as its form, for the owner to write whole or in parts.
// Any other target is refused (none, and nothing written).
enum class TargetAnswer { kRefused, kWritten, kText };
TargetAnswer answer_target(Display* d, const CopyAtoms& a, const ServedCopy& copy, Window requestor, Atom target,
                           Atom property, TextForm& form);

// Writes the text in its form from byte `from` of the UTF-8 on, at most
// `most` bytes of the form, into the requestor's property (replacing what
// it held); gives the byte of the UTF-8 where it stopped. `scratch` holds
// a part in Latin-1.
size_t write_text_part(Display* d, Window requestor, Atom property, const TextForm& form, const std::string& text,
                       size_t from, size_t most, std::string& scratch);

// Tells the requestor its request is answered: the target is in
// `property`, or refused when that is None.
void notify_requestor(Display* d, const XSelectionRequestEvent& r, Atom property);

// MULTIPLE: the requestor's property holds pairs of a target and a
// property; each pair is converted by `convert(target, property)`, and a
// pair refused, or one asking for MULTIPLE again, gets None for its
// property. A list that is no list of pairs (empty, an odd count, not 32-bit
// atoms) or holds more than kMostMultiplePairs is refused whole: false.
bool convert_multiple(Display* d, Window requestor, Atom property, Atom multiple,
                      const std::function<bool(Atom target, Atom property)>& convert);

// The server's time, asked for by writing nothing into the probe property
// of the owner's own window (which selects PropertyChangeMask): the server
// tells the change, with its time. Gives the serial number from which the
// change's event answers this asking: an event of an earlier asking (one
// that came after its wait ended), or of another client's change to the
// property, is older and answers nothing.
unsigned long ask_server_time(Display* d, Window w, Atom probe);
bool tells_server_time(const XEvent& e, Window w, Atom probe, unsigned long asked);

// The program's own connections to the X server (GLFW's and the clipboard
// owner's), noted while they are open: a selection request whose requestor
// is a window of one of them is refused. Only another client's forged
// request names one (XSendEvent), and serving it would write the program's
// own windows' properties and change what the owner's connection hears of
// its own window.
void note_program_connection(Display* d);
void forget_program_connection(Display* d);
bool program_window(Window w);

// The rule that ends a closing owner's hand-over of its copy to a clipboard
// manager (the owner of CLIPBOARD_MANAGER), the same for both owners. Only
// the manager's own reading counts: text written to a window of the
// manager's client (a part of a copy sent in parts, or a copy written
// whole), whoever else has read the copy before. How long it is waited for
// is HandOverWait's (hand_over_wait.h): the hand-over ends when the manager
// says it has kept the copy (which it does once it has read it whole: the
// owner stays for that answer, which the manager sends to the owner's
// window); else not before `CopyWaits::manager_first` has passed, then once
// the manager's reading has been quiet for `CopyWaits::manager_quiet`, and
// in any case `CopyWaits::manager_most` after it began.
class HandOverRule {
 public:
  HandOverRule(Display* d, Window manager, const CopyWaits& waits)
      : client_(manager & ~resource_mask(d)), mask_(resource_mask(d)), wait_(waits) {}

  // Whether a requestor is a window of the manager's client.
  bool of_manager(Window requestor) const { return (requestor & ~mask_) == client_; }
  // Text written to the manager.
  void read() { wait_.read(); }
  // The manager says it has kept the copy.
  void saved() { wait_.saved(); }
  bool over() const { return wait_.over(); }
  // Milliseconds until the hand-over ends unless the manager reads (at
  // least 0), for a wait.
  int wait_ms() const { return wait_.wait_ms(); }

 private:
  // Every client's windows are numbered within the same mask of its own.
  static unsigned long resource_mask(Display* d);

  unsigned long client_, mask_;
  HandOverWait<> wait_;
};

}  // namespace desktop
