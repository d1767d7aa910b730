// QL_FileStat: the path operations of U_FileStat on QL_String paths.
//
// Text operations work on the UTF-8 text and wrap their result again as UTF-8; operations that touch the file system
// convert the path to the system encoding first (and results read from the system back from it). As with
// U_FileStat, failures show as false, an unchanged path or an empty result; nothing throws.
#ifndef VELK_TEXT_QL_FILESTAT_H
#define VELK_TEXT_QL_FILESTAT_H

#include "text/QL_String.h"
#include "util/U_String.h"

class QL_FileStat {
 public:
  // ---- Text operations (see U_FileStat for the rules) ----
  static bool isAbsolute(QL_String const& p);
  static bool hasDirectory(QL_String const& p);
  static QL_String getDirectory(QL_String const& p);
  static QL_String getFilename(QL_String const& p);
  static QL_String remExt(QL_String const& p);
  static QL_String getExt(QL_String const& p);
  static QL_String getBasename(QL_String const& p);
  static QL_String addExt(QL_String const& p, QL_String const& ext);
  static QL_String join(QL_String const& dir, QL_String const& name);
  static QL_String getNormalisedFilename(QL_String const& p);
  static QL_String getOSDependentFilename(QL_String const& p);
  static U_String getOSDependentFilename(U_String const& p);
  static bool isLessThan(QL_String const& a, QL_String const& b);
  static bool isEqualTo(QL_String const& a, QL_String const& b);
  static bool beginsWith(QL_String const& prefix, QL_String const& p);

  // ---- File-system operations, on the system form of the path ----
  static bool exists(QL_String const& p);
  static bool canRead(QL_String const& p);
  static bool isRegularFile(QL_String const& p);
  static bool isDirectory(QL_String const& p);
  // Removes the file p; true on success.
  static bool removeFile(QL_String const& p);
  // The working directory decoded from the system encoding; empty when it cannot be read.
  static QL_String getCurrentDir();
  // The absolute, resolved form of p: a name without '/' that is not a directory is placed in the working
  // directory; otherwise the directory (p itself when it is one, else its directory part) is resolved and the last
  // component appended as given, so the file need not exist. p unchanged when the directory cannot be resolved.
  static QL_String getRealPath(QL_String const& p);
};

#endif  // VELK_TEXT_QL_FILESTAT_H
