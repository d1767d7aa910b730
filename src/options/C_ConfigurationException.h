// The exceptions of option and argument processing.
//
// C_ConfigurationException is the root: a user exception with a return code (10 unless given) that callers may
// use as exit status. Its subclasses report one bad argument word each, with these texts (line feeds exact):
//   C_InvalidArgException(word)              "\nERROR: Unknown argument: " word "\n\n"
//   C_InvalidArgValueException(option, value) "\nERROR: " value " is not a valid argument for option: " option "\n\n"
//   C_ValueExpectedException(option)         "\nERROR: Argument expected after " option "\n\n"
//   C_InvalidViaException(file)              "\nERROR: Unable to open " file "\n\n"
//   C_InvalidViaException(file, reason)      "\nERROR: Unable to open " file "\n" reason "\n\n"
// Each instance keeps its own text; what() returns it.
#ifndef VELK_OPTIONS_C_CONFIGURATIONEXCEPTION_H
#define VELK_OPTIONS_C_CONFIGURATIONEXCEPTION_H

#include "util/U_Exception.h"
#include "util/U_String.h"

// An error that ends an analyser's start-up; getReturnCode() is its exit status.
class C_ConfigurationException : public U_UserException {
 public:
  // Return code 10, not marked as set.
  explicit C_ConfigurationException(U_String const& message);
  // Return code `returnCode`, marked as set.
  C_ConfigurationException(int returnCode, U_String const& message);
  ~C_ConfigurationException() override;

  int getReturnCode() const { return m_returnCode; }         // the exit status to use
  bool isReturnCodeSet() const { return m_returnCodeSet; }  // whether the thrower chose the return code

 private:
  int m_returnCode;
  bool m_returnCodeSet;
};

// An option word that names no option of the product.
class C_InvalidArgException : public C_ConfigurationException {
 public:
  // The unknown word.
  explicit C_InvalidArgException(U_String const& word);
};

// A value that the option does not accept.
class C_InvalidArgValueException : public C_ConfigurationException {
 public:
  // The option's name and the value given.
  C_InvalidArgValueException(U_String const& option, U_String const& value);

 protected:
  // For subclasses that format their own text.
  struct PreformattedTag {};
  // message as the whole text.
  C_InvalidArgValueException(PreformattedTag, U_String const& message);
};

// An option that takes a value, given last.
class C_ValueExpectedException : public C_ConfigurationException {
 public:
  // The option's name.
  explicit C_ValueExpectedException(U_String const& option);
};

// A via file that cannot be read.
class C_InvalidViaException : public C_InvalidArgValueException {
 public:
  // `file`: the normalised file name in the locale's 8-bit encoding.
  explicit C_InvalidViaException(U_String const& file);
  // With a second line that says why the file is not read (a via cycle, the nesting limit).
  C_InvalidViaException(U_String const& file, U_String const& reason);
};

#endif  // VELK_OPTIONS_C_CONFIGURATIONEXCEPTION_H
