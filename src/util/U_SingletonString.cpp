/*
 * Defines the file-name order and instantiates both string stores once, matching the header's
 * extern declarations.
 */
#include "util/U_SingletonString.h"

#include <cstring>

bool FilenameStringCompare::isLessThan(char const* a, std::size_t aLength, char const* b, std::size_t bLength) {
  if (aLength != bLength) return aLength < bLength;
  // Two empty texts compare equal without calling memcmp.
  return aLength != 0 && std::memcmp(a, b, aLength) < 0;
}

template class U_SingletonStringStore<SimpleStringCompare>;
template class U_SingletonStringStore<FilenameStringCompare>;
