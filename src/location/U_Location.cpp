// U_Location: construction, archive-id rules, derivations, hashing and the orderings.
#include "location/U_Location.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

U_Location::U_Location(U_Filename const& f, int l, int c)
    : data(U_getLocationData(f)), line(l), column(c), archiveId(0) {}

U_Location::U_Location(U_Location const& incl, U_Filename const& f, int l, int c)
    : data(U_getLocationDataWithInclLoc(incl, f)), line(l), column(c), archiveId(0) {}

U_Location::U_Location(U_Filename const& f, int l, int c, U_MacroHistory const& mh)
    : data(U_getLocationDataWithMacroHistory(mh, f)), line(l), column(c), archiveId(0) {}

U_Location::U_Location(U_Location const& incl, U_Filename const& f, int l, int c, U_MacroHistory const& mh)
    : data(U_getLocationDataWithInclLocAndMacroHistory(incl, mh, f)), line(l), column(c), archiveId(0) {}

void U_Location::releaseData(U_BPtr<U_LocationData>& d) noexcept {
  // Data objects hold locations whose data objects hold locations, and so on: include, instantiation and call
  // chains, and the locations in macro histories. Chains built through back-references in an error file can be as
  // long as the file allows, so releasing the last reference to such a chain must not recurse once per link.
  // The first release of a last reference drains a work list; releases of last references that happen while it
  // drains (from the destructors of the objects it frees) only append to the list.
  if (!d.isSet() || d->count != 1) return;  // not the last reference: the handle's destructor just decrements
  static std::vector<U_BPtr<U_LocationData>>* const pending = new std::vector<U_BPtr<U_LocationData>>();
  static bool draining = false;
  if (draining) {
    try {
      pending->emplace_back();
    } catch (...) {
      return;  // no memory for the list: release directly (nests one level deeper)
    }
    U_BPtr<U_LocationData>::swap(pending->back(), d);
    return;
  }
  draining = true;
  {
    U_BPtr<U_LocationData> first;
    U_BPtr<U_LocationData>::swap(first, d);
  }  // deletes the object; nested last references land in `pending`
  while (!pending->empty()) {
    U_BPtr<U_LocationData> next;
    U_BPtr<U_LocationData>::swap(next, pending->back());
    pending->pop_back();
  }  // `next` deletes its object at the end of each round
  if (pending->capacity() > 4096) pending->shrink_to_fit();
  draining = false;
}

void U_Location::swap(U_Location& a, U_Location& b) noexcept {
  U_BPtr<U_LocationData>::swap(a.data, b.data);
  std::swap(a.line, b.line);
  std::swap(a.column, b.column);
  std::swap(a.archiveId, b.archiveId);
}

U_LocationData const& U_Location::plainData() {
  // Never destroyed, so locations released during static destruction can still use it.
  static U_BPtr<U_LocationData> const* const plain = new U_BPtr<U_LocationData>(U_getLocationData(U_Filename()));
  return *plain->pointer();
}

U_Location U_Location::getInclLocation() const { return dataOrPlain().getInclLocation(); }
U_Filename U_Location::getHashLineFilename() const { return dataOrPlain().getHashLineFilename(); }
U_Location U_Location::getInstLocation() const { return dataOrPlain().getInstLocation(); }
U_BPtr<U_EntityDisplayName> U_Location::getInstArgs() const { return dataOrPlain().getInstArgs(); }
U_Location U_Location::getFnCallLocation() const { return dataOrPlain().getFnCallLocation(); }

namespace {

// Line arithmetic on untrusted values (lines read from an error file) wraps instead of overflowing:
// getHashLineLine() then always gives back exactly the presumed line that addHashLine was given.
int wrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
int wrapSub(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }

// The interned absolute-path record of a file (null when unset); its address is the file's identity.
void const* fileIdentity(U_Filename const& f) { return f.getHandle(); }

// Byte-wise order of the absolute path texts (a proper prefix first); an unset file reads as the empty text.
int compareAbsPathTexts(U_Filename const& a, U_Filename const& b) {
  U_FileSingletonString const& pa = a.getAbsPath();
  U_FileSingletonString const& pb = b.getAbsPath();
  std::size_t const la = pa.isSet() ? pa.length() : 0;
  std::size_t const lb = pb.isSet() ? pb.length() : 0;
  int const c = std::memcmp(la ? pa.c_str() : "", lb ? pb.c_str() : "", la < lb ? la : lb);
  if (c != 0) return c;
  return la < lb ? -1 : (lb < la ? 1 : 0);
}

U_Comparison compareInts(int a, int b) { return a < b ? -1 : (b < a ? 1 : 0); }

U_Comparison compareLineColumn(U_Location const& a, U_Location const& b) {
  U_Comparison const c = compareInts(a.getLine(), b.getLine());
  return c != 0 ? c : compareInts(a.getColumn(), b.getColumn());
}

// Appends loc, its include location, that one's, ... (the last element is in the main source file).
void appendIncludeChain(U_Location const& loc, std::vector<U_Location>& chain) {
  chain.push_back(loc);
  while (chain.back().hasInclLocation()) chain.push_back(chain.back().getInclLocation());
}

}  // namespace

int U_Location::getHashLineLine() const { return wrapAdd(line, dataOrPlain().getHashLineOffset()); }

bool U_Location::isSameFilename(U_Location const& other) const {
  if (data.getHandle() == other.data.getHandle()) return true;
  return data.isSet() && other.data.isSet() && fileIdentity(getFilename()) == fileIdentity(other.getFilename());
}

U_Hash64 U_Location::getHash() const {
  U_Filename const& f = getFilename();
  std::uint64_t const h0 = f.isSet() ? static_cast<std::uint64_t>(f.getAbsPath().getHash().get()) : 0;
  std::uint64_t const l = static_cast<std::uint64_t>(static_cast<std::int64_t>(line));
  std::uint64_t const c = static_cast<std::uint64_t>(static_cast<std::int64_t>(column));
  std::uint64_t const h1 = h0 ^ (l + 0x9e3779b9u + (h0 << 6) + (h0 >> 2));
  std::uint64_t const h2 = h1 ^ (c + 0x9e3779b9u + (h1 << 6) + (h1 >> 2));
  return U_Hash64(static_cast<unsigned long>(h2));
}

U_Location U_Location::addHashLine(U_Filename const& f, int presumedLine) const {
  return U_Location(dataOrPlain().addHashLine(f, wrapSub(presumedLine, line)), line, column);
}

U_Location U_Location::modifyHashLine(U_Filename const& f, int presumedLine) const {
  return U_Location(dataOrPlain().modifyHashLine(f, wrapSub(presumedLine, line)), line, column);
}

U_Location U_Location::instantiateLocation(U_Location const& instLoc, U_BPtr<U_EntityDisplayName> const& args) const {
  return U_Location(dataOrPlain().instantiate(instLoc, args), line, column);
}

U_Location U_Location::addCalledFromLocation(U_Location const& call) const {
  // The existing chain this -> c1 -> c2 -> ... -> cn is rebuilt from its far end: cn gets `call`, c(n-1) gets the
  // new cn, and so on. A loop rather than the natural recursion keeps the stack flat for long call chains.
  std::vector<U_Location> chain;
  for (U_Location const* cur = this; cur->isFromFnCall(); cur = &chain.back())
    chain.push_back(cur->getFnCallLocation());
  U_Location tail(call);
  while (!chain.empty()) {
    U_Location const& c = chain.back();
    U_Location next(c.dataOrPlain().addCalledFromLocation(tail), c.line, c.column);
    U_Location::swap(tail, next);
    chain.pop_back();
  }
  return U_Location(dataOrPlain().addCalledFromLocation(tail), line, column);
}

U_Comparison U_compareLocation(U_Location const& a, U_Location const& b) {
  U_Filename const& fa = a.getFilename();
  U_Filename const& fb = b.getFilename();
  if (fileIdentity(fa) != fileIdentity(fb)) {
    // Different records have different texts. An unset file reads as the empty text; should that tie with an
    // interned empty path, the identities decide so that the order stays consistent.
    int const c = compareAbsPathTexts(fa, fb);
    if (c != 0) return c < 0 ? -1 : 1;
    return std::less<void const*>()(fileIdentity(fa), fileIdentity(fb)) ? -1 : 1;
  }
  return compareLineColumn(a, b);
}

bool U_isLocationLessByTU(U_Location const& a, U_Location const& b) {
  std::vector<U_Location> chainA;
  std::vector<U_Location> chainB;
  appendIncludeChain(a, chainA);
  appendIncludeChain(b, chainB);
  auto ia = chainA.rbegin();
  auto ib = chainB.rbegin();
  for (; ia != chainA.rend() && ib != chainB.rend(); ++ia, ++ib) {
    U_Comparison const c = U_compareLocation(*ia, *ib);
    if (c != 0) return c < 0;
  }
  // Every level compared equal: a is less when its chain ended first (a is the #include that entered b's file).
  return ia == chainA.rend() && ib != chainB.rend();
}

U_Location U_getMainSourceLocation(U_Location loc) {
  while (loc.hasInclLocation()) {
    U_Location outer(loc.getInclLocation());
    U_Location::swap(loc, outer);
  }
  return loc;
}
