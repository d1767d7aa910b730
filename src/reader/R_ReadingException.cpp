// Texts of the reading exceptions; the two formatted texts are class-wide and rebuilt by every construction.
#include "reader/R_ReadingException.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::string& readTextStore() {
  static std::string text;
  return text;
}

std::string& eofTextStore() {
  static std::string text;
  return text;
}

// prefix, the current errno, "): " and the system's text for errnum.
std::string formatErrno(char const* prefix, int errnum) {
  int current = errno;
  std::string text(prefix);
  text += std::to_string(current);
  text += "): ";
  text += std::strerror(errnum);
  return text;
}

}  // namespace

char const* R_ReadingException::what() const noexcept { return "Problems reading binary file."; }

R_ReadingReadException::R_ReadingReadException(int errnum) {
  readTextStore() = formatErrno("Problems reading binary file. errno (", errnum);
}

char const* R_ReadingReadException::what() const noexcept { return readTextStore().c_str(); }

R_ReadingEOFException::R_ReadingEOFException(int errnum) {
  eofTextStore() = formatErrno("Problems reading binary file at eof. errno (", errnum);
}

char const* R_ReadingEOFException::what() const noexcept { return eofTextStore().c_str(); }
