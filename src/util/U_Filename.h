// U_Filename: the identity of a file, two interned file-domain paths: the absolute (real) path and the path in the
// form the caller supplied. Equality, order and the handle use the absolute path's record only, so two names that
// resolve to the same absolute path are the same file whatever text the caller gave. The order of ordered
// containers keyed by U_Filename is fixed within one process but is not alphabetical. Copying is free.
#ifndef VELK_UTIL_U_FILENAME_H
#define VELK_UTIL_U_FILENAME_H

#include <cstddef>
#include <functional>

#include "util/U_SingletonString.h"
#include "util/U_String.h"

class U_Filename {
 public:
  // Both paths unset.
  U_Filename() {}
  U_Filename(U_FileSingletonString const& abs, U_FileSingletonString const& given) : absPath(abs), givenPath(given) {}
  // Interns both texts as they are (no normalisation or resolution happens here).
  U_Filename(char const* abs, char const* given)
      : absPath(U_FileSingletonString::getString(abs)), givenPath(U_FileSingletonString::getString(given)) {}
  U_Filename(U_String const& abs, U_String const& given)
      : absPath(U_FileSingletonString::getString(abs)), givenPath(U_FileSingletonString::getString(given)) {}

  U_FileSingletonString const& getAbsPath() const { return absPath; }
  U_FileSingletonString const& getGivenPath() const { return givenPath; }
  bool isSet() const { return absPath.isSet(); }

  // The handle of the absolute path's record.
  void const* getHandle() const { return absPath.getHandle(); }
  static void swap(U_Filename& a, U_Filename& b) {
    U_FileSingletonString::swap(a.absPath, b.absPath);
    U_FileSingletonString::swap(a.givenPath, b.givenPath);
  }

  bool operator==(U_Filename const& other) const { return absPath == other.absPath; }
  bool operator!=(U_Filename const& other) const { return absPath != other.absPath; }
  bool operator<(U_Filename const& other) const { return absPath < other.absPath; }

 private:
  U_FileSingletonString absPath;
  U_FileSingletonString givenPath;
};

namespace std {
template <>
struct hash<U_Filename> {
  size_t operator()(U_Filename const& f) const { return hash<void const*>()(f.getHandle()); }
};
}  // namespace std

#endif
