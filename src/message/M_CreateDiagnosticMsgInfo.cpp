// Message creation info and M_createDiagnostic.
#include "message/M_CreateDiagnosticMsgInfo.h"

M_CreateDiagnosticMsgInfo::ParamInfo::ParamInfo(U_String const& l)
    : label(l), entityDisplayName(false), paramQualified(false) {}

// The bool is not read, and entityDisplayName is always true for this constructor.
M_CreateDiagnosticMsgInfo::ParamInfo::ParamInfo(U_String const& l, bool, M_ParamQualified qualified)
    : label(l), entityDisplayName(true), paramQualified(qualified.get()) {}

M_CreateDiagnosticMsgInfo::M_CreateDiagnosticMsgInfo(int id, bool hard, std::vector<ParamInfo> const& seq)
    : msgId(id), hardError(hard), paramSeq(seq) {}

// Parameters are appended in slot order, so a parameter's position comes from the info, not from
// the map's label order.
U_BPtr<M_Diagnostic> M_createDiagnostic(unsigned long /*number*/, U_Location const& loc,
                                        std::map<U_String, U_BPtr<M_ParamType>> const& params,
                                        M_CreateDiagnosticMsgInfo const& info) {
  U_BPtr<M_Diagnostic> diagnostic(new M_Diagnostic(info.getMsgId(), loc));
  // The flag is only ever set here, never cleared, so a non-hard info leaves the diagnostic's own
  // default.
  if (info.isHardError()) diagnostic->hardError = true;
  for (M_CreateDiagnosticMsgInfo::ParamInfo const& slot : info.getParamSeq()) {
    auto const found = params.find(slot.getLabel());
    if (found != params.end()) {
      diagnostic->addParameter(found->second);
    } else {
      // The placeholder keeps the parameter count equal to the slot count, so later parameters
      // keep their positions.
      diagnostic->addParameter(M_createParamType(U_String("<missing expected parameter>")));
    }
  }
  return diagnostic;
}

U_BPtr<M_ParamType> M_createParamType(M_CreateDiagnosticMsgInfo::ParamInfo const& info, U_String const& first,
                                      U_String const& second) {
  // `second` is read only for entity slots; a text slot uses `first` alone.
  if (info.isEntityDisplayName()) {
    return M_createParamType(U_getObjectDisplayName(first, second), M_ParamQualified(info.isParamQualified()));
  }
  return M_createParamType(first);
}
