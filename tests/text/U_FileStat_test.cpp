// Path text operations and file-system operations on byte-string paths.
#include "text/U_FileStat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using Unary = U_String (*)(U_String const&);

// One row of the unary table. Any static U_FileStat function of shape U_String(U_String const&)
// fits, so every such path function shares one loop.
struct UnaryCase {
  char const* name;
  Unary op;
  char const* input;
  char const* expected;
};

TEST(U_FileStatText, UnaryOperations) {
  // Trailing separators are dropped before splitting: "a/b/" gives directory "a" and filename "b",
  // and "a//" gives "a". A path without a separator, even an empty one, has directory ".". remExt
  // and getExt only see a dot in the last component, so "dir.d/file" keeps its dot, while
  // "a/.hidden" loses the whole name and leaves "a/". getNormalisedFilename and
  // getOSDependentFilename return these inputs unchanged.
  const UnaryCase cases[] = {
      {"getDirectory", &U_FileStat::getDirectory, "a/b/c", "a/b"},
      {"getDirectory", &U_FileStat::getDirectory, "a/b/", "a"},
      {"getDirectory", &U_FileStat::getDirectory, "/a", "/"},
      {"getDirectory", &U_FileStat::getDirectory, "/", "/"},
      {"getDirectory", &U_FileStat::getDirectory, "abc", "."},
      {"getDirectory", &U_FileStat::getDirectory, "", "."},
      {"getDirectory", &U_FileStat::getDirectory, "a//", "a"},
      {"getFilename", &U_FileStat::getFilename, "a/b/c.txt", "c.txt"},
      {"getFilename", &U_FileStat::getFilename, "a/b/", "b"},
      {"getFilename", &U_FileStat::getFilename, "/", ""},
      {"getFilename", &U_FileStat::getFilename, "plain", "plain"},
      {"getFilename", &U_FileStat::getFilename, "/top", "top"},
      {"remExt", &U_FileStat::remExt, "x.tar.gz", "x.tar"},
      {"remExt", &U_FileStat::remExt, "dir.d/file", "dir.d/file"},
      {"remExt", &U_FileStat::remExt, "noext", "noext"},
      {"remExt", &U_FileStat::remExt, "a/.hidden", "a/"},
      {"getExt", &U_FileStat::getExt, "dir.d/file", ""},
      {"getExt", &U_FileStat::getExt, "x.tar.gz", "gz"},
      {"getExt", &U_FileStat::getExt, "name.", ""},
      {"getExt", &U_FileStat::getExt, "a.b", "b"},
      {"getBasename", &U_FileStat::getBasename, "/src/main.c", "main"},
      {"getBasename", &U_FileStat::getBasename, "x.tar.gz", "x.tar"},
      {"getBasename", &U_FileStat::getBasename, "d.x/file", "file"},
      {"getNormalisedFilename", &U_FileStat::getNormalisedFilename, "a//b/../c", "a//b/../c"},
      {"getOSDependentFilename", &U_FileStat::getOSDependentFilename, "a\\b", "a\\b"},
      {"createSharedLibraryName", &U_FileStat::createSharedLibraryName, "qjpcodecs", "libqjpcodecs.so"},
  };
  for (UnaryCase const& c : cases) {
    // The trace names the function and its input, so a failing row can be told apart from the
    // others that share a name.
    SCOPED_TRACE(std::string(c.name) + "(\"" + c.input + "\")");
    EXPECT_EQ(c.expected, c.op(c.input));
  }
}

struct BinaryCase {
  char const* name;
  U_String (*op)(U_String const&, U_String const&);
  char const* a;
  char const* b;
  char const* expected;
};

TEST(U_FileStatText, BinaryOperations) {
  // addExt puts exactly one dot between the parts: "x." with "so" and "x" with ".so" both give
  // "x.so", and an empty extension adds nothing. join drops a first part of ".", "./" or "", but
  // keeps "./sub". An absolute second part is simply appended ("/out//abs"), whereas
  // joinDirectories lets it replace the first part.
  const BinaryCase cases[] = {
      {"addExt", &U_FileStat::addExt, "x", "so", "x.so"},
      {"addExt", &U_FileStat::addExt, "x.", "so", "x.so"},
      {"addExt", &U_FileStat::addExt, "x", ".so", "x.so"},
      {"addExt", &U_FileStat::addExt, "x", "", "x"},
      {"addExt", &U_FileStat::addExt, "main.c", "err", "main.c.err"},
      {"join", &U_FileStat::join, ".", "f", "f"},
      {"join", &U_FileStat::join, "./", "f", "f"},
      {"join", &U_FileStat::join, "", "f", "f"},
      {"join", &U_FileStat::join, "d/", "f", "d/f"},
      {"join", &U_FileStat::join, "d", "f", "d/f"},
      {"join", &U_FileStat::join, "d", "", "d"},
      {"join", &U_FileStat::join, "./sub", "f", "./sub/f"},
      {"join", &U_FileStat::join, "/out", "/abs", "/out//abs"},
      {"joinDirectories", &U_FileStat::joinDirectories, "/out", "/abs", "/abs"},
      {"joinDirectories", &U_FileStat::joinDirectories, "/out", "rel", "/out/rel"},
  };
  for (BinaryCase const& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(\"" + c.a + "\", \"" + c.b + "\")");
    EXPECT_EQ(c.expected, c.op(c.a, c.b));
  }
}

struct PredicateCase {
  char const* name;
  bool (*op)(U_String const&);
  char const* input;
  bool expected;
};

TEST(U_FileStatText, Predicates) {
  // isDirectoryStr judges only the text: a trailing '/' counts, and so does a last component of
  // "." or "..". "a." and "a" do not count.
  const PredicateCase cases[] = {
      {"isAbsolute", &U_FileStat::isAbsolute, "/a", true},
      {"isAbsolute", &U_FileStat::isAbsolute, "a/b", false},
      {"isAbsolute", &U_FileStat::isAbsolute, "", false},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "a/", true},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, ".", true},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "a/..", true},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "a/.", true},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "a", false},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "a.", false},
      {"isDirectoryStr", &U_FileStat::isDirectoryStr, "", false},
      {"hasDirectory", &U_FileStat::hasDirectory, "a/b", true},
      {"hasDirectory", &U_FileStat::hasDirectory, "ab", false},
  };
  for (PredicateCase const& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(\"" + c.input + "\")");
    EXPECT_EQ(c.expected, c.op(c.input));
  }
  // Only '/' is a separator here; a backslash is an ordinary byte.
  EXPECT_TRUE(U_FileStat::isValidDirSep('/'));
  EXPECT_FALSE(U_FileStat::isValidDirSep('\\'));
}

TEST(U_FileStatText, OrderAndPrefix) {
  struct Case {
    char const* a;
    char const* b;
    bool less;
    bool equal;
  };
  // isLessThan puts shorter strings first, whatever their bytes, so "zz" < "aaa". Equal lengths
  // compare bytes as unsigned: 'A' (0x41) < 'a' (0x61), but 0x80 > 0x61, so "\x80" is not less
  // than "a".
  const Case cases[] = {
      {"zz", "aaa", true, false},  {"b", "a", false, false}, {"a", "b", true, false},     {"Abc", "abc", true, false},
      {"abc", "abc", false, true}, {"", "", false, true},    {"\x80", "a", false, false},  // bytes compare unsigned
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(c.less, U_FileStat::isLessThan(c.a, c.b));
    EXPECT_EQ(c.equal, U_FileStat::isEqualTo(c.a, c.b));
  }
  // The first argument is the prefix. An empty prefix always matches, a string matches itself, and
  // the prefix must sit at the start ("/opt/usr" fails).
  EXPECT_TRUE(U_FileStat::beginsWith("/usr", "/usr/include"));
  EXPECT_TRUE(U_FileStat::beginsWith("", "x"));
  EXPECT_TRUE(U_FileStat::beginsWith("/usr", "/usr"));
  EXPECT_FALSE(U_FileStat::beginsWith("/usr/include", "/usr"));
  EXPECT_FALSE(U_FileStat::beginsWith("/usr", "/opt/usr"));
}

TEST(U_FileStatSystem, KindsAndAccess) {
  velktest::TempDir tmp;
  std::string file = tmp.write("f.txt", "x");
  std::string dir = tmp.path() + "/sub";
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  std::string missing = tmp.file("missing");

  // exists and canRead answer false for a missing path rather than failing.
  EXPECT_TRUE(U_FileStat::exists(file));
  EXPECT_TRUE(U_FileStat::canRead(file));
  EXPECT_TRUE(U_FileStat::isRegularFile(file));
  EXPECT_FALSE(U_FileStat::isDirectory(file));
  EXPECT_TRUE(U_FileStat::isDirectory(dir));
  EXPECT_FALSE(U_FileStat::isRegularFile(dir));
  EXPECT_FALSE(U_FileStat::exists(missing));
  EXPECT_FALSE(U_FileStat::canRead(missing));
  EXPECT_FALSE(U_FileStat::isRegularFile(missing));
  EXPECT_FALSE(U_FileStat::isDirectory(missing));

  std::string link = tmp.file("link");
  ASSERT_EQ(0, ::symlink(file.c_str(), link.c_str()));
  EXPECT_TRUE(U_FileStat::isRegularFile(link));  // links are followed
}

TEST(U_FileStatSystem, RealPath) {
  velktest::TempDir tmp;
  // Every expected value is built on this resolved form of the temporary directory.
  std::string real = U_FileStat::getRealPath(tmp.path());  // the temporary directory may lie behind a link
  ASSERT_TRUE(U_FileStat::isAbsolute(real));
  tmp.write("sub/f.c", "int x;\n");
  std::string other = tmp.file("other");
  // "other" is an absolute link to sub, while lnk.c is a relative link to f.c inside sub.
  ASSERT_EQ(0, ::symlink((tmp.path() + "/sub").c_str(), other.c_str()));
  std::string fileLink = tmp.file("sub/lnk.c");
  ASSERT_EQ(0, ::symlink("f.c", fileLink.c_str()));

  struct Case {
    std::string input;
    std::string expected;
  };
  // The file itself need not exist, but its directory must resolve. A link as the last component
  // of a file path is kept, while a path naming a directory resolves entirely, links and ".."
  // included. When the directory cannot be resolved, the input comes back exactly as given,
  // without the resolved prefix.
  const Case cases[] = {
      {tmp.path() + "/sub/f.c", real + "/sub/f.c"},
      {tmp.path() + "/sub/not-yet.c", real + "/sub/not-yet.c"},  // the file need not exist
      {tmp.path() + "/other/f.c", real + "/sub/f.c"},            // a linked directory is resolved
      {tmp.path() + "/sub/lnk.c", real + "/sub/lnk.c"},          // a link in the last component is kept
      {tmp.path() + "/sub/../sub", real + "/sub"},               // a directory resolves as a whole
      {tmp.path() + "/other", real + "/sub"},
      {tmp.path() + "/no-dir/f.c", tmp.path() + "/no-dir/f.c"},  // unresolvable: unchanged
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, U_FileStat::getRealPath(c.input));
  }
}

// resolvePath answers exactly as the system's realpath, whether or not a path may take the one-call confirmation.
TEST(U_FileStatSystem, ResolvePathAgreesWithRealpath) {
  velktest::TempDir tmp;
  tmp.write("sub/deep/f.c", "int x;\n");
  ASSERT_EQ(0, ::symlink((tmp.path() + "/sub").c_str(), tmp.file("other").c_str()));
  ASSERT_EQ(0, ::symlink("deep", tmp.file("sub/rel").c_str()));
  // realpath with a null buffer allocates its result, which the deleter releases with free.
  std::unique_ptr<char, decltype(&::free)> realTmp(::realpath(tmp.path().c_str(), nullptr), &::free);
  ASSERT_NE(realTmp, nullptr);
  std::string const real = realTmp.get();  // the temporary directory may lie behind a link
  std::string const cases[] = {
      real + "/sub/deep",           // resolved form: confirmed in one call
      real,
      "/",
      real + "/sub/deep/f.c",       // resolved form, but no directory
      real + "/other",              // a link as the last component
      real + "/other/deep",         // a link inside
      real + "/sub/rel",            // a relative link
      real + "/sub/deep/",          // trailing '/'
      real + "//sub/deep",          // empty component
      real + "/sub/./deep",         // "." and ".."
      real + "/sub/deep/..",
      real + "/sub/missing",        // does not exist
      tmp.path() + "/sub/deep",     // maybe behind a link
      "relative/path",
      real + std::string("/sub\0/deep", 10),  // a NUL: the system sees the text before it
  };
  for (std::string const& p : cases) {
    SCOPED_TRACE(p);
    std::unique_ptr<char, decltype(&::free)> expected(::realpath(p.c_str(), nullptr), &::free);
    // The preset text proves that a failed resolution leaves the output alone.
    U_String resolved("untouched");
    bool ok = U_FileStat::resolvePath(U_String(p), resolved);
    EXPECT_EQ(ok, expected != nullptr);
    // On success the output must equal realpath's text byte for byte.
    EXPECT_EQ(resolved, expected ? U_String(expected.get()) : U_String("untouched"));
  }
}

TEST(U_FileStatSystem, WorkingDirectoryAndExecutable) {
  U_String cwd = U_FileStat::getCurrentDir();
  ASSERT_FALSE(cwd.empty());
  EXPECT_TRUE(U_FileStat::isAbsolute(cwd));
  char buffer[8192];
  // The reference value comes straight from the system call.
  ASSERT_NE(nullptr, ::getcwd(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), cwd);

  // getCurrentDir keeps returning the directory seen first, even after setCurrentDir("/").
  U_FileStat::setCurrentDir("/");
  EXPECT_EQ(cwd, U_FileStat::getCurrentDir());

  U_String exe = U_FileStat::getExecutable();
  EXPECT_TRUE(U_FileStat::isRegularFile(exe));
  // The executable is the test binary itself, and its directory agrees with getExecutableDir.
  EXPECT_EQ("velk_text_tests", U_FileStat::getFilename(exe));
  EXPECT_EQ(U_FileStat::getDirectory(exe), U_FileStat::getExecutableDir());
}

TEST(U_FileStatSystem, SearchEnvPaths) {
  velktest::TempDir tmp;
  std::string a = tmp.path() + "/a";
  std::string b = tmp.path() + "/b";
  tmp.write("b/tool", "x");
  tmp.write("c/tool", "x");
  ASSERT_EQ(0, ::mkdir(a.c_str(), 0755));
  // Only a regular file is accepted: the directory a/tool is skipped.
  ASSERT_EQ(0, ::mkdir((a + "/tool").c_str(), 0755));  // a directory of that name does not count
  std::string c = tmp.path() + "/c";

  // Elements are tried in list order and the first hit wins: a is skipped, b is found before c,
  // and with c listed first, c wins.
  EXPECT_EQ(b + "/tool", U_FileStat::searchEnvPaths((a + ":" + b + ":" + c).c_str(), "tool"));
  EXPECT_EQ(c + "/tool", U_FileStat::searchEnvPaths((c + ":" + b).c_str(), "tool"));
  // An empty list, a null list and a list without a match all give "".
  EXPECT_EQ("", U_FileStat::searchEnvPaths(a.c_str(), "tool"));
  EXPECT_EQ("", U_FileStat::searchEnvPaths("", "tool"));
  EXPECT_EQ("", U_FileStat::searchEnvPaths(nullptr, "tool"));
  // An empty element joins to the name itself.
  EXPECT_EQ(b + "/tool", U_FileStat::searchEnvPaths(":", (b + "/tool").c_str()));
}

TEST(U_FileStatSystem, ListDirectory) {
  velktest::TempDir tmp;
  tmp.write("one", "1");
  tmp.write("two", "2");
  // The vector starts non-empty to show that listDirectory appends without clearing. The entries
  // "." and ".." are listed too, and their order is not fixed, hence the sort.
  std::vector<U_String> names = {"kept"};
  ASSERT_TRUE(U_FileStat::listDirectory(tmp.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<U_String>{".", "..", "kept", "one", "two"}), names);

  std::vector<U_String> none;
  // A missing directory gives false and adds nothing.
  EXPECT_FALSE(U_FileStat::listDirectory(tmp.file("missing"), none));
  EXPECT_TRUE(none.empty());
}

}  // namespace
