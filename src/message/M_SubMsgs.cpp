// Sub-message factories (generated from M_SubMsgs.def) and the location history tree.
#include "message/M_SubMsgs.h"

#include <cassert>
#include <map>
#include <string>
#include <vector>

#include "message/M_CreateDiagnosticMsgInfo.h"

namespace {

using ParamInfo = M_CreateDiagnosticMsgInfo::ParamInfo;
using ParamMap = std::map<U_String, U_BPtr<M_ParamType>>;

enum class Row {
#define M_SUBMSG(factory, number, params, args, slots) factory,
#include "message/M_SubMsgs.def"
#undef M_SUBMSG
};

// The creation info of every catalogue row, built on first use.
M_CreateDiagnosticMsgInfo const& infoOf(Row row) {
#define M_SUBMSG_UNPAREN(...) __VA_ARGS__
#define M_SUBMSG_TEXT(label) ParamInfo(U_String(label))
#define M_SUBMSG_ENTITY(label) ParamInfo(U_String(label), true, M_ParamQualified(false))
#define M_SUBMSG_QUALIFIED(label) ParamInfo(U_String(label), true, M_ParamQualified(true))
#define M_SUBMSG(factory, number, params, args, slots) \
  M_CreateDiagnosticMsgInfo(number, false, std::vector<ParamInfo>{M_SUBMSG_UNPAREN slots}),
  static std::vector<M_CreateDiagnosticMsgInfo> const table = {
#include "message/M_SubMsgs.def"
  };
#undef M_SUBMSG
#undef M_SUBMSG_QUALIFIED
#undef M_SUBMSG_ENTITY
#undef M_SUBMSG_TEXT
#undef M_SUBMSG_UNPAREN
  return table[static_cast<size_t>(row)];
}

U_BPtr<M_ParamType> toParam(ParamInfo const& slot, U_BPtr<U_EntityDisplayName> const& entity) {
  return M_createParamType(entity, M_ParamQualified(slot.isParamQualified()));
}
U_BPtr<M_ParamType> toParam(ParamInfo const&, U_String const& text) { return M_createParamType(text); }
U_BPtr<M_ParamType> toParam(ParamInfo const&, unsigned int number) {
  return M_createParamType(U_String(std::to_string(number)));
}
U_BPtr<M_ParamType> toParam(ParamInfo const&, M_DiagnosticMsgList const& list) { return M_createParamType(list); }

// Fills the row's slots with the arguments, in order, and makes the diagnostic through M_createDiagnostic.
template <typename... Args>
U_BPtr<M_Diagnostic> makeSubMsg(Row row, U_Location const& loc, Args const&... args) {
  M_CreateDiagnosticMsgInfo const& info = infoOf(row);
  std::vector<ParamInfo> const& slots = info.getParamSeq();
  assert(slots.size() == sizeof...(Args));
  ParamMap params;
  size_t i = 0;
  auto const add = [&](auto const& arg) {
    params.emplace(slots[i].getLabel(), toParam(slots[i], arg));
    ++i;
  };
  (add(args), ...);
  (void)add;
  return M_createDiagnostic(static_cast<unsigned long>(info.getMsgId()), loc, params, info);
}

}  // namespace

#define M_SUBMSG_UNPAREN(...) __VA_ARGS__
#define M_SUBMSG(factory, number, params, args, slots)                                     \
  U_BPtr<M_Diagnostic> M_SubMsgs::factory(U_Location const& loc M_SUBMSG_UNPAREN params) { \
    return makeSubMsg(Row::factory, loc M_SUBMSG_UNPAREN args);                            \
  }
#include "message/M_SubMsgs.def"
#undef M_SUBMSG
#undef M_SUBMSG_UNPAREN

namespace {

// The location in L's file at L's line and column, without any of L's history.
U_Location plainLocation(U_Location const& l) { return U_Location(l.getFilename(), l.getLine(), l.getColumn()); }

// The sub-messages one tree may still make, and whether the marker of a cut tree has been placed. The tree's depth
// cannot exceed its size, so the count bounds the recursion as well.
struct Budget {
  std::size_t messages;
  bool cut;
};

bool collect(U_Location const& loc, unsigned int flags, M_DiagnosticMsgList& out, Budget& budget);

// Appends `sub` to `out` after giving it the sub-messages of its target location as a message-list parameter.
void appendWithHistory(U_BPtr<M_Diagnostic> const& sub, U_Location const& target, unsigned int flags,
                       M_DiagnosticMsgList& out, Budget& budget) {
  M_DiagnosticMsgList nested;
  if (collect(target, flags, nested, budget)) sub->addParameter(nested);
  out.push_back(sub);
}

// Each sub-message is counted before it is made, so the budget bounds the whole tree. The first one refused is
// replaced by the marker in the list it belonged to; later ones are dropped.
bool collect(U_Location const& loc, unsigned int flags, M_DiagnosticMsgList& out, Budget& budget) {
  if (!loc.hasData()) return false;
  auto const take = [&budget, &out] {
    if (budget.messages > 0) {
      --budget.messages;
      return true;
    }
    if (!budget.cut) {
      budget.cut = true;
      U_BPtr<M_Diagnostic> marker(new M_Diagnostic(M_locationHistoryCutMsgId));
      marker->addParameter(M_createParamType(U_String(M_locationHistoryCutText)));
      out.push_back(marker);
    }
    return false;
  };
  size_t const before = out.size();
  if ((flags & M_SUBMSG_FNCALL) && loc.isFromFnCall()) {
    U_Location const call = loc.getFnCallLocation();
    if (call.hasData() && take())
      appendWithHistory(M_SubMsgs::getCalledFrom(plainLocation(call)), call, flags, out, budget);
  }
  if ((flags & M_SUBMSG_INSTANTIATION) && loc.isFromInstantiation()) {
    U_Location const inst = loc.getInstLocation();
    U_BPtr<U_EntityDisplayName> const args = loc.getInstArgs();
    U_String const text = args.isSet() ? args->getFullName() : U_String();
    if (inst.hasData() && take()) {
      appendWithHistory(M_SubMsgs::getInstantiatedFrom(plainLocation(inst), text), inst, flags, out, budget);
    }
  }
  if ((flags & M_SUBMSG_INCLUSION) && loc.hasInclLocation()) {
    U_Location const incl = loc.getInclLocation();
    if (incl.hasData() && take())
      appendWithHistory(M_SubMsgs::getIncludedFrom(plainLocation(incl)), incl, flags, out, budget);
  }
  if ((flags & M_SUBMSG_MACRO) && loc.isFromMacro()) {
    std::vector<U_MacroHistoryNode const*> entries;
    for (U_MacroHistoryNode const& entry : loc.getMacroHistory()) entries.push_back(&entry);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      U_Location const& where = (*it)->location;
      if (!where.hasData()) continue;
      if (!take()) break;
      U_String const macro = (*it)->macro.c_str();
      appendWithHistory(M_SubMsgs::getExpandedFrom(plainLocation(where), macro), where, flags, out, budget);
    }
  }
  return out.size() > before;
}

}  // namespace

char const M_locationHistoryCutText[] = "<location history cut>";

bool M_getLocationSubMsgList(U_Location const& loc, M_SubMsgFlags flags, M_DiagnosticMsgList& out) {
  Budget budget{M_maxLocationSubMsgs, false};
  return collect(loc, flags.get(), out, budget);
}
