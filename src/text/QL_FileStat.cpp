// Path operations on QL_String paths; see QL_FileStat.h for the contract.
#include "text/QL_FileStat.h"

#include <cstdio>

#include "text/U_FileStat.h"

namespace {

// U_FileStat's text results are UTF-8, so they are wrapped back as UTF-8.
QL_String utf8(U_String const& text) { return QL_String::createUTF8(text); }

// The system form of p as a byte string for the system calls.
U_String systemForm(QL_String const& p) { return U_String(p.getSystem().str()); }

// Text from the system (a path it returned) as a QL_String.
QL_String fromSystem(U_String const& bytes) { return QL_String::createSystem(QT_SystemStringType<std::string>(bytes)); }

}  // namespace

bool QL_FileStat::isAbsolute(QL_String const& p) { return U_FileStat::isAbsolute(p.getUTF8()); }

bool QL_FileStat::hasDirectory(QL_String const& p) { return U_FileStat::hasDirectory(p.getUTF8()); }

QL_String QL_FileStat::getDirectory(QL_String const& p) { return utf8(U_FileStat::getDirectory(p.getUTF8())); }

QL_String QL_FileStat::getFilename(QL_String const& p) { return utf8(U_FileStat::getFilename(p.getUTF8())); }

QL_String QL_FileStat::remExt(QL_String const& p) { return utf8(U_FileStat::remExt(p.getUTF8())); }

QL_String QL_FileStat::getExt(QL_String const& p) { return utf8(U_FileStat::getExt(p.getUTF8())); }

QL_String QL_FileStat::getBasename(QL_String const& p) { return utf8(U_FileStat::getBasename(p.getUTF8())); }

QL_String QL_FileStat::addExt(QL_String const& p, QL_String const& ext) {
  return utf8(U_FileStat::addExt(p.getUTF8(), ext.getUTF8()));
}

QL_String QL_FileStat::join(QL_String const& dir, QL_String const& name) {
  return utf8(U_FileStat::join(dir.getUTF8(), name.getUTF8()));
}

// The path is returned as it is, so QL_Filename::create's given path is the name exactly as
// passed.
QL_String QL_FileStat::getNormalisedFilename(QL_String const& p) { return p; }

QL_String QL_FileStat::getOSDependentFilename(QL_String const& p) { return p; }

U_String QL_FileStat::getOSDependentFilename(U_String const& p) { return p; }

bool QL_FileStat::isLessThan(QL_String const& a, QL_String const& b) {
  return U_FileStat::isLessThan(a.getUTF8(), b.getUTF8());
}

bool QL_FileStat::isEqualTo(QL_String const& a, QL_String const& b) {
  return U_FileStat::isEqualTo(a.getUTF8(), b.getUTF8());
}

bool QL_FileStat::beginsWith(QL_String const& prefix, QL_String const& p) {
  return U_FileStat::beginsWith(prefix.getUTF8(), p.getUTF8());
}

// File-system queries get the system-encoded bytes, not the UTF-8 text.
bool QL_FileStat::exists(QL_String const& p) { return U_FileStat::exists(systemForm(p)); }

bool QL_FileStat::canRead(QL_String const& p) { return U_FileStat::canRead(systemForm(p)); }

bool QL_FileStat::isRegularFile(QL_String const& p) { return U_FileStat::isRegularFile(systemForm(p)); }

bool QL_FileStat::isDirectory(QL_String const& p) { return U_FileStat::isDirectory(systemForm(p)); }

// std::remove returns 0 on success, and any other value becomes false.
bool QL_FileStat::removeFile(QL_String const& p) { return std::remove(systemForm(p).c_str()) == 0; }

QL_String QL_FileStat::getCurrentDir() {
  U_String dir = U_FileStat::getCurrentDir();
  // An empty result means the directory could not be read, so an empty QL_String is returned
  // instead of a decoded empty string.
  if (dir.empty()) return QL_String();
  return fromSystem(dir);
}

QL_String QL_FileStat::getRealPath(QL_String const& p) {
  // isDirectory is asked once and its answer is reused for every choice below.
  bool directory = isDirectory(p);
  // A bare name such as a.txt that is not a directory is joined to the working directory without
  // being resolved.
  if (!hasDirectory(p) && !directory) return join(getCurrentDir(), p);

  // For src/a.txt the directory part is resolved and a.txt is appended as given, so a.txt need not
  // exist; a directory is resolved whole, with no name appended.
  QL_String dir = directory ? p : getDirectory(p);
  QL_String name = directory ? QL_String() : getFilename(p);
  // A directory that does not exist does not resolve either, so the resolution alone decides (one system call
  // fewer per file than asking first whether it exists).
  U_String resolved;
  // When resolution fails, p comes back exactly as given, not partly resolved.
  if (!U_FileStat::resolvePath(systemForm(dir), resolved)) return p;
  QL_String real = getNormalisedFilename(fromSystem(resolved));
  // An empty name, as for a directory, gives the resolved path alone.
  return name.empty() ? real : join(real, name);
}
