// Diagnostic record, comparison, debugging representation and the orderings.
#include "message/M_Diagnostic.h"

#include <utility>
#include <vector>

#include "message/M_SubMsgs.h"
#include "options/C_CmdArgs.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_FixedPool.h"
#include "util/U_StringUtil.h"

void* M_Diagnostic::operator new(std::size_t size) { return U_allocateBlock(size); }

void M_Diagnostic::operator delete(void* p, std::size_t size) noexcept { U_releaseBlock(p, size); }

M_Diagnostic::M_Diagnostic() : M_Diagnostic(0) {}

M_Diagnostic::M_Diagnostic(int id)
    : msgId(id), sequence(0), pragmaHidden(false), userHidden(false), macroHidden(false), hardError(false) {}

M_Diagnostic::M_Diagnostic(int id, U_Location const& loc)
    : location(loc),
      msgId(id),
      sequence(0),
      pragmaHidden(false),
      userHidden(false),
      macroHidden(false),
      hardError(false) {}

// U_Ref's own copy constructor gives the copy a fresh count.
M_Diagnostic::M_Diagnostic(M_Diagnostic const& other)
    : U_Ref(other),
      location(other.location),
      params(other.params),
      msgId(other.msgId),
      sequence(other.sequence),
      pragmaHidden(other.pragmaHidden),
      userHidden(other.userHidden),
      macroHidden(other.macroHidden),
      hardError(other.hardError) {}

// Location assignment keeps this location's archive id, which is what an existing diagnostic keeps when its
// content is replaced. The reference count is not part of the value and is left alone.
M_Diagnostic& M_Diagnostic::operator=(M_Diagnostic const& other) {
  if (this == &other) return *this;
  msgId = other.msgId;
  location = other.location;
  params = other.params;
  pragmaHidden = other.pragmaHidden;
  userHidden = other.userHidden;
  macroHidden = other.macroHidden;
  hardError = other.hardError;
  sequence = other.sequence;
  return *this;
}

M_Diagnostic::~M_Diagnostic() = default;

void M_Diagnostic::addParameter(U_BPtr<M_ParamType> const& param) { params.push_back(param); }

void M_Diagnostic::addParameter(U_BPtr<M_ParamType>&& param) { params.push_back(std::move(param)); }

template <>
void M_Diagnostic::addParameter<U_String>(U_String text) {
  params.push_back(M_createParamType(text));
}

template <>
void M_Diagnostic::addParameter<char const*>(char const* text) {
  params.push_back(M_createParamType(text));
}

void M_Diagnostic::addParameter(U_BPtr<U_EntityDisplayName> const& entity, M_ParamQualified const& qualified) {
  params.push_back(M_createParamType(entity, qualified));
}

void M_Diagnostic::addParameter(M_DiagnosticMsgList list) { params.push_back(M_createParamType(std::move(list))); }

void M_Diagnostic::addParameter(U_BPtr<M_Diagnostic> const& subMessage) {
  params.push_back(M_createParamType(M_getMsgList(subMessage)));
}

namespace {

// Finds message-list parameters that hold at least one message.
class SubMessageFinder : public M_ParamTypeNav {
 public:
  explicit SubMessageFinder(bool& found) : m_found(found) {}
  void onNode(M_ParamMsgListType const& node) const override { m_found = m_found || !node.messages.empty(); }

 private:
  bool& m_found;
};

// Byte-wise order of two texts (unsigned bytes; on a common prefix the shorter first) as -1, 0 or 1.
int compareText(U_String const& a, U_String const& b) {
  int const c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

bool M_Diagnostic::hasSubMessages() const {
  bool found = false;
  SubMessageFinder finder(found);
  for (U_BPtr<M_ParamType> const& param : params) {
    if (param.isSet()) param->navigate(finder);
    if (found) return true;
  }
  return false;
}

int M_Diagnostic::compareDiagnostic(C_Options& options, U_BPtr<M_Diagnostic> const& other,
                                    LocationCompare locCompare) const {
  return compareWith(options, *other, locCompare);
}

// This runs for every insertion into a sorted diagnostic container, so two text parameters are compared in
// place; only the other kinds are turned into text first.
int M_Diagnostic::compareWith(C_Options& options, M_Diagnostic const& other, LocationCompare locCompare) const {
  int const byLocation = sign(locCompare(location, other.location));
  if (byLocation != 0) return byLocation;
  if (msgId != other.msgId) return msgId < other.msgId ? -1 : 1;
  if (params.size() != other.params.size()) return params.size() < other.params.size() ? -1 : 1;
  U_String const empty;
  for (size_t i = 0; i < params.size(); ++i) {
    M_ParamType const* a = params[i].isSet() ? params[i].pointer() : nullptr;
    M_ParamType const* b = other.params[i].isSet() ? other.params[i].pointer() : nullptr;
    if (a == b) continue;
    U_String const* textA = a ? M_getParamStringText(*a) : &empty;
    U_String const* textB = b ? M_getParamStringText(*b) : &empty;
    int c;
    if (textA && textB) {
      c = compareText(*textA, *textB);
    } else {
      U_String const madeA = textA ? *textA : M_getParamAsString(options, true, *a);
      U_String const madeB = textB ? *textB : M_getParamAsString(options, true, *b);
      c = compareText(madeA, madeB);
    }
    if (c != 0) return c;
  }
  return 0;
}

bool M_Diagnostic::isSameAs(C_Options& options, M_Diagnostic const& other) const {
  return compareWith(options, other, U_orderLocationByTopLevelOnly) == 0;
}

bool M_Diagnostic::isSameAs(M_Diagnostic const& other) const {
  return isSameAs(C_CmdArgs::getGlobal().getOptions(), other);
}

namespace {

// "path:line", with the #line-mapped file and line when the location has a mapping, then ":column" when
// alwaysColumn is set or the column is positive. A location without data prints as "nofile.cc:0".
void appendPosition(U_String& out, C_Options& options, U_Location const& loc, bool alwaysColumn) {
  if (!loc.hasData()) {
    out += "nofile.cc:0";
  } else if (loc.isFromHashLine()) {
    out += QL_getFilenameDisplayPath(options, QL_Filename(loc.getHashLineFilename())).getUTF8();
    out += ":";
    out += U_IntToString(loc.getHashLineLine());
  } else {
    out += QL_getFilenameDisplayPath(options, QL_Filename(loc.getFilename())).getUTF8();
    out += ":";
    out += U_IntToString(loc.getLine());
  }
  if (alwaysColumn || loc.getColumn() > 0) {
    out += ":";
    out += U_IntToString(loc.getColumn());
  }
}

// A location chain to show: at most M_maxLocationSubMsgs locations, whether it was cut there, and the label and
// message number of its entries.
struct ShownChain {
  std::vector<U_Location> locations;
  bool cut;
  char const* label;
  int number;
};

// Appends l to chain; false (and the chain is marked cut) when the chain is full.
bool extendChain(ShownChain& chain, U_Location const& l) {
  if (chain.locations.size() == M_maxLocationSubMsgs) {
    chain.cut = true;
    return false;
  }
  chain.locations.push_back(l);
  return true;
}

// A chain that runs from location to location: the debug keyword that shows it, whether a location continues it,
// the step to the next location, and the label and message number of its entries.
struct LinkedChainKind {
  char const* debugKeyword;
  bool (U_Location::*continues)() const;
  U_Location (U_Location::*next)() const;
  char const* label;
  int number;
};

LinkedChainKind const kLinkedChains[] = {
    {"showInclLoc", &U_Location::hasInclLocation, &U_Location::getInclLocation, "InclMsg",
     M_SubMsgNumber::getIncludedFrom},
    {"showInstLoc", &U_Location::isFromInstantiation, &U_Location::getInstLocation, "InstMsg",
     M_SubMsgNumber::getInstantiatedFrom},
    {"showCallLoc", &U_Location::isFromFnCall, &U_Location::getFnCallLocation, "CallMsg",
     M_SubMsgNumber::getCalledFrom},
};

// The chains of loc that the options ask to show, in the order they are printed: include, instantiation, call,
// then macro expansion. A location without data shows none.
std::vector<ShownChain> shownChains(C_Options& options, U_Location const& loc) {
  std::vector<ShownChain> chains;
  if (!loc.hasData()) return chains;
  for (LinkedChainKind const& kind : kLinkedChains) {
    if (!C_hasDebug(options, kind.debugKeyword) || !(loc.*kind.continues)()) continue;
    ShownChain chain{{}, false, kind.label, kind.number};
    for (U_Location l = (loc.*kind.next)(); extendChain(chain, l) && l.hasData() && (l.*kind.continues)();
         l = (l.*kind.next)()) {
    }
    chains.push_back(std::move(chain));
  }
  if (C_hasDebug(options, "showMacroHistory") && loc.isFromMacro()) {
    ShownChain chain{{}, false, "ExpdMsg", M_SubMsgNumber::getExpandedFrom};
    for (U_MacroHistoryNode const& entry : loc.getMacroHistory()) {
      if (!extendChain(chain, entry.location)) break;
    }
    if (!chain.locations.empty()) chains.push_back(std::move(chain));
  }
  return chains;
}

// Appends "MsgList={...}" for a chain: each location names its position, the label and message number, and nests
// the rest of the chain as its single parameter. A cut chain ends with the marker of a cut history.
void appendChainText(U_String& out, C_Options& options, ShownChain const& chain) {
  std::vector<U_Location> const& locations = chain.locations;
  out += "MsgList={";
  for (size_t i = 0; i < locations.size(); ++i) {
    appendPosition(out, options, locations[i], true);
    out += ": ";
    out += chain.label;
    out += "=";
    out += U_IntToString(chain.number);
    out += " #params=";
    out += i + 1 < locations.size() || chain.cut ? "1 {MsgList={" : "0";
  }
  if (chain.cut) out += M_locationHistoryCutText;
  for (size_t i = chain.cut ? 0 : 1; i < locations.size(); ++i) out += "}}";
  out += "}";
}

}  // namespace

U_String M_Diagnostic::getRepresentation(C_Options& options) const {
  U_String out;
  appendRepresentation(options, true, out);
  return out;
}

void M_Diagnostic::appendRepresentation(C_Options& options, bool expandMsgLists, U_String& out) const {
  std::vector<ShownChain> const chains = shownChains(options, location);
  bool const flags = C_hasDebug(options, "showDiagFlags");
  size_t const items = params.size() + chains.size() + (flags ? 1 : 0);

  appendPosition(out, options, location, false);
  out += ": Msg=";
  out += U_IntToString(msgId);
  out += " #params=";
  out += U_IntToString(static_cast<int>(items));
  bool first = true;
  auto const nextItem = [&out, &first] {
    out += first ? " {" : ", ";
    first = false;
  };
  for (U_BPtr<M_ParamType> const& param : params) {
    nextItem();
    if (param.isSet()) M_appendParamAsString(options, expandMsgLists, *param, out);
  }
  for (ShownChain const& chain : chains) {
    nextItem();
    appendChainText(out, options, chain);
  }
  if (flags) {
    nextItem();
    out += "Flags={PragmaHidden=";
    out += pragmaHidden ? "true" : "false";
    out += ", HardError=";
    out += hardError ? "true" : "false";
    out += "}";
  }
  if (items > 0) out += "}";
}

U_String M_Diagnostic::getRepresentation() const { return getRepresentation(C_CmdArgs::getGlobal().getOptions()); }

M_DiagnosticMsgList M_getMsgList(U_BPtr<M_Diagnostic> const& diagnostic) { return M_DiagnosticMsgList{diagnostic}; }

int M_orderDiagnosticByLoc(C_Options& options, U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return a->compareDiagnostic(options, b, U_orderLocationByTopLevelOnly);
}

int M_orderDiagnosticByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return M_orderDiagnosticByLoc(C_CmdArgs::getGlobal().getOptions(), a, b);
}

int M_compareDiagnosticByLoc(C_Options& options, U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return a->compareDiagnostic(options, b, U_compareLocation);
}

int M_compareDiagnosticByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return M_compareDiagnosticByLoc(C_CmdArgs::getGlobal().getOptions(), a, b);
}

bool M_isDiagnosticLessByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return M_compareDiagnosticByLoc(a, b) == -1;
}

bool M_isDiagnosticEqualByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  return M_orderDiagnosticByLoc(a, b) == 0;
}
