// The exceptions of byte-level reading. R_ReadingException is the root: every short or failed read of a binary
// record file, and every value the reader refuses as impossible (a negative length, a count the rest of the input
// could not hold, nesting beyond the fixed bound), is reported by it or by a class derived from it.
//
// R_ReadingReadException and R_ReadingEOFException keep their text in one class-wide string that each construction
// overwrites, so what() shows the text of the most recently constructed exception of that class. Single-threaded.
#ifndef VELK_READER_R_READINGEXCEPTION_H
#define VELK_READER_R_READINGEXCEPTION_H

#include "util/U_Exception.h"

// Root of the reading exceptions; what() is "Problems reading binary file."
class R_ReadingException : public U_UserException {
 public:
  R_ReadingException() = default;
  char const* what() const noexcept override;
};

// A read that could not deliver all requested bytes. The text is "Problems reading binary file. errno (<errno at
// construction>): <strerror(errnum)>".
class R_ReadingReadException : public R_ReadingException {
 public:
  explicit R_ReadingReadException(int errnum);
  char const* what() const noexcept override;
};

// A clean end of input, for record readers that want to tell it apart; the text is as for R_ReadingReadException
// with the prefix "Problems reading binary file at eof. errno (".
class R_ReadingEOFException : public R_ReadingException {
 public:
  explicit R_ReadingEOFException(int errnum);
  char const* what() const noexcept override;
};

#endif
