// Small string utilities: decimal formatting, case-insensitive prefix comparison and environment look-up.
#ifndef VELK_UTIL_U_STRINGUTIL_H
#define VELK_UTIL_U_STRINGUTIL_H

#include "util/U_String.h"

// The decimal form of value, with a leading '-' for negative values.
U_String U_IntToString(int value);

// Compares the first n characters of a and b ignoring ASCII case: both are cut to n characters and lowered, then
// compared as byte strings. Returns a negative, zero or positive value like std::string::compare.
int U_strnicmp(U_String a, U_String b, unsigned long n);

// The value of the environment variable name, or null when it is not set. No expansion of any kind.
char const* U_SystemEnvStrings(U_String const& name);

#endif
