// Paths of the results facade: the UTF-8 form of a name given in the locale's encoding, the error file that
// ZOX::add() reads for a source, and the output directory the product's configuration names.
#include "api/ZOXPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ZOX.h"
#include "support/TestSupport.h"

namespace {

using VELK::ZOXAPI::ZOX;
using VELK::ZOXAPI::ZOXErrorFileName;
using VELK::ZOXAPI::ZOXLocaleToUTF8;
using VELK::ZOXAPI::ZOXProductOutputDirectory;

TEST(ZOXPathsTest, ErrorFileNameJoinsTheSourcesLastComponentToTheOutputDirectory) {
  struct Case {
    std::string source;
    std::string outputDir;
    std::string expected;
  };
  Case const cases[] = {
      {"src/main.c", "/out", "/out/main.c.err"},
      {"/abs/src/shapes.cpp", "/out/", "/out/shapes.cpp.err"},
      {"main.c", "", "main.c.err"},
      {"main.c", ".", "main.c.err"},
      {"src/dir/", "out", "out/dir.err"},  // one trailing slash is dropped
      {"src\\win\\legacy.c", "out\\sub", "out/sub/legacy.c.err"},  // backslashes are slashes, as ZOX::add takes them
      {std::string("cut.c\0.hidden", 13), "out", "out/cut.c.err"},  // cut at a NUL byte, as ZOX::add cuts it
      {"caf\xE9.c", "out", "out/caf\xE9.c.err"},  // bytes that are not UTF-8 are kept
      // No file named: no error file.
      {"", "out", ""},
      {"/", "out", ""},
      {"src/.", "out", ""},
      {"src/..", "out", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("source '" + c.source + "' in '" + c.outputDir + "'");
    EXPECT_EQ(ZOXErrorFileName(c.source, c.outputDir), c.expected);
  }
}

// The name given is the file add() looks for: a missing one is reported under that name, and a foreign file put
// there is found (and refused for its unknown version).
TEST(ZOXPathsTest, ErrorFileNameIsTheFileAddReads) {
  velktest::EnvGuard noBinDir("ZOCPPBIN");
  velktest::TempDir dir;
  dir.write("out/.keep", "");
  std::string const out = dir.path() + "/out";
  ZOX zox;
  for (std::string const& source : {dir.path() + "/src/main.c", std::string("rel\\sub\\b.cpp"), std::string("c.c")}) {
    SCOPED_TRACE(source);
    std::string const errorFile = ZOXErrorFileName(source, out);
    EXPECT_EQ(zox.add(source, out, VELK::ZOXAPI::ZOX_LANGUAGE_0), VELK::ZOXAPI::ZOX_ERROR_FILE_UNUSABLE);
    EXPECT_EQ(zox.lastLoadFailure().kind, VELK::ZOXAPI::ZOX_LOAD_MISSING);
    EXPECT_EQ(zox.lastLoadFailure().errorFile, errorFile);
    dir.write("out/" + errorFile.substr(out.size() + 1), "not an error file");
    EXPECT_EQ(zox.add(source, out, VELK::ZOXAPI::ZOX_LANGUAGE_0), VELK::ZOXAPI::ZOX_ERROR_FILE_UNUSABLE);
    EXPECT_EQ(zox.lastLoadFailure().kind, VELK::ZOXAPI::ZOX_LOAD_UNKNOWN_VERSION);
    EXPECT_EQ(zox.lastLoadFailure().errorFile, errorFile);
  }
}

TEST(ZOXPathsTest, LocaleToUTF8KeepsTheBytesOfAUTF8OrPlainLocale) {
  struct Case {
    std::string path;
    std::string expected;
  };
  Case const cases[] = {
      {"src/main.c", "src/main.c"},
      {"", ""},
      {"\xE2\x82\xAC/caf\xC3\xA9.c", "\xE2\x82\xAC/caf\xC3\xA9.c"},
      {"caf\xE9.c", "caf\xE9.c"},  // not UTF-8: kept, so that it still names the same file
      {"ctl\x01\x7F.c", "ctl\x01\x7F.c"},
      {std::string("a.c\0b", 5), "a.c"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ZOXLocaleToUTF8(c.path), c.expected);
  }
}

TEST(ZOXPathsTest, ProductOutputDirectoryIsTheEnvironmentsElseTheCurrentDirectory) {
  velktest::TempDir dir;
  {
    velktest::EnvGuard unset("ZOCPPOUTPATH");
    EXPECT_EQ(ZOXProductOutputDirectory(), ".");
  }
  {
    velktest::EnvGuard named("ZOCPPOUTPATH", dir.path());
    EXPECT_EQ(ZOXProductOutputDirectory(), dir.path());
  }
  {
    // The C analyser's variable is not the product's.
    velktest::EnvGuard unset("ZOCPPOUTPATH");
    velktest::EnvGuard other("ZOCOUTPATH", dir.path());
    EXPECT_EQ(ZOXProductOutputDirectory(), ".");
  }
}

// Asking for the directory ends no session: a new session would have forgotten the last load's failure.
TEST(ZOXPathsTest, ProductOutputDirectoryLeavesTheSessionAsItIs) {
  velktest::EnvGuard noBinDir("ZOCPPBIN");
  velktest::TempDir dir;
  dir.write("out/.keep", "");
  ZOX zox;
  EXPECT_EQ(zox.add("missing.c", dir.path() + "/out", VELK::ZOXAPI::ZOX_LANGUAGE_0),
            VELK::ZOXAPI::ZOX_ERROR_FILE_UNUSABLE);
  ZOXProductOutputDirectory();
  EXPECT_EQ(zox.lastLoadFailure().kind, VELK::ZOXAPI::ZOX_LOAD_MISSING);
}

}  // namespace
