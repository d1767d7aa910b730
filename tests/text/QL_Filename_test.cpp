// File identities made from QL_String paths, and the display path.
#include "text/QL_Filename.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "support/TestSupport.h"
#include "text/QL_FileStat.h"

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

TEST(QL_Filename, UnsetName) {
  QL_Filename none;
  EXPECT_TRUE(none.getAbsPath().empty());
  EXPECT_TRUE(none.getRelPath().empty());
}

bool expandOn() { return true; }
bool expandOff() { return false; }

TEST(QL_Filename, DisplayPathFollowsTheOption) {
  QL_Filename file(U_Filename("/abs/dir/f.c", "dir/f.c"));
  struct Case {
    bool (*global)();
    char const* expected;
  };
  const Case cases[] = {{&expandOn, "/abs/dir/f.c"}, {&expandOff, "dir/f.c"}, {nullptr, "dir/f.c"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    QL_setExpandFilenamesAccessors(c.global, nullptr);
    EXPECT_EQ(utf8(c.expected), QL_getFilenameDisplayPath(file));
  }
  QL_setExpandFilenamesAccessors(nullptr, nullptr);
}

}  // namespace
