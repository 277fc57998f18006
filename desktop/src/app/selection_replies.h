#pragma once
// The replies every selection owner of the program makes: the notice that
// ends a request, and the conversion of a MULTIPLE request's list of pairs.
// Only the files built with the X headers (outside the unity batches)
// include this.
#include <X11/Xlib.h>

#include <functional>

namespace desktop {

// The most pairs of a MULTIPLE request served (a clipboard manager asks
// for a few); a longer list is refused.
inline constexpr long kMostMultiplePairs = 64;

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

}  // namespace desktop
