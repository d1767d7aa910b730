/*
 * Tests the interned string stores: getString returns a value that refers to one shared record per
 * distinct text in its domain, so equal texts compare by handle. Separate domains keep separate
 * stores, the record caches the text's 64-bit string hash, and FilenameStringCompare orders texts
 * shorter-first and then byte by byte. U_Filename builds on the file domain and takes its identity
 * only from the absolute path, carrying the given path along.
 */
#include "util/U_SingletonString.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "util/U_Filename.h"

namespace {

TEST(U_SingletonString, SameTextSameRecord) {
  U_LevelString a = U_LevelString::getString("warning");
  U_LevelString b = U_LevelString::getString(U_String("warning"));
  U_LevelString c = U_LevelString::getString("error");
  EXPECT_TRUE(a.isSet());
  EXPECT_FALSE(a.compare_not_eq(b));
  // Equal handles and equal c_str pointers show that both calls reached the same record, not two
  // copies of it.
  EXPECT_EQ(a.getHandle(), b.getHandle());
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_TRUE(a.compare_not_eq(c));
  EXPECT_EQ(a.str(), "warning");
  std::ostringstream os;
  a.print(os);
  os << '|' << c;
  EXPECT_EQ(os.str(), "warning|error");
  // Swapping exchanges the records the two values refer to, so a now reads "error".
  U_LevelString::swap(a, c);
  EXPECT_EQ(a.str(), "error");
  EXPECT_FALSE(U_LevelString().isSet());
}

// Enough texts for the store's index to grow several times: every text keeps its one record, whichever way it is
// asked for, and texts differing in length or after an embedded NUL stay apart.
TEST(U_SingletonString, ManyTextsKeepTheirRecords) {
  std::vector<U_FileSingletonString> first;
  for (int i = 0; i < 2000; ++i) first.push_back(U_FileSingletonString::getString("/index/f" + std::to_string(i)));
  for (int i = 0; i < 2000; ++i) {
    std::string text = "/index/f" + std::to_string(i);
    SCOPED_TRACE(text);
    EXPECT_EQ(U_FileSingletonString::getString(text.c_str()).getHandle(), first[i].getHandle());
    // With an explicit length only text.size() bytes are read, so the "tail" suffix is ignored and
    // the existing record comes back.
    EXPECT_EQ(U_FileSingletonString::getString((text + "tail").data(), text.size()).getHandle(), first[i].getHandle());
    EXPECT_EQ(first[i].str(), text);
  }
  // The explicit length keeps the NUL and the 'x', giving an 11-byte text that is not "/index/f1";
  // a U_String holding the same 11 bytes finds that record again.
  std::string const withNul("/index/f1\0x", 11);
  U_FileSingletonString nul = U_FileSingletonString::getString(withNul.data(), withNul.size());
  EXPECT_NE(nul.getHandle(), first[1].getHandle());
  EXPECT_EQ(nul.length(), 11u);
  EXPECT_EQ(U_FileSingletonString::getString(U_String(withNul)).getHandle(), nul.getHandle());
  EXPECT_EQ(U_FileSingletonString::getString("", 0).getHandle(), U_FileSingletonString::getString("").getHandle());
}

TEST(U_SingletonString, DomainsWithDifferentComparesHaveSeparateStores) {
  U_LevelString level = U_LevelString::getString("same/text");
  U_FileSingletonString file = U_FileSingletonString::getString("same/text");
  // The same text in two domains gives two handles.
  EXPECT_NE(level.getHandle(), file.getHandle());
}

TEST(U_SingletonString, HashIsTheCachedStringHash) {
  U_FileSingletonString s = U_FileSingletonString::getString("/usr/include/stdio.h");
  U_Hash64 expected = U_getStringHash64("/usr/include/stdio.h", 20);
  EXPECT_EQ(s.getHash(), expected);
  // A second call must return the same value, and a fresh value of the same text sees it, since
  // the cache is kept in the record.
  EXPECT_EQ(s.getHash(), expected);
  // The cache lives in the record: another value of the same text sees it.
  EXPECT_EQ(U_FileSingletonString::getString("/usr/include/stdio.h").getHash(), expected);
}

TEST(FilenameStringCompare, ShorterFirstThenBytewiseCaseSensitive) {
  struct Case {
    char const* a;
    char const* b;
    bool aLess;
    bool bLess;
  };
  // "zz" sorts before "aaa" by length; "Abc" before "abc" because 'A' is the lower byte; "\xff"
  // after "a" at equal length, so bytes compare as unsigned.
  Case const cases[] = {
      {"zz", "aaa", true, false},  {"aaa", "aab", true, false}, {"Abc", "abc", true, false},
      {"abc", "abc", false, false}, {"", "a", true, false},     {"\xff", "a", false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(FilenameStringCompare::isLessThan(U_String(c.a), U_String(c.b)), c.aLess);
    EXPECT_EQ(FilenameStringCompare::isLessThan(U_String(c.b), U_String(c.a)), c.bLess);
  }
  // Abc and abc are different files.
  EXPECT_NE(U_FileSingletonString::getString("/d/Abc").getHandle(), U_FileSingletonString::getString("/d/abc").getHandle());
}

TEST(U_Filename, IdentityIsTheAbsolutePathOnly) {
  U_Filename a("/work/src/a.c", "src/a.c");
  // The given paths differ, but the absolute paths match, so a and b are the same file.
  U_Filename b(U_String("/work/src/a.c"), U_String("./src/../src/a.c"));
  U_Filename c(U_FileSingletonString::getString("/work/src/b.c"), U_FileSingletonString::getString("b.c"));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a < b || b < a);
  EXPECT_EQ(a.getHandle(), b.getHandle());
  EXPECT_EQ(b.getGivenPath().str(), "./src/../src/a.c");
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a < c || c < a);

  // a and b fall on one map key, so the map holds two entries and a's count is 2.
  std::map<U_Filename, int> counts;
  ++counts[a];
  ++counts[b];
  ++counts[c];
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[a], 2);
  // The entry keeps the given path of the first name inserted.
  EXPECT_EQ(counts.find(b)->first.getGivenPath().str(), "src/a.c");

  // Swap exchanges both the absolute and the given path.
  U_Filename::swap(a, c);
  EXPECT_EQ(a.getAbsPath().str(), "/work/src/b.c");
  EXPECT_EQ(a.getGivenPath().str(), "b.c");
  EXPECT_EQ(c.getGivenPath().str(), "src/a.c");
  EXPECT_FALSE(U_Filename().isSet());
}

}  // namespace
