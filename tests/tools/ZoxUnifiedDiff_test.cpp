// The unified-diff reader of zox: files, renames and changed lines of git's and diff's output, and the errors that
// name the line of a malformed diff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/UnifiedDiff.h"

namespace {

using zox::DiffFile;
using zox::LineRange;
using zox::UnifiedDiff;

// A `git diff -U0` of a change: an edit, a new file, a deleted file, a rename with an edit, a pure rename, a copy,
// a quoted name with octal escapes, a binary file, a mode change and a last line without a line feed.
char const kGitDiff[] =
    "diff --git a/src/main.c b/src/main.c\n"
    "index 3b18e51..a9c2f00 100644\n"
    "--- a/src/main.c\n"
    "+++ b/src/main.c\n"
    "@@ -3 +3 @@ int main(void)\n"
    "-  return 0;\n"
    "+  return 1;\n"
    "@@ -10,0 +11,2 @@ int main(void)\n"
    "+  a();\n"
    "+  b();\n"
    "@@ -20,2 +22,0 @@\n"
    "-  c();\n"
    "-  d();\n"
    "diff --git a/new.c b/new.c\n"
    "new file mode 100644\n"
    "index 0000000..e69de29\n"
    "--- /dev/null\n"
    "+++ b/new.c\n"
    "@@ -0,0 +1,3 @@\n"
    "+one\n"
    "+two\n"
    "+three\n"
    "\\ No newline at end of file\n"
    "diff --git a/gone.c b/gone.c\n"
    "deleted file mode 100644\n"
    "--- a/gone.c\n"
    "+++ /dev/null\n"
    "@@ -1 +0,0 @@\n"
    "-x\n"
    "diff --git a/lib/old name.c b/lib/new name.c\n"
    "similarity index 90%\n"
    "rename from lib/old name.c\n"
    "rename to lib/new name.c\n"
    "index 1111111..2222222 100644\n"
    "--- a/lib/old name.c\t\n"
    "+++ b/lib/new name.c\t\n"
    "@@ -7 +7 @@\n"
    "-old\n"
    "\\ No newline at end of file\n"
    "+new\n"
    "\\ No newline at end of file\n"
    "diff --git a/util.h b/include/util.h\n"
    "similarity index 100%\n"
    "rename from util.h\n"
    "rename to include/util.h\n"
    "diff --git a/a.c b/copy.c\n"
    "similarity index 95%\n"
    "copy from a.c\n"
    "copy to copy.c\n"
    "--- a/a.c\n"
    "+++ b/copy.c\n"
    "@@ -1 +1 @@\n"
    "-a\n"
    "+b\n"
    "diff --git \"a/caf\\303\\251.c\" \"b/caf\\303\\251.c\"\n"
    "--- \"a/caf\\303\\251.c\"\n"
    "+++ \"b/caf\\303\\251.c\"\n"
    "@@ -2,0 +3 @@\n"
    "+\"quoted\\tline\"\n"
    "diff --git a/logo.png b/logo.png\n"
    "index 1234567..89abcde 100644\n"
    "Binary files a/logo.png and b/logo.png differ\n"
    "diff --git a/run.sh b/run.sh\n"
    "old mode 100644\n"
    "new mode 100755\n";

TEST(ZoxUnifiedDiffTest, ReadsTheFilesRenamesAndChangedLinesOfAGitDiff) {
  UnifiedDiff diff;
  std::string error;
  ASSERT_TRUE(diff.parse(kGitDiff, error)) << error;

  struct Case {
    char const* oldPath;
    char const* newPath;
    bool renamed;
    std::vector<LineRange> added;
    std::vector<LineRange> removed;
  };
  std::vector<Case> const cases = {
      {"src/main.c", "src/main.c", false, {{3, 3}, {11, 12}}, {{3, 3}, {20, 21}}},
      {"", "new.c", false, {{1, 3}}, {}},
      {"gone.c", "", false, {}, {{1, 1}}},
      {"lib/old name.c", "lib/new name.c", true, {{7, 7}}, {{7, 7}}},
      {"util.h", "include/util.h", true, {}, {}},
      {"a.c", "copy.c", false, {{1, 1}}, {{1, 1}}},
      {"caf\xc3\xa9.c", "caf\xc3\xa9.c", false, {{3, 3}}, {}},
      {"", "", false, {}, {}},
      {"", "", false, {}, {}},
  };
  ASSERT_EQ(diff.files().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ": " + cases[i].newPath);
    DiffFile const& file = diff.files()[i];
    EXPECT_EQ(file.oldPath, cases[i].oldPath);
    EXPECT_EQ(file.newPath, cases[i].newPath);
    EXPECT_EQ(file.renamed, cases[i].renamed);
    EXPECT_EQ(file.added, cases[i].added);
    EXPECT_EQ(file.removed, cases[i].removed);
  }
  std::map<std::string, std::string> const renames = {{"lib/old name.c", "lib/new name.c"},
                                                      {"util.h", "include/util.h"}};
  EXPECT_EQ(diff.renames(), renames);

  struct Line {
    char const* path;
    int line;
    bool added;
  };
  for (Line const& line : std::vector<Line>{{"src/main.c", 2, false},
                                            {"src/main.c", 3, true},
                                            {"src/main.c", 4, false},
                                            {"src/main.c", 11, true},
                                            {"src/main.c", 12, true},
                                            {"src/main.c", 13, false},
                                            {"src/main.c", 21, false},
                                            {"new.c", 3, true},
                                            {"lib/new name.c", 7, true},
                                            {"lib/old name.c", 7, false},
                                            {"include/util.h", 1, false},
                                            {"other.c", 3, false}}) {
    SCOPED_TRACE(std::string(line.path) + ":" + std::to_string(line.line));
    EXPECT_EQ(diff.added(line.path, line.line), line.added);
  }
  EXPECT_TRUE(diff.removed("src/main.c", 21));
  EXPECT_FALSE(diff.removed("src/main.c", 22));
}

TEST(ZoxUnifiedDiffTest, ReadsAPlainDiffWithContextAndTimeStamps) {
  // diff -u of two trees: tab-separated time stamps, context lines, CRLF line ends, a plain rename by path pair.
  std::string const text =
      "Only in new: extra.c\r\n"
      "diff -u old/x.c new/x.c\r\n"
      "--- old/x.c\t2024-01-01 10:00:00.000000000 +0000\r\n"
      "+++ new/x.c\t2024-01-02 10:00:00.000000000 +0000\r\n"
      "@@ -1,4 +1,5 @@\r\n"
      " a\r\n"
      "-b\r\n"
      "+B\r\n"
      "+C\r\n"
      " c\r\n"
      "\r\n"
      "@@ -10 +11 @@\r\n"
      "-z\r\n"
      "+Z\r\n";
  UnifiedDiff diff;
  std::string error;
  ASSERT_TRUE(diff.parse(text, error)) << error;
  ASSERT_EQ(diff.files().size(), 1u);
  DiffFile const& file = diff.files()[0];
  EXPECT_EQ(file.oldPath, "old/x.c");
  EXPECT_EQ(file.newPath, "new/x.c");
  EXPECT_TRUE(file.renamed);
  EXPECT_EQ(file.added, (std::vector<LineRange>{{2, 3}, {11, 11}}));
  EXPECT_EQ(file.removed, (std::vector<LineRange>{{2, 2}, {10, 10}}));
}

TEST(ZoxUnifiedDiffTest, AnEmptyDiffChangesNothing) {
  for (char const* text : {"", "\n\n"}) {
    UnifiedDiff diff;
    std::string error;
    EXPECT_TRUE(diff.parse(text, error)) << error;
    EXPECT_TRUE(diff.files().empty());
    EXPECT_FALSE(diff.added("a.c", 1));
  }
}

TEST(ZoxUnifiedDiffTest, AMalformedDiffIsRefusedNamingTheLine) {
  std::string const header = "--- a/x.c\n+++ b/x.c\n";
  struct Case {
    std::string text;
    char const* error;
  };
  std::vector<Case> const cases = {
      {header + "@@ -1 +1\n-a\n+b\n", "line 3: '@@ -1 +1' is not a hunk header"},
      {header + "@@ -a +1 @@\n", "line 3: '@@ -a +1 @@' is not a hunk header"},
      {header + "@@ -1 +99999999999 @@\n", "line 3: a line number or count of the hunk header is larger than"},
      {header + "@@ -1 +2147483647,2 @@\n", "line 3: the hunk header's lines reach beyond line 2147483647"},
      {"@@ -1 +1 @@\n-a\n+b\n", "line 1: a hunk before any file header"},
      {"+++ b/x.c\n", "line 1: a '+++' line without the '---' line before it"},
      {header + "@@ -1,2 +1,2 @@\n-a\n+b\nxyz\n", "line 6: the hunk of line 3 ends early: 1 old and 1 new lines"},
      {header + "@@ -1 +1,2 @@\n-a\n+b\n-c\n", "line 6: the hunk of line 3 ends early: 0 old and 1 new lines"},
      {header + "@@ -1,3 +1 @@\n-a\n", "line 3: the input ends inside this hunk: 2 old and 1 new lines are missing"},
      {"--- \"a/x.c\n+++ b/x.c\n", "line 1: the quoted path \"a/x.c has no closing quote"},
      {"--- a/x.c\n+++ \"b/x\\q.c\"\n", "line 2: the quoted path \"b/x\\q.c\" has an unknown escape '\\q'"},
      {"{\"version\": \"2.1.0\"}\n", "line 1: this is not a unified diff"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    UnifiedDiff diff;
    std::string error;
    EXPECT_FALSE(diff.parse(c.text, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(ZoxUnifiedDiffTest, QuotedPathsUnescapeEveryByte) {
  struct Case {
    char const* text;
    std::string path;
  };
  std::vector<Case> const cases = {
      {"plain.c", "plain.c"},
      {"with space.c\t2024-01-01", "with space.c"},
      {"\"tab\\there\"", "tab\there"},
      {"\"q\\\"uote\\\\\"", "q\"uote\\"},
      {"\"\\001\\177\\377\"", std::string("\x01\x7f\xff")},
      {"\"nul\\000byte\"", std::string("nul\0byte", 8)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path;
    std::string error;
    EXPECT_TRUE(zox::unquoteDiffPath(c.text, path, error)) << error;
    EXPECT_EQ(path, c.path);
  }
}

}  // namespace
