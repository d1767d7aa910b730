// U_Location: a position in the analysed source (shared location data, line, column, archive id); the macro
// history it may carry; the location orderings.
//
// Contract:
// - A location is a small value. Its file and context live in a shared, immutable U_LocationData object
//   (location/U_LocationData.h); copies share it. Adding context (addHashLine, instantiateLocation, ...) never
//   changes a location or its data: it returns a new location with a new data object.
// - Every location made by a constructor or a derivation has data and archive id 0. The empty location
//   (default-constructed, or returned for an absent property) has no data, line 0, column 0, archive id 0. Queries
//   on the empty location answer as a location without any context in an unset file; derivations of it start from
//   such a location.
// - Releasing the last reference to a chain of nested locations (include, instantiation, call chains, locations in
//   macro histories) takes constant stack depth, however long the chain.
// - Archive id: copy construction copies it; assignment copies data, line and column and leaves the target's archive
//   id as it was; setArchiveId works on a constant location.
// - Orderings: U_compareLocation orders files by their absolute path text; U_orderLocationByTopLevelOnly orders
//   files by identity (fixed within one process, not alphabetical); both then order by line and column. Neither looks
//   at the context or the archive id. U_isLocationLessByTU follows the include structure of a translation unit.
#ifndef VELK_LOCATION_U_LOCATION_H
#define VELK_LOCATION_U_LOCATION_H

#include <cstdint>
#include <functional>
#include <utility>

#include "location/U_ConsList.h"
#include "location/U_LocationData.h"
#include "util/U_BPtr.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Filename.h"
#include "util/U_Hash.h"
#include "util/U_Identifier.h"

// A position in the analysed source (see the file's description).
class U_Location {
 public:
  // The empty location.
  U_Location() noexcept : line(0), column(0), archiveId(0) {}
  // Line and column of file f, with a data object of its own.
  U_Location(U_Filename const& f, int line, int column);
  // The same in a file that the #include at incl brought in.
  U_Location(U_Location const& incl, U_Filename const& f, int line, int column);
  // The same reached through the macro expansions mh (an empty mh adds nothing).
  U_Location(U_Filename const& f, int line, int column, U_MacroHistory const& mh);
  // Included at incl and reached through the macro expansions mh.
  U_Location(U_Location const& incl, U_Filename const& f, int line, int column, U_MacroHistory const& mh);
  // A location at (line, column) sharing an existing data object (which may be null: the empty location's data).
  U_Location(U_BPtr<U_LocationData> const& d, int l, int c) : data(d), line(l), column(c), archiveId(0) {}

  // Copying, assigning and destroying are inline: locations are copied constantly, and only releasing the last
  // reference to a data object needs the out-of-line work of releaseData.
  U_Location(U_Location const& other)
      : data(other.data), line(other.line), column(other.column), archiveId(other.archiveId) {}
  // Takes other's data object over (other keeps its line and column, without data).
  U_Location(U_Location&& other) noexcept : line(other.line), column(other.column), archiveId(other.archiveId) {
    U_BPtr<U_LocationData>::swap(data, other.data);
  }
  // Copies data, line and column; keeps this location's archive id.
  U_Location& operator=(U_Location const& other) {
    U_BPtr<U_LocationData> old(other.data);
    U_BPtr<U_LocationData>::swap(data, old);
    line = other.line;
    column = other.column;
    release(old);
    return *this;
  }
  // Takes other's data object over; keeps this location's archive id.
  U_Location& operator=(U_Location&& other) noexcept {
    if (this != &other) {
      U_BPtr<U_LocationData> old;
      U_BPtr<U_LocationData>::swap(old, data);
      U_BPtr<U_LocationData>::swap(data, other.data);
      line = other.line;
      column = other.column;
      release(old);
    }
    return *this;
  }
  ~U_Location() { release(data); }

  // The shared data object (null for the empty location).
  U_BPtr<U_LocationData> const& getData() const { return data; }
  // False only for the empty location.
  bool hasData() const { return data.isSet(); }
  int getLine() const { return line; }  // 0 for the empty location
  int getColumn() const { return column; }  // 0 for the empty location

  // The file; an unset file name for the empty location.
  U_Filename const& getFilename() const { return dataOrPlain().getFilename(); }

  // Whether an #include brought this file in.
  bool hasInclLocation() const { return dataOrPlain().hasInclLocation(); }
  // The location of the #include that brought this file in; the empty location when absent.
  U_Location getInclLocation() const;
  // Whether the position came through macro expansions.
  bool isFromMacro() const { return dataOrPlain().isFromMacro(); }
  // The macro expansions this position came through; the shared empty history when absent.
  U_MacroHistory const& getMacroHistory() const { return dataOrPlain().getMacroHistory(); }
  // Whether a #line directive maps the position.
  bool isFromHashLine() const { return dataOrPlain().isFromHashLine(); }
  // The file a #line directive gives for this position; unset when absent.
  U_Filename getHashLineFilename() const;
  // The line a #line directive gives for this position (line + offset, wrapping like the offset); the line itself
  // when there is no mapping.
  int getHashLineLine() const;
  // Whether the position lies in a template instantiation.
  bool isFromInstantiation() const { return dataOrPlain().isFromInstantiation(); }
  // The location the instantiation was made at; the empty location when absent.
  U_Location getInstLocation() const;
  // The instantiated entity; null when absent.
  U_BPtr<U_EntityDisplayName> getInstArgs() const;
  // Nesting depth of the instantiation (1 for a direct one); 0 when absent.
  int getInstDepth() const { return dataOrPlain().getInstDepth(); }
  // Whether the position was reached through a function call.
  bool isFromFnCall() const { return dataOrPlain().isFromFnCall(); }
  // The location of the call this position was reached through; the empty location when absent.
  U_Location getFnCallLocation() const;

  // The number a results store gives the location; 0 until it sets one.
  unsigned long long getArchiveId() const { return archiveId; }
  // Sets the archive id (also on a constant location: it is no part of the position).
  void setArchiveId(unsigned long long id) const { archiveId = id; }

  // Same data object, line and column.
  bool isSameMemory(U_Location const& other) const {
    return data.getHandle() == other.data.getHandle() && line == other.line && column == other.column;
  }
  // Same data object, or both have data and their files are equal.
  bool isSameFilename(U_Location const& other) const;

  // Hash of the absolute path, the line and the column (context and archive id do not enter it).
  U_Hash64 getHash() const;

  // Derivations: a new location at the same line and column with archive id 0 and a new data object.
  // #line mapping to (f, presumedLine), replacing an earlier one.
  U_Location addHashLine(U_Filename const& f, int presumedLine) const;
  // Exactly addHashLine.
  U_Location modifyHashLine(U_Filename const& f, int presumedLine) const;
  // Instantiated from (instLoc, args), depth instLoc.getInstDepth() + 1 or 1; replaces an earlier instantiation.
  U_Location instantiateLocation(U_Location const& instLoc, U_BPtr<U_EntityDisplayName> const& args) const;
  // Called from `call`; when this location already comes from a call, `call` is appended at the far end of the
  // existing call chain instead.
  U_Location addCalledFromLocation(U_Location const& call) const;

  // Exchanges all four fields.
  static void swap(U_Location& a, U_Location& b) noexcept;

 private:
  // The data object, or a shared plain data object with an unset file for the empty location.
  U_LocationData const& dataOrPlain() const { return data.isSet() ? *data.pointer() : plainData(); }
  static U_LocationData const& plainData();
  // Releases `d` (left null when it held the last reference) without recursing along chains of locations.
  static void releaseData(U_BPtr<U_LocationData>& d) noexcept;
  // releaseData for a last reference; any other reference is left to the handle's destructor, which only counts
  // down.
  static void release(U_BPtr<U_LocationData>& d) noexcept {
    if (d.isSet() && d->count == 1) releaseData(d);
  }

  U_BPtr<U_LocationData> data;
  int line;
  int column;
  mutable unsigned long long archiveId;
};

// One macro expansion a position came through.
struct U_MacroHistoryNode {
  U_MacroHistoryNode() : value(0) {}
  // The expansion of macro `name` at loc.
  U_MacroHistoryNode(U_Location const& loc, U_Identifier const& name, std::uint64_t v = 0)
      : location(loc), macro(name), value(v) {}

  U_Location location;  // where the macro was expanded
  U_Identifier macro;   // the macro's name
  std::uint64_t value;  // carried unchanged from the error file
};

// Everything a data object can hold, as plain values: what a reader of location records fills in and what a writer
// reads back. A property is present when: inclLocation / fnCallLocation have data; macroHistory is not empty;
// fromHashLine / fromInstantiation are true. (Assigning to the location fields keeps their archive ids at 0; a data
// object stores copies, which keep the archive ids of what was given.)
struct U_LocationProperties {
  U_Location inclLocation;      // the #include that brought the file in
  U_MacroHistory macroHistory;  // the macro expansions, the innermost first
  bool fromHashLine = false;    // whether a #line directive maps the position
  U_Filename hashLineFilename;  // the file the #line directive names
  int hashLineOffset = 0;  // presumed line minus actual line
  bool fromInstantiation = false;        // whether the position lies in a template instantiation
  U_Location instLocation;               // where the instantiation was made
  U_BPtr<U_EntityDisplayName> instArgs;  // the instantiated entity
  int instDepth = 0;  // values below 1 are stored as 1 when fromInstantiation is true
  U_Location fnCallLocation;  // the call the position was reached through

  // The U_LocationPropertyFlag bits of the present properties.
  unsigned getPropertyFlags() const;
};

// A new data object of the kind the present properties select, holding them.
U_BPtr<U_LocationData> U_getLocationDataWithProperties(U_Filename const& f, U_LocationProperties const& props);
// The properties of `data` (the present ones filled in, the absent ones at their defaults).
U_LocationProperties U_getLocationProperties(U_LocationData const& data);

// Three-way result of the location comparisons: -1, 0 or 1.
using U_Comparison = int;

// Absolute path text of the files (byte-wise, a proper prefix first), then line, then column.
U_Comparison U_compareLocation(U_Location const& a, U_Location const& b);
// File identity (record address), then line, then column. Inline: group look-ups order by it millions of times.
inline U_Comparison U_orderLocationByTopLevelOnly(U_Location const& a, U_Location const& b) {
  void const* const fa = a.getFilename().getHandle();
  void const* const fb = b.getFilename().getHandle();
  if (fa != fb) return std::less<void const*>()(fa, fb) ? -1 : 1;
  if (a.getLine() != b.getLine()) return a.getLine() < b.getLine() ? -1 : 1;
  if (a.getColumn() != b.getColumn()) return a.getColumn() < b.getColumn() ? -1 : 1;
  return 0;
}
// Order within a translation unit: compares the include chains from the main source file inwards with
// U_compareLocation; an #include position is less than everything in the file it includes.
bool U_isLocationLessByTU(U_Location const& a, U_Location const& b);
// Follows the include locations to the location in the main source file (which keeps its own archive id).
U_Location U_getMainSourceLocation(U_Location loc);

// Ordering functor for U_Location keys: U_orderLocationByTopLevelOnly(a, b) == -1.
struct M_IsLocationLess {
  // Whether a comes before b.
  bool operator()(U_Location const& a, U_Location const& b) const { return U_orderLocationByTopLevelOnly(a, b) < 0; }
};

// Ordering functor for (first, last) location pairs: the first locations, then the last ones, each with
// U_orderLocationByTopLevelOnly.
struct M_IsLocationRangeLess {
  // Whether range a comes before range b.
  bool operator()(std::pair<U_Location, U_Location> const& a, std::pair<U_Location, U_Location> const& b) const {
    U_Comparison c = U_orderLocationByTopLevelOnly(a.first, b.first);
    if (c == 0) c = U_orderLocationByTopLevelOnly(a.second, b.second);
    return c < 0;
  }
};

#endif  // VELK_LOCATION_U_LOCATION_H
