/*
 * Builds the two oversized error files with the library's own writer. createFile opens an
 * M_OutputRavedi output at the path and starts a session, and each builder then writes its
 * diagnostics and closes the output. writeSharedHistoryFile links each location to the one before
 * it, and writeDeepMessageListFile nests diagnostics inside message-list parameters, from the
 * innermost outward.
 */
#include "support/HostileFiles.h"

#include <stdexcept>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_OutputRavedi.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"

namespace velktest {

namespace {

U_BPtr<M_OutputRavedi> createFile(std::string const& path) {
  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(QL_String::createUTF8(path.c_str()));
  // An output that is not set means the file could not be created; throwing stops the test before
  // anything is written through it.
  if (!out.isSet()) throw std::runtime_error("cannot create " + path);
  // The session start goes out before any diagnostic, so each caller gets an output that is ready
  // for writeDiagnostic.
  out->writeSessionStart();
  return out;
}

}  // namespace

void writeSharedHistoryFile(std::string const& path, int levels) {
  U_Filename const file("/h/shared.c", "shared.c");
  U_BPtr<M_OutputRavedi> out = createFile(path);
  U_Location previous(file, 1, 1);
  for (int k = 0; k < levels; ++k) {
    U_Location here = previous;
    // Diagnostic 0 keeps the plain location 1:1. From k = 1 on, previous is used four times
    // (include, macro node, instantiation and call), so the location at line k + 1 reaches each
    // earlier location along four paths.
    if (k > 0) {
      U_MacroHistory history;
      history.push_front(U_MacroHistoryNode(previous, U_getIdentifier("M")));
      here = U_Location(previous, file, k + 1, 1, history)
                 .instantiateLocation(previous, U_getObjectDisplayName("T"))
                 .addCalledFromLocation(previous);
    }
    out->writeDiagnostic(M_Diagnostic(100, here));
    previous = here;
  }
  out->close();
}

void writeDeepMessageListFile(std::string const& path, int depth) {
  U_Location const at(U_Filename("/h/deep.c", "deep.c"), 1, 1);
  U_BPtr<M_Diagnostic> inner(new M_Diagnostic(100, at));
  // Builds from the innermost diagnostic outward. After depth rounds, inner is the outermost of
  // depth + 1 nested diagnostics. Depth 0 writes one diagnostic with no parameter.
  for (int k = 0; k < depth; ++k) {
    U_BPtr<M_Diagnostic> outer(new M_Diagnostic(100, at));
    outer->addParameter(M_getMsgList(inner));
    inner = outer;
  }
  // The output is opened only once the chain is complete. Writing *inner writes the whole nest
  // through its parameters.
  U_BPtr<M_OutputRavedi> out = createFile(path);
  out->writeDiagnostic(*inner);
  out->close();
}

}  // namespace velktest
