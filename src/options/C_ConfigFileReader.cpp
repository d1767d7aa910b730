// Word reader of via files and configuration files: one word per call, the rules of each character in one place.
#include "options/C_ConfigFileReader.h"

#include <istream>
#include <streambuf>
#include <string>
#include <utility>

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

// A character that a backslash makes stand for itself; before any other the backslash is kept literally.
bool isEscapable(int c) { return isBlank(c) || c == '"' || c == '\'' || c == '$' || c == '*' || c == '\\'; }

// The reading of one word: the characters of the input go through the line-end rules (nextCharacter) and then
// through the word rules (take), until a blank ends a begun word or the input ends.
class WordScanner {
 public:
  // lastChar: the last character consumed before this word, updated as characters are consumed.
  WordScanner(std::streambuf& buf, bool expandVariables, char& lastChar)
      : m_buf(buf), m_expandVariables(expandVariables), m_lastChar(lastChar) {}

  // The word; empty when the input ended before one began.
  U_String scan() {
    while (!m_done) nextCharacter();
    return std::move(m_word);
  }

 private:
  // Step 1, line ends: a carriage return before a line feed is dropped; a backslash before LF or CR LF joins the
  // next line, also in the middle of a word. Every other character goes on to take().
  void nextCharacter() {
    int const c = m_buf.sbumpc();
    if (c == kEof) {
      take(c);
      return;
    }
    int const next = m_buf.sgetc();
    if (c == '\r' && next == '\n') return;
    if (c == '\\' && next == '\n') {
      m_buf.sbumpc();
      return;
    }
    if (c == '\\' && next == '\r') {
      m_buf.sbumpc();
      if (m_buf.sgetc() == '\n') {
        m_buf.sbumpc();
        return;
      }
      // A carriage return that is no line end, consumed while looking ahead: it follows the backslash.
      take(c);
      take('\r');
      return;
    }
    take(c);
  }

  // Step 2: what character c does to the word. The word is begun exactly when it holds text.
  void take(int c) {
    if (c == kEof) {
      if (m_escape) m_word.push_back('\\');
      m_done = true;
      return;
    }
    char const ch = static_cast<char>(c);
    if (m_escape) {
      takeEscaped(ch);
    } else {
      takePlain(ch);
    }
    m_lastChar = ch;
  }

  // A character right after a backslash.
  void takeEscaped(char ch) {
    m_escape = false;
    if (!isEscapable(ch)) m_word.push_back('\\');
    m_word.push_back(ch);
  }

  // A character not escaped: blanks end a begun word, quotes open a quoted part, '$' substitutes a variable, '*'
  // at the start of a line opens a comment, a backslash escapes what follows.
  void takePlain(char ch) {
    switch (ch) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        if (!m_word.empty()) m_done = true;
        return;
      case '"':
      case '\'':
        readQuoted(m_buf, ch, m_word);
        return;
      case '$':
        if (m_expandVariables) {
          substituteVariable(m_buf, m_word);
        } else {
          m_word.push_back('$');
        }
        return;
      case '*':
        if (m_lastChar == '\n') {
          skipComment(m_buf);
        } else {
          m_word.push_back('*');
        }
        return;
      case '\\':
        m_escape = true;
        return;
      default:
        m_word.push_back(ch);
    }
  }

  std::streambuf& m_buf;
  bool const m_expandVariables;
  char& m_lastChar;
  U_String m_word;
  bool m_escape = false;  // a backslash was read and waits for the character it applies to
  bool m_done = false;    // a blank ended the word or the input ended
};

}  // namespace

U_String C_ConfigFileReader::getNextFileToken(std::istream& in, bool expandVariables) {
  std::streambuf* source = in.rdbuf();
  if (!source) return U_String();
  return WordScanner(*source, expandVariables, lastChar).scan();
}
