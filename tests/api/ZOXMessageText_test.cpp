// The message-text interface of the results facade: placeholder formatting, catalogs loaded from a named message
// file and from the product's message file, look-ups of known and unknown numbers, and the texts of client records.
#include "api/ZOXMessageText.h"

#include <gtest/gtest.h>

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

TEST(ZOXMessageTextTest, FilesThatGiveNoTexts) {
  velktest::TempDir dir;
  struct Case {
    char const* name;
    std::string path;
    bool loads;
    std::string error;
  };
  Case const cases[] = {
      {"missing file", dir.file("none.msg"), false, "cannot read message file '" + dir.file("none.msg") + "'"},
      {"empty path", "", false, "cannot read message file ''"},
      {"directory", dir.path() + "/", true, ""},
      {"no entries", dir.write("comments.msg", "* only a comment\n\nnot a number\n"), true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZOXMessageCatalog catalog;
    std::string error;
    EXPECT_EQ(catalog.loadFile(c.path, &error), c.loads);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(catalog.empty());
    expectInfo(catalog.lookup(1001), {"Unknown error", "", "fatal", "fatal", 99, false});
  }
}

TEST(ZOXMessageTextTest, CatalogOfTheProductFile) {
  {
    velktest::EnvGuard binDir("ZOCPPBIN", std::string(VELK_SOURCE_DIR) + "/examples/config");
    velktest::EnvGuard lang("LANG", "C");
    ZOXMessageCatalog catalog;
    std::string error;
    ASSERT_TRUE(catalog.loadProductFile(&error)) << error;
    EXPECT_EQ(catalog.fileName(), std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg");
    ZOXDiagnostic d;
    d.messageNumber = 1001;
    d.parameters = {";", "}"};
    EXPECT_EQ(catalog.text(d), "Syntax error: ';' expected before '}'.");
    EXPECT_EQ(catalog.levelName(d), "fatal");
    EXPECT_EQ(catalog.level(d), 9);
    EXPECT_EQ(catalog.lookup(1001).levelDescription, "Fatal errors");
  }
  velktest::EnvGuard noBinDir("ZOCPPBIN");
  ZOXMessageCatalog catalog;
  std::string error;
  EXPECT_FALSE(catalog.loadProductFile(&error));
  EXPECT_EQ(error, "ERROR: ZOCPPBIN environment variable not found");
  EXPECT_TRUE(catalog.empty());
}

}  // namespace
