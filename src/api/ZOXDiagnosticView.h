// ZOXDiagnosticViewAccess: the library's side of ZOXDiagnosticView (api/ZOX.h), which makes views of stored
// diagnostics and reads what a view refers to. A view holds plain pointers: the diagnostic and the suppression model
// must outlive it (ZOX::visitDiagnostics guarantees this for the duration of a visit).
#ifndef VELK_API_ZOXDIAGNOSTICVIEW_H
#define VELK_API_ZOXDIAGNOSTICVIEW_H

#include "api/ZOX.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_Suppression.h"

namespace VELK {
namespace ZOXAPI {

struct ZOXDiagnosticViewAccess {
  // A view of diagnostic, flagged by suppression. A null diagnostic gives the view of a record of zeros and empty
  // texts, as DiagnosticParamVistor::convertMDiagToZOXDiag gives for it.
  static ZOXDiagnosticView make(M_Diagnostic const* diagnostic, M_Suppression const& suppression) {
    return ZOXDiagnosticView(diagnostic, &suppression);
  }
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
