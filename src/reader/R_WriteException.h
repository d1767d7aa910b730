// The exceptions the record writer raises when its sink refuses bytes. They belong to the error-file family
// (M_ErrorFileException is its root; message/M_ErrorFileException.h declares the rest), and sit here so that the
// writer needs nothing from the layers above it. Texts (exact):
//   M_BadIntWriteException                 "problems writing an int from error file"
//   M_BadTextWriteException                "problems writing a text string from error file"
#ifndef VELK_READER_R_WRITEEXCEPTION_H
#define VELK_READER_R_WRITEEXCEPTION_H

#include <ostream>

#include "util/U_Exception.h"

class M_ErrorFileException : public U_UserException {
 public:
  // Writes what() to os; sets the stream's fail state instead when what() is null.
  void print(std::ostream& os) const override;
};

class M_BadIntWriteException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

class M_BadTextWriteException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

#endif  // VELK_READER_R_WRITEEXCEPTION_H
