// The exceptions of byte-level reading. R_ReadingException is the root: every short or failed read of a binary
// record file, and every value the reader refuses as impossible (a negative length, a count the rest of the input
// could not hold, nesting beyond the fixed bound), is reported by it or by a class derived from it.
//
// Each exception keeps its own text (a later exception never changes what an earlier one reports), so that one kept
// as the cause of another still tells its story. A text names a system error (errno and its description) only when
// a system call failed; input that simply ends early, or holds an impossible value, is the file's fault and says so
// without one.
#ifndef VELK_READER_R_READINGEXCEPTION_H
#define VELK_READER_R_READINGEXCEPTION_H

#include "util/U_Exception.h"

// Root of the reading exceptions; what() is "Problems reading binary file."
class R_ReadingException : public U_UserException {
 public:
  R_ReadingException();
  // The error number of the system call whose failure this reports; 0 when no system call failed.
  int systemError() const { return m_systemError; }

 protected:
  R_ReadingException(U_String const& text, int systemError);

 private:
  int m_systemError;
};

// A read that could not deliver all requested bytes. errnum is the error of the system call that failed, or 0 when
// none did (the input ended, or a length or count in it reaches beyond its end). The text is "Problems reading
// binary file. errno (<errnum>): <strerror(errnum)>" for a failed system call, else "Problems reading binary file.
// The input ends inside a record."
class R_ReadingReadException : public R_ReadingException {
 public:
  explicit R_ReadingReadException(int errnum);
};

// A clean end of input, for record readers that want to tell it apart; the text is as for R_ReadingReadException
// with "Problems reading binary file at eof." in place of "Problems reading binary file.", and "The input ends."
// when no system call failed.
class R_ReadingEOFException : public R_ReadingException {
 public:
  explicit R_ReadingEOFException(int errnum);
};

#endif
