/*
 * Tests for the configuration reader, which reads a text stream into process-wide variables,
 * section by section, as described by a section table (duverConfig, ruv1Config, zodConfig,
 * zofConfig, zojConfig); cfgResetDefaults puts every variable back to its default. The fixture
 * resets the defaults before and after each test and sets VELK_CFG_HOME to "/home/u", so expansion
 * has a known value. Every read goes through read(), which captures standard output, where the
 * reader writes its error messages. Values persist from one read to the next, so tests with
 * several cases reset the defaults between them.
 */
#include "options/C_AnalyserConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Every test starts from the defaults and leaves them behind.
class AnalyserConfigTest : public ::testing::Test {
 protected:
  // The variables are global, so without these resets one test's values would leak into the next.
  AnalyserConfigTest() { cfgResetDefaults(); }
  ~AnalyserConfigTest() override { cfgResetDefaults(); }

  // Reads `text` with `table`; returns what was written to standard output. `rest` receives the unread input.
  std::string read(const std::string& text, sCfgDef* table, std::string* rest = nullptr, bool expand = true) {
    // The stream is local so that, after the read, whatever the reader left unread can still be
    // taken from it.
    std::istringstream in(text);
    std::string out;
    {
      // Only standard output is captured, because the reader reports unknown sections and surplus
      // data there; the text is taken while the capture is still active.
      velktest::StreamCapture capture(std::cout);
      readConfiguration(in, table, expand);
      out = capture.text();
    }
    // Collects what the reader left in the stream; for "#options\n-maxerrors 5\n#help\n" that is
    // everything after the header line.
    if (rest) *rest = std::string(std::istreambuf_iterator<char>(in), {});
    return out;
  }

  // Lives for the whole test, so every expansion of $VELK_CFG_HOME gives "/home/u".
  velktest::EnvGuard home{"VELK_CFG_HOME", "/home/u"};
};

// Turns a null pointer into "<null>", so a missing entry is compared as readable text instead of
// being used to build a std::string.
std::string text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

TEST_F(AnalyserConfigTest, DefaultsHoldUntilAFileIsRead) {
  EXPECT_STREQ(cfgErrorText, "++ ERROR ++");
  EXPECT_STREQ(cfgWarningText, "++ WARNING ++");
  EXPECT_STREQ(cfgHardErrorText, "++ HARD ERROR ++");
  EXPECT_STREQ(cfgMsgFormat, ": <=%s=(%04d) ");
  EXPECT_EQ(legalCharConstants, nullptr);
  EXPECT_EQ(cfgDebuggingKey, nullptr);
  EXPECT_EQ(cfgHelp[0], nullptr);
  EXPECT_EQ(printfSpecs[0], nullptr);
  EXPECT_EQ(scopeHashSize, 29);
  EXPECT_EQ(developmentScaling, 6000);
  EXPECT_EQ(extremelyHighPaths, 32000);
  EXPECT_EQ(highbathtub, 200);
}

// Options-only file: every variable keeps its default and the stream is left at the first option word.
TEST_F(AnalyserConfigTest, OptionsHeaderEndsTheRegion) {
  std::string rest;
  // Reading stops right after the "#options" header, so the "#help" section after it stays unread
  // and cfgHelp[0] keeps its null default.
  EXPECT_EQ(read("#options\n-maxerrors 5\n#help\n", duverConfig, &rest), "");
  EXPECT_EQ(rest, "-maxerrors 5\n#help\n");
  EXPECT_STREQ(cfgErrorText, "++ ERROR ++");
  EXPECT_EQ(cfgHelp[0], nullptr);
}

TEST_F(AnalyserConfigTest, SectionsFillVariablesByPosition) {
  const std::string file =
      "this line comes before any header\n"
      "#MESSAGES\n"
      "E!\n"
      "* a comment is not a data line\n"
      "W!\n"
      "fmt %s\n"
      "#development\n"
      "  123 trailing\n"
      "\n"
      "-7\n"
      "x\n"
      "#levels\n"
      "info\n"
      "warn\n"
      "#paths\n"
      "99999999999\n"
      "#options\n";
  // Lines before the first header and lines starting with '*' are skipped, and "#MESSAGES" matches
  // case-insensitively; each remaining data line fills the section's next variable in order, and
  // the empty return value means no message was written.
  EXPECT_EQ(read(file, ruv1Config), "");
  EXPECT_STREQ(cfgErrorText, "E!");
  EXPECT_STREQ(cfgWarningText, "W!");
  EXPECT_STREQ(cfgMsgFormat, "fmt %s");
  EXPECT_EQ(developmentScaling, 123);
  EXPECT_EQ(basicPortPercent, 80);  // blank line: unchanged, entry used up
  EXPECT_EQ(minPortPerDay, -7);
  EXPECT_EQ(maxPortPerDay, 20000);  // not a number
  EXPECT_EQ(text(cfgLevelText[0]), "info");
  EXPECT_EQ(text(cfgLevelText[1]), "warn");
  EXPECT_EQ(cfgLevelText[2], nullptr);
  // "99999999999" does not fit in an int and is stored as 2147483647, the largest int value.
  EXPECT_EQ(highPaths, 2147483647);
}

// A second read replaces the pointers; texts a caller kept from the first read stay readable.
TEST_F(AnalyserConfigTest, TextsOfAnEarlierReadStayValid) {
  // The first read's texts are kept in local pointers, which the second read must not invalidate.
  read("#messages\nfirst error\n#help\nfirst help\n#options\n", ruv1Config);
  const char* keptError = cfgErrorText;
  const char* keptHelp = cfgHelp[0];
  read("#messages\nsecond error\n#help\nsecond help\n#options\n", ruv1Config);
  EXPECT_STREQ(cfgErrorText, "second error");
  EXPECT_STREQ(cfgHelp[0], "second help");
  EXPECT_STREQ(keptError, "first error");
  EXPECT_STREQ(keptHelp, "first help");
}

// Each case starts from the defaults and is checked only on the message it writes; the reader
// still fills whatever it can.
TEST_F(AnalyserConfigTest, ReportsUnknownSectionsAndSurplusData) {
  struct Case {
    const char* name;
    sCfgDef* table;
    std::string file;
    std::string output;
  } cases[] = {
      {"singular header", ruv1Config, "#message text\nx\n", "\nERROR: Unknown section #message\n"},
      {"section of the other product", ruv1Config, "#bathtub\n1\n", "\nERROR: Unknown section #bathtub\n"},
      {"third bathtub line", duverConfig, "#bathtub\n1\n2\n3\n", "\nERROR: Unexpected configuration data: 3\n\n"},
      {"blank line in messages", duverConfig, "#messages\nE\nW\n\nF\n",
       "\nERROR: Unexpected configuration data: F\n\n"},
      {"bad substitution", duverConfig, "#messages\nE ${VELK_CFG_HOME x\n",
       "\nERROR: Badly formed variable substitution:\n\tE ${VELK_CFG_HOME x\n\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfgResetDefaults();
    EXPECT_EQ(read(c.file, c.table), c.output);
  }
  // The last two cases' values.
  cfgResetDefaults();
  // The third bathtub line is surplus, but the first two values are still stored.
  read("#bathtub\n1\n2\n3\n", duverConfig);
  EXPECT_EQ(lowbathtub, 1);
  EXPECT_EQ(highbathtub, 2);
  // The blank line uses up the format entry and leaves it empty, so "F" is left over as surplus
  // data.
  read("#messages\nE\nW\n\nF\n", duverConfig);
  EXPECT_STREQ(cfgMsgFormat, "");
  // A substitution with no closing brace keeps only the text before the '$'.
  read("#messages\nE ${VELK_CFG_HOME x\n", duverConfig);
  EXPECT_STREQ(cfgErrorText, "E ");
}

TEST_F(AnalyserConfigTest, HeaderMatchesByPrefixIgnoringCase) {
  // A header matches when its first word begins with the whole section name, in any case:
  // "#HelpText" selects help, but "#message" does not select "messages".
  read("#HelpText follows\nline 1\n", ruv1Config);
  EXPECT_EQ(text(cfgHelp[0]), "line 1");
}

// "$$" gives one '$', braces mark where the name ends, an unset variable expands to nothing, and a
// lone trailing '$' is dropped; with expansion off the text is kept as it is.
TEST_F(AnalyserConfigTest, ExpandsTextValues) {
  struct Case {
    std::string line;
    bool expand;
    std::string value;
  } cases[] = {
      {"$$HOME", true, "$HOME"},
      {"a $VELK_CFG_HOME/b", true, "a /home/u/b"},
      {"${VELK_CFG_HOME}x", true, "/home/ux"},
      {"[$VELK_CFG_UNSET_X]", true, "[]"},
      {"end $", true, "end "},
      {"$VELK_CFG_HOME", false, "$VELK_CFG_HOME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The debugging section's single line goes to cfgDebuggingKey, where the expanded result can
    // be compared.
    read("#debugging\n" + c.line + "\n", duverConfig, nullptr, c.expand);
    EXPECT_EQ(text(cfgDebuggingKey), c.value);
  }
}

TEST_F(AnalyserConfigTest, LineEndsLengthsAndContinuation) {
  // A line longer than the buffer is split into entries of at most 1023 characters: 1500 = 1023 +
  // 477.
  const std::string longLine(1500, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> help;
  } cases[] = {
      {"last line without line feed", "#help\na\nb", {"a", "b"}},
      {"CR LF", "#help\r\na\r\nb\r\n", {"a", "b"}},
      {"continuation", "#help\na \\\nb\nc\n", {"a b", "c"}},
      {"long line in pieces", "#help\n" + longLine + "\n", {std::string(1023, 'x'), std::string(477, 'x')}},
      {"empty line", "#help\n\nz\n", {"", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfgResetDefaults();
    read(c.file, zodConfig);
    std::vector<std::string> got;
    // The help array has a null after its last filled entry, so the scan stops there.
    for (char* line : cfgHelp) {
      if (!line) break;
      got.push_back(line);
    }
    EXPECT_EQ(got, c.help);
  }
}

TEST_F(AnalyserConfigTest, ExpansionIsBoundedToTheLineBuffer) {
  // Two 800-character expansions make 1600 characters, which are cut to 1023.
  velktest::EnvGuard big("VELK_CFG_BIG", std::string(800, 'v'));
  read("#characters\n$VELK_CFG_BIG$VELK_CFG_BIG\n", duverConfig);
  ASSERT_NE(legalCharConstants, nullptr);
  EXPECT_EQ(std::strlen(legalCharConstants), 1023u);
}

TEST_F(AnalyserConfigTest, HelpArrayStopsAtItsCountAndDisplays) {
  std::string file = "#help\n";
  // Only entries h0 to h1023 fit in the help array; h1024 is reported as surplus, and the lines
  // after it do not reach the array.
  for (int i = 0; i < 1030; ++i) file += "h" + std::to_string(i) + "\n";
  std::string out = read(file, zodConfig);
  EXPECT_NE(out.find("Unexpected configuration data: h1024\n"), std::string::npos);
  EXPECT_EQ(text(cfgHelp[1023]), "h1023");

  cfgResetDefaults();
  read("#help\none\ntwo\nthree\n#options\n", ruv1Config);
  // cfgDisplayHelp writes the help lines to standard error, one line each.
  velktest::StreamCapture err(std::cerr);
  cfgDisplayHelp();
  EXPECT_EQ(err.text(), "one\ntwo\nthree\n");
}

TEST_F(AnalyserConfigTest, FormatSectionTakesOneLineEach) {
  // The first data line goes to printfSpecs[0] and the second to scanfSpecs[0].
  read("#format\n%d%s\n%d\n%x\n", ruv1Config);
  EXPECT_EQ(text(printfSpecs[0]), "%d%s");
  EXPECT_EQ(text(scanfSpecs[0]), "%d");
}

TEST_F(AnalyserConfigTest, SiblingTablesHaveTheirOwnEntries) {
  // Each of these tables sees only its own sections: zofConfig fills the general and comments
  // variables, and zojConfig's internal section replaces scopeHashSize, whose default is 29.
  read("#general\n1\n2\n#comments\n1\n2\n3\n", zofConfig);
  EXPECT_EQ(triggerLines, 1);
  EXPECT_EQ(maxBetweenComments, 2);
  EXPECT_EQ(ratCommentDensity, 3);
  read("#internal\n41\n", zojConfig);
  EXPECT_EQ(scopeHashSize, 41);
}

}  // namespace
