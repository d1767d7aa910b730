// The catalogue of ready-made sub-messages (M_SubMsgs, message numbers 1568 to 1599, listed once in
// M_SubMsgs.def) and M_getLocationSubMsgList, which turns the history stored in a location (function call,
// instantiation, inclusion, macro expansion) into a tree of sub-messages.
//
// Contract: every factory makes its diagnostic at exactly the given location, never as a hard error, with one
// parameter per slot of its catalogue row in slot order.
#ifndef VELK_MESSAGE_M_SUBMSGS_H
#define VELK_MESSAGE_M_SUBMSGS_H

#include <cstddef>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_ParamType.h"
#include "util/U_BPtr.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_String.h"
#include "util/U_StrongType.h"

class M_SubMsgs {
 public:
#define M_SUBMSG_UNPAREN(...) __VA_ARGS__
#define M_SUBMSG(factory, number, params, args, slots) \
  static U_BPtr<M_Diagnostic> factory(U_Location const& loc M_SUBMSG_UNPAREN params);
#include "message/M_SubMsgs.def"
#undef M_SUBMSG
#undef M_SUBMSG_UNPAREN
};

// The message number of each catalogue row, named after its factory: M_SubMsgNumber::getIncludedFrom is 1599.
struct M_SubMsgNumber {
#define M_SUBMSG(factory, number, params, args, slots) static constexpr int factory = number;
#include "message/M_SubMsgs.def"
#undef M_SUBMSG
};

// Tag of the bit set that selects the location histories M_getLocationSubMsgList follows.
struct M_SUBMSGFLAGS {};
using M_SubMsgFlags = U_StrongType<unsigned int, M_SUBMSGFLAGS>;

// Bits of M_SubMsgFlags.
enum : unsigned int {
  M_SUBMSG_FNCALL = 0x10,         // called-from location
  M_SUBMSG_INSTANTIATION = 0x08,  // instantiated-from location
  M_SUBMSG_INCLUSION = 0x04,      // include location
  M_SUBMSG_MACRO = 0x02,          // macro history
  M_SUBMSG_ALL = 0x1E,
};

// Appends to `out` one sub-message per selected history of `loc`: called-from (1570), instantiated-from (1597, with
// the instantiation arguments' full name), included-from (1599), then expanded-from (1598, with the macro name) for
// each macro-history entry from the last to the first. Each sub-message sits at the plain position of its target
// (file, line and column without history) and carries the target's own sub-messages, collected with the same
// flags, as a message-list parameter when there are any. Returns true when something was appended.
// Locations share their history, so a damaged file can describe a history whose tree is exponentially larger than
// the file. One call makes at most M_maxLocationSubMsgs sub-messages (nesting at most that deep as well); when the
// tree would be larger, the list where the first sub-message over the limit belonged ends with one marker
// sub-message instead: message number M_locationHistoryCutMsgId, no location, and the single text parameter
// M_locationHistoryCutText. An honest history (an include chain, macro expansions, an instantiation backtrace of a
// few hundred levels) stays whole; what is cut would only repeat shared history.
constexpr std::size_t M_maxLocationSubMsgs = 256;
constexpr int M_locationHistoryCutMsgId = 0;
extern char const M_locationHistoryCutText[];
bool M_getLocationSubMsgList(U_Location const& loc, M_SubMsgFlags flags, M_DiagnosticMsgList& out);

#endif  // VELK_MESSAGE_M_SUBMSGS_H
