// The error-file exceptions, for readers and writers of error files. M_ErrorFileException is the root; print()
// writes what() to a stream. Texts (exact):
//   M_BadFileOpenException(name)           "Cannot write error file '<name>'."
//   M_BadIntReadException                  "problems reading an int from error file"
//   M_BadTextReadException                 "problems reading a text string from error file"
//   M_BadIntWriteException                 "problems writing an int from error file"
//   M_BadTextWriteException                "problems writing a text string from error file"
//   M_BadErrorFileVersion(v)               "Error file has incorrect version: <v>. Expected: <expected>\n"
//   M_BadVersionForAppendException(v)      "Cannot append to error file with incorrect version.  Error file has
//                                           version: <v>. Expected: <expected>\n"
//   M_BadInfoTypeException                 "unknown error record type in error file"
//   M_HasListParameterException            "error file has string list parameter"
//   M_EOFException                         "M_EOFException"
//   M_ErrorFileOpenFailure(name, status, e)  "<name>: <status>", then " (<strerror(e)>)" when e is not 0
// Versions are lower-case hexadecimal without prefix; <expected> is entry 3 of M_IOFormatTag (9600). The three
// texts with a value are composed when what() is called, into one string per class that lives until process exit.
// The root and the two write failures are declared with the record writer, which raises them.
#ifndef VELK_MESSAGE_M_ERRORFILEEXCEPTION_H
#define VELK_MESSAGE_M_ERRORFILEEXCEPTION_H

#include "reader/R_WriteException.h"
#include "text/U_FileInput.h"
#include "util/U_String.h"

class M_BadFileOpenException : public M_ErrorFileException {
 public:
  explicit M_BadFileOpenException(U_String const& filename) : m_filename(filename) {}
  char const* what() const noexcept override;
  U_String const& getFilename() const { return m_filename; }

 private:
  U_String m_filename;
};

// Why an error file could not be opened for reading: the error-file reader throws its M_BadFileOpenException with
// this nested in it (std::throw_with_nested). systemError() is the errno of the system call that failed, 0 when
// none did (a directory, a FIFO, a device). <status> is U_describeFileInputStatus's phrase ("missing", ...).
class M_ErrorFileOpenFailure : public M_ErrorFileException {
 public:
  M_ErrorFileOpenFailure(U_String const& filename, U_FileInputStatus status, int systemError);
  U_FileInputStatus getStatus() const { return m_status; }
  int systemError() const { return m_systemError; }

 private:
  U_FileInputStatus m_status;
  int m_systemError;
};

class M_BadIntReadException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

class M_BadTextReadException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

class M_BadErrorFileVersion : public M_ErrorFileException {
 public:
  explicit M_BadErrorFileVersion(unsigned version) : m_version(version) {}
  char const* what() const noexcept override;
  unsigned getVersion() const { return m_version; }

 private:
  unsigned m_version;
};

class M_BadVersionForAppendException : public M_ErrorFileException {
 public:
  explicit M_BadVersionForAppendException(unsigned version) : m_version(version) {}
  char const* what() const noexcept override;
  unsigned getVersion() const { return m_version; }

 private:
  unsigned m_version;
};

class M_BadInfoTypeException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

class M_HasListParameterException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

class M_EOFException : public M_ErrorFileException {
 public:
  char const* what() const noexcept override;
};

#endif
