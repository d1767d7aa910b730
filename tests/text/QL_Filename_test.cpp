// File identities made from QL_String paths, and the display path.
#include "text/QL_Filename.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "options/C_CmdArgs.h"
#include "options/C_Options.h"
#include "support/TestSupport.h"
#include "text/QL_FileStat.h"
#include "text/QT_Locale.h"

namespace {

QL_String utf8(std::string const& text) { return QL_String::createUTF8(text); }

// Restores the working directory at scope exit.
class CwdGuard {
 public:
  explicit CwdGuard(std::string const& dir) : m_old(QL_FileStat::getCurrentDir().getUTF8()) {
    EXPECT_EQ(0, ::chdir(dir.c_str()));
  }
  ~CwdGuard() { EXPECT_EQ(0, ::chdir(m_old.c_str())); }

 private:
  std::string m_old;
};

TEST(QL_Filename, RelativeAndAbsoluteNamesAreTheSameFile) {
  velktest::TempDir tmp;
  tmp.write("src/main.c", "int main;\n");
  QL_String real = QL_FileStat::getRealPath(utf8(tmp.path() + "/src"));
  CwdGuard cwd(tmp.path());

  QL_Filename relative = QL_Filename::create(utf8("src/main.c"));
  QL_Filename absolute = QL_Filename::create(utf8(tmp.path() + "/src/main.c"));
  QL_Filename bare = QL_Filename::create(utf8("main.c"));

  EXPECT_EQ(relative, absolute);
  EXPECT_FALSE(relative < absolute || absolute < relative);
  EXPECT_EQ(QL_FileStat::join(real, utf8("main.c")), relative.getAbsPath());
  EXPECT_EQ(utf8("src/main.c"), relative.getRelPath());
  EXPECT_EQ(utf8(tmp.path() + "/src/main.c"), absolute.getRelPath());
  EXPECT_NE(relative, bare);  // main.c in the working directory is another file

  std::map<QL_Filename, int> byFile;
  byFile[relative] = 1;
  byFile[absolute] = 2;
  EXPECT_EQ(1u, byFile.size());

  // Usable wherever a U_Filename is expected, and back.
  U_Filename plain = relative;
  QL_Filename again(plain);
  EXPECT_EQ(utf8("src/main.c"), again.getRelPath());
}

// A path whose bytes are not valid in the locale's encoding still leads to its file after the real-path
// resolution, which takes the directory's name from the system and back.
TEST(QL_Filename, NamesOutsideTheLocaleEncodingKeepTheirBytes) {
  velktest::TempDir tmp;
  std::string const path = tmp.write("d\xE9/caf\xE9.c", "int x;\n");
  for (char const* lang : {"C", "C.UTF-8", "ja_JP.SJIS"}) {
    SCOPED_TRACE(lang);
    velktest::EnvGuard env("LANG", lang);
    QT_Locale::resetCodecForLocale();
    QL_Filename file = QL_Filename::create(QL_String::createSystem(QT_SystemStringType<std::string>(path)));
    EXPECT_EQ(0, ::access(file.getAbsPath().getSystem().data(), R_OK)) << file.getAbsPath().getUTF8();
    EXPECT_EQ(path, file.getRelPath().getSystem().str());
  }
  QT_Locale::resetCodecForLocale();
}

TEST(QL_Filename, UnsetName) {
  QL_Filename none;
  EXPECT_TRUE(none.getAbsPath().empty());
  EXPECT_TRUE(none.getRelPath().empty());
}

TEST(QL_Filename, DisplayPathFollowsTheOption) {
  QL_Filename file(U_Filename("/abs/dir/f.c", "dir/f.c"));
  struct Case {
    char const* global;  // the expandfilenames word of the global argument set; null: no global set
    char const* expected;
  };
  const Case cases[] = {{"-ef+", "/abs/dir/f.c"}, {"-ef-", "dir/f.c"}, {nullptr, "dir/f.c"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.global ? c.global : "(none)");
    C_CmdArgs::getGlobalPtr() = nullptr;
    if (c.global != nullptr) {
      std::istringstream words(std::string(c.global) + "\n");
      C_CmdArgs args("ruv");
      C_OrphanStringHandler orphans;
      args.process(words, orphans);
      args.assignToGlobalOptions();
    }
    EXPECT_EQ(utf8(c.expected), QL_getFilenameDisplayPath(file));
  }
  C_CmdArgs::getGlobalPtr() = nullptr;

  // A given option set decides for itself; the default expands.
  C_Options options(nullptr);
  EXPECT_EQ(utf8("/abs/dir/f.c"), QL_getFilenameDisplayPath(options, file));
  std::istringstream off("-");
  C_getArgExpandFilenames(options).handleArgument(off, C_HasSuffix(true));
  EXPECT_EQ(utf8("dir/f.c"), QL_getFilenameDisplayPath(options, file));
}

TEST(QL_Filename, DisplayPathFollowsTheInstalledRule) {
  QL_Filename file(U_Filename("/abs/dir/f.c", "dir/f.c"));
  struct Case {
    char const* name;
    QL_ExpandFilenamesRule rule;
    char const* expected;
  };
  const Case cases[] = {{"expand", [] { return true; }, "/abs/dir/f.c"},
                        {"keep", [] { return false; }, "dir/f.c"},
                        {"no rule", nullptr, "dir/f.c"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    QL_ExpandFilenamesRule installed = QL_setExpandFilenamesRule(c.rule);
    // The option layer's rule is in place from start-up, whatever the test order.
    EXPECT_NE(nullptr, installed);
    EXPECT_EQ(utf8(c.expected), QL_getFilenameDisplayPath(file));
    EXPECT_EQ(c.rule, QL_setExpandFilenamesRule(installed));
  }
}

}  // namespace
