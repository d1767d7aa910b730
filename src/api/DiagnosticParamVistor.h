// Conversion of library diagnostics into the plain client records of the results interface.
#ifndef VELK_API_DIAGNOSTICPARAMVISTOR_H
#define VELK_API_DIAGNOSTICPARAMVISTOR_H

#include "api/ZOX.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_Suppression.h"
#include "util/U_BPtr.h"

namespace VELK {
namespace ZOXAPI {

class DiagnosticParamVistor {
 public:
  // A new record for d (never null; the caller owns it and its sub-records): the language and number from the
  // message-number band, flags from d's hidden flags and the suppression model (a hard error is never marked
  // suppressed), position from d's location (empty file, line and column 0 without location data), parameter
  // texts, and sub-records: the diagnostics of message-list parameters first, then the location's call,
  // instantiation, include and macro history. For a null d: a record of zeros and empty texts.
  static ZOXDiagnostic* convertMDiagToZOXDiag(U_BPtr<M_Diagnostic> const& d, M_Suppression const& suppression);

  // The flags the record of d carries (ZOXDiagnostic::flags), without building the record: d's hidden flags and,
  // unless d is a hard error, whether the suppression model suppresses it by comment or by baseline. 0 for a null d.
  static unsigned int recordFlags(U_BPtr<M_Diagnostic> const& d, M_Suppression const& suppression);
  // The same for a diagnostic that is there.
  static unsigned int recordFlags(M_Diagnostic const& d, M_Suppression const& suppression);
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
