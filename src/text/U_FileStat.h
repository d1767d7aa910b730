// U_FileStat: static path operations on byte-string paths in the form the operating system uses.
//
// This is a POSIX build: '/' is the only directory separator, names are case-sensitive, there are no drive letters
// and normalisation leaves a path unchanged. The text operations only look at the bytes of their arguments; the
// file-system operations ask the system and report failure as false, as an unchanged path or as an empty result.
// Nothing here throws.
#ifndef VELK_TEXT_U_FILESTAT_H
#define VELK_TEXT_U_FILESTAT_H

#include <vector>

#include "util/U_String.h"

class U_FileStat {
 public:
  // ---- Text operations ----

  // True when c is a directory separator ('/').
  static bool isValidDirSep(char c);
  // True when p is not empty and begins with '/'.
  static bool isAbsolute(U_String const& p);
  // True when p looks like a directory: ends with '/', is ".", or ends with ".." or "/.".
  static bool isDirectoryStr(U_String const& p);
  // True when p contains a '/'.
  static bool hasDirectory(U_String const& p);
  // The directory part of p. One trailing '/' is dropped first (unless p is "/"); then no '/' gives ".", a '/' only
  // at position 0 gives "/", else the text before the last '/'.
  static U_String getDirectory(U_String const& p);
  // The last component of p. One trailing '/' is dropped first when p is longer than one character; "/" gives "".
  static U_String getFilename(U_String const& p);
  // p without its extension (from the last '.' of the last component on).
  static U_String remExt(U_String const& p);
  // The extension of p's last component (text after its last '.'), or "".
  static U_String getExt(U_String const& p);
  // remExt(getFilename(p)).
  static U_String getBasename(U_String const& p);
  // p with extension ext; a '.' is put between unless ext is empty, ext begins with '.' or p ends with '.'.
  static U_String addExt(U_String const& p, U_String const& ext);
  // name placed in dir. An empty name gives dir; a dir that is empty, "." or "./" gives name. An absolute name is
  // not treated specially.
  static U_String join(U_String const& dir, U_String const& name);
  // name when it is absolute, else join(dir, name).
  static U_String joinDirectories(U_String const& dir, U_String const& name);
  // p unchanged (no normalisation is needed on this platform).
  static U_String getNormalisedFilename(U_String const& p);
  // p unchanged.
  static U_String getOSDependentFilename(U_String const& p);
  // File-name order: the shorter text first; at equal lengths byte-wise.
  static bool isLessThan(U_String const& a, U_String const& b);
  // Same length and same bytes.
  static bool isEqualTo(U_String const& a, U_String const& b);
  // True when p begins with prefix.
  static bool beginsWith(U_String const& prefix, U_String const& p);
  // "lib" + name + ".so".
  static U_String createSharedLibraryName(U_String const& name);

  // ---- File-system operations ----

  // The access check for existence of p succeeds.
  static bool exists(U_String const& p);
  // The access check for reading p succeeds.
  static bool canRead(U_String const& p);
  // p exists (links followed) and is a regular file.
  static bool isRegularFile(U_String const& p);
  // p exists (links followed) and is a directory.
  static bool isDirectory(U_String const& p);
  // The working directory, normalised; "" when it cannot be read.
  static U_String getCurrentDir();
  // Has no effect: the library never changes the process's working directory.
  static void setCurrentDir(U_String const& p);
  // The system's real-path resolution of p (realpath): true with the resolved path in resolved, false when it
  // fails (resolved unchanged). A path already in resolved form (absolute; no empty, "." or ".." component; no
  // trailing '/') that names an existing directory without passing through a symbolic link resolves to itself;
  // where the system offers it, that is confirmed with one system call instead of one per component.
  static bool resolvePath(U_String const& p, U_String& resolved);
  // The absolute, resolved form of p. A directory resolves as a whole; for anything else only the directory part is
  // resolved and the last component is appended as given, so the file need not exist and a symbolic link in the last
  // component is kept. When the (directory) part cannot be resolved, p is returned unchanged.
  static U_String getRealPath(U_String const& p);
  // The path of the running executable (target of /proc/self/exe), normalised; "" when it cannot be read.
  static U_String getExecutable();
  // The directory of getExecutable(); "" when that is empty.
  static U_String getExecutableDir();
  // The first join(directory, name) over the ':'-separated directories of list that is a readable regular file; ""
  // when there is none or list is null. An empty element joins to name itself.
  static U_String searchEnvPaths(char const* list, U_String const& name);
  // Appends the name of every entry of dir (including "." and "..") in the order the system lists them. Returns
  // false when dir cannot be opened.
  static bool listDirectory(U_String const& dir, std::vector<U_String>& out);
};

#endif  // VELK_TEXT_U_FILESTAT_H
