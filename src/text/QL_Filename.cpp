// File identities from QL_String paths; see QL_Filename.h for the contract.
#include "text/QL_Filename.h"

#include "text/QL_FileStat.h"

namespace {

// The rule in force until the option layer installs its own: the given path.
bool showGivenPath() { return false; }

// Constant-initialised: in force before any code runs.
QL_ExpandFilenamesRule expandFilenamesRule = &showGivenPath;

QL_String textOf(U_FileSingletonString const& path) {
  if (!path.isSet()) return QL_String();
  return QL_String::createUTF8(path.str());
}

}  // namespace

QL_Filename QL_Filename::create(QL_String const& name) {
  QL_String given = QL_FileStat::getNormalisedFilename(name);
  QL_String real = QL_FileStat::getRealPath(given);
  return QL_Filename(
      U_Filename(U_FileSingletonString::getString(real.getUTF8()), U_FileSingletonString::getString(given.getUTF8())));
}

QL_String QL_Filename::getAbsPath() const { return textOf(U_Filename::getAbsPath()); }

QL_String QL_Filename::getRelPath() const { return textOf(U_Filename::getGivenPath()); }

QL_String QL_getFilenameDisplayPath(QL_Filename const& file) {
  return expandFilenamesRule != nullptr && expandFilenamesRule() ? file.getAbsPath() : file.getRelPath();
}

QL_ExpandFilenamesRule QL_setExpandFilenamesRule(QL_ExpandFilenamesRule rule) {
  QL_ExpandFilenamesRule previous = expandFilenamesRule;
  expandFilenamesRule = rule;
  return previous;
}
