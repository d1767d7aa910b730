// Path operations on QL_String paths.
#include "text/QL_FileStat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "text/QT_Locale.h"

namespace {

QL_String utf8(std::string const& text) { return QL_String::createUTF8(text); }

TEST(QL_FileStat, TextOperationsOnUtf8) {
  // "日本/語.txt": multi-byte names split at the ASCII separators only.
  const std::string dir = "\xE6\x97\xA5\xE6\x9C\xAC";
  const std::string base = "\xE8\xAA\x9E";
  // The path is relative and uses '/' as its only separators, so each expectation below splits at
  // those ASCII bytes and never inside the multi-byte names.
  const QL_String path = utf8(dir + "/" + base + ".txt");
  EXPECT_EQ(utf8(dir), QL_FileStat::getDirectory(path));
  EXPECT_EQ(utf8(base + ".txt"), QL_FileStat::getFilename(path));
  EXPECT_EQ(utf8(base), QL_FileStat::getBasename(path));
  EXPECT_EQ(utf8("txt"), QL_FileStat::getExt(path));
  EXPECT_EQ(utf8(dir + "/" + base), QL_FileStat::remExt(path));
  // getFilename strips "src/" to leave "main.c", join puts it under "/out", and addExt appends
  // ".err", which gives "/out/main.c.err".
  EXPECT_EQ(
      utf8("/out/main.c.err"),
      QL_FileStat::addExt(QL_FileStat::join(utf8("/out"), QL_FileStat::getFilename(utf8("src/main.c"))), utf8("err")));
  EXPECT_TRUE(QL_FileStat::hasDirectory(path));
  EXPECT_FALSE(QL_FileStat::isAbsolute(path));
  // Plain byte-wise order would put "aaa" first because 'a' sorts before 'z', so this expectation
  // shows isLessThan uses a different order.
  EXPECT_TRUE(QL_FileStat::isLessThan(utf8("zz"), utf8("aaa")));
  EXPECT_TRUE(QL_FileStat::isEqualTo(path, QL_FileStat::getNormalisedFilename(path)));
  // The prefix is the first argument and the path being tested is the second.
  EXPECT_TRUE(QL_FileStat::beginsWith(utf8(dir), path));
  EXPECT_EQ(path, QL_FileStat::getOSDependentFilename(path));
}

TEST(QL_FileStat, FileSystemOperations) {
  velktest::TempDir tmp;
  std::string file = tmp.write("f.txt", "x");
  EXPECT_TRUE(QL_FileStat::exists(utf8(file)));
  EXPECT_TRUE(QL_FileStat::canRead(utf8(file)));
  EXPECT_TRUE(QL_FileStat::isRegularFile(utf8(file)));
  EXPECT_TRUE(QL_FileStat::isDirectory(utf8(tmp.path())));
  EXPECT_TRUE(QL_FileStat::removeFile(utf8(file)));
  EXPECT_FALSE(QL_FileStat::exists(utf8(file)));
  // The file is already gone, so a second removal reports failure instead of succeeding again.
  EXPECT_FALSE(QL_FileStat::removeFile(utf8(file)));
}

TEST(QL_FileStat, RealPath) {
  velktest::TempDir tmp;
  tmp.write("sub/f.c", "x");
  // The temporary directory's path may go through symbolic links, so the expected values are built
  // from its resolved form rather than from tmp.path().
  const std::string real = QL_FileStat::getRealPath(utf8(tmp.path())).getUTF8();
  ASSERT_EQ('/', real[0]);
  const std::string cwd = QL_FileStat::getCurrentDir().getUTF8();

  struct Case {
    std::string input;
    std::string expected;
  };
  // A missing file in an existing directory still resolves through that directory, a trailing '/'
  // is dropped and ".." is collapsed. When the directory itself does not exist, the input comes
  // back unchanged.
  const Case cases[] = {
      {"plain.c", cwd + "/plain.c"},  // no '/': placed in the working directory
      {tmp.path() + "/sub/f.c", real + "/sub/f.c"},
      {tmp.path() + "/sub/new.c", real + "/sub/new.c"},
      {tmp.path() + "/sub/", real + "/sub"},
      {tmp.path() + "/sub/..", real},
      {tmp.path() + "/none/f.c", tmp.path() + "/none/f.c"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(utf8(c.expected), QL_FileStat::getRealPath(utf8(c.input)));
  }
}

TEST(QL_FileStat, SystemEncodedNames) {
  // With an EUC-JP locale the file on disk carries the EUC-JP bytes of its UTF-8 name.
  velktest::EnvGuard lang("LANG", "ja_JP.eucJP");
  // The codec is reset after LANG changes so that it is chosen again from the new locale.
  QT_Locale::resetCodecForLocale();
  velktest::TempDir tmp;
  tmp.write("\xC6\xFC.txt", "x");  // "日.txt" in EUC-JP
  const QL_String name = utf8(tmp.path() + "/\xE6\x97\xA5.txt");
  // This lookup succeeds only if QL_FileStat converts the UTF-8 name into the locale's bytes that
  // the file was created with.
  EXPECT_TRUE(QL_FileStat::isRegularFile(name));
  EXPECT_TRUE(QL_FileStat::removeFile(name));
  QT_Locale::resetCodecForLocale();
}

}  // namespace
