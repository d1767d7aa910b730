/*
 * Implements the decimal formatting, case-insensitive comparison and environment look-up that the
 * header declares.
 */
#include "util/U_StringUtil.h"

#include <cstdlib>
#include <string>

U_String U_IntToString(int value) { return U_String(std::to_string(value)); }

// The strings are taken by value, so cutting and lowering never change the caller's strings; only
// ASCII A-Z are lowered.
int U_strnicmp(U_String a, U_String b, unsigned long n) {
  if (a.size() > n) a.resize(n);
  if (b.size() > n) b.resize(n);
  for (char& c : a)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (char& c : b)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return a.compare(b);
}

char const* U_SystemEnvStrings(U_String const& name) { return std::getenv(name.c_str()); }
