// The word reader of via files and of the option region of configuration files.
//
// A file is split into words: blanks (space, tab, line feed, carriage return) separate words; single and double
// quotes group text, and quoted and unquoted parts written together form one word; a backslash escapes a blank,
// a quote, '$', '*' or another backslash and is kept literally before anything else (so C:\dir\file passes
// unchanged); "$NAME" and "${NAME}" insert an environment variable (nothing when unset); a '*' as the first
// character of a line makes the line a comment; a backslash right before the line end (LF or CR LF) joins the next
// line; a carriage return before a line feed is ignored. Words that would be empty (a lone "" or '', a variable set
// to the empty text) are skipped, so the empty result always means the end of the input.
//
// Contract: getNextFileToken consumes exactly the characters of one word and its terminating blank. A line feed
// inside an unterminated quote throws C_ConfigurationException; the end of input inside one ends the word quietly.
#ifndef VELK_OPTIONS_C_CONFIGFILEREADER_H
#define VELK_OPTIONS_C_CONFIGFILEREADER_H

#include <iosfwd>

#include "util/U_String.h"

class C_ConfigFileReader {
 public:
  C_ConfigFileReader() = default;

  // Returns the next word of `in` (UTF-8 bytes as read), or the empty string when no word is left. With
  // expandVariables false, an unquoted '$' is an ordinary character (inside quotes it always substitutes).
  // Throws C_ConfigurationException with "\nERROR: Closing <q> missing in argument '<word so far>'\n" when a line
  // ends inside a quoted part.
  U_String getNextFileToken(std::istream& in, bool expandVariables);

 private:
  // The last character consumed; a line feed at first, so that a file's first character starts a line.
  char lastChar = '\n';
};

#endif
