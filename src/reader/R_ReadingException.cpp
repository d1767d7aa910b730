// Texts of the reading exceptions.
#include "reader/R_ReadingException.h"

#include <cstring>
#include <string>

namespace {

// prefix, then errno's number and description when a system call failed, else what the input did.
U_String describe(char const* prefix, int errnum, char const* withoutSystemError) {
  std::string text(prefix);
  if (errnum != 0) {
    text += " errno (";
    text += std::to_string(errnum);
    text += "): ";
    text += std::strerror(errnum);
  } else {
    text += ' ';
    text += withoutSystemError;
  }
  return U_String(text);
}

}  // namespace

R_ReadingException::R_ReadingException() : U_UserException("Problems reading binary file."), m_systemError(0) {}

R_ReadingException::R_ReadingException(U_String const& text, int systemError)
    : U_UserException(text), m_systemError(systemError) {}

R_ReadingReadException::R_ReadingReadException(int errnum)
    : R_ReadingException(describe("Problems reading binary file.", errnum, "The input ends inside a record."),
                         errnum) {}

R_ReadingEOFException::R_ReadingEOFException(int errnum)
    : R_ReadingException(describe("Problems reading binary file at eof.", errnum, "The input ends."), errnum) {}
