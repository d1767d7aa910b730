#include "message/M_IOFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QL_String utf8(std::string const& text) { return QL_String::createUTF8(text); }

}  // namespace

TEST(M_formErrFilename, JoinsTheLastComponent) {
  struct Case {
    char const* outputDir;
    char const* source;
    char const* expected;
  } cases[] = {
      {"/out", "src/main.c", "/out/main.c.err"},
      {"/out/", "/abs/dir/x.cpp", "/out/x.cpp.err"},
      {".", "a.c", "a.c.err"},
      {"", "dir/b.c", "b.c.err"},
      {"./", "c.c", "c.c.err"},
      {"out", "d.c", "out/d.c.err"},
      // One trailing slash is dropped before the last component is taken; a name ending in a dot gets no second.
      {"/out", "src/e.c/", "/out/e.c.err"},
      {"/out", "src/f.", "/out/f.err"},
      {"/out", "g.c", "/out/g.c.err"},
      // A source without a file name has no error file: the name would lie beside or above the output folder.
      {"/out", "", ""},
      {"/out", "/", ""},
      {"/out", "src/.", ""},
      {"/out", "..", ""},
      {"/out", "src//", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(M_formErrFilename(utf8(c.outputDir), utf8(c.source)).getUTF8(), c.expected);
  }
}

TEST(M_IOFormat, TagsAndParserOutputFormat) {
  EXPECT_EQ(std::vector<int>(M_IOFormatTag, M_IOFormatTag + 8),
            (std::vector<int>{0, 0, 0x7900, 0x9600, 0, 0, 0, 0x8100}));
  EXPECT_EQ(parserOutputFormat(), 0);
  parserOutputFormat() = 3;
  EXPECT_EQ(parserOutputFormat(), 3);
  parserOutputFormat() = 0;
}
