// The library's exception roots. U_Exception reports "don't know cause". U_UserException is the root of the
// exceptions that report a user-facing cause: each instance keeps its own cause text (a later exception never
// changes what an earlier one reports) and what() returns it; a derived exception without a particular cause
// reports "UserException: don't know cause". U_AssertException signals a violated internal assertion.
#ifndef VELK_UTIL_U_EXCEPTION_H
#define VELK_UTIL_U_EXCEPTION_H

#include <exception>
#include <iosfwd>

#include "util/U_String.h"

class U_Exception : public std::exception {
 public:
  ~U_Exception() override;
  char const* what() const noexcept override;
};

class U_UserException : public U_Exception {
 public:
  U_UserException();
  explicit U_UserException(U_String const& cause);
  ~U_UserException() override;

  // The cause text of this exception.
  char const* what() const noexcept override;
  // Writes what() to os; a null text sets the stream's fail state instead.
  virtual void print(std::ostream& os) const;

 protected:
  // Replaces the cause (for derived exceptions that format their text after construction).
  void setCause(U_String const& cause) { m_cause = cause; }

 private:
  U_String m_cause;
};

class U_AssertException : public U_Exception {
 public:
  ~U_AssertException() override;
};

#endif
