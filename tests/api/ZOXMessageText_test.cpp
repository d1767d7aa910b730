// The message-text interface of the results facade: placeholder formatting, catalogs loaded from a named message
// file and from the product's message file, look-ups of known and unknown numbers, and the texts of client records.
#include "api/ZOXMessageText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXHasPlaceholders;
using VELK::ZOXAPI::ZOXMessageCatalog;
using VELK::ZOXAPI::ZOXMessageInfo;

TEST(ZOXMessageTextTest, PlacesOrListsParameters) {
  struct Case {
    char const* text;
    std::vector<std::string> parameters;
    char const* expected;
    bool placeholders;
  };
  Case const cases[] = {
      {"Variable '%1' is unused.", {"x"}, "Variable 'x' is unused.", true},
      {"%2 before %1", {"a", "b"}, "b before a", true},
      {"%1 and %1", {"a"}, "a and a", true},
      {"100%% sure: %1", {"a"}, "100% sure: a", true},
      {"100%%1", {"x"}, "100%1 [x]", false},  // an escaped percent sign followed by digits is no placeholder
      {"out of range %3 and zero %0: %1", {"a"}, "out of range %3 and zero %0: a", true},
      {"ten %10 one %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "ten j one a", true},
      {"only %3", {"a"}, "only %3", true},
      {"trailing %", {"a"}, "trailing % [a]", false},
      {"no placeholder", {"a", "", "<subdiags>", "b"}, "no placeholder [a, b]", false},
      {"no placeholder", {}, "no placeholder", false},
      {"only %% percent and %0", {"a"}, "only % percent and %0 [a]", false},
      {"", {"a"}, "[a]", false},
      {"huge %99999999999999999999 index", {"a"}, "huge %99999999999999999999 index", true},
      {"%1", {"%2"}, "%2", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZOXFormatMessageText(c.text, c.parameters), c.expected);
    EXPECT_EQ(ZOXHasPlaceholders(c.text), c.placeholders);
  }
}

std::string const kMessageFile =
    "* levels\n"
    "#define note 1 Notes\n"
    "#define fatal 9\n"
    "10 note Variable '%1' is unused.@@Remove it.\n"
    "11 undefinedlevel Text of %1 and %2\n"
    "12 fatal Plain text\n";

void expectInfo(ZOXMessageInfo const& info, ZOXMessageInfo const& expected) {
  EXPECT_EQ(info.text, expected.text);
  EXPECT_EQ(info.extraText, expected.extraText);
  EXPECT_EQ(info.levelName, expected.levelName);
  EXPECT_EQ(info.levelDescription, expected.levelDescription);
  EXPECT_EQ(info.level, expected.level);
  EXPECT_EQ(info.known, expected.known);
}

TEST(ZOXMessageTextTest, CatalogOfANamedFile) {
  velktest::TempDir dir;
  ZOXMessageCatalog catalog;
  std::string error;
  ASSERT_TRUE(catalog.loadFile(dir.write("m.msg", kMessageFile), &error)) << error;
  EXPECT_EQ(catalog.fileName(), dir.file("m.msg"));
  EXPECT_EQ(catalog.size(), 3u);

  struct Case {
    int number;
    ZOXMessageInfo expected;
  };
  Case const cases[] = {
      {10, {"Variable '%1' is unused.", "Remove it.", "note", "Notes", 1, true}},
      {11, {"Text of %1 and %2", "", "undefinedlevel", "undefinedlevel", 99, true}},
      {12, {"Plain text", "", "fatal", "fatal", 9, true}},
      // Unknown numbers: the library's fallback entry, with the level the file defines for "fatal".
      {13, {"Unknown error", "", "fatal", "fatal", 9, false}},
      {-1, {"Unknown error", "", "fatal", "fatal", 9, false}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.number);
    expectInfo(catalog.lookup(c.number), c.expected);
  }

  ZOXDiagnostic d;
  d.messageNumber = 11;
  d.parameters = {"a", "<subdiags>", "b"};
  EXPECT_EQ(catalog.text(d), "Text of a and <subdiags>");
  EXPECT_EQ(catalog.level(d), 99);
  EXPECT_EQ(catalog.levelName(d), "undefinedlevel");
  d.messageNumber = 12;
  EXPECT_EQ(catalog.text(d), "Plain text [a, b]");
  EXPECT_EQ(catalog.level(d), 9);

  // A catalog is a snapshot: loading another file into a second catalog leaves the first as it was.
  ZOXMessageCatalog other;
  ASSERT_TRUE(other.loadFile(dir.write("other.msg", "10 warn Other text\n")));
  EXPECT_EQ(other.lookup(10).text, "Other text");
  EXPECT_EQ(other.lookup(10).level, 99);
  expectInfo(catalog.lookup(10), {"Variable '%1' is unused.", "Remove it.", "note", "Notes", 1, true});
}

// Only a regular file of bounded size is read, and the reason for refusing one names the file and what is wrong;
// a FIFO is refused without being opened (opening it would wait for a writer).
TEST(ZOXMessageTextTest, FilesThatGiveNoTexts) {
  velktest::TempDir dir;
  std::string const fifo = dir.file("fifo.msg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string const large = dir.write("large.msg", "10 note Text\n");
  ASSERT_EQ(::truncate(large.c_str(), (std::int64_t(64) << 20) + 1), 0);
  std::string const unreadable = "cannot read message file '";
  struct Case {
    char const* name;
    std::string path;
    bool loads;
    std::string error;
  };
  Case const cases[] = {
      {"missing file", dir.file("none.msg"), false, unreadable + dir.file("none.msg") + "': missing"},
      {"missing directory", dir.file("none/m.msg"), false, unreadable + dir.file("none/m.msg") + "': missing"},
      {"empty path", "", false, unreadable + "': missing"},
      {"directory", dir.path() + "/", false, unreadable + dir.path() + "/': a directory"},
      {"fifo", fifo, false, unreadable + fifo + "': not a regular file"},
      {"device", "/dev/zero", false, unreadable + "/dev/zero': not a regular file"},
      {"larger than 64 MiB", large, false, unreadable + large + "': too large (more than 64 MiB)"},
      {"no entries", dir.write("comments.msg", "* only a comment\n\nnot a number\n"), true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A catalog that held texts holds none after a load that gives none.
    ZOXMessageCatalog catalog;
    ASSERT_TRUE(catalog.loadFile(dir.write("m.msg", kMessageFile)));
    std::string error;
    EXPECT_EQ(catalog.loadFile(c.path, &error), c.loads);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(catalog.empty());
    EXPECT_EQ(catalog.fileName(), c.loads ? c.path : "");
    expectInfo(catalog.lookup(1001), {"Unknown error", "", "fatal", "fatal", 99, false});
  }
}

// The product's message file: the C++ analyser's through ZOCPPBIN, else the C analyser's through ZOCBIN when that
// one holds entries; the C++ analyser's reason when neither gives any and its file cannot be located. The cases run
// in order in one process, so a case after a fall-back to the C analyser shows that the C++ analyser is still the
// product whose file comes first.
TEST(ZOXMessageTextTest, CatalogOfTheProductFile) {
  std::string const config = std::string(VELK_SOURCE_DIR) + "/examples/config";
  velktest::TempDir cBin;
  cBin.write("ruv.msg", "#define note 2 Notes\n2012 note Unused: %1\n");
  velktest::TempDir emptyBin;  // message files without entries for both analysers
  emptyBin.write("duver.msg", "* none\n");
  emptyBin.write("ruv.msg", "* none\n");
  velktest::TempDir noFiles;
  char const* const unset = nullptr;
  std::string const notFound = "ERROR: ZOCPPBIN environment variable not found";
  std::string const cppText = "Local variable 'scratch' is never used.";
  std::string const noText = "Unknown error [scratch]";
  struct Case {
    char const* name;
    char const* cppBin;
    char const* cBin;
    bool loads;
    std::string error;
    std::string fileName;  // "" for none
    std::string text;      // of message 2012 with the parameter "scratch"
    int level;
    char const* levelName;
  };
  Case const cases[] = {
      {"C++ analyser's file", config.c_str(), unset, true, "", config + "/duver.msg", cppText, 4, "warning"},
      {"C++ before C", config.c_str(), cBin.path().c_str(), true, "", config + "/duver.msg", cppText, 4, "warning"},
      {"C analyser's file", unset, cBin.path().c_str(), true, "", cBin.file("ruv.msg"), "Unused: scratch", 2, "note"},
      {"C after an empty C++ file", emptyBin.path().c_str(), cBin.path().c_str(), true, "", cBin.file("ruv.msg"),
       "Unused: scratch", 2, "note"},
      {"C++ file missing, no C", noFiles.path().c_str(), unset, true, "", noFiles.file("duver.msg"), noText, 99,
       "fatal"},
      {"both empty", emptyBin.path().c_str(), emptyBin.path().c_str(), true, "", emptyBin.file("duver.msg"), noText, 99,
       "fatal"},
      {"neither variable", unset, unset, false, notFound, "", noText, 99, "fatal"},
      {"C file missing", unset, noFiles.path().c_str(), false, notFound, "", noText, 99, "fatal"},
      {"C file empty", unset, emptyBin.path().c_str(), false, notFound, "", noText, 99, "fatal"},
      {"empty C variable", unset, "", false, notFound, "", noText, 99, "fatal"},
  };
  velktest::EnvGuard lang("LANG", "C");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<velktest::EnvGuard> cppGuard(c.cppBin ? new velktest::EnvGuard("ZOCPPBIN", c.cppBin)
                                                          : new velktest::EnvGuard("ZOCPPBIN"));
    std::unique_ptr<velktest::EnvGuard> cGuard(c.cBin ? new velktest::EnvGuard("ZOCBIN", c.cBin)
                                                      : new velktest::EnvGuard("ZOCBIN"));
    ZOXMessageCatalog catalog;
    std::string error;
    EXPECT_EQ(catalog.loadProductFile(&error), c.loads);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(catalog.fileName(), c.fileName);
    EXPECT_EQ(catalog.empty(), c.text == noText);
    ZOXDiagnostic d;
    d.messageNumber = 2012;
    d.parameters = {"scratch"};
    EXPECT_EQ(catalog.text(d), c.text);
    EXPECT_EQ(catalog.level(d), c.level);
    EXPECT_EQ(catalog.levelName(d), c.levelName);
  }

  // The entry of the C++ analyser's file as a whole, with its extra text and the level's description.
  velktest::EnvGuard cppBin("ZOCPPBIN", config);
  ZOXMessageCatalog catalog;
  ASSERT_TRUE(catalog.loadProductFile());
  expectInfo(catalog.lookup(1001),
             {"Syntax error: '%1' expected before '%2'.", "The rest of the translation unit was not analysed.", "fatal",
              "Fatal errors", 9, true});
}

}  // namespace
