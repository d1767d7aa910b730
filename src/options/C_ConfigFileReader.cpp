// Word reader of via files and configuration files: one word per call, the rules of each character in one place.
#include "options/C_ConfigFileReader.h"

#include <istream>
#include <streambuf>
#include <string>

#include "options/C_ConfigurationException.h"
#include "util/U_StringUtil.h"

namespace {

using Traits = std::char_traits<char>;
const int kEof = Traits::eof();

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a variable name after a '$' and appends the variable's value to `word` (nothing when unset or when the
// name is empty). "{name}" runs to the next '}', NUL byte or end of input; otherwise the first character is taken
// whatever it is and the name goes on while letters, digits and '_' follow.
void substituteVariable(std::streambuf& buf, U_String& word) {
  std::string name;
  int c = buf.sgetc();
  if (c == '{') {
    buf.sbumpc();
    for (c = buf.sbumpc(); c != kEof && c != '}' && c != 0; c = buf.sbumpc()) name.push_back(static_cast<char>(c));
  } else if (c != kEof) {
    name.push_back(static_cast<char>(buf.sbumpc()));
    while (isNameChar(buf.sgetc())) name.push_back(static_cast<char>(buf.sbumpc()));
  }
  if (name.empty()) return;
  if (const char* value = U_SystemEnvStrings(U_String(name))) word.append(value);
}

// Consumes a comment up to, not including, the line feed that ends it; a backslash before the line end (LF or
// CR LF) carries the comment onto the next line.
void skipComment(std::streambuf& buf) {
  for (int c = buf.sgetc(); c != kEof && c != '\n'; c = buf.sgetc()) {
    buf.sbumpc();
    if (c != '\\') continue;
    if (buf.sgetc() == '\r') buf.sbumpc();
    if (buf.sgetc() == '\n') buf.sbumpc();
  }
}

// Reads the rest of a quoted part opened by `quote` and appends its text to `word`. A carriage return before a
// line feed reads as the line feed. Throws C_ConfigurationException when a line ends inside the quotes.
void readQuoted(std::streambuf& buf, char quote, U_String& word) {
  bool escape = false;
  for (;;) {
    int c = buf.sbumpc();
    if (c == kEof) {
      if (escape) word.push_back('\\');
      return;
    }
    if (c == '\r' && buf.sgetc() == '\n') continue;
    if (escape) {
      escape = false;
      if (c == '\\') {
        word.append("\\\\");
      } else if (c == '$') {
        word.push_back('$');
      } else if (c == '\n') {
        // continuation: the backslash and the line feed are dropped
      } else if (c == quote) {
        int next = buf.sgetc();
        if (next == '\n' || next == '\r') {
          // A backslash before a closing quote at the line end belongs to the text (a path like "C:\dir\").
          word.push_back('\\');
          return;
        }
        if (quote == '\'') word.push_back('\\');
        word.push_back(quote);
      } else if (c == '"' || c == '\'') {
        if (quote == '\'') word.push_back('\\');
        word.push_back(static_cast<char>(c));
      } else {
        word.push_back('\\');
        word.push_back(static_cast<char>(c));
      }
      continue;
    }
    if (c == '\\') {
      escape = true;
    } else if (c == '$') {
      substituteVariable(buf, word);
    } else if (c == '\n') {
      throw C_ConfigurationException(
          U_String("\nERROR: Closing " + std::string(1, quote) + " missing in argument '" + word + "'\n"));
    } else if (c == quote) {
      return;
    } else {
      word.push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

U_String C_ConfigFileReader::getNextFileToken(std::istream& in, bool expandVariables) {
  U_String word;
  std::streambuf* source = in.rdbuf();
  if (!source) return word;
  std::streambuf& buf = *source;
  bool escape = false;
  bool complete = false;
  bool ended = false;

  // Step 2 of the word rules: what character c does to the word. The word is begun exactly when it holds text.
  auto act = [&](int c) {
    if (c == kEof) {
      if (escape) word.push_back('\\');
      ended = true;
      return;
    }
    const char ch = static_cast<char>(c);
    if (isBlank(c)) {
      if (escape) {
        word.push_back(ch);
        escape = false;
      } else if (!word.empty()) {
        complete = true;
      }
    } else if (c == '"' || c == '\'') {
      if (escape) {
        word.push_back(ch);
        escape = false;
      } else {
        readQuoted(buf, ch, word);
      }
    } else if (c == '$') {
      if (escape || !expandVariables) {
        word.push_back('$');
        escape = false;
      } else {
        substituteVariable(buf, word);
      }
    } else if (c == '*') {
      if (escape || lastChar != '\n') {
        word.push_back('*');
        escape = false;
      } else {
        skipComment(buf);
      }
    } else if (c == '\\') {
      if (escape) {
        word.push_back('\\');
        escape = false;
      } else {
        escape = true;
      }
    } else {
      if (escape) {
        word.push_back('\\');
        escape = false;
      }
      word.push_back(ch);
    }
    lastChar = ch;
  };

  while (!complete && !ended) {
    int c = buf.sbumpc();
    bool strayCarriageReturn = false;
    if (c != kEof) {
      // Step 1: line ends. A carriage return before a line feed is dropped; a backslash before LF or CR LF joins
      // the next line, also in the middle of a word.
      int next = buf.sgetc();
      if (next == '\n' && c == '\r') continue;
      if (next == '\n' && c == '\\') {
        buf.sbumpc();
        continue;
      }
      if (next == '\r' && c == '\\') {
        buf.sbumpc();
        if (buf.sgetc() == '\n') {
          buf.sbumpc();
          continue;
        }
        strayCarriageReturn = true;  // consumed while looking ahead; it is handled right after the backslash
      }
    }
    act(c);
    if (strayCarriageReturn) act('\r');
  }
  return word;
}
