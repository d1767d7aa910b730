// U_LocationData: the shared, immutable part of a source location (the file and the optional context properties),
// and the factories that make it.
//
// Contract:
// - A data object holds the file of a position and up to five optional context properties: the include location,
//   the macro history, a #line mapping, the instantiation it belongs to and the call it was reached through. Each of
//   the 32 combinations is its own concrete kind (see location/U_LocationDataKinds.h) that stores only the fields of
//   its present properties; the kind is fixed when the object is made.
// - Nothing ever changes a data object after construction. The operations that add context (addHashLine,
//   modifyHashLine, instantiate, addCalledFromLocation) return a new object with the same file, every other property
//   copied and the named property set or replaced.
// - Questions about an absent property get fixed answers: false, the empty location, the shared empty macro
//   history, an unset file name, a null handle or 0.
// - Objects are made with new and held through U_BPtr (util/U_BPtr.h); several locations share one object.
#ifndef VELK_LOCATION_U_LOCATIONDATA_H
#define VELK_LOCATION_U_LOCATIONDATA_H

#include "location/U_ConsList.h"
#include "util/U_BPtr.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Filename.h"

class U_Location;
struct U_MacroHistoryNode;
using U_MacroHistory = U_ConsList<U_MacroHistoryNode>;

// Bit of each context property in U_LocationData::getPropertyFlags(). The values are those of the property flags
// byte of a location record in an error file.
enum U_LocationPropertyFlag : unsigned {
  U_LOCPROP_INCL = 0x01,      // include location
  U_LOCPROP_INST = 0x02,      // instantiated from
  U_LOCPROP_MACRO = 0x04,     // macro history
  U_LOCPROP_HASHLINE = 0x08,  // #line mapping
  U_LOCPROP_CALLED = 0x10,    // called from
  U_LOCPROP_ALL = 0x1f
};

class U_LocationData : public U_Ref {
 public:
  ~U_LocationData() override = 0;

  virtual bool hasInclLocation() const = 0;
  virtual bool isFromMacro() const = 0;
  virtual bool isFromHashLine() const = 0;
  virtual bool isFromInstantiation() const = 0;
  virtual bool isFromFnCall() const = 0;

  // A new object with the #line mapping (f, offset), offset = presumed line minus actual line; replaces an earlier
  // mapping.
  virtual U_BPtr<U_LocationData> addHashLine(U_Filename const& f, int offset) const = 0;
  // Exactly addHashLine.
  virtual U_BPtr<U_LocationData> modifyHashLine(U_Filename const& f, int offset) const = 0;
  // A new object instantiated from (instLoc, args) with depth instLoc.getInstDepth() + 1 when instLoc is itself from
  // an instantiation, else 1; replaces an earlier instantiation.
  virtual U_BPtr<U_LocationData> instantiate(U_Location const& instLoc,
                                             U_BPtr<U_EntityDisplayName> const& args) const = 0;
  // A new object whose called-from location is `call`, replacing an earlier one. (Appending to a call chain is done
  // by U_Location::addCalledFromLocation.)
  virtual U_BPtr<U_LocationData> addCalledFromLocation(U_Location const& call) const = 0;

  virtual U_Location getInclLocation() const = 0;
  virtual U_MacroHistory const& getMacroHistory() const = 0;
  virtual U_Location getInstLocation() const = 0;
  virtual U_BPtr<U_EntityDisplayName> getInstArgs() const = 0;
  virtual int getInstDepth() const = 0;
  virtual U_Filename getHashLineFilename() const = 0;
  virtual int getHashLineOffset() const = 0;
  virtual U_Location getFnCallLocation() const = 0;

  U_Filename const& getFilename() const { return filename; }
  // The U_LocationPropertyFlag bits of the present properties; also the index of the concrete kind (0 to 31).
  unsigned getPropertyFlags() const;

 protected:
  explicit U_LocationData(U_Filename const& f) : filename(f) {}

  U_Filename const filename;
};

// The shared empty macro history that data objects without one return (created on first use, never destroyed).
U_MacroHistory const& U_getEmptyMacroHistory();

// Factories. Each makes a new object; nothing is cached.
// The kind without any property.
U_BPtr<U_LocationData> U_getLocationData(U_Filename const& f);
// With the include location `incl` (copied) when incl has location data; else as U_getLocationData(f).
U_BPtr<U_LocationData> U_getLocationDataWithInclLoc(U_Location const& incl, U_Filename const& f);
// With the macro history `mh` (sharing its cells) when it is not empty; else as U_getLocationData(f).
U_BPtr<U_LocationData> U_getLocationDataWithMacroHistory(U_MacroHistory const& mh, U_Filename const& f);
// With both when both are present; otherwise as the factory for the one present (or none).
U_BPtr<U_LocationData> U_getLocationDataWithInclLocAndMacroHistory(U_Location const& incl, U_MacroHistory const& mh,
                                                                   U_Filename const& f);

#endif  // VELK_LOCATION_U_LOCATIONDATA_H
