// Message files: line syntax, directives, the duplicate-number rule, user file override, decoding, look-ups and
// damaged input.
#include "message/M_MessageTextInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "message/MessageTestSupport.h"
#include "support/TestSupport.h"
#include "text/QT_Locale.h"

namespace {

// Turns a level name into the M_LevelString that the level look-ups are keyed by.
M_LevelString level(char const* name) { return M_LevelString::getString(U_String(name)); }

// File names reach the message code as QL_String, built here from UTF-8 bytes.
QL_String utf8(std::string const& text) { return QL_String::createUTF8(U_String(text)); }

// Parses text held in memory, so syntax tests need no files on disk. "standard" is passed through
// unchanged and decides which line wins when a number appears twice.
M_MessageTextTable readText(std::string const& text, bool standard) {
  M_MessageTextTable table;
  std::istringstream in(text);
  M_readMessageStream(table, in, standard);
  return table;
}

// One expected message. "group" is the level name as written on the line, not its number.
struct Entry {
  int number;
  char const* text;
  char const* extraText;
  char const* group;
};

// The size is checked first, so an extra or missing entry fails before the per-entry checks.
// ASSERT_NE ends the entry when its number is absent, so end() is never dereferenced.
void expectEntries(M_MessageTextTable const& table, std::vector<Entry> const& expected) {
  ASSERT_EQ(table.messages.size(), expected.size());
  for (Entry const& e : expected) {
    SCOPED_TRACE(e.number);
    auto const found = table.messages.find(e.number);
    ASSERT_NE(found, table.messages.end());
    EXPECT_EQ(found->second.text, e.text);
    EXPECT_EQ(found->second.extraText, e.extraText);
    EXPECT_EQ(found->second.getGroup(), e.group);
  }
}

// The look-ups read the global option set ("standard" off), which the fixture installs.
class MessageTableTest : public velktest::GlobalOptionsTest {
 protected:
  velktest::TempDir dir;
};

// Each case is parsed with "standard" off. Traced from the cases: one backslash at the end of a
// line joins the next line with no space between; two backslashes end the main text, and the next
// line becomes the extra text; only the first "@@" splits, so "a@@b@@c" gives "a" and "b@@c";
// every carriage return is dropped, even one after a continuation backslash; a line without a
// leading number is skipped, but "-3" is read as a number.
TEST(MessageFileSyntax, LinesContinuationsAndExtraText) {
  struct Case {
    char const* name;
    std::string file;
    std::vector<Entry> expected;
  };
  Case const cases[] = {
      {"plain entry", "12 warn some text\n", {{12, "some text", "", "warn"}}},
      {"one backslash joins lines", "12 warn first part\\\nsecond part\n", {{12, "first partsecond part", "", "warn"}}},
      {"two backslashes start the extra text", "7 info text\\\\\nmore\n", {{7, "text", "more", "info"}}},
      {"extra text after the first @@", "8 info a@@b@@c\n", {{8, "a", "b@@c", "info"}}},
      {"carriage returns dropped",
       "9 warn dos\r\r\n10 warn next\\\r\nline\r\n",
       {{9, "dos", "", "warn"}, {10, "nextline", "", "warn"}}},
      {"comments, blank lines and lines without a number",
       "* comment\n\nabc warn no number\n-3 low neg\n",
       {{-3, "neg", "", "low"}}},
      {"continuation on the last line", "5 warn tail\\", {{5, "tail", "", "warn"}}},
      {"number and level only", "6 warn\n", {{6, "", "", "warn"}}},
      {"white space before the text is skipped", "  4   err \t  spaced  text\n", {{4, "spaced  text", "", "err"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    expectEntries(readText(c.file, false), c.expected);
  }
}

// The levels are low = 3 and high = 5, and number 10 appears twice. With "standard" off the low
// text is kept; with it on, the high text is kept. In both cases count(10) is 1, so the second
// line never adds a second entry.
TEST(MessageFileSyntax, DuplicateNumbersFollowTheStandardFlag) {
  std::string const file = "#define low 3 Low things\n#define high 5 High things\n10 low low text\n10 high high text\n";
  struct Case {
    bool standard;
    char const* text;
  };
  Case const cases[] = {{false, "low text"}, {true, "high text"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.standard);
    // Level definitions are global and outlive a parse. Clearing them lets each case start from
    // only this file's #define lines.
    M_getLevelInfo().clear();
    M_MessageTextTable const table = readText(file, c.standard);
    ASSERT_EQ(table.messages.count(10), 1u);
    EXPECT_EQ(table.messages.at(10).text, c.text);
  }
}

TEST(MessageFileSyntax, DirectivesDefineLevels) {
  M_getLevelInfo().clear();
  // Standard error is captured so the warning for the misspelt directive can be compared exactly.
  velktest::StreamCapture err(std::cerr);
  // "#define" maps the name sev1 to number 4, with the description "Severity one". "#levelname"
  // gives number 4 its own description. The unknown "#levelnam" only warns, and parsing goes on,
  // so entry 1 is still read.
  M_MessageTextTable const table =
      readText("#define sev1   4   Severity one\n#levelname 4   Level four text\n#levelnam 3 x\n1 sev1 t\n", false);
  EXPECT_EQ(err.text(), "Warning - Unknown directive '#levelnam'\n");
  EXPECT_EQ(M_getLevelInfoNumber(level("sev1")), 4);
  EXPECT_EQ(M_getLevelInfoDescription(level("sev1")), "Severity one");
  EXPECT_EQ(M_getLevelDescription(4), "Level four text");
  // A description asked for by level name goes through the level's number, so it yields the
  // #levelname text rather than the #define text.
  EXPECT_EQ(M_getLevelDescription(level("sev1")), "Level four text");
  ASSERT_EQ(table.messages.count(1), 1u);
  EXPECT_EQ(table.messages.at(1).getLevel(), 4);
  EXPECT_EQ(table.messages.at(1).getGroupDescription(), "Severity one");
}

TEST(MessageLevels, UndefinedLevelsAndDescriptions) {
  // A name never defined gets number 99 and its own name as description. A name with only a
  // description has number 0. A name with only a number is described by its own name.
  EXPECT_EQ(M_getLevelInfoNumber(level("never-defined-level")), 99);
  EXPECT_EQ(M_getLevelInfoDescription(level("never-defined-level")), "never-defined-level");
  M_MessageTextInfo::setGroupDescription(level("described-only"), U_String("words"));
  EXPECT_EQ(M_getLevelInfoNumber(level("described-only")), 0);
  M_MessageTextInfo::setGroupDef(level("numbered-only"), 7);
  EXPECT_EQ(M_getLevelInfoDescription(level("numbered-only")), "numbered-only");
  // The counts before and after show that looking up an undefined number returns "" and also
  // inserts that number into the description map.
  EXPECT_EQ(M_getLevelDescriptionInfo().count(31999), 0u);
  EXPECT_EQ(M_getLevelDescription(31999), "");
  EXPECT_EQ(M_getLevelDescriptionInfo().count(31999), 1u);
}

// User entries replace main entries with the same number (10), add new ones (12) and leave the
// others (11). The user lines use the main file's "high" level, so entry 10 gets level 9. The
// maximum number is taken over both files: 12.
TEST_F(MessageTableTest, UserFileOverridesMainFile) {
  std::string const mainFile = dir.write("duver.msg",
                                         "#define low 1 Low\n#define high 9 High\n10 low main ten\n11 low "
                                         "main eleven\n");
  std::string const userFile = dir.write("duver.usr", "10 high user ten\n12 high user twelve\n");
  M_setMessageTextTable(utf8(mainFile), utf8(userFile), false);
  EXPECT_TRUE(M_usingUserMessageFile());
  EXPECT_EQ(M_getMainMessageFileName().getUTF8(), mainFile);
  EXPECT_EQ(M_getUserMessageFileName().getUTF8(), userFile);
  EXPECT_EQ(M_getMessageTextInfo(10).text, "user ten");
  EXPECT_EQ(M_getMessageTextInfo(10).getLevel(), 9);
  EXPECT_EQ(M_getMessageTextInfo(11).text, "main eleven");
  EXPECT_EQ(M_getMessageTextInfo(12).text, "user twelve");
  EXPECT_EQ(M_getMaxMessageNumber(), 12);
}

TEST_F(MessageTableTest, MissingFilesWarnOnlyForTheUserFile) {
  std::string const mainFile = dir.write("duver.msg", "10 low main ten\n");
  std::string const missing = dir.file("absent.usr");
  {
    velktest::StreamCapture err(std::cerr);
    // A missing user file gives a warning, and M_usingUserMessageFile() stays false. The main file
    // still loads.
    M_setMessageTextTable(utf8(mainFile), utf8(missing), false);
    EXPECT_EQ(err.text(), "Warning - Can't open user defined message file " + missing + "\n");
  }
  EXPECT_FALSE(M_usingUserMessageFile());
  EXPECT_EQ(M_getMessageTextInfo(10).text, "main ten");

  velktest::StreamCapture err(std::cerr);
  // A missing main file with no user file prints nothing and leaves the table empty.
  M_setMessageTextTable(utf8(dir.file("absent.msg")), QL_String(), false);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(M_getMaxMessageNumber(), 0);
  M_MessageTextInfo const& unknown = M_getMessageTextInfo(10);
  EXPECT_EQ(unknown.text, "Unknown error");
  EXPECT_EQ(unknown.extraText, "");
  EXPECT_EQ(unknown.getGroup(), "fatal");
  // Every unknown number resolves to the same fallback object ("Unknown error", group "fatal"), as
  // the equal addresses for 10 and 4711 show.
  EXPECT_EQ(&unknown, &M_getMessageTextInfo(4711));
}

TEST_F(MessageTableTest, SpecialFilesAreNotRead) {
  // A FIFO would block the read forever and /dev/zero never ends: both add nothing, like a missing file. The user
  // file still counts as present (it exists), so no warning is given for it.
  std::string const fifo = dir.file("fifo.msg");
  // Makes a real FIFO with mode 0600. If mkfifo fails, the test stops here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string const userFile = dir.write("duver.usr", "20 low user twenty\n");
  // Each special file is tried first as the main file, then as the user file.
  for (std::string const& special : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(special);
    M_setMessageTextTable(utf8(special), utf8(userFile), false);
    EXPECT_EQ(M_getMessageTextInfo(20).text, "user twenty");
    M_setMessageTextTable(utf8(dir.write("main.msg", "10 low main ten\n")), utf8(special), false);
    // With the special file as the user file, only main.msg contributes, so the largest number is
    // 10.
    EXPECT_EQ(M_getMaxMessageNumber(), 10);
  }
}

TEST_F(MessageTableTest, ProductFilesFollowTheOptions) {
  // The product's message file and the user file named by "usrfile" live in the binary directory.
  m_binDir.write("duver.msg", "#define low 1 Low\n#define high 2 High\n5 low main low\n5 high main high\n");
  m_binDir.write("duver.usr.mine", "6 low user six\n");
  // The usrfile option "mine" goes through the normal argument handler. The user file then becomes
  // duver.usr.mine in the binary directory.
  std::istringstream usrfile("mine");
  C_getArgUsrFile().handleArgument(usrfile, C_HasSuffix(false));

  // With "standard" off, the table is read from the files the options name. Of the two lines for
  // 5, "main low" is kept.
  M_updateMessageTextTable(false);
  EXPECT_EQ(M_getMainMessageFileName().getUTF8(), m_binDir.file("duver.msg"));
  EXPECT_EQ(M_getUserMessageFileName().getUTF8(), m_binDir.file("duver.usr.mine"));
  EXPECT_TRUE(M_usingUserMessageFile());
  EXPECT_EQ(M_getMessageTextInfo(5).text, "main low");
  EXPECT_EQ(M_getMessageTextInfo(6).text, "user six");

  // Asking for the other "standard" value rebuilds the table; the global option ("standard" off) rebuilds it back.
  EXPECT_EQ(M_getMessageTextTable(true).messages.at(5).text, "main high");
  EXPECT_EQ(M_getMessageTextInfo(5).text, "main low");

  velktest::StreamCapture err(std::cerr);
  // After this call the user file cannot be opened. The warning names the derived user file, entry
  // 6 from the earlier user file is gone, and entry 5 still comes from the main file.
  M_updateMessageTextTable(utf8("absent"), utf8(dir.path()), false);
  EXPECT_EQ(err.text(),
            "Warning - Can't open user defined message file " + M_getUserMessageFileName().getUTF8() + "\n");
  EXPECT_FALSE(M_usingUserMessageFile());
  EXPECT_EQ(M_getMessageTextInfo(6).text, "Unknown error");
  EXPECT_EQ(M_getMessageTextInfo(5).text, "main low");
}

TEST_F(MessageTableTest, LocaleEncodingIsDecodedToUtf8) {
  // "1 warn " followed by the three characters of "Japanese" (nihongo) in EUC-JP.
  std::string const file = dir.write("euc.msg", "1 warn \xC6\xFC\xCB\xDC\xB8\xEC\n");
  // LANG is set for this test, and the codec is reset so that the read picks it up. The expected
  // text is the UTF-8 form of the same three characters.
  velktest::EnvGuard lang("LANG", "ja_JP.eucJP");
  QT_Locale::resetCodecForLocale();
  M_setMessageTextTable(utf8(file), QL_String(), false);
  QT_Locale::resetCodecForLocale();
  EXPECT_EQ(M_getMessageTextInfo(1).text, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
}

TEST_F(MessageTableTest, ByteOrderMarkSelectsTheEncoding) {
  // UTF-16LE with its mark: "2 warn ok\n".
  std::string bytes = "\xFF\xFE";
  // Each ASCII character is followed by a zero byte, which forms the UTF-16LE code units after the
  // FF FE mark.
  for (char c : std::string("2 warn ok\n")) bytes += std::string(1, c) + '\0';
  M_setMessageTextTable(utf8(dir.write("bom.msg", bytes)), QL_String(), false);
  EXPECT_EQ(M_getMessageTextInfo(2).text, "ok");
}

TEST_F(MessageTableTest, DamagedFilesLoadWhatTheyCan) {
  // A fixed seed gives the same 200000 random bytes on each run. These can include newlines, NUL
  // bytes and backslashes.
  std::mt19937 random(20261212);
  std::string noise;
  for (int i = 0; i < 200000; ++i) noise += static_cast<char>(random() & 0xFF);
  // A line of 1 << 20 = 1048576 "x" characters, expected back whole.
  std::string const longLine = "4242424 warn " + std::string(1 << 20, 'x');
  std::string const unknownDirectives = "#if 1\n#\n#define\n#define lvl\n#levelname\n#levelname x y\n";
  // Noise, an oversized line, malformed directives, a number beyond int range and 5000 backslashes
  // all come before the last entry, which must still be read.
  std::string const file =
      dir.write("damaged.msg", noise + "\n\n" + longLine + "\n" + unknownDirectives + "99999999999 warn too big\n" +
                                   std::string(5000, '\\') + "\n\n7777777 warn still read\n");
  velktest::StreamCapture err(std::cerr);
  M_setMessageTextTable(utf8(file), QL_String(), false);
  EXPECT_EQ(M_getMessageTextInfo(7777777).text, "still read");
  EXPECT_EQ(M_getMessageTextInfo(4242424).text.size(), size_t(1) << 20);
  EXPECT_NE(err.text().find("Warning - Unknown directive '#if'\n"), std::string::npos);
}

}  // namespace
