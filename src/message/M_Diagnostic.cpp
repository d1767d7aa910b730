// Diagnostic record, comparison, debugging representation and the orderings.
#include "message/M_Diagnostic.h"

#include <utility>

#include "options/C_CmdArgs.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_FixedPool.h"
#include "util/U_StringUtil.h"

void* M_Diagnostic::operator new(std::size_t size) { return U_allocateBlock(size); }

void M_Diagnostic::operator delete(void* p, std::size_t size) noexcept { U_releaseBlock(p, size); }

M_Diagnostic::M_Diagnostic() : M_Diagnostic(0) {}

M_Diagnostic::M_Diagnostic(int id)
    : msgId(id), pragmaHidden(false), userHidden(false), macroHidden(false), hardError(false), sequence(0) {}

M_Diagnostic::M_Diagnostic(int id, U_Location const& loc)
    : msgId(id),
      location(loc),
      pragmaHidden(false),
      userHidden(false),
      macroHidden(false),
      hardError(false),
      sequence(0) {}

// U_Ref's own copy constructor gives the copy a fresh count.
M_Diagnostic::M_Diagnostic(M_Diagnostic const& other)
    : U_Ref(other),
      msgId(other.msgId),
      location(other.location),
      params(other.params),
      pragmaHidden(other.pragmaHidden),
      userHidden(other.userHidden),
      macroHidden(other.macroHidden),
      hardError(other.hardError),
      sequence(other.sequence) {}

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

// "MsgList={...}" for a chain of locations: each names its position, the label and message number, and nests the
// rest of the chain as its single parameter.
U_String chainText(C_Options& options, std::vector<U_Location> const& chain, char const* label, int number) {
  U_String out = "MsgList={";
  for (size_t i = 0; i < chain.size(); ++i) {
    appendPosition(out, options, chain[i], true);
    out += ": ";
    out += label;
    out += "=";
    out += U_IntToString(number);
    out += " #params=";
    out += i + 1 < chain.size() ? "1 {MsgList={" : "0";
  }
  for (size_t i = 1; i < chain.size(); ++i) out += "}}";
  out += "}";
  return out;
}

}  // namespace

U_String M_Diagnostic::getRepresentation(C_Options& options) const {
  std::vector<U_String> items;
  for (U_BPtr<M_ParamType> const& param : params) {
    items.push_back(param.isSet() ? M_getParamAsString(options, true, *param) : U_String());
  }
  bool const hasData = location.hasData();
  if (hasData && C_hasDebug(options, "showInclLoc") && location.hasInclLocation()) {
    std::vector<U_Location> chain;
    for (U_Location l = location.getInclLocation();; l = l.getInclLocation()) {
      chain.push_back(l);
      if (!l.hasData() || !l.hasInclLocation()) break;
    }
    items.push_back(chainText(options, chain, "InclMsg", 1599));
  }
  if (hasData && C_hasDebug(options, "showInstLoc") && location.isFromInstantiation()) {
    std::vector<U_Location> chain;
    for (U_Location l = location.getInstLocation();; l = l.getInstLocation()) {
      chain.push_back(l);
      if (!l.hasData() || !l.isFromInstantiation()) break;
    }
    items.push_back(chainText(options, chain, "InstMsg", 1597));
  }
  if (hasData && C_hasDebug(options, "showCallLoc") && location.isFromFnCall()) {
    std::vector<U_Location> chain;
    for (U_Location l = location.getFnCallLocation();; l = l.getFnCallLocation()) {
      chain.push_back(l);
      if (!l.hasData() || !l.isFromFnCall()) break;
    }
    items.push_back(chainText(options, chain, "CallMsg", 1570));
  }
  if (hasData && C_hasDebug(options, "showMacroHistory") && location.isFromMacro()) {
    std::vector<U_Location> chain;
    for (U_MacroHistoryNode const& entry : location.getMacroHistory()) chain.push_back(entry.location);
    if (!chain.empty()) items.push_back(chainText(options, chain, "ExpdMsg", 1598));
  }
  if (C_hasDebug(options, "showDiagFlags")) {
    U_String flags = "Flags={PragmaHidden=";
    flags += pragmaHidden ? "true" : "false";
    flags += ", HardError=";
    flags += hardError ? "true" : "false";
    flags += "}";
    items.push_back(flags);
  }

  U_String out;
  appendPosition(out, options, location, false);
  out += ": Msg=";
  out += U_IntToString(msgId);
  out += " #params=";
  out += U_IntToString(static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? " {" : ", ";
    out += items[i];
  }
  if (!items.empty()) out += "}";
  return out;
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
