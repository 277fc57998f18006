// Built outside the unity batches: the X headers' macros (None, Bool,
// Status, ...) would rename words of the files batched with it.
#if defined(ZENTHO_X11_CLIPBOARD)
#include "selection_replies.h"

namespace desktop {

void notify_requestor(Display* d, const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = property;
  reply.xselection.time = r.time;
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
}

bool convert_multiple(Display* d, Window requestor, Atom property, Atom multiple,
                      const std::function<bool(Atom target, Atom property)>& convert) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, requestor, property, 0, 2 * kMostMultiplePairs, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success)
    return false;
  if (data == nullptr) return false;
  if (format != 32 || count == 0 || count % 2 != 0 || after != 0) {
    XFree(data);
    return false;
  }
  auto* pairs = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i + 1 < count; i += 2) {
    const bool done = pairs[i] != multiple && pairs[i + 1] != None && convert(pairs[i], pairs[i + 1]);
    if (!done) pairs[i + 1] = None;
  }
  XChangeProperty(d, requestor, property, type, 32, PropModeReplace, data, static_cast<int>(count));
  XFree(data);
  return true;
}

}  // namespace desktop
#endif
