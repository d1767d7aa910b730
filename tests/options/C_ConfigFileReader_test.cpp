/*
 * Checks how C_ConfigFileReader splits the text of a via or configuration file into words, one
 * getNextFileToken call per word, until a call returns an empty word. The cases cover blanks and
 * line ends, comment lines that start with '*', single and double quotes, backslash escapes and
 * line continuations, LF and CR LF endings, and $NAME or ${NAME} substitution from environment
 * variables the fixture sets. A reader keeps state from one call to the next, so each text is read
 * by its own fresh reader from start to end. A quote still open at a line end throws
 * C_ConfigurationException, while one still open at the end of input does not.
 */
#include "options/C_ConfigFileReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "options/C_ConfigurationException.h"
#include "support/TestSupport.h"

namespace {

// All words of `text`, read as a via file is read (until the first empty word).
std::vector<std::string> words(const std::string& text, bool expandVariables = true) {
  // The whole text is the stream, so end of input ends the last word even without a final line
  // feed.
  std::istringstream in(text);
  // A fresh reader starts as at the top of a file, where a leading '*' already opens a comment
  // line ("*c\n*d\ne" gives only "e").
  C_ConfigFileReader reader;
  std::vector<std::string> out;
  // The bound ends the loop even if the reader never returns an empty word.
  for (int guard = 0; guard < 1000; ++guard) {
    U_String w = reader.getNextFileToken(in, expandVariables);
    // An empty word stops reading, so a word that expands to nothing must be skipped by the reader
    // rather than returned, as the empty-quote and empty-variable cases check.
    if (w.empty()) break;
    out.push_back(w);
  }
  return out;
}

using Words = std::vector<std::string>;

class ConfigFileReaderTest : public ::testing::Test {
 protected:
  // The cases rely on this variable expanding to /home/u.
  velktest::EnvGuard home{"VELK_CFR_HOME", "/home/u"};
  // This one is set but empty, so "$VELK_CFR_EMPTY" alone yields no word.
  velktest::EnvGuard empty{"VELK_CFR_EMPTY", ""};
  // Given without a value, the variable is left unset for the unset-variable case.
  velktest::EnvGuard unset{"VELK_CFR_UNSET"};
};

TEST_F(ConfigFileReaderTest, SplitsFileTextIntoWords) {
  struct Case {
    const char* name;
    std::string text;
    Words expected;
  } cases[] = {
      {"plain words", "-maxerrors 5\n", {"-maxerrors", "5"}},
      {"tabs, blanks and no final line feed", "\t a\t\tb  ", {"a", "b"}},
      {"empty file", "", {}},
      {"only blanks", " \n\t\r\n", {}},
      {"comment line", "* -maxerrors 5\n-x\n", {"-x"}},
      {"comment as first line then words", "*c\n*d\ne", {"e"}},
      {"indented star is ordinary", " * -maxerrors 5\n", {"*", "-maxerrors", "5"}},
      {"star inside a word", "a*b *c\n", {"a*b", "*c"}},
      {"comment continued by backslash", "* first \\\n still comment\nword\n", {"word"}},
      {"comment continued by backslash CR LF", "* first \\\r\n still comment\r\nword\r\n", {"word"}},
      {"double quotes join blanks", "\"a b\" c", {"a b", "c"}},
      {"adjacent single quoted parts", "'it''s'", {"its"}},
      {"quoted and unquoted parts join", "ab\"c d\"e", {"abc de"}},
      {"escaped blank", "a\\ b", {"a b"}},
      {"lone escaped blank is a word", "\\  x", {" ", "x"}},
      {"escaped backslash at word start", "\\\\ x", {"\\", "x"}},
      {"backslash kept before other characters", "C:\\dir\\file", {"C:\\dir\\file"}},
      {"escaped quotes and star", "\\\"a\\' \\*b", {"\"a'", "*b"}},
      {"escaped star at line start", "\\*x\n", {"*x"}},
      {"backslash at end of input", "a\\", {"a\\"}},
      {"continuation inside a word", "ab\\\ncd ef", {"abcd", "ef"}},
      {"continuation with CR LF", "ab\\\r\ncd ef", {"abcd", "ef"}},
      {"continuation keeps the star ordinary", "a\\\n*b", {"a*b"}},
      {"CR LF line ends", "-a\r\n-b 1\r\n", {"-a", "-b", "1"}},
      {"lone CR separates words", "a\rb", {"a", "b"}},
      {"backslash then lone CR", "a\\\rb", {"a\rb"}},
      {"variable", "$VELK_CFR_HOME/x", {"/home/u/x"}},
      {"braced variable", "${VELK_CFR_HOME}x", {"/home/ux"}},
      {"escaped dollar", "\\$VELK_CFR_HOME", {"$VELK_CFR_HOME"}},
      {"unset variable alone gives no word", "a $VELK_CFR_UNSET b", {"a", "b"}},
      {"variable set to empty text alone is skipped", "a $VELK_CFR_EMPTY b", {"a", "b"}},
      {"empty quotes alone are skipped", "a \"\" '' b", {"a", "b"}},
      {"empty quotes inside a word", "a\"\"b", {"ab"}},
      {"name of variable ends at other characters", "$VELK_CFR_HOME.x", {"/home/u.x"}},
      {"braced name without closing brace", "${VELK_CFR_HOME", {"/home/u"}},
      {"dollar at end of input", "a$", {"a"}},
      {"variable inside double quotes", "\"$VELK_CFR_HOME y\"", {"/home/u y"}},
      {"variable inside single quotes", "'${VELK_CFR_HOME}'", {"/home/u"}},
      {"escaped dollar inside quotes", "\"\\$X\"", {"$X"}},
      {"escaped backslash inside quotes doubles", "\"a\\\\b\"", {"a\\\\b"}},
      {"other escape inside quotes is kept", "\"a\\nb\"", {"a\\nb"}},
      {"escaped double quote inside double quotes", "\"a\\\"b\"", {"a\"b"}},
      {"escaped single quote inside single quotes", "'a\\'b'", {"a\\'b"}},
      {"other quote inside quotes", "\"it's\" 'say \"x\"'", {"it's", "say \"x\""}},
      {"escaped other quote inside single quotes", "'a\\\"b'", {"a\\\"b"}},
      {"escaped closing quote at line end", "\"C:\\dir\\\"\nnext", {"C:\\dir\\", "next"}},
      {"escaped closing quote at CR LF", "\"C:\\dir\\\"\r\nnext", {"C:\\dir\\", "next"}},
      {"continuation inside quotes", "\"ab\\\ncd\"", {"abcd"}},
      {"continuation inside quotes with CR LF", "\"ab\\\r\ncd\"", {"abcd"}},
      {"unterminated quote at end of input", "x \"abc", {"x", "abc"}},
  };
  // SCOPED_TRACE adds the case name to any failure, so one bad case does not hide the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words(c.text), c.expected);
  }
}

TEST_F(ConfigFileReaderTest, SubstitutionOffLeavesUnquotedDollars) {
  // With substitution off, only the unquoted dollar stays literal; the double-quoted one still
  // expands to /home/u.
  EXPECT_EQ(words("$VELK_CFR_HOME \"$VELK_CFR_HOME\"", false), (Words{"$VELK_CFR_HOME", "/home/u"}));
}

TEST_F(ConfigFileReaderTest, EitherLineEndingGivesTheSameWords) {
  const std::string lf = "* comment\n-a \"x y\" \\\n-b\n  *c $VELK_CFR_HOME\n'q'\\\n'r'\n";
  std::string crlf;
  // Every LF becomes CR LF, so "-a\n" turns into "-a\r\n", and every other byte is copied
  // unchanged.
  for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(words(lf), words(crlf));
  // Traced: the '*' line is skipped, the backslash line end after "x y" only continues onto "-b",
  // the indented "*c" is an ordinary word, and 'q' continued onto 'r' joins into "qr".
  EXPECT_EQ(words(lf), (Words{"-a", "x y", "-b", "*c", "/home/u", "qr"}));
}

TEST_F(ConfigFileReaderTest, UnterminatedQuoteAtLineEndThrows) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"ok ab\"cd\nef\"", "\nERROR: Closing \" missing in argument 'abcd'\n"},
      {"'x y\r\nz'", "\nERROR: Closing ' missing in argument 'x y'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    C_ConfigFileReader reader;
    // The message stays empty when nothing throws, so the check below then fails against the
    // expected text.
    std::string message;
    try {
      // Words are read until the end; "ok" comes back first and the throw happens on the next
      // word.
      while (!reader.getNextFileToken(in, true).empty()) {
      }
    } catch (C_ConfigurationException const& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

// lastChar carries over between calls: a '*' after a word that ended at a line feed starts a comment.
TEST_F(ConfigFileReaderTest, CommentDetectionCarriesAcrossCalls) {
  std::istringstream in("a\n*b\nc d*\n*e");
  C_ConfigFileReader reader;
  EXPECT_EQ(reader.getNextFileToken(in, true), "a");
  // The '*' of "*b" follows the line feed that ended "a" in the previous call, so that line is a
  // comment and "c" comes next.
  EXPECT_EQ(reader.getNextFileToken(in, true), "c");
  // A '*' at the end of a word is ordinary text.
  EXPECT_EQ(reader.getNextFileToken(in, true), "d*");
  // The line feed after "d*" makes "*e" a comment, which runs to the end of input and leaves
  // nothing more.
  EXPECT_EQ(reader.getNextFileToken(in, true), "");
}

}  // namespace
