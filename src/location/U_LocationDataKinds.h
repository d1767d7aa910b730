// The 32 concrete kinds of location data: LocDataPropertyMap over one present or absent form of each of the five
// context properties. Internal to the location subsystem; everyone else uses the factories of
// location/U_LocationData.h and location/U_Location.h.
//
// Contract:
// - Each property has a present form holding its fields and an absent form holding nothing (an empty base, so a kind
//   stores exactly the fields of its present properties).
// - LocDataPropertyMap<Incl, Macro, HashLine, Inst, Called> derives from U_LocationData and from the five forms, in
//   that order, and answers every query from them. Each operation that adds context makes a new object of the kind
//   with that property's form switched to present, copying the other four.
// - makeKind(flags, f, props) makes the kind selected by the U_LocationPropertyFlag bits in `flags`.
#ifndef VELK_LOCATION_U_LOCATIONDATAKINDS_H
#define VELK_LOCATION_U_LOCATIONDATAKINDS_H

#include "location/U_Location.h"
#include "location/U_LocationData.h"

namespace U_LocationDataKinds {

struct NoInclLoc {
  static constexpr bool present = false;
  explicit NoInclLoc(U_LocationProperties const&) {}
  NoInclLoc() = default;
  U_Location getInclLocation() const { return U_Location(); }
};
struct InclLoc {
  static constexpr bool present = true;
  explicit InclLoc(U_LocationProperties const& p) : inclLocation(p.inclLocation) {}
  U_Location getInclLocation() const { return inclLocation; }
  U_Location inclLocation;
};

struct NoMacroHist {
  static constexpr bool present = false;
  explicit NoMacroHist(U_LocationProperties const&) {}
  NoMacroHist() = default;
  U_MacroHistory const& getMacroHistory() const { return U_getEmptyMacroHistory(); }
};
struct MacroHist {
  static constexpr bool present = true;
  explicit MacroHist(U_LocationProperties const& p) : macroHistory(p.macroHistory) {}
  U_MacroHistory const& getMacroHistory() const { return macroHistory; }
  U_MacroHistory macroHistory;
};

struct NoHLLoc {
  static constexpr bool present = false;
  explicit NoHLLoc(U_LocationProperties const&) {}
  NoHLLoc() = default;
  U_Filename getHashLineFilename() const { return U_Filename(); }
  int getHashLineOffset() const { return 0; }
};
struct HLLoc {
  static constexpr bool present = true;
  explicit HLLoc(U_LocationProperties const& p)
      : hashLineFilename(p.hashLineFilename), hashLineOffset(p.hashLineOffset) {}
  HLLoc(U_Filename const& f, int offset) : hashLineFilename(f), hashLineOffset(offset) {}
  U_Filename getHashLineFilename() const { return hashLineFilename; }
  int getHashLineOffset() const { return hashLineOffset; }
  U_Filename hashLineFilename;
  int hashLineOffset;
};

struct NoInstFromLoc {
  static constexpr bool present = false;
  explicit NoInstFromLoc(U_LocationProperties const&) {}
  NoInstFromLoc() = default;
  U_Location getInstLocation() const { return U_Location(); }
  U_BPtr<U_EntityDisplayName> getInstArgs() const { return U_BPtr<U_EntityDisplayName>(); }
  int getInstDepth() const { return 0; }
};
struct InstFromLoc {
  static constexpr bool present = true;
  explicit InstFromLoc(U_LocationProperties const& p)
      : instLocation(p.instLocation), instArgs(p.instArgs), instDepth(p.instDepth < 1 ? 1 : p.instDepth) {}
  InstFromLoc(U_Location const& loc, U_BPtr<U_EntityDisplayName> const& args, int depth)
      : instLocation(loc), instArgs(args), instDepth(depth) {}
  U_Location getInstLocation() const { return instLocation; }
  U_BPtr<U_EntityDisplayName> getInstArgs() const { return instArgs; }
  int getInstDepth() const { return instDepth; }
  U_Location instLocation;
  U_BPtr<U_EntityDisplayName> instArgs;
  int instDepth;
};

struct NoCalledFromLoc {
  static constexpr bool present = false;
  explicit NoCalledFromLoc(U_LocationProperties const&) {}
  NoCalledFromLoc() = default;
  U_Location getFnCallLocation() const { return U_Location(); }
};
struct CalledFromLoc {
  static constexpr bool present = true;
  explicit CalledFromLoc(U_LocationProperties const& p) : calledFrom(p.fnCallLocation) {}
  explicit CalledFromLoc(U_Location const& call) : calledFrom(call) {}
  U_Location getFnCallLocation() const { return calledFrom; }
  U_Location calledFrom;
};

template <class Incl, class Macro, class HashLine, class Inst, class Called>
class LocDataPropertyMap final : public U_LocationData,
                                 private Incl,
                                 private Macro,
                                 private HashLine,
                                 private Inst,
                                 private Called {
 public:
  static constexpr unsigned kFlags = (Incl::present ? U_LOCPROP_INCL : 0u) | (Macro::present ? U_LOCPROP_MACRO : 0u) |
                                     (HashLine::present ? U_LOCPROP_HASHLINE : 0u) |
                                     (Inst::present ? U_LOCPROP_INST : 0u) | (Called::present ? U_LOCPROP_CALLED : 0u);

  LocDataPropertyMap(U_Filename const& f, Incl const& i, Macro const& m, HashLine const& h, Inst const& n,
                     Called const& c)
      : U_LocationData(f), Incl(i), Macro(m), HashLine(h), Inst(n), Called(c) {}
  ~LocDataPropertyMap() override = default;

  bool hasInclLocation() const override { return Incl::present; }
  bool isFromMacro() const override { return Macro::present; }
  bool isFromHashLine() const override { return HashLine::present; }
  bool isFromInstantiation() const override { return Inst::present; }
  bool isFromFnCall() const override { return Called::present; }

  U_BPtr<U_LocationData> addHashLine(U_Filename const& f, int offset) const override {
    return make(incl(), macro(), HLLoc(f, offset), inst(), called());
  }
  U_BPtr<U_LocationData> modifyHashLine(U_Filename const& f, int offset) const override {
    return addHashLine(f, offset);
  }
  U_BPtr<U_LocationData> instantiate(U_Location const& instLoc,
                                     U_BPtr<U_EntityDisplayName> const& args) const override {
    int const depth = instLoc.isFromInstantiation() ? instLoc.getInstDepth() + 1 : 1;
    return make(incl(), macro(), hashLine(), InstFromLoc(instLoc, args, depth), called());
  }
  U_BPtr<U_LocationData> addCalledFromLocation(U_Location const& call) const override {
    return make(incl(), macro(), hashLine(), inst(), CalledFromLoc(call));
  }

  U_Location getInclLocation() const override { return Incl::getInclLocation(); }
  U_MacroHistory const& getMacroHistory() const override { return Macro::getMacroHistory(); }
  U_Location getInstLocation() const override { return Inst::getInstLocation(); }
  U_BPtr<U_EntityDisplayName> getInstArgs() const override { return Inst::getInstArgs(); }
  int getInstDepth() const override { return Inst::getInstDepth(); }
  U_Filename getHashLineFilename() const override { return HashLine::getHashLineFilename(); }
  int getHashLineOffset() const override { return HashLine::getHashLineOffset(); }
  U_Location getFnCallLocation() const override { return Called::getFnCallLocation(); }

 private:
  Incl const& incl() const { return *this; }
  Macro const& macro() const { return *this; }
  HashLine const& hashLine() const { return *this; }
  Inst const& inst() const { return *this; }
  Called const& called() const { return *this; }

  template <class I, class M, class H, class N, class C>
  U_BPtr<U_LocationData> make(I const& i, M const& m, H const& h, N const& n, C const& c) const {
    return U_BPtr<U_LocationData>(new LocDataPropertyMap<I, M, H, N, C>(filename, i, m, h, n, c));
  }
};

// The kind selected by `flags` (U_LocationPropertyFlag bits; bits above U_LOCPROP_ALL are ignored), holding the
// selected properties of `props`.
U_BPtr<U_LocationData> makeKind(unsigned flags, U_Filename const& f, U_LocationProperties const& props);

}  // namespace U_LocationDataKinds

#endif  // VELK_LOCATION_U_LOCATIONDATAKINDS_H
