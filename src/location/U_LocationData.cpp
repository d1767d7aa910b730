// Location data: the factories and the table that makes any of the 32 kinds from a set of property flags.
#include "location/U_LocationData.h"

#include <array>
#include <type_traits>
#include <utility>

#include "location/U_Location.h"
#include "location/U_LocationDataKinds.h"

U_LocationData::~U_LocationData() = default;

// Each bit comes from a virtual query, so for a LocDataPropertyMap this equals its kFlags; include
// plus macro history gives 0x01 | 0x04 = 0x05, the index of that kind in kMakers.
unsigned U_LocationData::getPropertyFlags() const {
  return (hasInclLocation() ? U_LOCPROP_INCL : 0u) | (isFromInstantiation() ? U_LOCPROP_INST : 0u) |
         (isFromMacro() ? U_LOCPROP_MACRO : 0u) | (isFromHashLine() ? U_LOCPROP_HASHLINE : 0u) |
         (isFromFnCall() ? U_LOCPROP_CALLED : 0u);
}

U_MacroHistory const& U_getEmptyMacroHistory() {
  // Never destroyed, so data objects released during static destruction can still hand it out.
  static U_MacroHistory const* const empty = new U_MacroHistory();
  return *empty;
}

namespace U_LocationDataKinds {
namespace {

// Each bit of Flags picks the present or absent form of one property. For Flags = 0x05 that gives
// InclLoc and MacroHist with the other three absent, and absent forms ignore p.
template <unsigned Flags>
U_BPtr<U_LocationData> makeOne(U_Filename const& f, U_LocationProperties const& p) {
  using I = std::conditional_t<(Flags & U_LOCPROP_INCL) != 0, InclLoc, NoInclLoc>;
  using M = std::conditional_t<(Flags & U_LOCPROP_MACRO) != 0, MacroHist, NoMacroHist>;
  using H = std::conditional_t<(Flags & U_LOCPROP_HASHLINE) != 0, HLLoc, NoHLLoc>;
  using N = std::conditional_t<(Flags & U_LOCPROP_INST) != 0, InstFromLoc, NoInstFromLoc>;
  using C = std::conditional_t<(Flags & U_LOCPROP_CALLED) != 0, CalledFromLoc, NoCalledFromLoc>;
  using Kind = LocDataPropertyMap<I, M, H, N, C>;
  // Fails the build if the kind's bits disagree with the table index it is stored under.
  static_assert(Kind::kFlags == Flags, "property flags and kind disagree");
  return U_BPtr<U_LocationData>(new Kind(f, I(p), M(p), H(p), N(p), C(p)));
}

using MakeFn = U_BPtr<U_LocationData> (*)(U_Filename const&, U_LocationProperties const&);

template <unsigned... Flags>
constexpr auto makeTable(std::integer_sequence<unsigned, Flags...>) {
  // Element i of the array is makeOne<i>, so a kind is found by indexing instead of by branching.
  return std::array<MakeFn, sizeof...(Flags)>{{&makeOne<Flags>...}};
}

// U_LOCPROP_ALL + 1 gives 32 makers, one for each index 0 to 31.
constexpr auto kMakers = makeTable(std::make_integer_sequence<unsigned, U_LOCPROP_ALL + 1>());

}  // namespace

U_BPtr<U_LocationData> makeKind(unsigned flags, U_Filename const& f, U_LocationProperties const& props) {
  // The mask keeps the index inside the table; 0x25 becomes 0x05.
  return kMakers[flags & U_LOCPROP_ALL](f, props);
}

}  // namespace U_LocationDataKinds

U_BPtr<U_LocationData> U_getLocationDataWithProperties(U_Filename const& f, U_LocationProperties const& props) {
  // The kind depends on what props holds rather than on the caller, so a property with no data
  // gets no storage: an empty macro history yields a kind without MacroHist.
  return U_LocationDataKinds::makeKind(props.getPropertyFlags(), f, props);
}

namespace {
// Stores all four fields of `src` (an assignment would keep dst's archive id).
void setWhole(U_Location& dst, U_Location src) { U_Location::swap(dst, src); }
}  // namespace

// Every query is copied whether present or not, so absent properties bring the fixed answers of
// their absent forms.
U_LocationProperties U_getLocationProperties(U_LocationData const& data) {
  U_LocationProperties p;
  setWhole(p.inclLocation, data.getInclLocation());
  p.macroHistory = data.getMacroHistory();
  p.fromHashLine = data.isFromHashLine();
  p.hashLineFilename = data.getHashLineFilename();
  p.hashLineOffset = data.getHashLineOffset();
  p.fromInstantiation = data.isFromInstantiation();
  setWhole(p.instLocation, data.getInstLocation());
  p.instArgs = data.getInstArgs();
  p.instDepth = data.getInstDepth();
  setWhole(p.fnCallLocation, data.getFnCallLocation());
  return p;
}

// An instantiation depth below 1 is not checked here; InstFromLoc raises it to 1 when the kind is
// made.
unsigned U_LocationProperties::getPropertyFlags() const {
  return (inclLocation.hasData() ? U_LOCPROP_INCL : 0u) | (fromInstantiation ? U_LOCPROP_INST : 0u) |
         (macroHistory.empty() ? 0u : U_LOCPROP_MACRO) | (fromHashLine ? U_LOCPROP_HASHLINE : 0u) |
         (fnCallLocation.hasData() ? U_LOCPROP_CALLED : 0u);
}

// Flag 0 selects the kind with all five forms absent, whose constructors ignore the default
// properties.
U_BPtr<U_LocationData> U_getLocationData(U_Filename const& f) {
  return U_LocationDataKinds::makeKind(0, f, U_LocationProperties());
}

U_BPtr<U_LocationData> U_getLocationDataWithInclLoc(U_Location const& incl, U_Filename const& f) {
  // Passing the shared empty history keeps the macro bit clear, so only incl can add a property.
  return U_getLocationDataWithInclLocAndMacroHistory(incl, U_getEmptyMacroHistory(), f);
}

U_BPtr<U_LocationData> U_getLocationDataWithMacroHistory(U_MacroHistory const& mh, U_Filename const& f) {
  return U_getLocationDataWithInclLocAndMacroHistory(U_Location(), mh, f);
}

U_BPtr<U_LocationData> U_getLocationDataWithInclLocAndMacroHistory(U_Location const& incl, U_MacroHistory const& mh,
                                                                   U_Filename const& f) {
  // All other properties keep their defaults, so only the include location and macro history can
  // set bits, and each does so only when it has data.
  U_LocationProperties p;
  setWhole(p.inclLocation, incl);
  p.macroHistory = mh;
  return U_getLocationDataWithProperties(f, p);
}
