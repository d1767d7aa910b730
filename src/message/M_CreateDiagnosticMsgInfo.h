// Message creation info: the message number, hard-error flag and labelled parameter slots of a message, and
// M_createDiagnostic, which fills those slots from a map of labelled parameters.
//
// Contract: a diagnostic made by M_createDiagnostic has exactly as many parameters as the info has slots; a slot
// whose label the map lacks gets the text parameter "<missing expected parameter>"; map entries that no slot
// names are ignored.
#ifndef VELK_MESSAGE_M_CREATEDIAGNOSTICMSGINFO_H
#define VELK_MESSAGE_M_CREATEDIAGNOSTICMSGINFO_H

#include <map>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_ParamType.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

class M_CreateDiagnosticMsgInfo {
 public:
  // One parameter slot: its label and whether it takes an entity display name (printed qualified or not).
  class ParamInfo {
   public:
    // A text slot.
    explicit ParamInfo(U_String const& label);
    // An entity slot. The bool argument is not consulted: such a slot always takes an entity.
    ParamInfo(U_String const& label, bool entity, M_ParamQualified qualified);

    U_String const& getLabel() const { return label; }
    bool isEntityDisplayName() const { return entityDisplayName; }
    bool isParamQualified() const { return paramQualified; }

    U_String label;
    bool entityDisplayName;
    bool paramQualified;
  };

  M_CreateDiagnosticMsgInfo(int msgId, bool hardError, std::vector<ParamInfo> const& paramSeq);

  int getMsgId() const { return msgId; }
  bool isHardError() const { return hardError; }
  std::vector<ParamInfo> const& getParamSeq() const { return paramSeq; }

  int msgId;
  bool hardError;
  std::vector<ParamInfo> paramSeq;
};

// A diagnostic numbered info.getMsgId() at loc, hard error as info says, with one parameter per slot of info in
// slot order, taken from params by exact label. `number` is not consulted (callers pass info's number).
U_BPtr<M_Diagnostic> M_createDiagnostic(unsigned long number, U_Location const& loc,
                                        std::map<U_String, U_BPtr<M_ParamType>> const& params,
                                        M_CreateDiagnosticMsgInfo const& info);

// A parameter for a slot made from two texts: for an entity slot the entity U_getObjectDisplayName(first, second),
// qualified as the slot says; otherwise the text parameter `first`.
U_BPtr<M_ParamType> M_createParamType(M_CreateDiagnosticMsgInfo::ParamInfo const& info, U_String const& first,
                                      U_String const& second);

#endif  // VELK_MESSAGE_M_CREATEDIAGNOSTICMSGINFO_H
