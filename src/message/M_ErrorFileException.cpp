// Texts of the error-file exceptions.
#include "message/M_ErrorFileException.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "message/M_IOFormat.h"

namespace {

// Formats the value as lower-case hexadecimal with no prefix, so 0x9600 gives "9600"; 16
// characters hold any 32-bit value.
std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// Takes entry 3 of M_IOFormatTag, the version the writer stamps, and formats it the same way as
// the file's version.
std::string expectedVersion() { return hex(static_cast<unsigned>(M_IOFormatTag[3])); }

}  // namespace

char const* M_BadFileOpenException::what() const noexcept {
  // Each call rewrites this one string for the class, so the returned pointer outlives the call
  // but holds the latest call's text.
  static std::string text;
  text = "Cannot write error file '" + m_filename + "'.";
  return text.c_str();
}

M_ErrorFileOpenFailure::M_ErrorFileOpenFailure(U_String const& filename, U_FileInputStatus status, int systemError)
    : m_status(status), m_systemError(systemError) {
  std::string text = filename + ": " + U_describeFileInputStatus(status);
  // A zero errno means no system call failed, as for a directory or FIFO, so no reason is
  // appended.
  if (systemError != 0) text += std::string(" (") + std::strerror(systemError) + ")";
  // The class declares no what(); the composed text goes to the root through setCause.
  setCause(text);
}

char const* M_BadIntReadException::what() const noexcept { return "problems reading an int from error file"; }

char const* M_BadTextReadException::what() const noexcept { return "problems reading a text string from error file"; }

char const* M_BadErrorFileVersion::what() const noexcept {
  static std::string text;
  // For example, version 0x7700 gives "...version: 7700. Expected: 9600" and a newline, which
  // M_describeErrorFileFailure trims.
  text = "Error file has incorrect version: " + hex(m_version) + ". Expected: " + expectedVersion() + "\n";
  return text.c_str();
}

char const* M_BadVersionForAppendException::what() const noexcept {
  static std::string text;
  text = "Cannot append to error file with incorrect version.  Error file has version: " + hex(m_version) +
         ". Expected: " + expectedVersion() + "\n";
  return text.c_str();
}

char const* M_BadInfoTypeException::what() const noexcept { return "unknown error record type in error file"; }

char const* M_HasListParameterException::what() const noexcept { return "error file has string list parameter"; }

char const* M_EOFException::what() const noexcept { return "M_EOFException"; }
