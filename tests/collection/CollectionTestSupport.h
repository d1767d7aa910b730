// Builders shared by the collection tests: a process-wide option set for diagnostic ordering, file names and
// diagnostics.
#ifndef VELK_TESTS_COLLECTION_COLLECTIONTESTSUPPORT_H
#define VELK_TESTS_COLLECTION_COLLECTIONTESTSUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "options/C_CmdArgs.h"
#include "options/C_OrphanHandler.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"

namespace colltest {

// Installs a fresh C++-product option set as the global one (diagnostic ordering reads it), given `words` (one
// argument a line).
inline void installGlobalOptions(std::string const& words = "") {
  C_CmdArgs args("duver");
  args.resetDefaultOptions(args.getOptions());
  std::istringstream none(words);
  C_OrphanStringHandler orphans;
  args.process(none, orphans);
  args.assignToGlobalOptions();
}

inline U_Filename file(std::string const& path) { return U_Filename(path.c_str(), path.c_str()); }

inline U_BPtr<M_Diagnostic> diag(U_Location const& loc, int msg, std::vector<std::string> const& params = {}) {
  U_BPtr<M_Diagnostic> d(new M_Diagnostic(msg, loc));
  for (auto const& p : params) d->addParameter(U_String(p.c_str()));
  return d;
}

inline U_BPtr<M_Diagnostic> diag(std::string const& path, int line, int column, int msg,
                                 std::vector<std::string> const& params = {}) {
  return diag(U_Location(file(path), line, column), msg, params);
}

}  // namespace colltest

#endif
