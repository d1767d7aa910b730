/*
 * Defines the exception roots' destructors and what() texts, and U_UserException's print(), which
 * writes what() to a stream.
 */
#include "util/U_Exception.h"

#include <ostream>

U_Exception::~U_Exception() {}

char const* U_Exception::what() const noexcept { return "don't know cause"; }

U_UserException::U_UserException() : m_cause("UserException: don't know cause") {}

U_UserException::U_UserException(U_String const& cause) : m_cause(cause) {}

U_UserException::~U_UserException() {}

char const* U_UserException::what() const noexcept { return m_cause.c_str(); }

void U_UserException::print(std::ostream& os) const {
  char const* text = what();
  // The fail-state branch covers a derived what() that returns null.
  if (text)
    os << text;
  else
    os.setstate(std::ios_base::failbit);
}

U_AssertException::~U_AssertException() {}
