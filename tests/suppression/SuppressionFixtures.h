// Builders shared by the suppression tests: file identities, locations (with include chains), records and
// diagnostics.
#ifndef VELK_TESTS_SUPPRESSION_SUPPRESSIONFIXTURES_H
#define VELK_TESTS_SUPPRESSION_SUPPRESSIONFIXTURES_H

#include <utility>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_SuppressionRecord.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"

namespace supptest {

inline U_Filename file(char const* path) { return U_Filename(path, path); }

typedef M_SuppressionRecord::MessageList Messages;

// A record of `kind` for `messages` over start..end (end may be the empty location); tag "T", no comment.
inline U_BPtr<M_SuppressionRecord> record(unsigned int kind, Messages const& messages, U_Location const& start,
                                          U_Location const& end) {
  return U_BPtr<M_SuppressionRecord>(new M_SuppressionRecord(kind, start, "T", "", messages, start, end));
}

inline U_BPtr<M_Diagnostic> diagnostic(int message, U_Location const& location, bool hardError = false) {
  U_BPtr<M_Diagnostic> d(new M_Diagnostic(message, location));
  d->hardError = hardError;
  return d;
}

}  // namespace supptest

#endif  // VELK_TESTS_SUPPRESSION_SUPPRESSIONFIXTURES_H
