// The exceptions of option and argument processing, with their message texts.
#include "options/C_ConfigurationException.h"

// Without an explicit code the exit status is 10 and isReturnCodeSet() reports false, so a caller
// can tell a thrower that chose 10 from one that left the default.
C_ConfigurationException::C_ConfigurationException(U_String const& message)
    : U_UserException(message), m_returnCode(10), m_returnCodeSet(false) {}

C_ConfigurationException::C_ConfigurationException(int returnCode, U_String const& message)
    : U_UserException(message), m_returnCode(returnCode), m_returnCodeSet(true) {}

C_ConfigurationException::~C_ConfigurationException() {}

C_InvalidArgException::C_InvalidArgException(U_String const& word)
    : C_ConfigurationException("\nERROR: Unknown argument: " + word + "\n\n") {}

// The value comes first in the text: option "-n" with value "abc" gives "\nERROR: abc is not a
// valid argument for option: -n\n\n".
C_InvalidArgValueException::C_InvalidArgValueException(U_String const& option, U_String const& value)
    : C_ConfigurationException("\nERROR: " + value + " is not a valid argument for option: " + option + "\n\n") {}

C_InvalidArgValueException::C_InvalidArgValueException(PreformattedTag, U_String const& message)
    : C_ConfigurationException(message) {}

C_ValueExpectedException::C_ValueExpectedException(U_String const& option)
    : C_ConfigurationException("\nERROR: Argument expected after " + option + "\n\n") {}

// Via exceptions bypass the parent's two-part text through the protected tag constructor, yet
// still derive from the invalid-value exception, so handlers for bad values also catch unreadable
// via files.
C_InvalidViaException::C_InvalidViaException(U_String const& file)
    : C_InvalidArgValueException(PreformattedTag(), "\nERROR: Unable to open " + file + "\n\n") {}

C_InvalidViaException::C_InvalidViaException(U_String const& file, U_String const& reason)
    : C_InvalidArgValueException(PreformattedTag(), "\nERROR: Unable to open " + file + "\n" + reason + "\n\n") {}
